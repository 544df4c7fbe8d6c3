// The track view's view commands on the redraw benchmark's session (a 1920 x 1000 view, 24
// tracks, 2,000 regions with cached peaks): one Zoom In or Zoom Out command sent as the main
// window sends it, up to the finished full redraw, at whole-session zoom and at a close zoom of a
// few seconds across; and one display switch (waveforms off, waveforms on) with its redraw.
// Budget: 8 ms each; the zoom benchmarks also report the command's own share. Needs a display (run it under xvfb-run).
#include "TrackViewScene.h"

#include <benchmark/benchmark.h>
#include <chrono>

using namespace TrackViewBench;

namespace {

constexpr int kZoomIn = 5137;
constexpr int kZoomOut = 5138;
constexpr int kWaveforms = 6167;

Scene* s_scene = nullptr;

void Command(int id)
{
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(s_scene->view);
    s_scene->view->ProcessWindowEvent(command);
}

// Both zoom levels the loop alternates between have their peaks cached before it runs.
void PrepareZoom(bool close)
{
    Scene& scene = *s_scene;
    scene.ZoomTo(close);
    Command(kZoomIn);
    scene.CachePeaks();
    Command(kZoomOut);
    scene.CachePeaks();
}

void RunZoom(benchmark::State& state, bool close)
{
    PrepareZoom(close);
    state.counters["visible_ms"] = s_scene->view->GetVisibleLength();
    bool in = true;
    double commandSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Command(in ? kZoomIn : kZoomOut);
        commandSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        s_scene->Draw();
        in = !in;
    }
    // The command's own share; the rest is the redraw.
    state.counters["command_ms"] = 1000 * commandSeconds / double(state.iterations());
}

// One switch of the waveforms to the state, from the other one, and the redraw.
void RunWaveforms(benchmark::State& state, bool on)
{
    Scene& scene = *s_scene;
    scene.ZoomToSession();
    scene.CachePeaks();
    for (auto _ : state) {
        state.PauseTiming();
        if (scene.view->GetWaveformsShown() == on)
            Command(kWaveforms);
        state.ResumeTiming();
        Command(kWaveforms);
        scene.Draw();
    }
    if (!scene.view->GetWaveformsShown())
        Command(kWaveforms);
}

void BM_ZoomCommandWholeSession(benchmark::State& state) { RunZoom(state, false); }
void BM_ZoomCommandCloseZoom(benchmark::State& state) { RunZoom(state, true); }
void BM_WaveformsOff(benchmark::State& state) { RunWaveforms(state, false); }
void BM_WaveformsOn(benchmark::State& state) { RunWaveforms(state, true); }

} // namespace

BENCHMARK(BM_ZoomCommandWholeSession)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomCommandCloseZoom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveformsOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveformsOn)->Unit(benchmark::kMillisecond);

wxIMPLEMENT_APP_NO_MAIN(GuiBenchApp);

int main(int argc, char** argv)
{
    return RunWithScene(argc, argv, "8 ms per command and redraw", s_scene);
}
