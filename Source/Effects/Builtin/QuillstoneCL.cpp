#include "Effects/Builtin/QuillstoneCL.h"

#include "Effects/Builtin/BuiltinEditorHooks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// One frame: the release, then the instantaneous attack with the limiter. Returns the gain.
inline double Gain(double& envelope, double peak, double threshold)
{
    if (envelope != 1.0) {
        envelope *= 1.0001;
        if (envelope > 1.0)
            envelope = 1.0;
    }
    // An infinite sample would set the gain to 0, where the release could never lift it again.
    if (peak * envelope > threshold && std::isfinite(peak)) {
        const double target = 1.0 / ((peak - threshold) * 0.8 + 1.0);
        double g = std::min(target, envelope);
        if (peak * g > 1.0)
            g = 1.0 / peak;
        envelope = g;
    }
    return envelope;
}

} // namespace

QuillstoneCL::QuillstoneCL(audioMasterCallback host)
    : BuiltinEffect(host, 1, kUniqueId, "Compressor")
{
    setEditor(CreateBuiltinEditor(this, kUniqueId));
}

AEffect* QuillstoneCL::CreateEffect(audioMasterCallback host)
{
    return (new QuillstoneCL(host))->getAeffect();
}

void QuillstoneCL::SetDrive(double value)
{
    // Outside 1 .. 10 (0 to 20 dB), or not a number, the curve and the make-up lose their sense.
    const double d = value >= 1.0 ? std::min(value, 10.0) : 1.0;
    drive = d;
    makeup = d <= 3.0 ? 2.0 / (1.0 + d) : 4.0 / (5.0 + d);
}

void QuillstoneCL::processReplacing(float** inputs, float** outputs, int32_t frames)
{
    if (IsBypassed()) {
        CopyThrough(inputs, outputs, frames);
        return;
    }
    if (envelope > minGain)
        minGain = envelope;

    const float* inL = inputs ? inputs[0] : nullptr;
    const float* inR = inputs ? inputs[1] : nullptr;
    float* outL = outputs ? outputs[0] : nullptr;
    float* outR = outputs ? outputs[1] : nullptr;
    const double d = drive, threshold = 1.0 / d, gainOut = makeup;
    double env = envelope;
    if (inL && inR && outL && outR) {
        for (int32_t i = 0; i < frames; ++i) {
            const double xL = d * inL[i], xR = d * inR[i];
            const double g = Gain(env, std::max(std::fabs(xL), std::fabs(xR)), threshold);
            outL[i] = float(xL * g * gainOut);
            outR[i] = float(xR * g * gainOut);
        }
    } else {
        // A missing channel is processed as silence; a missing output is not written.
        for (int32_t i = 0; i < frames; ++i) {
            const double xL = inL ? d * inL[i] : 0.0, xR = inR ? d * inR[i] : 0.0;
            const double g = Gain(env, std::max(std::fabs(xL), std::fabs(xR)), threshold);
            if (outL)
                outL[i] = float(xL * g * gainOut);
            if (outR)
                outR[i] = float(xR * g * gainOut);
        }
    }
    envelope = env;

    if (env != 1.0 && minGain > env)
        minGain = env;
}

void QuillstoneCL::setParameter(int32_t index, float value)
{
    if (index == 0)
        SetDrive(std::pow(10.0, double(value)));
}

float QuillstoneCL::getParameter(int32_t index)
{
    return index == 0 ? float(std::log10(drive)) : 0.0f;
}

void QuillstoneCL::getParameterName(int32_t index, char* text)
{
    if (index == 0)
        std::strcpy(text, "Comp");
}
