// The peak cache: requests and the worker's blocks with their margins and pieces, views at every
// zoom against the levels worked out from the samples, zoomed-in views read at once, written
// data, files that cannot be read, removal and replacement, listeners, and the records' counts.
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Markers/OfflineFiles.h"
#include "AudioFiles/PeakCache/WaveCache.h"
#include "ObjectModel/Elements/Element.h"
#include "PeakTestSupport.h"
#include "Support/TempDir.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace PeakTest;
using namespace WavTest;
using PeakBuffer = WaveCache::PeakBuffer;

namespace {

// The tests share one cache through WaveCache::Get, and each leaves a destroyed one behind, so
// none sees another's blocks or requests. Files are locals of the test bodies and go before
// TearDown runs, so a test has to wait for the worker or remove a file with a pending request
// before its body ends.
class WaveCacheTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the worker has ended while the
    // directory, the cookie and the rate are still there.
    void TearDown() override { WaveCache::Destroy(); }

    // A 48 kHz stereo 16-bit file of the test signal, opened for reading.
    std::unique_ptr<AudioFile> MakeFile(const std::string& name, int seconds, Frames* frames = nullptr, bool silent = false)
    {
        std::vector<int16_t> samples = Signal16(uint64_t(seconds) * 48000);
        if (silent)
            std::fill(samples.begin(), samples.end(), 0);
        // Taken after the silencing, so the expected levels are worked out from the samples that
        // go into the file.
        if (frames)
            *frames = ToFrames(samples);
        const std::string path = m_dir.File(name);
        WriteWav16(path, samples);
        return std::make_unique<AudioFile>(UString(path.c_str()), 0, 2);
    }

    // A file open for writing: the worker waits for such a file, which holds the queue.
    std::unique_ptr<AudioFile> MakeWritingFile(const std::string& name)
    {
        return std::make_unique<AudioFile>(UString(m_dir.File(name).c_str()), 0, false, 2, 48000, 2);
    }

    // Asks for a span at 1.0 and waits until the worker has served it.
    void Prime(WaveCache* cache, Recorder& recorder, AudioFile* file, int32_t start, int32_t length)
    {
        // Counted before the request, since the worker may report before GetPeaks has returned.
        // The span must not be covered by a block yet: nothing would be queued, and the wait below
        // would fail. An ASSERT here leaves this helper but not the test that called it.
        const size_t before = recorder.GetReady().size();
        PeakBuffer buffer(file, start, length, 0, 0.05);
        cache->GetPeaks(&buffer, m_cookie.get());
        ASSERT_TRUE(recorder.WaitFor(before + 1));
        ASSERT_TRUE(WaitUntilIdle(cache));
    }

    // Must match the rate of the test files, because the cache gives nothing for a file of another
    // rate.
    RateScope m_rate { 48000 };
    TempDir m_dir;
    // Handed to GetPeaks and AddWrittenData and compared by address in the reports, which is how a
    // listener can tell whose request was served.
    N::Ref<N::Element> m_cookie { new N::Element(UString("Region")) };
};

} // namespace

TEST_F(WaveCacheTest, ABufferWithoutLengthGivesNothingAndAsksForNothing)
{
    auto file = MakeFile("a.wav", 2);
    WaveCache* cache = WaveCache::Get();
    for (int32_t length : { 0, -5 }) {
        // Flags of 0 make a record without entries of its own. GetPeaks gives it a view of a block
        // or allocates entries for it.
        PeakBuffer buffer(file.get(), 1000, length, 0, 1.0);
        EXPECT_EQ(cache->GetPeaks(&buffer, m_cookie.get()), 0);
        EXPECT_EQ(buffer.GetPoints(), 0u);
    }
    EXPECT_TRUE(cache->GetPendingRequests().empty());
    EXPECT_TRUE(cache->GetBlocks().empty());
}

TEST_F(WaveCacheTest, TheWorkerComputesAMillisecondBlockWithMarginsAndReportsTheRequest)
{
    Frames frames;
    auto file = MakeFile("a.wav", 40, &frames);
    WaveCache* cache = WaveCache::Get();
    // The worker adds 500 ms on both sides as far as the file allows: 20000..30000 becomes
    // 19500..30500, while 200..1200 becomes 0..1700.
    const struct {
        int32_t start, length;
        double ratio;
        int32_t blockStart, blockEnd;
    } cases[] = {
        { 20000, 10000, 0.05, 19500, 30500 },
        { 39000, 1000, 0.05, 38500, 40000 }, // no end margin beyond the file
        { 200, 1000, 0.1, 0, 1700 }, // the start margin stops at 0
    };
    for (const auto& c : cases) {
        // Without this the block of the case before would still be listed, and the check for a
        // single block would fail.
        WaveCache::Get()->Clear();
        Recorder recorder;
        PeakBuffer first(file.get(), c.start, c.length, 0, c.ratio);
        bool requested = false;
        EXPECT_EQ(cache->GetPeaks(&first, m_cookie.get(), &requested), 0) << c.start;
        EXPECT_TRUE(requested) << c.start;
        ASSERT_TRUE(recorder.WaitFor(1)) << c.start;
        ASSERT_TRUE(WaitUntilIdle(cache));
        const auto ready = recorder.GetReady();
        ASSERT_EQ(ready.size(), 1u) << "one request, reported with its own span";
        // The report names the span that was asked for, without the margins the worker added to
        // the block.
        EXPECT_EQ(ready[0].start, c.start);
        EXPECT_EQ(ready[0].length, c.length);
        EXPECT_EQ(ready[0].cookie, m_cookie.get());
        const auto blocks = cache->GetBlocks();
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].file, file.get());
        EXPECT_EQ(blocks[0].start, c.blockStart);
        EXPECT_EQ(blocks[0].length, c.blockEnd - c.blockStart);
        // The block has one point a millisecond although 0.05 or 0.1 was asked for, so the one
        // block can serve other zooms too.
        EXPECT_EQ(blocks[0].ratio, 1.0);
        EXPECT_EQ(blocks[0].points, uint64_t(c.blockEnd - c.blockStart));

        // Asked again, the points are resampled from the block, and nothing is queued.
        PeakBuffer again(file.get(), c.start, c.length, 0, c.ratio);
        const int points = cache->GetPeaks(&again, m_cookie.get(), &requested);
        EXPECT_FALSE(requested) << c.start;
        // A remainder of a tenth of a point or more counts as a further point. Here the products
        // are whole: 10000 * 0.05 + 0.9 = 500.9 gives 500.
        EXPECT_EQ(points, int(double(c.length) * c.ratio + 0.9));
        // At 48 kHz a millisecond is 48 frames, so the block that starts at 19500 ms begins at
        // frame 936,000 and has 48 frames a point.
        const auto block = Expected(frames, int64_t(c.blockStart) * 48, 48.0, size_t(c.blockEnd - c.blockStart), false);
        EXPECT_TRUE(Near(again.GetEntries(), Resampled(block, c.blockStart, 1.0, c.start, c.ratio, size_t(points)),
                         size_t(points)));
        EXPECT_TRUE(cache->GetPendingRequests().empty());
    }
}

TEST_F(WaveCacheTest, ViewsAtEveryZoomGiveTheLevelsOfTheSamples)
{
    Frames frames;
    auto file = MakeFile("a.wav", 30, &frames);
    WaveCache* cache = WaveCache::Get();
    Recorder recorder;
    Prime(cache, recorder, file.get(), 0, 30000);
    // The request spans the whole file, which leaves no room for margins: the block is 0..30000,
    // and its point numbers are milliseconds.
    ASSERT_EQ(cache->GetBlocks().size(), 1u);
    const auto block = Expected(frames, 0, 48.0, 30000, false);
    // A view needs a ratio within 1 % of the block's and an end before the block's end. It then
    // offers all points from its start on: 30000 - 1000 = 29000 at 1.0, and 30000 - 995 = 29005 at
    // 0.995.
    const struct {
        int32_t start, length;
        double ratio;
        int points; // what GetPeaks returns
        bool view; // served without copying
    } cases[] = {
        { 1000, 2000, 1.0, 29000, true }, // a view offers the rest of the block
        { 5400, 1000, 1.0, 24600, true }, // silence
        { 28000, 2000, 1.0, 2000, false }, // ends at the block's end: resampled instead
        { 0, 30000, 0.05, 1500, false },
        { 5000, 2000, 0.5, 1000, false },
        { 7000, 300, 0.3, 90, false }, // 3.33 block points a point
        { 12345, 5000, 0.01, 50, false },
        { 1000, 2000, 0.995, 29005, true }, // within 1 % of the block's ratio
        { 6900, 400, 2.0, 800, false }, // zoomed in: read at once
        { 7050, 100, 10.0, 1000, false }, // the constant stretches
        { 100, 50, 48.0, 2400, false }, // one frame a point
    };
    for (const auto& c : cases) {
        PeakBuffer buffer(file.get(), c.start, c.length, 0, c.ratio);
        ASSERT_EQ(cache->GetPeaks(&buffer, m_cookie.get()), c.points) << c.start << " at " << c.ratio;
        // A view borrows the entries of its parent block, while a resampled or directly read
        // record has its own and no parent.
        EXPECT_EQ(buffer.GetParent() != nullptr, c.view) << c.start << " at " << c.ratio;
        EXPECT_EQ(buffer.OwnsEntries(), !c.view);
        std::vector<Point> want;
        size_t check = size_t(c.points);
        if (c.view) {
            // The start is turned into a point number with the ratio asked for, rounded to the
            // nearest: 1000 * 0.995 + 0.5 gives point 995.
            want.assign(block.begin() + int64_t(double(c.start) * c.ratio + 0.5), block.end());
            check = size_t(double(c.length) * c.ratio);
        } else if (c.ratio > WaveCache::kZoomedInLimit) {
            // Zoomed in beyond the limit, the levels come from the samples and not from the block:
            // at ratio 2.0 a point has 48 / 2 = 24 frames, starting at frame 6900 * 48.
            want = Expected(frames, int64_t(c.start) * 48, 48.0 / c.ratio, size_t(c.points), true);
        } else {
            want = Resampled(block, 0, 1.0, c.start, c.ratio, size_t(c.points));
        }
        EXPECT_TRUE(Near(buffer.GetEntries(), want, check)) << c.start << " at " << c.ratio;
    }
    EXPECT_TRUE(cache->GetPendingRequests().empty());
    EXPECT_EQ(cache->GetBlocks().size(), 1u) << "zoomed-in reads make no blocks";
}

// Narrow folds read the points whether or not a wide fold built the block's levels meanwhile
// (on another thread it may still be building them): their lows are the same bit for bit.
TEST_F(WaveCacheTest, NarrowFoldsGiveTheSamePeaksBeforeAndAfterAWideFoldBuiltTheLevels)
{
    auto file = MakeFile("a.wav", 30);
    WaveCache* cache = WaveCache::Get();
    Recorder recorder;
    Prime(cache, recorder, file.get(), 0, 30000);
    // Returns a copy, because the entries belong to the buffer, which goes at the end of the call.
    // A negative result counts as no points.
    auto fold = [&](int32_t start, double ratio) {
        PeakBuffer buffer(file.get(), start, 20000, 0, ratio);
        const int points = cache->GetPeaks(&buffer, m_cookie.get());
        return std::vector<float>(buffer.GetEntries(), buffer.GetEntries() + 3 * std::max(points, 0));
    };
    const struct {
        int32_t start;
        double ratio; // 1.0 / ratio block points a point: fewer than 16
    } narrow[] = { { 0, 0.1 }, { 1003, 0.1 }, { 777, 0.07 }, { 5, 0.0625 }, { 4321, 0.09 } };
    // Has to be filled before the wide fold below, as the levels stay with the block once they are
    // built.
    std::vector<std::vector<float>> before;
    for (const auto& c : narrow)
        before.push_back(fold(c.start, c.ratio));
    ASSERT_FALSE(fold(0, 0.001).empty()); // 1,000 block points a point: builds the levels
    for (size_t i = 0; i < std::size(narrow); ++i) {
        const std::vector<float> after = fold(narrow[i].start, narrow[i].ratio);
        ASSERT_FALSE(after.empty());
        // Compared as bytes and not within a tolerance. The lows are sums of doubles, and adding
        // them level by level instead of point by point could change their last bits.
        EXPECT_EQ(std::memcmp(after.data(), before[i].data(), after.size() * sizeof(float)), 0)
            << narrow[i].start << " at " << narrow[i].ratio;
        EXPECT_EQ(after.size(), before[i].size());
    }
}

TEST_F(WaveCacheTest, AViewKeepsItsBlockAliveAndIsNeverWrittenThrough)
{
    auto file = MakeFile("a.wav", 5);
    WaveCache* cache = WaveCache::Get();
    Recorder recorder;
    Prime(cache, recorder, file.get(), 0, 5000);
    PeakBuffer buffer(file.get(), 1000, 1000, 0, 1.0);
    // The view runs from 1000 to the end of the 5000 ms block, hence 4000 points although 1000
    // were asked for.
    ASSERT_EQ(cache->GetPeaks(&buffer, nullptr), 4000);
    PeakBuffer* viewed = buffer.GetParent();
    ASSERT_NE(viewed, nullptr);
    // A reference of the test's own keeps the block readable after the record has let go of it
    // further down.
    viewed->AddRef();
    // A copy of the whole block, to show at the end that reusing the record for other peaks wrote
    // nothing into the old block.
    const std::vector<float> before(viewed->GetEntries(), viewed->GetEntries() + 3 * viewed->GetPoints());
    cache->Clear();
    EXPECT_EQ(viewed->GetCount(), 2u) << "the view and this test hold the dropped block";

    // A block that overlaps without containing: the record gets entries of its own.
    Prime(cache, recorder, file.get(), 2000, 1000);
    // The new block is 1500..3500 and the record wants 1000..2000. Only half of that is there, so
    // no view is possible and the record gets 1000 entries of its own.
    EXPECT_EQ(cache->GetPeaks(&buffer, nullptr), 1000);
    EXPECT_TRUE(buffer.OwnsEntries());
    // Getting its own entries made the record drop its parent, which leaves the test's reference
    // alone.
    EXPECT_EQ(viewed->GetCount(), 1u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), viewed->GetEntries()));
    viewed->Release();
    // The last GetPeaks may have queued the part it lacked. The worker has to be done with the
    // file before it is destroyed at the end of the body.
    ASSERT_TRUE(WaitUntilIdle(cache));
}

TEST_F(WaveCacheTest, RequestsAreCutIntoAlignedPiecesAndCancellingEndsTheWaitForAFile)
{
    auto file = MakeFile("a.wav", 1);
    auto writing = MakeWritingFile("recording.wav");
    WaveCache* cache = WaveCache::Get();
    Recorder recorder;
    // The worker takes the file being written first and waits for its end.
    PeakBuffer held(writing.get(), 0, 1000, 0, 0.05);
    EXPECT_EQ(cache->GetPeaks(&held, m_cookie.get()), 0);
    // The span 290000..310000 crosses a border at 300000. It is cut there, and its first piece is
    // widened down to the border at 0, which gives 0..300000 and 300000..310000.
    PeakBuffer across(file.get(), 290000, 20000, 0, 0.05);
    EXPECT_EQ(cache->GetPeaks(&across, m_cookie.get()), 0);
    // Lies within one 300000 ms stretch and is covered by nothing pending, so it is queued with
    // its own start and length.
    PeakBuffer inside(file.get(), 310000, 100, 0, 0.05);
    EXPECT_EQ(cache->GetPeaks(&inside, m_cookie.get()), 0);
    // The first piece covers 0..300000 and thereby 295000..296000, although the request that led
    // to it began at 290000.
    PeakBuffer again(file.get(), 295000, 1000, 0, 0.05);
    EXPECT_EQ(cache->GetPeaks(&again, m_cookie.get()), 0) << "covered by a pending piece: not queued";
    // The request the worker has in hand stays in this list while it waits, so there are four: one
    // for the recording and three pieces for the other file.
    const auto pending = cache->GetPendingRequests();
    ASSERT_EQ(pending.size(), 4u);
    EXPECT_EQ(pending[0].file, writing.get());
    const struct {
        int32_t start, length;
    } pieces[] = { { 0, 300000 }, { 300000, 10000 }, { 310000, 100 } };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pending[i + 1].file, file.get());
        EXPECT_EQ(pending[i + 1].start, pieces[i].start);
        EXPECT_EQ(pending[i + 1].length, pieces[i].length);
        EXPECT_EQ(pending[i + 1].ratio, 0.05);
    }

    // Without the cancel the worker would wait up to 100 s for the recording.
    EXPECT_TRUE(cache->RemoveFile(writing.get(), true));
    ASSERT_TRUE(recorder.WaitFor(3, 10000));
    ASSERT_TRUE(WaitUntilIdle(cache));
    const auto ready = recorder.GetReady();
    // The file is one second long, so most of the three spans lie past its end. They are reported
    // all the same, with the lengths that were queued.
    ASSERT_EQ(ready.size(), 3u) << "nothing of the cancelled file is reported";
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ready[i].start, pieces[i].start);
        EXPECT_EQ(ready[i].length, pieces[i].length);
    }
    for (const auto& block : cache->GetBlocks())
        EXPECT_EQ(block.file, file.get()) << "nothing of the cancelled file was read";
    // Destroyed only now that the worker is idle and can't be using the file any more.
    writing.reset();
}

TEST_F(WaveCacheTest, ZoomedInViewsAreReadAtOnceUnlessTheFileIsStillBeingWritten)
{
    Frames frames;
    auto file = MakeFile("a.wav", 3, &frames);
    auto writing = MakeWritingFile("recording.wav");
    auto written = MakeWritingFile("fed.wav");
    WaveCache* cache = WaveCache::Get();
    PeakBuffer now(file.get(), 1000, 500, 0, 2.0);
    // Set to true so that the check for false shows that GetPeaks cleared it.
    bool requested = true;
    EXPECT_EQ(cache->GetPeaks(&now, m_cookie.get(), &requested), 1000);
    EXPECT_FALSE(requested);
    // 1000 ms is frame 48,000, and at two points a millisecond a point has 24 frames.
    EXPECT_TRUE(Near(now.GetEntries(), Expected(frames, 48000, 24.0, 1000, true), 1000));
    EXPECT_TRUE(cache->GetPendingRequests().empty());

    PeakBuffer later(writing.get(), 0, 500, 0, 2.0);
    // The same zoom on a file still open for writing can't be read on the spot, so it goes to the
    // worker as a request.
    EXPECT_EQ(cache->GetPeaks(&later, m_cookie.get(), &requested), 0);
    EXPECT_TRUE(requested);
    ASSERT_EQ(cache->GetPendingRequests().size(), 1u);

    // A file whose writer feeds its peaks is never queued.
    const int16_t chunk[2 * 480] = {};
    cache->AddWrittenData(chunk, 480, 2, 0, written.get(), nullptr, 2);
    PeakBuffer fed(written.get(), 0, 500, 0, 2.0);
    // The written peaks have one point in 10 ms, too coarse for two points a millisecond, so the
    // result is empty. The file's writer delivers its data, hence nothing is queued either.
    EXPECT_EQ(cache->GetPeaks(&fed, m_cookie.get(), &requested), 0);
    EXPECT_FALSE(requested);
    EXPECT_EQ(cache->GetPendingRequests().size(), 1u);
    // Ends the worker's wait, and takes both files out of the cache before they are destroyed.
    cache->RemoveFile(writing.get(), true);
    cache->RemoveFile(written.get(), true);
}

TEST_F(WaveCacheTest, AFileOfAnotherRateGivesNothingAndAsksForNothing)
{
    const std::string path = m_dir.File("44k.wav");
    WriteWav16(path, Signal16(44100), 2, 44100);
    AudioFile file(UString(path.c_str()), 0, 2);
    ASSERT_EQ(file.GetSampleRate(), 44100);
    WaveCache* cache = WaveCache::Get();
    // The three ratios stand for the three ways to serve a request: folding a block, viewing it,
    // and reading the samples at once. The wrong rate has to stop all of them.
    for (double ratio : { 0.05, 1.0, 2.0 }) {
        PeakBuffer buffer(&file, 0, 1000, 0, ratio);
        EXPECT_EQ(cache->GetPeaks(&buffer, m_cookie.get()), 0) << ratio;
    }
    EXPECT_TRUE(cache->GetPendingRequests().empty());
}

TEST_F(WaveCacheTest, SilenceStaysAtTheFloorAtEveryZoom)
{
    auto file = MakeFile("silent.wav", 2, nullptr, true);
    auto writing = MakeWritingFile("silent-recording.wav");
    WaveCache* cache = WaveCache::Get();
    Recorder recorder;
    Prime(cache, recorder, file.get(), 0, 2000);
    const int16_t zeros[2 * 4800] = {};
    cache->AddWrittenData(zeros, 4800, 2, 0, writing.get(), nullptr, 2);
    // Covers a view, a fold and a direct read of the finished file, then a view and a fold of the
    // written peaks.
    const struct {
        AudioFile* file;
        double ratio;
    } cases[] = { { file.get(), 1.0 }, { file.get(), 0.05 }, { file.get(), 3.0 }, { writing.get(), 0.1 }, { writing.get(), 0.02 } };
    for (const auto& c : cases) {
        PeakBuffer buffer(c.file, 10, 90, 0, c.ratio);
        const int points = cache->GetPeaks(&buffer, nullptr);
        ASSERT_GT(points, 0) << c.ratio;
        // A view returns more points than were asked for, so the check stops at the 90 ms of the
        // request: nine points at ratio 0.1. The low of written data lies 3 dB under the mean,
        // which must not push silence below the floor.
        for (int i = 0; i < std::min(points, int(90 * c.ratio)); ++i)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(buffer.GetEntries()[3 * i + k], -144.0f) << c.ratio << " point " << i;
    }
    cache->RemoveFile(writing.get(), true);
}

TEST_F(WaveCacheTest, PeaksOfAFileBeingWrittenGrowAsItsDataArrives)
{
    auto writer = std::make_unique<AudioFile>(UString(m_dir.File("take.wav").c_str()), 0, false, 2, 48000, 2);
    WaveCache* cache = WaveCache::Get();
    Recorder recorder;
    // 100 ms at -6 dB left, -12 dB right, written through the file with a cookie.
    std::vector<float> chunk(2 * 4800);
    for (size_t f = 0; f < 4800; ++f) {
        // The sign alternates but the magnitude stays at 0.5, so the peak and the mean of a point
        // are equal and one level describes both.
        chunk[2 * f] = (f & 1) ? 0.5f : -0.5f;
        chunk[2 * f + 1] = 0.25f;
    }
    ASSERT_EQ(writer->WriteFloat(chunk.data(), 4800, 0, 2, 0, 0, m_cookie.get()), 4800u);
    ASSERT_TRUE(recorder.WaitFor(1, 1000));
    EXPECT_EQ(recorder.GetReady()[0].start, 0);
    EXPECT_EQ(recorder.GetReady()[0].length, 100);
    EXPECT_EQ(recorder.GetReady()[0].cookie, m_cookie.get());
    auto blocks = cache->GetBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].start, 0);
    // The block is made 100 s long at the first chunk, so later chunks find room without a new
    // block each time.
    EXPECT_EQ(blocks[0].length, 100000);
    // The ratio is a float widened to double, about 0.1000000015, so comparing with 0.1 would
    // fail. At 48 kHz it makes a point about 479.999993 frames long, which the stepper counts as
    // 480.
    EXPECT_EQ(blocks[0].ratio, double(0.1f));
    EXPECT_EQ(blocks[0].points, 10000u);

    // 0.5 * 32767 is 16383.5, which becomes 16383. The low of written peaks is not measured but
    // set 3 dB under the mean.
    const float peak = float(Db(16383 / 32767.0)); // the writer truncates
    const Point level { peak, peak, peak - 3.0f };
    PeakBuffer first(writer.get(), 0, 200, 0, 0.1);
    // All 10,000 points of the block are offered, but the 4800 frames written so far fill ten of
    // them, at 480 frames a point.
    ASSERT_EQ(cache->GetPeaks(&first, nullptr), 10000);
    EXPECT_TRUE(Near(first.GetEntries(), std::vector<Point>(10, level), 10, 1e-3));
    EXPECT_EQ(At(first.GetEntries(), 10)[0], -144.0f) << "not written yet";

    // Past the block's end: a longer block keeps the earlier points.
    ASSERT_EQ(writer->WriteFloat(chunk.data(), 4800, 4800000, 2, 0, 0, m_cookie.get()), 4800u);
    ASSERT_TRUE(recorder.WaitFor(2, 1000));
    // Frame 4,800,000 is 100,000 ms, just where the first block ended.
    EXPECT_EQ(recorder.GetReady()[1].start, 100000);
    blocks = cache->GetBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    // The end of the new data plus another 100 s of room: 100000 + 100 + 100000.
    EXPECT_EQ(blocks[0].length, 200100);
    PeakBuffer grown(writer.get(), 0, 100100, 0, 0.1);
    ASSERT_EQ(cache->GetPeaks(&grown, nullptr), 20010);
    EXPECT_TRUE(Near(grown.GetEntries(), std::vector<Point>(10, level), 10, 1e-3));
    EXPECT_TRUE(Near(grown.GetEntries() + 3 * 10000, std::vector<Point>(10, level), 10, 1e-3));
    // The last point before the second chunk: the stretch that was skipped stays at the floor when
    // the block grows.
    EXPECT_EQ(At(grown.GetEntries(), 9999)[0], -144.0f);
    EXPECT_TRUE(cache->GetPendingRequests().empty());

    // Zoomed out further, the written points are resampled.
    PeakBuffer overview(writer.get(), 0, 1000, 0, 0.01);
    // A point at 0.01 folds ten points of the block, so the first one covers just the 100 ms of
    // the first chunk.
    ASSERT_EQ(cache->GetPeaks(&overview, nullptr), 10);
    EXPECT_NEAR(At(overview.GetEntries(), 0)[0], peak, 1e-3);
    cache->RemoveFile(writer.get(), true);

    // A file whose first chunk comes 150 s in gets a block that reaches past it at once.
    auto late = MakeWritingFile("late.wav");
    std::vector<int16_t> loud(2 * 4800, 16383);
    cache->AddWrittenData(loud.data(), 4800, 2, 150 * 48000, late.get(), nullptr, 2);
    bool found = false;
    for (const auto& block : cache->GetBlocks())
        if (block.file == late.get()) {
            found = true;
            EXPECT_EQ(block.length, 150000 + 100 + 100000);
        }
    EXPECT_TRUE(found);
    PeakBuffer lateView(late.get(), 150000, 100, 0, 0.1);
    ASSERT_GT(cache->GetPeaks(&lateView, nullptr), 10);
    EXPECT_TRUE(Near(lateView.GetEntries(), std::vector<Point>(10, level), 10, 1e-3));
    cache->RemoveFile(late.get(), true);
}

TEST_F(WaveCacheTest, FloatAnd24BitChunksOfOneSignalGiveTheSameLevels)
{
    auto asFloat = MakeWritingFile("float.wav");
    auto as24 = MakeWritingFile("24.wav");
    WaveCache* cache = WaveCache::Get();
    constexpr size_t kFrames = 9600;
    std::vector<float> floats(2 * kFrames);
    std::vector<uint8_t> packed(6 * kFrames);
    for (size_t i = 0; i < 2 * kFrames; ++i) {
        // The even values are the left channel, and the odd ones the right at 0.3 of the level.
        // Both formats are made from the same 24-bit integer, so a difference in the peaks comes
        // from the cache and not from rounding here.
        const int32_t v = int32_t(std::lround(8388607.0 * 0.8 * std::sin(double(i) * 0.003) * (i % 2 ? 0.3 : 1.0)));
        floats[i] = float(v / 8388607.0);
        packed[3 * i] = uint8_t(v);
        packed[3 * i + 1] = uint8_t(v >> 8);
        packed[3 * i + 2] = uint8_t(v >> 16);
    }
    // In two chunks, the second starting inside a point.
    cache->AddWrittenData(floats.data(), 5000, 2, 0, asFloat.get(), nullptr, 4);
    // 5000 frames are 10,000 floats, or 30,000 bytes at 24 bits. Frame 5000 lies in point 10
    // (frames 4800 to 5279), so the cache has to carry on with that point's peak and sums instead
    // of starting it anew.
    cache->AddWrittenData(floats.data() + 10000, kFrames - 5000, 2, 5000, asFloat.get(), nullptr, 4);
    cache->AddWrittenData(packed.data(), 5000, 2, 0, as24.get(), nullptr, 3);
    cache->AddWrittenData(packed.data() + 30000, kFrames - 5000, 2, 5000, as24.get(), nullptr, 3);
    PeakBuffer a(asFloat.get(), 0, 200, 0, 0.1);
    PeakBuffer b(as24.get(), 0, 200, 0, 0.1);
    // 9600 frames fill twenty points of 480. More are returned because a view offers the rest of
    // the block.
    ASSERT_GT(cache->GetPeaks(&a, nullptr), 20);
    ASSERT_GT(cache->GetPeaks(&b, nullptr), 20);
    for (int i = 0; i < 20; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(a.GetEntries()[3 * i + k], b.GetEntries()[3 * i + k], 1e-4) << i;
    // The first point: its largest magnitude and the larger channel mean.
    double x = 0, left = 0, right = 0;
    // Works out point 0 by hand: the peak is the largest magnitude in either channel, the mean
    // that of the louder channel, and the low 3 dB under that mean.
    for (size_t f = 0; f < 480; ++f) {
        x = std::max({ x, std::fabs(double(floats[2 * f])), std::fabs(double(floats[2 * f + 1])) });
        left += std::fabs(double(floats[2 * f]));
        right += std::fabs(double(floats[2 * f + 1]));
    }
    EXPECT_NEAR(a.GetEntries()[0], Db(x), 1e-4);
    EXPECT_NEAR(a.GetEntries()[1], Db(std::max(left, right) / 480), 1e-4);
    EXPECT_NEAR(a.GetEntries()[2], Db(std::max(left, right) / 480) - 3.0, 1e-4);
    cache->RemoveFile(asFloat.get(), true);
    cache->RemoveFile(as24.get(), true);
}

TEST_F(WaveCacheTest, AFileThatCannotBeOpenedIsDroppedNotRetried)
{
    auto file = MakeFile("gone.wav", 2);
    ASSERT_EQ(::unlink(file->GetName().c_str()), 0);
    WaveCache* cache = WaveCache::Get();
    Recorder recorder;
    PeakBuffer buffer(file.get(), 0, 1000, 0, 0.05);
    EXPECT_EQ(cache->GetPeaks(&buffer, m_cookie.get()), 0);
    // Waits for the idle worker and not for the recorder, because a file that can't be opened is
    // dropped without a report.
    ASSERT_TRUE(WaitUntilIdle(cache));
    EXPECT_EQ(file->GetStatus(), AudioFile::kStatusMissing);
    EXPECT_EQ(OfflineFiles::GetCount(), 1u);
    EXPECT_EQ(file->GetCount(), 2u) << "the offline list holds the file";
    EXPECT_TRUE(recorder.GetReady().empty());
    // No longer OK: nothing more is asked of the worker.
    PeakBuffer again(file.get(), 0, 1000, 0, 0.05);
    EXPECT_EQ(cache->GetPeaks(&again, m_cookie.get()), 0);
    EXPECT_TRUE(cache->GetPendingRequests().empty());
    EXPECT_EQ(OfflineFiles::GetCount(), 1u);
    // The list holds a reference, so the file has to leave it before the unique_ptr destroys the
    // file.
    OfflineFiles::Remove(file.get(), true);
}

TEST_F(WaveCacheTest, AFileWhoseReaderFailedIsNotReadAgainUntilItIsRemoved)
{
    auto file = MakeFile("damaged.wav", 20);
    const std::string path = file->GetName().c_str();
    WaveCache* cache = WaveCache::Get();
    Recorder recorder;
    // Damaged after the pool opened it: the worker's reader does not open.
    WriteFile(path, Bytes(1000, 'x'));
    // Prime succeeds even though the reader doesn't open: the worker still makes a block for the
    // span and reports it.
    Prime(cache, recorder, file.get(), 5000, 1000);
    ASSERT_EQ(cache->GetBlocks().size(), 1u);
    // Well outside the first block (4500..6500), so it would be queued if the cache didn't
    // remember that the reader failed.
    PeakBuffer next(file.get(), 15000, 1000, 0, 0.05);
    EXPECT_EQ(cache->GetPeaks(&next, m_cookie.get()), 0);
    ASSERT_TRUE(WaitUntilIdle(cache));
    EXPECT_EQ(cache->GetBlocks().size(), 1u) << "not read again";
    EXPECT_EQ(recorder.GetReady().size(), 1u);
    // The direct read of a zoomed-in view honours the failure too and gives no points.
    PeakBuffer zoomed(file.get(), 15000, 10, 0, 2.0);
    EXPECT_EQ(cache->GetPeaks(&zoomed, m_cookie.get()), 0);
    // Removed (as when it comes back from the offline list), it is read again.
    WriteWav16(path, Signal16(20 * 48000));
    // Goes through the hook that the offline list uses, which shows that it reaches this cache. It
    // drops the file's blocks along with the memory of the failure.
    GetOfflineFilesHooks().RemoveWaveCacheFile(file.get(), false);
    PeakBuffer back(file.get(), 15000, 1000, 0, 0.05);
    EXPECT_EQ(cache->GetPeaks(&back, m_cookie.get()), 0);
    // Two reports, since the one from Prime is still counted.
    ASSERT_TRUE(recorder.WaitFor(2));
    ASSERT_TRUE(WaitUntilIdle(cache));
    PeakBuffer view(file.get(), 15000, 100, 0, 1.0);
    ASSERT_GT(cache->GetPeaks(&view, nullptr), 0);
    // A level above the floor shows that the points come from the restored samples.
    EXPECT_GT(view.GetEntries()[0], -144.0f);
}

TEST_F(WaveCacheTest, RemovingAndReplacingFiles)
{
    auto a = MakeFile("a.wav", 2);
    auto b = MakeFile("b.wav", 2);
    auto writing = MakeWritingFile("recording.wav");
    WaveCache* cache = WaveCache::Get();
    Recorder recorder;
    Prime(cache, recorder, a.get(), 0, 1000);
    Prime(cache, recorder, b.get(), 0, 1000);
    ASSERT_EQ(cache->GetBlocks().size(), 2u);
    EXPECT_FALSE(cache->CloseReader(UString("/elsewhere.wav")));
    // The worker keeps the reader of the last file open between requests. Closing it here leaves
    // none, so CloseAnyReader has nothing to close and returns false.
    EXPECT_TRUE(cache->CloseReader(b->GetPath())) << "the worker read b last";
    EXPECT_FALSE(cache->CloseAnyReader());

    EXPECT_TRUE(cache->RemoveFile(b.get(), false));
    auto blocks = cache->GetBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].file, a.get());

    // Requests waiting behind a recording follow the replacement.
    PeakBuffer held(writing.get(), 0, 1000, 0, 0.05);
    // Keeps the worker busy waiting for the recording, so the request made next is still queued
    // when the file is replaced.
    cache->GetPeaks(&held, nullptr);
    // The block of the first file ends at 1500 (1000 plus the margin), so this span isn't covered
    // and has to be queued.
    PeakBuffer wanted(a.get(), 1500, 300, 0, 0.05);
    EXPECT_EQ(cache->GetPeaks(&wanted, m_cookie.get()), 0);
    // Blocks of the replaced file are dropped, as they show the old samples, while its waiting
    // request is kept and now names the new file.
    cache->ReplaceFile(a.get(), b.get());
    EXPECT_TRUE(cache->GetBlocks().empty());
    auto pending = cache->GetPendingRequests();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[1].file, b.get());
    cache->NotifyFileChanged(b.get());
    ASSERT_EQ(recorder.GetChangedFiles().size(), 1u);
    EXPECT_EQ(recorder.GetChangedFiles()[0], b.get());

    const size_t before = recorder.GetReady().size();
    // Cancelling the recording lets the worker go on to the redirected request.
    cache->RemoveFile(writing.get(), true);
    ASSERT_TRUE(recorder.WaitFor(before + 1));
    ASSERT_TRUE(WaitUntilIdle(cache));
    blocks = cache->GetBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].file, b.get());
    EXPECT_EQ(recorder.GetReady().back().start, 1500);
}

TEST_F(WaveCacheTest, NearBlocksAreMergedAndOnlyTheGapsRead)
{
    Frames frames;
    auto file = MakeFile("a.wav", 30, &frames);
    WaveCache* cache = WaveCache::Get();
    Recorder recorder;
    Prime(cache, recorder, file.get(), 2000, 3000); // block 1500..5500
    Prime(cache, recorder, file.get(), 8000, 3000); // block 7500..11500
    // With margins this is 4700..8200, which touches both blocks. Only 5500..7500 is not covered
    // by them, and the three become one.
    Prime(cache, recorder, file.get(), 5200, 2500); // between them: one block 1500..11500
    auto blocks = cache->GetBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].start, 1500);
    EXPECT_EQ(blocks[0].length, 10000);
    // One short of the block's length: a request that reaches the block's end isn't contained in
    // it and would be resampled instead of viewed.
    PeakBuffer all(file.get(), 1500, 9999, 0, 1.0);
    ASSERT_EQ(cache->GetPeaks(&all, nullptr), 10000);
    EXPECT_TRUE(Near(all.GetEntries(), Expected(frames, 1500 * 48, 48.0, 10000, false), 10000));
    // The margin reaches back to 11300, inside the block that ends at 11500, so the block grows to
    // 12800 + 500 = 13300.
    Prime(cache, recorder, file.get(), 11800, 1000); // within the margin after it
    blocks = cache->GetBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].start, 1500);
    EXPECT_EQ(blocks[0].length, 12800 + 500 - 1500);
}

TEST_F(WaveCacheTest, AMergedBlockKeepsItsPointsWhetherItTakesOverItsNeighbourOrCopiesIt)
{
    Frames frames;
    auto file = MakeFile("long.wav", 125, &frames);
    WaveCache* cache = WaveCache::Get();
    Recorder recorder;
    const auto want = Expected(frames, 0, 48.0, 120500, false);
    for (bool viewed : { false, true }) {
        cache->Clear();
        // With its margin the block has 100,500 points of 12 bytes, 1,206,000 bytes in all, so it
        // is over 1 MiB (1,048,576).
        Prime(cache, recorder, file.get(), 0, 100000); // a block of more than 1 MiB
        // A view that holds the first block while the next one is merged: copied, not taken.
        PeakBuffer held(file.get(), 10, 1000, 0, 1.0);
        if (viewed) {
            ASSERT_GT(cache->GetPeaks(&held, nullptr), 0);
        }
        // Starts at 99500 with its margin and overlaps the first block, so both become one of
        // 0..120500.
        Prime(cache, recorder, file.get(), 100000, 20000);
        const auto blocks = cache->GetBlocks();
        ASSERT_EQ(blocks.size(), 1u) << viewed;
        EXPECT_EQ(blocks[0].start, 0);
        EXPECT_EQ(blocks[0].length, 120500);
        PeakBuffer all(file.get(), 0, 120499, 0, 1.0);
        ASSERT_EQ(cache->GetPeaks(&all, nullptr), 120500);
        EXPECT_TRUE(Near(all.GetEntries(), want, want.size())) << viewed;
        if (viewed) {
            // The held view stays on the old block, whose entries must be unchanged although the
            // merged block has the same points.
            EXPECT_NE(held.GetParent(), all.GetParent());
            EXPECT_TRUE(Near(held.GetEntries(), std::vector<Point>(want.begin() + 10, want.end()), 1000));
        }
    }
}

TEST_F(WaveCacheTest, ListenersLeaveWhenTheyGo)
{
    auto writing = MakeWritingFile("take.wav");
    WaveCache* cache = WaveCache::Get();
    Recorder stays;
    {
        Recorder goes;
        const int16_t chunk[2 * 480] = {};
        cache->AddWrittenData(chunk, 480, 2, 0, writing.get(), m_cookie.get(), 2);
        // Checked without a wait: written data is reported before AddWrittenData returns.
        EXPECT_EQ(goes.GetReady().size(), 1u);
    }
    const int16_t chunk[2 * 480] = {};
    // The second chunk comes after the inner recorder is gone. A listener still registered would
    // be called after its end, while the outer one has now counted both chunks.
    cache->AddWrittenData(chunk, 480, 2, 480, writing.get(), m_cookie.get(), 2);
    EXPECT_EQ(stays.GetReady().size(), 2u);
    cache->RemoveFile(writing.get(), true);
}

TEST_F(WaveCacheTest, DestroyEndsAWorkerThatWaitsForAFile)
{
    auto writing = MakeWritingFile("take.wav");
    WaveCache* cache = WaveCache::Get();
    PeakBuffer held(writing.get(), 0, 1000, 0, 0.05);
    cache->GetPeaks(&held, m_cookie.get());
    // Gives the worker time to take the request and start waiting, so Destroy meets it in the wait
    // and not before.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    WaveCache::Destroy();
    // Far below the 100 s that the worker would wait for a recording, so a pass means the wait was
    // broken off.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // A new cache works as the first did.
    auto file = MakeFile("a.wav", 2);
    Recorder recorder;
    Prime(WaveCache::Get(), recorder, file.get(), 0, 1000);
}

TEST(WaveCachePeakBuffer, RecordsCountCopyAndContain)
{
    // Made-up addresses that serve as identities: the records compare them and must not read
    // through them.
    AudioFile* file = reinterpret_cast<AudioFile*>(uintptr_t(0x1000));
    AudioFile* other = reinterpret_cast<AudioFile*>(uintptr_t(0x2000));
    // Made with new because it is reference counted: the first reference belongs to this test and
    // is given back with Release at the end.
    auto* block = new PeakBuffer(file, 1000, 2000, PeakBuffer::kOwnsEntries, 1.0);
    ASSERT_EQ(block->GetPoints(), 2000u);
    EXPECT_EQ(block->GetEntries()[5999], -144.0f);
    const struct {
        AudioFile* file;
        int32_t start, length;
        double ratio;
        bool contained;
    } cases[] = {
        { file, 1000, 1999, 1.0, true }, { file, 1000, 2000, 1.0, false }, { file, 999, 10, 1.0, false },
        { other, 1500, 10, 1.0, false }, { file, 1500, 10, 0.991, true }, { file, 1500, 10, 0.98, false },
        { file, 1500, 10, 1.0099, true }, { file, 1500, 10, 1.02, false },
    };
    // The end has to lie before the block's end: 1000 + 1999 = 2999 is contained, 1000 + 2000 =
    // 3000 is not. The ratios may differ by up to about 1 %, so 0.991 and 1.0099 pass while 0.98
    // and 1.02 don't.
    for (const auto& c : cases) {
        PeakBuffer record(c.file, c.start, c.length, 0, c.ratio);
        EXPECT_EQ(record.Contains(*block), c.contained) << c.start << " " << c.length << " " << c.ratio;
    }

    PeakBuffer small(file, 1500, 10, 0, 1.0);
    ASSERT_TRUE(small.Allocate(-6.0f));
    // The ten points land at 1500 - 1000 = 500 to 509 of the block, so point 510 keeps the floor.
    EXPECT_TRUE(block->CopyFrom(small));
    EXPECT_EQ(block->GetEntries()[3 * 500], -6.0f);
    EXPECT_EQ(block->GetEntries()[3 * 510], -144.0f);
    // Would end at 3005, past the block's end at 3000. The copy is refused.
    PeakBuffer late(file, 2995, 10, PeakBuffer::kOwnsEntries, 1.0);
    EXPECT_FALSE(block->CopyFrom(late)) << "does not fit";

    PeakBuffer view(file, 1200, 50, 0, 1.0);
    view.SetParent(block);
    EXPECT_EQ(block->GetCount(), 2u);
    EXPECT_TRUE(view.Allocate(-20.0f));
    EXPECT_EQ(block->GetCount(), 1u) << "allocating drops the parent";
    EXPECT_EQ(view.GetPoints(), 50u);
    EXPECT_EQ(view.GetEntries()[149], -20.0f);
    // Free has to give back the parent's reference just as Allocate does, or the block would never
    // be released.
    view.SetParent(block);
    view.Free();
    EXPECT_EQ(view.GetPoints(), 0u);
    EXPECT_EQ(block->GetCount(), 1u);

    // Views made and dropped on many threads at once leave the count exact.
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([block] {
            // Every turn takes a reference and drops it when v goes, 160,000 pairs over the eight
            // threads. A count that isn't atomic would lose some of them and end at a number other
            // than 1.
            for (int i = 0; i < 20000; ++i) {
                PeakBuffer v(nullptr, 0, 1, 0, 1.0);
                v.SetParent(block);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(block->GetCount(), 1u);
    block->Release();
}

TEST_F(WaveCacheTest, AnEntriesArrayThatCannotBeAllocatedFreesTheCache)
{
    auto file = MakeFile("a.wav", 2);
    WaveCache* cache = WaveCache::Get();
    Recorder recorder;
    Prime(cache, recorder, file.get(), 0, 1000);
    ASSERT_EQ(cache->GetBlocks().size(), 1u);
    // 1e6 * 1e300 points can't be allocated. The constructor doesn't throw: it leaves the record
    // without points, and the cache gives up its blocks to free memory.
    PeakBuffer huge(file.get(), 0, 1000000, PeakBuffer::kOwnsEntries, 1e300);
    EXPECT_EQ(huge.GetPoints(), 0u);
    EXPECT_TRUE(cache->GetBlocks().empty()) << "every block was dropped";
    PeakBuffer record(file.get(), 0, 1000000, 0, 1e300);
    // Allocate reports the same failure by its result, and the record stays empty and usable.
    EXPECT_FALSE(record.Allocate(-144.0f));
    EXPECT_EQ(record.GetPoints(), 0u);
}
