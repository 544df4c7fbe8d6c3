#include "BuiltinTestSupport.h"
#include "Effects/Builtin/QuillstoneCL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using BuiltinTest::Driven;

namespace {

QuillstoneCL* Compressor(Driven& driven)
{
    return static_cast<QuillstoneCL*>(AudioEffect::FromAEffect(driven.effect));
}

} // namespace

TEST(QuillstoneCL, DriveAndMakeUp)
{
    // The two make-up branches meet at a drive of 3; the parameter is the drive in decades.
    const struct {
        float parameter;
        double drive, makeup;
    } cases[] = {
        { 0.0f, 1.0, 1.0 },
        { 0.25f, std::pow(10.0, 0.25), 2.0 / (1.0 + std::pow(10.0, 0.25)) },
        { float(std::log10(3.0)), std::pow(10.0, double(float(std::log10(3.0)))), 0.5 },
        { 0.75f, std::pow(10.0, 0.75), 4.0 / (5.0 + std::pow(10.0, 0.75)) },
        { 1.0f, 10.0, 4.0 / 15.0 },
    };
    for (const auto& c : cases) {
        Driven cl(QuillstoneCL::CreateEffect(nullptr));
        cl.Set(0, c.parameter);
        EXPECT_DOUBLE_EQ(Compressor(cl)->drive, c.drive) << c.parameter;
        EXPECT_NEAR(Compressor(cl)->makeup, c.makeup, 1e-7) << c.parameter;
        EXPECT_NEAR(cl.Get(0), c.parameter, 1e-7);
    }

    QuillstoneCL direct(nullptr);
    direct.SetDrive(3.0);
    EXPECT_EQ(direct.makeup, 0.5);
    direct.SetDrive(2.0);
    EXPECT_DOUBLE_EQ(direct.makeup, 2.0 / 3.0);
    direct.SetDrive(5.0);
    EXPECT_DOUBLE_EQ(direct.makeup, 0.4);
    // Outside its range, or not a number, the drive is held to 1 .. 10.
    direct.SetDrive(0.5);
    EXPECT_EQ(direct.drive, 1.0);
    direct.SetDrive(1e30);
    EXPECT_EQ(direct.drive, 10.0);
    EXPECT_EQ(direct.makeup, 4.0 / 15.0);
    direct.SetDrive(std::nan(""));
    EXPECT_EQ(direct.drive, 1.0);
    EXPECT_EQ(direct.makeup, 1.0);
}

TEST(QuillstoneCL, AtCompZeroItIsAPeakLimiterAtFullScale)
{
    // Below full scale the signal passes exactly.
    Driven cl(QuillstoneCL::CreateEffect(nullptr));
    std::vector<float> left = BuiltinTest::Sine(997, 44100, 0.999, 4410), right = BuiltinTest::Sine(313, 44100, -0.7, 4410);
    std::vector<float> outL, outR;
    cl.ProcessAll(left, right, outL, outR, 300);
    EXPECT_EQ(outL, left);
    EXPECT_EQ(outR, right);
    EXPECT_EQ(Compressor(cl)->envelope, 1.0);

    // A sample above 1.0 on either channel comes out at exactly full scale; the other channel
    // takes the same gain.
    for (float over : { 1.0001f, 1.5f, -2.0f, 8.0f, -1e6f }) {
        Driven fresh(QuillstoneCL::CreateEffect(nullptr));
        const std::vector<float> l = { 0.5f, -0.25f, over, 0.0f };
        const std::vector<float> r = { 0.0f, 0.5f, over / 2, 0.0f };
        fresh.Process(l.data(), r.data(), outL, outR, 4);
        EXPECT_EQ(outL[0], 0.5f);
        EXPECT_EQ(outL[1], -0.25f);
        EXPECT_EQ(outL[2], over > 0 ? 1.0f : -1.0f) << over;
        EXPECT_FLOAT_EQ(outR[2], over > 0 ? 0.5f : -0.5f) << over;
        // The right channel alone drives the limiter too.
        Driven swapped(QuillstoneCL::CreateEffect(nullptr));
        swapped.Process(r.data(), l.data(), outL, outR, 4);
        EXPECT_EQ(outR[2], over > 0 ? 1.0f : -1.0f) << over;
    }

    // However loud and however it is split into blocks, nothing comes out above full scale.
    Driven loud(QuillstoneCL::CreateEffect(nullptr));
    std::vector<float> burst(20000);
    for (size_t i = 0; i < burst.size(); ++i)
        burst[i] = float(std::sin(double(i) * 0.37) * (1.0 + double(i % 97) / 10.0));
    loud.ProcessAll(burst, burst, outL, outR, 77);
    for (size_t i = 0; i < burst.size(); ++i)
        ASSERT_LE(std::fabs(outL[i]), 1.0f) << i;
}

TEST(QuillstoneCL, AnInfiniteSampleLeavesTheGainAlone)
{
    Driven cl(QuillstoneCL::CreateEffect(nullptr));
    std::vector<float> outL, outR;
    const std::vector<float> bad = { 2.0f, INFINITY, -INFINITY, 0.0f };
    cl.Process(bad.data(), bad.data(), outL, outR, 4);
    EXPECT_GT(Compressor(cl)->envelope, 0.49);
    const std::vector<float> quiet(20000, 0.5f);
    cl.ProcessAll(quiet, quiet, outL, outR);
    EXPECT_EQ(outL.back(), 0.5f);
}

TEST(QuillstoneCL, AtCompOneAFullScaleSinePeaksAtTheMakeUp)
{
    for (double frequency : { 100.0, 1000.0, 3000.0 }) {
        Driven cl(QuillstoneCL::CreateEffect(nullptr));
        cl.Set(0, 1.0f);
        const std::vector<float> sine = BuiltinTest::Sine(frequency, 44100, 1.0, 44100);
        std::vector<float> outL, outR;
        cl.ProcessAll(sine, sine, outL, outR);
        float peak = 0;
        for (size_t i = 22050; i < outL.size(); ++i)
            peak = std::max(peak, std::fabs(outL[i]));
        EXPECT_FLOAT_EQ(peak, float(4.0 / 15.0)) << frequency;
    }
}

TEST(QuillstoneCL, GainRecoversByTheReleaseStepToExactlyOne)
{
    Driven cl(QuillstoneCL::CreateEffect(nullptr));
    QuillstoneCL* effect = Compressor(cl);
    std::vector<float> outL, outR;
    const std::vector<float> burst(64, 4.0f);
    cl.Process(burst.data(), burst.data(), outL, outR, 64);
    EXPECT_DOUBLE_EQ(effect->envelope, 0.25);
    EXPECT_EQ(effect->minGain, effect->envelope);

    // A quiet signal that the compressor leaves alone shows the gain: out = 0.5 x gain.
    const size_t frames = 16000; // ln 4 / ln 1.0001 is about 13863 samples
    const std::vector<float> quiet(frames, 0.5f);
    cl.ProcessAll(quiet, quiet, outL, outR, 1000);
    double previous = 0.25;
    size_t reachedAt = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double gain = double(outL[i]) / 0.5;
        ASSERT_LE(gain, 1.0) << i;
        if (gain == 1.0 && !reachedAt)
            reachedAt = i;
        if (!reachedAt)
            EXPECT_NEAR(gain / previous, 1.0001, 1e-6) << i;
        else
            EXPECT_EQ(outL[i], 0.5f) << i;
        previous = gain;
    }
    EXPECT_NEAR(double(reachedAt), std::log(4.0) / std::log(1.0001), 2.0);
    EXPECT_EQ(effect->envelope, 1.0);
}

TEST(QuillstoneCL, MinGainAtTheStartAndEndOfEachBlock)
{
    Driven cl(QuillstoneCL::CreateEffect(nullptr));
    QuillstoneCL* effect = Compressor(cl);
    std::vector<float> outL, outR;
    const std::vector<float> loud(8, 2.0f), quiet(100, 0.0f);

    cl.Process(loud.data(), loud.data(), outL, outR, 8);
    EXPECT_DOUBLE_EQ(effect->minGain, 0.5); // the gain at the end of the block
    // The meter reads it and sets it back to 1.0; the next block ends lower than that.
    effect->minGain = 1.0;
    cl.Process(quiet.data(), quiet.data(), outL, outR, 100);
    EXPECT_DOUBLE_EQ(effect->minGain, 0.5 * std::pow(1.0001, 100));
    // Unread, a value below the gain at the start of the next block is raised to it first.
    effect->minGain = 0.1;
    const double atStart = effect->envelope;
    cl.Process(quiet.data(), quiet.data(), outL, outR, 0);
    EXPECT_EQ(effect->minGain, atStart);
    // Once the gain is back at 1.0 the end of a block leaves the value alone.
    effect->envelope = 0.9999;
    effect->minGain = 1.0;
    cl.Process(quiet.data(), quiet.data(), outL, outR, 2);
    EXPECT_EQ(effect->envelope, 1.0);
    EXPECT_EQ(effect->minGain, 1.0);
}

TEST(QuillstoneCL, AMissingSecondInputIsSilence)
{
    const std::vector<float> left = BuiltinTest::Sine(440, 44100, 0.9, 2000), silence(2000, 0.0f);
    std::vector<float> withSilence, withNull, outR, otherR;
    Driven a(QuillstoneCL::CreateEffect(nullptr)), b(QuillstoneCL::CreateEffect(nullptr));
    a.Set(0, 0.6f);
    b.Set(0, 0.6f);
    a.Process(left.data(), silence.data(), withSilence, outR, 2000);
    b.Process(left.data(), nullptr, withNull, otherR, 2000);
    EXPECT_EQ(withNull, withSilence);
    EXPECT_EQ(otherR, outR);
    EXPECT_NE(withNull, left); // it did compress

    // Bypassed, the first channel is copied and the second output left untouched.
    b.Bypass(true);
    std::vector<float> outL(10, 7.0f);
    std::vector<float> untouched(10, 7.0f);
    float* inputs[2] = { const_cast<float*>(left.data()), nullptr };
    float* outputs[2] = { outL.data(), untouched.data() };
    b.effect->processReplacing(b.effect, inputs, outputs, 10);
    EXPECT_EQ(outL, std::vector<float>(left.begin(), left.begin() + 10));
    EXPECT_EQ(untouched, std::vector<float>(10, 7.0f));
}

TEST(QuillstoneCL, TheGainCarriesOverTransportJumps)
{
    Driven cl(QuillstoneCL::CreateEffect(nullptr));
    std::vector<float> outL, outR;
    const std::vector<float> loud(4, 3.0f);
    cl.Process(loud.data(), loud.data(), outL, outR, 4);
    const double envelope = Compressor(cl)->envelope;
    cl.Dispatch(effMainsChanged, 0, 0);
    cl.Dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(Compressor(cl)->envelope, envelope);
}
