// The export path: a one-hour 48 kHz session of eight tracks (eight mono 16-bit WAV files, one
// region each, with a gain and a pan) exported through AudioEngine::Export to one 16-bit stereo
// WAV file, against sox mixing the same eight files with the same gains and pans (`sox -M` and
// `remix`, undithered) into a 16-bit stereo WAV file on the same file system, run as a process
// in the same run; beside that pair, not a pair: the floor, the same files mixed into the same
// kind of file by a plain loop (MixFloor.h). The files must agree sample by sample within the dither's step and the
// rounding (the fades at both ends and clipped samples left out). Afterwards it prints the
// ratio of sox's time to ours and deletes the files (about 3.5 GB while it runs).
#include "MixFloor.h"
#include "RatioReporter.h"
#include "WavCompare.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "Engine/Core/AudioEngine.h"
#include "Foundation/Prompts/Progress.h"
#include "Session/Document/Session.h"
#include "Session/Tracks/Track.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTracks = 8;
constexpr int kLengthMs = 3600 * 1000;
constexpr uint64_t kRate = 48000;

const std::string& Folder()
{
    static const std::string folder = [] {
        std::string path = (std::filesystem::temp_directory_path() / "qs-bench-export-XXXXXX").string();
        return std::string(mkdtemp(path.data()));
    }();
    return folder;
}

std::string Input(int i) { return Folder() + "/track" + std::to_string(i) + ".wav"; }

// Tones of different pitch with some noise, so that no sample is an exact zero.
bool MakeInputs()
{
    static int made = -1;
    if (made >= 0)
        return made == 1;
    made = 1;
    for (int i = 0; i < kTracks; ++i) {
        const std::string command = "sox -q -n -r 48000 -c 1 -b 16 '" + Input(i) + "' synth 3600 sine "
            + std::to_string(200 + 75 * i) + " whitenoise vol 0.1";
        if (std::system(command.c_str()) != 0) {
            fprintf(stderr, "sox failed: %s\n", command.c_str());
            made = 0;
        }
    }
    return made == 1;
}

double GainDb(int i) { return -3.0 - double(i); }
double Pan(int i) { return double(i % 3) * 0.3 - 0.3; }

// The current session: one track per file, one region each, with a gain and a pan.
std::vector<AudioFile*> SetUpSession()
{
    Session* session = Session::GetCurrent();
    session->SetSampleRate(int32_t(kRate));
    std::vector<AudioFile*> files;
    for (int i = 0; i < kTracks; ++i) {
        auto* track = new Track(UString("Track"), int32_t(i), 0);
        auto* file = new AudioFile(UString(Input(i).c_str()), 0, 1);
        auto* region = new Region(i, file, 0);
        region->SetGain(false, GainDb(i));
        track->SetPan(Pan(i));
        track->push_back(region);
        session->GetTracks().push_back(track);
        files.push_back(file);
    }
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

void BM_ExportHour_AudioEngine(benchmark::State& state)
{
    if (!MakeInputs()) {
        state.SkipWithError("no inputs");
        return;
    }
    std::vector<AudioFile*> files = SetUpSession();
    auto engine = std::make_unique<AudioEngine>();
    const wxString out = wxString::FromUTF8(Folder() + "/export.wav");
    WaveFormat options;
    options.SetFormatTag(1);
    options.SetChannels(2);
    options.SetSampleRate(uint32_t(kRate));
    options.SetBitsPerSample(16);
    options.extraSize = 0x100;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!engine->Export(out, 0, kLengthMs, &options, 0))
            state.SkipWithError("the export did not start");
        engine->WaitForExport();
        const double seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        wxLog::FlushActive();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRate) * 3600);
    engine.reset();
    Done(files);
}

void BM_ExportHour_sox(benchmark::State& state)
{
    if (!MakeInputs()) {
        state.SkipWithError("no inputs");
        return;
    }
    std::string command = "sox -q -D -M";
    std::vector<double> gains, pans;
    for (int i = 0; i < kTracks; ++i) {
        command += " '" + Input(i) + "'";
        gains.push_back(GainDb(i));
        pans.push_back(Pan(i));
    }
    command += " -b 16 '" + Folder() + "/sox.wav' " + WavCompare::Remix(gains, pans, 1);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("sox failed");
        const double seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRate) * 3600);
}

void BM_ExportHour_floor(benchmark::State& state)
{
    if (!MakeInputs()) {
        state.SkipWithError("no inputs");
        return;
    }
    std::vector<std::string> paths;
    std::vector<double> gains, pans;
    for (int i = 0; i < kTracks; ++i) {
        paths.push_back(Input(i));
        gains.push_back(GainDb(i));
        pans.push_back(Pan(i));
    }
    const std::string out = Folder() + "/floor.wav";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!MixFloor::Mix(paths, gains, pans, out))
            state.SkipWithError("the plain loop failed");
        const double seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRate) * 3600);
}

} // namespace

BENCHMARK(BM_ExportHour_AudioEngine)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_ExportHour_sox)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_ExportHour_floor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

int main(int argc, char** argv)
{
    wxInitializer wx;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = reporter.times.find("BM_ExportHour_AudioEngine/iterations:2/manual_time");
    const auto theirs = reporter.times.find("BM_ExportHour_sox/iterations:2/manual_time");
    if (ours != reporter.times.end() && theirs != reporter.times.end())
        std::printf("export of the hour: reference time / our time = %.2f\n", theirs->second / ours->second);
    const auto floor = reporter.times.find("BM_ExportHour_floor/iterations:2/manual_time");
    if (ours != reporter.times.end() && floor != reporter.times.end())
        std::printf("not a pair: export of the hour, our time / the plain loop's time = %.2f\n",
            ours->second / floor->second);
    bool ok = true;
    if (ours != reporter.times.end() && theirs != reporter.times.end())
        ok = WavCompare::Agree("the export against sox",
            WavCompare::Compare(Folder() + "/export.wav", Folder() + "/sox.wav", kRate), kRate * 3600, WavCompare::DitherTolerance());
    if (floor != reporter.times.end() && theirs != reporter.times.end())
        ok = WavCompare::Agree("the plain loop against sox",
                 WavCompare::Compare(Folder() + "/floor.wav", Folder() + "/sox.wav", kRate), kRate * 3600, 1)
            && ok;
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    return ok ? 0 : 1;
}
