// The disk ring buffer's device side, against what a user of a ring would pick instead: a
// plain lock-free single-producer single-consumer ring of the same size and block sizes, whose
// own thread feeds the same consumer. Both rings are far smaller than the minute of audio that
// passes through them, so they wrap many times.
// - Playback: one minute of stereo 48 kHz from a cheap source, read by a disk thread in chunks
//   of 1024 frames into a ring of 16 chunks of float frames, and taken out by the device side in
//   blocks of 512 frames. Both sides' output is summed; the sums must be equal.
// - Record: the same minute written by the device side in 512-frame blocks of floats into a
//   ring of 2 MB (the engine's record ring for stereo), whose disk thread hands it on to the
//   same writer. The device side waits while the ring is full (nothing may be lost); the time
//   runs until the writer has every byte (the end of recording hands on the rest), whose
//   checksum must be the input's.
// After the timings it prints the ratios (above 1: ours is faster).
#include "RatioReporter.h"

#include "Engine/Core/AudioBuffer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kFrames = 60 * 48000;
constexpr uint64_t kBlock = 512;
constexpr uint64_t kChunk = 1024;
constexpr uint64_t kChunks = 16;
constexpr uint64_t kRecordRingBytes = 2 * 1048576;

class ConstantSource : public AudioSource {
public:
    ConstantSource() { SetSampleRate(48000); }
    uint64_t Read(int16_t*, uint64_t, int64_t) override { return 0; }
    uint64_t ReadDouble(double* buffer, uint64_t frames, int64_t position) override
    {
        for (uint64_t i = 0; i < frames * 2; ++i)
            buffer[i] = double((position * 2 + int64_t(i)) & 1023) / 1024.0;
        return frames;
    }
};

// What the device side does with the frames it takes: sums them.
double SumBlock(const float* block, uint64_t frames)
{
    double sum = 0;
    for (uint64_t i = 0; i < 2 * frames; ++i)
        sum += block[i];
    return sum;
}

// The sum a complete playback gives.
double ExpectedPlaybackSum()
{
    ConstantSource source;
    std::vector<double> d(2 * kBlock);
    std::vector<float> f(2 * kBlock);
    double sum = 0;
    for (int64_t done = 0; done < kFrames - int64_t(kBlock); done += int64_t(kBlock)) {
        source.ReadDouble(d.data(), kBlock, done);
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = float(d[i]);
        sum += SumBlock(f.data(), kBlock);
    }
    return sum;
}

void BM_Playback_AudioBuffer(benchmark::State& state)
{
    ConstantSource source;
    AudioBuffer buffer(uint32_t(kChunk * 8), uint32_t(kChunks), "Play");
    std::vector<float> out(kBlock * 2);
    double sum = 0;
    for (auto _ : state) {
        buffer.Open(&source, 0, kFrames, 0, 0);
        int64_t done = 0;
        sum = 0;
        while (done < kFrames - int64_t(kBlock)) {
            const uint64_t n = buffer.ReadFloat(out.data(), kBlock, done);
            if (n == 0)
                std::this_thread::yield();
            sum += SumBlock(out.data(), n);
            done += int64_t(n);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    if (sum != ExpectedPlaybackSum())
        state.SkipWithError("the ring delivered other frames");
}

// The plain ring: positions in frames, each written by one side; the waiting side sleeps on the
// other's position.
struct PlainRing {
    explicit PlainRing(uint64_t frames) : size(frames), data(new float[2 * frames]) { }
    const uint64_t size;
    std::unique_ptr<float[]> data;
    std::atomic<uint64_t> written { 0 };
    std::atomic<uint64_t> read { 0 };
};

void BM_Playback_PlainRing(benchmark::State& state)
{
    std::vector<float> out(kBlock * 2);
    double sum = 0;
    for (auto _ : state) {
        PlainRing ring(kChunk * kChunks);
        std::atomic<bool> stop { false };
        // The disk thread: whole chunks read as doubles and stored as floats while there is room.
        std::thread disk([&] {
            ConstantSource source;
            std::vector<double> scratch(2 * kChunk);
            for (int64_t fill = 0; fill < kFrames && !stop.load();) {
                const uint64_t read = ring.read.load(std::memory_order_acquire);
                if (uint64_t(fill) - read + kChunk > ring.size) {
                    ring.read.wait(read);
                    continue;
                }
                const uint64_t n = std::min<uint64_t>(kChunk, uint64_t(kFrames - fill));
                source.ReadDouble(scratch.data(), n, fill);
                float* to = ring.data.get() + 2 * (uint64_t(fill) % ring.size);
                for (uint64_t i = 0; i < 2 * n; ++i)
                    to[i] = float(scratch[i]);
                fill += int64_t(n);
                ring.written.store(uint64_t(fill), std::memory_order_release);
            }
        });
        // The device side: blocks out of the ring, a yield when it is empty.
        int64_t done = 0;
        sum = 0;
        while (done < kFrames - int64_t(kBlock)) {
            const uint64_t written = ring.written.load(std::memory_order_acquire);
            const uint64_t available = written - uint64_t(done);
            if (available == 0) {
                std::this_thread::yield();
                continue;
            }
            const uint64_t at = uint64_t(done) % ring.size;
            const uint64_t n = std::min({ kBlock, available, ring.size - at });
            std::memcpy(out.data(), ring.data.get() + 2 * at, n * 8);
            sum += SumBlock(out.data(), n);
            done += int64_t(n);
            ring.read.store(uint64_t(done), std::memory_order_release);
            ring.read.notify_one();
        }
        stop = true;
        ring.read.store(uint64_t(kFrames) + ring.size, std::memory_order_release);
        ring.read.notify_one();
        disk.join();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    if (sum != ExpectedPlaybackSum())
        state.SkipWithError("the ring delivered other frames");
}

// The consumer of both record rings: a checksum of every 32-bit word it is handed.
class ChecksumWriter : public AudioBuffer::Writer {
public:
    void OnData(const void* data, uint64_t bytes, uint64_t) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        uint64_t sum = 0;
        for (uint64_t i = 0; i + 4 <= bytes; i += 4) {
            uint32_t word;
            std::memcpy(&word, p + i, 4);
            sum += word;
        }
        checksum.fetch_add(sum, std::memory_order_relaxed);
        total.fetch_add(bytes, std::memory_order_release);
    }
    std::atomic<uint64_t> checksum { 0 };
    std::atomic<uint64_t> total { 0 };
};

constexpr uint64_t kRecordBytes = uint64_t(kFrames) * 8;

// The record blocks: each block's first sample is its number, so a lost or repeated block
// changes the checksum.
struct RecordInput {
    RecordInput() : block(kBlock * 2, 0.5f)
    {
        for (int64_t b = 0; b < kFrames / int64_t(kBlock); ++b) {
            block[0] = float(b);
            for (float v : block) {
                uint32_t word;
                std::memcpy(&word, &v, 4);
                checksum += word;
            }
        }
    }
    std::vector<float> block;
    uint64_t checksum = 0;
};

const RecordInput& Record() { static RecordInput input; return input; }

void CheckRecord(benchmark::State& state, const ChecksumWriter& writer)
{
    if (writer.total.load() != kRecordBytes || writer.checksum.load() != Record().checksum)
        state.SkipWithError("the writer did not get every frame");
}

void BM_Record_AudioBuffer(benchmark::State& state)
{
    std::vector<float> block = Record().block;
    std::unique_ptr<ChecksumWriter> writer;
    for (auto _ : state) {
        writer = std::make_unique<ChecksumWriter>();
        {
            AudioBuffer buffer(writer.get(), uint32_t(kRecordRingBytes), true, 4, 2);
            for (int64_t b = 0; b < kFrames / int64_t(kBlock); ++b) {
                while (buffer.GetPending() + int64_t(kBlock * 8) > int64_t(kRecordRingBytes))
                    std::this_thread::yield();
                block[0] = float(b);
                buffer.Write(block.data(), kBlock * 8, nullptr);
            }
            // Stopping hands the rest to the writer.
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    CheckRecord(state, *writer);
}

void BM_Record_PlainRing(benchmark::State& state)
{
    std::vector<float> block = Record().block;
    constexpr uint64_t kRingFrames = kRecordRingBytes / 8;
    std::unique_ptr<ChecksumWriter> writer;
    for (auto _ : state) {
        writer = std::make_unique<ChecksumWriter>();
        PlainRing ring(kRingFrames);
        // The disk thread: what is written goes to the writer in contiguous pieces once a
        // thirty-second of the ring is there (or at the end).
        std::thread disk([&] {
            uint64_t read = 0;
            while (read < uint64_t(kFrames)) {
                const uint64_t written = ring.written.load(std::memory_order_acquire);
                if (written - read < kRingFrames / 32 && written < uint64_t(kFrames)) {
                    ring.written.wait(written);
                    continue;
                }
                while (read < written) {
                    const uint64_t at = read % kRingFrames;
                    const uint64_t n = std::min(written - read, kRingFrames - at);
                    writer->OnData(ring.data.get() + 2 * at, n * 8, kRecordRingBytes);
                    read += n;
                    ring.read.store(read, std::memory_order_release);
                }
            }
        });
        for (int64_t b = 0; b < kFrames / int64_t(kBlock); ++b) {
            const uint64_t at = uint64_t(b) * kBlock;
            while (at + kBlock - ring.read.load(std::memory_order_acquire) > kRingFrames)
                std::this_thread::yield();
            block[0] = float(b);
            std::memcpy(ring.data.get() + 2 * (at % kRingFrames), block.data(), kBlock * 8);
            ring.written.store(at + kBlock, std::memory_order_release);
            ring.written.notify_one();
        }
        disk.join();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    CheckRecord(state, *writer);
}

} // namespace

BENCHMARK(BM_Playback_AudioBuffer)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_Playback_PlainRing)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3); // the reference
BENCHMARK(BM_Record_AudioBuffer)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_Record_PlainRing)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3); // the reference

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("playback ring (medians)", "BM_Playback_PlainRing/repeats:3/real_time_median",
        "BM_Playback_AudioBuffer/repeats:3/real_time_median");
    reporter.PrintRatio("record ring (medians)", "BM_Record_PlainRing/repeats:3/real_time_median",
        "BM_Record_AudioBuffer/repeats:3/real_time_median");
    benchmark::Shutdown();
    return 0;
}
