/*
 * Runs the QuillstoneNR effect on noise, speech-like signals, hum and whistles whose right result
 * is known, and checks its output, its learned state and its saved chunk. Audio takes the plugin
 * path through Driven, while NR opens the fields, so a test can also plant a noise floor by hand
 * and call one search directly. Learning is switched on in the field before audio is sent, because
 * a noise frame met without it leaves the profile as it was. Output is judged against the input
 * one hop of 1024 samples earlier, and blocks of other sizes add 1023 more. The chunk helpers work
 * on raw bytes, so the layout is checked independently of the effect's own reader and writer.
 */
#include "BuiltinTestSupport.h"
#include "Effects/Builtin/QuillstoneNR.h"
#include "SampleRateScope.h"
#include "SpectralTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using BuiltinTest::Driven;
using BuiltinTest::Sine;
using SpectralTest::Noise;
using SpectralTest::SpeechLike;

namespace {

// Works for effects made by QuillstoneNR::CreateEffect; the cast itself checks nothing.
QuillstoneNR* NR(Driven& driven)
{
    return static_cast<QuillstoneNR*>(AudioEffect::FromAEffect(driven.effect));
}

// The range must lie inside s and count must not be 0, which would divide 0 by 0. Summing in
// double keeps small samples from being lost in a long sum: for 3 and 4 the result is the root of
// 12.5, about 3.54.
double Rms(const std::vector<float>& s, size_t start, size_t count)
{
    double sum = 0;
    for (size_t i = start; i < start + count; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(count));
}

// Rebuilds the effect's slot 0 filter outside the effect, so the pass-through test has something
// to compare with. The filter object is new on each call and starts without history; channel
// selects which of its histories is used. The settings must match those of a fresh instance, or
// the comparison fails although the effect is right.
std::vector<float> HighPassed(const std::vector<float>& in, int channel)
{
    Biquad hp;
    hp.Init(Biquad::HighPass);
    hp.frequency = 28.0;
    hp.q = 0.75;
    hp.gain = -12.0;
    hp.Update();
    std::vector<float> out(in.size());
    hp.Process(channel, in.data(), out.data(), int64_t(in.size()));
    return out;
}

// A chunk with the given band levels (the rest at -50 dB), filters and Q.
std::vector<uint8_t> MakeChunk(const std::vector<std::pair<int, uint16_t>>& bands, const float (&filters)[12][2], float q)
{
    // The layout is 2 bytes of version, 760 levels of 2 bytes up to 1522, 2 zero bytes, 12 pairs
    // of frequency and gain from 1524 to 1620, and the Q as the last 4 bytes, 1624 in all.
    std::vector<uint8_t> chunk(1624, 0);
    chunk[0] = 2;
    for (int j = 0; j < 760; ++j) {
        // Levels are hundredths of a dB below 0, low byte first: 5000 stands for -50 dB and is
        // stored as 0x88, 0x13.
        chunk[2 + 2 * j] = uint8_t(5000 & 0xFF);
        chunk[3 + 2 * j] = uint8_t(5000 >> 8);
    }
    // Runs after the fill, so the listed bands replace the -50 dB default. The values are stored
    // as given, without a range check on the band number.
    for (const auto& [band, value] : bands) {
        chunk[2 + 2 * band] = uint8_t(value);
        chunk[3 + 2 * band] = uint8_t(value >> 8);
    }
    for (int k = 0; k < 12; ++k) {
        // Copies the float's bytes as they lie in memory. Slot 5, for example, has its frequency
        // at 1564 and its gain at 1568.
        std::memcpy(&chunk[1524 + 8 * k], &filters[k][0], 4);
        std::memcpy(&chunk[1528 + 8 * k], &filters[k][1], 4);
    }
    std::memcpy(&chunk[1620], &q, 4);
    return chunk;
}

// Copies the bytes, so the result stays unchanged while the effect runs on or hands out another
// chunk. An empty vector means that the effect offered nothing.
std::vector<uint8_t> GetChunk(Driven& nr)
{
    void* data = nullptr;
    const intptr_t size = nr.Dispatch(effGetChunk, 0, 0, &data);
    if (size <= 0 || !data)
        return {};
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// The size is passed apart from the vector so that a test can announce fewer bytes than there are.
// The effect answers 1 when it takes the chunk and 0 when it refuses it.
int32_t SetChunk(Driven& nr, std::vector<uint8_t>& chunk, size_t size)
{
    return int32_t(nr.Dispatch(effSetChunk, 0, intptr_t(size), chunk.data()));
}

// Noise quiet enough for the speech detector to call it noise from the start, loud enough not
// to be silence.
std::vector<float> QuietNoise(size_t frames, uint32_t seed)
{
    // This level is about -70 dB.
    return Noise(frames, 3e-4, seed);
}

} // namespace

TEST(QuillstoneNR, BandScale)
{
    // The index grows with the logarithm of the frequency above 40 Hz. ln(150 / 40) is 1.32 and
    // ln(1000 / 40) is 3.22; bands 160 and 390 both fit about 121 bands per unit.
    EXPECT_EQ(QuillstoneNR::BandIndex(40.0), 0);
    EXPECT_EQ(QuillstoneNR::BandIndex(150.0), 160);
    EXPECT_EQ(QuillstoneNR::BandIndex(1000.0), 390);
    EXPECT_EQ(QuillstoneNR::BandIndex(8000.0), 642);
    // Band 0 answers with the middle between its two edges, but bands 390 and 759 with their lower
    // edge, so one formula does not cover the whole scale.
    EXPECT_NEAR(QuillstoneNR::BandCentre(0), 0.5 * (40.0 + 40.0 * std::exp(1 / QuillstoneNR::kBandsPerLog)), 1e-12);
    EXPECT_NEAR(QuillstoneNR::BandCentre(390), 40.0 * std::exp(390 / QuillstoneNR::kBandsPerLog), 1e-9);
    EXPECT_NEAR(QuillstoneNR::BandCentre(759), 40.0 * std::exp(759 / QuillstoneNR::kBandsPerLog), 1e-9);
    EXPECT_EQ(QuillstoneNR::BandIndex(21000.0) >= 759, true);
}

TEST(QuillstoneNR, MapToBandsFollowsTheBins)
{
    SampleRateScope rate(44100);
    Driven nr(QuillstoneNR::CreateEffect(nullptr));
    EXPECT_EQ(NR(nr)->GetBandCount(2048), 760);
    EXPECT_EQ(NR(nr)->GetBandCount(65536), 760);
    for (int n : { 2048, 65536 }) {
        // A curve that rises with the log of frequency maps to bands that rise with their index,
        // each within a bin's width of its own position; a constant maps to that constant.
        std::vector<float> src(size_t(n / 2)), bands(760), constant(size_t(n / 2), -42.0f);
        // A bin is about 21.5 Hz wide at 2048 points and 0.67 Hz at 65536.
        const double width = 44100.0 / n;
        for (int k = 0; k < n / 2; ++k)
            src[size_t(k)] = k ? float((std::log(k * width) - std::log(40.0)) * QuillstoneNR::kBandsPerLog) : -100.0f;
        NR(nr)->MapToBands(bands.data(), src.data(), n, 1.0);
        // At 40 Hz a band is only about 0.33 Hz wide, so one bin of the short transform spans some
        // 65 bands and the result can be far from its ideal place. Higher up the bands widen, and
        // 3 is enough for both lengths.
        const double slack = n == 2048 ? 60.0 : 3.0;
        // Starts at 1 because each band is compared with the one before it.
        for (int j = 1; j < 760; ++j) {
            EXPECT_GE(bands[size_t(j)], bands[size_t(j - 1)]) << n << " band " << j;
            EXPECT_NEAR(bands[size_t(j)], j, j > 200 ? 3.0 : slack) << n << " band " << j;
        }
        // Weight 1 replaces what the bands held, so nothing of the rising curve may remain. The
        // -42 left here is the starting point for the half-weight call below: halfway from -42 to
        // 0 is -21.
        NR(nr)->MapToBands(bands.data(), constant.data(), n, 1.0);
        for (int j = 0; j < 760; ++j)
            EXPECT_FLOAT_EQ(bands[size_t(j)], -42.0f) << n << " band " << j;
        // Weight 0.5 moves half way.
        std::vector<float> zero(size_t(n / 2), 0.0f);
        NR(nr)->MapToBands(bands.data(), zero.data(), n, 0.5);
        EXPECT_FLOAT_EQ(bands[400], -21.0f);
    }
}

TEST(QuillstoneNR, DisplayCurvesFollowThePeaksAndTakeTheLongSpectrumOnce)
{
    SampleRateScope rate(44100);
    Driven nr(QuillstoneNR::CreateEffect(nullptr));
    QuillstoneNR* e = NR(nr);
    EXPECT_EQ(e->GetDisplayCurve(0), nullptr);
    // The spectra are planted by hand and no audio runs, so the expected curves follow from these
    // numbers alone.
    std::fill_n(e->inputPeak, QuillstoneNR::kBins, -50.0f);
    std::fill_n(e->noiseFloor, QuillstoneNR::kBins, -90.0f);
    e->longSpectrumReady = false;
    // The first call makes the curves and maps the peaks whole; the long spectrum is not ready,
    // so its curve stays unmade (all bits set).
    e->UpdateDisplayCurves();
    ASSERT_NE(e->GetDisplayCurve(0), nullptr);
    EXPECT_FLOAT_EQ(e->GetDisplayCurve(0)[300], -50.0f);
    EXPECT_FLOAT_EQ(e->profile[300], -90.0f);
    // The pointers are equal: curve 2 is the profile array itself and not a copy, so a change to
    // the profile shows in the display and the other way round.
    EXPECT_EQ(e->GetDisplayCurve(2), e->profile);
    EXPECT_TRUE(std::isnan(e->GetDisplayCurve(5)[300]));
    // Later calls follow the peaks with weight 0.2 (then smoothed, which keeps a constant).
    std::fill_n(e->inputPeak, QuillstoneNR::kBins, -40.0f);
    e->UpdateDisplayCurves();
    // One step of 0.2 from -50 towards -40 covers 2 of the 10 dB.
    EXPECT_NEAR(e->GetDisplayCurve(0)[300], -48.0f, 1e-4);
    // A ready long spectrum is taken once and the flag cleared.
    std::fill_n(e->longSpectrum.get(), QuillstoneNR::kLongBins, -70.0f);
    // The flag goes up after the data is in place, as the update reads the spectrum when it finds
    // the flag set.
    e->longSpectrumReady = true;
    e->UpdateDisplayCurves();
    EXPECT_FALSE(e->longSpectrumReady);
    // The curve was NaN until now, and a weighted step from NaN stays NaN. So the first spectrum
    // has to be taken whole, not with the weight of later updates.
    EXPECT_FLOAT_EQ(e->GetDisplayCurve(5)[300], -70.0f);
}

TEST(QuillstoneNR, SmoothBandsRunsFourPassesInSinglePrecision)
{
    SampleRateScope rate(44100);
    Driven nr(QuillstoneNR::CreateEffect(nullptr));
    // A step, smoothed forward, backward, forward and backward, worked out beside it in floats.
    std::vector<float> curve(760, -100.0f), expected;
    for (size_t j = 380; j < 760; ++j)
        curve[j] = 0.0f;
    // One very deep point, to reach the lower limit: from -100 the first step would land at -820
    // and is held at -300.
    curve[10] = -1000.0f;
    expected = curve;
    // Works in place, so each pass smooths the result of the one before. The starting value is the
    // first point itself, which therefore does not move unless it is below the limit. At the step,
    // -100 goes to -20, then -4, then on towards 0. The end index is not included, hence -1 for
    // the backward passes.
    auto pass = [&](int from, int to, int step) {
        float y = expected[size_t(from)];
        for (int j = from; j != to; j += step) {
            // Must stay in float and in this order of operations, because the comparison below
            // allows no difference at all.
            y = std::max(-300.0f, y + (expected[size_t(j)] - y) * 0.8f);
            expected[size_t(j)] = y;
        }
    };
    for (int round = 0; round < 2; ++round) {
        pass(0, 760, 1);
        pass(759, -1, -1);
    }
    NR(nr)->SmoothBands(curve.data(), 0.8);
    EXPECT_EQ(curve, expected);
    // The dip is held at -300 at most, and the step is spread out on both sides.
    EXPECT_GE(*std::min_element(curve.begin(), curve.end()), -300.0f);
    // Point 379 lies left of the step and can rise only through a backward pass; point 380 is
    // pulled down by the forward ones. Together they show that both directions ran.
    EXPECT_GT(curve[379], -100.0f);
    EXPECT_LT(curve[380], 0.0f);
}

TEST(QuillstoneNR, AFreshInstancePassesSpeechDelayedByItsHop)
{
    SampleRateScope rate(44100);
    Driven nr(QuillstoneNR::CreateEffect(nullptr));
    EXPECT_EQ(nr.effect->initialDelay, 1024);
    EXPECT_EQ(nr.effect->uniqueID, VstFourCC('q', 's', 'n', 'r'));
    char name[64] = {};
    nr.Dispatch(effGetEffectName, 0, 0, name);
    EXPECT_STREQ(name, "Noise Reduction");

    const size_t frames = 129 * 1024;
    const std::vector<float> left = SpeechLike(44100, frames, 0.02, 1);
    const std::vector<float> right = SpeechLike(44100, frames, 0.02, 2);
    std::vector<float> outL, outR;
    // Blocks of exactly one hop keep the delay at 1024. The comparison below relies on that.
    nr.ProcessAll(left, right, outL, outR, 1024);
    const std::vector<float> refL = HighPassed(left, 0), refR = HighPassed(right, 1);

    for (size_t i = 0; i < 1024; ++i)
        ASSERT_NEAR(outL[i], 0.0f, 1e-6f) << i;
    // An error of 0.08 percent in amplitude is about -62 dB, so the limit of -60 dB leaves a
    // little room. The peak is checked as well, because a single click would hardly show in the
    // energy of 128 hops.
    double error = 0, signal = 0, peakError = 0;
    for (size_t i = 1024; i < frames; ++i) {
        for (auto [out, ref] : { std::pair(&outL, &refL), std::pair(&outR, &refR) }) {
            const double d = (*out)[i] - (*ref)[i - 1024];
            error += d * d;
            signal += double((*ref)[i - 1024]) * (*ref)[i - 1024];
            peakError = std::max(peakError, std::fabs(d));
        }
    }
    // The Hann windows at half overlap sum to 1 within 0.08 percent.
    EXPECT_LT(10 * std::log10(error / signal), -60.0);
    EXPECT_LT(peakError, 0.001);
}

TEST(QuillstoneNR, ResumeClearsTheSignalPathButKeepsWhatWasLearned)
{
    SampleRateScope rate(44100);
    Driven nr(QuillstoneNR::CreateEffect(nullptr));
    NR(nr)->learning = true;
    const size_t frames = 20 * 1024;
    const std::vector<float> speech = SpeechLike(44100, frames, 0.02, 3);
    std::vector<float> outL, outR;
    nr.ProcessAll(speech, speech, outL, outR);
    // A copy, because noiseFloor points into the running effect and would otherwise be compared
    // with itself.
    const std::vector<float> floorBefore(NR(nr)->noiseFloor, NR(nr)->noiseFloor + 1024);
    const uint64_t counted = NR(nr)->frameCounter;

    // Value 0 suspends the effect and value 1 resumes it, as a host does when it stops and
    // restarts the audio.
    nr.Dispatch(effMainsChanged, 0, 0);
    nr.Dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(std::vector<float>(NR(nr)->noiseFloor, NR(nr)->noiseFloor + 1024), floorBefore);
    EXPECT_EQ(NR(nr)->frameCounter, counted);

    // Nothing of the stream before comes out: silence in, silence out.
    const std::vector<float> silence(2048, 0.0f);
    nr.ProcessAll(silence, silence, outL, outR);
    for (size_t i = 0; i < 2048; ++i)
        ASSERT_EQ(outL[i], 0.0f) << i;

    // With signal, the first hop after resume is the empty half of the first frame.
    nr.Dispatch(effMainsChanged, 0, 0);
    nr.Dispatch(effMainsChanged, 0, 1);
    nr.ProcessAll(speech, speech, outL, outR);
    // The limit is relative and not exact zero, since the transform leaves some rounding noise
    // where the half frame is empty. The second hop of output carries the first hop of input, so
    // both are measured against the same stretch of speech.
    EXPECT_LT(Rms(outL, 0, 1024), 1e-3 * Rms(speech, 0, 1024));
    EXPECT_GT(Rms(outL, 1024, 1024), 0.5 * Rms(speech, 0, 1024));
}

TEST(QuillstoneNR, Parameters)
{
    Driven nr(QuillstoneNR::CreateEffect(nullptr));
    QuillstoneNR* e = NR(nr);
    EXPECT_DOUBLE_EQ(e->reduction, 15.8);
    EXPECT_DOUBLE_EQ(e->threshold, 6.0);
    EXPECT_DOUBLE_EQ(e->release, 0.8);
    EXPECT_DOUBLE_EQ(e->smoothing, 0.8);
    EXPECT_DOUBLE_EQ(e->filterGain, 30.0);
    EXPECT_DOUBLE_EQ(e->filterQ, 50.0);

    // Parameter 1 moves four settings at once, the threshold among them. A threshold set earlier
    // is lost, so Reduction has to come before Threshold when both are restored.
    nr.Set(1, 0.5f);
    EXPECT_DOUBLE_EQ(e->reduction, 20.0);
    EXPECT_DOUBLE_EQ(e->threshold, 12.0);
    EXPECT_DOUBLE_EQ(e->detectorOffset, -30.0);
    EXPECT_DOUBLE_EQ(e->smoothing, 0.65);
    nr.Set(6, 0.01f);
    EXPECT_DOUBLE_EQ(e->filterQ, 4.0);
    // The Q reaches the notch slots 1 to 11. Slot 0 is the high pass and keeps its own 0.75.
    for (int k = 1; k < 12; ++k)
        EXPECT_DOUBLE_EQ(e->filters[k].q, 4.0) << k;
    EXPECT_DOUBLE_EQ(e->filters[0].q, 0.75);

    const struct {
        int32_t index;
        float value;
        const char* name;
    } cases[] = {
        { 1, 0.25f, "Reduction" }, { 2, 0.4f, "Threshold" }, { 3, 0.9f, "Release" }, { 4, 0.3f, "" },
        { 5, 0.75f, "FilterGain" }, { 6, 0.6f, "FilterQ" },
    };
    // Number 4 keeps its value although it has no name. Each value is read back before the next is
    // set, so the effect of one parameter on another does not disturb the check.
    for (const auto& c : cases) {
        nr.Set(c.index, c.value);
        EXPECT_FLOAT_EQ(nr.Get(c.index), c.value) << c.index;
        char text[64] = "x";
        nr.Dispatch(effGetParamName, c.index, 0, text);
        EXPECT_STREQ(text, c.name) << c.index;
    }
    // The 6 comes from the 0.4 given to Threshold, which was set after Reduction and so has the
    // last word.
    EXPECT_NEAR(e->threshold, 6.0, 1e-6);
    EXPECT_DOUBLE_EQ(e->filterGain, 30.0);
    // Numbers outside 1 to 6 are ignored when written, read as 0 and have an empty name.
    for (int32_t index : { 0, 7, 100 }) {
        nr.Set(index, 0.7f);
        EXPECT_EQ(nr.Get(index), 0.0f) << index;
        char text[64] = "x";
        nr.Dispatch(effGetParamName, index, 0, text);
        EXPECT_STREQ(text, "") << index;
    }
}

TEST(QuillstoneNR, ChunkIsHandedOutOnlyAfterSomethingWasLearned)
{
    SampleRateScope rate(44100);
    Driven nr(QuillstoneNR::CreateEffect(nullptr));
    EXPECT_TRUE(GetChunk(nr).empty());

    const float filters[12][2] = { { 28, -12 } };
    std::vector<uint8_t> chunk = MakeChunk({}, filters, 50.0f);
    // A size that is too short is refused before anything is taken over, which the untouched noise
    // count shows.
    EXPECT_EQ(SetChunk(nr, chunk, 1619), 0);
    EXPECT_EQ(NR(nr)->noiseFrames, 0u);
    EXPECT_EQ(SetChunk(nr, chunk, chunk.size()), 1);
    // Loading sets the noise count to a starting value and remembers it. A chunk is given back
    // once the count has gone beyond that, so at least one noise frame has to follow the load.
    EXPECT_TRUE(GetChunk(nr).empty());

    Driven fresh(QuillstoneNR::CreateEffect(nullptr));
    NR(fresh)->learning = true;
    const std::vector<float> noise = QuietNoise(1024, 4);
    std::vector<float> outL, outR;
    // One hop is enough for one frame, and at this level it counts as noise right away.
    fresh.Process(noise.data(), noise.data(), outL, outR, 1024);
    ASSERT_EQ(NR(fresh)->noiseFrames, 1u);
    const std::vector<uint8_t> learned = GetChunk(fresh);
    ASSERT_EQ(learned.size(), 1624u);
    // The shift binds tighter than the bitwise or, so this joins the low and the high byte.
    EXPECT_EQ(learned[0] | learned[1] << 8, 2);
    EXPECT_EQ(learned[1522], 0);
    EXPECT_EQ(learned[1523], 0);
    // The profile is the learned floor in bands, in hundredths of a dB below 0.
    std::vector<float> bands(760);
    // Repeats the mapping with weight 1 on the same floor, so the expected levels do not come from
    // the chunk itself.
    NR(fresh)->MapToBands(bands.data(), NR(fresh)->noiseFloor, 2048, 1.0);
    for (int j : { 0, 200, 500, 759 }) {
        const int stored = learned[size_t(2 + 2 * j)] | learned[size_t(3 + 2 * j)] << 8;
        // Truncated and not rounded: -70.456 dB is stored as 7045, not 7046.
        EXPECT_EQ(stored, int(std::trunc(double(bands[size_t(j)]) * -100.0))) << j;
    }
}

TEST(QuillstoneNR, ChunkRoundTrips)
{
    SampleRateScope rate(44100);
    const float filters[12][2] = { { 28, -12 }, { 50.2f, -24.5f }, { 100.4f, -11 }, { 0, 0 }, { 0, 0 },
        { 3000, -15 }, { 7000, -20 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } };
    // Includes both ends of the 16-bit field: 0 stands for 0 dB and 65535 for -655.35 dB.
    std::vector<uint8_t> chunk = MakeChunk({ { 0, 1234 }, { 100, 0 }, { 400, 65535 }, { 759, 9999 } }, filters, 20.0f);
    Driven nr(QuillstoneNR::CreateEffect(nullptr));
    QuillstoneNR* e = NR(nr);
    ASSERT_EQ(SetChunk(nr, chunk, chunk.size()), 1);

    EXPECT_FLOAT_EQ(e->profile[0], -12.34f);
    EXPECT_FLOAT_EQ(e->profile[100], 0.0f);
    EXPECT_FLOAT_EQ(e->profile[400], -655.35f);
    EXPECT_FLOAT_EQ(e->profile[759], -99.99f);
    EXPECT_DOUBLE_EQ(e->filterQ, 20.0);
    // Slots 1 and 2 hold the low notches and slots 5 and 6 the high ones, with empty slots
    // between. The effect has to work out from the filters alone where the whistles begin and
    // which slot is the last in use, since the chunk carries no such numbers.
    EXPECT_EQ(e->lastFilter, 6);
    EXPECT_EQ(e->firstWhistleSlot, 5);
    EXPECT_TRUE(e->humActive);
    EXPECT_TRUE(e->whistlesActive);
    EXPECT_EQ(e->noiseFrames, 10u);
    EXPECT_EQ(e->loadedFrames, 10u);
    for (int k = 1; k < 12; ++k)
        EXPECT_DOUBLE_EQ(e->filters[k].q, 20.0) << k;
    EXPECT_DOUBLE_EQ(e->filters[0].q, 0.75);
    // Compared as floats because the chunk stores floats: 3000 survives either way, but a gain or
    // frequency such as 50.2 would differ from its double value.
    EXPECT_FLOAT_EQ(float(e->filters[5].frequency), 3000.0f);
    EXPECT_FLOAT_EQ(float(e->filters[1].gain), -24.5f);
    // The floor per bin follows the band levels: -50 dB between the marked bands.
    EXPECT_FLOAT_EQ(e->noiseFloor[700], -50.0f);

    // A noise frame without learning changes the counter but not the profile: the chunk comes
    // back as it went in.
    const std::vector<float> noise = QuietNoise(1024, 5);
    std::vector<float> outL, outR;
    nr.Process(noise.data(), noise.data(), outL, outR, 1024);
    // One more than the 10 that loading set, which is what allows the chunk to be handed out
    // again.
    ASSERT_EQ(e->noiseFrames, 11u);
    EXPECT_EQ(GetChunk(nr), chunk);

    // A version 1 chunk keeps the Q.
    chunk[0] = 1;
    // A Q that differs from the default of 50, so the last check shows whether the field was read
    // in spite of the older number.
    const float otherQ = 70.0f;
    std::memcpy(&chunk[1620], &otherQ, 4);
    Driven older(QuillstoneNR::CreateEffect(nullptr));
    ASSERT_EQ(SetChunk(older, chunk, chunk.size()), 1);
    EXPECT_DOUBLE_EQ(NR(older)->filterQ, 50.0);
}

TEST(QuillstoneNR, ProfileLevelsAreWrittenWithinTheirField)
{
    SampleRateScope rate(44100);
    Driven nr(QuillstoneNR::CreateEffect(nullptr));
    QuillstoneNR* e = NR(nr);
    // A positive level is held at 0. -700 dB would need 70000, which does not fit 16 bits and
    // would wrap to 4464, so it is held at 65535. -0.004 dB is less than one step and becomes 0.
    const struct {
        float level;
        int stored;
    } cases[] = { { -12.34f, 1234 }, { 0.0f, 0 }, { 3.5f, 0 }, { -655.35f, 65535 }, { -700.0f, 65535 }, { -0.004f, 0 } };
    for (size_t i = 0; i < std::size(cases); ++i)
        e->profile[i] = cases[i].level;
    for (size_t j = std::size(cases); j < 760; ++j)
        e->profile[j] = -50.0f;
    // Set by hand so that the chunk is handed out at all; no audio has run and learning is off, so
    // the planted levels are what gets written.
    e->noiseFrames = 1;
    const std::vector<uint8_t> chunk = GetChunk(nr);
    ASSERT_EQ(chunk.size(), 1624u);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(chunk[2 + 2 * i] | chunk[3 + 2 * i] << 8, cases[i].stored) << cases[i].level;
}

TEST(QuillstoneNR, DamagedChunkFiltersAreSwitchedOff)
{
    SampleRateScope rate(44100);
    // The pairs not listed are zero. Slot 0 stays valid, and the next lines spoil the others.
    float filters[12][2] = { { 28, -12 }, { 60, -20 }, { 120, -10 } };
    filters[1][0] = std::nanf("");
    filters[2][1] = INFINITY;
    // Notch slots that boost (the effect only ever cuts there), right below the top.
    for (int k = 3; k < 12; ++k)
        filters[k][0] = 21000.0f, filters[k][1] = 1e6f;
    std::vector<uint8_t> chunk = MakeChunk({}, filters, std::nanf(""));
    Driven nr(QuillstoneNR::CreateEffect(nullptr));
    ASSERT_EQ(SetChunk(nr, chunk, chunk.size()), 1);
    EXPECT_EQ(NR(nr)->filters[1].gain, 0.0);
    EXPECT_EQ(NR(nr)->filters[2].gain, 0.0);
    for (int k = 3; k < 12; ++k)
        EXPECT_EQ(NR(nr)->filters[k].gain, 0.0) << k;
    // 0 means that no notch slot is in use.
    EXPECT_EQ(NR(nr)->lastFilter, 0);
    // A Q that is not a number is dropped and the default stays.
    EXPECT_DOUBLE_EQ(NR(nr)->filterQ, 50.0);
    const std::vector<float> speech = SpeechLike(44100, 8192, 0.02, 6);
    std::vector<float> outL, outR;
    nr.ProcessAll(speech, speech, outL, outR);
    // A recursive filter feeds its output back, so a single NaN would remain in every later
    // sample; checking the whole output finds it wherever it starts.
    for (float x : outL)
        ASSERT_TRUE(std::isfinite(x));
}

TEST(QuillstoneNR, LearnedNoiseIsCutInQuietStretchesAndLeftInLoudOnes)
{
    SampleRateScope rate(44100);
    Driven nr(QuillstoneNR::CreateEffect(nullptr));
    NR(nr)->learning = true;
    // Two seconds loud, two seconds quiet (30 dB lower), three times over.
    const size_t stretch = 2 * 44100;
    std::vector<float> left, right;
    for (int i = 0; i < 6; ++i) {
        const double level = i % 2 ? 0.003 : 0.1;
        // Seeds differ by stretch and by channel, so the noise does not repeat and the two sides
        // are unrelated.
        const std::vector<float> l = Noise(stretch, level, uint32_t(10 + i)), r = Noise(stretch, level, uint32_t(20 + i));
        left.insert(left.end(), l.begin(), l.end());
        right.insert(right.end(), r.begin(), r.end());
    }
    std::vector<float> outL, outR;
    nr.ProcessAll(left, right, outL, outR);
    // The last quiet and the last loud stretch, half a second in, against the input delayed by
    // the hop.
    const size_t quiet = 5 * stretch + 22050, loud = 4 * stretch + 22050, span = 44100;
    const double quietCut = 20 * std::log10(Rms(outL, quiet + 1024, span) / Rms(left, quiet, span));
    const double loudCut = 20 * std::log10(Rms(outL, loud + 1024, span) / Rms(left, loud, span));
    // A cut of 8 dB leaves less than 40 percent of the amplitude.
    EXPECT_LT(quietCut, -8.0);
    EXPECT_GT(loudCut, -1.0);
    EXPECT_LT(loudCut, 0.5);
    EXPECT_GT(NR(nr)->noiseFrames, 100u);
}

TEST(QuillstoneNR, MainsHumGetsNotchesOnlyAtMainsFrequencies)
{
    SampleRateScope rate(44100);
    const struct {
        double fundamental;
        bool hum;
    } cases[] = { { 50.0, true }, { 47.0, false }, { 100.0, true }, { 60.0, true } };
    // 47 Hz is as strong and as rich in harmonics as the others, so it is turned down for its
    // frequency alone.
    for (const auto& c : cases) {
        Driven nr(QuillstoneNR::CreateEffect(nullptr));
        QuillstoneNR* e = NR(nr);
        e->learning = true;
        const size_t frames = 6 * 44100;
        std::vector<float> in = Noise(frames, 0.001, 7);
        // Each harmonic is weaker in proportion to its number. 50 Hz gets nine tones up to 450 Hz,
        // and 100 Hz gets four.
        for (int h = 1; h * c.fundamental < 500.0; ++h) {
            const std::vector<float> tone = Sine(c.fundamental * h, 44100, 0.05 / h, frames);
            for (size_t i = 0; i < frames; ++i)
                in[i] += tone[i];
        }
        std::vector<float> outL, outR;
        nr.ProcessAll(in, in, outL, outR);
        // The first long analysis needs 65536 samples and each further one 32768, so six seconds
        // give 7.
        ASSERT_GE(e->longCount, 4u) << c.fundamental;
        EXPECT_EQ(e->humActive, c.hum) << c.fundamental;
        if (!c.hum) {
            EXPECT_EQ(e->filters[1].gain, 0.0);
            EXPECT_EQ(e->lastFilter, 0);
            continue;
        }
        // 0.3 Hz is less than half a bin of the long analysis, which is 0.67 Hz wide.
        EXPECT_NEAR(e->filters[1].frequency, c.fundamental, 0.3) << c.fundamental;
        EXPECT_LT(e->filters[1].gain, -6.0);
        // The depth is limited by the filter gain, 30 dB in a fresh instance.
        EXPECT_GE(e->filters[1].gain, -30.0);
        EXPECT_DOUBLE_EQ(e->filters[1].q, 50.0);
        EXPECT_GE(e->lastFilter, 2) << c.fundamental;
        // Harmonic notches sit on harmonics below 1 kHz.
        for (int slot = 2; slot <= e->lastFilter; ++slot) {
            // The tolerance grows with the number of the harmonic: the fourth may lie between 3.9
            // and 4.1 times the fundamental.
            const double ratio = e->filters[slot].frequency / c.fundamental;
            EXPECT_NEAR(ratio, std::round(ratio), 0.025 * std::round(ratio)) << c.fundamental << " slot " << slot;
            EXPECT_LT(e->filters[slot].frequency, 1000.0);
            EXPECT_LT(e->filters[slot].gain, 0.0);
        }
    }
}

TEST(QuillstoneNR, ToggleNotchPlacesAndRemoves)
{
    SampleRateScope rate(44100);
    Driven nr(QuillstoneNR::CreateEffect(nullptr));
    QuillstoneNR* e = NR(nr);
    // A long floor at -150 dB with a peak 20 dB up at bin 4458 (3000 Hz).
    for (int k = 0; k < 32768; ++k)
        e->longFloor[size_t(k)] = -150.0f;
    e->longFloor[4458] = -130.0f;
    // The notch is placed on the peak found near the requested frequency, here 2999.84 Hz, and not
    // on the 3000 Hz asked for. Its depth is about the 20 dB by which the peak stands out.
    e->ToggleNotchAt(3000.0);
    EXPECT_EQ(e->lastFilter, 1);
    EXPECT_NEAR(e->filters[1].frequency, 4458 * 44100.0 / 65536, 0.01);
    EXPECT_NEAR(e->filters[1].gain, -19.9, 0.2);
    EXPECT_TRUE(e->humActive);
    // The same frequency again takes the notch away by setting its gain to 0.
    e->ToggleNotchAt(3000.0);
    EXPECT_EQ(e->filters[1].gain, 0.0);

    // Nothing stands out: nothing happens.
    e->ToggleNotchAt(5000.0);
    EXPECT_EQ(e->filters[1].gain, 0.0);

    // All eleven slots deep: a further placement does nothing.
    for (int k = 1; k < 12; ++k) {
        // The slots sit at 200 to 2200 Hz, away from 3000, so the call is a request for a new
        // notch and not a removal. The peak at 3000 Hz is still planted; a slot that was taken
        // over would show a new frequency.
        e->filters[k].gain = -60.0;
        e->filters[k].frequency = 200.0 * k;
    }
    e->ToggleNotchAt(3000.0);
    for (int k = 1; k < 12; ++k)
        EXPECT_DOUBLE_EQ(e->filters[k].frequency, 200.0 * k) << k;
}

TEST(QuillstoneNR, WhistleBecomesANotchOfAtMostTwentyDecibels)
{
    SampleRateScope rate(44100);
    Driven nr(QuillstoneNR::CreateEffect(nullptr));
    QuillstoneNR* e = NR(nr);
    // A floor at -120 with a whistle at 7 kHz standing far above it in one bin.
    for (int k = 0; k < 1024; ++k)
        e->noiseFloor[k] = -120.0f;
    // 7000 Hz falls at 325.08 and is cut down to bin 325, whose frequency is about 6998.3 Hz. The
    // notch is expected there.
    const int bin = int(7000.0 * 2048 / 44100);
    e->noiseFloor[bin] = -40.0f;
    e->FindWhistles(true);
    ASSERT_TRUE(e->whistlesActive);
    // Without hum the whistles still begin at slot 3, leaving slots 1 and 2 empty.
    EXPECT_EQ(e->firstWhistleSlot, 3);
    EXPECT_EQ(e->lastFilter, 3);
    EXPECT_NEAR(e->filters[3].frequency, bin * 44100.0 / 2048, 1e-9);
    // The bin stands 80 dB above its surroundings, so this is the limit and not the measured
    // height.
    EXPECT_DOUBLE_EQ(e->filters[3].gain, -20.0);
    // With one found, the scheduled search leaves them alone.
    e->filters[3].gain = -5.0;
    // A new search would set the gain back to -20, so the -5 shows that nothing was done.
    e->FindWhistles(true);
    EXPECT_DOUBLE_EQ(e->filters[3].gain, -5.0);
}

TEST(QuillstoneNR, ASteadyWhistleInLearnedNoiseGetsANotchOnSchedule)
{
    SampleRateScope rate(44100);
    Driven nr(QuillstoneNR::CreateEffect(nullptr));
    QuillstoneNR* e = NR(nr);
    e->learning = true;
    // Quiet noise with a whistle at 7 kHz: the search runs at the ninth long analysis, once 141
    // noise frames were learned.
    const size_t frames = 8 * 44100;
    std::vector<float> in = QuietNoise(frames, 12);
    const std::vector<float> whistle = Sine(7000.0, 44100, 0.003, frames);
    for (size_t i = 0; i < frames; ++i)
        in[i] += whistle[i];
    std::vector<float> outL, outR;
    // 327680 samples, about 7.4 of the 8 seconds. The first call stops one hop short of it, so
    // eight analyses have run and the ninth falls in the second call.
    const size_t ninth = 65536 + 8 * 32768;
    nr.ProcessAll(std::vector<float>(in.begin(), in.begin() + ninth - 1024), std::vector<float>(in.begin(), in.begin() + ninth - 1024), outL, outR);
    EXPECT_EQ(e->longCount, 8u);
    EXPECT_FALSE(e->whistlesActive);
    nr.ProcessAll(std::vector<float>(in.begin() + ninth - 1024, in.end()), std::vector<float>(in.begin() + ninth - 1024, in.end()), outL, outR);
    EXPECT_GE(e->noiseFrames, 141u);
    ASSERT_TRUE(e->whistlesActive);
    EXPECT_FALSE(e->humActive);
    EXPECT_EQ(e->firstWhistleSlot, 3);
    ASSERT_GE(e->lastFilter, 3);
    // 25 Hz is a little more than one bin of the short transform.
    EXPECT_NEAR(e->filters[3].frequency, 7000.0, 25.0);
    EXPECT_DOUBLE_EQ(e->filters[3].gain, -20.0);
    // A tone between two bins also lifts its neighbours, so more than one slot may be used; all of
    // them must stay close to the whistle and none may boost.
    for (int slot = 3; slot <= e->lastFilter; ++slot) {
        EXPECT_NEAR(e->filters[slot].frequency, 7000.0, 150.0) << slot;
        EXPECT_GE(e->filters[slot].gain, -20.0) << slot;
        EXPECT_LT(e->filters[slot].gain, 0.0) << slot;
    }
    // The notch takes the whistle out of the output.
    nr.ProcessAll(in, in, outL, outR);
    const size_t span = 44100;
    // Only the last second counts, when the notch has settled. The factor 0.2 asks for 14 dB, well
    // within the 20 dB of the notch.
    EXPECT_LT(BuiltinTest::Amplitude(outL, 7000.0, 44100, frames - span, span), 0.2 * 0.003);
}

TEST(QuillstoneNR, AnyBlockSizeGivesTheHopOutputAtAConstantDelay)
{
    SampleRateScope rate(44100);
    const size_t frames = 40 * 1024;
    const std::vector<float> left = SpeechLike(44100, frames, 0.01, 8);
    const std::vector<float> right = SpeechLike(44100, frames, 0.01, 9);
    std::vector<float> refL, refR;
    {
        Driven nr(QuillstoneNR::CreateEffect(nullptr));
        NR(nr)->learning = true;
        nr.ProcessAll(left, right, refL, refR, 1024);
    }
    // Any size other than the hop goes through a buffer that adds 1023 samples, even 4096, which
    // is a multiple of it. A new instance for each size keeps the learned state of one run out of
    // the next.
    for (size_t block : { size_t(1000), size_t(1), size_t(7), size_t(1023), size_t(1025), size_t(4096) }) {
        Driven nr(QuillstoneNR::CreateEffect(nullptr));
        NR(nr)->learning = true;
        std::vector<float> outL, outR;
        nr.ProcessAll(left, right, outL, outR, block);
        for (size_t i = 0; i < 1023; ++i)
            ASSERT_EQ(outL[i], 0.0f) << block << " at " << i;
        for (size_t i = 1023; i < frames; ++i) {
            // Exact equality, with learning on: the block size must not change which frames are
            // formed or what is learned from them.
            ASSERT_EQ(outL[i], refL[i - 1023]) << block << " at " << i;
            ASSERT_EQ(outR[i], refR[i - 1023]) << block << " at " << i;
        }
    }

    // 1024-frame blocks that turn into shorter ones: a gap where the delay grows, then the same
    // output 1023 frames later.
    Driven nr(QuillstoneNR::CreateEffect(nullptr));
    NR(nr)->learning = true;
    std::vector<float> outL(frames), outR(frames);
    size_t at = 0;
    for (; at < 10 * 1024; at += 1024) {
        // The plugin call takes pointers to non-const samples, hence the casts on the input.
        float* in[2] = { const_cast<float*>(left.data() + at), const_cast<float*>(right.data() + at) };
        float* out[2] = { outL.data() + at, outR.data() + at };
        nr.effect->processReplacing(nr.effect, in, out, 1024);
    }
    for (; at < frames; at += 500) {
        // The rest after ten hops is 30720 samples, so the last block has 220.
        const size_t n = std::min<size_t>(500, frames - at);
        float* in[2] = { const_cast<float*>(left.data() + at), const_cast<float*>(right.data() + at) };
        float* out[2] = { outL.data() + at, outR.data() + at };
        nr.effect->processReplacing(nr.effect, in, out, int32_t(n));
    }
    for (size_t i = 0; i < 10 * 1024; ++i)
        ASSERT_EQ(outL[i], refL[i]) << i;
    // The gap runs from 10240 to 11262. At 11263 the output goes on with reference sample 10240,
    // so the change of block size delays the signal but loses none of it.
    for (size_t i = 10 * 1024; i < 11 * 1024 - 1; ++i)
        ASSERT_EQ(outL[i], 0.0f) << i;
    for (size_t i = 11 * 1024 - 1; i < frames; ++i)
        ASSERT_EQ(outL[i], refL[i - 1023]) << i;
}

TEST(QuillstoneNR, BypassCopiesAndMissingBuffersAreLeftAlone)
{
    Driven nr(QuillstoneNR::CreateEffect(nullptr));
    const std::vector<float> in = Noise(1024, 0.1, 11);
    // 7 is a mark that the effect would not write by itself. In bypass it must be replaced by the
    // input, without the delay of normal operation.
    std::vector<float> outL(1024, 7.0f), outR(1024, 7.0f);
    nr.Bypass(true);
    nr.Process(in.data(), in.data(), outL, outR, 1024);
    EXPECT_EQ(outL, in);
    EXPECT_EQ(outR, in);
    nr.Bypass(false);
    std::fill(outR.begin(), outR.end(), 7.0f);
    // The right input is missing while both outputs are there. The effect must not fill the right
    // output, and neither this block nor the bypassed one may count as a frame.
    float* inputs[2] = { const_cast<float*>(in.data()), nullptr };
    float* outputs[2] = { outL.data(), outR.data() };
    nr.effect->processReplacing(nr.effect, inputs, outputs, 1024);
    EXPECT_EQ(outR, std::vector<float>(1024, 7.0f));
    EXPECT_EQ(NR(nr)->frameCounter, 0u);
}
