// Integrated loudness and true peak of one hour of 48 kHz stereo in 1024-frame blocks: the
// loudness meter's ProcessInterleaved against libebur128 (integrated and true-peak modes, the
// same blocks as doubles). Both readings are counters of each run (and printed after the
// timings, with the ratio); they must agree within 0.1 LU and 0.1 dB.
#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Loudness/QuillstoneLU.h"

#include "RatioReporter.h"
#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kBlock = 1024;
constexpr size_t kMinute = 60 * 48000;
constexpr size_t kHourBlocks = 3600 * 48000 / kBlock;

// One minute of programme-like stereo: a tone gliding through the band, a second tone, noise,
// and a level that rises and falls every few seconds; the hour repeats it. One block more than the
// minute is kept (the minute's start again), so that a block that wraps reads in one piece.
const std::vector<double>& Minute()
{
    static const std::vector<double> minute = [] {
        std::vector<double> out(2 * (kMinute + kBlock));
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0.0, 0.02);
        double phase = 0, phase2 = 0;
        for (size_t i = 0; i < kMinute; ++i) {
            const double t = double(i) / 48000.0;
            const double hz = 200.0 + 3000.0 * (0.5 + 0.5 * std::sin(2 * M_PI * t / 7.0));
            phase += 2 * M_PI * hz / 48000.0;
            phase2 += 2 * M_PI * 440.0 / 48000.0;
            const double level = 0.25 * (1.2 + std::sin(2 * M_PI * t / 4.3));
            out[2 * i] = level * std::sin(phase) + 0.1 * std::sin(phase2) + noise(random);
            out[2 * i + 1] = level * std::sin(phase + 0.4) + noise(random);
        }
        std::copy(out.begin(), out.begin() + 2 * kBlock, out.begin() + 2 * kMinute);
        return out;
    }();
    return minute;
}

double g_ours[2];
double g_theirs[2];

void BM_LoudnessHour_QuillstoneLU(benchmark::State& state)
{
    GetAudioFileHooks().GetCurrentSampleRate = [] { return uint64_t(48000); };
    const std::vector<double>& minute = Minute();
    std::vector<double> block(2 * kBlock);
    for (auto _ : state) {
        QuillstoneLU meter;
        for (size_t b = 0; b < kHourBlocks; ++b) {
            const size_t at = (b * kBlock) % kMinute;
            std::copy(minute.begin() + ptrdiff_t(2 * at), minute.begin() + ptrdiff_t(2 * (at + kBlock)), block.begin());
            meter.ProcessInterleaved(block.data(), kBlock, 2);
        }
        g_ours[0] = meter.getParameter(QuillstoneLU::kIntegrated);
        g_ours[1] = meter.getParameter(QuillstoneLU::kTruePeak);
        benchmark::DoNotOptimize(g_ours);
    }
    state.counters["integrated_LUFS"] = g_ours[0];
    state.counters["true_peak_dBTP"] = g_ours[1];
}

void BM_LoudnessHour_libebur128(benchmark::State& state)
{
    const std::vector<double>& minute = Minute();
    std::vector<double> block(2 * kBlock);
    for (auto _ : state) {
        ebur128_state* st = ebur128_init(2, 48000, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
        for (size_t b = 0; b < kHourBlocks; ++b) {
            const size_t at = (b * kBlock) % kMinute;
            std::copy(minute.begin() + ptrdiff_t(2 * at), minute.begin() + ptrdiff_t(2 * (at + kBlock)), block.begin());
            ebur128_add_frames_double(st, block.data(), kBlock);
        }
        double l = 0, r = 0;
        ebur128_loudness_global(st, &g_theirs[0]);
        ebur128_true_peak(st, 0, &l);
        ebur128_true_peak(st, 1, &r);
        g_theirs[1] = 20 * std::log10(std::max(l, r));
        ebur128_destroy(&st);
        benchmark::DoNotOptimize(g_theirs);
    }
    state.counters["integrated_LUFS"] = g_theirs[0];
    state.counters["true_peak_dBTP"] = g_theirs[1];
}

BENCHMARK(BM_LoudnessHour_QuillstoneLU)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoudnessHour_libebur128)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nQuillstoneLU: %.2f LUFS, %.2f dBTP; libebur128: %.2f LUFS, %.2f dBTP\n", g_ours[0], g_ours[1],
        g_theirs[0], g_theirs[1]);
    const bool agree = std::fabs(g_ours[0] - g_theirs[0]) <= 0.1 && std::fabs(g_ours[1] - g_theirs[1]) <= 0.1;
    if (!agree)
        std::printf("the readings differ\n");
    const auto ours = reporter.times.find("BM_LoudnessHour_QuillstoneLU/iterations:2");
    const auto theirs = reporter.times.find("BM_LoudnessHour_libebur128/iterations:2");
    if (ours != reporter.times.end() && theirs != reporter.times.end())
        std::printf("loudness of the hour: reference time / our time = %.2f\n", theirs->second / ours->second);
    benchmark::Shutdown();
    return agree ? 0 : 1;
}
