#include "BuiltinTestSupport.h"
#include "Effects/Builtin/QuillstonePPM.h"
#include "SampleRateScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using BuiltinTest::Driven;

namespace {

QuillstonePPM* Meter(Driven& driven)
{
    return static_cast<QuillstonePPM*>(AudioEffect::FromAEffect(driven.effect));
}

// A 1 kHz square-wave burst of constant magnitude between silences: frames of silence, the
// burst, then silence again.
std::vector<float> Burst(double rate, double level, size_t before, size_t length, size_t after)
{
    std::vector<float> s(before + length + after, 0.0f);
    const size_t half = size_t(rate / 2000);
    for (size_t i = 0; i < length; ++i)
        s[before + i] = float((i / half) % 2 ? -level : level);
    return s;
}

} // namespace

TEST(QuillstonePPM, BallisticsOfAToneBurst)
{
    for (uint64_t r : { 44100u, 48000u }) {
        SampleRateScope rate(r);
        Driven ppm(QuillstonePPM::CreateEffect(nullptr));
        QuillstonePPM* meter = Meter(ppm);
        const double level = 0.5;
        const size_t rise = size_t(0.005 * double(r)), fall = size_t(2.2 * double(r));
        std::vector<float> burst = Burst(double(r), level, 0, rise, 0);
        std::vector<float> outL, outR;

        // A step reaches 98 % of its level after 5 ms of samples (a hair less, since the state
        // also decays while it rises), and not much earlier.
        const std::vector<float> shorter = Burst(double(r), level, 0, rise * 4 / 5, 0);
        ppm.ProcessAll(shorter, shorter, outL, outR, 100);
        EXPECT_LT(meter->ppmState[QuillstonePPM::Left] / level, 0.96) << r;
        Driven step(QuillstonePPM::CreateEffect(nullptr));
        step.ProcessAll(burst, burst, outL, outR, 100);
        EXPECT_NEAR(Meter(step)->ppmState[QuillstonePPM::Left] / level, 0.98, 0.003) << r;
        EXPECT_NEAR(Meter(step)->ppmDisplay[QuillstonePPM::Left] / level, 0.98, 0.003) << r;

        // Held, it settles at the level; then it falls by 20 dB in 2.2 s.
        const std::vector<float> held = Burst(double(r), level, 0, size_t(r), 0);
        step.ProcessAll(held, held, outL, outR, 1024);
        const double top = Meter(step)->ppmState[QuillstonePPM::Left];
        EXPECT_NEAR(top / level, 1.0, 0.002);
        const std::vector<float> silence(fall, 0.0f);
        step.ProcessAll(silence, silence, outL, outR, 1024);
        EXPECT_NEAR(20 * std::log10(Meter(step)->ppmState[QuillstonePPM::Left] / top), -20.0, 0.01) << r;
    }
}

TEST(QuillstonePPM, SumAndDifference)
{
    const std::vector<float> tone = Burst(44100, 0.4, 100, 3000, 500), silence(tone.size(), 0.0f);
    std::vector<float> outL, outR;

    // Left only: the right state stays at rest, sum and difference both follow the left level.
    Driven leftOnly(QuillstonePPM::CreateEffect(nullptr));
    leftOnly.ProcessAll(tone, silence, outL, outR, 256);
    const QuillstonePPM* a = Meter(leftOnly);
    EXPECT_EQ(a->ppmState[QuillstonePPM::Right], 0.0);
    EXPECT_GT(a->ppmState[QuillstonePPM::Left], 0.3);
    EXPECT_EQ(a->ppmState[QuillstonePPM::Sum], a->ppmState[QuillstonePPM::Difference]);
    EXPECT_EQ(a->ppmState[QuillstonePPM::Sum], a->ppmState[QuillstonePPM::Left]);

    // Identical channels: the difference stays at rest and the sum is twice a channel (+6 dB).
    Driven both(QuillstonePPM::CreateEffect(nullptr));
    both.ProcessAll(tone, tone, outL, outR, 256);
    const QuillstonePPM* b = Meter(both);
    EXPECT_EQ(b->ppmState[QuillstonePPM::Difference], 0.0);
    EXPECT_EQ(b->ppmState[QuillstonePPM::Left], b->ppmState[QuillstonePPM::Right]);
    EXPECT_DOUBLE_EQ(b->ppmState[QuillstonePPM::Sum], 2 * b->ppmState[QuillstonePPM::Left]);
    EXPECT_GE(b->ppmMax, b->ppmState[QuillstonePPM::Sum]);

    // A missing second input is silence.
    Driven missing(QuillstonePPM::CreateEffect(nullptr));
    missing.ProcessAll(tone, silence, outL, outR, 256);
    Driven nullRight(QuillstonePPM::CreateEffect(nullptr));
    std::vector<float> l, r;
    nullRight.Process(tone.data(), nullptr, l, r, int32_t(tone.size()));
    for (int k = 0; k < QuillstonePPM::kStateCount; ++k)
        EXPECT_EQ(Meter(nullRight)->ppmState[k], Meter(missing)->ppmState[k]) << k;
}

TEST(QuillstonePPM, DisplayAndMaximumAtTheEndOfEveryCall)
{
    Driven ppm(QuillstonePPM::CreateEffect(nullptr));
    QuillstonePPM* meter = Meter(ppm);
    const std::vector<float> loud = Burst(44100, 0.8, 0, 2000, 0), quiet(4000, 0.0f);
    std::vector<float> outL, outR;
    ppm.ProcessAll(loud, loud, outL, outR, 2000);
    const double peak = meter->ppmMax;
    EXPECT_EQ(peak, meter->ppmState[QuillstonePPM::Sum]);
    ppm.ProcessAll(quiet, quiet, outL, outR, 1000);
    EXPECT_EQ(meter->ppmMax, peak); // the maximum holds while the state falls
    for (int k = 0; k < QuillstonePPM::kStateCount; ++k)
        EXPECT_EQ(meter->ppmDisplay[k], meter->ppmState[k]) << k;

    // The panel reads and clears the display; a call of 0 frames publishes it again.
    for (double& d : meter->ppmDisplay)
        d = 0;
    meter->ppmMax = 0;
    ppm.Process(loud.data(), loud.data(), outL, outR, 0);
    for (int k = 0; k < QuillstonePPM::kStateCount; ++k)
        EXPECT_EQ(meter->ppmDisplay[k], meter->ppmState[k]) << k;
    EXPECT_EQ(meter->ppmMax, meter->ppmState[QuillstonePPM::Sum]);
}

TEST(QuillstonePPM, AudioPassesUnchangedAlsoWhileBypassed)
{
    Driven ppm(QuillstonePPM::CreateEffect(nullptr));
    QuillstonePPM* meter = Meter(ppm);
    const std::vector<float> left = BuiltinTest::Sine(440, 44100, 0.9, 3000), right = BuiltinTest::Sine(97, 44100, -1.5, 3000);
    std::vector<float> outL, outR;
    ppm.ProcessAll(left, right, outL, outR, 333);
    EXPECT_EQ(outL, left);
    EXPECT_EQ(outR, right);

    // Bypassed it measures nothing: states and display stay as they were.
    double states[4], display[4];
    std::copy(meter->ppmState, meter->ppmState + 4, states);
    for (double& d : meter->ppmDisplay)
        d = 0;
    std::copy(meter->ppmDisplay, meter->ppmDisplay + 4, display);
    ppm.Bypass(true);
    ppm.ProcessAll(right, left, outL, outR, 333);
    EXPECT_EQ(outL, right);
    EXPECT_EQ(outR, left);
    EXPECT_TRUE(std::equal(states, states + 4, meter->ppmState));
    EXPECT_TRUE(std::equal(display, display + 4, meter->ppmDisplay));

    // Without a second input the first still passes and the second output is left alone.
    std::vector<float> untouched(8, 5.0f);
    float* inputs[2] = { const_cast<float*>(left.data()), nullptr };
    float* outputs[2] = { outL.data(), untouched.data() };
    ppm.effect->processReplacing(ppm.effect, inputs, outputs, 8);
    EXPECT_TRUE(std::equal(left.begin(), left.begin() + 8, outL.begin()));
    EXPECT_EQ(untouched, std::vector<float>(8, 5.0f));
}

TEST(QuillstonePPM, TheModeParameterDoesNothing)
{
    Driven ppm(QuillstonePPM::CreateEffect(nullptr));
    char name[32] = "junk";
    ppm.Dispatch(effGetParamName, 0, 0, name);
    EXPECT_STREQ(name, "Mode");
    char other[32] = "junk";
    ppm.Dispatch(effGetParamName, 1, 0, other);
    EXPECT_STREQ(other, "junk");
    const double attack = Meter(ppm)->attack, decay = Meter(ppm)->decay;
    for (int32_t index : { -1, 0, 1, 7 }) {
        ppm.Set(index, 0.7f);
        EXPECT_EQ(ppm.Get(index), 0.0f) << index;
    }
    EXPECT_EQ(Meter(ppm)->attack, attack);
    EXPECT_EQ(Meter(ppm)->decay, decay);
}
