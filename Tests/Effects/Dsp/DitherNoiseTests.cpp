#include "Effects/Dsp/DitherNoise.h"
#include "Effects/Dsp/Biquad.h"
#include "SampleRateScope.h"
#include "Effects/Dsp/RealFFT.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct FreeTable {
    void operator()(double* p) const { std::free(p); }
};
using Table = std::unique_ptr<double, FreeTable>;

// Mean over a band of frequencies (fractions of the rate) of one channel's power spectrum,
// each bin divided by weight(f) first.
template <typename Weight>
double BandPower(const double* table, int channels, int channel, double from, double to, Weight weight)
{
    const int n = 8192;
    RealFFT fft(n);
    std::vector<double> block(n);
    std::vector<double> sum(n / 2, 0.0);
    for (int b = 0; b < 30; ++b) {
        for (int i = 0; i < n; ++i)
            block[size_t(i)] = table[(size_t(b) * n + size_t(i) + 2000) * size_t(channels) + size_t(channel)];
        const double* s = fft.PowerSpectrum(block.data(), n);
        for (int k = 0; k < n / 2; ++k)
            sum[size_t(k)] += s[k];
    }
    double total = 0;
    int count = 0;
    for (int k = int(from * n); k < int(to * n); ++k, ++count)
        total += sum[size_t(k)] / weight((k + 0.5) / n);
    return total / count;
}

double BandPower(const double* table, int channels, int channel, double from, double to)
{
    return BandPower(table, channels, channel, from, to, [](double) { return 1.0; });
}

} // namespace

TEST(DitherNoise, TablesWrapSeamlesslyForEveryTypeAndChannelCount)
{
    const struct { int channels, type; } cases[] = {{1, 2}, {2, 2}, {1, 3}, {2, 3}};
    for (const auto& c : cases) {
        DitherNoise noise(c.channels, c.type);
        Table table(noise.Generate());
        ASSERT_TRUE(table);
        const double* t = table.get();
        for (int f = 0; f < DitherNoise::SeamFrames; ++f)
            for (int ch = 0; ch < c.channels; ++ch)
                ASSERT_EQ(t[size_t(DitherNoise::TableFrames + f) * size_t(c.channels) + size_t(ch)],
                          t[size_t(f) * size_t(c.channels) + size_t(ch)])
                    << c.channels << " channels, type " << c.type << ", frame " << f;
        // A second call gives the same table, unchanged.
        const double first = t[12345];
        EXPECT_EQ(noise.Generate(), t);
        EXPECT_EQ(t[12345], first);
    }
}

TEST(DitherNoise, TwentyFourBitNoiseIsUnshapedFirstDifference)
{
    DitherNoise noise(2, 3);
    Table table(noise.Generate());
    const double* t = table.get();
    const double limit = 1 / 10066328.4;
    double peak = 0, sum = 0;
    for (size_t i = 0; i < size_t(DitherNoise::TotalFrames) * 2; ++i) {
        peak = std::max(peak, std::fabs(t[i]));
        sum += t[i];
    }
    EXPECT_LE(peak, limit);
    EXPECT_GT(peak, 0.9 * limit);
    EXPECT_NEAR(sum / (DitherNoise::TotalFrames * 2.0), 0.0, 1e-3 * limit);
    // First difference: power rises with frequency, none at DC.
    EXPECT_GT(BandPower(t, 2, 1, 0.4, 0.5), 10 * BandPower(t, 2, 1, 0.01, 0.05));
}

TEST(DitherNoise, SixteenBitNoiseIsShapedAtTheCurrentRate)
{
    // At 44.1 kHz the shelf lifts the top (14 kHz); the 3 kHz dip lowers the middle.
    Table t44, t22;
    {
        SampleRateScope rate(44100);
        DitherNoise high(1, 2);
        t44.reset(high.Generate());
    }
    // Below 22051 Hz the shelf moves to 0.4 of the rate with 2 dB.
    {
        SampleRateScope rate(22050);
        DitherNoise low(1, 2);
        t22.reset(low.Generate());
    }

    // Unshaped first-difference noise has a power of sin^2(pi f); divided by that and by the
    // response of the two sections, the shaped table must be flat.
    auto sections = [](double rate, double shelfHz, double shelfDb, double f) {
        Biquad peak, shelf;
        peak.Init(Biquad::Peaking);
        peak.gain = -6.0;
        peak.frequency = 3000.0;
        peak.q = 0.5;
        peak.sampleRate = rate;
        shelf.Init(Biquad::HighShelf);
        shelf.gain = shelfDb;
        shelf.frequency = shelfHz;
        shelf.q = 0.6;
        shelf.sampleRate = rate;
        peak.Update();
        shelf.Update();
        return std::pow(10.0, (peak.GetResponse(f * rate) + shelf.GetResponse(f * rate)) / 10);
    };
    const struct { const double* table; double rate, shelfHz, shelfDb; } tables[] = {
        {t44.get(), 44100, 14000, 6.0},
        {t22.get(), 22050, 0.4 * 22050, 2.0},
    };
    for (const auto& t : tables) {
        auto weight = [&](double f) {
            const double s = std::sin(M_PI * f);
            return s * s * sections(t.rate, t.shelfHz, t.shelfDb, f);
        };
        const double ref = BandPower(t.table, 1, 0, 0.02, 0.04, weight);
        for (double band : {0.06, 0.1, 0.2, 0.3, 0.45})
            EXPECT_NEAR(10 * std::log10(BandPower(t.table, 1, 0, band, band + 0.02, weight) / ref), 0.0, 0.5)
                << t.rate << " at " << band;
    }
}
