// Pointer and keyboard lookups of a 1920 x 1000 track view over 24 tracks and 2,000 regions with
// fades and gain envelopes, 60 markers and a few crossfades: TrackView::HitTest over a grid of
// points covering the whole view (every 3 pixels across and 2 down), at whole-session zoom and at
// a close zoom of a few seconds across, and TrackView::FindNextEdge over all tracks from 500
// times spread over the session, both ways. Every call is timed on its own, so that the slowest
// one is reported beside the mean. Goals: under 0.1 ms for the slowest HitTest and under 1 ms
// for a FindNextEdge over all tracks, so that pointer motion and key repeat never wait on them.
// No other program does this job, so there is no reference run. Needs a display (run it under
// xvfb-run).
#include "AudioFiles/Markers/Markers.h"
#include "Engine/Transport/CommandCenter.h"
#include "Session/Document/Session.h"
#include "Session/Tracks/Region.h"
#include "Session/Tracks/Track.h"
#include "TrackView/TrackView.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/wx.h>

namespace {

constexpr int kTracks = 24;
constexpr int kRegions = 2000;
constexpr int kMarkers = 60;
constexpr int kWidth = 1920;
constexpr int kHeight = 1000;

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

struct Scene {
    std::unique_ptr<CommandCenter> hub;
    wxFrame* frame = nullptr;
    TrackView* view = nullptr;

    Scene()
    {
        hub = std::make_unique<CommandCenter>();
        Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
        for (int t = 0; t < kTracks; ++t)
            tracks.push_back(new Track(UString(wxString::Format("Track %d", t + 1)), t, 0));
        for (int i = 0; i < kRegions; ++i) {
            const int t = i % kTracks;
            const int n = i / kTracks;
            const int length = 12000 + (i * 7919) % 9000;
            // Every tenth region overlaps the next one on its track by a second.
            const int start = n * 24000 + (t * 997) % 2000 - (n % 10 == 9 ? 1000 : 0);
            auto* region = new Region(t, UString(wxString::Format("Take %d", i)), length, start);
            region->SetFadeIn(300);
            region->SetFadeOut(500);
            region->AddEnvelopePointWithGain(length / 3, 400, -6.0);
            region->AddEnvelopePointWithGain(2 * length / 3, 400, 0.0);
            tracks[size_t(t)]->push_back(region);
        }
        for (int m = 0; m < kMarkers; ++m)
            Markers::Get()->Add(m * 33000 + 5000, -1, wxString::Format("Marker %d", m), m % 3 == 0);
        frame = new wxFrame(nullptr, wxID_ANY, "Bench");
        view = new TrackView(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr);
        frame->SetClientSize(kWidth, kHeight);
        frame->Show();
        view->SetSize(kWidth, kHeight);
        for (int i = 0; i < 50; ++i)
            wxYield();
        wxSizeEvent size(wxSize(kWidth, kHeight), view->GetId());
        size.SetEventObject(view);
        view->ProcessWindowEvent(size);
        view->SetTrackHeight(38, true);
        view->UpdateSessionLength();
    }

    ~Scene()
    {
        delete frame;
        Markers::Get()->Clear();
        Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
        for (Track* track : tracks)
            track->Release();
        tracks.clear();
    }

    // One draw brings the ruler's item list up to date, as the first paint does.
    void Draw()
    {
        wxBitmap bitmap(kWidth, kHeight, 24);
        wxMemoryDC memory(bitmap);
        wxGCDC dc(memory);
        view->Draw(dc, wxRect(0, 0, kWidth, kHeight));
    }

    void ZoomToSession() { view->Zoom(false, true, false, 0); }
    void ZoomClose()
    {
        view->ScrollToTime(600000, false, false);
        for (int i = 0; i < 60 && view->GetVisibleLength() > 6000; ++i)
            view->Zoom(true, false, false, 134);
    }
};

Scene* s_scene = nullptr;

// Times each call in microseconds. On a loaded machine the slowest call also holds the time the
// thread was not running, so the 99.9th percentile is reported beside it.
struct CallTimes {
    std::vector<double> times;

    template <class Call>
    void Time(Call&& call)
    {
        const auto start = std::chrono::steady_clock::now();
        call();
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }

    void Report(benchmark::State& state)
    {
        if (times.empty())
            return;
        double total = 0;
        for (double t : times)
            total += t;
        std::sort(times.begin(), times.end());
        state.counters["slowest_us"] = times.back();
        state.counters["p999_us"] = times[size_t(double(times.size() - 1) * 0.999)];
        state.counters["mean_us"] = total / double(times.size());
        state.counters["calls"] = double(times.size());
    }
};

void RunHitTest(benchmark::State& state, bool close)
{
    Scene& scene = *s_scene;
    if (close)
        scene.ZoomClose();
    else
        scene.ZoomToSession();
    scene.Draw();
    TrackView* view = scene.view;
    CallTimes times;
    for (auto _ : state)
        for (int y = 0; y < kHeight; y += 2)
            for (int x = 0; x < kWidth; x += 3)
                times.Time([&] {
                    N::Element* object = nullptr;
                    benchmark::DoNotOptimize(view->HitTest(x, y, false, &object));
                });
    state.counters["visible_ms"] = view->GetVisibleLength();
    times.Report(state);
}

void BM_HitTestGridWholeSession(benchmark::State& state) { RunHitTest(state, false); }
void BM_HitTestGridCloseZoom(benchmark::State& state) { RunHitTest(state, true); }

void BM_FindNextEdgeAllTracks(benchmark::State& state)
{
    Scene& scene = *s_scene;
    scene.ZoomToSession();
    scene.Draw();
    TrackView* view = scene.view;
    const int length = Session::GetCurrent()->GetLength();
    CallTimes times;
    for (auto _ : state)
        for (int i = 0; i < 500; ++i)
            for (bool backwards : { false, true })
                times.Time([&] { benchmark::DoNotOptimize(view->FindNextEdge(-1, int(int64_t(length) * i / 500), backwards)); });
    times.Report(state);
}

} // namespace

BENCHMARK(BM_HitTestGridWholeSession)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitTestGridCloseZoom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNextEdgeAllTracks)->Unit(benchmark::kMillisecond);

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    setenv("GDK_BACKEND", "x11", 0);
    if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "bench_TrackViewHitTest needs a display (run it under xvfb-run)\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    s_scene = new Scene;
    std::printf("goals: slowest HitTest under 100 us, FindNextEdge over all tracks under 1000 us\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete s_scene;
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
