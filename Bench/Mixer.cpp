// The session mixer: eight 10-minute 48 kHz stereo 16-bit files, one region each on its own
// track (gain, pan, default fades), mixed through AudioMixer::Read into dithered 16-bit output in
// 1024-frame blocks and written to a WAV file (on this thread alone, and with the voices rendered
// ahead on other cores as the export runs the mixer; the two files must be the same), against sox mixing the same files with the same
// gains and pans (`sox -M` and `remix`, undithered) into a 16-bit WAV on the same file system.
// The two files must agree sample by sample within the dither's step and the rounding (the
// fades at both ends and clipped samples left out). Beside that pair, not a pair: the floor, the same
// files mixed into the same kind of file by a plain loop (MixFloor.h), also checked against sox.
// Then one minute of a single track: a playing region against a
// region of digital silence and a track without regions, read as doubles. After the timings it
// prints the ratios.
#include "MixFloor.h"
#include "WavCompare.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Engine/Mixer/AudioMixer.h"
#include "Session/Document/Session.h"
#include "Session/Tracks/Track.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTracks = 8;
constexpr uint64_t kRate = 48000;
constexpr uint64_t kFrames = 600 * kRate;
constexpr uint64_t kBlock = 1024;

std::map<std::string, double>& Times()
{
    static std::map<std::string, double> times;
    return times;
}

const std::string& Folder()
{
    static const std::string folder = [] {
        std::string path = (std::filesystem::temp_directory_path() / "qs-bench-mixer-XXXXXX").string();
        return std::string(mkdtemp(path.data()));
    }();
    return folder;
}

std::string Input(int i)
{
    return Folder() + "/in" + std::to_string(i) + ".wav";
}

// The inputs, made once with sox: tones of different pitch with some noise, so no sample is an
// exact zero, and a minute of digital silence (undithered: sox would dither it into noise).
void MakeInputs()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    for (int i = 0; i < kTracks; ++i) {
        const std::string command = "sox -q -n -r 48000 -c 2 -b 16 '" + Input(i) + "' synth 600 sine "
            + std::to_string(200 + 75 * i) + " whitenoise vol 0.1";
        if (std::system(command.c_str()) != 0)
            fprintf(stderr, "sox failed: %s\n", command.c_str());
    }
    const std::string silence = "sox -q -D -n -r 48000 -c 2 -b 16 '" + Folder() + "/silence.wav' trim 0 60";
    if (std::system(silence.c_str()) != 0)
        fprintf(stderr, "sox failed: %s\n", silence.c_str());
}

double GainDb(size_t i);
double Pan(size_t i);

// The current session with one track per file (or none), each region with a gain and a pan.
std::vector<AudioFile*> SetUpSession(const std::vector<std::string>& paths, int emptyTracks = 0)
{
    Session* session = Session::GetCurrent();
    session->SetSampleRate(int32_t(kRate));
    for (Track* track : session->GetTracks())
        track->Release();
    session->GetTracks().clear();
    std::vector<AudioFile*> files;
    for (size_t i = 0; i < paths.size(); ++i) {
        auto* track = new Track(UString("Track"), int32_t(i), 0);
        auto* file = new AudioFile(UString(paths[i].c_str()), 0, 2);
        auto* region = new Region(int(i), file, 0);
        region->SetGain(false, GainDb(i));
        track->SetPan(Pan(i));
        track->push_back(region);
        session->GetTracks().push_back(track);
        files.push_back(file);
    }
    for (int i = 0; i < emptyTracks; ++i)
        session->GetTracks().push_back(new Track(UString("Empty"), int32_t(session->GetTracks().size()), 0));
    return files;
}

void Done(const std::vector<AudioFile*>& files)
{
    for (AudioFile* file : files)
        file->Release();
    Session* session = Session::GetCurrent();
    for (Track* track : session->GetTracks())
        track->Release();
    session->GetTracks().clear();
}

// Arg 0: the mixer on this thread alone; 1: with the voices rendered ahead on other cores, as
// the export runs it.
void BM_Mix8_AudioMixer(benchmark::State& state)
{
    const bool ahead = state.range(0) == 1;
    MakeInputs();
    std::vector<std::string> paths;
    for (int i = 0; i < kTracks; ++i)
        paths.push_back(Input(i));
    std::vector<AudioFile*> files = SetUpSession(paths);
    std::vector<int16_t> block(2 * kBlock);
    const std::string outPath = Folder() + (ahead ? "/mixer-ahead.wav" : "/mixer.wav");
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The dither noise comes from rand(): the same for both variants, so their files compare.
        std::srand(1);
        AudioMixer mixer(2);
        mixer.SetRenderAhead(ahead);
        auto* out = new AudioFile(UString(outPath.c_str()), 0, false, 2, kRate, 2);
        for (uint64_t at = 0; at < kFrames; at += kBlock) {
            const uint64_t n = std::min(kBlock, kFrames - at);
            mixer.Read(block.data(), n, int64_t(at));
            out->Write(block.data(), n, int64_t(at));
        }
        out->EndWrite(UString());
        out->Release();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    Times()[ahead ? "mixer ahead" : "mixer"] = total / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kFrames));
    Done(files);
}

// The gain and pan of track i, as SetUpSession gives them.
double GainDb(size_t i) { return -3.0 - double(i); }
double Pan(size_t i) { return double(i % 3) * 0.3 - 0.3; }

void BM_Mix8_sox(benchmark::State& state)
{
    MakeInputs();
    std::string command = "sox -q -D -M";
    std::vector<double> gains, pans;
    for (int i = 0; i < kTracks; ++i) {
        command += " '" + Input(i) + "'";
        gains.push_back(GainDb(size_t(i)));
        pans.push_back(Pan(size_t(i)));
    }
    command += " -b 16 '" + Folder() + "/sox.wav' " + WavCompare::Remix(gains, pans, 2);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("sox failed");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    Times()["sox"] = total / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kFrames));
}

void BM_Mix8_floor(benchmark::State& state)
{
    MakeInputs();
    std::vector<std::string> paths;
    std::vector<double> gains, pans;
    for (int i = 0; i < kTracks; ++i) {
        paths.push_back(Input(i));
        gains.push_back(GainDb(size_t(i)));
        pans.push_back(Pan(size_t(i)));
    }
    const std::string out = Folder() + "/floor.wav";
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!MixFloor::Mix(paths, gains, pans, out))
            state.SkipWithError("the plain loop failed");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    Times()["floor"] = total / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kFrames));
}

// One minute of one track read as doubles: kind 0 plays a file, 1 a file of digital silence,
// 2 is a track without regions.
void BM_OneTrack(benchmark::State& state)
{
    MakeInputs();
    const int kind = int(state.range(0));
    std::vector<AudioFile*> files;
    if (kind == 0)
        files = SetUpSession({ Input(0) });
    else if (kind == 1)
        files = SetUpSession({ Folder() + "/silence.wav" });
    else
        files = SetUpSession({}, 1);
    std::vector<double> block(2 * kBlock);
    const uint64_t frames = 60 * kRate;
    double total = 0;
    for (auto _ : state) {
        AudioMixer mixer(2);
        const auto start = std::chrono::steady_clock::now();
        for (uint64_t at = 0; at < frames; at += kBlock)
            mixer.ReadDouble(block.data(), kBlock, int64_t(at));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        benchmark::DoNotOptimize(block.data());
    }
    static const char* names[] = { "playing", "silent", "empty" };
    Times()[names[kind]] = total / double(state.iterations());
    Done(files);
}

} // namespace

BENCHMARK(BM_Mix8_AudioMixer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Mix8_sox)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Mix8_floor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_OneTrack)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char** argv)
{
    wxInitializer wx;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& t = Times();
    if (t.count("mixer") && t.count("sox"))
        printf("eight tracks, one thread: reference time / our time = %.2f\n", t["sox"] / t["mixer"]);
    if (t.count("mixer ahead") && t.count("sox"))
        printf("eight tracks, rendered ahead: reference time / our time = %.2f\n", t["sox"] / t["mixer ahead"]);
    if (t.count("mixer") && t.count("floor"))
        printf("not a pair: eight tracks, one thread, our time / the plain loop's time = %.2f\n", t["mixer"] / t["floor"]);
    if (t.count("mixer ahead") && t.count("floor"))
        printf("not a pair: eight tracks, rendered ahead, our time / the plain loop's time = %.2f\n",
            t["mixer ahead"] / t["floor"]);
    if (t.count("playing") && t.count("silent"))
        printf("not a pair: one track, silent / playing time = %.2f\n", t["silent"] / t["playing"]);
    if (t.count("playing") && t.count("empty"))
        printf("not a pair: one track, no regions / playing time = %.2f\n", t["empty"] / t["playing"]);
    bool ok = true;
    if (t.count("mixer") && t.count("sox"))
        ok = WavCompare::Agree("eight tracks, mixer against sox",
            WavCompare::Compare(Folder() + "/mixer.wav", Folder() + "/sox.wav", kRate), kFrames, WavCompare::DitherTolerance());
    // Rendering ahead changes nothing of the mix.
    if (t.count("mixer") && t.count("mixer ahead")) {
        const WavCompare::Result same = WavCompare::Compare(Folder() + "/mixer.wav", Folder() + "/mixer-ahead.wav", 0);
        printf("eight tracks, rendered ahead against one thread: largest difference %d\n", same.largest);
        ok = ok && same.largest == 0 && same.frames[0] == kFrames && same.frames[1] == kFrames;
    }
    if (t.count("floor") && t.count("sox"))
        ok = WavCompare::Agree("eight tracks, plain loop against sox",
                 WavCompare::Compare(Folder() + "/floor.wav", Folder() + "/sox.wav", kRate), kFrames, 1)
            && ok;
    std::filesystem::remove_all(Folder());
    return ok ? 0 : 1;
}
