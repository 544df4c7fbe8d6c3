// One minute of 48 kHz stereo 16-bit: the FLAC export sink (FLACFile) against libFLAC's encoder
// at the same settings on the same frames, and the Ogg Opus export sink (OggFile at 64 kbit/s,
// pages to a null file) against libopus encoding the same 20 ms blocks into memory, which is
// the floor our page writer adds to. Both write in blocks of 1024 frames, as the export does.
// After the timings it prints the time ratios (above 1: ours is faster).
#include "AudioFiles/Codecs/Flac/FLACFile.h"
#include "AudioFiles/Codecs/Ogg/OggFile.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/WaveFormat.h"

#include <FLAC/stream_encoder.h>
#include <benchmark/benchmark.h>
#include <opus.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kFrames = 60 * kRate;
constexpr int kBlock = 1024;

const std::vector<int16_t>& Input()
{
    static std::vector<int16_t> pcm = [] {
        std::vector<int16_t> s(size_t(kFrames) * 2);
        std::mt19937 random(1);
        std::normal_distribution<double> noise(0.0, 0.02);
        for (int i = 0; i < kFrames; ++i) {
            const double t = double(i) / kRate;
            s[size_t(i) * 2] = int16_t(32767 * (0.3 * std::sin(2 * M_PI * 220.0 * t) + noise(random)));
            s[size_t(i) * 2 + 1] = int16_t(32767 * (0.3 * std::sin(2 * M_PI * 330.0 * t) + noise(random)));
        }
        return s;
    }();
    return pcm;
}


WaveFormat Format(uint16_t tag, uint32_t bytesPerSecond)
{
    WaveFormat f;
    f.formatTag = tag;
    f.channels = 2;
    f.samplesPerSec = kRate;
    f.bitsPerSample = 16;
    f.blockAlign = 4;
    f.avgBytesPerSec = bytesPerSecond;
    return f;
}

void BM_FlacExport_FLACFile(benchmark::State& state)
{
    const auto& pcm = Input();
    const WaveFormat format = Format(1, kRate * 4);
    for (auto _ : state) {
        FLACFile file(UString("/dev/null"), &format, nullptr, kFrames);
        for (int at = 0; at < kFrames; at += kBlock)
            file.WriteNative(pcm.data() + size_t(at) * 2, kBlock, at);
        file.Finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

void BM_FlacExport_libFLAC(benchmark::State& state)
{
    const auto& pcm = Input();
    std::vector<FLAC__int32> wide(size_t(kBlock) * 2);
    for (auto _ : state) {
        FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
        FLAC__stream_encoder_set_compression_level(encoder, 5);
        FLAC__stream_encoder_set_channels(encoder, 2);
        FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
        FLAC__stream_encoder_set_sample_rate(encoder, kRate);
        FLAC__stream_encoder_init_file(encoder, "/dev/null", nullptr, nullptr);
        for (int at = 0; at < kFrames; at += kBlock) {
            for (size_t i = 0; i < wide.size(); ++i)
                wide[i] = pcm[size_t(at) * 2 + i];
            FLAC__stream_encoder_process_interleaved(encoder, wide.data(), kBlock);
        }
        FLAC__stream_encoder_finish(encoder);
        FLAC__stream_encoder_delete(encoder);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

void BM_OpusExport_OggFile(benchmark::State& state)
{
    GetAudioFileHooks().GetCurrentSampleRate = [] { return uint64_t(kRate); };
    const auto& pcm = Input();
    const WaveFormat format = Format(0x704F, 8000);
    for (auto _ : state) {
        OggFile file(UString("/dev/null"), &format, nullptr, nullptr);
        for (int at = 0; at < kFrames; at += kBlock)
            file.WriteNative(pcm.data() + size_t(at) * 2, kBlock, at);
        file.Finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

void BM_OpusExport_libopus(benchmark::State& state)
{
    const auto& pcm = Input();
    std::vector<unsigned char> packet(8192);
    for (auto _ : state) {
        int error = 0;
        OpusEncoder* encoder = opus_encoder_create(kRate, 2, OPUS_APPLICATION_AUDIO, &error);
        opus_encoder_ctl(encoder, OPUS_SET_BITRATE(64000));
        for (int at = 0; at + 960 <= kFrames; at += 960)
            benchmark::DoNotOptimize(opus_encode(encoder, pcm.data() + size_t(at) * 2, 960, packet.data(), 8191));
        opus_encoder_destroy(encoder);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            m_seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto ratio = [&](const char* ours, const char* reference) {
            if (m_seconds.count(ours) && m_seconds.count(reference))
                std::printf("%s / %s: %.2f\n", reference, ours, m_seconds[reference] / m_seconds[ours]);
        };
        ratio("BM_FlacExport_FLACFile", "BM_FlacExport_libFLAC");
        ratio("BM_OpusExport_OggFile", "BM_OpusExport_libopus");
    }

private:
    std::map<std::string, double> m_seconds;
};

} // namespace

BENCHMARK(BM_FlacExport_FLACFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlacExport_libFLAC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpusExport_OggFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpusExport_libopus)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
