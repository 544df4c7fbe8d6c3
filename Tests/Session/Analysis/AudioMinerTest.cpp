// The pause finder on WAV files with silent stretches, peaks from the real cache: pauses and
// their times, phrases around a point, ranges too short to search, parts still being computed,
// and pending requests that outlive their finder.
#include "Session/Analysis/AudioMiner.h"

#include "AudioFiles/PeakTestSupport.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Session/Tracks/Region.h"
#include "Session/Tracks/Track.h"
#include "Support/TempDir.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kRate = 48000;

struct Span {
    int start, end; // file ms
};

// A 48 kHz stereo 16-bit file of a loud tone with the given stretches silent.
std::vector<int16_t> Samples(int lengthMs, const std::vector<Span>& silent)
{
    std::vector<int16_t> s(size_t(lengthMs) * 48 * 2);
    for (size_t f = 0; f < s.size() / 2; ++f) {
        const int ms = int(f / 48);
        bool quiet = false;
        for (const Span& q : silent)
            quiet = quiet || (ms >= q.start && ms < q.end);
        const int16_t v = quiet ? 0 : int16_t(std::lround(12000 * std::sin(double(f) * 0.13)));
        s[2 * f] = s[2 * f + 1] = v;
    }
    return s;
}

// File ms: pauses of 500 ms at 3000, 40 ms at 8000 (too short), 50 ms at 10000 and 1000 ms at
// 14000.
const std::vector<Span> kSilent = { { 3000, 3500 }, { 8000, 8040 }, { 10000, 10050 }, { 14000, 15000 } };

class AudioMinerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (Region* region : m_regions)
            region->Release();
        for (AudioFile* file : m_files)
            file->Release();
        WaveCache::Destroy();
    }

    AudioFile* MakeFile(const std::string& name, int lengthMs, const std::vector<Span>& silent)
    {
        const std::string path = m_dir.File(name);
        PeakTest::WriteWav16(path, Samples(lengthMs, silent), 2, kRate);
        auto* file = new AudioFile(UString(path.c_str()), 0, 2);
        m_files.push_back(file);
        return file;
    }

    Region* MakeRegion(AudioFile* file, int start, int offset = 0, int length = -1)
    {
        auto* region = new Region(0, file, start);
        if (offset) {
            region->SetOffset(offset, false);
            region->SetLength(region->GetLength() - offset);
        }
        if (length >= 0)
            region->SetLength(length);
        m_regions.push_back(region);
        return region;
    }

    // The phrase as FindPhrase gives it once the cache has computed what the first call asked.
    std::pair<int, int> Phrase(Region* region, int position, bool* found)
    {
        int start = -1, end = -1;
        AudioMiner::FindPhrase(region, position, start, end);
        EXPECT_TRUE(PeakTest::WaitUntilIdle(WaveCache::Get()));
        start = end = -1;
        *found = AudioMiner::FindPhrase(region, position, start, end);
        return { start, end };
    }

    // The pauses of a finder as (time, duration).
    static std::vector<std::pair<int, int>> Pauses(AudioMiner::WaveRequest::List& finder)
    {
        N::Ref<N::Collection> pauses(new N::Collection());
        EXPECT_TRUE(AudioMiner::FindPauses(&finder, pauses.get()));
        std::vector<std::pair<int, int>> out;
        for (size_t i = 0; i < pauses->GetCount(); ++i) {
            auto* pause = dynamic_cast<N::Element*>(pauses->Item(i));
            out.emplace_back(N::Property::ToInt(pause->GetValue(UString("Time"))),
                N::Property::ToInt(pause->GetValue(UString("Duration"))));
        }
        return out;
    }

    WavTest::RateScope m_rate { kRate };
    TempDir m_dir;
    std::vector<AudioFile*> m_files;
    std::vector<Region*> m_regions;
};

} // namespace

TEST_F(AudioMinerTest, PausesAreTheQuietStretchesOfAtLeastFiftyMilliseconds)
{
    Region* region = MakeRegion(MakeFile("a.wav", 20000, kSilent), 20000);
    {
        AudioMiner::WaveRequest::List warm;
        warm.region = region;
        warm.rangeStart = 20000;
        warm.rangeEnd = 40000;
        Pauses(warm);
    }
    ASSERT_TRUE(PeakTest::WaitUntilIdle(WaveCache::Get()));
    AudioMiner::WaveRequest::List finder;
    finder.region = region;
    finder.rangeStart = 20000;
    finder.rangeEnd = 40000;
    // A pause starts at the last loud point before it (10 ms before the silence) and lasts as
    // long as its quiet points; 40 ms of quiet is no pause, 50 ms is one; the end of the range
    // closes the walk.
    const std::vector<std::pair<int, int>> expected = { { 22990, 500 }, { 29990, 50 }, { 33990, 1000 } };
    EXPECT_EQ(Pauses(finder), expected);
    EXPECT_TRUE(finder.empty()) << "nothing left pending";
}

TEST_F(AudioMinerTest, APointInsideAPauseReturnsThatPause)
{
    Region* region = MakeRegion(MakeFile("a.wav", 20000, kSilent), 20000);
    bool found = false;
    for (int position : { 23000, 23200, 23489 }) {
        EXPECT_EQ(Phrase(region, position, &found), std::make_pair(22990, 23490)) << position;
        EXPECT_TRUE(found) << position;
    }
}

TEST_F(AudioMinerTest, APhraseRunsFromTheLastPauseTo95PercentIntoTheNext)
{
    Region* region = MakeRegion(MakeFile("a.wav", 20000, kSilent), 20000);
    bool found = false;
    // Between the first pause and the 50 ms one; the 40 ms stretch at 28000 does not end it.
    EXPECT_EQ(Phrase(region, 27000, &found), std::make_pair(23490, 29990 + 47));
    EXPECT_TRUE(found);
    EXPECT_EQ(Phrase(region, 28500, &found), std::make_pair(23490, 29990 + 47));
    // After the 50 ms pause, up to 95 % into the pause of 1000 ms.
    EXPECT_EQ(Phrase(region, 31000, &found), std::make_pair(30040, 33990 + 950));
    EXPECT_TRUE(found);
}

TEST_F(AudioMinerTest, WithoutAPauseBeforeThePointThePhraseStartsAtTheRegion)
{
    AudioFile* file = MakeFile("a.wav", 20000, kSilent);
    bool found = false;
    EXPECT_EQ(Phrase(MakeRegion(file, 20000), 21000, &found), std::make_pair(20000, 22990 + 475));
    EXPECT_TRUE(found);
    // A phrase that would start at 0 ms is not found.
    EXPECT_EQ(Phrase(MakeRegion(file, 0), 1000, &found), std::make_pair(0, 2990 + 475));
    EXPECT_FALSE(found);
    // With no pause after the point the end stays unset.
    EXPECT_EQ(Phrase(MakeRegion(file, 20000), 37000, &found).second, -1);
    EXPECT_FALSE(found);
}

TEST_F(AudioMinerTest, RangesShorterThanTwoSecondsFindNothing)
{
    AudioFile* file = MakeFile("a.wav", 20000, kSilent);
    // A short region over a pause, and a point whose range is cut to 1990 ms by the region end.
    Region* shortRegion = MakeRegion(file, 5000, 2500, 1500);
    Region* region = MakeRegion(file, 5000, 0, 4990);
    bool found = true;
    EXPECT_EQ(Phrase(shortRegion, 5600, &found), std::make_pair(-1, -1));
    EXPECT_FALSE(found);
    AudioMiner::WaveRequest::List finder;
    finder.region = region;
    finder.rangeStart = 8000;
    finder.rangeEnd = 9990;
    N::Ref<N::Collection> pauses(new N::Collection());
    EXPECT_FALSE(AudioMiner::RequestPeaks(&finder));
    EXPECT_FALSE(AudioMiner::FindPauses(&finder, pauses.get()));
    EXPECT_EQ(pauses->GetCount(), 0u);
    EXPECT_TRUE(PeakTest::WaitUntilIdle(WaveCache::Get()));
}

TEST_F(AudioMinerTest, PartsStillBeingComputedReadAsSilenceUntilTheCacheHasThem)
{
    Region* region = MakeRegion(MakeFile("a.wav", 20000, kSilent), 20000);
    int start = -1, end = -1;
    // Nothing is cached yet: the request stays pending and nothing is found.
    EXPECT_FALSE(AudioMiner::FindPhrase(region, 24000, start, end));
    EXPECT_EQ(end, -1);
    ASSERT_TRUE(PeakTest::WaitUntilIdle(WaveCache::Get()));
    start = end = -1;
    EXPECT_TRUE(AudioMiner::FindPhrase(region, 24000, start, end));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(23490, 29990 + 47));

    // The cache now holds the file up to 19500 ms (the range with its margin). A range reaching
    // further gets the cached part at once; the rest reads as -144 dB, a pause, until the cache
    // has computed it.
    for (int pass = 0; pass < 2; ++pass) {
        AudioMiner::WaveRequest::List finder;
        finder.region = region;
        finder.rangeStart = 20000;
        finder.rangeEnd = 40000;
        const auto pauses = Pauses(finder);
        ASSERT_FALSE(pauses.empty());
        EXPECT_EQ(pauses.front(), std::make_pair(22990, 500));
        if (pass == 0) {
            EXPECT_EQ(pauses.back(), std::make_pair(39490, 490));
            ASSERT_EQ(finder.size(), 1u);
            EXPECT_EQ(finder[0]->GetPendingCount(), 1);
        } else {
            EXPECT_EQ(pauses.back(), std::make_pair(33990, 1000));
            EXPECT_TRUE(finder.empty());
        }
        ASSERT_TRUE(PeakTest::WaitUntilIdle(WaveCache::Get()));
    }
}

TEST_F(AudioMinerTest, PendingRequestsAreDetachedWhenTheFinderGoes)
{
    Region* region = MakeRegion(MakeFile("a.wav", 20000, kSilent), 20000);
    PeakTest::Recorder recorder;
    int32_t pendingOfOwner = 0;
    AudioMiner::WaveRequest* request = nullptr;
    {
        AudioMiner::WaveRequest::List finder;
        finder.region = region;
        finder.rangeStart = 21000;
        finder.rangeEnd = 30000;
        finder.ownerPending = &pendingOfOwner;
        ASSERT_TRUE(AudioMiner::RequestPeaks(&finder));
        ASSERT_EQ(finder.size(), 1u);
        request = finder[0];
        request->AddRef();
        EXPECT_EQ(request->GetFinder(), &finder);
        EXPECT_EQ(request->GetRegion(), region);
        EXPECT_EQ(request->GetStart(), 21000);
        EXPECT_EQ(request->GetEnd(), 30000);
        EXPECT_EQ(pendingOfOwner, 1);
    }
    EXPECT_EQ(request->GetFinder(), nullptr);
    EXPECT_EQ(request->GetRegion(), nullptr);
    // The cache still serves the detached request and then lets it go.
    ASSERT_TRUE(recorder.WaitFor(1));
    ASSERT_TRUE(PeakTest::WaitUntilIdle(WaveCache::Get()));
    EXPECT_EQ(recorder.GetReady()[0].cookie, request);
    EXPECT_EQ(request->GetCount(), 1u);
    request->Release();
}

TEST_F(AudioMinerTest, WithATrackEveryOverlappingRegionIsSearchedAndGapsAreQuiet)
{
    AudioFile* file = MakeFile("a.wav", 20000, {});
    Track track(UString("Voice"), 0, 0);
    // Two loud regions with 300 ms of nothing between them; a third outside the range.
    for (auto [start, length] :
        { std::pair { 10000, 3000 }, std::pair { 13300, 4000 }, std::pair { 40000, 2000 } }) {
        auto* region = new Region(0, file, start);
        region->SetLength(length);
        track.push_back(region);
    }
    for (int pass = 0; pass < 2; ++pass) {
        AudioMiner::WaveRequest::List finder;
        finder.track = &track;
        finder.rangeStart = 11000;
        finder.rangeEnd = 16000;
        const auto pauses = Pauses(finder);
        if (pass == 0) {
            ASSERT_TRUE(PeakTest::WaitUntilIdle(WaveCache::Get()));
            continue;
        }
        EXPECT_EQ(pauses, (std::vector<std::pair<int, int>> { { 12990, 300 } }));
    }
}

TEST_F(AudioMinerTest, AStretchedRegionIsSearchedOnTheTimeline)
{
    // At ratio 2 the file's pause of 500 ms at 3000 ms lasts 1000 ms from 26000 on the timeline.
    Region* region = MakeRegion(MakeFile("a.wav", 20000, kSilent), 20000);
    region->SetRatio(true, 2.0);
    ASSERT_EQ(region->GetLength(), 40000);
    bool found = false;
    EXPECT_EQ(Phrase(region, 26500, &found), std::make_pair(25990, 26990));
    EXPECT_TRUE(found);
    // The file's 40 ms of quiet at 8000 ms last 80 ms on the timeline: a pause there.
    EXPECT_EQ(Phrase(region, 30000, &found), std::make_pair(26990, 35990 + 76));
}
