// The default reads and writes of the source and sink interfaces.
#include "AudioFiles/Streams/AudioSink.h"
#include "AudioFiles/Streams/AudioSource.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// Records every native write: position, frames and the samples.
class RecordingSink : public AudioSink {
public:
    explicit RecordingSink(int width)
        : AudioSink(width)
    {
    }
    struct Call {
        int64_t position;
        uint64_t frames;
        bool silent;
        std::vector<int16_t> samples;
    };
    uint64_t WriteNative(const void* data, uint64_t frames, int64_t position) override
    {
        // The call counts as silent until a nonzero sample clears the flag, so a write of no
        // frames would count as silent too.
        Call call { position, frames, true, {} };
        const uint64_t count = frames * uint64_t(GetChannels());
        // A sink up to 2 bytes wide gets its native data as int16_t, a wider one as double. The
        // doubles are only checked for silence, so `samples` stays empty for wide sinks.
        if (GetSampleWidth() <= 2) {
            const int16_t* s = static_cast<const int16_t*>(data);
            call.samples.assign(s, s + count);
            for (int16_t v : call.samples)
                call.silent = call.silent && v == 0;
        } else {
            const double* d = static_cast<const double*>(data);
            for (uint64_t i = 0; i < count; ++i)
                call.silent = call.silent && d[i] == 0.0;
        }
        calls.push_back(call);
        // Calls are counted from 1, since this one is already stored. The default 0 therefore
        // fails nothing, and a failed call still shows up in `calls`.
        return failAt == int64_t(calls.size()) ? 0 : frames;
    }
    std::vector<Call> calls;
    int64_t failAt = 0;
};

// Delivers full-scale samples, 32767 on the left and -32768 on the right, whatever position is
// asked for. The available count is a cap on each read and is not used up, so a second read gets
// as many frames as the first.
class ConstantSource : public AudioSource {
public:
    explicit ConstantSource(uint64_t available)
        : m_available(available)
    {
    }
    uint64_t Read(int16_t* buffer, uint64_t frames, int64_t) override
    {
        const int16_t values[] = { 32767, -32768 };
        uint64_t n = std::min(frames, m_available);
        // Two samples per frame: an even index is the left channel, an odd one the right.
        for (uint64_t i = 0; i < n * 2; ++i)
            buffer[i] = values[i % 2];
        return n;
    }

private:
    uint64_t m_available;
};

} // namespace

// The end position starts at 0, so writing 100 frames at 5000 leaves a gap that Write must fill
// through WriteNative before it passes on the data.
TEST(AudioSink, FillsAGapWithSilenceInChunksOf1024Frames)
{
    // Width 2 takes the int16_t path of RecordingSink and width 4 the double path. The chunking
    // must be the same for both.
    for (int width : { 2, 4 }) {
        RecordingSink sink(width);
        std::vector<double> data(200, 0.5);
        EXPECT_EQ(sink.Write(data.data(), 100, 5000, 2), 100u);
        // Four chunks of 1024 and one of 904 make up the 5000 frames before the data.
        ASSERT_EQ(sink.calls.size(), 6u) << width;
        // The chunks must follow on without holes: the last one starts at 4 * 1024 = 4096 and its
        // 904 frames end at 5000, where the data begins.
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(sink.calls[i].position, i * 1024) << width;
            EXPECT_EQ(sink.calls[i].frames, i < 4 ? 1024u : 904u) << width;
            EXPECT_TRUE(sink.calls[i].silent) << width;
        }
        EXPECT_EQ(sink.calls[5].position, 5000);
        EXPECT_EQ(sink.calls[5].frames, 100u);
        EXPECT_FALSE(sink.calls[5].silent);
        // The end lies after the data, 5000 + 100, and decides whether the next write finds a gap.
        EXPECT_EQ(sink.GetEndPosition(), 5100);

        // Writing before the end fills nothing and moves the end back.
        sink.calls.clear();
        EXPECT_EQ(sink.Write(data.data(), 10, 3000, 2), 10u);
        ASSERT_EQ(sink.calls.size(), 1u);
        EXPECT_EQ(sink.calls[0].position, 3000);
        EXPECT_EQ(sink.GetEndPosition(), 3010);
    }
}

// The scale is 32767 in both directions, so -1.0 gives -32767 and -32768 is reached only by
// clamping, as for -1.5. 0.99999 * 32767 is about 32766.67 and loses its fraction, where rounding
// would give 32767.
TEST(AudioSink, ConvertsDoublesTo16BitByTruncation)
{
    const struct {
        double in;
        int16_t out;
    } cases[] = {
        { 1.0, 32767 },
        { -1.0, -32767 },
        { 1.5, 32767 },
        { -1.5, -32768 },
        { 0.99999, 32766 },
        { 0.0, 0 },
    };
    RecordingSink sink(2);
    // With one channel a single double is a whole frame, so each case can be written from the
    // address of its field.
    sink.SetChannels(1);
    for (const auto& c : cases) {
        sink.calls.clear();
        // Writing exactly at the end leaves no gap, so the one recorded call is the converted
        // sample and not silence.
        sink.Write(&c.in, 1, sink.GetEndPosition(), 1);
        ASSERT_EQ(sink.calls.size(), 1u);
        EXPECT_EQ(sink.calls[0].samples.at(0), c.out) << c.in;
    }
}

// The gap of 3000 frames would take chunks of 1024, 1024 and 952. The second one fails, and Write
// returns 0 although the first chunk did reach the sink.
TEST(AudioSink, FailedSilenceIsReportedAsNothingWritten)
{
    RecordingSink sink(2);
    sink.failAt = 2;
    std::vector<double> data(20, 0.25);
    EXPECT_EQ(sink.Write(data.data(), 10, 3000, 2), 0u);
    EXPECT_EQ(sink.calls.size(), 2u); // stops at the failed chunk, the data is not written
}

// ReadDouble is not overridden by ConstantSource, so this runs the default, which gets its samples
// from the 16-bit Read.
TEST(AudioSource, DefaultReadDoubleConvertsStereo16Bit)
{
    ConstantSource source(3);
    std::vector<double> buffer(20, 7.0);
    EXPECT_EQ(source.ReadDouble(buffer.data(), 10, 0), 3u);
    EXPECT_EQ(buffer[0], 1.0);
    // Division is by 32767 for both signs, so the lowest sample lands slightly below -1.0 and is
    // not clamped.
    EXPECT_EQ(buffer[1], -32768 / 32767.0);
    // Three stereo frames fill indexes 0 to 5, which makes 6 the first element past the delivered
    // data.
    EXPECT_EQ(buffer[6], 7.0); // beyond what was delivered stays untouched

    ConstantSource empty(0);
    std::vector<double> untouched(4, 7.0);
    EXPECT_EQ(empty.ReadDouble(untouched.data(), 2, 0), 0u);
    EXPECT_EQ(untouched, std::vector<double>(4, 7.0));
}

// ConstantSource overrides nothing but Read, so these are the answers of the base class: 0 frames
// for Read24 and -1 for Render.
TEST(AudioSource, DefaultsReportNoSupport)
{
    ConstantSource source(1);
    uint8_t bytes[6];
    double frames[2];
    EXPECT_TRUE(source.IsOK());
    EXPECT_EQ(source.Read24(bytes, 1, 0), 0u);
    EXPECT_EQ(source.Render(frames, 1, 0, false), -1);
    // Release can be called on a null pointer and answers 0, the same as for a live source.
    EXPECT_EQ(AudioSource::Release(nullptr), 0);
    EXPECT_EQ(AudioSource::Release(new ConstantSource(1)), 0);
}
