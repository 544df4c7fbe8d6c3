#include "BuiltinTestSupport.h"
#include "Effects/Builtin/QuillstoneEQ.h"
#include "SampleRateScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using BuiltinTest::Amplitude;
using BuiltinTest::Driven;
using BuiltinTest::Sine;

namespace {

QuillstoneEQ* Equaliser(Driven& driven)
{
    return static_cast<QuillstoneEQ*>(AudioEffect::FromAEffect(driven.effect));
}

// The gain in dB of a steady sine at `frequency` through the effect, measured over the second
// half of two seconds.
double MeasuredGain(Driven& eq, double frequency, double rate, size_t block = 1024)
{
    const size_t frames = size_t(2 * rate);
    const std::vector<float> in = Sine(frequency, rate, 0.5, frames);
    std::vector<float> outL, outR;
    eq.ProcessAll(in, in, outL, outR, block);
    EXPECT_EQ(outL, outR);
    const size_t half = frames / 2;
    return 20 * std::log10(Amplitude(outL, frequency, rate, half, half) / Amplitude(in, frequency, rate, half, half));
}

void AllBandsOff(Driven& eq)
{
    for (int32_t gainIndex : { 0, 2, 6, 9 })
        eq.Set(gainIndex, 0.5f);
}

} // namespace

TEST(QuillstoneEQ, ANewInstanceHasTheHighPassOn)
{
    SampleRateScope rate(48000);
    Driven eq(QuillstoneEQ::CreateEffect(nullptr));
    const Biquad* bands = Equaliser(eq)->bands;
    const struct {
        uint32_t type;
        double gain, frequency, q;
    } expected[] = { { 5, -12.0, 100.0, 0.75 }, { 6, 0.0, 200.0, 1.0 }, { 0, 0.0, 1000.0, 1.0 }, { 7, 0.0, 8000.0, 1.0 } };
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(bands[b].type, expected[b].type) << b;
        EXPECT_EQ(bands[b].gain, expected[b].gain) << b;
        EXPECT_EQ(bands[b].frequency, expected[b].frequency) << b;
        EXPECT_EQ(bands[b].q, expected[b].q) << b;
        EXPECT_EQ(bands[b].sampleRate, 48000.0) << b;
    }
    // Second order at 100 Hz, Q 0.75: a 50 Hz sine loses about 12 dB, 1 kHz passes.
    EXPECT_NEAR(MeasuredGain(eq, 50, 48000), -12.0, 0.2);
    EXPECT_NEAR(MeasuredGain(eq, 1000, 48000), 0.0, 0.1);
    EXPECT_NEAR(MeasuredGain(eq, 50, 48000), bands[0].GetResponse(50), 0.01);
}

TEST(QuillstoneEQ, EachBandFiltersAsItsSectionAnswers)
{
    SampleRateScope rate(44100);
    const struct {
        const char* what;
        std::vector<std::pair<int32_t, float>> parameters; // applied after all bands are off
        int band;
        double frequencies[3];
        double highPassGain = 0; // written into the band directly when not 0
    } cases[] = {
        // Exactly -6.0 cannot come through the parameter (v - 0.5 is single precision), only
        // from a band written directly.
        { "HP first order at 300 Hz", { { 1, 300 / 22000.0f } }, 0, { 100, 300, 2000 }, -6.0 },
        { "HP second order at 300 Hz", { { 0, 0.2f }, { 1, 300 / 22000.0f } }, 0, { 100, 300, 2000 } },
        { "LF shelf +8 dB at 250 Hz", { { 2, 0.7f }, { 3, 250 / 22000.0f }, { 4, 0.07f } }, 1, { 50, 250, 3000 } },
        { "LF as a peak", { { 2, 0.3f }, { 3, 400 / 22000.0f }, { 4, 0.2f }, { 5, 0.0f } }, 1, { 100, 400, 1600 } },
        { "MF peak -10 dB at 1 kHz", { { 6, 0.25f }, { 7, 1000 / 22000.0f }, { 8, 0.3f } }, 2, { 500, 1000, 4000 } },
        { "HF shelf +6 dB at 6 kHz", { { 9, 0.65f }, { 10, 6000 / 22000.0f }, { 11, 0.0707f } }, 3, { 1000, 6000, 15000 } },
    };
    for (const auto& c : cases) {
        for (size_t block : { size_t(1024), size_t(37) }) {
            Driven eq(QuillstoneEQ::CreateEffect(nullptr));
            AllBandsOff(eq);
            for (const auto& [index, value] : c.parameters)
                eq.Set(index, value);
            Biquad& band = Equaliser(eq)->bands[c.band];
            if (c.highPassGain != 0) {
                band.gain = c.highPassGain;
                band.Update();
            }
            ASSERT_NE(band.gain, 0.0) << c.what;
            for (double f : c.frequencies) {
                eq.Dispatch(effMainsChanged, 0, 1);
                EXPECT_NEAR(MeasuredGain(eq, f, 44100, block), band.GetResponse(f), 0.01) << c.what << " at " << f;
            }
        }
    }
}

TEST(QuillstoneEQ, ParameterTable)
{
    // index, value set, name, the band field it gives, the value read back
    const struct {
        int32_t index;
        float value;
        const char* name;
        double field;
        float readBack;
    } cases[] = {
        { 0, 0.35f, "HPGain", double(0.35f - 0.5f) * 40.0, 0.35f }, // -6.0000002: still second order
        { 0, 0.0f, "HPGain", -20.0, 0.0f },
        { 1, 0.5f, "HPFreq", 11000.0, 0.5f },
        { 2, 1.0f, "LFGain", 20.0, 1.0f },
        { 3, 0.01f, "LFFreq", double(0.01f) * 22000.0, 0.01f },
        { 4, 0.07f, "LFQ", double(0.07f * 10.0f), 0.07f },
        { 5, 0.75f, "LFType", 8, 0.8f },
        { 5, 0.64f, "LFType", 6, 0.6f },
        { 6, 0.6f, "MFGain", double(0.6f - 0.5f) * 40.0, 0.6f },
        { 7, 0.1f, "MFFreq", double(0.1f) * 22000.0, 0.1f },
        { 8, 0.0f, "MFQ", 0.0, 0.0f },
        { 9, 0.45f, "HFGain", double(0.45f - 0.5f) * 40.0, 0.45f },
        { 10, 1.0f, "HFFreq", 22000.0, 1.0f },
        { 11, 0.25f, "HFQ", 2.5, 0.25f },
        { 12, 0.04f, "HFType", 0, 0.0f },
    };
    for (const auto& c : cases) {
        Driven eq(QuillstoneEQ::CreateEffect(nullptr));
        char name[64] = "junk";
        eq.Dispatch(effGetParamName, c.index, 0, name);
        EXPECT_STREQ(name, c.name);
        eq.Set(c.index, c.value);
        const Biquad* bands = Equaliser(eq)->bands;
        const int band = c.index < 2 ? 0 : c.index < 6 ? 1 : c.index < 9 ? 2 : 3;
        const int first[] = { 0, 2, 6, 9 };
        const int field = c.index - first[band];
        const double got = field == 0 ? bands[band].gain
            : field == 1              ? bands[band].frequency
            : field == 2              ? bands[band].q
                                      : double(bands[band].type);
        EXPECT_EQ(got, c.field) << c.name;
        EXPECT_FLOAT_EQ(eq.Get(c.index), c.readBack) << c.name;
        // The setter updated the band's coefficients.
        Biquad fresh = bands[band];
        fresh.Update();
        EXPECT_EQ(fresh.b0, bands[band].b0) << c.name;
        EXPECT_EQ(fresh.a1, bands[band].a1) << c.name;
    }

    // HPGain 0.35 is -6.0000002, not -6.0: the high-pass stays second order.
    Driven eq(QuillstoneEQ::CreateEffect(nullptr));
    eq.Set(0, 0.35f);
    EXPECT_NE(Equaliser(eq)->bands[0].gain, -6.0);
    EXPECT_NE(Equaliser(eq)->bands[0].b2, 0.0);

    for (int32_t index : { -1, 13, 100 }) {
        const float before[3] = { eq.Get(0), eq.Get(5), eq.Get(12) };
        eq.Set(index, 0.9f);
        EXPECT_EQ(eq.Get(index), 0.0f);
        EXPECT_EQ(eq.Get(0), before[0]);
        EXPECT_EQ(eq.Get(5), before[1]);
        EXPECT_EQ(eq.Get(12), before[2]);
        char name[16] = "junk";
        eq.Dispatch(effGetParamName, index, 0, name);
        EXPECT_STREQ(name, "");
    }
}

TEST(QuillstoneEQ, BandsOfGainZeroAreNotProcessed)
{
    // Every band off: the input passes exactly, even with the high band made an inverter.
    Driven eq(QuillstoneEQ::CreateEffect(nullptr));
    AllBandsOff(eq);
    eq.Set(12, 0.75f); // HFType 8
    const std::vector<float> in = Sine(1234, 44100, 0.8, 3000);
    std::vector<float> outL, outR;
    eq.ProcessAll(in, in, outL, outR, 500);
    EXPECT_EQ(outL, in);
    EXPECT_EQ(outR, in);
    for (const Biquad& band : Equaliser(eq)->bands)
        for (double s : band.state)
            EXPECT_EQ(s, 0.0);

    // With a gain the inverter runs: the output is the negated input.
    eq.Set(9, 0.75f);
    eq.ProcessAll(in, in, outL, outR, 500);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(outL[i], -in[i], 1e-7) << i;
    for (double s : Equaliser(eq)->bands[2].state)
        EXPECT_EQ(s, 0.0);
}

TEST(QuillstoneEQ, TheFirstBandReadsTheInputAndTheRestRunInPlace)
{
    SampleRateScope rate(48000);
    Driven eq(QuillstoneEQ::CreateEffect(nullptr));
    eq.Set(2, 0.6f); // LF +4 dB
    eq.Set(9, 0.4f); // HF -4 dB
    QuillstoneEQ* effect = Equaliser(eq);
    // The reference cascade: copies of the active bands, run one after another.
    Biquad hp = effect->bands[0], lf = effect->bands[1], hf = effect->bands[3];
    const std::vector<float> left = Sine(150, 48000, 0.7, 4096), right = Sine(9000, 48000, 0.4, 4096);
    std::vector<float> expectedL = left, expectedR = right;
    for (Biquad* b : { &hp, &lf, &hf }) {
        b->Process(0, expectedL.data(), expectedL.data(), 4096);
        b->Process(1, expectedR.data(), expectedR.data(), 4096);
    }
    const std::vector<float> leftCopy = left, rightCopy = right;
    std::vector<float> outL, outR;
    eq.ProcessAll(left, right, outL, outR, 1000);
    EXPECT_EQ(outL, expectedL);
    EXPECT_EQ(outR, expectedR);
    EXPECT_EQ(left, leftCopy);
    EXPECT_EQ(right, rightCopy);

    // resume clears the filter memories; a block of 0 frames changes nothing.
    eq.Process(left.data(), right.data(), outL, outR, 0);
    EXPECT_EQ(effect->bands[0].state[0], hp.state[0]);
    eq.Dispatch(effMainsChanged, 0, 1);
    for (const Biquad& band : effect->bands)
        for (double s : band.state)
            EXPECT_EQ(s, 0.0);

    // Bypassed: each channel copied; a missing input leaves its output alone.
    eq.Bypass(true);
    std::vector<float> bypassL(16, 3.0f), bypassR(16, 3.0f);
    float* inputs[2] = { const_cast<float*>(left.data()), nullptr };
    float* outputs[2] = { bypassL.data(), bypassR.data() };
    eq.effect->processReplacing(eq.effect, inputs, outputs, 16);
    EXPECT_EQ(bypassL, std::vector<float>(left.begin(), left.begin() + 16));
    EXPECT_EQ(bypassR, std::vector<float>(16, 3.0f));
    // Active, a missing input still leaves its output alone and runs no band on that channel.
    eq.Bypass(false);
    eq.effect->processReplacing(eq.effect, inputs, outputs, 16);
    EXPECT_EQ(bypassR, std::vector<float>(16, 3.0f));
    EXPECT_EQ(effect->bands[0].state[4], 0.0);
}

TEST(QuillstoneEQ, ZeroQAndFrequenciesAboveNyquistStayFinite)
{
    SampleRateScope rate(32000);
    Driven eq(QuillstoneEQ::CreateEffect(nullptr));
    eq.Set(1, 1.0f); // HPFreq 22000 Hz in a 32 kHz session
    eq.Set(2, 0.8f);
    eq.Set(4, 0.0f); // LFQ 0
    eq.Set(6, 0.2f);
    eq.Set(8, 0.0f); // MFQ 0
    eq.Set(9, 0.7f);
    eq.Set(10, 0.9f); // HFFreq 19800 Hz
    eq.Set(11, 0.0f); // HFQ 0
    // The stored values stay as set.
    EXPECT_EQ(eq.Get(1), 1.0f);
    EXPECT_EQ(eq.Get(4), 0.0f);
    std::vector<float> noise(64000);
    uint32_t seed = 1;
    for (float& v : noise) {
        seed = seed * 1664525u + 1013904223u;
        v = float(int32_t(seed) / 2147483648.0 * 0.9);
    }
    std::vector<float> outL, outR;
    eq.ProcessAll(noise, noise, outL, outR, 512);
    for (size_t i = 0; i < outL.size(); ++i) {
        ASSERT_TRUE(std::isfinite(outL[i])) << i;
        ASSERT_LT(std::fabs(outL[i]), 100.0f) << i;
    }
    // Silence afterwards: the sections ring down.
    const std::vector<float> silence(32000, 0.0f);
    eq.ProcessAll(silence, silence, outL, outR, 512);
    EXPECT_LT(std::fabs(outL.back()), 1e-4f);
}
