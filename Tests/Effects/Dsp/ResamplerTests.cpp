/*
 * Drives the Resampler both ways: as a sink that is pushed frames and passes converted ones on,
 * and as a reader that pulls from a source at a given speed. Pushed frames pass through the filter
 * to a CaptureSink, a caller's buffer or an AudioFile, and Finish then flushes the frames held
 * back. Reads pull from FunctionSource, whose frames are computed, so results can be checked
 * against exact values. Position and history persist between calls, so cases that must not affect
 * each other get their own resampler. A sink given to SetSink belongs to the resampler and is
 * inspected while that resampler lives.
 */
#include "Effects/Dsp/Resampler.h"
#include "Effects/Dsp/DitherNoise.h"
#include "SampleRateScope.h"
#include "Support/TempDir.h"
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

// A sink that keeps what it is given, as doubles in -1..1, with the calls it received.
class CaptureSink : public AudioSink {
public:
    // Width is in bytes per sample: 2 and 3 are integers, 4 is float. The tests give the resampler
    // no channel count of its own, so the one set here decides how pushed frames are laid out.
    CaptureSink(int channels, int width, int rate) : AudioSink(width)
    {
        m_channels = channels;
        m_sampleRate = rate;
    }
    uint64_t WriteNative(const void* data, uint64_t frames, int64_t position) override
    {
        // Logged before the refusal, so a refused call still appears in positions and counts but
        // adds no values.
        positions.push_back(position);
        counts.push_back(frames);
        if (refuse)
            return 0;
        const size_t samples = size_t(frames) * size_t(m_channels);
        const uint8_t* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < samples; ++i) {
            // Tested before the width, because such a sink may still say 3 bytes while its samples
            // lie 8 bytes apart.
            if (doubles) {
                double d;
                std::memcpy(&d, p + 8 * i, 8);
                values.push_back(d);
            } else if (m_width == 4) {
                float f;
                std::memcpy(&f, p + 4 * i, 4);
                values.push_back(f);
            } else if (m_width == 3) {
                // The three bytes, lowest first, go to the top of a 32-bit word, and the shift
                // back by 8 carries the sign down. Bytes 00 00 40 give 0x400000 = 4194304; FF FF
                // FF gives -1.
                const int32_t v = int32_t(uint32_t(p[3 * i]) << 8 | uint32_t(p[3 * i + 1]) << 16 | uint32_t(p[3 * i + 2]) << 24) >> 8;
                ints.push_back(v);
                values.push_back(v / 8388607.0);
            } else {
                int16_t v;
                std::memcpy(&v, p + 2 * i, 2);
                ints.push_back(v);
                // Dividing by the largest positive code makes full scale exactly 1; the lowest
                // code, -32768, then lands just below -1.
                values.push_back(v / 32767.0);
            }
        }
        return frames;
    }
    int Finish() override
    {
        ++finished;
        return finishResult;
    }
    int64_t Frames() const { return int64_t(values.size()) / m_channels; }

    std::vector<double> values;
    // Raw codes of packed 2- and 3-byte samples, for tests that need exact integers. Float and
    // double samples go into values alone.
    std::vector<int32_t> ints;
    std::vector<int64_t> positions;
    std::vector<uint64_t> counts;
    bool refuse = false;
    bool doubles = false; // takes doubles whatever its width
    // What Finish hands back; 0 plays a sink that accepts its frames but fails on completion.
    int finishResult = 1;
    int finished = 0;
};

// A stereo source of doubles given by a function of the frame (silence outside 0 .. length).
class FunctionSource : public AudioSource {
public:
    FunctionSource(int rate, int64_t length, std::function<double(int64_t frame, int channel)> f)
        : m_length(length), m_f(std::move(f))
    {
        m_sampleRate = rate;
        m_channels = 2;
    }
    // Always delivers the full count, with silence past the end, and leaves no trace in reads.
    // ReadDouble differs on both points.
    uint64_t Read(int16_t* buffer, uint64_t frames, int64_t position) override
    {
        for (uint64_t i = 0; i < frames * 2; ++i)
            buffer[i] = int16_t(Value(position + int64_t(i / 2), int(i % 2)) * 32767);
        return frames;
    }
    uint64_t ReadDouble(double* buffer, uint64_t frames, int64_t position) override
    {
        reads.push_back({position, frames});
        // Has to come before the subtraction below: past the end the difference would be negative
        // and turn into a huge unsigned count.
        if (position >= m_length)
            return 0;
        // Cuts the read at the end of the source: with a length of 100000, a request for 1000
        // frames at 99500 yields 500. A negative position is served too, and Value makes the
        // frames before 0 silent.
        const uint64_t n = std::min<uint64_t>(frames, uint64_t(m_length - position));
        for (uint64_t i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
                buffer[2 * i + uint64_t(c)] = Value(position + int64_t(i), c);
        return n;
    }
    double Value(int64_t frame, int channel) const
    {
        return frame >= 0 && frame < m_length ? m_f(frame, channel) : 0.0;
    }

    struct ReadCall {
        int64_t position;
        uint64_t frames;
    };
    // ReadDouble requests in call order, with the count asked for rather than the count delivered.
    std::vector<ReadCall> reads;

private:
    int64_t m_length;
    std::function<double(int64_t, int)> m_f;
};

// Every channel carries the same sine, starting at phase zero on frame 0. The ideal converted
// signal is therefore the same formula with the output rate put in.
std::vector<float> SineFrames(double frequency, double rate, double amplitude, int64_t frames, int channels)
{
    std::vector<float> v(size_t(frames * channels));
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[size_t(i * channels + c)] = float(amplitude * std::sin(2 * M_PI * frequency * double(i) / rate));
    return v;
}

// Pushes float frames in pieces of the given size.
void Push(Resampler& r, const std::vector<float>& frames, int channels, int64_t piece)
{
    const int64_t total = int64_t(frames.size()) / channels;
    // The offset doubles as the input position, so the calls form one unbroken stream from 0, and
    // the last piece may be shorter. A failed ASSERT here leaves only this helper; the calling
    // test carries on.
    for (int64_t at = 0; at < total; at += piece) {
        const int64_t n = std::min(piece, total - at);
        ASSERT_EQ(r.WriteNative(frames.data() + at * channels, uint64_t(n), at), uint64_t(n));
    }
}

} // namespace

// The rate pair picks the filter. 48000 to 44100 reduces to 160/147, so 147 phases hit each output
// instant exactly and nothing is interpolated; the cases with 128 phases blend neighbouring ones
// instead. A falling rate also lowers the cutoff: 1 / (48000 / 44100 * 1.2) = 0.765625, while
// equal or rising rates keep 1.
TEST(Resampler, SettingsOfEachRatePair)
{
    const struct {
        int in, out;
        // With false, the falling rates here get a longer filter, 28 zero crossings instead of 20.
        // The rising pair 22050 to 44100 stays at 20 even so.
        bool keep;
        int zeroCrossings, phases;
        bool interpolate;
        double scale;
    } cases[] = {
        {48000, 44100, true, 20, 147, false, 1.0 / (48000.0 / 44100 * 1.2)},
        {44100, 48000, true, 20, 160, false, 1.0},
        {96000, 44100, false, 28, 128, true, 1.0 / (96000.0 / 44100 * 1.2)},
        {96000, 44100, true, 20, 128, true, 1.0 / (96000.0 / 44100 * 1.2)},
        {32000, 16000, false, 28, 128, true, 1.0 / (2.0 * 1.03)},
        {22050, 44100, false, 20, 128, true, 1.0},
        {44100, 44100, true, 20, 128, true, 1.0},
    };
    for (const auto& c : cases) {
        Resampler r(c.in, c.out, 32, c.keep, true);
        EXPECT_EQ(r.GetZeroCrossings(), c.zeroCrossings) << c.in << " -> " << c.out;
        EXPECT_EQ(r.GetTaps(), 2 * c.zeroCrossings + 1);
        EXPECT_EQ(r.GetPhases(), c.phases) << c.in << " -> " << c.out;
        EXPECT_EQ(r.IsInterpolating(), c.interpolate) << c.in << " -> " << c.out;
        EXPECT_NEAR(r.GetFilterScale(), c.scale, 1e-15) << c.in << " -> " << c.out;
        // The table: 1 (times the scale) at the instant, the window's zero at the far end.
        const double* t = r.GetFilterTable();
        EXPECT_NEAR(t[0], c.scale, 1e-6);
        // Entry m * phases lies m input frames from the centre. For the first case the far end is
        // entry 20 * 147 = 2940.
        EXPECT_NEAR(t[c.zeroCrossings * c.phases], 0.0, 1e-4);
        if (c.scale == 1.0) { // zero crossings of the sinc on whole input frames
            EXPECT_NEAR(t[3 * c.phases], 0.0, 1e-15);
        }
    }
}

TEST(Resampler, SinkHoldsBackTheLastFramesUntilFinish)
{
    // The filter looks 20 zero crossings ahead: stereo frame 980 uses input up to frame 999, the
    // last one pushed, so 981 frames come out. Finish adds as many silent frames as there are
    // taps, and 981 + 41 = 1022. Mono stops one frame earlier in both counts.
    const struct { int channels; int64_t written, total; } cases[] = {
        {2, 981, 1022}, // frames 0 to 980, then the flush
        {1, 980, 1021},
    };
    for (const auto& c : cases) {
        Resampler r(44100, 44100, 32, true, true);
        auto* sink = new CaptureSink(c.channels, 4, 44100);
        r.SetSink(sink);
        Push(r, SineFrames(1000, 44100, 0.5, 1000, c.channels), c.channels, 1000);
        EXPECT_EQ(sink->Frames(), c.written) << c.channels;
        EXPECT_EQ(r.GetOutputPosition(), c.written);
        // Counts the frames taken in, not those already filtered, so it reads 1000 while the
        // output is still behind.
        EXPECT_EQ(r.GetInputPosition(), 1000);
        EXPECT_EQ(r.Finish(), 1);
        EXPECT_EQ(sink->Frames(), c.total) << c.channels;
        EXPECT_EQ(sink->finished, 1);
        // At equal rates the output is the input.
        const std::vector<float> in = SineFrames(1000, 44100, 0.5, 1000, c.channels);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_NEAR(sink->values[i], in[i], 1e-6) << i;
        for (size_t i = in.size(); i < sink->values.size(); ++i)
            ASSERT_NEAR(sink->values[i], 0.0, 1e-6) << i;
        // Positions are contiguous output frames.
        EXPECT_EQ(sink->positions.front(), 0);
        // The flush arrives as a single write that starts exactly where the pushed output ended.
        EXPECT_EQ(sink->positions.back(), c.written);
    }
}

TEST(Resampler, SineKeepsItsFrequencyAndLevel)
{
    // Output frame n is input instant n * ratio, with no delay: the output is the ideal sine at
    // the output rate.
    const struct { int in, out, channels; double tolerance; } cases[] = {
        {48000, 44100, 2, 1e-4},
        {44100, 48000, 2, 1e-4},
        {48000, 44100, 1, 1e-4},
        {44100, 32000, 2, 2e-4}, // interpolated phases
        {22050, 48000, 1, 2e-4},
    };
    for (const auto& c : cases) {
        Resampler r(c.in, c.out, 32, true, true);
        auto* sink = new CaptureSink(c.channels, 4, c.out);
        r.SetSink(sink);
        Push(r, SineFrames(1000, c.in, 0.5, c.in, c.channels), c.channels, 4096);
        r.Finish();
        // 41 flushed frames less the 20 held back leave 21 extra input frames. For 48000 to 44100
        // that makes 44100 + 19.3 output frames; the margin of 2 takes in rounding and the frame
        // that mono stops short.
        const int64_t frames = sink->Frames();
        // One second, plus the flush of taps input frames less the frames held back.
        EXPECT_NEAR(double(frames), c.out * (1.0 + 21.0 / c.in), 2) << c.in << " -> " << c.out;
        double worst = 0;
        // Near both ends the filter reaches into the silence around the signal, so the output
        // there is not the ideal sine and is left out.
        for (int64_t n = 100; n < frames - 200; ++n) {
            const double ideal = 0.5 * std::sin(2 * M_PI * 1000 * double(n) / c.out);
            for (int ch = 0; ch < c.channels; ++ch)
                worst = std::max(worst, std::fabs(sink->values[size_t(n * c.channels + ch)] - ideal));
        }
        EXPECT_LT(worst, c.tolerance) << c.in << " -> " << c.out << " channels " << c.channels;
    }
}

TEST(Resampler, OutputDoesNotDependOnHowInputIsPushed)
{
    const std::vector<float> in = SineFrames(3456, 48000, 0.7, 20000, 2);
    std::vector<double> reference;
    // The single push of all 20000 frames comes first and becomes the reference. Pushing one frame
    // at a time then gives many calls that cannot complete an output frame yet. The comparison is
    // exact, so history and phase have to carry over between pushes without any rounding of their
    // own.
    for (int64_t piece : {int64_t(20000), int64_t(1), int64_t(7), int64_t(1000), int64_t(4096)}) {
        Resampler r(48000, 44100, 32, true, true);
        auto* sink = new CaptureSink(2, 4, 44100);
        r.SetSink(sink);
        Push(r, in, 2, piece);
        r.Finish();
        if (reference.empty())
            reference = sink->values;
        else
            EXPECT_EQ(sink->values, reference) << piece;
    }
}

TEST(Resampler, InputFormatsAndStride)
{
    // A constant of about 0.5 in each format, at equal rates (the output is the input).
    const uint8_t u8[] = {192, 192};
    const int16_t s16[] = {16384, 16384};
    // Lowest byte first: 0x400000 is 4194304, about half of 8388607.
    const uint8_t s24[] = {0x00, 0x00, 0x40, 0x00, 0x00, 0x40};
    const float f32[] = {0.25f, 0.25f}; // with gain 2
    const int32_t i32[] = {1073741824, 1073741824};
    const double f64[] = {0.25, 0.25}; // with gain 2
    const struct {
        const char* name;
        int bits;
        // Separates the two 32-bit formats. 64 bits means double even though the flag is false
        // there.
        bool isFloat;
        double gain;
        const void* frame;
        size_t frameBytes;
        double expected;
    } cases[] = {
        {"8-bit", 8, false, 1, u8, 1, 64 / 127.0},
        {"16-bit", 16, false, 1, s16, 2, 16384 / 32767.0},
        {"24-bit", 24, false, 1, s24, 3, 4194304 / 8388607.0},
        {"float", 32, true, 2, f32, 4, 0.5},
        {"32-bit", 32, false, 1, i32, 4, 1073741824 / 2147483647.0},
        {"double", 64, false, 2, f64, 8, 0.5},
    };
    for (const auto& c : cases) {
        Resampler r(44100, 44100, c.bits, true, c.isFloat, c.gain);
        auto* sink = new CaptureSink(1, 4, 44100);
        r.SetSink(sink);
        std::vector<uint8_t> input;
        for (int i = 0; i < 200; ++i)
            input.insert(input.end(), static_cast<const uint8_t*>(c.frame), static_cast<const uint8_t*>(c.frame) + c.frameBytes);
        ASSERT_EQ(r.WriteNative(input.data(), 200, 0), 200u) << c.name;
        ASSERT_GT(sink->Frames(), 150);
        // Frame 100 is more than 20 frames from either end of the input, so its filter covers
        // nothing but the constant.
        EXPECT_NEAR(sink->values[100], c.expected, 1e-6) << c.name;
    }

    // Stereo float taken from frames of four samples.
    Resampler r(44100, 44100, 32, true, true);
    auto* sink = new CaptureSink(2, 4, 44100);
    r.SetSink(sink);
    // The stride counts samples, not bytes. Two of every four samples are used, and 0.9 in the
    // others would show at once if the step were wrong. Indices 200 and 201 below are left and
    // right of frame 100.
    r.SetInputStride(4);
    std::vector<float> wide;
    for (int i = 0; i < 200; ++i)
        wide.insert(wide.end(), {0.25f, -0.5f, 0.9f, 0.9f});
    ASSERT_EQ(r.WriteInterleaved(wide.data(), 200, 0), 200u);
    EXPECT_NEAR(sink->values[200], 0.25, 1e-6);
    EXPECT_NEAR(sink->values[201], -0.5, 1e-6);
}

TEST(Resampler, IntegerOutputDitherZeroAndClamping)
{
    const struct { int width; int32_t full; } cases[] = {{2, 32767}, {3, 8388607}};
    for (const auto& c : cases) {
        // Silence is written as zeros, without dither.
        {
            Resampler r(48000, 44100, 64);
            auto* sink = new CaptureSink(2, c.width, 44100);
            r.SetSink(sink);
            std::vector<double> zeros(2 * 5000, 0.0);
            ASSERT_EQ(r.WriteNative(zeros.data(), 5000, 0), 5000u);
            ASSERT_FALSE(sink->ints.empty());
            for (int32_t v : sink->ints)
                ASSERT_EQ(v, 0) << c.width;
        }
        // Above full scale: clamped to the largest value; a quiet signal is dithered.
        {
            Resampler r(44100, 44100, 64, true, false, 1.0);
            auto* sink = new CaptureSink(1, c.width, 44100);
            r.SetSink(sink);
            // 1.2 must end at the limit in every sample. 0.5 / full is half of one output step,
            // the point where added dither decides between neighbouring codes.
            std::vector<double> loud(300, 1.2), quiet(300, 0.5 / c.full);
            ASSERT_EQ(r.WriteNative(loud.data(), 300, 0), 300u);
            for (size_t i = 10; i < 250; ++i)
                ASSERT_EQ(sink->ints[i], c.full) << c.width;
            std::vector<double> negative(300, -1.5);
            sink->ints.clear();
            ASSERT_EQ(r.WriteNative(negative.data(), 300, 300), 300u);
            // Since ints was cleared, i counts from this push, whose first 20 samples are still
            // the held-back end of the loud block; starting at 100 passes them. The lower limit
            // reaches one code further than the upper one: -32768 against 32767 for width 2.
            for (size_t i = 100; i < 250; ++i)
                ASSERT_EQ(sink->ints[i], -c.full - 1) << c.width;
            sink->ints.clear();
            ASSERT_EQ(r.WriteNative(quiet.data(), 300, 600), 300u);
            bool varied = false;
            for (size_t i = 100; i < 250; ++i)
                varied = varied || sink->ints[i] != sink->ints[100];
            EXPECT_TRUE(varied) << "half a step, undithered, would always round to 1; width " << c.width;
        }
    }
}

TEST(Resampler, WriteFillsGapsWithSilenceInPieces)
{
    // Logs each call of the virtual WriteNative before passing it on, which makes visible how
    // Write splits its work. A null data pointer stands for silence.
    class Recording : public Resampler {
    public:
        using Resampler::Resampler;
        uint64_t WriteNative(const void* data, uint64_t frames, int64_t position) override
        {
            calls.push_back({data == nullptr, frames, position});
            return Resampler::WriteNative(data, frames, position);
        }
        struct Call {
            bool silence;
            uint64_t frames;
            int64_t position;
        };
        std::vector<Call> calls;
    };
    Recording r(48000, 44100, 64);
    r.SetSink(new CaptureSink(1, 4, 44100));
    std::vector<double> data(100, 0.25);
    ASSERT_EQ(r.Write(data.data(), 100, 0, 1), 100u);
    // Frames 100 to 3099 are missing, 3000 in all. Write fills them with 1024 + 1024 + 952 silent
    // frames before sending the data, so this one call adds four entries to the log; the second
    // silent piece starts at 100 + 1024 = 1124.
    ASSERT_EQ(r.Write(data.data(), 100, 3100, 1), 100u);
    ASSERT_EQ(r.calls.size(), 5u);
    const uint64_t pieces[] = {1024, 1024, 952};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(r.calls[size_t(i + 1)].silence);
        EXPECT_EQ(r.calls[size_t(i + 1)].frames, pieces[i]);
    }
    EXPECT_EQ(r.calls[2].position, 1124);
    EXPECT_FALSE(r.calls[4].silence);
    EXPECT_EQ(r.calls[4].position, 3100);
    EXPECT_EQ(r.GetInputPosition(), 3200);

    // Too many frames at once, doubles into a 16-bit resampler, a refusing sink: failures.
    EXPECT_EQ(r.WriteNative(nullptr, 2147483647u, 3200), 0u);
    Resampler narrow(48000, 44100, 16);
    narrow.SetSink(new CaptureSink(1, 2, 44100));
    EXPECT_EQ(narrow.Write(data.data(), 100, 0, 1), 0u);
    Resampler refused(48000, 44100, 64);
    auto* sink = new CaptureSink(1, 4, 44100);
    // 100 input frames exceed the 20 held back, so output is due, the sink is called, and its 0
    // becomes the result of the push.
    sink->refuse = true;
    refused.SetSink(sink);
    EXPECT_EQ(refused.WriteNative(data.data(), 100, 0), 0u);
}

TEST(Resampler, FinishReportsTheDownstreamsResult)
{
    // A writer that fails only when it completes its file fails the resampler's Finish; without
    // a downstream sink (a caller's buffer) Finish succeeds.
    for (int result : { 1, 0 }) {
        Resampler r(44100, 48000, 64, true, true);
        auto* sink = new CaptureSink(2, 2, 48000);
        sink->finishResult = result;
        r.SetSink(sink);
        std::vector<double> data(2 * 1000, 0.25);
        // The push has to succeed in both rounds, so that the failure reported afterwards can only
        // come from the sink's Finish.
        ASSERT_EQ(r.WriteNative(data.data(), 1000, 0), 1000u);
        EXPECT_EQ(r.Finish(), result);
        EXPECT_EQ(sink->finished, 1);
    }
    Resampler buffered(44100, 44100, 16);
    // Far more room than a flush of 41 frames needs, so a full buffer cannot be what decides the
    // result.
    std::vector<int16_t> buffer(2 * 400, 0);
    buffered.SetOutputBuffer(buffer.data(), 400, 2);
    EXPECT_EQ(buffered.Finish(), 1);
}

TEST(Resampler, DoubleOutputForWritersThatConvertThemselves)
{
    // A 24-bit writer that takes doubles gets the converted frames as doubles, at the level and
    // frequency of the input, not packed 24-bit samples read as doubles.
    const std::vector<float> in = SineFrames(1000, 44100, 0.5, 44100, 2);
    Resampler r(44100, 48000, 32, true, true);
    auto* sink = new CaptureSink(2, 3, 48000);
    sink->doubles = true;
    r.SetSink(sink);
    // Replaces the packing that the sink's width of 3 would otherwise select. It is set before the
    // first push, so no block goes out in the other form.
    r.SetDoubleOutput(true);
    Push(r, in, 2, 4096);
    EXPECT_EQ(r.Finish(), 1);
    const int64_t frames = sink->Frames();
    // Again 21 extra input frames: 48000 + 48000 * 21 / 44100 is about 48022.9.
    EXPECT_NEAR(double(frames), 48000 * (1.0 + 21.0 / 44100), 2);
    double worst = 0;
    for (int64_t n = 100; n < frames - 200; ++n) {
        const double ideal = 0.5 * std::sin(2 * M_PI * 1000 * double(n) / 48000);
        for (int ch = 0; ch < 2; ++ch)
            worst = std::max(worst, std::fabs(sink->values[size_t(n * 2 + ch)] - ideal));
    }
    EXPECT_LT(worst, 1e-4);
}

TEST(Resampler, CallerBufferAndDetachedSink)
{
    // Mono output into a caller's 16-bit buffer, each sample written twice.
    Resampler r(44100, 44100, 16);
    // Room for 400 output frames with each sample stored twice: frame i sits at 2 * i and 2 * i +
    // 1.
    std::vector<int16_t> buffer(2 * 400, 0);
    r.SetOutputBuffer(buffer.data(), 400, 2);
    std::vector<int16_t> in(300, 8000);
    ASSERT_EQ(r.WriteNative(in.data(), 300, 0), 300u);
    EXPECT_EQ(r.GetOutputPosition(), 280); // mono stops one frame before stereo
    for (int i = 50; i < 250; ++i) {
        EXPECT_NEAR(buffer[size_t(2 * i)], 8000, 1);
        EXPECT_EQ(buffer[size_t(2 * i)], buffer[size_t(2 * i + 1)]);
    }
    // A buffer too small for a push is a failure, not a silent loss.
    r.SetOutputBuffer(buffer.data(), 10, 2);
    // Some 300 output frames are due against room for 10, and the call answers 0 rather than a
    // partial count.
    EXPECT_EQ(r.WriteNative(in.data(), 300, 300), 0u);

    // A detached sink survives the resampler.
    auto* sink = new CaptureSink(2, 4, 48000);
    {
        Resampler owner(44100, 48000, 32, true, true);
        owner.SetSink(sink);
        // Setting null releases the old sink without deleting it. Ownership is back with the test,
        // which therefore deletes it at the end.
        owner.SetSink(nullptr);
        EXPECT_EQ(owner.GetSink(), nullptr);
    }
    EXPECT_EQ(sink->Finish(), 1);
    delete sink;
}

TEST(Resampler, ReaderContinuesSeamlesslyAndJumpsWithSilentContext)
{
    auto sine = [](int64_t f, int c) { return 0.8 * std::sin(0.01 * double(f) + c); };
    FunctionSource source(48000, 200000, sine);
    // One long read against reads in blocks of assorted sizes.
    for (double speed : {1.0, 1.5, 0.75}) {
        Resampler whole(&source);
        whole.SetSpeed(speed);
        std::vector<double> expected(2 * 3000);
        ASSERT_EQ(whole.ReadBlockDouble(expected.data(), 3000, 1000), 3000);
        Resampler pieces(&source);
        pieces.SetSpeed(speed);
        std::vector<double> got(2 * 3000);
        int64_t position = 1000;
        // The sizes run 1, 4, 13, 40, 121, 364, 1093, and then the 1364 frames that remain of
        // 3000.
        for (int64_t done = 0, size = 1, n = 0; done < 3000; done += n, size = size * 3 + 1) {
            n = std::min<int64_t>(size, 3000 - done);
            ASSERT_EQ(pieces.ReadBlockDouble(got.data() + 2 * done, n, position), n);
            // Handing back the position the resampler reports is what makes the next read a
            // continuation. A read from elsewhere counts as a jump and loses the history.
            position = pieces.GetInputPosition();
        }
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], expected[i], 1e-12) << speed << " at " << i;
        EXPECT_EQ(pieces.GetInputPosition(), whole.GetInputPosition());
        // The position is derived from a whole number of output frames, not by adding up input
        // frames. At speed 0.75, 1000 becomes output frame 1333, and (1333 + 3000) * 0.75 =
        // 3249.75 is cut to 3249, where plain addition would give 3250.
        EXPECT_EQ(whole.GetInputPosition(), int64_t(double(int64_t(1000 / speed + 0.5) + 3000) * speed));
    }

    // A jump: the first frame is the input frame there, filtered with silence on the left.
    Resampler r(&source);
    r.SetSpeed(1.5);
    std::vector<double> out(2 * 64);
    ASSERT_EQ(r.ReadBlockDouble(out.data(), 64, 100), 64);
    // Nothing read near frame 100 may leak into this block. 3000 / 1.5 is the whole output frame
    // 2000, so the first sample falls exactly on input frame 3000, at phase 0.
    ASSERT_EQ(r.ReadBlockDouble(out.data(), 64, 3000), 64);
    const double* t = r.GetFilterTable();
    const int zc = r.GetZeroCrossings(), phases = r.GetPhases();
    for (int c = 0; c < 2; ++c) {
        // The sum has the centre and the right side only, because the left side is silence after a
        // jump. Above unit speed the cutoff is lowered, so the entries at whole input frames are
        // not the zeros they are at scale 1, and a stale left side would change the result.
        double expected = t[0] * source.Value(3000, c);
        for (int m = 1; m < zc; ++m)
            expected += t[m * phases] * source.Value(3000 + m, c);
        EXPECT_NEAR(out[size_t(c)], expected, 1e-12);
    }
}

TEST(Resampler, ReaderSpeedChangesAndReverse)
{
    // Opposite signs keep the channels apart. The ramp drops back at multiples of 10000, and the
    // ranges compared below stay clear of those.
    auto ramp = [](int64_t f, int c) { return (c ? -1.0 : 1.0) * double(f % 10000) / 20000.0; };
    FunctionSource source(44100, 100000, ramp);
    Resampler r(&source);
    r.SetSpeed(-1.0);
    EXPECT_TRUE(r.IsReverse());
    // The ratio carries the size of the speed only; the direction is kept separately.
    EXPECT_EQ(r.GetRatio(), 1.0);
    std::vector<float> out(2 * 256);
    int64_t position = 5000;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(r.ReadBlock(out.data(), 256, position), 256);
        // The position is a boundary between frames: reading backwards from 5000 gives frames 4999
        // down to 4744, and 4744 is then the next position, so no frame is repeated or left out.
        EXPECT_EQ(r.GetInputPosition(), position - 256);
        // Backwards frame by frame: at unit speed the filter passes the frames through.
        for (int n = 0; n < 256; ++n)
            ASSERT_NEAR(out[size_t(2 * n)], ramp(position - 1 - n, 0), 1e-6) << i << " " << n;
        position = r.GetInputPosition();
    }
    // The input position never goes below 0.
    ASSERT_EQ(r.ReadBlock(out.data(), 256, 100), 256);
    // Only 100 frames lie before this position, yet the full block of 256 is returned, and the
    // position stops at 0 instead of reaching -156.
    EXPECT_EQ(r.GetInputPosition(), 0);
    ASSERT_EQ(r.ReadBlock(out.data(), 256, 0), 256);
    EXPECT_EQ(r.GetInputPosition(), 0);

    // Forward again from a continuous position: the frames continue without a jump.
    r.SetSpeed(-1.0);
    position = 6000;
    ASSERT_EQ(r.ReadBlock(out.data(), 100, position), 100);
    position = r.GetInputPosition();
    // The reverse read ended with frame 5900 and left the position at 5900. After the turn that
    // same frame comes out first, followed by 5901 and so on.
    r.SetSpeed(1.0);
    ASSERT_EQ(r.ReadBlock(out.data(), 100, position), 100);
    for (int n = 0; n < 100; ++n)
        ASSERT_NEAR(out[size_t(2 * n)], ramp(position + n, 0), 1e-6) << n;

    // A reader without an output rate above unit speed cuts off at 1.03 times the ratio.
    r.SetSpeed(2.0);
    ASSERT_EQ(r.ReadBlock(out.data(), 100, 1000), 100);
    EXPECT_NEAR(r.GetFilterScale(), 1.0 / (2.0 * 1.03), 1e-15);
    EXPECT_EQ(r.GetZeroCrossings(), 16);
    EXPECT_EQ(r.GetPhases(), 128);
    // False as the second argument asks for the longer filter when reading above unit speed: 24
    // zero crossings, where the reader above had 16.
    Resampler widened(&source, false);
    widened.SetSpeed(2.5);
    ASSERT_EQ(widened.ReadBlock(out.data(), 100, 1000), 100);
    EXPECT_EQ(widened.GetZeroCrossings(), 24);
}

TEST(Resampler, ReadBlockClampsAndReadBlockDoubleDoesNot)
{
    // A full-scale square wave overshoots once it is band-limited.
    auto square = [](int64_t f, int) { return (f / 50) % 2 ? -1.0 : 1.0; };
    FunctionSource source(48000, 100000, square);
    // Two readers on one source, because each keeps its own position and history. The third
    // argument is the output rate, so 48000 is converted down to 44100 and the edges every 50
    // frames are smoothed by the filter.
    Resampler clamped(&source, true, 44100), raw(&source, true, 44100);
    std::vector<float> f(2 * 4000);
    std::vector<double> d(2 * 4000);
    ASSERT_EQ(clamped.ReadBlock(f.data(), 4000, 0), 4000);
    ASSERT_EQ(raw.ReadBlockDouble(d.data(), 4000, 0), 4000);
    double maxF = 0, maxD = 0;
    for (float v : f)
        maxF = std::max(maxF, double(std::fabs(v)));
    for (double v : d)
        maxD = std::max(maxD, std::fabs(v));
    EXPECT_LE(maxF, 1.0);
    // Reaching exactly 1.0 shows that the limit was really hit; the double peak above 1 shows that
    // the same signal goes past it when left alone.
    EXPECT_EQ(maxF, 1.0);
    EXPECT_GT(maxD, 1.0);
}

TEST(Resampler, BlockReaderReadsWholeBlocksOnly)
{
    auto sine = [](int64_t f, int c) { return 0.5 * std::sin(0.003 * double(f) + c); };
    FunctionSource blocked(48000, 100000, sine), plain(48000, 100000, sine);
    // The last argument makes the first reader ask its source for blocks of 1000 frames. 700
    // output frames use up about 700 * 160 / 147 = 762 input frames, so what is left of a block
    // has to be kept for the next read, and the output must still match the plain reader.
    Resampler a(&blocked, true, 44100, 1000), b(&plain, true, 44100);
    std::vector<double> x(2 * 700), y(2 * 700);
    int64_t pa = 500, pb = 500;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(a.ReadBlockDouble(x.data(), 700, pa), 700);
        ASSERT_EQ(b.ReadBlockDouble(y.data(), 700, pb), 700);
        for (size_t j = 0; j < x.size(); ++j)
            ASSERT_NEAR(x[j], y[j], 1e-12) << i << " " << j;
        pa = a.GetInputPosition();
        pb = b.GetInputPosition();
    }
    ASSERT_FALSE(blocked.reads.empty());
    // The starting point is taken from the first request; what matters is that each later block
    // begins where the one before it ended, with no gap and no overlap.
    int64_t expected = blocked.reads.front().position;
    for (const auto& call : blocked.reads) {
        EXPECT_EQ(call.frames, 1000u);
        EXPECT_EQ(call.position, expected);
        expected += 1000;
    }
}

TEST(Resampler, KernelsOfEveryInstructionSetAgree)
{
    // Random rows and history planes; every channel form, exact and interpolated timelines,
    // unrolled and general row lengths.
    uint32_t seed = 1;
    auto random = [&] {
        // The fixed seed and 32-bit wraparound repeat the same numbers on every run. The top 24
        // bits are mapped to -0.5 up to just below 0.5. Because seed is captured by reference, the
        // sequence moves on and each row length gets new data.
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24) - 0.5;
    };
    for (int zc : {20, 16, 28}) {
        const int phases = 147, length = 2 * zc;
        // One row more than there are phases: an instant in the last phase, row 146, is blended
        // with row 147.
        std::vector<double> rows(size_t((phases + 1) * length));
        // The first entry of each row stays 0, so the outermost frame on the left adds nothing to
        // any sum.
        for (int p = 0; p <= phases; ++p)
            for (int j = 1; j < length; ++j)
                rows[size_t(p * length + j)] = random();
        const int64_t stride = 3000;
        std::vector<double> history(size_t(3 * stride));
        for (double& v : history)
            v = random();
        for (int channels : {1, 2, 3}) {
            for (bool exact : {true, false}) {
                ResamplerKernelJob job;
                job.rows = rows.data();
                job.rowLength = length;
                job.zeroCrossings = zc;
                job.phases = phases;
                job.history = history.data();
                // Each channel has its own plane, channel c starting at c * 3000, while the output
                // is interleaved by frame.
                job.planeStride = stride;
                job.channels = channels;
                job.validFrames = stride;
                job.exact = exact;
                job.step = 160;
                job.ratio = exact ? 160.0 / 147.0 : 1.0371;
                job.interpolate = !exact;
                // Starting at output frame 30 keeps the filter inside the plane: the first instant
                // is input frame 32 or 31, and the longest row begins 28 frames before it. The
                // last instant lies near frame 575, far from the end at 3000.
                job.first = 30;
                job.count = 500;
                // The reference: the sum written out plainly.
                std::vector<double> reference(size_t(500 * channels)), out(reference.size());
                for (int64_t n = 0; n < 500; ++n) {
                    int64_t k;
                    double f;
                    if (exact) {
                        // Whole-number form of the instant: for n = 0, 30 * 160 = 4800 is 32 * 147
                        // + 96, so input frame 32 and row 96. The fraction g is then 0 and the
                        // second row drops out.
                        k = (30 + n) * 160 / phases;
                        f = double((30 + n) * 160 % phases);
                    } else {
                        // For n = 0, 30 * 1.0371 = 31.113: input frame 31 and f = 147 * 0.113 =
                        // 16.611, so row 16 is blended with row 17 at a weight of 0.611.
                        const double t = double(30 + n) * job.ratio;
                        k = int64_t(t);
                        f = phases * (t - double(k));
                    }
                    const int row = int(f);
                    const double g = f - row;
                    for (int c = 0; c < channels; ++c) {
                        double y0 = 0, y1 = 0;
                        for (int j = 0; j < length; ++j) {
                            // A row spans input frames k - zc to k + zc - 1, the same reach that
                            // makes the pushing side hold frames back.
                            const double x = history[size_t(c * stride + k - zc + j)];
                            y0 += rows[size_t(row * length + j)] * x;
                            y1 += rows[size_t((row + 1) * length + j)] * x;
                        }
                        reference[size_t(n * channels + c)] = (1 - g) * y0 + g * y1;
                    }
                }
                for (const char* set : {"sse2", "avx2", "avx512"}) {
                    // A null kernel is passed over, so the sets compared depend on which ones
                    // GetResamplerKernel provides.
                    ResamplerKernel kernel = GetResamplerKernel(set);
                    if (!kernel)
                        continue;
                    job.out = out.data();
                    ASSERT_EQ(kernel(job), 500);
                    // Kernels may add the products in another order than the plain loop, which
                    // changes the last bits; hence a tolerance and not equality.
                    for (size_t i = 0; i < out.size(); ++i)
                        ASSERT_NEAR(out[i], reference[i], 1e-12) << set << " zc " << zc << " channels " << channels << " at " << i;
                }
            }
        }
    }
}

namespace {

struct PeakCall {
    uint64_t frames;
    int channels;
    int64_t position;
    void* cookie;
    int format;
};
// Global because the hook is a plain function pointer, and a lambda that captured a local vector
// could not be converted to one. It is emptied before each case.
std::vector<PeakCall> g_peaks;

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    // Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty vector,
    // which the size checks in the test turn into a failure.
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), f)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

} // namespace

TEST(Resampler, WritesIntoATargetFile)
{
    SampleRateScope rate(44100);
    TempDir dir;
    auto& hooks = GetAudioFileHooks();
    // The hooks are shared beyond this test, so the previous one is remembered and put back once
    // the cases are done.
    auto* const oldPeaks = hooks.AddWrittenData;
    hooks.AddWrittenData = [](const void*, uint64_t frames, int channels, int64_t position, AudioFile*, void* cookie,
                              int format) { g_peaks.push_back({frames, channels, position, cookie, format}); };
    const struct { uint32_t channels, width; double tolerance; int format; } cases[] = {
        {2, 2, 3.0 / 32767, 16}, {1, 2, 3.0 / 32767, 16}, {2, 3, 1e-4, 3}, {1, 4, 1e-4, 4},
    };
    for (const auto& c : cases) {
        const std::string path = dir.File("out.wav");
        g_peaks.clear();
        int64_t produced = 0;
        {
            // Declared before the resampler that points to it, so it is destroyed after it. Both
            // are gone by the end of the block, before the path is opened for reading.
            AudioFile file(UString(path.c_str()), 0, false, c.channels, 44100, c.width);
            ASSERT_TRUE(file.IsOK());
            Resampler r(48000, 44100, 32, true, true);
            // 77 is the tag that has to reach the hook as its cookie; false leaves the samples in
            // their normal byte order.
            r.SetSource(&file, 77, false, 0);
            EXPECT_EQ(r.GetChannels(), int(c.channels));
            EXPECT_EQ(r.GetOutputRate(), 44100);
            EXPECT_EQ(r.GetPhases(), 147);
            Push(r, SineFrames(1000, 48000, 0.5, 48000, int(c.channels)), int(c.channels), 5000);
            EXPECT_EQ(r.Finish(), 1);
            // Taken after Finish, so that the flushed frames are included.
            produced = r.GetOutputPosition();
        }
        // Every written piece went to the peak cache with the tag.
        uint64_t peakFrames = 0;
        for (const PeakCall& call : g_peaks) {
            // Each call must start at the number of frames reported so far, which rules out pieces
            // that are missing, repeated or out of order, the flush included.
            EXPECT_EQ(call.position, int64_t(peakFrames));
            EXPECT_EQ(call.cookie, reinterpret_cast<void*>(uintptr_t(77)));
            EXPECT_EQ(call.format, c.format);
            EXPECT_EQ(call.channels, int(c.channels));
            peakFrames += call.frames;
        }
        EXPECT_EQ(int64_t(peakFrames), produced);

        // Opened with two channels whatever the file holds. A mono file then comes back in both
        // slots, and one comparison serves all cases.
        AudioFile reader(UString(path.c_str()), 0, 2);
        ASSERT_TRUE(reader.IsReadable()) << c.channels << "x" << c.width;
        ASSERT_EQ(int64_t(reader.GetFrameCount()), produced);
        std::vector<double> back(size_t(produced) * 2);
        ASSERT_EQ(int64_t(reader.ReadDouble(back.data(), uint64_t(produced), 0)), produced);
        double worst = 0;
        for (int64_t n = 100; n < 44000; ++n) {
            const double ideal = 0.5 * std::sin(2 * M_PI * 1000 * double(n) / 44100);
            worst = std::max({worst, std::fabs(back[size_t(2 * n)] - ideal), std::fabs(back[size_t(2 * n + 1)] - ideal)});
        }
        EXPECT_LT(worst, c.tolerance) << c.channels << "x" << c.width;
    }
    hooks.AddWrittenData = oldPeaks;

    // Big-endian 16-bit output: the same samples with their bytes swapped.
    std::vector<uint8_t> plain, swapped;
    size_t dataStart = 0;
    // The plain file has to be written first, because the size check in the loop measures both
    // files against it.
    for (bool swap : {false, true}) {
        const std::string path = dir.File(swap ? "swapped.wav" : "plain.wav");
        {
            AudioFile file(UString(path.c_str()), 0, false, 2, 44100, 2);
            Resampler r(48000, 44100, 32, true, true);
            r.SetSource(&file, 0, swap, 0);
            std::srand(5); // the same dither for both
            Push(r, SineFrames(440, 48000, 0.3, 4800, 2), 2, 4800);
            r.Finish();
        }
        (swap ? swapped : plain) = FileBytes(path);
        AudioFile reader(UString(path.c_str()), 0, 2);
        ASSERT_TRUE(reader.IsReadable());
        dataStart = reader.GetDataOffset();
        EXPECT_EQ(dataStart + reader.GetDataSize(), plain.size());
    }
    ASSERT_EQ(plain.size(), swapped.size());
    ASSERT_GT(plain.size(), 8000u);
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + long(dataStart), swapped.begin()));
    size_t differing = 0;
    // The header must be identical in both files; from the data on, each sample's two bytes must
    // have changed places.
    for (size_t i = dataStart; i + 1 < plain.size(); i += 2) {
        EXPECT_EQ(plain[i], swapped[i + 1]);
        EXPECT_EQ(plain[i + 1], swapped[i]);
        // A sample whose two bytes are equal looks the same either way. Only the others prove a
        // swap, so enough of them are required, out of roughly 8800 samples.
        differing += plain[i] != swapped[i];
    }
    EXPECT_GT(differing, 1000u);
}
