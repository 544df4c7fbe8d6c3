// The track view's drop target over the benchmark session (1920 x 1000, 24 tracks, 2,000
// regions): one drag-over step of a dragged region with its picture (the picture moved and the
// rectangles it touched redrawn) at whole-session and at close zoom, and the picture of a
// 50-region clip built anew. The drags run inside the program's drag loop, replaced here by the
// benchmark itself. Budget: 8 ms per step. Needs a display (run it under xvfb-run).
#include "TrackViewScene.h"

#include "TrackView/Import/TrackViewDropTarget.h"
#include "UI/Visuals/Input/DragDrop.h"

#include <benchmark/benchmark.h>
#include <functional>

using namespace TrackViewBench;

namespace {

Scene* s_scene = nullptr;
std::function<void(TrackView::DropTarget&)> s_insideDrag;

wxDragResult RunInside(wxDataObject&, wxWindow*, int)
{
    TrackView::DropTarget& target = *s_scene->view->GetDropTargetOfView();
    if (target.OnEnter(960, 300, wxDragMove) != wxDragNone)
        s_insideDrag(target);
    target.OnLeave();
    return wxDragNone;
}

// Drags the selection from the press point and runs the body inside the drag.
void DragSelection(int pressX, int pressY, const std::function<void(TrackView::DropTarget&)>& body)
{
    TrackView* view = s_scene->view;
    s_insideDrag = body;
    GetDragDropHooks().RunDrag = &RunInside;
    view->SetPressPoint(wxPoint(pressX, pressY));
    view->StartDrag();
    GetDragDropHooks().RunDrag = nullptr;
    view->ClearRegionSelection(false);
}

void RunDragOver(benchmark::State& state, bool close)
{
    Scene& scene = *s_scene;
    scene.ZoomTo(close);
    scene.CachePeaks();
    TrackView* view = scene.view;
    // A region under the middle of the view is grabbed there (at close zoom it is several
    // screens wide, and its picture is cropped around the grab point).
    const int x = 960;
    const int time = view->XToTime(x);
    Region* region = scene.regions[kRegions / 2];
    for (Region* candidate : scene.regions)
        if (candidate->GetStart() <= time && time < candidate->GetStart() + candidate->GetLength()) {
            region = candidate;
            break;
        }
    view->AddToSelection(region);
    state.counters["visible_ms"] = view->GetVisibleLength();
    DragSelection(x, view->GetTrackY(region->GetTrack()) + 10, [&](TrackView::DropTarget& target) {
        int step = 0;
        view->TakeDirtyRect();
        for (auto _ : state) {
            const int px = 300 + (step * 7) % 1300, py = 120 + (step * 13) % 800;
            ++step;
            benchmark::DoNotOptimize(target.OnDragOver(px, py, wxDragMove));
            const wxRect dirty = view->TakeDirtyRect();
            if (!dirty.IsEmpty()) {
                wxMemoryDC memory(scene.bitmap);
                wxGCDC dc(memory);
                view->Draw(dc, dirty);
            }
        }
        state.counters["picture_px"] = target.GetPreview().IsOk() ? target.GetPreview().GetWidth() : 0;
        state.counters["crop_px"] = target.GetCropOffset();
    });
}

void BM_DragOverWholeSession(benchmark::State& state) { RunDragOver(state, false); }
void BM_DragOverCloseZoom(benchmark::State& state) { RunDragOver(state, true); }

void BM_PreviewOf50RegionClip(benchmark::State& state)
{
    Scene& scene = *s_scene;
    scene.ZoomClose();
    scene.ZoomToSession();
    scene.CachePeaks();
    TrackView* view = scene.view;
    // Fifty regions of neighbouring tracks and times.
    for (int i = 0; i < 50; ++i)
        view->AddToSelection(scene.regions[size_t(i)]);
    const Region* first = scene.regions.front();
    DragSelection(view->TimeToX(first->GetStart()) + 2, view->GetTrackY(0) + 10, [&](TrackView::DropTarget& target) {
        for (auto _ : state)
            target.MakePreview(0);
        state.counters["picture_px"] = target.GetPreview().IsOk() ? target.GetPreview().GetWidth() : 0;
    });
}

} // namespace

BENCHMARK(BM_DragOverWholeSession)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragOverCloseZoom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewOf50RegionClip)->Unit(benchmark::kMillisecond);

wxIMPLEMENT_APP_NO_MAIN(GuiBenchApp);

int main(int argc, char** argv)
{
    return RunWithScene(argc, argv, "8 ms per drag-over step and per picture", s_scene);
}
