// The time stretch: the pitch-synchronous method keeps the pitch and follows the ideal input
// position, restarts cleanly, plans plain stretches, catches up and drops every fifth repeat; the
// splice method's segments forward and backward; the pass-through of a ratio of 0 or less; reads
// longer than the rings; silence where the source has nothing.
#include "Effects/Dsp/TimeStretch.h"
#include "Effects/EffectGlobals.h"
#include "SpeechLike.h"
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Stereo frames held in memory; nothing before 0 or past the end.
class MemorySource : public AudioSource {
public:
    MemorySource(std::vector<double> frames, int rate)
        : m_frames(std::move(frames))
    {
        m_sampleRate = rate;
        m_channels = 2;
    }
    uint64_t Read(int16_t*, uint64_t, int64_t) override { return 0; }
    uint64_t ReadDouble(double* buffer, uint64_t frames, int64_t position) override
    {
        const int64_t total = int64_t(m_frames.size() / 2);
        if (position < 0 || position >= total)
            return 0;
        const uint64_t n = std::min<uint64_t>(frames, uint64_t(total - position));
        std::copy_n(m_frames.begin() + 2 * position, 2 * n, buffer);
        return n;
    }
    double At(int64_t frame, int channel) const { return m_frames[size_t(2 * frame + channel)]; }
    int64_t Frames() const { return int64_t(m_frames.size() / 2); }

private:
    std::vector<double> m_frames;
};

std::vector<double> Sine(double hz, double seconds, int rate, double amplitude = 0.5)
{
    const size_t n = size_t(seconds * rate);
    std::vector<double> v(2 * n);
    for (size_t i = 0; i < n; ++i)
        v[2 * i] = v[2 * i + 1] = amplitude * std::sin(2 * kPi * hz * double(i) / rate);
    return v;
}

std::vector<double> Speech(double seconds, int rate)
{
    const std::vector<float> mono = SpeechLike::Make(uint64_t(seconds * rate), rate);
    std::vector<double> v(2 * mono.size());
    for (size_t i = 0; i < mono.size(); ++i) {
        v[2 * i] = mono[i];
        v[2 * i + 1] = 0.8 * mono[i];
    }
    return v;
}

// Quiet white noise: loud enough not to count as quiet, too random to count as periodic.
std::vector<double> Noise(double seconds, int rate, double amplitude)
{
    const size_t n = size_t(seconds * rate);
    std::vector<double> v(2 * n);
    uint32_t state = 987654321u;
    for (double& x : v) {
        state = state * 1664525u + 1013904223u;
        x = amplitude * (double(state >> 8) / double(1 << 23) - 1.0);
    }
    return v;
}

// The frequency of the strongest component of the left channel between from and to Hz.
double PeakFrequency(
    const std::vector<double>& stereo, size_t firstFrame, size_t frames, int rate, double from, double to)
{
    double best = 0, bestHz = 0;
    for (double hz = from; hz <= to; hz += 0.5) {
        double re = 0, im = 0;
        const double w = 2 * kPi * hz / rate;
        for (size_t i = 0; i < frames; ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2 * kPi * double(i) / double(frames));
            const double x = stereo[2 * (firstFrame + i)] * hann;
            re += x * std::cos(w * double(i));
            im += x * std::sin(w * double(i));
        }
        const double m = re * re + im * im;
        if (m > best) {
            best = m;
            bestHz = hz;
        }
    }
    return bestHz;
}

struct StretchRun {
    std::vector<double> out;
    std::vector<int64_t> inputAfter; // the input position after each block
};

// Reads blocks as the voice does: each continues from where the previous one stopped.
StretchRun Stretch(TimeStretch& stretch, int64_t start, size_t frames, size_t block = 1024)
{
    StretchRun run;
    run.out.resize(2 * frames);
    int64_t position = start;
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(block, frames - done);
        EXPECT_EQ(stretch.ReadDouble(run.out.data() + 2 * done, n, position), n);
        position = stretch.GetInputPosition();
        run.inputAfter.push_back(position);
        done += n;
    }
    return run;
}

class ReverseScope {
public:
    ReverseScope() { ReversePlayback() = true; }
    ~ReverseScope() { ReversePlayback() = false; }
};

} // namespace

TEST(TimeStretch, PitchSynchronousKeepsASineAt220HzAndFollowsTheRatio)
{
    const int rate = 44100;
    MemorySource source(Sine(220, 12, rate), rate);
    for (double ratio : { 1.5, 0.5 }) {
        TimeStretch stretch(&source);
        EXPECT_TRUE(stretch.SetRatio(ratio));
        EXPECT_FALSE(stretch.SetRatio(ratio));
        const size_t frames = size_t(rate * 6);
        const StretchRun run = Stretch(stretch, 0, frames);
        for (size_t at : { size_t(rate), size_t(4 * rate) })
            EXPECT_NEAR(PeakFrequency(run.out, at, size_t(rate / 2), rate, 150, 300), 220.0, 1.0)
                << ratio << " at " << at;
        // The input follows ratio x output within the catch-up limit of 600 ms (and a period).
        for (size_t b = 0; b < run.inputAfter.size(); ++b) {
            const double ideal = ratio * double((b + 1) * 1024);
            ASSERT_LT(std::fabs(double(run.inputAfter[b]) - ideal), 0.6 * rate + 2 * TimeStretch::kMaxPeriod)
                << ratio << " block " << b;
        }
        EXPECT_NEAR(double(run.inputAfter.back()), ratio * double(frames), 0.1 * rate) << ratio;
    }
}

TEST(TimeStretch, PitchSynchronousFollowsTheRatioOnSpeech)
{
    const int rate = 48000;
    MemorySource source(Speech(40, rate), rate);
    for (double ratio : { 0.8, 1.25, 1.5, 0.6 }) {
        TimeStretch stretch(&source);
        stretch.SetRatio(ratio);
        const size_t frames = size_t(20 * rate);
        const StretchRun run = Stretch(stretch, 0, frames);
        double drift = 0, energy = 0;
        for (size_t b = 0; b < run.inputAfter.size(); ++b)
            drift = std::max(drift, std::fabs(double(run.inputAfter[b]) - ratio * double((b + 1) * 1024)));
        for (double v : run.out)
            energy += v * v;
        EXPECT_LT(drift, 0.6 * rate + 2 * TimeStretch::kMaxPeriod) << ratio;
        EXPECT_NEAR(double(run.inputAfter.back()), ratio * double(frames), 0.2 * rate) << ratio;
        EXPECT_GT(energy, 1.0) << ratio;
        for (double v : run.out)
            ASSERT_LE(std::fabs(v), 1.0) << ratio;
    }
}

TEST(TimeStretch, AnotherPositionRestartsThereWithTheSourceFrame)
{
    const int rate = 48000;
    MemorySource source(Speech(10, rate), rate);
    TimeStretch stretch(&source);
    stretch.SetRatio(1.3);
    Stretch(stretch, 1000, 30000);
    for (int64_t position : { int64_t(200000), int64_t(5), int64_t(333333) }) {
        std::vector<double> out(2 * 512);
        stretch.ReadDouble(out.data(), 512, position);
        EXPECT_EQ(out[0], source.At(position, 0)) << position;
        EXPECT_EQ(out[1], source.At(position, 1)) << position;
        // The first period plays plainly from there.
        for (int64_t i = 0; i < 300; ++i)
            ASSERT_EQ(out[size_t(2 * i)], source.At(position + i, 0)) << position << " frame " << i;
        EXPECT_GT(stretch.GetInputPosition(), position);
    }
    // The same position as the one the stretcher stopped at continues instead.
    std::vector<double> a(2 * 4096), b(2 * 4096);
    TimeStretch first(&source), second(&source);
    first.SetRatio(1.3);
    second.SetRatio(1.3);
    first.ReadDouble(a.data(), 4096, 1000);
    first.ReadDouble(a.data(), 4096, first.GetInputPosition());
    second.ReadDouble(b.data(), 4096, 1000);
    second.ReadDouble(b.data(), 4096, 1000); // another position than where it stopped: restart
    EXPECT_NE(a, b);
    EXPECT_EQ(b[0], source.At(1000, 0));
}

TEST(TimeStretch, ThresholdsAndPlainStretchesFollowTheRatio)
{
    const int rate = 44100;
    MemorySource source(Noise(5, rate, 0.05), rate);
    const struct {
        double ratio;
        int plain;
        double a, b;
    } cases[] = {
        { 0.9, 320, 4.5, 0.02 },
        { 1.3, 160, 3.9, 0.18 },
        { 1.5, 100, 3.9, 0.18 },
        { 0.7, 160, 4.1, 0.04 },
        { 0.5, 100, 3.5, 0.16 },
        { 1.1, 320, 4.2, 0.09 },
        // This noise counts as quiet at the energy thresholds of these ratios: it is cut.
        { 2.5, 0, 3.0, 2.7 },
        { 2.0, 100, 3.2, 0.72 },
        { 1.7, 100, 3.5, 0.45 },
    };
    for (const auto& c : cases) {
        TimeStretch stretch(&source);
        stretch.SetRatio(c.ratio);
        std::vector<double> out(2 * 400);
        // The first period (rate / 120 = 367 frames) plays plainly; then noise is planned plain.
        stretch.ReadDouble(out.data(), 400, 0);
        EXPECT_DOUBLE_EQ(stretch.GetPeriodicityThreshold(), c.a / 2) << c.ratio;
        EXPECT_DOUBLE_EQ(stretch.GetEnergyThreshold(), c.b / 6) << c.ratio;
        const TimeStretch::PitchState state = stretch.GetPitchState();
        EXPECT_EQ(state.periods, 1u) << c.ratio;
        EXPECT_EQ(state.splicing, c.plain == 0) << c.ratio;
        if (c.plain != 0)
            EXPECT_EQ(state.period, c.plain) << c.ratio;
        else
            EXPECT_GT(state.step, 0) << c.ratio;
    }
}

TEST(TimeStretch, ALaggingInputForcesCuttingThreePeriodsWithANarrowCrossfade)
{
    // Noise is neither periodic nor quiet: nothing is cut until the drift passes -600 ms.
    const int rate = 44100;
    MemorySource source(Noise(8, rate, 0.05), rate);
    TimeStretch stretch(&source);
    stretch.SetRatio(1.5);
    int64_t position = 0, output = 0;
    double forcedAt = 0;
    std::vector<double> out(2 * 50);
    while (output < 3 * rate && forcedAt == 0) {
        stretch.ReadDouble(out.data(), 50, position);
        position = stretch.GetInputPosition();
        output += 50;
        const TimeStretch::PitchState state = stretch.GetPitchState();
        const double drift = (double(position) - 1.5 * double(output)) * 1000 / rate;
        if (state.splicing) {
            forcedAt = drift;
            EXPECT_EQ(state.step, 3);
            EXPECT_DOUBLE_EQ(state.width, 0.3);
        }
    }
    EXPECT_LT(forcedAt, -600.0);
    EXPECT_GT(forcedAt, -615.0);
}

TEST(TimeStretch, BeyondTwelveHundredMillisecondsTheCutPeriodsAreDoubled)
{
    // At ratio 5 even three periods cut per period played fall behind: the drift passes -600 ms
    // (three periods, w 0.3) and then -1200 ms (three doubled periods, w 0.1).
    const int rate = 44100;
    MemorySource source(Noise(30, rate, 0.3), rate);
    TimeStretch stretch(&source);
    stretch.SetRatio(5.0);
    int64_t position = 0, output = 0;
    uint64_t periods = 0;
    int narrow = 0, doubled = 0;
    std::vector<double> out(2 * 16);
    while (output < 4 * rate) {
        stretch.ReadDouble(out.data(), 16, position);
        position = stretch.GetInputPosition();
        output += 16;
        const TimeStretch::PitchState state = stretch.GetPitchState();
        if (state.periods == periods)
            continue;
        periods = state.periods;
        const double drift = (double(position) - 5.0 * double(output)) * 1000 / rate;
        if (drift < -1210) {
            ++doubled;
            EXPECT_EQ(state.step, 3);
            EXPECT_DOUBLE_EQ(state.width, 0.1);
            EXPECT_EQ(state.period % 2, 0);
            EXPECT_GE(state.period, 200);
        } else if (drift < -610 && drift > -1190) {
            ++narrow;
            EXPECT_EQ(state.step, 3);
            EXPECT_DOUBLE_EQ(state.width, 0.3);
        }
    }
    EXPECT_GT(narrow, 5);
    EXPECT_GT(doubled, 5);
}

TEST(TimeStretch, StretchingDropsEveryFifthRepeat)
{
    // A period of 200 frames, measured as 400: five repeats would fit before the drift limit of
    // -29 ms, but the fifth decision is dropped and a plain stretch played instead.
    const int rate = 44100;
    MemorySource source(Sine(220.5, 10, rate), rate);
    TimeStretch stretch(&source);
    stretch.SetRatio(0.75);
    std::vector<double> out(2 * 16);
    int64_t position = 0, output = 0;
    uint64_t periods = 0;
    int consecutive = 0, longest = 0, splices = 0, dropped = 0;
    for (int i = 0; i < 6 * rate / 16; ++i) {
        stretch.ReadDouble(out.data(), 16, position);
        position = stretch.GetInputPosition();
        output += 16;
        const TimeStretch::PitchState state = stretch.GetPitchState();
        if (state.periods == periods)
            continue;
        periods = state.periods;
        const double drift = (double(position) - 0.75 * double(output)) * 1000 / rate;
        consecutive = state.splicing ? consecutive + 1 : 0;
        longest = std::max(longest, consecutive);
        if (state.splicing) {
            ++splices;
            EXPECT_EQ(state.step, -1);
        } else if (drift > -25 && position > 400) {
            ++dropped; // periodic, within the drift limit, past the start: only the count stops it
        }
    }
    EXPECT_GT(splices, 20);
    EXPECT_LE(longest, 4);
    EXPECT_GE(dropped, 1);
}

TEST(TimeStretch, FindPeriodFindsThePeriodOfAPulseTrain)
{
    // The best match is the largest: a short period is found as one of its multiples.
    const struct {
        int period;
        int found;
    } cases[] = { { 230, 460 }, { 367, 734 }, { 512, 1024 }, { 800, 800 }, { 1000, 1000 }, { 1200, 1200 } };
    for (const auto& c : cases) {
        std::vector<float> x(TimeStretch::kWindow);
        for (size_t i = 0; i < x.size(); ++i) {
            const double phase = double(i % size_t(c.period)) / c.period;
            x[i] = float(std::exp(-phase * 30) - 0.3 * std::sin(2 * kPi * phase * 3));
        }
        EXPECT_EQ(TimeStretch::FindPeriod(
                      x.data(), int(x.size()), TimeStretch::kMinPeriod, TimeStretch::kMaxPeriod),
            c.found)
            << c.period;
    }
    std::vector<float> flat(TimeStretch::kWindow, 0.25f);
    const int p = TimeStretch::FindPeriod(flat.data(), int(flat.size()), 220, 1400);
    EXPECT_GE(p, 220);
    EXPECT_LE(p, 1400);
}

TEST(TimeStretch, LongReadsAreServedInsideTheRings)
{
    // One read of 200000 frames gives what reads of 1024 frames give.
    const int rate = 48000;
    MemorySource source(Speech(20, rate), rate);
    for (double ratio : { 1.5, 0.5, 2.5 }) {
        TimeStretch blocks(&source), whole(&source);
        blocks.SetRatio(ratio);
        whole.SetRatio(ratio);
        const size_t frames = 200000;
        const StretchRun run = Stretch(blocks, 100, frames);
        std::vector<double> one(2 * frames);
        EXPECT_EQ(whole.ReadDouble(one.data(), frames, 100), frames);
        EXPECT_EQ(whole.GetInputPosition(), run.inputAfter.back()) << ratio;
        // Equal but for the rounding of the crossfade curve, which is turned step by step from
        // where each read starts.
        ASSERT_EQ(one.size(), run.out.size());
        for (size_t i = 0; i < one.size(); ++i)
            ASSERT_NEAR(one[i], run.out[i], 1e-9) << ratio << " sample " << i;
    }
    for (double ratio : { 1.5, 0.5, 0.995 }) {
        TimeStretch blocks(&source), whole(&source);
        blocks.SetRatio(ratio);
        whole.SetRatio(ratio);
        const size_t frames = 150000;
        std::vector<float> a(2 * frames), b(2 * frames);
        int64_t position = 100;
        for (size_t done = 0; done < frames; done += 1000) {
            blocks.ReadFloat(a.data() + 2 * done, 1000, position);
            position = blocks.GetInputPosition();
        }
        EXPECT_EQ(whole.ReadFloat(b.data(), frames, 100), frames);
        EXPECT_EQ(whole.GetInputPosition(), position) << ratio;
        EXPECT_EQ(a, b) << ratio;

        // Backward: one long block holds what the short blocks hold, played from the end.
        TimeStretch backBlocks(&source), backWhole(&source);
        backBlocks.SetRatio(ratio);
        backWhole.SetRatio(ratio);
        std::vector<double> c(2 * frames), d(2 * frames);
        position = 900000;
        for (size_t done = 0; done < frames; done += 1000) {
            backBlocks.ReadReverse(c.data() + 2 * (frames - done - 1000), 1000, position);
            position = backBlocks.GetInputPosition();
        }
        EXPECT_EQ(backWhole.ReadReverse(d.data(), frames, 900000), frames);
        EXPECT_EQ(backWhole.GetInputPosition(), position) << ratio;
        EXPECT_EQ(c, d) << ratio;
    }
}

TEST(TimeStretch, ARatioOfZeroOrLessPassesTheSourceThrough)
{
    const int rate = 44100;
    MemorySource source(Speech(3, rate), rate);
    for (double ratio : { 0.0, -1.0 }) {
        TimeStretch stretch(&source);
        EXPECT_TRUE(stretch.SetRatio(ratio));
        std::vector<double> out(2 * 70000);
        EXPECT_EQ(stretch.ReadDouble(out.data(), 70000, 1000), 70000u);
        EXPECT_EQ(stretch.GetInputPosition(), 71000);
        for (int64_t i = 0; i < 70000; ++i)
            ASSERT_EQ(out[size_t(2 * i + 1)], source.At(1000 + i, 1));
        std::vector<float> f(2 * 1000);
        EXPECT_EQ(stretch.ReadFloat(f.data(), 1000, 500), 1000u);
        EXPECT_EQ(f[2 * 10], float(source.At(510, 0)));
        EXPECT_EQ(stretch.ReadReverse(out.data(), 1000, 5000), 1000u);
        EXPECT_EQ(out[0], source.At(4000, 0));
        EXPECT_EQ(out[2 * 999], source.At(4999, 0));
        EXPECT_EQ(stretch.GetInputPosition(), 4000);
    }
}

TEST(TimeStretch, SpliceAtRatioOneReproducesTheSourceForwardAndBackward)
{
    const int rate = 44100;
    MemorySource source(Speech(4, rate), rate);
    TimeStretch stretch(&source);
    stretch.SetRatio(1.0);
    std::vector<float> out(2 * 1000);
    int64_t position = 2000;
    for (int block = 0; block < 20; ++block) {
        stretch.ReadFloat(out.data(), 1000, position);
        for (int64_t i = 0; i < 1000; ++i)
            ASSERT_EQ(out[size_t(2 * i)], float(source.At(position + i, 0))) << block << " " << i;
        position = stretch.GetInputPosition();
        EXPECT_EQ(position, 2000 + 1000 * (block + 1));
    }
    // Backward: each block holds the frames just before the position, in forward order.
    std::vector<double> back(2 * 700);
    position = 100000;
    for (int block = 0; block < 30; ++block) {
        EXPECT_EQ(stretch.ReadReverse(back.data(), 700, position), 700u);
        for (int64_t i = 0; i < 700; ++i)
            ASSERT_EQ(back[size_t(2 * i + 1)], source.At(position - 700 + i, 1)) << block << " " << i;
        position = stretch.GetInputPosition();
        EXPECT_EQ(position, 100000 - 700 * (block + 1));
    }
    // Before the start of the material the frames are silence.
    EXPECT_EQ(stretch.ReadReverse(back.data(), 700, 300), 700u);
    for (int64_t i = 0; i < 700; ++i)
        ASSERT_EQ(back[size_t(2 * i)], i < 400 ? 0.0 : source.At(i - 400, 0)) << i;
}

TEST(TimeStretch, SpliceSegmentsAdvanceTheInputAsTheRatioSays)
{
    const int rate = 44100;
    MemorySource source(Speech(20, rate), rate);
    const struct {
        double ratio;
        uint64_t plain, crossfade;
        int32_t extra;
        int64_t advance; // input frames per segment before alignment
    } cases[] = {
        { 1.5, 1470, 1470, 0, 4410 },
        { 0.5, 1470, 1470, -2940, 1470 },
        { 0.995, 0, 2940, -2954, 2926 },
        { 2.0, 0, 2940, 0, 5880 },
        { 0.8, 2352, 588, -1176, 2352 },
    };
    for (const auto& c : cases) {
        for (bool backward : { false, true }) {
            TimeStretch stretch(&source);
            stretch.SetRatio(c.ratio);
            int64_t position = backward ? 15 * rate : rate;
            std::vector<float> f(2 * 4000);
            std::vector<double> d(2 * 4000);
            auto read = [&](uint64_t n) {
                if (backward)
                    stretch.ReadReverse(d.data(), n, position);
                else
                    stretch.ReadFloat(f.data(), n, position);
                position = stretch.GetInputPosition();
            };
            read(1);
            TimeStretch::SpliceParameters p = stretch.GetSpliceParameters();
            EXPECT_EQ(p.segment, 2940u);
            EXPECT_EQ(p.plain, c.plain) << c.ratio;
            EXPECT_EQ(p.crossfade, c.crossfade) << c.ratio;
            EXPECT_EQ(p.extraJump, c.extra) << c.ratio;
            EXPECT_EQ(p.window, 1102);
            for (int segment = 0; segment < 12; ++segment) {
                const int64_t before = segment == 0 ? (backward ? 15 * rate : rate) : position;
                if (segment > 0)
                    read(1);
                p = stretch.GetSpliceParameters();
                ASSERT_GE(p.lastShift, 0);
                ASSERT_LT(p.lastShift, p.window);
                read(p.currentSegment - 1);
                const int64_t advance = backward ? before - position : position - before;
                // The shift lengthens the jump, or the crossfade (which is crossed twice).
                const int64_t expected = c.advance + (c.extra != 0 ? p.lastShift : 2 * p.lastShift);
                EXPECT_EQ(advance, expected)
                    << c.ratio << (backward ? " backward" : " forward") << " segment " << segment;
                EXPECT_NEAR(double(advance), c.ratio * 2940, 2.0 * p.window) << c.ratio;
            }
        }
    }
}

TEST(TimeStretch, SpliceJoinsAreAlignedOnZeroCrossings)
{
    // Crossfading a sine into a copy of itself in the wrong phase would dip its level; aligned
    // joins keep it (and its pitch), forward and backward.
    const int rate = 44100;
    MemorySource source(Sine(220, 20, rate), rate);
    for (double ratio : { 1.5, 0.5, 0.8 }) {
        for (bool backward : { false, true }) {
            TimeStretch stretch(&source);
            stretch.SetRatio(ratio);
            const size_t frames = 172 * 1024; // 4 s
            std::vector<double> out(2 * frames);
            std::vector<float> f(2 * 1024);
            std::vector<double> d(2 * 1024);
            int64_t position = backward ? 19 * rate : rate / 2;
            int shifted = 0;
            for (size_t done = 0; done < frames; done += 1024) {
                if (backward) {
                    stretch.ReadReverse(d.data(), 1024, position);
                    // Played from the block's end: the output runs backward in time.
                    for (size_t i = 0; i < 1024; ++i)
                        out[2 * (done + i)] = d[2 * (1023 - i)];
                } else {
                    stretch.ReadFloat(f.data(), 1024, position);
                    for (size_t i = 0; i < 1024; ++i)
                        out[2 * (done + i)] = f[2 * i];
                }
                position = stretch.GetInputPosition();
                shifted += stretch.GetSpliceParameters().lastShift > 0 ? 1 : 0;
            }
            EXPECT_GT(shifted, 0) << ratio;
            double lowest = 1;
            for (size_t at = 0; at + 441 <= frames; at += 441) {
                double peak = 0;
                for (size_t i = at; i < at + 441; ++i)
                    peak = std::max(peak, std::fabs(out[2 * i]));
                lowest = std::min(lowest, peak);
            }
            EXPECT_GT(lowest, 0.45) << ratio << (backward ? " backward" : " forward");
            EXPECT_NEAR(PeakFrequency(out, size_t(rate), size_t(rate / 2), rate, 150, 300), 220.0, 1.0)
                << ratio;
        }
    }
}

TEST(TimeStretch, ReadDoubleUsesTheBackwardSpliceWhileReversed)
{
    const int rate = 44100;
    MemorySource source(Speech(6, rate), rate);
    TimeStretch reversed(&source), direct(&source);
    reversed.SetRatio(1.25);
    direct.SetRatio(1.25);
    std::vector<double> a(2 * 3000), b(2 * 3000);
    int64_t pa = 200000, pb = 200000;
    {
        ReverseScope scope;
        for (int block = 0; block < 10; ++block) {
            reversed.ReadDouble(a.data(), 3000, pa);
            direct.ReadReverse(b.data(), 3000, pb);
            pa = reversed.GetInputPosition();
            pb = direct.GetInputPosition();
            ASSERT_EQ(a, b);
        }
    }
    EXPECT_LT(pa, 200000 - 10 * 3000);
    // Forward again: the pitch-synchronous method restarts at the position.
    reversed.ReadDouble(a.data(), 10, pa);
    EXPECT_EQ(a[0], source.At(pa, 0));
}

TEST(TimeStretch, FramesTheSourceDoesNotHaveAreSilence)
{
    const int rate = 44100;
    MemorySource source(Sine(220, 1, rate), rate);
    for (double ratio : { 1.5, 0.7 }) {
        TimeStretch stretch(&source);
        stretch.SetRatio(ratio);
        std::vector<double> out(2 * 20000, 1.0);
        EXPECT_EQ(stretch.ReadDouble(out.data(), 20000, 5 * rate), 20000u);
        for (double v : out)
            ASSERT_EQ(v, 0.0);
        std::vector<float> f(2 * 5000, 1.0f);
        EXPECT_EQ(stretch.ReadFloat(f.data(), 5000, -20000), 5000u);
        EXPECT_EQ(f[0], 0.0f);
    }
    // Ratios that are no number are refused; extreme ones still give their frames.
    TimeStretch extreme(&source);
    EXPECT_FALSE(extreme.SetRatio(std::nan("")));
    EXPECT_FALSE(extreme.SetRatio(HUGE_VAL));
    for (double ratio : { 1e12, 1e-9 }) {
        EXPECT_TRUE(extreme.SetRatio(ratio));
        std::vector<double> out(2 * 5000);
        std::vector<float> f(2 * 5000);
        EXPECT_EQ(extreme.ReadDouble(out.data(), 5000, 0), 5000u);
        EXPECT_EQ(extreme.ReadFloat(f.data(), 5000, 0), 5000u);
        EXPECT_EQ(extreme.ReadReverse(out.data(), 5000, rate), 5000u);
    }
    TimeStretch empty(nullptr);
    empty.SetRatio(1.2);
    std::vector<double> out(2 * 100, 1.0);
    EXPECT_EQ(empty.ReadDouble(out.data(), 100, 0), 100u);
    EXPECT_EQ(out[0], 0.0);
}
