// Reading a 10-minute 48 kHz stereo 24-bit WAV as doubles: AudioFile against libsndfile's
// sf_readf_double over the same file with the same block size, in the same run.
#include "AudioFiles/Wave/AudioFile.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sndfile.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <wx/init.h>

namespace {

constexpr int kRate = 48000;
constexpr uint64_t kFrames = uint64_t(kRate) * 600;
constexpr uint64_t kBlock = 4096;

uint64_t CurrentRate() { return kRate; }

// The test file, written once per run with our own writer: a sweep, so no block is all zeros.
const std::string& TestFile()
{
    static std::string path = [] {
        const char* base = getenv("TMPDIR");
        std::string folder = std::string(base && *base ? base : "/tmp") + "/qs-bench.XXXXXX";
        if (!mkdtemp(folder.data()))
            std::abort();
        std::string file = folder + "/ten-minutes.wav";
        GetAudioFileHooks().GetCurrentSampleRate = CurrentRate;
        AudioFile writer(UString(file.c_str()), kFrames, false, 2, kRate, 3);
        std::vector<double> block(2 * 1024);
        double phase = 0;
        for (uint64_t position = 0; position < kFrames; position += 1024) {
            for (size_t i = 0; i < 1024; ++i) {
                phase += 0.01 + 0.2 * double(position) / double(kFrames);
                block[2 * i] = 0.8 * std::sin(phase);
                block[2 * i + 1] = 0.5 * std::cos(phase * 0.5);
            }
            writer.WriteDouble(block.data(), 1024, int64_t(position), 2);
        }
        writer.EndWrite(UString());
        return file;
    }();
    return path;
}

void BM_ReadDoubles_AudioFile(benchmark::State& state)
{
    const std::string& path = TestFile();
    std::vector<double> buffer(2 * kBlock);
    for (auto _ : state) {
        AudioFile file(UString(path.c_str()), 0, 2);
        uint64_t total = 0;
        for (int64_t position = 0;; position += int64_t(kBlock)) {
            uint64_t n = file.ReadDouble(buffer.data(), kBlock, position);
            total += n;
            if (n < kBlock)
                break;
        }
        if (total != kFrames)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFrames * 6));
}

void BM_ReadDoubles_libsndfile(benchmark::State& state)
{
    const std::string& path = TestFile();
    std::vector<double> buffer(2 * kBlock);
    for (auto _ : state) {
        SF_INFO info {};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file) {
            state.SkipWithError("sf_open failed");
            break;
        }
        uint64_t total = 0;
        for (;;) {
            sf_count_t n = sf_readf_double(file, buffer.data(), kBlock);
            total += uint64_t(n);
            if (n < sf_count_t(kBlock))
                break;
        }
        sf_close(file);
        if (total != kFrames)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFrames * 6));
}

} // namespace

BENCHMARK(BM_ReadDoubles_AudioFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDoubles_libsndfile)->Unit(benchmark::kMillisecond); // the reference

int main(int argc, char** argv)
{
    wxInitializer wx;
    benchmark::Initialize(&argc, argv);
    TestFile();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const std::string& path = TestFile();
    std::remove(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
    return 0;
}
