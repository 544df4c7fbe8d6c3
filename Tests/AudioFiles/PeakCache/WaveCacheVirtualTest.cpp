// Virtual regions drawn from their sub-regions: fades from and to the floor, gain envelopes,
// placement of sub-regions by start, offset and stretch, nesting, and the cookie that missing
// peaks are asked with.
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/PeakCache/WaveCache.h"
#include "AudioFiles/PeakCache/WaveRegion.h"
#include "ObjectModel/Elements/Element.h"
#include "PeakTestSupport.h"
#include "Support/TempDir.h"
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

using namespace PeakTest;
using PeakBuffer = WaveCache::PeakBuffer;

namespace {

// A region as the drawing reads it.
class FakeRegion : public N::Element, public WaveRegion {
public:
    explicit FakeRegion(bool isVirtual = false)
        : N::Element(UString("Region")), m_virtual(isVirtual)
    {
    }

    // The getters hand out the public fields directly, so a test sets up a region by writing to
    // shape, envelope and subRegions before it draws.
    Shape GetWaveShape() const override { return shape; }
    bool IsVirtualWave() const override { return m_virtual; }
    size_t GetWaveEnvelopeCount() const override { return envelope.size(); }
    GainPoint GetWaveEnvelopePoint(size_t index) const override { return envelope[index]; }
    size_t GetWaveSubRegionCount() const override { return subRegions.size(); }
    // The pointer is borrowed: subRegions keeps the reference, so it stays good only while this
    // region lives and the list is not changed.
    WaveRegion* GetWaveSubRegion(size_t index) const override { return subRegions[index].get(); }
    void SetWaveParent(WaveRegion* region) override { parent = region; }

    // Appends a plain, non-virtual sub-region that subRegions owns. The returned pointer is
    // borrowed, for setting fades, gains or stretch afterwards. A null file is allowed and gives a
    // sub-region without audio.
    FakeRegion* Add(AudioFile* file, int32_t start, int32_t length, int32_t offset)
    {
        auto* sub = new FakeRegion;
        sub->shape.file = file;
        sub->shape.start = start;
        sub->shape.length = length;
        sub->shape.offset = offset;
        subRegions.emplace_back(sub);
        return sub;
    }

    Shape shape;
    std::vector<GainPoint> envelope;
    std::vector<N::Ref<FakeRegion>> subRegions;
    // Written by SetWaveParent, so a test can check that drawing told each sub-region which region
    // holds it. It is a raw pointer because the parent already owns the child, and a counted one
    // would make a cycle.
    WaveRegion* parent = nullptr;

private:
    bool m_virtual;
};

class WaveCacheVirtualTest : public ::testing::Test {
protected:
    // Order matters here: the wave file is written before AudioFile opens it, and the recorder
    // exists before the priming request so that its report is counted as the first.
    void SetUp() override
    {
        const std::string path = m_dir.File("voice.wav");
        const std::vector<int16_t> samples = Signal16(10 * 48000);
        WriteWav16(path, samples);
        m_frames = ToFrames(samples);
        m_file = std::make_unique<AudioFile>(UString(path.c_str()), 0, 2);
        m_cache = WaveCache::Get();
        m_recorder = std::make_unique<Recorder>();
        // The file's peaks are computed once, so that drawings are served at once.
        PeakBuffer prime(m_file.get(), 0, 10000, 0, 0.05);
        // The call only starts the work. The waits below hold the test back until the report has
        // come and the cache has nothing left to do.
        m_cache->GetPeaks(&prime, m_cookie.get());
        ASSERT_TRUE(m_recorder->WaitFor(1));
        ASSERT_TRUE(WaitUntilIdle(m_cache));
        // One point per 48 frames at 48000 Hz is one point per millisecond, so m_block[i] is the
        // file's level at millisecond i. Tests that draw at ratio 1.0 index it directly by time.
        m_block = Expected(m_frames, 0, 48.0, 10000, false);
    }
    void TearDown() override
    {
        // The recorder goes before the cache is destroyed. m_file is a member and is released only
        // after TearDown, so it outlives the cache.
        m_recorder.reset();
        WaveCache::Destroy();
    }

    // Draws the virtual region over a span.
    std::vector<Point> Draw(FakeRegion& region, int32_t start, int32_t length, double ratio, int* points = nullptr)
    {
        // The buffer names no file, as the audio comes from the sub-regions of the region passed
        // to GetPeaks. Only the first n entries are read back.
        PeakBuffer buffer(nullptr, start, length, 0, ratio);
        const int n = m_cache->GetPeaks(&buffer, &region);
        if (points)
            *points = n;
        std::vector<Point> out;
        for (int i = 0; i < n; ++i)
            out.push_back(At(buffer.GetEntries(), uint64_t(i)));
        return out;
    }

    // The file's own points of a span at a ratio, as the cache gives them.
    std::vector<Point> Direct(int32_t start, int32_t length, double ratio)
    {
        PeakBuffer buffer(m_file.get(), start, length, 0, ratio);
        const int n = m_cache->GetPeaks(&buffer, nullptr);
        std::vector<Point> out;
        for (int i = 0; i < n; ++i)
            out.push_back(At(buffer.GetEntries(), uint64_t(i)));
        return out;
    }

    // Adds a gain in dB and stops at the -144 floor: -100 with -90 gives -144, not -190.
    static float Shifted(float level, double gain)
    {
        return std::max(float(level + gain), -144.0f);
    }

    TempDir m_dir;
    // Being a member, it is in force before SetUp runs and until the fixture is destroyed.
    WavTest::RateScope m_rate { 48000 };
    Frames m_frames;
    std::unique_ptr<AudioFile> m_file;
    WaveCache* m_cache = nullptr;
    std::unique_ptr<Recorder> m_recorder;
    N::Ref<N::Element> m_cookie { new N::Element(UString("View")) };
    std::vector<Point> m_block;
};

} // namespace

TEST_F(WaveCacheVirtualTest, AFadeInRisesFromTheFloorToTheSubRegionsGain)
{
    N::Ref<FakeRegion> region(new FakeRegion(true));
    FakeRegion* sub = region->Add(m_file.get(), 0, 3000, 0);
    sub->shape.fadeIn = 1000;
    sub->shape.gain = -3.0;
    sub->shape.clipGain = 1.0;
    int points = 0;
    const std::vector<Point> drawn = Draw(*region, 0, 3000, 1.0, &points);
    ASSERT_EQ(points, 3000);
    EXPECT_EQ(sub->parent, region.get());
    // Region gain and clip gain add up in dB: -3 + 1 = -2.
    const double g = -2.0;
    // The fade is S-shaped in amplitude: 2t² up to the middle and 1 - 2(1-t)² after it. At 250 of
    // 1000, t = 0.25 gives 0.125, about -18.06 dB, so the level is about -20.06 with the gain.
    const struct {
        int i;
        double level; // dB added to the sub-region's own levels
    } cases[] = {
        { 250, g + 20 * std::log10(0.125) }, { 500, g + 20 * std::log10(0.5) }, { 750, g + 20 * std::log10(0.875) },
        { 999, g }, { 1000, g }, { 2999, g },
    };
    for (const auto& c : cases)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(drawn[size_t(c.i)][size_t(k)], Shifted(m_block[size_t(c.i)][size_t(k)], c.level), 1e-3)
                << "point " << c.i << " level " << k;
    // The first point of the fade is silence itself.
    EXPECT_EQ(drawn[0], (Point { -144.0f, -144.0f, -144.0f }));
    // It rises all the way (where it shows above the floor).
    for (int i = 1; i < 999; ++i) {
        // Subtracting the file's own level leaves just the fade's gain, which may not drop from
        // one point to the next. Points at the floor are skipped because clamping hides their real
        // gain.
        if (drawn[size_t(i)][1] > -143.9f) {
            ASSERT_LE(drawn[size_t(i)][1] - m_block[size_t(i)][1], drawn[size_t(i + 1)][1] - m_block[size_t(i + 1)][1] + 1e-4)
                << i;
        }
    }
}

TEST_F(WaveCacheVirtualTest, EnvelopePointsMoveInAmplitudeAndTheFadeOutEndsAtTheFloor)
{
    N::Ref<FakeRegion> region(new FakeRegion(true));
    FakeRegion* sub = region->Add(m_file.get(), 0, 2000, 0);
    sub->shape.fadeOut = 400;
    sub->shape.clipGain = 1.0;
    // Each entry is the start of a move, its duration and the gain it arrives at. The clip gain of
    // 1 is added on top, so -7 and -13 show as -6 and -12.
    sub->envelope = { { 500, 200, -7.0 }, { 1000, 100, -13.0 } };
    const std::vector<Point> drawn = Draw(*region, 0, 2000, 1.0);
    ASSERT_EQ(drawn.size(), 2000u);
    // The divisor is 19.92 on the way to amplitude but 20 on the way back. A round trip of -6
    // gives about -6.024, which the 1e-3 tolerance would notice, so the two must not be merged.
    auto amplitude = [](double db) { return std::pow(10.0, db / 19.92); };
    // At 600 the move from 1 to -6 is half done: the amplitudes 1.1225 and 0.4998 average to
    // 0.811, about -1.82 dB. The last point of a move, such as 699, is expected at the target
    // itself. The fade-out covers 1600 to 2000, so 1800 is its middle.
    const struct {
        int i;
        double level;
    } cases[] = {
        { 0, 1.0 }, // no fade-in: the region's gain (0) plus the clip gain
        { 499, 1.0 },
        { 600, 20 * std::log10((amplitude(-6) - amplitude(1)) * 0.5 + amplitude(1)) },
        { 699, -6.0 },
        { 850, -6.0 }, // held between the points
        { 1050, 20 * std::log10((amplitude(-12) - amplitude(-6)) * 0.5 + amplitude(-6)) },
        { 1400, -12.0 },
        { 1800, -12.0 + 20 * std::log10(0.5) },
        { 1999, -90.0 },
    };
    for (const auto& c : cases)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(drawn[size_t(c.i)][size_t(k)], Shifted(m_block[size_t(c.i)][size_t(k)], c.level), 1e-3)
                << "point " << c.i << " level " << k;
}

TEST_F(WaveCacheVirtualTest, SubRegionsArePlacedByStartOffsetAndStretch)
{
    const struct {
        int32_t start, length, offset;
        double ratio; // time stretch
        int32_t viewStart, viewLength;
        double zoom;
    } cases[] = {
        { 1000, 2000, 500, 1.0, 0, 4000, 1.0 }, // later in the virtual region, later in the file
        { 1000, 2000, 500, 1.0, 1500, 1000, 1.0 }, // the view starts inside the sub-region
        { 1000, 2000, 500, 1.0, 0, 4000, 0.1 }, // zoomed out
        { 200, 3000, 400, 2.0, 0, 4000, 0.5 }, // stretched to twice its length
        { 0, 1000, 0, 1.0, 0, 500, 2.0 }, // zoomed in
    };
    for (const auto& c : cases) {
        N::Ref<FakeRegion> region(new FakeRegion(true));
        FakeRegion* sub = region->Add(m_file.get(), c.start, c.length, c.offset);
        sub->shape.ratio = c.ratio;
        int points = 0;
        const std::vector<Point> drawn = Draw(*region, c.viewStart, c.viewLength, c.zoom, &points);
        // Adding 0.9 before truncation counts a partly covered last point: 10.5 points become 11,
        // while an exact 400 stays 400.
        ASSERT_EQ(points, int(c.viewLength * c.zoom + 0.9)) << c.viewStart;
        // Milliseconds of the sub-region that lie left of the view; zero when it starts inside the
        // view.
        const int64_t skip = std::max<int64_t>(c.viewStart - c.start, 0);
        const int64_t want = std::min<int64_t>(c.length - skip, int64_t(c.viewLength) + 1);
        // Maps the visible part back to file time. Stretch divides offset and length and
        // multiplies the zoom: offset 400, length 3000, ratio 2 and zoom 0.5 read 1500 ms from 200
        // at ratio 1.0, giving 1500 points, as many as 3000 ms take at 0.5.
        const std::vector<Point> own = Direct(int32_t((c.offset + skip) / c.ratio), int32_t(want / c.ratio), c.zoom * c.ratio);
        // Index of the first drawn point that belongs to the sub-region: a start of 1000 in a view
        // from 0 at zoom 0.1 gives 100.
        const size_t at = size_t(double(std::max<int64_t>(c.start - c.viewStart, 0)) * c.zoom);
        // first and end count points from the sub-region's own start, not from the view's, so a
        // view that begins inside it still finds where its length runs out.
        const int64_t first = int64_t(double(skip) * c.zoom);
        const int64_t end = int64_t(c.length * c.zoom);
        for (size_t i = 0; i < drawn.size(); ++i) {
            if (i < at || i - at >= own.size()) {
                EXPECT_EQ(drawn[i][0], -144.0f) << "outside the sub-region: " << i;
                continue;
            }
            // Past its length a sub-region shows at the fade floor, as after a fade-out.
            const double level = first + int64_t(i - at) >= end ? -90.0 : 0.0;
            const Point want = { Shifted(own[i - at][0], level), Shifted(own[i - at][1], level), Shifted(own[i - at][2], level) };
            EXPECT_EQ(drawn[i], want) << c.start << " " << c.viewStart << " point " << i;
        }
    }
}

TEST_F(WaveCacheVirtualTest, NestedRegionsRecurseAndOverlapsShowTheLouder)
{
    N::Ref<FakeRegion> outer(new FakeRegion(true));
    auto* inner = new FakeRegion(true);
    inner->shape.start = 500;
    inner->shape.length = 2000;
    // From here outer owns inner, so the raw pointers below stay usable until the test ends.
    outer->subRegions.emplace_back(inner);
    FakeRegion* deep = inner->Add(m_file.get(), 0, 2000, 3000);
    FakeRegion* quiet = outer->Add(m_file.get(), 0, 3000, 0);
    quiet->shape.gain = -40.0;
    PeakBuffer buffer(nullptr, 0, 3000, 0, 1.0);
    ASSERT_EQ(m_cache->GetPeaks(&buffer, outer.get()), 3000);
    EXPECT_EQ(inner->parent, outer.get());
    EXPECT_EQ(deep->parent, inner);
    EXPECT_EQ(quiet->parent, outer.get());
    for (int i = 0; i < 3000; i += 7) {
        Point want = { Shifted(m_block[size_t(i)][0], -40), Shifted(m_block[size_t(i)][1], -40),
                       Shifted(m_block[size_t(i)][2], -40) };
        // inner covers 500 to 2500 of outer, and deep reads the file from 3000. Outer point 504
        // therefore shows file millisecond 3004, or the quiet layer's level where that is higher,
        // decided separately for each of the three levels.
        if (i >= 500 && i < 2500)
            for (int k = 0; k < 3; ++k)
                want[size_t(k)] = std::max(want[size_t(k)], m_block[size_t(3000 + i - 500)][size_t(k)]);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(At(buffer.GetEntries(), uint64_t(i))[size_t(k)], want[size_t(k)], 1e-4) << i;
    }
}

TEST_F(WaveCacheVirtualTest, MissingPeaksAreAskedWithTheSubRegionAsCookie)
{
    // Beyond the primed part of the file: nothing there yet.
    const std::string path = m_dir.File("other.wav");
    WriteWav16(path, Signal16(4 * 48000));
    AudioFile other(UString(path.c_str()), 0, 2);
    N::Ref<FakeRegion> region(new FakeRegion(true));
    region->Add(nullptr, 0, 1000, 0); // no file: drawn as nothing
    FakeRegion* sub = region->Add(&other, 100, 2000, 1000);
    int points = -1;
    Draw(*region, 0, 3000, 0.1, &points);
    EXPECT_EQ(points, 0) << "nothing to draw yet";
    // Two, because the priming request in SetUp made the first report.
    ASSERT_TRUE(m_recorder->WaitFor(2));
    const auto ready = m_recorder->GetReady();
    // The cookie is the sub-region that lacks peaks, not the virtual region being drawn. The cast
    // selects the Element base, as FakeRegion has two bases.
    EXPECT_EQ(ready.back().cookie, static_cast<N::Element*>(sub));
    // The request is in file time: it starts at the sub-region's offset of 1000, not at its place
    // of 100 in the region.
    EXPECT_EQ(ready.back().start, 1000);
    EXPECT_EQ(ready.back().length, 2000);
    ASSERT_TRUE(WaitUntilIdle(m_cache));
    Draw(*region, 0, 3000, 0.1, &points);
    // The count covers the whole view, 3000 ms at 0.1, though the sub-region fills only 100 to
    // 2100.
    EXPECT_EQ(points, 300);
    // other is local and dies before TearDown destroys the cache, so the cache has to let go of it
    // first.
    m_cache->RemoveFile(&other, true);
}
