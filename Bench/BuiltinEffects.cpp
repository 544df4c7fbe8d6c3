// The built-in effects. Pairs, each from the same 10-minute 48 kHz stereo 16-bit WAV file into a
// 16-bit WAV file on the same file system, file I/O included on both sides:
// - the equaliser (high-pass at 100 Hz, low shelf +4 dB at 200 Hz, peaking -4 dB at 1 kHz, high
//   shelf +2 dB at 8 kHz) in blocks of 1024 frames with its file reading and writing, against
//   sox's highpass, bass, equalizer and treble chain at the same settings, run as a process;
//   the outputs must agree (the difference at least 25 dB below the signal: the shelves'
//   designs differ a little);
// - the compressor at half drive against sox's compand with an instant attack and a slow
//   release, run as a process; the curves differ, so only the lengths are compared and the
//   peaks must stay below full scale.
// The PPM meter has no file-based reference in Debian; like the others it is also timed on
// its own in memory, where "realtime" counts how many times faster than real time at 48 kHz
// one thread runs. The files live in a folder of their own, deleted at the end.
#include "RatioReporter.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Builtin/QuillstoneCL.h"
#include "Effects/Builtin/QuillstoneEQ.h"
#include "Effects/Builtin/QuillstonePPM.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kBlock = 1024;
constexpr uint64_t kRate = 48000;
constexpr uint64_t kFileFrames = 600 * kRate;

struct Signal {
    std::vector<float> left, right, outLeft, outRight;
    Signal() : left(kBlock), right(kBlock), outLeft(kBlock), outRight(kBlock)
    {
        for (int32_t i = 0; i < kBlock; ++i) {
            left[size_t(i)] = float(0.9 * std::sin(i * 0.031) * std::sin(i * 0.0007));
            right[size_t(i)] = float(0.7 * std::sin(i * 0.017 + 1.0));
        }
    }
};

void Run(benchmark::State& state, AEffect* effect)
{
    Signal s;
    float* inputs[2] = { s.left.data(), s.right.data() };
    float* outputs[2] = { s.outLeft.data(), s.outRight.data() };
    for (auto _ : state) {
        effect->processReplacing(effect, inputs, outputs, kBlock);
        benchmark::DoNotOptimize(s.outLeft.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
    state.counters["realtime"] = benchmark::Counter(double(state.iterations()) * kBlock / 48000.0,
        benchmark::Counter::kIsRate);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

void SetEqualiser(AEffect* effect)
{
    const float settings[][2] = { { 2, 0.6f }, { 6, 0.4f }, { 9, 0.55f } };
    for (const auto& s : settings)
        effect->setParameter(effect, int32_t(s[0]), s[1]);
}

// The same bands for sox: its bass and treble are the cookbook's shelves, with Q as their width.
const char* kSoxEqualiser = "highpass 100 0.75q bass 4 200 1q equalizer 1000 1q -4 treble 2 8000 1q";
const char* kSoxCompressor = "compand 0,0.5 6:-70,-70,-30,-20,0,-6 -3 -90 0";

AEffect* MakeCompressor()
{
    AEffect* effect = QuillstoneCL::CreateEffect(nullptr);
    effect->setParameter(effect, 0, 0.5f);
    return effect;
}

AEffect* MakeEqualiser()
{
    AEffect* effect = QuillstoneEQ::CreateEffect(nullptr);
    SetEqualiser(effect);
    return effect;
}

void BM_Compressor(benchmark::State& state) { Run(state, MakeCompressor()); }
void BM_Equaliser(benchmark::State& state) { Run(state, MakeEqualiser()); }
void BM_PPMMeter(benchmark::State& state) { Run(state, QuillstonePPM::CreateEffect(nullptr)); }

const std::string& Folder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qs-bench-effects-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }();
    return folder;
}

std::string PathOf(const char* name) { return Folder() + "/" + name; }

// The input, made once with sox: a sweep and a tone with some noise, rising and falling.
const std::string& Input()
{
    static const std::string path = [] {
        const std::string file = PathOf("input.wav");
        const std::string command = "sox -q -n -r 48000 -c 2 -b 16 '" + file
            + "' synth 600 sine 50-12000 sine 440 whitenoise tremolo 0.3 60 vol 0.5";
        if (std::system(command.c_str()) != 0)
            std::abort();
        return file;
    }();
    return path;
}

// Ours from file to file: read as doubles, processed in blocks of planar floats, written as
// 16-bit.
bool ProcessFile(AEffect* effect, const std::string& out)
{
    AudioFile in(UString(Input().c_str()), 0, 2);
    auto* target = new AudioFile(UString(out.c_str()), kFileFrames, false, 2, kRate, 2);
    std::vector<double> frames(2 * kBlock);
    std::vector<float> left(kBlock), right(kBlock), outLeft(kBlock), outRight(kBlock), interleaved(2 * kBlock);
    float* inputs[2] = { left.data(), right.data() };
    float* outputs[2] = { outLeft.data(), outRight.data() };
    uint64_t done = 0;
    for (;;) {
        const uint64_t n = in.ReadDouble(frames.data(), kBlock, int64_t(done));
        if (n == 0)
            break;
        for (uint64_t i = 0; i < n; ++i) {
            left[i] = float(frames[2 * i]);
            right[i] = float(frames[2 * i + 1]);
        }
        effect->processReplacing(effect, inputs, outputs, int32_t(n));
        for (uint64_t i = 0; i < n; ++i) {
            interleaved[2 * i] = outLeft[i];
            interleaved[2 * i + 1] = outRight[i];
        }
        target->WriteFloat(interleaved.data(), n, int64_t(done), 2);
        done += n;
    }
    target->EndWrite(UString());
    target->Release();
    return done == kFileFrames;
}

void Ours(benchmark::State& state, AEffect* (*make)(), const char* name)
{
    const std::string out = PathOf(name);
    Input();
    for (auto _ : state) {
        AEffect* effect = make();
        if (!ProcessFile(effect, out))
            state.SkipWithError("short read");
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kFileFrames));
}

void Sox(benchmark::State& state, const char* effects, const char* name)
{
    const std::string command = "sox -q -D '" + Input() + "' -b 16 '" + PathOf(name) + "' " + effects;
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("sox failed");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kFileFrames));
}

void BM_EqualiserFile_QuillstoneEQ(benchmark::State& state) { Ours(state, MakeEqualiser, "eq-ours.wav"); }
void BM_EqualiserFile_sox(benchmark::State& state) { Sox(state, kSoxEqualiser, "eq-sox.wav"); }
void BM_CompressorFile_QuillstoneCL(benchmark::State& state) { Ours(state, MakeCompressor, "cl-ours.wav"); }
void BM_CompressorFile_sox(benchmark::State& state) { Sox(state, kSoxCompressor, "cl-sox.wav"); }

std::vector<int16_t> ReadWav(const std::string& path)
{
    if (access(path.c_str(), F_OK) != 0)
        return {};
    AudioFile file(UString(path.c_str()), 0, 2);
    std::vector<int16_t> out(size_t(file.GetFrameCount()) * 2);
    if (file.Read(out.data(), file.GetFrameCount(), 0) != file.GetFrameCount())
        out.clear();
    return out;
}

// Both equalised files: as long as the input, and the same signal within the shelves' small
// differences of design; both compressed files as long as the input with
// their peaks below full scale.
bool OutputsAgree()
{
    bool ok = true;
    const std::vector<int16_t> a = ReadWav(PathOf("eq-ours.wav"));
    const std::vector<int16_t> b = ReadWav(PathOf("eq-sox.wav"));
    if (!a.empty() || !b.empty()) {
        double signal = 0, difference = 0;
        if (a.size() == b.size())
            for (size_t i = 0; i < a.size(); ++i) {
                const double e = double(a[i]) - double(b[i]);
                signal += double(b[i]) * b[i];
                difference += e * e;
            }
        const double snr = 10 * std::log10(signal / std::max(difference, 1.0));
        std::printf("equalised: %zu and %zu frames, %.1f dB apart\n", a.size() / 2, b.size() / 2, snr);
        ok = ok && a.size() == b.size() && a.size() == 2 * kFileFrames && snr > 25;
    }
    const std::vector<int16_t> c = ReadWav(PathOf("cl-ours.wav"));
    const std::vector<int16_t> d = ReadWav(PathOf("cl-sox.wav"));
    if (!c.empty() || !d.empty()) {
        auto peak = [](const std::vector<int16_t>& v) {
            int p = 0;
            for (int16_t s : v)
                p = std::max(p, std::abs(int(s)));
            return p;
        };
        std::printf("compressed: %zu and %zu frames, peaks %d and %d\n", c.size() / 2, d.size() / 2, peak(c), peak(d));
        ok = ok && c.size() == d.size() && c.size() == 2 * kFileFrames && peak(c) < 32767 && peak(d) < 32767;
    }
    return ok;
}

} // namespace

BENCHMARK(BM_Compressor);
BENCHMARK(BM_Equaliser);
BENCHMARK(BM_PPMMeter);
BENCHMARK(BM_EqualiserFile_QuillstoneEQ)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_EqualiserFile_sox)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3); // the reference
BENCHMARK(BM_CompressorFile_QuillstoneCL)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_CompressorFile_sox)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3); // the reference

int main(int argc, char** argv)
{
    wxInitializer wx;
    GetAudioFileHooks().GetCurrentSampleRate = [] { return kRate; };
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("equaliser, file to file (medians)", "BM_EqualiserFile_sox/repeats:3/real_time_median",
        "BM_EqualiserFile_QuillstoneEQ/repeats:3/real_time_median");
    reporter.PrintRatio("compressor, file to file (medians)", "BM_CompressorFile_sox/repeats:3/real_time_median",
        "BM_CompressorFile_QuillstoneCL/repeats:3/real_time_median");
    const bool ok = OutputsAgree();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    return ok ? 0 : 1;
}
