// The MP4 paths over ten minutes of stereo audio. Importing a 48 kHz 16-bit QuickTime file into
// a WAV file at the session rate: our import, queued and timed until its target is complete,
// against ffmpeg converting the same file to WAV; the two WAV files must hold the same samples.
// Tagging a ten-minute AAC M4A on a fresh copy each run, two pairs: a tag edit of a file whose
// moov box stands in front of the media (our rewrite with items against TagLib's MP4 tag editor
// setting the same title and author), and a remux of a file whose moov box stands behind the
// media (ours, which rewrites it in place with the moov in front, against ffmpeg copying the
// streams into a file with the moov in front and the same tags). After each run the tags are
// read back with TagLib, and after a remux the moov must stand in front of the media.
// Everything is made in a folder of its own, which is deleted at the end.
#include "RatioReporter.h"

#include "AudioFiles/Codecs/Mp4/MP4Import.h"
#include "AudioFiles/Codecs/Mp4/MP4Tags.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Tasks/TaskManager.h"

#include <benchmark/benchmark.h>
#include <taglib/mp4file.h>
#include <taglib/tag.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const std::string& Folder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qs-bench-mp4-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern;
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
std::string FastStartAac()
{
    return Make("faststart.m4a", (std::string("-i '") + Aac() + "' -c copy -movflags +faststart").c_str());
}

void Setup()
{
    static const bool done = [] {
        GetAudioFileHooks().GetCurrentSampleRate = [] { return uint64_t(48000); };
        return true;
    }();
    (void)done;
}

// The task worker idle again: its list empty, and its rest after a task (400 ms) over, so that
// the next run's task starts at once.
void WaitForIdleWorker()
{
    while (!TaskManager::Get()->IsEmpty())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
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
        output->SetReadable(false);
        import->Decode(UString(source.c_str()), output, nullptr, frames);
        // Timed until the target is complete; the worker's rest after the task is not.
        while (!output->IsReadable())
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        state.PauseTiming();
        output->Release();
        WaitForIdleWorker();
        state.ResumeTiming();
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

const char* kTitle = "Benchmark";
const char* kAuthor = "Us";

// A fresh copy of an M4A, made outside the timing.
std::string FreshCopy(benchmark::State& state, const std::string& source, const char* name)
{
    const std::string copy = Folder() + "/" + name;
    state.PauseTiming();
    std::error_code ec;
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        state.SkipWithError("copy failed");
    state.ResumeTiming();
    return copy;
}

bool HasTags(const std::string& path)
{
    TagLib::MP4::File file(path.c_str());
    return file.isValid() && file.tag() && file.tag()->title() == kTitle && file.tag()->artist() == kAuthor
        && file.audioProperties() && file.audioProperties()->lengthInSeconds() == 600;
}

// True when the file's top-level moov box comes before its mdat box.
bool MoovInFront(const std::string& path)
{
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return false;
    int64_t moov = -1, mdat = -1;
    for (int64_t at = 0; moov < 0 || mdat < 0;) {
        uint8_t head[16];
        if (std::fseek(in, long(at), SEEK_SET) != 0 || std::fread(head, 1, 8, in) != 8)
            break;
        uint64_t size = uint64_t(head[0]) << 24 | uint64_t(head[1]) << 16 | uint64_t(head[2]) << 8 | head[3];
        if (size == 1) {
            if (std::fread(head + 8, 1, 8, in) != 8)
                break;
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = size << 8 | head[i];
        }
        if (std::memcmp(head + 4, "moov", 4) == 0)
            moov = at;
        if (std::memcmp(head + 4, "mdat", 4) == 0)
            mdat = at;
        if (size < 8)
            break;
        at += int64_t(size);
    }
    std::fclose(in);
    return moov >= 0 && mdat >= 0 && moov < mdat;
}

void WriteOurTags(benchmark::State& state, const std::string& source, const char* name, bool remux)
{
    Setup();
    MP4TagSource tags;
    tags.texts = { { UString("Title"), UString(kTitle) }, { UString("Author"), UString(kAuthor) } };
    std::string copy;
    for (auto _ : state) {
        copy = FreshCopy(state, source, name);
        if (!WriteMP4Tags(UString(copy.c_str()), tags, nullptr, false))
            state.SkipWithError("WriteMP4Tags failed");
    }
    if (!HasTags(copy))
        state.SkipWithError("the tags are not in the file");
    if (remux && !MoovInFront(copy))
        state.SkipWithError("the moov box is not in front");
}

void BM_Tag_WriteMP4Tags(benchmark::State& state) { WriteOurTags(state, FastStartAac(), "ours-tagged.m4a", false); }

void BM_Tag_TagLib(benchmark::State& state)
{
    std::string copy;
    for (auto _ : state) {
        copy = FreshCopy(state, FastStartAac(), "taglib.m4a");
        TagLib::MP4::File file(copy.c_str());
        if (!file.isValid() || !file.tag()) {
            state.SkipWithError("TagLib cannot open the file");
            break;
        }
        file.tag()->setTitle(kTitle);
        file.tag()->setArtist(kAuthor);
        if (!file.save())
            state.SkipWithError("TagLib failed");
    }
    if (!HasTags(copy))
        state.SkipWithError("the tags are not in the file");
}

void BM_Remux_WriteMP4Tags(benchmark::State& state) { WriteOurTags(state, Aac(), "ours-remuxed.m4a", true); }

void BM_Remux_ffmpeg(benchmark::State& state)
{
    const std::string target = Folder() + "/ffmpeg.m4a";
    const std::string command = "ffmpeg -nostdin -loglevel error -y -i '" + Aac() + "' -map 0 -c copy -metadata title="
        + kTitle + " -metadata artist=" + kAuthor + " -movflags +faststart '" + target + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("ffmpeg failed");
    if (!HasTags(target))
        state.SkipWithError("the tags are not in the file");
    if (!MoovInFront(target))
        state.SkipWithError("the moov box is not in front");
}

// Both imports hold the same frames.
bool ImportsAgree()
{
    AudioFile ours(UString((Folder() + "/ours.wav").c_str()), 0, 2);
    AudioFile theirs(UString((Folder() + "/ffmpeg.wav").c_str()), 0, 2);
    const uint64_t frames = uint64_t(48000) * 600;
    std::vector<int16_t> a(2 * 65536), b(2 * 65536);
    uint64_t at = 0;
    for (; at < frames; at += 65536) {
        const uint64_t n = std::min<uint64_t>(65536, frames - at);
        if (ours.Read(a.data(), n, int64_t(at)) != n || theirs.Read(b.data(), n, int64_t(at)) != n
            || std::memcmp(a.data(), b.data(), n * 4) != 0)
            break;
    }
    const bool same = at >= frames && ours.Read(a.data(), 1, int64_t(frames)) == 0
        && theirs.Read(b.data(), 1, int64_t(frames)) == 0;
    std::printf("imports: %s\n", same ? "the same samples" : "the samples differ");
    return same;
}

} // namespace

BENCHMARK(BM_Import_MP4Import)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Import_ffmpeg)->Unit(benchmark::kMillisecond)->Repetitions(3); // the reference
BENCHMARK(BM_Tag_WriteMP4Tags)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Tag_TagLib)->Unit(benchmark::kMillisecond)->Repetitions(3); // the reference
BENCHMARK(BM_Remux_WriteMP4Tags)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Remux_ffmpeg)->Unit(benchmark::kMillisecond)->Repetitions(3); // the reference

int main(int argc, char** argv)
{
    wxInitializer wx;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("MP4 import (medians)", "BM_Import_ffmpeg/repeats:3_median", "BM_Import_MP4Import/repeats:3_median");
    reporter.PrintRatio("MP4 tag edit (medians)", "BM_Tag_TagLib/repeats:3_median", "BM_Tag_WriteMP4Tags/repeats:3_median");
    reporter.PrintRatio("MP4 remux with tags (medians)", "BM_Remux_ffmpeg/repeats:3_median",
        "BM_Remux_WriteMP4Tags/repeats:3_median");
    bool ok = true;
    if (reporter.Time("BM_Import_MP4Import") > 0 && reporter.Time("BM_Import_ffmpeg") > 0)
        ok = ImportsAgree();
    benchmark::Shutdown();
    TaskManager::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    return ok ? 0 : 1;
}
