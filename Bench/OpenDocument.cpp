// Opening a session of 24 tracks and 1,000 regions (fades, gain envelopes, cue points) from the
// main window, as every open from the menu, the recent files or the system does
// (MainFrame::OpenDocument: the save question, the dispatch by extension, the session reader,
// the reset of the wave cache and the views, the title) up to the track view's first paint,
// against Session::Open of the same file alone in the same run. Both read the file from disk
// inside the timed loop; emptying the session opened before is done outside the timing. Goal:
// at most twice Session::Open. Five repetitions each; the ratio is of the medians.
#include "RatioReporter.h"

#include "App/MainFrame.h"
#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Files/FileHelpers.h"
#include "Session/Document/Session.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/Region.h"
#include "Session/Tracks/Track.h"
#include "TrackView/TrackView.h"

#include <benchmark/benchmark.h>

#include <wx/log.h>
#include <wx/wx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kTracks = 24;
constexpr int kRegions = 1000;
constexpr int kFiles = 16;

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

std::string& Folder()
{
    static std::string folder;
    return folder;
}

std::string SessionPath()
{
    return Folder() + "/Bench.qstx";
}

// The session and pool emptied, as before opening another session.
void CloseSession()
{
    Session::GetCurrent()->Reset(false);
    Session::GetCurrent()->SetModified(false);
    AudioPool::Get()->Clear(false);
}

void WriteSession()
{
    Session* session = Session::GetCurrent();
    session->Reset(false);
    for (int t = int(session->GetTracks().size()); t < kTracks; ++t)
        session->GetTracks().push_back(new Track(UString("Track"), t, 0));
    std::vector<AudioFile*> files;
    std::vector<float> silence(2 * 44100, 0.0f);
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = Folder() + "/take" + std::to_string(i) + ".wav";
        auto* written = new AudioFile(UString(name.c_str()), 44100, false, 2, 44100, 2);
        written->WriteFloat(silence.data(), 44100, 0, 2);
        written->EndWrite(UString());
        written->Release();
        auto* file = new AudioFile(UString(name.c_str()), 60000, 2);
        N::Ref<CuePoints> cues(new CuePoints);
        for (int c = 0; c < 8; ++c)
            cues->Add(UString(("Cue " + std::to_string(c)).c_str()), c * 7000 + 500);
        cues->SetSessionMark(true);
        file->SetCuePoints(cues.get());
        AudioPool::Get()->AppendFile(file);
        files.push_back(file);
    }
    for (int r = 0; r < kRegions; ++r) {
        const int track = r % kTracks;
        auto* region = new Region(track, files[size_t(r % kFiles)], (r / kTracks) * 6000);
        region->SetLength(5000);
        region->SetOffset((r * 37) % 50000, false);
        region->SetFadeIn(100 + r % 50);
        region->SetFadeOut(200 + r % 70);
        region->SetGain(false, -1.5);
        region->AddEnvelopePointWithGain(1000, 200, -6.0);
        region->AddEnvelopePointWithGain(3000, 300, -2.0);
        region->SetCuePoints(static_cast<CuePoints*>(region->GetFile()->GetCuePoints()), false);
        session->GetTracks()[size_t(track)]->push_back(region);
    }
    if (!session->Save(UString(SessionPath().c_str()), false, false, false))
        std::abort();
    CloseSession();
}

size_t RegionCount()
{
    size_t regions = 0;
    for (const Track* track : Session::GetCurrent()->GetTracks())
        regions += track->size();
    return regions;
}

MainFrame* g_frame = nullptr;
int g_paints = 0;

void CheckOpened(benchmark::State& state)
{
    const size_t regions = RegionCount();
    state.counters["regions"] = double(regions);
    state.counters["tracks"] = double(Session::GetCurrent()->GetTracks().size());
    if (regions != size_t(kRegions))
        state.SkipWithError("the opened session lacks regions");
}

void BM_SessionOpen(benchmark::State& state)
{
    Session* session = Session::GetCurrent();
    const UString path(SessionPath().c_str());
    const UString folder(Folder().c_str());
    for (auto _ : state) {
        state.PauseTiming();
        CloseSession();
        state.ResumeTiming();
        if (!session->Open(path, folder, false))
            state.SkipWithError("open failed");
    }
    CheckOpened(state);
    CloseSession();
}

void BM_OpenDocument(benchmark::State& state)
{
    const wxString path = wxString::FromUTF8(SessionPath());
    TrackView* view = g_frame->GetTrackView();
    if (!view) {
        state.SkipWithError("the frame has no track view");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        CloseSession();
        g_frame->MarkSaved();
        const int paints = g_paints;
        state.ResumeTiming();
        if (!g_frame->OpenDocument(path))
            state.SkipWithError("open failed");
        // Up to the first paint of the rebuilt view.
        view->Update();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (g_paints == paints && std::chrono::steady_clock::now() < until) {
            wxYield();
            view->Update();
        }
        if (g_paints == paints)
            state.SkipWithError("the track view did not paint");
    }
    CheckOpened(state);
    CloseSession();
}

} // namespace

BENCHMARK(BM_SessionOpen)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond)->Repetitions(5);

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    // A home of its own: the main window reads and writes its preferences and backup there.
    const char* base = getenv("TMPDIR");
    Folder() = std::string(base && *base ? base : "/tmp") + "/qs-bench.XXXXXX";
    if (!mkdtemp(Folder().data()))
        return 1;
    for (const char* sub : { "data", "config", "cache" })
        std::filesystem::create_directories(Folder() + "/home/" + sub);
    setenv("HOME", (Folder() + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (Folder() + "/home/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Folder() + "/home/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Folder() + "/home/cache").c_str(), 1);
    setenv("GDK_BACKEND", "x11", 0);
    // The resource package of the build tree.
    setenv("QUILLSTONE_RESOURCES", QS_BUILD_RESOURCES, 0);
    if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "bench_OpenDocument needs a display (run it under xvfb-run)\n");
        return 0;
    }
    UseXdgFileLayout();
    // Messages go to the console: a message box would wait for a click.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    WriteSession();
    g_frame = new MainFrame;
    // No housekeeping tick: it would start audio, which the open does not need.
    g_frame->GetHousekeepingTimer().Stop();
    wxTheApp->SetTopWindow(g_frame);
    g_frame->SetClientSize(1600, 900);
    g_frame->Show();
    if (TrackView* view = g_frame->GetTrackView())
        view->Bind(wxEVT_PAINT, [](wxPaintEvent& event) {
            ++g_paints;
            event.Skip();
        });
    for (int i = 0; i < 100; ++i)
        wxYield();

    std::printf("goal: OpenDocument up to the first paint at most twice Session::Open\n");
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("opening through the main window (medians)", "BM_SessionOpen/repeats:5_median",
        "BM_OpenDocument/repeats:5_median");
    benchmark::Shutdown();

    delete g_frame;
    CloseSession();
    wxTheApp->OnExit();
    wxEntryCleanup();
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    return 0;
}
