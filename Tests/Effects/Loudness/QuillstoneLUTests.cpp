#include "Effects/Loudness/QuillstoneLU.h"
#include "SampleRateScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Interleaved stereo sine of the amplitude on both channels, with room behind the block.
std::vector<double> Sine(size_t frames, double amplitude, double hz, double rate, size_t first = 0)
{
    std::vector<double> block(2 * (frames + 100));
    for (size_t i = 0; i < frames; ++i)
        block[2 * i] = block[2 * i + 1] = amplitude * std::sin(2 * M_PI * hz * double(first + i) / rate);
    return block;
}

double Measure(QuillstoneLU& meter, double amplitude, double seconds, double rate)
{
    const size_t total = size_t(seconds * rate);
    for (size_t at = 0; at < total; at += 1024) {
        std::vector<double> block = Sine(1024, amplitude, 1000.0, rate, at);
        meter.ProcessInterleaved(block.data(), 1024, 2);
    }
    return meter.getParameter(QuillstoneLU::kIntegrated);
}

} // namespace

TEST(QuillstoneLU, SineAtMinus23DbfsReadsMinus23Lufs)
{
    for (uint64_t rate : { 44100u, 48000u }) {
        SampleRateScope scope(rate);
        QuillstoneLU meter;
        const double integrated = Measure(meter, std::pow(10.0, -23.0 / 20.0), 10.0, double(rate));
        EXPECT_NEAR(integrated, -23.0, 0.05) << rate;
        EXPECT_NEAR(meter.momentary, -23.0, 0.05) << rate;
        EXPECT_NEAR(meter.shortTerm, -23.0, 0.05) << rate;
        // The true peak of the sine is its amplitude.
        EXPECT_NEAR(meter.getParameter(QuillstoneLU::kTruePeak), -23.0, 0.1) << rate;
        // The short-term mean of the first 30 blocks divides by one block less than it holds, so
        // the maximum is the eleventh block's: 11 blocks over 10.
        EXPECT_NEAR(meter.getParameter(QuillstoneLU::kMaxShortTerm), -23.0 + 10 * std::log10(1.1), 0.05) << rate;
        // A constant programme has no loudness range.
        EXPECT_NEAR(meter.getParameter(QuillstoneLU::kRange), 0.0, 0.2) << rate;
    }
}

TEST(QuillstoneLU, SilenceAndReset)
{
    SampleRateScope scope(48000);
    QuillstoneLU meter;
    std::vector<double> silence(2 * 1124);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(meter.ProcessInterleaved(silence.data(), 1024, 2), -100.0);
    EXPECT_EQ(meter.momentary, -100.0);
    EXPECT_EQ(meter.shortTerm, -100.0);
    EXPECT_EQ(meter.smoothed, -70.0);
    EXPECT_EQ(meter.getParameter(QuillstoneLU::kIntegrated), -100.0f);
    EXPECT_TRUE(std::isinf(meter.getParameter(QuillstoneLU::kTruePeak)));

    Measure(meter, 0.5, 5.0, 48000);
    EXPECT_GT(meter.getParameter(QuillstoneLU::kIntegrated), -10.0f);
    meter.setParameter(QuillstoneLU::kReset, 1.0f);
    EXPECT_EQ(meter.momentary, -70.0);
    EXPECT_EQ(meter.maxShortTerm, -70.0);
    EXPECT_EQ(meter.runningPeak[0], 0.0);
    EXPECT_EQ(meter.getParameter(QuillstoneLU::kMaxMomentary), -70.0f);
}

TEST(QuillstoneLU, ShortTermOfTheFirstSecondIsDividedByTen)
{
    SampleRateScope scope(48000);
    QuillstoneLU meter;
    // One 100 ms block of a sine, then silence: the short-term mean is that block's power / 10
    // until the tenth block, then / 11 at the twelfth.
    std::vector<double> block = Sine(4800, 0.5, 1000.0, 48000);
    meter.ProcessInterleaved(block.data(), 4800, 2);
    const double first = meter.shortTerm;
    std::vector<double> silence(2 * 4900);
    for (int i = 0; i < 10; ++i)
        meter.ProcessInterleaved(silence.data(), 4800, 2);
    // (The filters ring a little into the silence.)
    EXPECT_NEAR(meter.shortTerm, first, 0.01);
    meter.ProcessInterleaved(silence.data(), 4800, 2);
    EXPECT_NEAR(meter.shortTerm, first - 10 * std::log10(11.0 / 10.0), 0.01);
}

TEST(QuillstoneLU, GainAndCeilingKeepTheOutputUnderTheCeiling)
{
    SampleRateScope scope(48000);
    QuillstoneLU meter;
    meter.setParameter(QuillstoneLU::kReset, 1.0f);
    meter.setParameter(QuillstoneLU::kGain, 6.0f);
    meter.setParameter(QuillstoneLU::kCeiling, -1.0f);
    const double ceiling = std::pow(10.0, -1.0 / 20.0);
    for (size_t at = 0; at < 48000; at += 1024) {
        std::vector<double> block = Sine(1024, 1.0, 997.0, 48000, at);
        meter.ProcessInterleaved(block.data(), 1024, 2);
        for (size_t i = 0; i < 2 * 1024; ++i)
            ASSERT_LE(std::fabs(block[i]), ceiling + 1e-9) << at + i / 2;
    }
    EXPECT_LE(meter.getParameter(QuillstoneLU::kTruePeak), -0.9f);
}

TEST(QuillstoneLU, PlanarProcessingPassesTheAudioAndMeasures)
{
    SampleRateScope scope(48000);
    QuillstoneLU meter;
    char name[64] = "";
    EXPECT_TRUE(meter.getEffectName(name));
    EXPECT_STREQ(name, "Loudness Meter");
    std::vector<float> left(1024), right(1024), outLeft(1024), outRight(1024);
    for (size_t at = 0; at < 48000 * 4; at += 1024) {
        for (size_t i = 0; i < 1024; ++i)
            left[i] = right[i] = float(0.1 * std::sin(2 * M_PI * 1000.0 * double(at + i) / 48000.0));
        const std::vector<float> in = left;
        float* inputs[2] = { left.data(), right.data() };
        float* outputs[2] = { outLeft.data(), outRight.data() };
        meter.processReplacing(inputs, outputs, 1024);
        ASSERT_EQ(outLeft, in);
    }
    EXPECT_NEAR(meter.shortTerm, 20 * std::log10(0.1), 0.1);
    EXPECT_NEAR(20 * std::log10(meter.maxTruePeak[0]), -20.0, 0.1);
}
