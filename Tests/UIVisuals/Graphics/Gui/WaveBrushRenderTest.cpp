#include "AudioFiles/WavTestSupport.h"
#include "Support/TempDir.h"

#include "AudioFiles/PeakCache/WaveCache.h"
#include "Session/Tracks/Region.h"
#include "UI/Visuals/Graphics/WaveBrush.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include "ObjectModel/Threads/Dispatcher.h"

#include <map>
#include <memory>
#include <thread>

using N::Ref;

namespace {

uint64_t Rate48k()
{
    return 48000;
}

// A view at a fixed zoom whose region brushes are red for shade 12, blue for shades 6 and 14
// and green for every other shade.
class FakeView : public WaveBrushView {
public:
    explicit FakeView(double zoom) : m_zoom(zoom) { }
    double GetZoom() const override { return m_zoom; }
    const wxGraphicsBrush& GetRegionBrush(wxGraphicsContext* gc, int32_t, int32_t shade) override
    {
        auto found = m_brushes.find(shade);
        if (found == m_brushes.end()) {
            const wxColour colour = shade == 12 ? wxColour(255, 0, 0) : shade == 6 || shade == 14 ? wxColour(0, 0, 255) : wxColour(0, 255, 0);
            found = m_brushes.emplace(shade, gc->CreateBrush(wxBrush(colour))).first;
        }
        return found->second;
    }
    double m_zoom;

private:
    std::map<int32_t, wxGraphicsBrush> m_brushes;
};

// Two seconds of a stereo square wave at half of full scale (-6.02 dB).
class WaveBrushRenderTest : public testing::Test {
protected:
    void SetUp() override
    {
        GetAudioFileHooks().GetCurrentSampleRate = Rate48k;
        std::vector<int16_t> samples(96000 * 2);
        for (size_t f = 0; f < 96000; ++f)
            samples[2 * f] = samples[2 * f + 1] = (f / 2) % 2 ? 16384 : -16384;
        WavTest::Bytes bytes(samples.size() * 2);
        std::memcpy(bytes.data(), samples.data(), bytes.size());
        const std::string path = m_dir.Path() + "/square.wav";
        WavTest::WriteFile(path, WavTest::SimpleWav(1, 2, 48000, 16, bytes));
        m_file = Ref<AudioFile>(new AudioFile(UString(path.c_str()), 0, 2));
        m_region = Ref<Region>(new Region(0, m_file.get(), 0));
    }
    void TearDown() override
    {
        WaveCache::Get()->RemoveFile(m_file.get(), true);
    }

    // Draws into a white 400 x 100 bitmap.
    wxImage Draw(WaveBrush& brush, WaveBrush::Rect rect, double gain, bool* drawn = nullptr)
    {
        wxBitmap bitmap(400, 100, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
            // The origin at the region's start: the visible part lands at the bitmap's left.
            gc->Translate(-rect.x, 0);
            const bool result = brush.Draw(gc.get(), rect, 0, 0, nullptr, gain);
            if (drawn)
                *drawn = result;
        }
        return bitmap.ConvertToImage();
    }

    TempDir m_dir;
    Ref<AudioFile> m_file;
    Ref<Region> m_region;
};

wxString Pixel(const wxImage& image, int x, int y)
{
    return wxString::Format("%02x%02x%02x", image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

TEST_F(WaveBrushRenderTest, OutlineTopRowFollowsLevelAndHeight)
{
    FakeView view(4.0); // 2 points per file millisecond: read from the file at once
    WaveBrush brush(m_region.get(), &view);
    bool drawn = false;
    wxImage image = Draw(brush, { 0, 0, 400, 100 }, 0, &drawn);
    EXPECT_TRUE(drawn);
    ASSERT_TRUE(brush.HasOutlines());
    // 51 dB over 100 pixels: the peak of -6.02 dB lies at y = 11.8, so row 11 is covered a
    // fifth and the rows below it fully, in the peak outline's colour.
    for (int x : { 5, 200, 395 }) {
        EXPECT_EQ(Pixel(image, x, 10), "ffffff") << x;
        EXPECT_EQ(image.GetRed(x, 11), 255);
        EXPECT_NEAR(image.GetGreen(x, 11), 204, 3) << x;
        EXPECT_EQ(Pixel(image, x, 12), "ff0000") << x;
        EXPECT_EQ(Pixel(image, x, 99), "ff0000") << x;
    }

    // 6 dB of track volume lifts the outline by 6 k pixels, to y = 0.04.
    image = Draw(brush, { 0, 0, 400, 100 }, 6.0);
    EXPECT_EQ(image.GetRed(200, 0), 255);
    EXPECT_LE(image.GetGreen(200, 0), 12);
    EXPECT_EQ(brush.GetBuildCount(), 2u);
}

TEST_F(WaveBrushRenderTest, ZoomedOutDrawsPeakAverageAndLowerOnceThePeaksArrive)
{
    FakeView view(0.5); // a point per 4 ms, computed by the cache's worker
    WaveBrush brush(m_region.get(), &view);
    wxImage image;
    for (int tries = 0; tries < 500 && !brush.HasOutlines(); ++tries) {
        brush.Reset(); // as the track view does when the cache reports the peaks
        image = Draw(brush, { 0, 0, 400, 100 }, 0);
        if (!brush.HasOutlines())
            wxMilliSleep(10);
    }
    ASSERT_TRUE(brush.HasOutlines());
    // Peak and average at 11.8 (the average, red, drawn over the peak), the lower level 3 dB
    // under the average at 17.7 (blue).
    EXPECT_EQ(Pixel(image, 200, 10), "ffffff");
    EXPECT_EQ(Pixel(image, 200, 12), "ff0000");
    EXPECT_EQ(Pixel(image, 200, 16), "ff0000");
    EXPECT_NEAR(image.GetBlue(200, 17), 77, 6); // row 17 covered three tenths
    EXPECT_EQ(Pixel(image, 200, 18), "0000ff");
    EXPECT_EQ(Pixel(image, 200, 99), "0000ff");

    // With "Waveforms Peak Only" only the peak outline, in shade 14.
    WaveformsPeakOnly() = true;
    image = Draw(brush, { 0, 0, 400, 100 }, 0);
    WaveformsPeakOnly() = false;
    EXPECT_EQ(Pixel(image, 200, 12), "0000ff");
    EXPECT_EQ(Pixel(image, 200, 10), "ffffff");
}

TEST_F(WaveBrushRenderTest, FadeInRisesAlongAnEasedAmplitudeCurve)
{
    m_region->SetFadeIn(1000);
    FakeView view(4.0);
    WaveBrush brush(m_region.get(), &view);
    // Near the start the level lies below the 51 dB shown.
    wxImage image = Draw(brush, { 0, 0, 400, 100 }, 0);
    EXPECT_EQ(Pixel(image, 2, 99), "ffffff");
    // 99 ms in: weight 0.5 x (197 / 1000)^2 in amplitude, -40.1 dB, y = 78.7.
    EXPECT_EQ(Pixel(image, 395, 77), "ffffff");
    EXPECT_EQ(Pixel(image, 395, 80), "ff0000");
    // Halfway (500 ms): half the amplitude, exactly -6 dB of gain, -12.02 dB, y = 23.6; the
    // outline holds a level until it moved by half a pixel, so it lies up to 0.5 pixel lower.
    image = Draw(brush, { 2000, 0, 400, 100 }, 0);
    EXPECT_EQ(Pixel(image, 0, 23), "ffffff");
    EXPECT_EQ(image.GetRed(0, 24), 255);
    EXPECT_LE(image.GetGreen(0, 24), 128);
    EXPECT_EQ(Pixel(image, 0, 25), "ff0000");
    // After the fade: full level.
    image = Draw(brush, { 4400, 0, 400, 100 }, 0);
    EXPECT_EQ(Pixel(image, 200, 10), "ffffff");
    EXPECT_EQ(Pixel(image, 200, 12), "ff0000");
}

TEST_F(WaveBrushRenderTest, ScrollingWithinTheMarginsReusesTheOutlines)
{
    FakeView view(4.0);
    WaveBrush brush(m_region.get(), &view);
    Draw(brush, { 0, 0, 400, 100 }, 0);
    EXPECT_EQ(brush.GetBuildCount(), 1u);
    Draw(brush, { 300, 0, 400, 100 }, 0);
    EXPECT_EQ(brush.GetBuildCount(), 1u);
    // Far enough right that the covered stretch ends: rebuilt.
    Draw(brush, { 1200, 0, 400, 100 }, 0);
    EXPECT_EQ(brush.GetBuildCount(), 2u);
    view.m_zoom = 8.0;
    Draw(brush, { 1200, 0, 400, 100 }, 0);
    EXPECT_EQ(brush.GetBuildCount(), 3u);
    // A hook reset (as after a gain change) forces the next rebuild.
    ASSERT_TRUE(GetRegionHooks().ResetWaveBrush);
    GetRegionHooks().ResetWaveBrush(&brush);
    EXPECT_FALSE(brush.HasOutlines());
    Draw(brush, { 1200, 0, 400, 100 }, 0);
    EXPECT_EQ(brush.GetBuildCount(), 4u);
}

TEST_F(WaveBrushRenderTest, NarrowOrFlatAreasDrawNothing)
{
    FakeView view(0.0001); // 0.1 pixel per second
    WaveBrush brush(m_region.get(), &view);
    bool drawn = true;
    Draw(brush, { 0, 0, 400, 100 }, 0, &drawn);
    EXPECT_FALSE(drawn);

    FakeView near(4.0);
    WaveBrush flat(m_region.get(), &near);
    Draw(flat, { 0, 0, 400, 0 }, 0, &drawn);
    EXPECT_TRUE(drawn);
    EXPECT_FALSE(flat.HasOutlines());
}

TEST_F(WaveBrushRenderTest, RegionWithoutPeaksIsPendingAndDrawsNothing)
{
    Ref<Region> empty(new Region(0, UString("nothing"), 2000, 0));
    FakeView view(4.0);
    WaveBrush brush(empty.get(), &view);
    const wxImage image = Draw(brush, { 0, 0, 400, 100 }, 0);
    EXPECT_TRUE(brush.IsPending());
    EXPECT_FALSE(brush.HasOutlines());
    EXPECT_EQ(Pixel(image, 200, 50), "ffffff");

    // In steps, with the build run on another thread: the brush is pending once it ends.
    WaveBrush stepped(empty.get(), &view);
    WaveBrush::BuildPtr build = WaveBrush::MakeBuild();
    ASSERT_TRUE(stepped.BeginLayers({ 0, 0, 400, 100 }, nullptr, 0, *build));
    std::thread runner([&] { WaveBrush::RunBuild(*build); });
    runner.join();
    WaveBrush::Layers layers;
    stepped.EndLayers(*build, layers);
    EXPECT_TRUE(stepped.IsPending());
    EXPECT_FALSE(stepped.HasOutlines());
    EXPECT_EQ(layers.count, 0);
    EXPECT_EQ(stepped.GetBuildCount(), 0u);
}

TEST_F(WaveBrushRenderTest, PeaksReadyNoticeResetsTheBrushOnTheUiThreadOnly)
{
    Ref<Region> empty(new Region(0, UString("nothing"), 2000, 0));
    FakeView view(4.0);
    Ref<WaveBrush> brush(new WaveBrush(empty.get(), &view));
    empty->SetValue(UString("WaveBrush"), brush.get());
    Draw(*brush, { 0, 0, 400, 100 }, 0);
    ASSERT_TRUE(brush->IsPending());

    const std::thread::id ui = std::this_thread::get_id();
    std::vector<Region*> repainted;
    bool resetBeforeRepaint = false;
    {
        WavePeaksListener listener([&](Region* region) {
            EXPECT_EQ(std::this_thread::get_id(), ui);
            resetBeforeRepaint = !brush->IsPending();
            repainted.push_back(region);
        });
        std::thread worker([&] { listener.OnPeaksReady(0, 2000, empty.get()); });
        worker.join();
        // Nothing has touched the brush yet: the notice waits in the UI queue.
        EXPECT_TRUE(brush->IsPending());
        EXPECT_TRUE(repainted.empty());
        Dispatcher::Get()->ProcessQueue(2);
    }
    EXPECT_FALSE(brush->IsPending());
    EXPECT_TRUE(resetBeforeRepaint);
    ASSERT_EQ(repainted.size(), 1u);
    EXPECT_EQ(repainted[0], empty.get());
    empty->SetValue(UString("WaveBrush"), N::GetNull());
}

} // namespace

// The layers taken in steps, with the builds run on other threads in another order, are those
// GetLayers gives: the same outlines point for point, the same shift and shades.
TEST_F(WaveBrushRenderTest, LayersBuiltInStepsOnOtherThreadsMatchGetLayers)
{
    FakeView view(0.5); // a point per 4 ms: folded from the cache's block
    WaveBrush warm(m_region.get(), &view);
    for (int tries = 0; tries < 500 && !warm.HasOutlines(); ++tries) {
        warm.Reset();
        Draw(warm, { 0, 0, 400, 100 }, 0);
        if (!warm.HasOutlines())
            wxMilliSleep(10);
    }
    ASSERT_TRUE(warm.HasOutlines());

    struct Case {
        WaveBrush::Rect rect;
        double gain;
    };
    const std::vector<Case> cases { { { 0, 0, 400, 100 }, 0 }, { { 150, 0, 200, 60 }, -3 }, { { 0, 0, 50, 30 }, 6 },
        { { 600, 0, 400, 100 }, 0 } };
    auto same = [](const WaveBrush::Layers& a, const WaveBrush::Layers& b) {
        if (a.count != b.count || a.shift != b.shift)
            return false;
        for (int i = 0; i < a.count; ++i) {
            const auto* p = static_cast<const cairo_path_t*>(a.natives[i]);
            const auto* q = static_cast<const cairo_path_t*>(b.natives[i]);
            if (a.offsets[i] != b.offsets[i] || p->num_data != q->num_data)
                return false;
            for (int k = 0; k < p->num_data; k += p->data[k].header.length)
                if (p->data[k].header.type != q->data[k].header.type || p->data[k + 1].point.x != q->data[k + 1].point.x
                    || p->data[k + 1].point.y != q->data[k + 1].point.y)
                    return false;
        }
        return true;
    };
    std::vector<std::unique_ptr<WaveBrush>> stepped, whole;
    std::vector<WaveBrush::BuildPtr> builds;
    for (const Case& c : cases) {
        stepped.push_back(std::make_unique<WaveBrush>(m_region.get(), &view));
        whole.push_back(std::make_unique<WaveBrush>(m_region.get(), &view));
        builds.push_back(WaveBrush::MakeBuild());
        ASSERT_TRUE(stepped.back()->BeginLayers(c.rect, nullptr, c.gain, *builds.back()));
    }
    for (size_t i = builds.size(); i-- > 0;) {
        std::thread runner([&] { WaveBrush::RunBuild(*builds[i]); });
        runner.join();
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        WaveBrush::Layers steps, once;
        stepped[i]->EndLayers(*builds[i], steps);
        ASSERT_TRUE(whole[i]->GetLayers(nullptr, cases[i].rect, nullptr, cases[i].gain, once));
        EXPECT_GT(steps.count, 0) << "case " << i;
        EXPECT_TRUE(same(steps, once)) << "case " << i;
        EXPECT_EQ(stepped[i]->GetBuildCount(), 1u) << "case " << i;
    }
    // A build reused for a brush whose outlines stand begins nothing to run.
    WaveBrush::Layers again;
    ASSERT_TRUE(stepped[0]->BeginLayers(cases[0].rect, nullptr, cases[0].gain, *builds[0]));
    WaveBrush::RunBuild(*builds[0]);
    stepped[0]->EndLayers(*builds[0], again);
    EXPECT_EQ(stepped[0]->GetBuildCount(), 1u);
    EXPECT_GT(again.count, 0);
}

TEST_F(WaveBrushRenderTest, OutlinesTakenOnTheBuildsThreadAreTheOnesTheNextDrawFills)
{
    FakeView view(0.5);
    WaveBrush brush(m_region.get(), &view);
    for (int tries = 0; tries < 500 && !brush.HasOutlines(); ++tries) {
        brush.Reset();
        Draw(brush, { 0, 0, 400, 100 }, 0);
        if (!brush.HasOutlines())
            wxMilliSleep(10);
    }
    ASSERT_TRUE(brush.HasOutlines());
    const wxImage before = Draw(brush, { 0, 0, 400, 100 }, 0);

    // Rebuilt 12 dB lower, run and handed to the brush on another thread.
    WaveBrush::BuildPtr build = WaveBrush::MakeBuild();
    ASSERT_TRUE(brush.BeginLayers({ 0, 0, 400, 100 }, nullptr, -12, *build));
    ASSERT_TRUE(WaveBrush::NeedsRun(*build));
    WaveBrush::Layers layers;
    std::thread runner([&] {
        WaveBrush::RunBuild(*build);
        brush.EndLayers(*build, layers);
    });
    runner.join();
    EXPECT_EQ(brush.GetBuildCount(), 2u);
    EXPECT_GT(layers.count, 0);

    WaveBrush fresh(m_region.get(), &view);
    const wxImage expected = Draw(fresh, { 0, 0, 400, 100 }, -12);
    const wxImage after = Draw(brush, { 0, 0, 400, 100 }, -12);
    EXPECT_EQ(brush.GetBuildCount(), 2u); // drawn from the outlines taken, not rebuilt
    ASSERT_TRUE(fresh.HasOutlines());
    bool changed = false;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x) {
            ASSERT_EQ(Pixel(after, x, y), Pixel(expected, x, y)) << x << "," << y;
            changed = changed || Pixel(after, x, y) != Pixel(before, x, y);
        }
    EXPECT_TRUE(changed);
}
