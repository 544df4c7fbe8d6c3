/*
 * Presents a C++ effect object to the host as a plain VST 2 record. The constructor fills the
 * record with static thunks, and each thunk finds the object again through the record's object
 * field and makes the matching virtual call. Opcodes pass through the dispatcher switch, while
 * parameter access and audio blocks have entry points of their own. The record is a member of the
 * object, so the two end together when effClose arrives.
 */
#include "Effects/Plugins/AudioEffect.h"

#include "Effects/Plugins/AEffEditor.h"

#include <cstring>

AudioEffect::AudioEffect(audioMasterCallback host, int32_t programCount, int32_t parameterCount)
    : audioMaster(host)
    , numPrograms(programCount)
    , numParams(parameterCount)
{
    // Fields not set below start at 0, among them the flags, the initial delay and resvd1, which
    // Plugin::FromEffect reads as "no plug-in yet".
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = &DispatchThunk;
    cEffect.process = nullptr; // accumulating processing is not offered
    cEffect.setParameter = &SetParameterThunk;
    cEffect.getParameter = &GetParameterThunk;
    cEffect.numPrograms = programCount;
    cEffect.numParams = parameterCount;
    cEffect.numInputs = 2;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    // FromAEffect casts this pointer back to AudioEffect*, the same type it has here, so the round
    // trip is exact for derived effects too.
    cEffect.object = this;
    cEffect.version = 1;
    cEffect.processReplacing = &ProcessReplacingThunk;
    cEffect.processDoubleReplacing = &ProcessDoubleThunk;
}

AudioEffect::~AudioEffect()
{
    // The derived parts of the effect are gone by now, so an editor's destructor must not call
    // into its effect. A null editor is fine.
    delete editor;
}

intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        // close() runs while the object is still whole. After the delete neither the object nor
        // its record may be touched, hence the constant result.
        close();
        delete this;
        return 1;
    case effSetProgram:
        // With 8 programs the values 0 to 7 pass; others are ignored and the current program
        // stays.
        if (value >= 0 && value < numPrograms)
            setProgram(int32_t(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (ptr)
            setProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetProgramName:
        if (ptr)
            getProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetParamLabel:
        if (ptr)
            getParameterLabel(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamDisplay:
        if (ptr)
            getParameterDisplay(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamName:
        if (ptr)
            getParameterName(index, static_cast<char*>(ptr));
        return 0;
    case effSetSampleRate:
        // The rate travels in the float argument, unlike the block size, which comes in value.
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(int32_t(value));
        return 0;
    case effMainsChanged:
        // Plugin::Process sends 0 and then 1 to restart the effect, which arrives here as
        // suspend() followed by resume().
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect:
        if (editor && ptr)
            return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        return 0;
    case effEditOpen:
        return editor && editor->open(ptr) ? 1 : 0;
    case effEditClose:
        if (editor)
            editor->close();
        return 0;
    case effEditIdle:
        if (editor)
            editor->idle();
        return 0;
    case effGetChunk:
        // A non-zero index asks for the current program's state, 0 for the whole bank. The result
        // is the length in bytes.
        return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
        return setChunk(ptr, int32_t(value), index != 0);
    default:
        return 0;
    }
}

// Leaves the outputs untouched. An effect that announces canDoubleReplacing has to override this.
void AudioEffect::processDoubleReplacing(double**, double**, int32_t) { }

void AudioEffect::setParameter(int32_t, float) { }

float AudioEffect::getParameter(int32_t)
{
    return 0.0f;
}

void AudioEffect::setParameterAutomated(int32_t index, float value)
{
    // The value is set before the host is told, so a host that reads the parameter inside the
    // callback gets the new one.
    setParameter(index, value);
    if (audioMaster)
        audioMaster(&cEffect, audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffect::setProgramName(char*) { }

// Writing the terminator gives the caller an empty string instead of leftover bytes; the
// dispatcher has already turned away a null buffer.
void AudioEffect::getProgramName(char* name)
{
    *name = 0;
}

void AudioEffect::getParameterLabel(int32_t, char* label)
{
    *label = 0;
}

void AudioEffect::getParameterDisplay(int32_t, char* text)
{
    *text = 0;
}

void AudioEffect::getParameterName(int32_t, char* text)
{
    *text = 0;
}

int32_t AudioEffect::getChunk(void**, bool)
{
    return 0;
}

int32_t AudioEffect::setChunk(void*, int32_t, bool)
{
    return 0;
}

namespace {
void SetFlag(AEffect& record, int32_t flag, bool state)
{
    if (state)
        record.flags |= flag;
    else
        record.flags &= ~flag;
}
} // namespace

void AudioEffect::canProcessReplacing(bool state)
{
    SetFlag(cEffect, effFlagsCanReplacing, state);
}

void AudioEffect::canDoubleReplacing(bool state)
{
    SetFlag(cEffect, effFlagsCanDoubleReplacing, state);
}

void AudioEffect::programsAreChunks(bool state)
{
    SetFlag(cEffect, effFlagsProgramChunks, state);
}

void AudioEffect::setEditor(AEffEditor* newEditor)
{
    // Setting the same editor again must not delete it, or the stored pointer would dangle.
    // Passing null removes the editor and clears the flag.
    if (newEditor != editor)
        delete editor;
    editor = newEditor;
    SetFlag(cEffect, effFlagsHasEditor, editor != nullptr);
}

intptr_t AudioEffect::DispatchThunk(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    // After effClose the record no longer exists, so the result is handed on without another look
    // at e.
    return FromAEffect(e)->dispatcher(opcode, index, value, ptr, opt);
}

void AudioEffect::SetParameterThunk(AEffect* e, int32_t index, float value)
{
    FromAEffect(e)->setParameter(index, value);
}

float AudioEffect::GetParameterThunk(AEffect* e, int32_t index)
{
    return FromAEffect(e)->getParameter(index);
}

void AudioEffect::ProcessReplacingThunk(AEffect* e, float** inputs, float** outputs, int32_t frames)
{
    FromAEffect(e)->processReplacing(inputs, outputs, frames);
}

void AudioEffect::ProcessDoubleThunk(AEffect* e, double** inputs, double** outputs, int32_t frames)
{
    FromAEffect(e)->processDoubleReplacing(inputs, outputs, frames);
}
