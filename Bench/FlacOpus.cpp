// One minute of 48 kHz stereo 16-bit, in blocks of 1024 frames as the export writes. Each pair
// reads the same input and writes the same kind of output into a folder of its own (deleted at
// the end):
// - FLAC export: the FLAC export sink (FLACFile) against libFLAC's encoder at the same settings,
//   each writing a FLAC file; both files must decode to the input exactly.
// - Ogg Opus export at 64 kbit/s: OggFile against libopusenc, each writing an Ogg Opus file;
//   both must hold the minute (libopusfile reads their lengths).
// - Ogg Opus import of our file into a session WAV file: OggFile::Decode against libopusfile
//   decoding the same file into the same WAV writer (AudioFile); the two WAV files must hold
//   the same frames.
// - FLAC import of our file into a session WAV file: FLACFile's background decode against
//   libFLAC's decoder writing through the same WAV writer; both must hold the input exactly.
// After the timings it prints the time ratios (above 1: ours is faster).
#include "RatioReporter.h"

#include "AudioFiles/Codecs/Flac/FLACFile.h"
#include "AudioFiles/Codecs/Ogg/OggFile.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "Foundation/Tasks/TaskManager.h"

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>
#include <benchmark/benchmark.h>
#include <opus.h>
#include <opusenc.h>
#include <opusfile.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Both sides run at 48 kHz, the rate libopusfile counts in, so its lengths compare with kFrames
// without conversion.
constexpr int kRate = 48000;
constexpr int kFrames = 60 * kRate;
// A minute is 60 * 48000 = 2880000 frames, which is not a multiple of 1024: the loops write 2812
// full blocks (2879488 frames) and a last one of 512, the size BlockAt gives at position 2879488.
constexpr int kBlock = 1024;

// Frames of the block at a frame position: the last block is short.
int BlockAt(int at) { return std::min(kBlock, kFrames - at); }

// Interleaved samples, left first, built on the first call and shared by reference afterwards. The
// benchmarks that use it while writing fetch it before their timed loop, so making it is not
// measured. The noise keeps the signal from being a pure tone that a predictor would compress too
// easily, and the fixed seed gives the same numbers on each run.
const std::vector<int16_t>& Input()
{
    static std::vector<int16_t> pcm = [] {
        std::vector<int16_t> s(size_t(kFrames) * 2);
        std::mt19937 random(1);
        std::normal_distribution<double> noise(0.0, 0.02);
        for (int i = 0; i < kFrames; ++i) {
            const double t = double(i) / kRate;
            // No clamp is needed before the cast: the sine peaks at 0.3 and the noise has a
            // deviation of 0.02, so leaving the 16-bit range would take noise of 35 deviations.
            // The tones differ per channel (220 Hz left, 330 Hz right), so swapped channels would
            // fail the comparisons.
            s[size_t(i) * 2] = int16_t(32767 * (0.3 * std::sin(2 * M_PI * 220.0 * t) + noise(random)));
            s[size_t(i) * 2 + 1] = int16_t(32767 * (0.3 * std::sin(2 * M_PI * 330.0 * t) + noise(random)));
        }
        return s;
    }();
    return pcm;
}

const std::string& Folder()
{
    static const std::string folder = [] {
        // mkdtemp writes the folder's real name over the six X in this very buffer, so the pattern
        // has to be a writable string and holds the result afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "qs-bench-flacopus-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }();
    return folder;
}

std::string PathOf(const char* name) { return Folder() + "/" + name; }

// Fills a format for 16-bit stereo, where a frame is 2 channels * 2 bytes = 4 bytes. The caller
// gives the byte rate: kRate * 4 = 192000 for PCM (tag 1), and 8000 for the Opus files, which is
// 64 kbit/s.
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

// The frames of a FLAC file, decoded by libFLAC; empty when it cannot be read.
std::vector<int16_t> DecodeFlac(const std::string& path)
{
    std::vector<int16_t> out;
    struct Sink {
        static FLAC__StreamDecoderWriteStatus Write(
            const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* data)
        {
            // The client pointer given at init is the result vector itself. libFLAC hands over one
            // array per channel, which are interleaved here to match Input(); two channels are
            // assumed. The narrowing loses nothing for a 16-bit stream.
            auto& out = *static_cast<std::vector<int16_t>*>(data);
            for (uint32_t i = 0; i < frame->header.blocksize; ++i) {
                out.push_back(int16_t(buffer[0][i]));
                out.push_back(int16_t(buffer[1][i]));
            }
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }
        // libFLAC refuses to initialise without an error callback. This one ignores the report: a
        // damaged stream shows up as a vector that differs from the input.
        static void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) { }
    };
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (FLAC__stream_decoder_init_file(decoder, path.c_str(), &Sink::Write, nullptr, &Sink::Error, &out)
        == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        FLAC__stream_decoder_process_until_end_of_stream(decoder);
    FLAC__stream_decoder_delete(decoder);
    return out;
}

// The frames of a WAV file as 16-bit stereo.
std::vector<int16_t> ReadWav(const std::string& path)
{
    AudioFile file(UString(path.c_str()), 0, 2);
    std::vector<int16_t> out(size_t(file.GetFrameCount()) * 2);
    // A short read gives an empty vector rather than a partly filled one, so a comparison with the
    // input fails.
    if (file.Read(out.data(), file.GetFrameCount(), 0) != file.GetFrameCount())
        out.clear();
    return out;
}

// The frames of an Ogg Opus file, as libopusfile counts them; -1 when it cannot be opened.
int64_t OpusLength(const std::string& path)
{
    int error = 0;
    OggOpusFile* file = op_open_file(path.c_str(), &error);
    if (!file)
        return -1;
    // Link -1 asks for the total over the whole stream, in 48 kHz frames without the encoder's
    // pre-skip. A failure is a negative number, which can't equal kFrames either.
    const int64_t frames = op_pcm_total(file, -1);
    op_free(file);
    return frames;
}

// Marks the run as failed with a message. The benchmarks call it after their timed loop, so
// decoding and comparing the output adds nothing to the measured time.
void Check(benchmark::State& state, bool ok, const char* what)
{
    if (!ok)
        state.SkipWithError(what);
}

// One iteration covers creating the file, feeding the minute in blocks and finishing. Each
// iteration writes the same path again, so the check after the loop sees the file of the last one.
void BM_FlacExport_FLACFile(benchmark::State& state)
{
    const auto& pcm = Input();
    const WaveFormat format = Format(1, kRate * 4);
    const std::string path = PathOf("ours.flac");
    for (auto _ : state) {
        FLACFile file(UString(path.c_str()), &format, nullptr, kFrames);
        for (int at = 0; at < kFrames; at += kBlock)
            file.WriteNative(pcm.data() + size_t(at) * 2, uint64_t(BlockAt(at)), at);
        file.Finish();
    }
    // Items are frames, so the reported rate is frames per second; divided by 48000 it tells how
    // many times faster than playback the work runs.
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
    Check(state, DecodeFlac(path) == pcm, "the FLAC file does not hold the input");
}

void BM_FlacExport_libFLAC(benchmark::State& state)
{
    const auto& pcm = Input();
    const std::string path = PathOf("libflac.flac");
    // libFLAC takes 32-bit samples, so each block is widened first. The buffer is allocated once,
    // outside the loop, but the copying is timed because a caller with 16-bit audio can't avoid
    // it.
    std::vector<FLAC__int32> wide(size_t(kBlock) * 2);
    for (auto _ : state) {
        FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
        // The settings have to precede the init call, since libFLAC rejects them once the encoder
        // is initialised.
        FLAC__stream_encoder_set_compression_level(encoder, 5);
        FLAC__stream_encoder_set_channels(encoder, 2);
        FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
        FLAC__stream_encoder_set_sample_rate(encoder, kRate);
        FLAC__stream_encoder_set_total_samples_estimate(encoder, kFrames);
        FLAC__stream_encoder_init_file(encoder, path.c_str(), nullptr, nullptr);
        for (int at = 0; at < kFrames; at += kBlock) {
            const int n = BlockAt(at);
            for (size_t i = 0; i < size_t(n) * 2; ++i)
                wide[i] = pcm[size_t(at) * 2 + i];
            FLAC__stream_encoder_process_interleaved(encoder, wide.data(), uint32_t(n));
        }
        // Encodes the samples still held for an incomplete FLAC frame and completes the stream's
        // header, so the file is whole only after this call.
        FLAC__stream_encoder_finish(encoder);
        FLAC__stream_encoder_delete(encoder);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
    Check(state, DecodeFlac(path) == pcm, "the FLAC file does not hold the input");
}

void BM_OpusExport_OggFile(benchmark::State& state)
{
    const auto& pcm = Input();
    const WaveFormat format = Format(0x704F, 8000);
    const std::string path = PathOf("ours.opus");
    for (auto _ : state) {
        OggFile file(UString(path.c_str()), &format, nullptr, nullptr);
        for (int at = 0; at < kFrames; at += kBlock)
            file.WriteNative(pcm.data() + size_t(at) * 2, uint64_t(BlockAt(at)), at);
        file.Finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
    // Opus is lossy, so the samples can't be compared with the input; the length is checked
    // instead and also shown as a counter.
    const int64_t length = OpusLength(path);
    state.counters["frames"] = double(length);
    Check(state, length == kFrames, "the Opus file does not hold the minute");
}

void BM_OpusExport_libopusenc(benchmark::State& state)
{
    const auto& pcm = Input();
    const std::string path = PathOf("libopusenc.opus");
    for (auto _ : state) {
        OggOpusComments* comments = ope_comments_create();
        int error = 0;
        OggOpusEnc* encoder = ope_encoder_create_file(path.c_str(), comments, kRate, 2, 0, &error);
        if (!encoder) {
            // The comments belong to the caller even when no encoder was made, so this path frees
            // them as well.
            ope_comments_destroy(comments);
            state.SkipWithError("libopusenc cannot create the file");
            break;
        }
        // 64000 bits per second equals the 8000 bytes per second in the format given to OggFile,
        // so both encode at the same rate.
        ope_encoder_ctl(encoder, OPUS_SET_BITRATE(64000));
        // The length passed to libopusenc is in frames, while the pointer moves in samples: frame
        // 1024 starts at sample 2048.
        for (int at = 0; at < kFrames; at += kBlock)
            ope_encoder_write(encoder, pcm.data() + size_t(at) * 2, BlockAt(at));
        // Pushes out the audio the encoder still holds back and ends the stream; without it the
        // last part of the minute would be missing.
        ope_encoder_drain(encoder);
        ope_encoder_destroy(encoder);
        ope_comments_destroy(comments);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
    const int64_t length = OpusLength(path);
    state.counters["frames"] = double(length);
    Check(state, length == kFrames, "the Opus file does not hold the minute");
}

// The files the imports read: ours, written once.
const std::string& ExportedFile(const char* name)
{
    static std::map<std::string, std::string> files;
    // Indexing inserts an empty path for a new name, and an empty path means the file is not
    // written yet. The returned reference stays valid when the other name is added later, because
    // a std::map doesn't move its elements.
    std::string& path = files[name];
    if (path.empty()) {
        // The name, such as "source.opus", differs from the export benchmarks' outputs, so an
        // import can run when a filter leaves the exports out.
        path = PathOf((std::string("source.") + name).c_str());
        const auto& pcm = Input();
        if (std::string(name) == "opus") {
            const WaveFormat format = Format(0x704F, 8000);
            OggFile file(UString(path.c_str()), &format, nullptr, nullptr);
            // The whole minute goes in with one call here; blocks matter just for the timed
            // exports.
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
    const std::string target = PathOf("ours-opus.wav");
    for (auto _ : state) {
        OggFile file(UString(source.c_str()), nullptr, nullptr);
        int channels = 0;
        // The length and channel count are needed to create the WAV file, so they are read before
        // decoding starts. The decoded frames are not checked here: main compares them with
        // libopusfile's once both benchmarks have run.
        const uint64_t frames = file.GetInfo(&channels);
        auto* output = new AudioFile(UString(target.c_str()), frames, false, uint32_t(channels), kRate, 2);
        file.Decode(output);
        output->Release();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

void BM_OpusImport_libopusfile(benchmark::State& state)
{
    const std::string& source = ExportedFile("opus");
    const std::string target = PathOf("libopusfile.wav");
    // 5760 frames are 120 ms at 48 kHz, the longest an Opus packet can last, so a decoded packet
    // fits in one read.
    std::vector<int16_t> block(5760 * 2);
    for (auto _ : state) {
        int error = 0;
        OggOpusFile* file = op_open_file(source.c_str(), &error);
        if (!file) {
            state.SkipWithError("libopusfile cannot open the file");
            break;
        }
        const int64_t frames = op_pcm_total(file, -1);
        auto* output = new AudioFile(UString(target.c_str()), uint64_t(frames), false, 2, kRate, 2);
        int64_t at = 0;
        for (;;) {
            // The size passed is in samples over both channels, but the result is in frames: a
            // read that returns 960 filled 1920 samples and moves the position by 960. Zero is the
            // end of the stream and a negative number an error; either ends the loop.
            const int n = op_read_stereo(file, block.data(), int(block.size()));
            if (n <= 0)
                break;
            output->Write(block.data(), uint64_t(n), at);
            at += n;
        }
        op_free(file);
        output->EndWrite(UString());
        output->Release();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

void BM_FlacImport_FLACFile(benchmark::State& state)
{
    const std::string& source = ExportedFile("flac");
    const std::string target = PathOf("ours-flac.wav");
    for (auto _ : state) {
        auto* file = new FLACFile(UString(source.c_str()), nullptr, nullptr, 0);
        int channels = 0;
        bool is24Bit = false;
        const uint64_t frames = file->Open(&channels, &is24Bit);
        auto* output = new AudioFile(UString(target.c_str()), frames, false, uint32_t(channels), kRate, 2);
        // Has to come before Decode. The loop below waits for the flag to turn true, and clearing
        // it once the worker has started could wipe out the worker's own signal, so the wait would
        // never end.
        output->SetReadable(false);
        file->Decode(output);
        // Timed until the target is complete; the worker's rest after the task is not.
        while (!output->IsReadable())
            wxMicroSleep(50);
        state.PauseTiming();
        output->Release();
        // Untimed wait for the queue to empty and the worker to finish its rest. Otherwise the
        // next iteration's decode would wait for the worker and that delay would count as decoding
        // time.
        while (!TaskManager::Get()->IsEmpty())
            wxMicroSleep(100);
        wxMilliSleep(450); // the worker rests 400 ms after a task before it takes the next
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
    Check(state, ReadWav(target) == Input(), "the WAV file does not hold the input");
}

void BM_FlacImport_libFLAC(benchmark::State& state)
{
    const std::string& source = ExportedFile("flac");
    const std::string target = PathOf("libflac.wav");
    // State that carries the output and the write position from one callback to the next. A new
    // one is made in each iteration, so the position starts at 0 again.
    struct Sink {
        AudioFile* output = nullptr;
        int64_t at = 0;
        std::vector<int16_t> block;
        static FLAC__StreamDecoderWriteStatus Write(
            const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* data)
        {
            Sink& sink = *static_cast<Sink*>(data);
            const uint32_t n = frame->header.blocksize;
            // The vector keeps its capacity, so memory is allocated just when a block is larger
            // than those before it.
            sink.block.resize(size_t(n) * 2);
            for (uint32_t i = 0; i < n; ++i) {
                sink.block[2 * size_t(i)] = int16_t(buffer[0][i]);
                sink.block[2 * size_t(i) + 1] = int16_t(buffer[1][i]);
            }
            sink.output->Write(sink.block.data(), n, sink.at);
            sink.at += n;
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }
        static void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) { }
    };
    for (auto _ : state) {
        Sink sink;
        FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
        // Keeps the hash of the decoded audio out of the timing; the comparison after the loop
        // checks the content.
        FLAC__stream_decoder_set_md5_checking(decoder, false);
        FLAC__stream_decoder_init_file(decoder, source.c_str(), &Sink::Write, nullptr, &Sink::Error, &sink);
        // The length from STREAMINFO, as ours takes it, before the writer is made.
        FLAC__stream_decoder_process_until_end_of_metadata(decoder);
        const uint64_t frames = FLAC__stream_decoder_get_total_samples(decoder);
        // The output is still null while the metadata is read. That works because no audio reaches
        // Write before the next call, which decodes the frames.
        sink.output = new AudioFile(UString(target.c_str()), frames, false, 2, kRate, 2);
        FLAC__stream_decoder_process_until_end_of_stream(decoder);
        FLAC__stream_decoder_delete(decoder);
        sink.output->EndWrite(UString());
        sink.output->Release();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
    Check(state, ReadWav(target) == Input(), "the WAV file does not hold the input");
}

// Both Opus imports hold the same frames: as many, and the same signal (libopus decodes both;
// libopusfile dithers its 16-bit output, so they differ by a few steps).
bool OpusImportsAgree()
{
    const std::vector<int16_t> ours = ReadWav(PathOf("ours-opus.wav"));
    const std::vector<int16_t> theirs = ReadWav(PathOf("libopusfile.wav"));
    double signal = 0, difference = 0;
    // With different lengths both sums stay 0, the logarithm of 0 gives minus infinity, and the
    // limit below fails.
    if (ours.size() == theirs.size())
        for (size_t i = 0; i < ours.size(); ++i) {
            const double d = double(ours[i]) - double(theirs[i]);
            signal += double(theirs[i]) * theirs[i];
            difference += d * d;
        }
    // The floor of 1 avoids a division by zero for identical files. The signal's RMS is about 6950
    // steps, so a difference of one step RMS gives about 77 dB, while the limit of 40 dB
    // corresponds to about 70 steps.
    const double snr = 10 * std::log10(signal / std::max(difference, 1.0));
    std::printf("Opus imports: %zu and %zu frames, %.1f dB apart\n", ours.size() / 2, theirs.size() / 2, snr);
    // The length is also tested against the minute, because two empty results would otherwise
    // agree in size.
    return ours.size() == theirs.size() && ours.size() == size_t(kFrames) * 2 && snr > 40;
}

} // namespace

BENCHMARK(BM_FlacExport_FLACFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlacExport_libFLAC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpusExport_OggFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpusExport_libopusenc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpusImport_OggFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpusImport_libopusfile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlacImport_FLACFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlacImport_libFLAC)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    wxInitializer wx;
    // Set before a benchmark creates an audio file, so that code asking the hook for the current
    // sample rate gets the rate of the input.
    GetAudioFileHooks().GetCurrentSampleRate = [] { return uint64_t(kRate); };
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The reference's name comes first and ours second. The names have to match the registered
    // functions exactly, as they are plain strings.
    reporter.PrintRatio("FLAC export", "BM_FlacExport_libFLAC", "BM_FlacExport_FLACFile");
    reporter.PrintRatio("Opus export", "BM_OpusExport_libopusenc", "BM_OpusExport_OggFile");
    reporter.PrintRatio("Opus import", "BM_OpusImport_libopusfile", "BM_OpusImport_OggFile");
    reporter.PrintRatio("FLAC import", "BM_FlacImport_libFLAC", "BM_FlacImport_FLACFile");
    bool ok = true;
    // A filter on the command line can leave out either import, and then its WAV file doesn't
    // exist; the files are compared when both have a time.
    if (reporter.Time("BM_OpusImport_OggFile") > 0 && reporter.Time("BM_OpusImport_libopusfile") > 0)
        ok = OpusImportsAgree();
    benchmark::Shutdown();
    TaskManager::Shutdown();
    std::error_code ec;
    // Comes after the comparison, which reads the WAV files from this folder. The error code
    // overload doesn't throw, so a failed deletion leaves the exit code alone, which depends on
    // the Opus comparison.
    std::filesystem::remove_all(Folder(), ec);
    return ok ? 0 : 1;
}
