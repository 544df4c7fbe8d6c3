// One minute of 48 kHz stereo 16-bit: the FLAC export sink (FLACFile) against libFLAC's encoder
// at the same settings on the same frames, and the Ogg Opus export sink (OggFile at 64 kbit/s,
// pages to a null file) against libopus encoding the same 20 ms blocks into memory, which is
// the floor our page writer adds to. Both write in blocks of 1024 frames, as the export does.
// Then the imports of those files: OggFile::Decode into a session WAV file against libopus
// decoding the same packets into memory, and FLACFile's background decode into a WAV file
// against libFLAC decoding the file into memory. After the timings it prints the time ratios
// (above 1: ours is faster).
#include "AudioFiles/Codecs/Flac/FLACFile.h"
#include "AudioFiles/Codecs/Ogg/OggFile.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "Foundation/Tasks/TaskManager.h"

#include <FLAC/stream_decoder.h>
#include <wx/utils.h>

#include <FLAC/stream_encoder.h>
#include <benchmark/benchmark.h>
#include <opus.h>

#include <algorithm>
#include <cmath>
#include <unistd.h>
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

const std::string& ExportedFile(const char* name)
{
    static std::map<std::string, std::string> files;
    std::string& path = files[name];
    if (path.empty()) {
        GetAudioFileHooks().GetCurrentSampleRate = [] { return uint64_t(kRate); };
        path = std::string("/tmp/bench-flacopus-") + std::to_string(getpid()) + "." + name;
        const auto& pcm = Input();
        if (std::string(name) == "opus") {
            const WaveFormat format = Format(0x704F, 8000);
            OggFile file(UString(path.c_str()), &format, nullptr, nullptr);
            file.WriteNative(pcm.data(), kFrames, 0);
            file.Finish();
        } else {
            const WaveFormat format = Format(1, kRate * 4);
            FLACFile file(UString(path.c_str()), &format, nullptr, kFrames);
            file.WriteNative(pcm.data(), kFrames, 0);
            file.Finish();
        }
    }
    return path;
}

void BM_OpusImport_OggFile(benchmark::State& state)
{
    const std::string& source = ExportedFile("opus");
    const std::string target = source + ".wav";
    for (auto _ : state) {
        OggFile file(UString(source.c_str()), nullptr, nullptr);
        int channels = 0;
        const uint64_t frames = file.GetInfo(&channels);
        auto* output = new AudioFile(UString(target.c_str()), frames, true, uint32_t(channels), kRate, 2);
        file.Decode(output);
        output->Release();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

void BM_OpusImport_libopus(benchmark::State& state)
{
    // The packets of the same file, gathered once; only their decoding is timed.
    const auto& pcm = Input();
    std::vector<std::vector<unsigned char>> packets;
    {
        int error = 0;
        OpusEncoder* encoder = opus_encoder_create(kRate, 2, OPUS_APPLICATION_AUDIO, &error);
        opus_encoder_ctl(encoder, OPUS_SET_BITRATE(64000));
        std::vector<unsigned char> packet(8192);
        for (int at = 0; at + 960 <= kFrames; at += 960) {
            const int n = opus_encode(encoder, pcm.data() + size_t(at) * 2, 960, packet.data(), 8191);
            packets.emplace_back(packet.begin(), packet.begin() + std::max(n, 0));
        }
        opus_encoder_destroy(encoder);
    }
    std::vector<int16_t> out(size_t(kFrames) * 2 + 5760 * 2);
    for (auto _ : state) {
        int error = 0;
        OpusDecoder* decoder = opus_decoder_create(kRate, 2, &error);
        size_t at = 0;
        for (const auto& p : packets)
            at += size_t(std::max(opus_decode(decoder, p.data(), opus_int32(p.size()), out.data() + at * 2, 5760, 0), 0));
        benchmark::DoNotOptimize(out.data());
        opus_decoder_destroy(decoder);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

void BM_FlacImport_FLACFile(benchmark::State& state)
{
    const std::string& source = ExportedFile("flac");
    const std::string target = source + ".wav";
    for (auto _ : state) {
        auto* file = new FLACFile(UString(source.c_str()), nullptr, nullptr, 0);
        int channels = 0;
        bool is24Bit = false;
        const uint64_t frames = file->Open(&channels, &is24Bit);
        auto* output = new AudioFile(UString(target.c_str()), frames, true, uint32_t(channels), kRate, 2);
        output->SetReadable(false);
        file->Decode(output);
        // Timed until the target is complete; the worker's rest after the task is not.
        while (!output->IsReadable())
            wxMicroSleep(50);
        state.PauseTiming();
        output->Release();
        while (!TaskManager::Get()->IsEmpty())
            wxMicroSleep(100);
        wxMilliSleep(450); // the worker rests 400 ms after a task before it takes the next
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

void BM_FlacImport_libFLAC(benchmark::State& state)
{
    const std::string& source = ExportedFile("flac");
    static std::vector<int16_t> out(size_t(kFrames) * 2);
    struct Sink {
        static FLAC__StreamDecoderWriteStatus Write(
            const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* at)
        {
            size_t& n = *static_cast<size_t*>(at);
            for (uint32_t i = 0; i < frame->header.blocksize && n < size_t(kFrames); ++i, ++n) {
                out[n * 2] = int16_t(buffer[0][i]);
                out[n * 2 + 1] = int16_t(buffer[1][i]);
            }
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }
        static void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) { }
    };
    for (auto _ : state) {
        size_t at = 0;
        FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
        FLAC__stream_decoder_set_md5_checking(decoder, false);
        FLAC__stream_decoder_init_file(decoder, source.c_str(), &Sink::Write, nullptr, &Sink::Error, &at);
        FLAC__stream_decoder_process_until_end_of_stream(decoder);
        FLAC__stream_decoder_delete(decoder);
        benchmark::DoNotOptimize(at);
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
        ratio("BM_OpusImport_OggFile", "BM_OpusImport_libopus");
        ratio("BM_FlacImport_FLACFile", "BM_FlacImport_libFLAC");
    }

private:
    std::map<std::string, double> m_seconds;
};

} // namespace

BENCHMARK(BM_FlacExport_FLACFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlacExport_libFLAC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpusExport_OggFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpusExport_libopus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpusImport_OggFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpusImport_libopus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlacImport_FLACFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlacImport_libFLAC)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* name : { "opus", "flac" }) {
        std::remove(ExportedFile(name).c_str());
        std::remove((ExportedFile(name) + ".wav").c_str());
    }
    TaskManager::Shutdown();
    return 0;
}
