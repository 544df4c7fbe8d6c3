// The MP4 paths over ten minutes of stereo audio: importing a 48 kHz 16-bit QuickTime file into a
// WAV file at the session rate (our import, queued and waited for, against ffmpeg converting the
// same file to WAV), and tagging an AAC M4A whose moov box stands behind the media (our in-place
// rewrite with items against ffmpeg remuxing it with the moov in front and the same title).
#include "AudioFiles/Codecs/Mp4/MP4Import.h"
#include "AudioFiles/Codecs/Mp4/MP4Tags.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Tasks/TaskManager.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

const std::string& Folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/qs-bench-mp4-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

std::string Make(const char* name, const char* arguments)
{
    const std::string path = Folder() + "/" + name;
    if (access(path.c_str(), F_OK) != 0) {
        const std::string command = std::string("ffmpeg -nostdin -loglevel error -y ") + arguments + " '" + path + "'";
        if (std::system(command.c_str()) != 0)
            std::abort();
    }
    return path;
}

const char* kTones = "-f lavfi -i aevalsrc='0.4*sin(2*PI*440*t)|0.3*sin(2*PI*660*t)':s=48000:d=600 -ac 2";

std::string Pcm() { return Make("source.mov", (std::string(kTones) + " -c:a pcm_s16be").c_str()); }
std::string Aac() { return Make("source.m4a", (std::string(kTones) + " -c:a aac -b:a 128k").c_str()); }

void Setup()
{
    static const bool done = [] {
        wxInitialize();
        GetAudioFileHooks().GetCurrentSampleRate = [] { return uint64_t(48000); };
        return true;
    }();
    (void)done;
}

void WaitForTasks()
{
    while (!TaskManager::Get()->IsEmpty())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void BM_Import_MP4Import(benchmark::State& state)
{
    Setup();
    const std::string source = Pcm();
    const std::string target = Folder() + "/ours.wav";
    for (auto _ : state) {
        auto* import = new MP4Import(UString(source.c_str()));
        int channels = 0, tracks = 0;
        const uint64_t frames = import->GetFormat(UString(), &channels, &tracks);
        auto* output = new AudioFile(UString(target.c_str()), frames, false, 2, 48000, 2);
        import->Decode(UString(source.c_str()), output, nullptr, frames);
        WaitForTasks();
        output->Release();
    }
}

void BM_Import_ffmpeg(benchmark::State& state)
{
    const std::string source = Pcm();
    const std::string command
        = "ffmpeg -nostdin -loglevel error -y -threads 1 -i '" + source + "' -c:a pcm_s16le '" + Folder() + "/ffmpeg.wav'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("ffmpeg failed");
}

void BM_Tag_WriteMP4Tags(benchmark::State& state)
{
    Setup();
    const std::string source = Aac();
    const std::string copy = Folder() + "/ours.m4a";
    MP4TagSource tags;
    tags.texts = { { UString("Title"), UString("Benchmark") }, { UString("Author"), UString("Us") } };
    for (auto _ : state) {
        state.PauseTiming();
        if (std::system(("cp '" + source + "' '" + copy + "'").c_str()) != 0)
            state.SkipWithError("copy failed");
        state.ResumeTiming();
        WriteMP4Tags(UString(copy.c_str()), tags, nullptr, false);
    }
}

void BM_Tag_ffmpeg(benchmark::State& state)
{
    const std::string source = Aac();
    const std::string command = "ffmpeg -nostdin -loglevel error -y -i '" + source
        + "' -map 0 -c copy -metadata title=Benchmark -movflags +faststart '" + Folder() + "/ffmpeg.m4a'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("ffmpeg failed");
}

} // namespace

BENCHMARK(BM_Import_MP4Import)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import_ffmpeg)->Unit(benchmark::kMillisecond); // the reference, same file
BENCHMARK(BM_Tag_WriteMP4Tags)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tag_ffmpeg)->Unit(benchmark::kMillisecond); // the reference, same file
BENCHMARK_MAIN();
