// AudioEffectX: AudioEffect with the VST 2.4 extensions that the built-in effects and this host
// use: bypass, the name, vendor and product texts, the category, capabilities, the speaker
// arrangement and the tail size, plus the latency-change notice to the host. The defaults
// decline everything (false, 0, empty text).
#pragma once

#include "Effects/Plugins/AudioEffect.h"

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback host, int32_t programCount, int32_t parameterCount);
    ~AudioEffectX() override;

    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;

    virtual bool setBypass(bool onOff);
    virtual bool getEffectName(char* name);
    virtual bool getVendorString(char* text);
    virtual bool getProductString(char* text);
    virtual int32_t getVendorVersion();
    virtual int32_t getPlugCategory();
    // 1 yes, -1 no, 0 unknown.
    virtual int32_t canDo(char* capability);
    virtual bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output);
    virtual int32_t getGetTailSize();
    virtual int32_t getVstVersion();

    // Tells the host that the channel counts or the initial delay changed; true when it took note.
    virtual bool ioChanged();
};
