// A full TrackView::Draw of a 1920 x 1000 view into a memory bitmap: 24 tracks, 2,000 regions
// on a WAV file whose peaks are cached first, with names, fades, gain envelopes and a few
// crossfades; at whole-session zoom and at a close zoom of a few seconds across, in the steady
// state and as the first draw after ResetRegionStyles. Budget: 8 ms per full redraw (half a
// 60 Hz frame). Also: opening a 1,000-region session file, the view's reset and its first full
// draw; hit testing over the whole view and the edit-point search over all tracks. Needs a
// display (run it under xvfb-run; ASAN_OPTIONS=detect_leaks=0 in a sanitizer build, where the
// toolkit's font caches stay).
#include "TrackViewScene.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace TrackViewBench;

namespace {

Scene* s_scene = nullptr;

void Run(benchmark::State& state, bool close, bool resetStyles)
{
    Scene& scene = *s_scene;
    scene.ZoomTo(close);
    scene.CachePeaks();
    state.counters["visible_ms"] = scene.view->GetVisibleLength();
    const uint64_t builds = scene.Builds();
    for (auto _ : state) {
        if (resetStyles) {
            state.PauseTiming();
            TrackView::ResetRegionStyles();
            state.ResumeTiming();
        }
        scene.Draw();
    }
    // Outlines rebuilt per frame: 0 in the steady state.
    state.counters["rebuilds_per_frame"] = double(scene.Builds() - builds) / double(state.iterations());
}

// Opening a 1,000-region session file (the first half of the scene, saved once), the reset of
// the view for it and its first full draw. Runs last: it replaces the scene's session.
void BM_OpenSessionResetAndFirstDraw(benchmark::State& state)
{
    Scene& scene = *s_scene;
    static std::string path;
    Session* session = Session::GetCurrent();
    if (path.empty()) {
        std::vector<Region*> dropped(scene.regions.begin() + 1000, scene.regions.end());
        for (Track* track : session->GetTracks())
            for (Region* region : dropped) {
                auto at = std::find(track->begin(), track->end(), region);
                if (at != track->end()) {
                    track->erase(at);
                    region->Release();
                }
            }
        scene.regions.resize(1000);
        path = Folder() + "/Open.qstx";
        if (!session->Save(UString(path.c_str()), true, false, false)) {
            state.SkipWithError("the session could not be saved");
            return;
        }
        Session::WaitForSave();
    }
    scene.regions.clear();
    size_t regions = 0;
    for (auto _ : state) {
        if (!session->Open(UString(path.c_str()), UString(Folder().c_str()), false)) {
            state.SkipWithError("the session could not be opened");
            return;
        }
        scene.view->ResetView(false);
        scene.Draw();
    }
    for (Track* track : session->GetTracks())
        regions += track->size();
    state.counters["regions"] = double(regions);
}

// Hit testing over a grid of points covering the whole view (every 3 pixels across and 2 down)
// and FindNextEdge over all tracks from 500 times spread over the session, both ways. Goals:
// under 0.1 ms for the slowest HitTest and under 1 ms for a FindNextEdge over all tracks, so that
// pointer motion and key repeat never wait on them. No other program does this job.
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
    scene.ZoomTo(close);
    scene.Draw();
    TrackView* view = scene.view;
    CallTimes times;
    for (auto _ : state)
        for (int y = 0; y < 1000; y += 2)
            for (int x = 0; x < 1920; x += 3)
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

void BM_FullDrawWholeSession(benchmark::State& state) { Run(state, false, false); }
void BM_FullDrawWholeSessionAfterStyleReset(benchmark::State& state) { Run(state, false, true); }
void BM_FullDrawCloseZoom(benchmark::State& state) { Run(state, true, false); }
void BM_FullDrawCloseZoomAfterStyleReset(benchmark::State& state) { Run(state, true, true); }

} // namespace

BENCHMARK(BM_FullDrawWholeSession)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullDrawWholeSessionAfterStyleReset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullDrawCloseZoom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullDrawCloseZoomAfterStyleReset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSessionResetAndFirstDraw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HitTestGridWholeSession)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitTestGridCloseZoom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNextEdgeAllTracks)->Unit(benchmark::kMillisecond);

wxIMPLEMENT_APP_NO_MAIN(GuiBenchApp);

int main(int argc, char** argv)
{
    return RunWithScene(argc, argv, "8 ms per full redraw", s_scene);
}
