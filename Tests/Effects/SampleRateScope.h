// Sets the process-wide current sample rate (through the audio files' hook) for one scope.
#pragma once

#include "AudioFiles/Wave/AudioFile.h"

// Saves the hook and the stored rate, replaces both, and puts both back on destruction, so nested
// scopes must end in reverse order.
class SampleRateScope {
public:
    explicit SampleRateScope(uint64_t rate) : m_oldHook(GetAudioFileHooks().GetCurrentSampleRate), m_oldRate(Rate())
    {
        Rate() = rate;
        // Captures nothing, so it converts to a plain function pointer; the rate must therefore be
        // static.
        GetAudioFileHooks().GetCurrentSampleRate = [] { return Rate(); };
    }
    ~SampleRateScope()
    {
        GetAudioFileHooks().GetCurrentSampleRate = m_oldHook;
        Rate() = m_oldRate;
    }
    SampleRateScope(const SampleRateScope&) = delete;
    SampleRateScope& operator=(const SampleRateScope&) = delete;

private:
    static uint64_t& Rate()
    {
        static uint64_t rate = 44100;
        return rate;
    }

    uint64_t (*m_oldHook)();
    uint64_t m_oldRate;
};
