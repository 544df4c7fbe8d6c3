// The region properties dialog's clip-gain slider over the 2,000 regions of the track view's
// redraw session (a 1920 x 1000 view, 24 tracks, cached peaks): one slider step, up to the
// finished redraw of the view, against the redraw after the same change made to the regions
// directly. Budget: the slider step at most 1.2 times the direct change and redraw (the dialog
// finds a region among those it already changed in constant time). Needs a display (run it under
// xvfb-run).
#include "RatioReporter.h"
#include "TrackViewScene.h"

#include "Dialogs/RegionProperties.h"

#include <benchmark/benchmark.h>

using namespace TrackViewBench;

namespace {

Scene* s_scene = nullptr;

void BM_SliderStep(benchmark::State& state)
{
    Scene& scene = *s_scene;
    scene.ZoomToSession();
    scene.CachePeaks();
    auto* dialog = new RegionProperties(scene.frame, scene.view, scene.regions);
    // The first step records every region; the loop measures the steps after it.
    dialog->MoveGainSlider(-30);
    int position = -31;
    for (auto _ : state) {
        dialog->MoveGainSlider(position);
        scene.Draw();
        position = position == -31 ? -32 : -31;
    }
    dialog->Destroy();
    for (int i = 0; i < 5; ++i)
        wxYield();
}

void BM_DirectChangeAndRedraw(benchmark::State& state)
{
    Scene& scene = *s_scene;
    scene.ZoomToSession();
    scene.CachePeaks();
    double gain = -3.1;
    for (auto _ : state) {
        for (Region* region : scene.regions)
            if (region->GetClipGain() != gain)
                region->SetClipGain(gain);
        scene.view->Refresh(false);
        scene.Draw();
        gain = gain == -3.1 ? -3.2 : -3.1;
    }
}

} // namespace

// The direct change first: its peaks are cached before the slider's run as well.
BENCHMARK(BM_DirectChangeAndRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SliderStep)->Unit(benchmark::kMillisecond);

wxIMPLEMENT_APP_NO_MAIN(GuiBenchApp);

int main(int argc, char** argv)
{
    if (!StartGuiBench(argc, argv))
        return 0;
    GetAudioFileHooks().GetCurrentSampleRate = CurrentRate;
    delete wxLog::SetActiveTarget(new wxLogStderr);
    s_scene = new Scene;
    std::printf("budget: a slider step at most 1.2 times the direct change and redraw\n");
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Above 1/1.2 = 0.83 the budget holds.
    reporter.PrintRatio("slider step against the direct change", "BM_DirectChangeAndRedraw", "BM_SliderStep");
    WaveCache::Get()->RemoveFile(s_scene->file.get(), true);
    delete s_scene;
    s_scene = nullptr;
    WaveCache::Destroy();
    std::filesystem::remove_all(Folder());
    wxTheApp->OnExit();
    EndGuiBench();
    return 0;
}
