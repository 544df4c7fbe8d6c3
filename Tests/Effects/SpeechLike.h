// Speech-like test material: a glottal pulse train whose pitch moves between about 90 and 210 Hz,
// through three formant resonators, shaped into syllables of about 250 ms with a pause of 400 ms
// every 2.5 s. Mono, deterministic; the time stretch tests and the benchmark both use it.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace SpeechLike {

inline std::vector<float> Make(uint64_t frames, int rate)
{
    constexpr double kPi = 3.14159265358979323846;
    struct Resonator {
        double a1, a2, gain, y1 = 0, y2 = 0;
        Resonator(double f, double bandwidth, int rate)
        {
            const double r = std::exp(-kPi * bandwidth / rate);
            a1 = 2 * r * std::cos(2 * kPi * f / rate);
            a2 = -r * r;
            gain = 1 - r;
        }
        double Next(double x)
        {
            const double y = gain * x + a1 * y1 + a2 * y2;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    Resonator f1(700, 110, rate), f2(1220, 120, rate), f3(2600, 160, rate);
    std::vector<float> out(frames);
    double phase = 0;
    uint32_t noise = 12345;
    for (uint64_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double f0 = 150 + 55 * std::sin(2 * kPi * 0.37 * t) + 10 * std::sin(2 * kPi * 3.1 * t);
        phase += f0 / rate;
        double pulse = 0;
        if (phase >= 1) {
            phase -= 1;
            pulse = 1;
        }
        noise = noise * 1664525u + 1013904223u;
        const double breath = (double(noise >> 8) / double(1 << 24) - 0.5) * 0.02;
        const double x = pulse + breath;
        const double voiced = 6 * f1.Next(x) + 4 * f2.Next(x) + 2 * f3.Next(x);
        // Syllables at 4 per second, a pause in the last 400 ms of every 2.5 s.
        const double inCycle = std::fmod(t, 2.5);
        const double syllable = std::pow(std::sin(kPi * std::fmod(t * 4, 1.0)), 2);
        const double envelope = inCycle < 2.1 ? 0.15 + 0.85 * syllable : 0.0;
        out[i] = float(voiced * envelope);
    }
    return out;
}

} // namespace SpeechLike
