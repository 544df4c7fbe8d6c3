// Pointer gestures of the track view through its own mouse handlers, each step followed by the
// redraw of what it invalidated into a memory bitmap (1920 x 1000, 24 tracks, 2,000 regions on a
// WAV file whose peaks are cached first): a rubber band released across all 24 tracks, and
// motion steps of a time-selection drag, of a move of 100 selected regions and of an end trimmed
// with its neighbour; and the EndEdit that resolves the 100 moved regions against the others.
// Goals: under 8 ms per step with its redraw (half a 60 Hz frame), under 4 ms for the EndEdit.
// No other program does this job. Needs a display (run it under xvfb-run;
// ASAN_OPTIONS=detect_leaks=0 in a sanitizer build).
#include "TrackViewScene.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace TrackViewBench;

namespace {

// The benchmark session at about five minutes across (regions some 60 pixels wide, gaps of a
// few pixels), its peaks cached, with a clock for the mouse events' time stamps.
struct GestureScene : Scene {
    using Scene::Draw;
    long clock = 1000000;

    GestureScene()
    {
        for (int i = 0; i < 60 && view->GetVisibleLength() > 300000; ++i)
            view->Zoom(true, false, false, 134);
        CachePeaks();
    }

    void Draw(const wxRect& clip)
    {
        if (clip.IsEmpty())
            return;
        wxMemoryDC memory(bitmap);
        wxGCDC dc(memory);
        view->Draw(dc, clip);
    }

    // An empty-lane point of the track's row (the hit test's zone 0) at or right of x.
    wxPoint EmptyLane(int track, int x)
    {
        const int top = view->GetTrackY(track), bottom = view->GetTrackY(track + 1);
        for (; x < view->GetUsableWidth() - 60; ++x)
            for (int y = top + 4; y < bottom - 4; ++y)
                if (view->HitTest(x, y, false, nullptr) == 0)
                    return wxPoint(x, y);
        std::fprintf(stderr, "no empty lane on track %d\n", track);
        std::abort();
    }

    // One mouse event through the view's handlers, then the redraw of what it invalidated.
    void Mouse(wxEventType type, int x, int y, int modifiers)
    {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
        event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
        event.m_leftDown = type != wxEVT_LEFT_UP;
        event.SetTimestamp(clock += 1000);
        event.SetEventObject(view);
        const auto start = std::chrono::steady_clock::now();
        view->ProcessWindowEvent(event);
        const auto handled = std::chrono::steady_clock::now();
        Draw(view->TakeDirtyRect());
        handlerMs = std::chrono::duration<double, std::milli>(handled - start).count();
        redrawMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - handled).count();
    }

    // The handler's and the redraw's share of the last event, in ms.
    double handlerMs = 0, redrawMs = 0;
};

GestureScene* s_scene = nullptr;

// A Shift-drag from the empty lane of the first track to the last one, released there: the
// release selects every region the band covers. Timed: the release with its redraw.
void BM_RubberBandReleasedAcrossAllTracks(benchmark::State& state)
{
    GestureScene& scene = *s_scene;
    TrackView* view = scene.view;
    const wxPoint from = scene.EmptyLane(0, 200);
    const int x1 = from.x, top = from.y;
    const int x2 = 1700, bottom = view->GetTrackY(kTracks - 1) + 20;
    size_t selected = 0;
    double handler = 0, redraw = 0;
    for (auto _ : state) {
        state.PauseTiming();
        view->ClearRegionSelection(false);
        scene.Mouse(wxEVT_LEFT_DOWN, x1, top, wxMOD_SHIFT);
        scene.Mouse(wxEVT_MOTION, x1 + 4, top, wxMOD_SHIFT);
        scene.Mouse(wxEVT_MOTION, x2, bottom, wxMOD_SHIFT);
        state.ResumeTiming();
        scene.Mouse(wxEVT_LEFT_UP, x2, bottom, wxMOD_SHIFT);
        selected = view->GetSelectedRegions().size();
        handler += scene.handlerMs;
        redraw += scene.redrawMs;
    }
    state.counters["selected"] = double(selected);
    state.counters["handler_ms"] = handler / double(state.iterations());
    state.counters["redraw_ms"] = redraw / double(state.iterations());
}

// Motion steps of a time-selection drag in an empty lane, 3 pixels a step, back and forth.
void BM_TimeSelectionDragStep(benchmark::State& state)
{
    GestureScene& scene = *s_scene;
    TrackView* view = scene.view;
    view->ClearRegionSelection(false);
    const wxPoint from = scene.EmptyLane(3, 400);
    const int x0 = from.x, y = from.y;
    scene.Mouse(wxEVT_LEFT_DOWN, x0, y, 0);
    int step = 0;
    double handler = 0, redraw = 0;
    for (auto _ : state) {
        const int x = x0 + 10 + 3 * (step % 200 < 100 ? step % 100 : 100 - step % 100);
        scene.Mouse(wxEVT_MOTION, x, y, 0);
        handler += scene.handlerMs;
        redraw += scene.redrawMs;
        ++step;
    }
    state.counters["handler_ms"] = handler / double(state.iterations());
    state.counters["redraw_ms"] = redraw / double(state.iterations());
    const int marked = view->GetMarkOut() - view->GetMarkIn();
    scene.Mouse(wxEVT_LEFT_UP, x0, y, 0);
    state.counters["marked_ms"] = marked;
}

// Selects 100 regions: tracks 0 to 9, ten each from the left edge of the view on.
Region* SelectHundred(GestureScene& scene)
{
    TrackView* view = scene.view;
    view->ClearRegionSelection(false);
    const int from = view->XToTime(200);
    for (int t = 0; t < 10; ++t) {
        int picked = 0;
        for (Region* region : *Session::GetCurrent()->GetTracks()[size_t(t)])
            if (region->GetStart() >= from && picked < 10 && view->SelectRegion(region, false, false, false))
                ++picked;
    }
    return view->GetSelectedRegions().front();
}

// The upper body of a region (the hit test's zone 11) near its middle.
wxPoint BodyOf(TrackView* view, const Region* region)
{
    const int x = (view->TimeToX(region->GetStart()) + view->TimeToX(int(region->GetEnd()))) / 2;
    for (int y = view->GetTrackY(region->GetTrack()); y < view->GetTrackY(region->GetTrack() + 1); ++y)
        if (view->HitTest(x, y, false, nullptr) == 11)
            return wxPoint(x, y);
    std::abort();
}

// Motion steps of a move of 100 selected regions, 2 pixels a step, back and forth.
void BM_MoveHundredRegionsStep(benchmark::State& state)
{
    GestureScene& scene = *s_scene;
    TrackView* view = scene.view;
    Region* pressed = SelectHundred(scene);
    const wxPoint at = BodyOf(view, pressed);
    scene.Mouse(wxEVT_LEFT_DOWN, at.x, at.y, 0);
    scene.Mouse(wxEVT_MOTION, at.x + 20, at.y, 0);
    int step = 0;
    double handler = 0, redraw = 0;
    for (auto _ : state) {
        const int x = at.x + 20 + 2 * (step % 40 < 20 ? step % 20 : 20 - step % 20);
        scene.Mouse(wxEVT_MOTION, x, at.y, 0);
        handler += scene.handlerMs;
        redraw += scene.redrawMs;
        ++step;
    }
    state.counters["handler_ms"] = handler / double(state.iterations());
    state.counters["redraw_ms"] = redraw / double(state.iterations());
    state.counters["moved"] = double(view->GetSelectedRegions().size());
    scene.Mouse(wxEVT_LEFT_UP, at.x + 20, at.y, 0);
    wxCommandEvent undo(wxEVT_MENU, wxID_UNDO);
    view->ProcessWindowEvent(undo);
}

// Motion steps of an end trimmed with Ctrl, which moves the start of the region after it.
void BM_TrimEndWithNeighbourStep(benchmark::State& state)
{
    GestureScene& scene = *s_scene;
    TrackView* view = scene.view;
    view->ClearRegionSelection(false);
    Track* track = Session::GetCurrent()->GetTracks()[5];
    Region* region = nullptr;
    Region* next = nullptr;
    for (Region* r : *track)
        if (r->GetStart() > view->XToTime(600) && (!region || r->GetStart() < region->GetStart()))
            region = r;
    for (Region* r : *track)
        if (r->GetStart() > region->GetStart() && (!next || r->GetStart() < next->GetStart()))
            next = r;
    // The next region starts where this one ends, so that the trim carries it along; both read
    // their file from near its start, so that the source bounds leave room.
    region->SetOffset(1000, false);
    next->SetOffset(30000, false);
    next->SetStart(int(region->GetEnd()));
    const int edge = view->TimeToX(int(region->GetEnd()));
    int x = -1, y = -1;
    for (int dx = -6; dx <= 6 && x < 0; ++dx)
        for (int yy = view->GetTrackY(5); yy < view->GetTrackY(6) && x < 0; ++yy)
            if (view->HitTest(edge + dx, yy, false, nullptr) == 13)
                x = edge + dx, y = yy;
    if (x < 0) {
        state.SkipWithError("no trim-end point");
        return;
    }
    // The end moves left a pixel a step (the scene's file reads shorter than the regions' spans,
    // so the source bound holds a lengthening back); every 60 steps the trim starts again.
    const wxCommandEvent undo(wxEVT_MENU, wxID_UNDO);
    int step = 0;
    int64_t moves = 0;
    double handler = 0, redraw = 0;
    for (auto _ : state) {
        if (step % 60 == 0) {
            state.PauseTiming();
            if (step > 0) {
                scene.Mouse(wxEVT_LEFT_UP, x - 60, y, wxMOD_CONTROL);
                wxCommandEvent again(undo);
                view->ProcessWindowEvent(again);
            }
            scene.Mouse(wxEVT_LEFT_DOWN, x, y, wxMOD_CONTROL);
            state.ResumeTiming();
        }
        const int64_t end = region->GetEnd();
        scene.Mouse(wxEVT_MOTION, x - 1 - step % 60, y, wxMOD_CONTROL);
        moves += region->GetEnd() != end;
        handler += scene.handlerMs;
        redraw += scene.redrawMs;
        ++step;
    }
    state.counters["handler_ms"] = handler / double(state.iterations());
    state.counters["redraw_ms"] = redraw / double(state.iterations());
    state.counters["neighbours"] = double(view->GetNeighbours().size());
    state.counters["moves"] = double(moves) / double(state.iterations());
    scene.Mouse(wxEVT_LEFT_UP, x, y, wxMOD_CONTROL);
    wxCommandEvent last(undo);
    view->ProcessWindowEvent(last);
}

// The EndEdit of a move of 100 selected regions by 40 pixels, each landing on regions of its
// track: the overlaps are resolved and the step stored. Timed: EndEdit alone.
void BM_EndEditResolvesHundredMovedRegions(benchmark::State& state)
{
    GestureScene& scene = *s_scene;
    TrackView* view = scene.view;
    Region* pressed = SelectHundred(scene);
    const wxPoint at = BodyOf(view, pressed);
    for (auto _ : state) {
        state.PauseTiming();
        scene.Mouse(wxEVT_LEFT_DOWN, at.x, at.y, 0);
        scene.Mouse(wxEVT_MOTION, at.x + 20, at.y, 0);
        scene.Mouse(wxEVT_MOTION, at.x + 60, at.y, 0);
        state.ResumeTiming();
        view->EndEdit();
        state.PauseTiming();
        scene.Mouse(wxEVT_LEFT_UP, at.x + 60, at.y, 0);
        wxCommandEvent undo(wxEVT_MENU, wxID_UNDO);
        view->ProcessWindowEvent(undo);
        scene.Draw(view->TakeDirtyRect());
        state.ResumeTiming();
    }
    state.counters["selected"] = double(view->GetSelectedRegions().size());
}

} // namespace

BENCHMARK(BM_MoveHundredRegionsStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrimEndWithNeighbourStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndEditResolvesHundredMovedRegions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RubberBandReleasedAcrossAllTracks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeSelectionDragStep)->Unit(benchmark::kMillisecond);

wxIMPLEMENT_APP_NO_MAIN(GuiBenchApp);

int main(int argc, char** argv)
{
    return RunWithScene(argc, argv, "8 ms per step with its redraw", s_scene);
}
