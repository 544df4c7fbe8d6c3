/*
 * Tests a filter section of second order: the design of its coefficients, its response in dB, its
 * sample processing and the K-weighting pair built from two sections. Make sets the design fields
 * and calls Update, which turns them into coefficients; GetResponse and Process then work from
 * those, and Process also carries a history for each channel from call to call. The recursion adds
 * a1 and a2, so they have the opposite sign to the usual textbook form. Init and InitKWeighting
 * take no rate argument, so tests of their rate set a SampleRateScope first.
 */
#include "Effects/Dsp/Biquad.h"
#include "SampleRateScope.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace {

using RateScope = SampleRateScope;

// Init has to come first because it puts the design fields back to their defaults, and Update last
// because it reads them. The explicit rate replaces the one Init took from the session, which
// keeps the results independent of the current rate.
Biquad Make(uint32_t type, double gain, double frequency, double q, double rate = 48000, double factor = 1.0)
{
    Biquad b;
    b.Init(type);
    b.gain = gain;
    b.frequency = frequency;
    b.q = q;
    b.sampleRate = rate;
    b.outputFactor = factor;
    b.Update();
    return b;
}

// Takes the section by reference because Process moves the channel's history on; a second call
// continues the signal and does not start afresh.
std::vector<float> Filter(Biquad& b, const std::vector<float>& in, int channel = 0)
{
    std::vector<float> out(in.size());
    b.Process(channel, in.data(), out.data(), int64_t(in.size()));
    return out;
}

std::vector<float> Sine(double frequency, double rate, double amplitude, size_t frames)
{
    std::vector<float> s(frames);
    for (size_t i = 0; i < frames; ++i)
        s[i] = float(amplitude * std::sin(2 * M_PI * frequency * double(i) / rate));
    return s;
}

} // namespace

TEST(Biquad, InitSetsTheDesignDefaultsAndKeepsTheCoefficients)
{
    // The fields are dirtied before Init to show what it touches: a gain of 3 returns to 0 and the
    // state is cleared, but b0 and a2 keep their values until an Update.
    RateScope rate(96000);
    Biquad b;
    b.b0 = 5;
    b.a2 = -0.25;
    b.state[3] = 1;
    b.gain = 3;
    b.Init(Biquad::LowPass);
    EXPECT_EQ(b.type, 4u);
    EXPECT_EQ(b.gain, 0.0);
    EXPECT_EQ(b.frequency, 1000.0);
    EXPECT_EQ(b.q, 1.0);
    EXPECT_EQ(b.outputFactor, 1.0);
    EXPECT_EQ(b.sampleRate, 96000.0);
    EXPECT_EQ(b.b0, 5.0);
    EXPECT_EQ(b.a2, -0.25);
    for (double s : b.state)
        EXPECT_EQ(s, 0.0);
}

TEST(Biquad, CoefficientsOfEachType)
{
    // Hand-computed from the cookbook formulas with the shelf/peak Q pre-warped and A rounded to
    // single precision.
    const double w = 2 * M_PI * 1000.0 / 48000.0, sn = std::sin(w), cs = std::cos(w), c = std::exp(-w);
    // Alpha is sin(w) / 2Q with Q = q / (1 + tan(w / 2)). For q = 1 at 1000 Hz and 48 kHz that Q
    // is about 0.938, so the peak comes out slightly wider than an unwarped one.
    const double ap = sn / (2 / (1 + std::tan(w / 2))); // alpha with the pre-warped Q of 1
    // The gain of a high-pass chooses its order: -6 gives the first-order form and 0 the
    // second-order one. Types 8 and 1000 both end in the inverter, y = -x + x1 + y1, whose pole
    // and zero cancel: from an empty history y + x stays 0.
    const struct {
        uint32_t type;
        double gain;
        double expected[5]; // b0, b1, b2, a1, a2
    } cases[] = {
        {Biquad::Peaking, 0.0, {1, -2 * cs / (1 + ap), (1 - ap) / (1 + ap), 2 * cs / (1 + ap), -(1 - ap) / (1 + ap)}},
        {Biquad::FirstOrderAllPass, 0.0, {c, -1, 0, c, 0}},
        {Biquad::AllPass, 5.0, {(1 - sn) / (1 + sn), -2 * cs / (1 + sn), 1, 2 * cs / (1 + sn), -(1 - sn) / (1 + sn)}},
        {Biquad::BandPass, 0.0, {(sn / 2) / (1 + sn / 2), 0, -(sn / 2) / (1 + sn / 2), 2 * cs / (1 + sn / 2), -(1 - sn / 2) / (1 + sn / 2)}},
        {Biquad::LowPass, 0.0, {(1 - cs) / 2 / (1 + sn / 2), (1 - cs) / (1 + sn / 2), (1 - cs) / 2 / (1 + sn / 2), 2 * cs / (1 + sn / 2), -(1 - sn / 2) / (1 + sn / 2)}},
        {Biquad::HighPass, -6.0, {std::sqrt(c), -std::sqrt(c), 0, c, 0}},
        {Biquad::HighPass, 0.0, {(1 + cs) / 2 / (1 + sn / 2), -(1 + cs) / (1 + sn / 2), (1 + cs) / 2 / (1 + sn / 2), 2 * cs / (1 + sn / 2), -(1 - sn / 2) / (1 + sn / 2)}},
        {8, 0.0, {-1, 1, 0, 1, 0}},
        {1000, 0.0, {-1, 1, 0, 1, 0}},
    };
    for (const auto& k : cases) {
        const Biquad b = Make(k.type, k.gain, 1000, 1.0);
        const double got[5] = {b.b0, b.b1, b.b2, b.a1, b.a2};
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(got[i], k.expected[i], 1e-12) << "type " << k.type << " gain " << k.gain << " coefficient " << i;
    }
}

TEST(Biquad, ShelfAndPeakGainGoesThroughSinglePrecision)
{
    // A = 10^(gain/40) rounded to float: the low shelf's DC gain is A^2 exactly.
    const double gain = 7.3;
    // At DC each delay counts as 1, so the gain is the sum of the b values over 1 - a1 - a2. For
    // 7.3 dB that is about 2.317.
    const Biquad b = Make(Biquad::LowShelf, gain, 200, 0.7);
    const double a = double(float(std::pow(10.0, gain / 40.0)));
    EXPECT_NEAR((b.b0 + b.b1 + b.b2) / (1 - b.a1 - b.a2), a * a, 1e-9);
    // Shows that this gain is one where the rounding matters. With 0 dB, A would be exactly 1 in
    // both precisions and the two values would be equal.
    EXPECT_NE(a * a, std::pow(10.0, gain / 20.0));
}

TEST(Biquad, ResponseAtChosenFrequencies)
{
    // The levels follow from the analogue shapes. With a Q of 0.7071 the corner lies at 10
    // log10(1/2) = -3.01 dB, and one octave below a second-order high-pass corner is -10 log10(1 +
    // 2^4) = -12.3 dB. Gains of -12 and -5.9 both select that second-order form. The output factor
    // is part of the response: 2 adds 20 log10(2) = 6.02 dB and 0.5 takes the same away.
    const struct {
        const char* name;
        Biquad b;
        double frequency;
        double dB;
        double tolerance;
    } cases[] = {
        {"peak centre", Make(Biquad::Peaking, 6, 1000, 1), 1000, 6, 0.3},
        {"peak off", Make(Biquad::Peaking, 0, 1000, 1), 3000, 0, 1e-9},
        {"low-pass corner", Make(Biquad::LowPass, 0, 1000, M_SQRT1_2), 1000, -3.0103, 1e-3},
        {"high-pass 2nd order, one octave down", Make(Biquad::HighPass, -12, 1000, M_SQRT1_2), 500, -12.3, 0.3},
        {"high-pass 2nd order, -5.9", Make(Biquad::HighPass, -5.9, 1000, M_SQRT1_2), 500, -12.3, 0.3},
        {"high-pass 1st order, one octave down", Make(Biquad::HighPass, -6, 1000, M_SQRT1_2), 250, -12.0, 0.6},
        {"band-pass centre", Make(Biquad::BandPass, 0, 2000, 2), 2000, 0, 1e-9},
        {"low shelf floor", Make(Biquad::LowShelf, 6, 500, M_SQRT1_2), 20, 6, 0.05},
        {"high shelf top", Make(Biquad::HighShelf, -6, 2000, M_SQRT1_2), 20000, -6, 0.1},
        {"inverter with factor 2", Make(9, 0, 1000, 1, 48000, 2.0), 1234, 6.0206, 1e-4},
        {"output factor", Make(Biquad::LowPass, 0, 1000, 1, 48000, 0.5), 10, -6.0206, 1e-3},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.b.GetResponse(c.frequency), c.dB, c.tolerance) << c.name;
}

TEST(Biquad, AllPassResponsesAreFlatAndPhasesAccumulate)
{
    for (uint32_t type : {uint32_t(Biquad::FirstOrderAllPass), uint32_t(Biquad::AllPass)}) {
        const Biquad b = Make(type, 0, 1500, 0.8);
        // Starts away from 0 so that a GetResponse which overwrote the phase, and did not add to
        // it, would fail the comparison below.
        double phase = 10.0;
        // Steps of a factor 1.5 give 18 points from 20 Hz to about 19.7 kHz, all below Nyquist.
        for (double f = 20; f < 24000; f *= 1.5) {
            const double before = phase;
            EXPECT_NEAR(b.GetResponse(f, &phase), 0.0, 1e-9) << type << " " << f;
            EXPECT_NE(phase, before);
            double alone = 0;
            b.GetResponse(f, &alone);
            EXPECT_NEAR(phase - before, alone, 1e-12);
        }
    }
}

TEST(Biquad, ProcessRunsTheDifferenceEquationPerChannel)
{
    Biquad b = Make(Biquad::LowPass, 0, 3000, 0.9);
    const std::vector<float> in = Sine(440, 48000, 0.8, 300);
    // The reference: the equation in double precision, one call.
    std::vector<float> expected(in.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        // The history keeps y in double; only the stored output is rounded to float. Feeding the
        // rounded value back would drift from the section's result, and the comparison at the end
        // is exact.
        const double y = b.b0 * in[i] + b.b1 * x1 + b.b2 * x2 + b.a1 * y1 + b.a2 * y2;
        x2 = x1; x1 = in[i]; y2 = y1; y1 = y;
        expected[i] = float(y);
    }
    // In three blocks (one empty), in place, on channel 1 while channel 0 sees other input.
    std::vector<float> buffer = in;
    // A constant input on channel 0 between two blocks of channel 1: if the channels shared their
    // history, the sine would go wrong from frame 100 on.
    std::vector<float> other(300, 0.5f);
    b.Process(1, buffer.data(), buffer.data(), 100);
    b.Process(0, other.data(), other.data(), 300);
    // An empty block must leave the history as it is, or the next 200 frames would not join up
    // with the first 100.
    b.Process(1, buffer.data() + 100, buffer.data() + 100, 0);
    b.Process(1, buffer.data() + 100, buffer.data() + 100, 200);
    EXPECT_EQ(buffer, expected);

    // Both channels have run by now, so the whole state array has to be cleared, not just one
    // channel's part.
    b.Reset();
    for (double s : b.state)
        EXPECT_EQ(s, 0.0);
}

TEST(Biquad, UnitPeakAndInverterOutputs)
{
    // At 0 dB the numerator and denominator are the same polynomial, b1 = -a1 and b2 = -a2, so the
    // input comes back up to rounding.
    Biquad flat = Make(Biquad::Peaking, 0, 1000, 1);
    const std::vector<float> in = Sine(997, 48000, 0.9, 500);
    const std::vector<float> same = Filter(flat, in);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_NEAR(same[i], in[i], 1e-6);

    // The factor scales the output of the inverter: a sample of 0.8 becomes -0.4.
    Biquad inverter = Make(8, 0, 1000, 1, 48000, 0.5);
    const std::vector<float> negated = Filter(inverter, in);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_FLOAT_EQ(negated[i], -0.5f * in[i]);
}

TEST(Biquad, PartDesignOfTheKWeightingStages)
{
    // The cookbook design with the loudness meter's values: the high-pass matches the standard's
    // second stage; the pre-warped shelf is close to, but not exactly, the standard's first.
    const Biquad shelf = Make(Biquad::HighShelf, 3.99963947, 1500, 0.7071067811865475);
    // The output factor cancels the high-pass's own scale. Without it b0 would be 1 / 1.00499,
    // about 0.995, where the expected numerator is 1, -2, 1. It leaves a1 and a2 alone.
    const Biquad highPass = Make(Biquad::HighPass, -12, 38.1354708749719, 0.50032703731, 48000, 1.00499489871469);
    EXPECT_NEAR(highPass.b0, 1.0, 1e-12);
    EXPECT_NEAR(highPass.b1, -2.0, 1e-12);
    EXPECT_NEAR(highPass.a1, 1.99004745483398, 1e-11);
    EXPECT_NEAR(highPass.a2, -0.99007225036621, 1e-11);
    EXPECT_NEAR(shelf.GetResponse(20000), 4.0, 0.02);
    EXPECT_NEAR(shelf.GetResponse(10), 0.0, 0.01);
}

TEST(Biquad, KWeightingFollowsTheStandard)
{
    {
        RateScope rate(48000);
        Biquad shelf, highPass;
        Biquad::InitKWeighting(shelf, highPass);
        // Each row is b0, b1, b2, a1, a2, with a1 and a2 in the added form, so a1 is positive
        // here.
        const double expected[2][5] = {
            {1.53512485958697, -2.69169618940638, 1.19839281085285, 1.69065929318241, -0.73248077421585},
            {1.0, -2.0, 1.0, 1.99004745483398, -0.99007225036621},
        };
        const Biquad* sections[2] = {&shelf, &highPass};
        for (int s = 0; s < 2; ++s) {
            const double got[5] = {sections[s]->b0, sections[s]->b1, sections[s]->b2, sections[s]->a1, sections[s]->a2};
            for (int i = 0; i < 5; ++i)
                EXPECT_NEAR(got[i], expected[s][i], 1e-10) << "stage " << s << " coefficient " << i;
        }
    }
    // A 1 kHz sine at -23 dBFS on both channels reads -23.0 LUFS at every rate.
    for (uint64_t r : {32000u, 44100u, 48000u, 96000u}) {
        // Has to be in place before InitKWeighting, which designs both sections for the current
        // rate.
        RateScope rate(r);
        Biquad shelf, highPass;
        Biquad::InitKWeighting(shelf, highPass);
        const double amplitude = std::pow(10.0, -23.0 / 20.0);
        std::vector<float> x = Sine(1000, double(r), amplitude, size_t(r) * 3);
        // Both stages run in place, so the high-pass gets the shelf's output and x ends up holding
        // the K-weighted signal.
        shelf.Process(0, x.data(), x.data(), int64_t(x.size()));
        highPass.Process(0, x.data(), x.data(), int64_t(x.size()));
        // Mean square over the last two seconds (the filters have settled), both channels alike.
        double sum = 0;
        const size_t start = size_t(r);
        for (size_t i = start; i < x.size(); ++i)
            sum += double(x[i]) * x[i];
        const double meanSquare = sum / double(x.size() - start);
        // A sine of amplitude A has a mean square of A^2 / 2, and two equal channels double it to
        // A^2, which is -23 dB. The -0.691 offsets the gain of the filters at 1 kHz.
        const double lufs = -0.691 + 10 * std::log10(2 * meanSquare);
        EXPECT_NEAR(lufs, -23.0, 0.05) << r;
    }
}

TEST(Biquad, UpdateHoldsTheQAndFrequencyToUsableValues)
{
    // A Q of 0, a frequency at or above Nyquist, below 1 Hz or not a number: the section is
    // computed as at the nearest usable value, and the design fields stay as set.
    const double nan = std::nan("");
    const struct {
        uint32_t type;
        double q, frequency;
        double usedQ, usedFrequency;
    } cases[] = {
        {Biquad::Peaking, 0.0, 1000, 0.05, 1000},
        {Biquad::LowShelf, -1.0, 200, 0.05, 200},
        {Biquad::HighShelf, nan, 8000, 0.05, 8000},
        {Biquad::HighPass, 0.75, 22000, 0.75, 0.49 * 32000},
        {Biquad::HighPass, 0.75, 16000, 0.75, 0.49 * 32000},
        {Biquad::LowPass, 0.7, 0.0, 0.7, 1.0},
        {Biquad::Peaking, 1.0, nan, 1.0, 1.0},
        {Biquad::BandPass, 0.04, 40000, 0.05, 0.49 * 32000},
    };
    // The cases span both limits: Q is at least 0.05, and the frequency lies between 1 Hz and 0.49
    // of the rate. At 32 kHz, 22000 Hz becomes 15680 Hz and a Q of 0.04 becomes 0.05. Not a number
    // goes to the low end of either range.
    for (const auto& c : cases) {
        const Biquad b = Make(c.type, 6.0, c.frequency, c.q, 32000);
        const Biquad reference = Make(c.type, 6.0, c.usedFrequency, c.usedQ, 32000);
        const double got[5] = {b.b0, b.b1, b.b2, b.a1, b.a2};
        const double expected[5] = {reference.b0, reference.b1, reference.b2, reference.a1, reference.a2};
        // Exact equality is right here, since both sections are computed from the same held
        // values.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(got[i], expected[i]) << "type " << c.type << " q " << c.q << " f " << c.frequency << " #" << i;
        // Not a number compares unequal even to itself, so an unchanged field needs its own test
        // in that case.
        EXPECT_TRUE(std::isnan(c.q) ? std::isnan(b.q) : b.q == c.q);
        EXPECT_TRUE(std::isnan(c.frequency) ? std::isnan(b.frequency) : b.frequency == c.frequency);

        // Stable: a full-scale impulse dies away.
        Biquad run = b;
        // 20000 frames are 0.625 s at 32 kHz. A pole on or outside the unit circle would leave the
        // tail ringing or growing.
        std::vector<float> x(20000, 0.0f);
        x[0] = 1.0f;
        run.Process(0, x.data(), x.data(), int64_t(x.size()));
        for (float v : x)
            ASSERT_TRUE(std::isfinite(v)) << c.type;
        EXPECT_LT(std::fabs(x.back()), 1e-3) << "type " << c.type << " q " << c.q << " f " << c.frequency;
    }
}
