#include "Effects/Loudness/QuillstoneLU.h"
#include "SampleRateScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
        // The short-term mean of the first 3 s divides by the blocks it holds, so a steady
        // programme's maximum short-term value is its loudness.
        EXPECT_NEAR(meter.getParameter(QuillstoneLU::kMaxShortTerm), -23.0, 0.05) << rate;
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
    // up to the tenth block, then / 11 at the eleventh and / 12 at the twelfth.
    std::vector<double> block = Sine(4800, 0.5, 1000.0, 48000);
    meter.ProcessInterleaved(block.data(), 4800, 2);
    const double first = meter.shortTerm;
    std::vector<double> silence(2 * 4900);
    for (int i = 0; i < 9; ++i)
        meter.ProcessInterleaved(silence.data(), 4800, 2);
    // (The filters ring a little into the silence.)
    EXPECT_NEAR(meter.shortTerm, first, 0.01);
    meter.ProcessInterleaved(silence.data(), 4800, 2);
    EXPECT_NEAR(meter.shortTerm, first - 10 * std::log10(11.0 / 10.0), 0.01);
    meter.ProcessInterleaved(silence.data(), 4800, 2);
    EXPECT_NEAR(meter.shortTerm, first - 10 * std::log10(12.0 / 10.0), 0.01);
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

TEST(QuillstoneLU, PrivateParametersAndReset)
{
    SampleRateScope scope(48000);
    QuillstoneLU meter;
    char name[64] = "x";
    meter.getParameterName(QuillstoneLU::kIntegrated, name);
    EXPECT_STREQ(name, "Loudness");
    std::strcpy(name, "x");
    meter.getParameterName(0, name);
    EXPECT_STREQ(name, "x");

    Measure(meter, std::pow(10.0, -20.0 / 20.0), 4.0, 48000);
    struct Case {
        int32_t index;
        double expected;
        double tolerance;
    };
    const Case reads[] = {
        { QuillstoneLU::kIntegrated, -20.0, 0.05 },
        { QuillstoneLU::kTruePeak, -20.0, 0.1 },
        { QuillstoneLU::kMaxMomentary, meter.maxMomentary, 1e-4 },
        { QuillstoneLU::kMaxShortTerm, meter.maxShortTerm, 1e-4 },
        // One change (from below to above at the start) over the 188 calls.
        { QuillstoneLU::kDynamics, 10.0 / 188.0, 1e-4 },
        { 12345, 0.0, 0.0 },
    };
    for (const Case& c : reads)
        EXPECT_NEAR(meter.getParameter(c.index), c.expected, c.tolerance) << c.index;

    // Set-only parameters: the true-peak switch, gain and ceiling; unknown indices are ignored.
    meter.setParameter(QuillstoneLU::kTruePeakOff, 1.0f);
    const double peak = meter.maxTruePeak[0];
    Measure(meter, 0.9, 0.5, 48000);
    EXPECT_EQ(meter.maxTruePeak[0], peak);
    meter.setParameter(QuillstoneLU::kTruePeakOff, 0.0f);
    Measure(meter, 0.9, 0.5, 48000);
    EXPECT_NEAR(meter.maxTruePeak[0], 0.9, 0.01);
    meter.setParameter(777, 1.0f);

    // The reset clears measurements, curves and gain but keeps the true-peak switch off.
    meter.setParameter(QuillstoneLU::kTruePeakOff, 1.0f);
    meter.setParameter(QuillstoneLU::kGain, 6.0f);
    meter.setParameter(QuillstoneLU::kReset, 1.0f);
    EXPECT_EQ(meter.integrated, -70.0);
    EXPECT_EQ(meter.loudnessRange, 0.0);
    EXPECT_EQ(meter.maxTruePeak[0], 0.0);
    for (const QuillstoneLU::HistoryCurve& curve : meter.curves) {
        EXPECT_EQ(curve.position, 0);
        EXPECT_EQ(curve.values[0], 0.0);
    }
    std::vector<double> block = Sine(1024, 0.5, 1000.0, 48000);
    const std::vector<double> before = block;
    meter.ProcessInterleaved(block.data(), 1024, 2);
    EXPECT_EQ(block, before); // no gain after the reset
    EXPECT_EQ(meter.maxTruePeak[0], 0.0); // still off
}

TEST(QuillstoneLU, HistoryCurvesStoreThePeriodMeans)
{
    SampleRateScope scope(48000);
    QuillstoneLU meter;
    meter.setParameter(QuillstoneLU::kTruePeakOff, 1.0f);
    std::vector<double> block = Sine(4800, 0.1, 1000.0, 48000);
    for (int i = 0; i < 60; ++i)
        meter.ProcessInterleaved(block.data(), 4800, 2);
    const int periods[] = { 1, 5, 15, 60, 1 };
    for (int c = 0; c < QuillstoneLU::kCurves; ++c) {
        EXPECT_EQ(meter.curves[c].period, periods[c]);
        EXPECT_EQ(meter.curves[c].position, 60 / periods[c]) << c;
    }
    // The last minute's mean is the mean of the sixty short-term values; the last 1-block value
    // is the current short-term loudness.
    EXPECT_EQ(meter.curves[0].values[59], meter.shortTerm);
    EXPECT_NEAR(meter.curves[3].values[0], -20.0, 0.5);
    // The ring wraps after 600 values.
    for (int i = 0; i < 541; ++i)
        meter.ProcessInterleaved(block.data(), 4800, 2);
    EXPECT_EQ(meter.curves[0].position, 1);
}

TEST(QuillstoneLU, BlocksOfAnySizeMeasureAndLimitAlike)
{
    SampleRateScope scope(48000);
    const size_t total = 9600;
    const double ceiling = std::pow(10.0, -1.0 / 20.0);
    for (bool limit : { false, true }) {
        double reference = 0;
        for (size_t size : { size_t(4800), size_t(1), size_t(7), size_t(33), size_t(64), size_t(1000) }) {
            QuillstoneLU meter;
            if (limit) {
                meter.setParameter(QuillstoneLU::kGain, 6.0f);
                meter.setParameter(QuillstoneLU::kCeiling, -1.0f);
            }
            for (size_t at = 0; at < total; at += size) {
                const size_t n = std::min(size, total - at);
                // A buffer of exactly the block: the sanitizer catches any access past it.
                std::vector<double> block(2 * n);
                for (size_t i = 0; i < n; ++i)
                    block[2 * i] = block[2 * i + 1] = 0.9 * std::sin(2 * M_PI * 9600.0 * double(at + i) / 48000 + 0.6);
                meter.ProcessInterleaved(block.data(), n, 2);
                if (limit) {
                    for (double v : block) {
                        ASSERT_LE(std::fabs(v), ceiling + 1e-9) << size;
                    }
                }
            }
            const double peak = meter.getParameter(QuillstoneLU::kTruePeak);
            if (size == 4800) {
                reference = peak;
            } else if (!limit) {
                EXPECT_NEAR(peak, reference, 1e-4) << size;
            }
            // Gained into the limiter, the sine's inter-sample peaks are pulled back only in part
            // (five 1 % steps a position, the tail's look-ahead on silence).
            if (limit) {
                EXPECT_LE(peak, 1.0) << size;
            } else {
                EXPECT_NEAR(peak, 20 * std::log10(0.9), 0.3) << size;
            }
        }
    }
}

TEST(QuillstoneLU, InputChannelModes)
{
    SampleRateScope scope(48000);
    // Left a sine, right silent.
    std::vector<float> input(2 * 4800);
    for (size_t i = 0; i < 4800; ++i)
        input[2 * i] = float(0.1 * std::sin(2 * M_PI * 1000.0 * double(i) / 48000));
    auto run = [&](int channels, int mode) {
        QuillstoneLU meter(nullptr, true);
        for (int k = 0; k < 40; ++k)
            meter.ProcessInput(input.data(), channels == 2 ? 4800 : 9600, channels, mode);
        return meter.shortTerm;
    };
    const double stereo = run(2, QuillstoneLU::kInputStereo);
    EXPECT_NEAR(run(2, QuillstoneLU::kInputLeft), stereo + 10 * std::log10(2.0), 0.05);
    EXPECT_NEAR(run(2, QuillstoneLU::kInputSum), stereo + 10 * std::log10(2.0) - 20 * std::log10(2.0), 0.05);
    EXPECT_EQ(run(2, QuillstoneLU::kInputRight), -100.0);
    // Mono: the interleaved pairs read as one channel of sine and zero samples alternating.
    EXPECT_GT(run(1, 0), -100.0);
    QuillstoneLU reduced(nullptr, true);
    EXPECT_EQ(reduced.GetTaps(), 16);
}

TEST(QuillstoneLU, FactoryMakesANormalMeter)
{
    SampleRateScope scope(48000);
    AEffect* effect = QuillstoneLU::CreateEffect(nullptr);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->uniqueID, QuillstoneLU::kUniqueId);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}
