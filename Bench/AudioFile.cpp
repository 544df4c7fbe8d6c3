// Reading a 10-minute 48 kHz stereo 24-bit WAV as doubles: AudioFile against libsndfile's
// sf_readf_double over the same file with the same block size, in the same run, five
// repetitions each; the ratio is of the medians. Both must read the same samples: ours are
// scaled by 1/8388607, libsndfile's by 1/8388608, so they are compared as the integers they
// were (a cheap sum in each timed pass, every sample in a pass of its own afterwards).
#include "RatioReporter.h"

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

// The sum of the samples of the last pass of each side, as integers.
int64_t g_ours = 0;
int64_t g_theirs = 0;

// Both readers over the whole file, outside the timings: every sample the same integer.
bool ReadersAgree(const std::string& path)
{
    AudioFile ours(UString(path.c_str()), 0, 2);
    SF_INFO info {};
    SNDFILE* theirs = sf_open(path.c_str(), SFM_READ, &info);
    if (!theirs)
        return false;
    std::vector<double> a(2 * kBlock), b(2 * kBlock);
    uint64_t position = 0;
    bool same = true;
    for (;;) {
        const uint64_t n = ours.ReadDouble(a.data(), kBlock, int64_t(position));
        const sf_count_t m = sf_readf_double(theirs, b.data(), kBlock);
        if (sf_count_t(n) != m) {
            same = false;
            break;
        }
        for (size_t i = 0; i < 2 * n; ++i)
            same = same && std::llround(a[i] * 8388607.0) == std::llround(b[i] * 8388608.0);
        position += n;
        if (n < kBlock)
            break;
    }
    sf_close(theirs);
    return same && position == kFrames;
}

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
        int64_t sum = 0;
        for (int64_t position = 0;; position += int64_t(kBlock)) {
            uint64_t n = file.ReadDouble(buffer.data(), kBlock, position);
            total += n;
            sum += buffer[0] == 0 ? 0 : std::llround(buffer[0] * 8388607.0);
            if (n < kBlock)
                break;
        }
        g_ours = sum;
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
        int64_t sum = 0;
        for (;;) {
            sf_count_t n = sf_readf_double(file, buffer.data(), kBlock);
            total += uint64_t(n);
            sum += buffer[0] == 0 ? 0 : std::llround(buffer[0] * 8388608.0);
            if (n < sf_count_t(kBlock))
                break;
        }
        g_theirs = sum;
        sf_close(file);
        if (total != kFrames)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFrames * 6));
}

} // namespace

BENCHMARK(BM_ReadDoubles_AudioFile)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ReadDoubles_libsndfile)->Unit(benchmark::kMillisecond)->Repetitions(5); // the reference

int main(int argc, char** argv)
{
    wxInitializer wx;
    benchmark::Initialize(&argc, argv);
    TestFile();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("reading doubles (medians)", "BM_ReadDoubles_libsndfile/repeats:5_median",
        "BM_ReadDoubles_AudioFile/repeats:5_median");
    // Each pass sums every block's first sample as an integer; a whole pass compares them all.
    const bool same = g_ours == g_theirs && ReadersAgree(TestFile());
    if (!same)
        std::printf("the readers read different samples\n");
    benchmark::Shutdown();
    const std::string& path = TestFile();
    std::remove(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
    return same ? 0 : 1;
}
