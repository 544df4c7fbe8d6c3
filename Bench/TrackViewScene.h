// The benchmark session of the track view's benchmarks: a 1920 x 1000 view in a frame over 24
// tracks and 2,000 regions on one WAV file (names, fades, gain envelopes, colours, every tenth
// region overlapping the next on its track by a second), and the start and end of a benchmark
// program that needs a display around it.
#pragma once

#include "GuiBench.h"

#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/PeakCache/WaveCache.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Engine/Transport/CommandCenter.h"
#include "Session/Document/Session.h"
#include "Session/Tracks/Region.h"
#include "Session/Tracks/Track.h"
#include "TrackView/State/TrackView.h"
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

namespace TrackViewBench {

constexpr int kRate = 8000;
constexpr int kFileMs = 10 * 60 * 1000;
constexpr int kTracks = 24;
constexpr int kRegions = 2000;

inline uint64_t CurrentRate() { return kRate; }

inline std::string& Folder()
{
    static std::string folder;
    return folder;
}

inline std::string WriteFile()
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
        writer->Write(block.data(), std::min<uint64_t>(block.size(), frames - done), int64_t(done));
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
    // From the whole session, so that the level does not depend on the cases run before.
    void ZoomClose()
    {
        ZoomToSession();
        view->ScrollToTime(600000, false, false);
        for (int i = 0; i < 60 && view->GetVisibleLength() > 6000; ++i)
            view->Zoom(true, false, false, 134);
    }
    // The close zoom or the whole session, as a benchmark case asks.
    void ZoomTo(bool close)
    {
        if (close)
            ZoomClose();
        else
            ZoomToSession();
    }
};

// Starts wx on the display, runs the benchmarks over the scene and cleans up; without a display
// it only says so.
template <class SceneType>
int RunWithScene(int argc, char** argv, const char* budget, SceneType*& scene)
{
    if (!StartGuiBench(argc, argv))
        return 0;
    GetAudioFileHooks().GetCurrentSampleRate = CurrentRate;
    // Messages go to the console: a message box at the end would wait for a click.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    scene = new SceneType;
    std::printf("budget: %s\n", budget);
    benchmark::RunSpecifiedBenchmarks();
    WaveCache::Get()->RemoveFile(scene->file.get(), true);
    delete scene;
    scene = nullptr;
    WaveCache::Destroy();
    std::filesystem::remove_all(Folder());
    wxTheApp->OnExit();
    EndGuiBench();
    return 0;
}

} // namespace TrackViewBench
