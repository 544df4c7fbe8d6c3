// Converting one minute of stereo WAV into a pool file at the session rate, as the importer does
// for a WAV stream: a 24-bit file at the session rate (kept at 24 bits), and a 16-bit file at
// 48 kHz into 44.1 kHz. Our conversion task (queued and waited for) against sox
// doing the same conversion from the same file, without dither, on one thread.
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Tasks/TaskManager.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Pool/DecodeAudioFile.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/wfstream.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t kSessionRate = 44100;

const std::string& Folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/qs-bench-pool-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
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

void Ours(benchmark::State& state, const char* name, uint64_t rate, uint32_t width)
{
    Setup& setup = GetSetup();
    const std::string source = MakeSource(name, rate, width);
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
        setup.pool.ReleaseFiles();
        AudioPool::SetCurrent(&setup.pool);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rate * 60));
}

void Sox(benchmark::State& state, const char* name, uint64_t rate, uint32_t width)
{
    const std::string source = MakeSource(name, rate, width);
    const std::string command = "sox -D '" + source + "' -b " + std::to_string(width == 2 ? 16 : 24)
        + " -r 44100 '" + Folder() + "/sox.wav' >/dev/null 2>&1";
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

} // namespace

BENCHMARK(BM_Convert24Bit_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convert24Bit_sox)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convert48kTo44k_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convert48kTo44k_sox)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
