// Opening a session of 24 tracks and 1,000 regions (fades, gain envelopes, cue points) from the
// main window, as every open from the menu, the recent files or the system does
// (MainFrame::OpenDocument: the save question, the dispatch by extension, the session reader,
// the reset of the wave cache and the views, the title) up to the track view's first paint,
// against Session::Open of the same file alone in the same run. Both read the file from disk
// inside the timed loop; emptying the session opened before is done outside the timing. Goal:
// at most twice Session::Open. A third benchmark times the open's steps without the paint. Five
// repetitions each; the ratios are of the medians.
#include "BenchSessionFile.h"
#include "GuiBench.h"
#include "RatioReporter.h"

#include "App/MainFrame/MainFrame.h"
#include "AudioFiles/PeakCache/WaveCache.h"
#include "Foundation/Files/FileHelpers.h"
#include "Session/Document/Session.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/Track.h"
#include "TrackView/State/TrackView.h"

#include <benchmark/benchmark.h>

#include <wx/log.h>
#include <wx/wx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kTracks = 24;
constexpr int kRegions = BenchSessionFile::kRegions;

std::string& Folder()
{
    static std::string folder;
    return folder;
}

std::string SessionPath()
{
    return Folder() + "/Bench.qstx";
}

MainFrame* g_frame = nullptr;
int g_paints = 0;

// The session and pool emptied, as before opening another session; the frame's view lets go of
// the tracks it showed.
void CloseSession()
{
    // The peaks asked for the files first, as before every session change.
    WaveCache::Get()->Clear();
    Session::GetCurrent()->Reset(false);
    Session::GetCurrent()->SetModified(false);
    AudioPool::Get()->Clear(false);
    if (TrackView* view = g_frame ? g_frame->GetTrackView() : nullptr)
        view->ResetView(false);
}

void CheckOpened(benchmark::State& state)
{
    const size_t regions = BenchSessionFile::RegionCount();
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

// Not a pair: the open's own steps without the paint, to show where the time goes.
void BM_OpenDocumentSteps(benchmark::State& state)
{
    const wxString path = wxString::FromUTF8(SessionPath());
    for (auto _ : state) {
        state.PauseTiming();
        CloseSession();
        g_frame->MarkSaved();
        state.ResumeTiming();
        if (!g_frame->OpenDocument(path))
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
            SettleEvents(1);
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
BENCHMARK(BM_OpenDocumentSteps)->Unit(benchmark::kMillisecond)->Repetitions(5);

wxIMPLEMENT_APP_NO_MAIN(GuiBenchApp);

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
    // The resource package of the build tree.
    setenv("QUILLSTONE_RESOURCES", QS_BUILD_RESOURCES, 0);
    if (!StartGuiBench(argc, argv))
        return 0;
    UseXdgFileLayout();
    // Messages go to the console: a message box would wait for a click.
    delete wxLog::SetActiveTarget(new wxLogStderr);

    BenchSessionFile::Write(Folder(), SessionPath(), kTracks);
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
    SettleEvents(100);

    std::printf("goal: OpenDocument up to the first paint at most twice Session::Open\n");
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("opening through the main window (medians)", "BM_SessionOpen/repeats:5_median",
        "BM_OpenDocument/repeats:5_median");
    reporter.PrintRatio("not a pair: the open's steps without the paint (medians)", "BM_SessionOpen/repeats:5_median",
        "BM_OpenDocumentSteps/repeats:5_median");
    delete g_frame;
    CloseSession();
    wxTheApp->OnExit();
    EndGuiBench();
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    return 0;
}
