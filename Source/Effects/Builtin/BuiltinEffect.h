// BuiltinEffect: what the program's own VST 2 effects (compressor, equaliser, meters, noise
// reduction, voice profiler) share: one program, two inputs and two outputs, their four-character
// id, replacing processing, the bypass flag and the effect name. The plug-in manager creates them
// through each class's CreateEffect factory and a Plugin drives them through their AEffect like
// any other plug-in.
//
// The fields that the audio thread and the UI thread share (bypassed, and each effect's
// parameters and meter values) are single aligned words, written whole, without locks.
#pragma once

#include "Effects/Plugins/AudioEffectX.h"

#include <atomic>

class BuiltinEffect : public AudioEffectX {
public:
    // name is the effect name that getEffectName reports (a literal that outlives the effect).
    BuiltinEffect(audioMasterCallback host, int32_t parameterCount, int32_t uniqueId, const char* name);
    ~BuiltinEffect() override;

    bool setBypass(bool onOff) override;
    bool getEffectName(char* text) override;

    bool IsBypassed() const { return bypassed.load(std::memory_order_relaxed); }

    // Written by setBypass, and by an effect's panel that follows its plug-in's "Bypass".
    std::atomic<bool> bypassed { false };

protected:
    // The bypass copy: input channel 0 to output channel 0 and input channel 1 to output channel
    // 1, each only when both of its buffers are there.
    static void CopyThrough(float** inputs, float** outputs, int32_t frames);
    static void CopyChannel(const float* in, float* out, int32_t frames);

private:
    const char* m_name;
};
