/*
 * Handles the newer VST opcodes and hands the rest to AudioEffect::dispatcher. Each handled opcode
 * becomes a virtual call whose default declines, so an effect overrides just what it supports.
 */
#include "Effects/Plugins/AudioEffectX.h"

AudioEffectX::AudioEffectX(audioMasterCallback host, int32_t programCount, int32_t parameterCount)
    : AudioEffect(host, programCount, parameterCount)
{
}

AudioEffectX::~AudioEffectX() = default;

intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    switch (opcode) {
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetSpeakerArrangement:
        // The input arrangement arrives as an address inside value, the output one in ptr.
        // Plugin::Init passes the same structure for both.
        return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                   static_cast<VstSpeakerArrangement*>(ptr))
            ? 1
            : 0;
    case effSetBypass:
        return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
        // A null buffer answers 0 without calling the effect.
        return ptr && getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorString:
        return ptr && getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProductString:
        return ptr && getProductString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effCanDo:
        return ptr ? canDo(static_cast<char*>(ptr)) : 0;
    case effGetTailSize:
        return getGetTailSize();
    case effGetVstVersion:
        return getVstVersion();
    default:
        // Opening, closing, programs, parameters and the editor are handled by the base class.
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

bool AudioEffectX::setBypass(bool)
{
    return false;
}

bool AudioEffectX::getEffectName(char*)
{
    return false;
}

bool AudioEffectX::getVendorString(char*)
{
    return false;
}

bool AudioEffectX::getProductString(char*)
{
    return false;
}

int32_t AudioEffectX::getVendorVersion()
{
    return 0;
}

int32_t AudioEffectX::getPlugCategory()
{
    return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

int32_t AudioEffectX::canDo(char*)
{
    return 0;
}

bool AudioEffectX::setSpeakerArrangement(VstSpeakerArrangement*, VstSpeakerArrangement*)
{
    // Plugin::Init takes this refusal as a sign to supply extra channel buffers.
    return false;
}

int32_t AudioEffectX::getGetTailSize()
{
    return 0;
}

int32_t AudioEffectX::getVstVersion()
{
    // 2400 denotes VST 2.4.
    return 2400;
}

bool AudioEffectX::ioChanged()
{
    // Without a host callback the answer is false.
    return audioMaster && audioMaster(&cEffect, audioMasterIOChanged, 0, 0, nullptr, 0.0f) != 0;
}
