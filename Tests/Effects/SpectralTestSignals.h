// Test material for the spectral effects: deterministic white noise and a speech-like signal (a
// gliding harmonic voice in syllables with pauses, over steady noise).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace SpectralTest {

// White noise, uniform, with the given RMS level; the same seed gives the same samples.
inline std::vector<float> Noise(size_t frames, double rms, uint32_t seed)
{
    std::vector<float> s(frames);
    uint32_t state = seed * 2654435761u + 12345u;
    const double scale = rms * std::sqrt(3.0);
    for (auto& x : s) {
        state = state * 1664525u + 1013904223u;
        x = float(scale * (double(state >> 8) / double(1u << 23) - 1.0));
    }
    return s;
}

// A voice whose pitch glides between 100 and 180 Hz, twenty harmonics falling 6 dB per octave,
// in syllables of about a quarter second with pauses, at a peak near 0.5, over noise of the
// given RMS level.
inline std::vector<float> SpeechLike(double rate, size_t frames, double noiseRms, uint32_t seed)
{
    std::vector<float> s = Noise(frames, noiseRms, seed);
    double phase = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double f0 = 140.0 + 40.0 * std::sin(2 * M_PI * 0.7 * t + seed);
        phase += 2 * M_PI * f0 / rate;
        const double syllable = std::sin(2 * M_PI * 1.9 * t);
        const double envelope = syllable > 0.0 ? syllable * syllable : 0.0;
        double voice = 0.0;
        for (int h = 1; h <= 20; ++h)
            voice += std::sin(h * phase) / h;
        s[i] += float(0.25 * envelope * voice);
    }
    return s;
}

} // namespace SpectralTest
