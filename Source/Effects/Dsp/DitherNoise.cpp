/*
 * Builds a table of dither noise on the first request and keeps it for later ones. Generate takes
 * differences of random values for each channel, shapes them with two filter sections when the
 * type is 2, then blends head and tail so that the table can be looped. Samples are interleaved by
 * channel, and both the filter and the blend rely on that layout.
 */
#include "Effects/Dsp/DitherNoise.h"
#include "Effects/Dsp/Biquad.h"
#include "AudioFiles/Wave/AudioFile.h"
#include <cstdlib>
#include <vector>

namespace {

// The section's difference equation over one channel of interleaved doubles, in place.
void FilterChannel(const Biquad& section, double* samples, int64_t frames, int stride)
{
    // The history is local and starts at zero, so one section can serve channel after channel
    // without mixing them.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (int64_t i = 0; i < frames; ++i) {
        double& v = samples[i * stride];
        const double x = v;
        const double y = section.b0 * x + section.b1 * x1 + section.b2 * x2 + section.a1 * y1 + section.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        v = y;
    }
}

} // namespace

double* DitherNoise::Generate()
{
    if (m_table)
        return m_table;
    const int channels = m_channels > 0 ? m_channels : 1;
    // A failed allocation leaves m_table unset, so the next call tries again.
    double* table = static_cast<double*>(std::malloc(sizeof(double) * size_t(channels) * TotalFrames));
    if (!table)
        return nullptr;

    // First difference of uniform noise: triangular in distribution, rising with frequency,
    // peaking at 1 / divisor.
    const double divisor = m_type == 2 ? 62257.3 : 10066328.4;
    std::vector<double> previous(size_t(channels), 0.0);
    double* p = table;
    for (int32_t f = 0; f < TotalFrames; ++f) {
        for (int c = 0; c < channels; ++c) {
            // Where RAND_MAX is 2147483647, u runs from about -0.5 to 0.5 and the difference of
            // two from -1 to 1.
            const double u = int32_t(std::rand() - 1073741823) / 2147483647.0;
            double& last = previous[size_t(c)];
            *p++ = (u - last) / divisor;
            last = u;
        }
    }

    if (m_type == 2) {
        Biquad sections[2];
        sections[0].Init(Biquad::Peaking);
        sections[0].gain = -6.0;
        sections[0].frequency = 3000.0;
        sections[0].q = 0.5;
        sections[1].Init(Biquad::HighShelf);
        sections[1].q = 0.6;
        if (GetCurrentSampleRate() >= 22051) {
            sections[1].frequency = 14000.0;
            sections[1].gain = 6.0;
        } else {
            sections[1].frequency = 0.4 * sections[1].sampleRate;
            sections[1].gain = 2.0;
        }
        // Init leaves the coefficients alone, so they must be computed before FilterChannel reads
        // them.
        for (Biquad& s : sections)
            s.Update();
        for (int c = 0; c < channels; ++c)
            for (const Biquad& s : sections)
                if (s.gain != 0)
                    FilterChannel(s, table + c, TotalFrames, channels);
    }

    // Blend the head into the tail so that both hold the same frames and the noise runs on
    // across the wrap.
    for (int32_t f = 0; f < SeamFrames; ++f) {
        for (int c = 0; c < channels; ++c) {
            double& head = table[size_t(f) * channels + c];
            double& tail = table[size_t(TableFrames + f) * channels + c];
            const double v = 0.5 * ((SeamFrames - f) / double(SeamFrames) * tail + f / double(SeamFrames) * head);
            head = v;
            tail = v;
        }
    }
    // Stored only once the table is complete, since a set m_table ends later calls at the top.
    m_table = table;
    return table;
}
