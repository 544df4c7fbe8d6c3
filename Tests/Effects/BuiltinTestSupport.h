// Helpers for the tests of the built-in effects: an effect made through its factory and driven
// through its AEffect record the way a Plugin drives it, signals, and a sine's amplitude.
#pragma once

#include "Effects/Plugins/VstInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace BuiltinTest {

// Owns an effect record from a factory and closes it (which deletes the effect) at the end.
class Driven {
public:
    explicit Driven(AEffect* record) : effect(record) { }
    ~Driven()
    {
        if (effect)
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
    Driven(const Driven&) = delete;
    Driven& operator=(const Driven&) = delete;

    intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    void Set(int32_t index, float value) { effect->setParameter(effect, index, value); }
    float Get(int32_t index) { return effect->getParameter(effect, index); }
    void Bypass(bool on) { Dispatch(effSetBypass, 0, on ? 1 : 0); }

    // One call of processReplacing over planar channels; right may be null (a missing second
    // input). The outputs are resized to the block.
    void Process(const float* left, const float* right, std::vector<float>& outLeft, std::vector<float>& outRight,
        int32_t frames)
    {
        outLeft.resize(size_t(frames));
        outRight.resize(size_t(frames));
        float* inputs[2] = { const_cast<float*>(left), const_cast<float*>(right) };
        float* outputs[2] = { outLeft.data(), outRight.data() };
        effect->processReplacing(effect, inputs, outputs, frames);
    }
    // The whole signal in blocks of at most `block` frames.
    void ProcessAll(const std::vector<float>& left, const std::vector<float>& right, std::vector<float>& outLeft,
        std::vector<float>& outRight, size_t block = 1024)
    {
        outLeft.assign(left.size(), 0.0f);
        outRight.assign(left.size(), 0.0f);
        for (size_t at = 0; at < left.size(); at += block) {
            const size_t n = std::min(block, left.size() - at);
            float* inputs[2] = { const_cast<float*>(left.data() + at), const_cast<float*>(right.data() + at) };
            float* outputs[2] = { outLeft.data() + at, outRight.data() + at };
            effect->processReplacing(effect, inputs, outputs, int32_t(n));
        }
    }

    AEffect* effect;
};

inline std::vector<float> Sine(double frequency, double rate, double amplitude, size_t frames)
{
    std::vector<float> s(frames);
    for (size_t i = 0; i < frames; ++i)
        s[i] = float(amplitude * std::sin(2 * M_PI * frequency * double(i) / rate));
    return s;
}

// The amplitude of the component at `frequency` in signal[start, start + count), with count a
// whole number of its periods.
inline double Amplitude(const std::vector<float>& signal, double frequency, double rate, size_t start, size_t count)
{
    double re = 0, im = 0;
    for (size_t i = start; i < start + count; ++i) {
        const double phase = 2 * M_PI * frequency * double(i) / rate;
        re += signal[i] * std::cos(phase);
        im += signal[i] * std::sin(phase);
    }
    return 2.0 * std::hypot(re, im) / double(count);
}

} // namespace BuiltinTest
