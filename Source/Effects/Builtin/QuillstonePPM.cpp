/*
 * Copies the audio through and runs four peak followers over the block. The constructor turns the
 * current sample rate into per-sample attack and decay factors, processReplacing advances the
 * states with them, and Publish hands the values reached at the end to the display fields. A
 * bypassed call returns before the last two steps, so states and display hold still.
 */
#include "Effects/Builtin/QuillstonePPM.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Builtin/BuiltinEditorHooks.h"

#include <cmath>
#include <cstring>

namespace {

// A state below this is at rest and no longer decays.
constexpr double kRest = 1e-8;

inline void Follow(double& state, double magnitude, double attack, double decay)
{
    // The fall comes first, so a steady peak settles slightly below its magnitude.
    if (state > kRest)
        state *= decay;
    if (magnitude > state)
        state += (magnitude - state) * attack;
}

} // namespace

QuillstonePPM::QuillstonePPM(audioMasterCallback host)
    : BuiltinEffect(host, 1, kUniqueId, "BBC Meter")
{
    const double rate = double(GetCurrentSampleRate());
    // At 48 kHz, 5 ms are 240 samples, after which 0.02 of the distance is left.
    attack = 1.0 - std::pow(0.02, 1.0 / (0.005 * rate));
    decay = std::pow(0.1, 1.0 / (2.2 * rate));
    setEditor(CreateBuiltinEditor(this, kUniqueId));
}

AEffect* QuillstonePPM::CreateEffect(audioMasterCallback host)
{
    return (new QuillstonePPM(host))->getAeffect();
}

void QuillstonePPM::processReplacing(float** inputs, float** outputs, int32_t frames)
{
    CopyThrough(inputs, outputs, frames);
    if (IsBypassed())
        return;
    const float* inL = inputs ? inputs[0] : nullptr;
    const float* inR = inputs ? inputs[1] : nullptr;
    if (inL && frames > 0) {
        const double a = attack, d = decay;
        double l = ppmState[Left], r = ppmState[Right], m = ppmState[Sum], s = ppmState[Difference];
        for (int32_t i = 0; i < frames; ++i) {
            // Without a right input xR is 0, so sum and difference both follow the left channel.
            const double xL = inL[i], xR = inR ? double(inR[i]) : 0.0;
            Follow(l, std::fabs(xL), a, d);
            Follow(r, std::fabs(xR), a, d);
            Follow(m, std::fabs(xL + xR), a, d);
            Follow(s, std::fabs(xL - xR), a, d);
        }
        ppmState[Left] = l;
        ppmState[Right] = r;
        ppmState[Sum] = m;
        ppmState[Difference] = s;
    }
    Publish();
}

void QuillstonePPM::Publish()
{
    for (int k = 0; k < kStateCount; ++k)
        ppmDisplay[k] = ppmState[k];
    if (ppmState[Sum] > ppmMax)
        ppmMax = ppmState[Sum];
}

void QuillstonePPM::setParameter(int32_t, float) { }

float QuillstonePPM::getParameter(int32_t)
{
    return 0.0f;
}

void QuillstonePPM::getParameterName(int32_t index, char* text)
{
    if (index == 0)
        std::strcpy(text, "Mode");
}
