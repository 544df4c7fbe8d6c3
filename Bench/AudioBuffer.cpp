// The disk ring buffer's device side. Playback: one minute of stereo 48 kHz audio from a cheap
// source read in device-sized blocks of 512 frames through the ring (its disk thread fills it),
// against reading the same source directly and converting to float in the same blocks. Record:
// the same minute written in 512-frame blocks into a record ring whose disk thread hands it on
// (only the writes are timed), against copying it into a plain ring. After the timings it prints
// the ratios.
#include "Engine/Core/AudioBuffer.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kFrames = 60 * 48000;
constexpr uint64_t kBlock = 512;

class ConstantSource : public AudioSource {
public:
    ConstantSource() { SetSampleRate(48000); }
    uint64_t Read(int16_t*, uint64_t, int64_t) override { return 0; }
    uint64_t ReadDouble(double* buffer, uint64_t frames, int64_t position) override
    {
        for (uint64_t i = 0; i < frames * 2; ++i)
            buffer[i] = double((position + int64_t(i)) & 1023) / 1024.0;
        return frames;
    }
};

class DiscardingWriter : public AudioBuffer::Writer {
public:
    void OnData(const void* data, uint64_t bytes, uint64_t) override
    {
        sum += static_cast<const uint8_t*>(data)[0];
        total += bytes;
    }
    uint64_t sum = 0;
    uint64_t total = 0;
};

std::map<std::string, double>& Times()
{
    static std::map<std::string, double> times;
    return times;
}

void Record(benchmark::State& state, const char* name, double seconds)
{
    Times()[name] = seconds / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_Playback_AudioBuffer(benchmark::State& state)
{
    ConstantSource source;
    AudioBuffer buffer(8192, 16, "Play");
    std::vector<float> out(kBlock * 2);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        buffer.Open(&source, 0, kFrames, 0, 0);
        int64_t done = 0;
        while (done < kFrames - int64_t(kBlock)) {
            const uint64_t n = buffer.ReadFloat(out.data(), kBlock, done);
            if (n == 0)
                std::this_thread::yield();
            done += int64_t(n);
        }
        benchmark::DoNotOptimize(out.data());
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }
    Record(state, "playback ring", seconds);
}

void BM_Playback_Direct(benchmark::State& state)
{
    ConstantSource source;
    std::vector<double> scratch(1024 * 2);
    std::vector<float> out(kBlock * 2);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int64_t done = 0; done < kFrames - int64_t(kBlock); done += int64_t(kBlock)) {
            source.ReadDouble(scratch.data(), kBlock, done);
            for (uint64_t i = 0; i < kBlock * 2; ++i)
                out[i] = float(scratch[i]);
            benchmark::DoNotOptimize(out.data());
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }
    Record(state, "playback direct", seconds);
}

void BM_Record_AudioBuffer(benchmark::State& state)
{
    std::vector<float> block(kBlock * 2, 0.5f);
    double seconds = 0;
    for (auto _ : state) {
        DiscardingWriter writer;
        {
            AudioBuffer buffer(&writer, 32 * 1048576, true, 4, 2); // the whole minute fits
            const auto start = std::chrono::steady_clock::now();
            for (int64_t done = 0; done < kFrames; done += int64_t(kBlock))
                buffer.Write(block.data(), kBlock * 8, nullptr);
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            seconds += elapsed;
            state.SetIterationTime(elapsed);
        }
        benchmark::DoNotOptimize(writer.total);
    }
    Record(state, "record ring", seconds);
}

void BM_Record_memcpy(benchmark::State& state)
{
    std::vector<float> block(kBlock * 2, 0.5f);
    std::vector<uint8_t> ring(32 * 1048576);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        size_t offset = 0;
        for (int64_t done = 0; done < kFrames; done += int64_t(kBlock)) {
            memcpy(ring.data() + offset, block.data(), kBlock * 8);
            offset = (offset + kBlock * 8) % ring.size();
        }
        benchmark::DoNotOptimize(ring.data());
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }
    Record(state, "record memcpy", seconds);
}

} // namespace

BENCHMARK(BM_Playback_AudioBuffer)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Playback_Direct)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Record_AudioBuffer)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Record_memcpy)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto& t = Times();
    if (t.count("playback ring") && t.count("playback direct"))
        printf("playback: ring / direct = %.2f\n", t["playback ring"] / t["playback direct"]);
    if (t.count("record ring") && t.count("record memcpy"))
        printf("record: ring / memcpy = %.2f\n", t["record ring"] / t["record memcpy"]);
    benchmark::Shutdown();
    return 0;
}
