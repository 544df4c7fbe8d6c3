// A full TrackView::Draw of a 1920 x 1000 view into a memory bitmap: 24 tracks, 2,000 regions
// on a WAV file whose peaks are cached first, with names, fades, gain envelopes and a few
// crossfades; at whole-session zoom and at a close zoom of a few seconds across, in the steady
// state and as the first draw after ResetRegionStyles. Budget: 8 ms per full redraw (half a
// 60 Hz frame). Also: opening a 1,000-region session file, the view's reset and its first full
// draw; hit testing over the whole view and the edit-point search over all tracks. Needs a
// display (run it under xvfb-run; ASAN_OPTIONS=detect_leaks=0 in a sanitizer build, where the
// toolkit's font caches stay).
#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/PeakCache/WaveCache.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Engine/Transport/CommandCenter.h"
#include "Session/Document/Session.h"
#include "Session/Tracks/Region.h"
#include "Session/Tracks/Track.h"
#include "TrackView/TrackView.h"
#include "UI/Visuals/Graphics/WaveBrush.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/wx.h>

namespace {

constexpr int kRate = 8000;
constexpr int kFileMs = 10 * 60 * 1000;
constexpr int kTracks = 24;
constexpr int kRegions = 2000;

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

uint64_t CurrentRate() { return kRate; }

std::string& Folder()
{
    static std::string folder;
    return folder;
}

std::string WriteFile()
{
    const char* base = getenv("TMPDIR");
    Folder() = std::string(base && *base ? base : "/tmp") + "/qs-bench.XXXXXX";
    if (!mkdtemp(Folder().data()))
        std::abort();
    const std::string path = Folder() + "/speech.wav";
    const uint64_t frames = uint64_t(kFileMs) * kRate / 1000;
    auto* writer = new AudioFile(UString(path.c_str()), frames, false, 1, kRate, 2);
    std::vector<int16_t> block(static_cast<size_t>(kRate));
    for (uint64_t done = 0; done < frames; done += block.size()) {
        for (size_t i = 0; i < block.size(); ++i) {
            const double t = double(done + i) / kRate;
            const double level = 0.05 + 0.9 * std::fabs(std::sin(t * 0.9) * std::sin(t * 0.07));
            block[i] = int16_t(32767 * level * std::sin(double(done + i) * 0.3));
        }
        writer->Write(block.data(), std::min<uint64_t>(block.size(), frames - done), 0);
    }
    writer->EndWrite(UString());
    writer->Release();
    return path;
}

struct Scene {
    std::unique_ptr<CommandCenter> hub;
    N::Ref<AudioFile> file;
    wxFrame* frame = nullptr;
    TrackView* view = nullptr;
    wxBitmap bitmap { 1920, 1000, 24 };
    std::vector<Region*> regions;

    Scene()
    {
        hub = std::make_unique<CommandCenter>();
        file = N::Ref<AudioFile>(new AudioFile(UString(WriteFile().c_str()), 0, 1));
        Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
        for (int t = 0; t < kTracks; ++t)
            tracks.push_back(new Track(UString(wxString::Format("Track %d", t + 1)), t, 0));
        for (int i = 0; i < kRegions; ++i) {
            const int t = i % kTracks;
            const int n = i / kTracks;
            auto* region = new Region(t, file.get(), 0);
            const int length = 12000 + (i * 7919) % 9000;
            region->SetOffset((i * 104729) % (kFileMs - 30000), false);
            region->SetLength(length);
            // Every tenth region overlaps the next one on its track by a second.
            region->SetStart(n * 24000 + (t * 997) % 2000 - (n % 10 == 9 ? 1000 : 0));
            region->SetName(UString(wxString::Format("Take %d of the morning interview", i)));
            region->SetFadeIn(300);
            region->SetFadeOut(500);
            region->AddEnvelopePointWithGain(length / 3, 400, -6.0);
            region->AddEnvelopePointWithGain(2 * length / 3, 400, 0.0);
            region->SetColour(i % 5 == 0 ? 0 : (i * 37) % 360 + 1);
            tracks[size_t(t)]->push_back(region);
            regions.push_back(region);
        }
        frame = new wxFrame(nullptr, wxID_ANY, "Bench");
        view = new TrackView(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr);
        frame->SetClientSize(1920, 1000);
        frame->Show();
        view->SetSize(1920, 1000);
        for (int i = 0; i < 50; ++i)
            wxYield();
        wxSizeEvent size(wxSize(1920, 1000), view->GetId());
        size.SetEventObject(view);
        view->ProcessWindowEvent(size);
        view->SetTrackHeight(38, true);
    }

    ~Scene()
    {
        delete frame;
        Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
        for (Track* track : tracks)
            track->Release();
        tracks.clear();
    }

    void Draw()
    {
        wxMemoryDC memory(bitmap);
        wxGCDC dc(memory);
        view->Draw(dc, wxRect(0, 0, 1920, 1000));
    }

    // Draws until the brushes of the shown regions have their outlines (the peaks are cached).
    void CachePeaks()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        size_t last = 0;
        auto steady = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < until) {
            Draw();
            for (int i = 0; i < 20; ++i)
                wxYield();
            size_t ready = 0;
            for (Region* region : regions)
                if (auto* brush = dynamic_cast<WaveBrush*>(region->GetLocalValue(UString("WaveBrush"))))
                    ready += brush->HasOutlines();
            if (ready != last) {
                last = ready;
                steady = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - steady > std::chrono::seconds(2)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::printf("regions with cached outlines: %zu\n", last);
    }

    uint64_t Builds() const
    {
        uint64_t n = 0;
        for (Region* region : regions)
            if (auto* brush = dynamic_cast<WaveBrush*>(region->GetLocalValue(UString("WaveBrush"))))
                n += brush->GetBuildCount();
        return n;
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

void Run(benchmark::State& state, bool close, bool resetStyles)
{
    Scene& scene = *s_scene;
    if (close)
        scene.ZoomClose();
    else
        scene.ZoomToSession();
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
    if (close)
        scene.ZoomClose();
    else
        scene.ZoomToSession();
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

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    setenv("GDK_BACKEND", "x11", 0);
    if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "bench_TrackViewDraw needs a display (run it under xvfb-run)\n");
        return 0;
    }
    GetAudioFileHooks().GetCurrentSampleRate = CurrentRate;
    benchmark::Initialize(&argc, argv);
    s_scene = new Scene;
    std::printf("budget: 8 ms per full redraw\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WaveCache::Get()->RemoveFile(s_scene->file.get(), true);
    delete s_scene;
    WaveCache::Destroy();
    std::filesystem::remove_all(Folder());
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
