#include "Effects/Builtin/BuiltinEffect.h"

#include <cstring>

BuiltinEffect::BuiltinEffect(audioMasterCallback host, int32_t parameterCount, int32_t uniqueId, const char* name)
    : AudioEffectX(host, 1, parameterCount)
    , m_name(name)
{
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(uniqueId);
    canProcessReplacing(true);
}

BuiltinEffect::~BuiltinEffect() = default;

bool BuiltinEffect::setBypass(bool onOff)
{
    bypassed.store(onOff, std::memory_order_relaxed);
    return true;
}

bool BuiltinEffect::getEffectName(char* text)
{
    std::strcpy(text, m_name);
    return true;
}

void BuiltinEffect::CopyChannel(const float* in, float* out, int32_t frames)
{
    if (in && out && in != out && frames > 0)
        std::memmove(out, in, size_t(frames) * sizeof(float));
}

void BuiltinEffect::CopyThrough(float** inputs, float** outputs, int32_t frames)
{
    if (!inputs || !outputs)
        return;
    CopyChannel(inputs[0], outputs[0], frames);
    CopyChannel(inputs[1], outputs[1], frames);
}
