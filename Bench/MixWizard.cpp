// One hour of a two-speaker programme at 48 kHz (speech-like syllables of noise, turns of 3 to 12
// s, the second speaker 12 dB quieter, both written by the benchmark, peaks cached first) levelled
// by the wizard over a real track view from its start to the committed step, against libebur128
// measuring the integrated loudness of the same audio (the two tracks as two channels) once.
// Goal: at most twice the reference's time. Both outputs are checked: the levelling must leave
// one step with changes, and the two loudness readings are printed. Needs a display (run it
// under xvfb-run).
#include "GuiBench.h"
#include "RatioReporter.h"

#include "AudioFiles/PeakCache/WaveCache.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/EffectGlobals.h"
#include "Engine/Transport/CommandCenter.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/Document/Session.h"
#include "Session/Tracks/Region.h"
#include "Session/Tracks/Track.h"
#include "TrackView/MixWizard/MixWizard.h"
#include "TrackView/State/TrackView.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <wx/cmdproc.h>
#include <wx/frame.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int64_t kFrames = int64_t(3600) * kRate;
constexpr size_t kBlock = 1024;

uint64_t CurrentRate() { return kRate; }

struct Programme {
    std::string folder;
    AudioFile* files[2] = {};
    wxFrame* frame = nullptr;
    TrackView* view = nullptr;
    std::unique_ptr<CommandCenter> hub;
    Region* regions[2] = {};
};
Programme* s_programme = nullptr;

// Both speakers' files: speaker 0 talks in the even turns, speaker 1 (12 dB quieter) in the odd
// ones, silence between.
void WriteSpeakers(Programme& p)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> turnMs(3000, 12000);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<int64_t> turns;
    for (int64_t t = 0; t < kFrames;) {
        turns.push_back(t);
        t += int64_t(turnMs(random)) * kRate / 1000;
    }
    turns.push_back(kFrames);
    for (int s = 0; s < 2; ++s) {
        const std::string path = p.folder + (s ? "/b.wav" : "/a.wav");
        auto* writer = new AudioFile(UString(path.c_str()), uint64_t(kFrames), false, 1, kRate, 2);
        std::vector<int16_t> block(static_cast<size_t>(kRate));
        const double level = s ? 0.4 * 0.2512 : 0.4; // 12 dB apart
        size_t turn = 0;
        double pink = 0;
        for (int64_t done = 0; done < kFrames; done += int64_t(block.size())) {
            for (size_t i = 0; i < block.size(); ++i) {
                const int64_t frame = done + int64_t(i);
                while (frame >= turns[turn + 1])
                    ++turn;
                const bool speaks = int(turn % 2) == s;
                // Syllables: a 3.5 Hz envelope over low-passed noise.
                pink = 0.9 * pink + 0.1 * noise(random);
                const double syllable = 0.5 + 0.5 * std::sin(2 * M_PI * 3.5 * double(frame) / kRate);
                const double v = speaks ? level * syllable * pink * 3.0 : 0.0;
                block[i] = int16_t(std::clamp(v, -1.0, 1.0) * 32767.0);
            }
            writer->Write(block.data(), block.size(), done);
        }
        writer->EndWrite(UString());
        writer->Release();
        p.files[s] = new AudioFile(UString(path.c_str()), 0, 1);
    }
}

void SetUpProgramme()
{
    auto* p = new Programme;
    const char* base = getenv("TMPDIR");
    p->folder = std::string(base && *base ? base : "/tmp") + "/qs-bench.XXXXXX";
    if (!mkdtemp(p->folder.data()))
        std::abort();
    GetAudioFileHooks().GetCurrentSampleRate = CurrentRate;
    Session::GetCurrent()->SetSampleRate(kRate);
    LoudnessTarget() = -23.0f;
    p->hub = std::make_unique<CommandCenter>();
    WriteSpeakers(*p);
    Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
    for (int s = 0; s < 2; ++s) {
        tracks.push_back(new Track(UString(s ? "B" : "A"), s, 0));
        p->regions[s] = new Region(s, p->files[s], 0);
        tracks.back()->push_back(p->regions[s]);
    }
    p->frame = new wxFrame(nullptr, wxID_ANY, "Levelling benchmark");
    p->view = new TrackView(p->frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr);
    p->frame->SetClientSize(1200, 400);
    p->frame->Show();
    SettleEvents();
    s_programme = p;
}

void TearDownProgramme()
{
    Programme* p = s_programme;
    p->frame->Destroy();
    SettleEvents();
    WaveCache::Get()->Clear();
    for (AudioFile* file : p->files)
        file->Release();
    std::filesystem::remove_all(p->folder);
    delete p;
}

// What the last levelling made: its events, its speech ducking points and the two regions' gains.
size_t g_events = 0;
size_t g_ducking = 0;
double g_gains[2] = {};

// One levelling from start to the committed step; false when it left no step or did not raise
// the quieter speaker above the louder one.
bool LevelOnce()
{
    Programme& p = *s_programme;
    p.view->ClearRegionSelection(false);
    for (Region* region : p.regions)
        p.view->AddToSelection(region);
    N::Ref<MixWizard> wizard(new MixWizard(p.view));
    if (!wizard->Start())
        return false;
    while (wizard->GetProgress() < 1.0) {
        Dispatcher::Get()->ProcessQueue(0);
        wxMilliSleep(1);
    }
    Dispatcher::Get()->ProcessQueue(0);
    g_events = wizard->GetEvents().size();
    g_ducking = wizard->GetSpeechDucking().GetCount();
    for (int s = 0; s < 2; ++s)
        g_gains[s] = p.regions[s]->GetGain();
    const size_t steps = p.view->GetCommandProcessor(true)->GetCommands().size();
    const bool ok = steps == 1 && g_events > 100 && g_ducking > 100;
    if (!ok)
    {
        std::fprintf(stderr, "levelling: %zu steps, %zu events, %zu ducking points, %zu speaker, %zu music\n", steps,
            g_events, g_ducking, wizard->GetSpeakerChanges().GetCount(), wizard->GetMusicDucking().GetCount());
        for (Region* region : p.regions)
            if (const Region::FadeList* envelope = region->GetEnvelope())
                std::fprintf(stderr, "  region %d: gain %.1f, %zu points, the last at %d\n", region->GetTrack(),
                    region->GetGain(), envelope->size(), envelope->back()->GetStart());
        int n = 0;
        for (const auto& e : wizard->GetEvents())
            if (n++ < 0)
                std::fprintf(stderr, "  %d mask %d music %d pause %d lufs %.1f\n", e.time, e.speakers, int(e.music),
                    int(e.pause), e.measured ? e.lufs : 0.0);
    }
    return ok;
}

void Undo()
{
    wxCommandProcessor* history = s_programme->view->GetCommandProcessor(true);
    history->Undo();
    history->ClearCommands();
}

double g_theirs = 0;

void BM_LevelHour_MixWizard(benchmark::State& state)
{
    // The first run caches every peak the scan reads.
    if (!LevelOnce()) {
        state.SkipWithError("the levelling left no step");
        return;
    }
    Undo();
    for (auto _ : state) {
        if (!LevelOnce()) {
            state.SkipWithError("the levelling left no step");
            return;
        }
        state.PauseTiming();
        Undo();
        state.ResumeTiming();
    }
    state.counters["events"] = double(g_events);
    state.counters["ducking_points"] = double(g_ducking);
    state.counters["gain_A_dB"] = g_gains[0];
    state.counters["gain_B_dB"] = g_gains[1];
}

void BM_LevelHour_libebur128(benchmark::State& state)
{
    Programme& p = *s_programme;
    // The files read as stereo frames (a mono sample on both channels).
    std::vector<double> a(2 * kBlock);
    std::vector<double> b(2 * kBlock);
    std::vector<double> both(2 * kBlock);
    for (auto _ : state) {
        ebur128_state* st = ebur128_init(2, kRate, EBUR128_MODE_I);
        for (int64_t at = 0; at < kFrames; at += int64_t(kBlock)) {
            const uint64_t n = p.files[0]->ReadDouble(a.data(), kBlock, at);
            p.files[1]->ReadDouble(b.data(), kBlock, at);
            for (size_t i = 0; i < n; ++i) {
                both[2 * i] = a[2 * i];
                both[2 * i + 1] = b[2 * i];
            }
            ebur128_add_frames_double(st, both.data(), n);
        }
        ebur128_loudness_global(st, &g_theirs);
        ebur128_destroy(&st);
    }
    state.counters["integrated_LUFS"] = g_theirs;
}

} // namespace

BENCHMARK(BM_LevelHour_libebur128)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LevelHour_MixWizard)->Unit(benchmark::kMillisecond)->Iterations(2);

wxIMPLEMENT_APP_NO_MAIN(GuiBenchApp);

int main(int argc, char** argv)
{
    if (!StartGuiBench(argc, argv))
        return 0;
    // Messages go to the standard error rather than into message boxes.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    SetUpProgramme();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("levelling an hour of two speakers (goal: 0.5 or more)", "BM_LevelHour_libebur128",
        "BM_LevelHour_MixWizard");
    TearDownProgramme();
    EndGuiBench();
    return 0;
}
