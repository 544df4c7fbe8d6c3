// Converting one minute of stereo WAV into a pool file at the session rate, as the importer does
// for a WAV stream: a 24-bit file at the session rate (kept at 24 bits), and a 16-bit file at
// 48 kHz into 44.1 kHz. Our conversion task (queued and waited for) against sox
// doing the same conversion from the same file, without dither, on one thread. The kept 24-bit
// files must be the same samples; the resampled ones as long within a few frames and the same
// signal (the two resamplers' filters differ). Everything lives in a folder of its own, deleted
// at the end.
#include "RatioReporter.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Tasks/TaskManager.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Pool/DecodeAudioFile.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t kSessionRate = 44100;

const std::string& Folder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qs-bench-pool-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }();
    return folder;
}

// One minute of two tones in the given rate and width, written by our own writer.
std::string MakeSource(const char* name, uint64_t rate, uint32_t width)
{
    const std::string path = Folder() + "/" + name;
    if (access(path.c_str(), F_OK) == 0)
        return path;
    const uint64_t frames = rate * 60;
    auto* file = new AudioFile(UString(path.c_str()), frames, false, 2, rate, width);
    std::vector<float> block(8192 * 2);
    for (uint64_t at = 0; at < frames; at += 8192) {
        const uint64_t n = std::min<uint64_t>(8192, frames - at);
        for (uint64_t i = 0; i < n; ++i) {
            const double t = double(at + i) / double(rate);
            block[2 * i] = float(0.4 * std::sin(2 * M_PI * 440 * t));
            block[2 * i + 1] = float(0.3 * std::sin(2 * M_PI * 660 * t));
        }
        file->WriteFloat(block.data(), n, int64_t(at), 2);
    }
    file->EndWrite(UString());
    file->Release();
    return path;
}

struct Setup {
    Setup()
    {
        GetAudioFileHooks().GetCurrentSampleRate = [] { return kSessionRate; };
        Dispatcher::SetWakeUp([] { });
        pool.SetAudioPath(wxString::FromUTF8(Folder() + "/audio"), false, false);
        AudioPool::SetCurrent(&pool);
    }
    wxInitializer wx;
    AudioPool pool;
};

Setup& GetSetup()
{
    static Setup setup;
    return setup;
}

// The outputs of each side by source name, compared after the runs.
std::map<std::string, std::string>& OurOutputs()
{
    static std::map<std::string, std::string> outputs;
    return outputs;
}

std::string SoxOutput(const char* name) { return Folder() + "/sox-" + name; }

void Ours(benchmark::State& state, const char* name, uint64_t rate, uint32_t width)
{
    Setup& setup = GetSetup();
    const std::string source = MakeSource(name, rate, width);
    const std::string kept = Folder() + "/ours-" + name;
    for (auto _ : state) {
        AudioFile* out = ConvertAudioStream(wxString::FromUTF8(Folder() + "/Out^.wav"),
            std::make_unique<wxFFileInputStream>(wxString::FromUTF8(source)));
        if (!out) {
            state.SkipWithError("conversion failed");
            break;
        }
        while (!TaskManager::Get()->IsEmpty())
            std::this_thread::yield();
        Dispatcher::Get()->ProcessQueue(0);
        state.PauseTiming();
        // The last conversion is kept for the comparison.
        std::error_code ec;
        std::filesystem::copy_file(out->GetPath().c_str(), kept, std::filesystem::copy_options::overwrite_existing, ec);
        state.ResumeTiming();
        setup.pool.ReleaseFiles();
        AudioPool::SetCurrent(&setup.pool);
    }
    OurOutputs()[name] = kept;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rate * 60));
}

void Sox(benchmark::State& state, const char* name, uint64_t rate, uint32_t width)
{
    const std::string source = MakeSource(name, rate, width);
    const std::string command = "sox -D '" + source + "' -b " + std::to_string(width == 2 ? 16 : 24)
        + " -r 44100 '" + SoxOutput(name) + "' >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("sox failed");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rate * 60));
}

void BM_Convert24Bit_Ours(benchmark::State& state) { Ours(state, "wide.wav", 44100, 3); }
void BM_Convert24Bit_sox(benchmark::State& state) { Sox(state, "wide.wav", 44100, 3); }
void BM_Convert48kTo44k_Ours(benchmark::State& state) { Ours(state, "film.wav", 48000, 2); }
void BM_Convert48kTo44k_sox(benchmark::State& state) { Sox(state, "film.wav", 48000, 2); }

// Our output against sox's: frames, and the difference of the samples as doubles (their largest
// and its level against the signal's).
bool Agree(const char* name, bool exact)
{
    const auto ours = OurOutputs().find(name);
    if (ours == OurOutputs().end() || access(SoxOutput(name).c_str(), F_OK) != 0)
        return true;
    AudioFile a(UString(ours->second.c_str()), 0, 2);
    AudioFile b(UString(SoxOutput(name).c_str()), 0, 2);
    const uint64_t frames = std::min(a.GetFrameCount(), b.GetFrameCount());
    std::vector<double> x(2 * 65536), y(2 * 65536);
    double signal = 0, difference = 0, largest = 0;
    for (uint64_t at = 0; at < frames; at += 65536) {
        const uint64_t n = std::min<uint64_t>(65536, frames - at);
        if (a.ReadDouble(x.data(), n, int64_t(at)) != n || b.ReadDouble(y.data(), n, int64_t(at)) != n)
            return false;
        for (uint64_t i = 0; i < 2 * n; ++i) {
            const double d = x[i] - y[i];
            signal += y[i] * y[i];
            difference += d * d;
            largest = std::max(largest, std::fabs(d));
        }
    }
    const double snr = difference > 0 ? 10 * std::log10(signal / difference) : 999.0;
    std::printf("%s: %llu and %llu frames, largest difference %.3g, %.1f dB apart\n", name,
        (unsigned long long)a.GetFrameCount(), (unsigned long long)b.GetFrameCount(), largest, snr);
    const uint64_t longer = std::max(a.GetFrameCount(), b.GetFrameCount());
    return exact ? largest == 0 && a.GetFrameCount() == b.GetFrameCount() && frames > 0
                 : longer - frames <= 64 && frames > 0 && snr > 40;
}

} // namespace

BENCHMARK(BM_Convert24Bit_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convert24Bit_sox)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convert48kTo44k_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convert48kTo44k_sox)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("24-bit kept", "BM_Convert24Bit_sox", "BM_Convert24Bit_Ours");
    reporter.PrintRatio("48 kHz to 44.1 kHz", "BM_Convert48kTo44k_sox", "BM_Convert48kTo44k_Ours");
    const bool ok = Agree("wide.wav", true) & Agree("film.wav", false);
    benchmark::Shutdown();
    GetSetup().pool.ReleaseFiles();
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    return ok ? 0 : 1;
}
