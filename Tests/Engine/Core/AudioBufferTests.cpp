/*
 * Drives one ring buffer in both directions. For playback, a disk thread pulls chunks from an
 * AudioSource into the ring and ReadFloat takes them out; for recording, Write puts bytes in and
 * Flush, or the disk thread, hands them to a Writer. The helpers make every frame or byte
 * predictable, so a wrong position shows up as a wrong value. Playback filling runs on its own
 * thread, so those tests wait for the fill to settle before checking positions, while most
 * recording tests flush by hand and need no waiting.
 */
#include "Engine/Core/AudioBuffer.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Frame n holds (n, -n), so every read shows which frames it got. Delivers at most perChunk
// frames of each read.
class CountingSource : public AudioSource {
public:
    explicit CountingSource(int rate = 48000, uint64_t perChunk = 1024)
        : m_perChunk(perChunk)
    {
        SetSampleRate(rate);
    }
    // The integer path delivers nothing, so frames can only reach the ring through ReadDouble.
    uint64_t Read(int16_t*, uint64_t, int64_t) override { return 0; }
    uint64_t ReadDouble(double* buffer, uint64_t frames, int64_t position) override
    {
        // A cap below the requested size makes a short read, which is how the padding test gets
        // its gaps.
        const uint64_t n = std::min(frames, m_perChunk);
        for (uint64_t i = 0; i < n; ++i) {
            buffer[i * 2] = double(position + int64_t(i));
            buffer[i * 2 + 1] = -double(position + int64_t(i));
        }
        reads.fetch_add(1);
        return n;
    }
    std::atomic<int> reads{0};

private:
    uint64_t m_perChunk;
};

// Waits until the fill position stops moving.
int64_t SettledFill(AudioBuffer& buffer)
{
    // No real fill position is -1, so the first pass cannot pass for a settled one; two equal
    // readings 5 ms apart end the wait, which gives up after 400 tries.
    int64_t last = -1;
    for (int i = 0; i < 400; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int64_t now = buffer.GetFillPosition();
        if (now == last)
            return now;
        last = now;
    }
    return last;
}

// Reads frames, waiting for the disk thread when the ring runs dry.
std::vector<float> ReadFrames(AudioBuffer& buffer, uint64_t frames)
{
    std::vector<float> out(frames * 2);
    uint64_t done = 0;
    for (int tries = 0; done < frames && tries < 2000; ++tries) {
        // One call may return fewer frames than asked, so the result is advanced by what came;
        // position 0 is passed each time because the buffer keeps its own read position.
        const uint64_t n = buffer.ReadFloat(out.data() + done * 2, std::min<uint64_t>(frames - done, 512), 0);
        done += n;
        if (n == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // On a timeout the result is shorter than asked, so callers check its size before indexing
    // into it.
    out.resize(done * 2);
    return out;
}

// Keeps the bytes in arrival order and the size of each call, so a test can see both the content
// and where a flush was split.
class RecordingWriter : public AudioBuffer::Writer {
public:
    std::vector<uint8_t> data;
    std::vector<uint64_t> pieces;
    void OnData(const void* bytes, uint64_t size, uint64_t) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(bytes);
        data.insert(data.end(), p, p + size);
        pieces.push_back(size);
    }
};

std::vector<uint8_t> Bytes(size_t count, uint8_t first)
{
    std::vector<uint8_t> bytes(count);
    // The pattern wraps every 256 bytes: with first 0, byte 300 holds 44.
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(first + i);
    return bytes;
}

} // namespace

TEST(AudioBufferPlayback, FillsOneRingAheadAndRefillsAsItIsRead)
{
    CountingSource source;
    AudioBuffer buffer(8192, 16, "Play");
    // 8192 x 16 bytes; at 8 bytes per stereo float frame the ring holds 16384 frames, and one
    // 8192-byte chunk is 1024 frames.
    EXPECT_EQ(buffer.GetRingSize(), 131072u);
    buffer.Open(&source, 1000, 1 << 30, 0, 0);
    EXPECT_GT(buffer.GetFillPosition(), 1000); // Open waited for the first chunk
    EXPECT_EQ(SettledFill(buffer), 1000 + 16384);

    std::vector<float> frames = ReadFrames(buffer, 512);
    ASSERT_EQ(frames.size(), 1024u);
    EXPECT_EQ(frames[0], 1000.0f);
    EXPECT_EQ(frames[1], -1000.0f);
    EXPECT_EQ(frames[1022], 1511.0f);
    EXPECT_EQ(SettledFill(buffer), 1000 + 16384); // 15872 ahead: nothing to fetch yet

    frames = ReadFrames(buffer, 512);
    EXPECT_EQ(frames[0], 1512.0f);
    // The second 512 frames bring the free space to 1024, exactly one chunk, so the fill moves
    // once, from 17384 to 18408.
    EXPECT_EQ(SettledFill(buffer), 1000 + 16384 + 1024);
    EXPECT_EQ(buffer.GetReadPosition(), 2024);
}

TEST(AudioBufferPlayback, ShortChunksArePaddedWithSilence)
{
    // Each 1024-frame chunk gets only 300 real frames, yet the fill position must still advance by
    // 1024, or later frames would play too early.
    CountingSource source(48000, 300);
    AudioBuffer buffer(8192, 16, "Play");
    buffer.Open(&source, 0, 4096, 0, 0);
    SettledFill(buffer);
    EXPECT_EQ(buffer.GetFillPosition(), 4096); // filling stops at the end
    std::vector<float> frames = ReadFrames(buffer, 2048);
    ASSERT_EQ(frames.size(), 4096u);
    EXPECT_EQ(frames[299 * 2], 299.0f);
    for (int i = 300; i < 1024; ++i)
        ASSERT_EQ(frames[i * 2], 0.0f) << i;
    EXPECT_EQ(frames[1024 * 2], 1024.0f);
    EXPECT_EQ(frames[1324 * 2], 0.0f);

    // Once filling has reached the end, the last frames come out too.
    frames = ReadFrames(buffer, 2048);
    ASSERT_EQ(frames.size(), 4096u);
    // The fourth chunk starts at frame 3072, so its last real frame is 3371; this read began at
    // 2048, which puts it at index 1323.
    EXPECT_EQ(frames[(3072 + 299 - 2048) * 2], 3371.0f);
    EXPECT_EQ(buffer.GetReadPosition(), 4096);
    float more[2];
    EXPECT_EQ(buffer.ReadFloat(more, 1, 0), 0u);
}

TEST(AudioBufferPlayback, ReadsStopAtTheRingsEndAndContinueAtItsStart)
{
    CountingSource source;
    AudioBuffer buffer(8192, 16, "Play");
    buffer.Open(&source, 0, 1 << 30, 0, 0);
    ASSERT_EQ(ReadFrames(buffer, 16000).size(), 32000u);
    SettledFill(buffer);
    std::vector<float> out(2000);
    // After 16000 frames, 384 are left before the ring's end: indexes 0 to 383 come from there,
    // the other 616 from offset 0.
    EXPECT_EQ(buffer.ReadFloat(out.data(), 1000, 0) , 1000u); // the caller's loop spans the end
    EXPECT_EQ(out[383 * 2], 16383.0f);
    EXPECT_EQ(out[384 * 2], 16384.0f);
    EXPECT_EQ(buffer.GetReadOffset(), 616u * 8);

    // Stopping ends reads at once, although frames were waiting in the ring.
    buffer.Stop();
    EXPECT_FALSE(buffer.IsActive());
    EXPECT_EQ(buffer.ReadFloat(out.data(), 10, 0), 0u);
}

TEST(AudioBufferPlayback, SeeksRefillFromTheNewPosition)
{
    CountingSource source;
    AudioBuffer buffer(8192, 16, "Play");
    buffer.Open(&source, 0, 1 << 30, 0, 0);
    ReadFrames(buffer, 5000);
    SettledFill(buffer);

    // Back by less than the ring: the offsets move with the position, the data are there.
    buffer.Seek(3000, 1 << 30);
    // Playback opened at frame 0, so a frame's offset is still its number times 8, as if no seek
    // had happened.
    EXPECT_EQ(buffer.GetReadOffset(), 3000u * 8);
    std::vector<float> frames = ReadFrames(buffer, 600);
    ASSERT_EQ(frames.size(), 1200u);
    EXPECT_EQ(frames[0], 3000.0f);
    EXPECT_EQ(frames[1198], 3599.0f);

    // Far forward: the ring restarts at offset 0.
    buffer.Seek(100000, 1 << 30);
    // Keeping the old mapping would give 100000 mod 16384 = 1696 frames, or offset 13568; zero
    // proves the restart.
    EXPECT_EQ(buffer.GetReadOffset(), 0u);
    frames = ReadFrames(buffer, 100);
    ASSERT_EQ(frames.size(), 200u);
    EXPECT_EQ(frames[0], 100000.0f);
    EXPECT_EQ(frames[198], 100099.0f);
}

TEST(AudioBufferPlayback, DifferentRatesGoThroughAResampler)
{
    class Silence : public AudioSource {
    public:
        Silence() { SetSampleRate(44100); }
        uint64_t Read(int16_t*, uint64_t, int64_t) override { return 0; }
        uint64_t ReadDouble(double* buffer, uint64_t frames, int64_t) override
        {
            // A constant level stays the same at any conversion ratio, so the checks need only the
            // value 0.25 and not a frame position.
            std::fill(buffer, buffer + frames * 2, 0.25);
            return frames;
        }
    } source;
    AudioBuffer buffer(8192, 16, "Play");
    buffer.Open(&source, 4800, 1 << 30, 48000, 0);
    EXPECT_TRUE(buffer.HasResampler());
    std::vector<float> frames = ReadFrames(buffer, 4096);
    ASSERT_EQ(frames.size(), 8192u);
    // Sample 8000 is the left channel of frame 4000, well past the converter's start; the
    // tolerance allows for filter ripple.
    EXPECT_NEAR(frames[8000], 0.25f, 1e-3);
    buffer.Open(&source, 0, 1 << 30, 96000, 0); // a new rate: a new converter
    frames = ReadFrames(buffer, 4096);
    ASSERT_EQ(frames.size(), 8192u);
    EXPECT_NEAR(frames[8000], 0.25f, 1e-3);
    // Equal source and output rates drop the converter left from the previous Open.
    buffer.Open(&source, 0, 1 << 30, 44100, 0);
    EXPECT_FALSE(buffer.HasResampler());
}

TEST(AudioBufferRecord, FlushesContiguousPiecesInWriteOrder)
{
    RecordingWriter writer;
    // Without a disk thread, data reach the writer only when the test calls Flush, which keeps the
    // piece sizes predictable.
    AudioBuffer buffer(&writer, 1000, false, 4, 2);
    EXPECT_EQ(buffer.GetReadPosition(), -1);
    const std::vector<uint8_t> first = Bytes(700, 0);
    const std::vector<uint8_t> second = Bytes(600, 100);
    buffer.Write(first.data(), first.size());
    EXPECT_TRUE(buffer.Flush());
    buffer.Write(second.data(), second.size()); // wraps at the ring's end
    EXPECT_EQ(buffer.GetWriteOffset(), 300u);
    EXPECT_TRUE(buffer.Flush());
    // The second write fills bytes 700 to 999 and then 0 to 299, so one flush makes two calls,
    // each with contiguous memory.
    EXPECT_EQ(writer.pieces, (std::vector<uint64_t>{ 700, 300, 300 }));
    std::vector<uint8_t> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(writer.data, expected);
    EXPECT_EQ(buffer.GetPending(), 0);

    // Frames through the sink side: channels x width bytes each.
    const float samples[4] = { 0.5f, -0.5f, 0.25f, -0.25f };
    EXPECT_EQ(buffer.WriteNative(samples, 2, 0), 2u);
    EXPECT_EQ(buffer.GetPending(), 16);

    // Doubles, mono into the stereo ring: the missing channel is silent.
    RecordingWriter doubles;
    AudioBuffer wide(&doubles, 8192, false, 4, 2);
    std::vector<double> mono(300);
    // Multiples of 1/512 are exact in float, so the comparison below can be exact.
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = double(i) / 512.0;
    // The AudioSink reference selects the Write that counts frames and takes a channel count,
    // rather than the byte version used above.
    AudioSink& sink = wide;
    EXPECT_EQ(sink.Write(mono.data(), 300, 0, 1), 300u);
    wide.Flush();
    ASSERT_EQ(doubles.data.size(), 300u * 8);
    const float* floats = reinterpret_cast<const float*>(doubles.data.data());
    EXPECT_EQ(floats[299 * 2], float(299.0 / 512.0));
    EXPECT_EQ(floats[299 * 2 + 1], 0.0f);
}

TEST(AudioBufferRecord, OverflowIsReportedOnceAndTheNewestRingIsKept)
{
    LogCapture log;
    RecordingWriter writer;
    AudioBuffer buffer(&writer, 1000, false, 4, 2);
    const std::vector<uint8_t> block = Bytes(400, 0);
    // 2000 bytes go into a 1000-byte ring: the third, fourth and fifth blocks each overflow, yet
    // only one warning may appear.
    for (int i = 0; i < 5; ++i)
        buffer.Write(block.data(), block.size());
    EXPECT_EQ(buffer.GetPending(), 1000);
    int warnings = 0;
    for (const auto& entry : log.entries)
        warnings += entry.text == "Input buffer overflow! Audio will be lost! The computer is not keeping up "
                                  "with writing audio to disk";
    EXPECT_EQ(warnings, 1);
    buffer.Flush();
    ASSERT_EQ(writer.data.size(), 1000u);
    // The last 1000 bytes written: the end of the third block, then the fourth and fifth.
    EXPECT_EQ(writer.data[0], block[200]);
    EXPECT_EQ(writer.data[999], block[399]);
    EXPECT_EQ(buffer.GetPending(), 0);

    RecordingWriter other;
    AudioBuffer flagged(&other, 1000, false, 4, 2);
    // A caller can pass a flag to learn of the overflow; the third block raises the total to 1200
    // bytes and sets it.
    bool overflow = false;
    for (int i = 0; i < 3; ++i)
        flagged.Write(block.data(), block.size(), &overflow);
    EXPECT_TRUE(overflow);
    EXPECT_EQ(warnings, 1);
}

TEST(AudioBufferRecord, StoppingDiscardsWhatCameMeanwhile)
{
    RecordingWriter writer;
    AudioBuffer buffer(&writer, 1000, false, 4, 2);
    const std::vector<uint8_t> block = Bytes(100, 0);
    buffer.SetStopping(true);
    buffer.Write(block.data(), block.size());
    EXPECT_EQ(buffer.GetPending(), 0);
    buffer.SetStopping(false);
    // An empty flush after stopping is lifted shows that the block was dropped, not held back.
    buffer.Flush();
    EXPECT_TRUE(writer.data.empty());
    buffer.Write(block.data(), block.size());
    buffer.Flush();
    EXPECT_EQ(writer.data.size(), 100u);
}

TEST(AudioBufferRecord, PeekRecentStaysCloseBehindTheWriter)
{
    RecordingWriter writer;
    AudioBuffer buffer(&writer, 65536, false, 4, 2);
    const std::vector<uint8_t> block = Bytes(20000, 0);
    buffer.Write(block.data(), block.size());
    uint64_t offset = 0;
    const void* data = nullptr;
    EXPECT_EQ(buffer.PeekRecent(&data, 1024, offset), 1024u);
    // Offset 0 is too far behind, so reading starts 16384 bytes before the writer, at 3616. The
    // byte pattern repeats every 256, so the offset check is what pins the exact place.
    EXPECT_EQ(static_cast<const uint8_t*>(data)[0], block[20000 - 16384]);
    EXPECT_EQ(offset, 20000u - 16384 + 1024);

    // A request past the writer resynchronises and gives nothing.
    offset = 19900;
    // 19900 + 1024 passes the writer at 20000, so the offset falls back to 18976, where the next
    // call finds a full 1024 bytes.
    EXPECT_EQ(buffer.PeekRecent(&data, 1024, offset), 0u);
    EXPECT_EQ(offset, 20000u - 1024);
    EXPECT_EQ(buffer.PeekRecent(&data, 1024, offset), 1024u);
    EXPECT_EQ(static_cast<const uint8_t*>(data)[0], block[20000 - 1024]);
}

TEST(AudioBufferRecord, DiskThreadFlushesAndDestructionFlushesTheRest)
{
    // Declared outside the inner scope because the buffer still calls OnData while it is being
    // destroyed.
    RecordingWriter writer;
    {
        AudioBuffer buffer(&writer, 32000, true, 4, 2);
        const std::vector<uint8_t> block = Bytes(1100, 7); // more than 1/32 of the ring wakes it
        buffer.Write(block.data(), block.size());
        for (int i = 0; i < 400 && buffer.GetPending() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(buffer.GetPending(), 0);
        // The disk thread fills writer.data, so its size is read under the state lock.
        buffer.LockState(true);
        EXPECT_EQ(writer.data.size(), 1100u);
        buffer.LockState(false);
        // Ten bytes are far below the 1000 that wake the thread, so they are left for the
        // destructor: 1100 + 10 = 1110.
        buffer.Write(block.data(), 10); // below the wake threshold
    }
    EXPECT_EQ(writer.data.size(), 1110u);
}
