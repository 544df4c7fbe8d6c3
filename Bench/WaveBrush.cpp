// The waveform of a one-hour region drawn into a 1920-pixel-wide bitmap at whole-hour zoom,
// peaks cached first: a frame that draws the cached outlines, and a frame that rebuilds them
// from the cached peaks, against a frame budget of 16.7 ms. The file is 8 kHz mono 16-bit
// (57 MB): the drawing cost depends on the pixels and points, not on the sample rate. Needs a
// display (run under xvfb-run).
#include "GuiBench.h"

#include "AudioFiles/PeakCache/WaveCache.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Session/Tracks/Region.h"
#include "UI/Visuals/Graphics/WaveBrush.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wx/wx.h>
#include <wx/graphics.h>

namespace {

// Measures drawing one waveform from ready outlines and from outlines rebuilt for every frame.
// Scene writes the hour-long file, wraps it in a region and brush, and draws until the peaks have
// arrived, so that neither benchmark waits for them. Both benchmarks draw through the same Scene,
// and differ in whether they reset the brush before drawing. main creates the Scene after the GUI
// and the sample rate hook are in place, and deletes it before wxWidgets is shut down.
constexpr int kRate = 8000;
constexpr uint64_t kFrames = uint64_t(kRate) * 3600;
constexpr int kWidth = 1920;
constexpr int kHeight = 200;

uint64_t CurrentRate()
{
    return kRate;
}

// Writes the low byte first, as WAV headers need, whatever the host's byte order: 8000 becomes 40
// 1F 00 00 in hex.
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Filled by WriteHourFile and read again by main to remove the file and folder.
std::string& Folder()
{
    static std::string folder;
    return folder;
}

// A tone whose level wanders, written once per run.
std::string WriteHourFile()
{
    const char* base = getenv("TMPDIR");
    Folder() = std::string(base && *base ? base : "/tmp") + "/qs-bench.XXXXXX";
    if (!mkdtemp(Folder().data()))
        std::abort();
    std::string file = Folder() + "/one-hour.wav";
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        std::abort();
    const uint32_t dataBytes = uint32_t(kFrames * 2);
    uint8_t header[44] = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0 };
    // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36 header bytes plus the
    // samples.
    Put32(header + 4, 36 + dataBytes);
    Put32(header + 24, kRate);
    Put32(header + 28, kRate * 2);
    header[32] = 2;
    header[34] = 16;
    std::memcpy(header + 36, "data", 4);
    Put32(header + 40, dataBytes);
    std::fwrite(header, 1, sizeof header, out);
    std::vector<int16_t> block(65536);
    for (uint64_t position = 0; position < kFrames; position += block.size()) {
        // The last block is shorter: after 439 full blocks, 29,696 of the 28,800,000 frames
        // remain.
        const uint64_t n = std::min<uint64_t>(block.size(), kFrames - position);
        for (uint64_t i = 0; i < n; ++i) {
            const double t = double(position + i) / kRate;
            // The level stays between 0.05 and 0.95, so samples reach at most about 31,128 and fit
            // 16 bits.
            const double level = 0.05 + 0.9 * std::fabs(std::sin(t * 0.37) * std::sin(t * 0.011));
            block[i] = int16_t(32767 * level * std::sin(double(position + i) * 0.3));
        }
        std::fwrite(block.data(), 2, n, out);
    }
    std::fclose(out);
    return file;
}

class View : public WaveBrushView {
public:
    // Pixels per millisecond: 1920 / 3,600,000, so one pixel covers 1875 ms.
    double GetZoom() const override { return double(kWidth) / 3600000.0; }
    const wxGraphicsBrush& GetRegionBrush(wxGraphicsContext* gc, int32_t, int32_t shade) override
    {
        // Brushes are made on first use and kept, so later frames don't pay for creating them. The
        // modulo keeps the index within the array.
        wxGraphicsBrush& brush = m_brushes[size_t(shade) % 32];
        if (brush.IsNull())
            brush = gc->CreateBrush(wxBrush(wxColour(uint8_t(40 + shade * 8), 90, 160)));
        return brush;
    }

private:
    wxGraphicsBrush m_brushes[32];
};

// Members are destroyed in reverse order, so the graphics context goes before its DC and the DC
// before its bitmap, and the brush before the view and region it was given. Keep this order when
// adding members.
struct Scene {
    N::Ref<AudioFile> file;
    N::Ref<Region> region;
    View view;
    std::unique_ptr<WaveBrush> brush;
    wxBitmap bitmap { kWidth, kHeight, 24 };
    std::unique_ptr<wxMemoryDC> dc;
    std::unique_ptr<wxGraphicsContext> gc;
    const WaveBrush::Rect rect { 0, 0, kWidth, kHeight };

    Scene()
    {
        file = N::Ref<AudioFile>(new AudioFile(UString(WriteHourFile().c_str()), 0, 1));
        region = N::Ref<Region>(new Region(0, file.get(), 0));
        brush = std::make_unique<WaveBrush>(region.get(), &view);
        dc = std::make_unique<wxMemoryDC>(bitmap);
        gc.reset(wxGraphicsContext::Create(*dc));
        // Cache the peaks: ask until the worker has delivered them.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // Each round resets the brush so that Draw asks for the peaks again, then gives the worker
        // 20 ms. If no outlines exist after 120 s the program aborts rather than time an empty
        // drawing.
        while (!brush->HasOutlines() && std::chrono::steady_clock::now() < until) {
            brush->Reset();
            brush->Draw(gc.get(), rect, 10, 0, nullptr, 0);
            if (!brush->HasOutlines())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!brush->HasOutlines())
            std::abort();
    }
};

Scene* s_scene = nullptr;

// Without a Reset, Draw can use the outlines left by the Scene's constructor or an earlier frame.
// The white rectangle clears the previous frame and is part of the measured time.
void BM_WaveBrushCachedFrame(benchmark::State& state)
{
    Scene& scene = *s_scene;
    for (auto _ : state) {
        scene.gc->SetBrush(*wxWHITE_BRUSH);
        scene.gc->DrawRectangle(0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(scene.brush->Draw(scene.gc.get(), scene.rect, 10, 0, nullptr, 0));
        scene.gc->Flush();
    }
}

void BM_WaveBrushRebuildFrame(benchmark::State& state)
{
    Scene& scene = *s_scene;
    const uint64_t before = scene.brush->GetBuildCount();
    for (auto _ : state) {
        scene.brush->Reset();
        scene.gc->SetBrush(*wxWHITE_BRUSH);
        scene.gc->DrawRectangle(0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(scene.brush->Draw(scene.gc.get(), scene.rect, 10, 0, nullptr, 0));
        scene.gc->Flush();
    }
    // Each iteration must add exactly one build; a different total means some frames did other
    // work than the one being measured.
    if (scene.brush->GetBuildCount() - before != uint64_t(state.iterations()))
        state.SkipWithError("a frame did not rebuild from the cached peaks");
}

} // namespace

BENCHMARK(BM_WaveBrushCachedFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveBrushRebuildFrame)->Unit(benchmark::kMillisecond);

wxIMPLEMENT_APP_NO_MAIN(GuiBenchApp);

int main(int argc, char** argv)
{
    if (!StartGuiBench(argc, argv))
        return 0;
    // Set before the Scene opens its audio file, so that the rate reported is the file's own 8000
    // Hz.
    GetAudioFileHooks().GetCurrentSampleRate = CurrentRate;
    s_scene = new Scene;
    std::printf("frame budget: 16.7 ms\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The cache drops its entry while the file object still exists; the Scene, which holds that
    // object, is deleted afterwards.
    WaveCache::Get()->RemoveFile(s_scene->file.get(), true);
    const std::string path = Folder() + "/one-hour.wav";
    delete s_scene;
    WaveCache::Destroy();
    std::remove(path.c_str());
    rmdir(Folder().c_str());
    // This main doesn't go through wxEntry, so it calls OnExit and the cleanup itself, after the
    // Scene's bitmap and contexts are gone.
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
