#include "Engine/Mixer/MixKernels.h"
#include "Engine/Mixer/Voice.h"
#include "MixerTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace MixerTest;

namespace {

// Puts the kernel options back whatever a test set.
struct OptionsScope {
    MixKernels::Options saved = MixKernels::GetOptions();
    ~OptionsScope() { MixKernels::GetOptions() = saved; }
};

bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size()
        && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Index of the first sample whose bits differ, or -1.
ptrdiff_t FirstDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0)
            return ptrdiff_t(i);
    return a.size() == b.size() ? -1 : ptrdiff_t(std::min(a.size(), b.size()));
}

// 16-bit samples with the full-scale peaks, zeros, ±1 and runs of noise.
std::vector<int16_t> TestSamples(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> any(-32768, 32767);
    const int16_t special[] = { 0, 32767, -32768, 1, -1, 0, 0, 16384, -16384, 32766, -32767 };
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = random() % 3 == 0 ? special[random() % std::size(special)] : int16_t(any(random));
    return samples;
}

} // namespace

// The fused conversion and sum against the two steps it replaces (the file's division by 32767
// into a stereo block, then the scaled sum), bit for bit, in the vector and the plain loops.
TEST(MixKernels, FusedSumsEqualConvertingThenAddingOverGainsChannelsAndLengths)
{
    OptionsScope scope;
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double gains[][2] = {
        { 1.0, 1.0 },
        { 0.5, 0.5 },
        { 0.7 * 1.3, 0.7 * 0.7 },
        { 0.0, 2.0 },
        { 2.0, 0.0 },
        { 1e-310, 3.0 },
        { tiny, 1.0 },
        { PlaybackGain(-3.0) * 1.3, PlaybackGain(-3.0) * 0.7 },
        { PlaybackGain(12.0), 1.0 },
        // Gains outside what pans within -1 and 1 give.
        { -0.5, 1.0 },
        { 1.0, -0.0 },
        { std::numeric_limits<double>::infinity(), 1.0 },
    };
    const int64_t lengths[] = { 0, 1, 2, 3, 4, 5, 6, 7, 9, 1023, 1024, 1025 };
    for (int channels : { 1, 2 }) {
        const std::vector<int16_t> samples = TestSamples(size_t(2 * 1025), uint32_t(channels));
        const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
        for (int64_t frames : lengths) {
            // The block of doubles the file read gives: a mono sample on both channels.
            std::vector<double> converted(size_t(2 * frames));
            for (int64_t i = 0; i < frames; ++i)
                for (int c = 0; c < 2; ++c)
                    converted[size_t(2 * i + c)] = samples[size_t(channels == 2 ? 2 * i + c : i)] / 32767.0;
            // What the block is added onto: values and zeros of both signs, in turn.
            const double pattern[] = { 0.0, -0.0, 0.25, -0.5, 1e-300, -1e-300, -0.0 };
            std::vector<double> base(size_t(2 * frames));
            for (size_t k = 0; k < base.size(); ++k)
                base[k] = pattern[k % std::size(pattern)];
            for (const auto& gain : gains) {
                for (bool replace : { true, false }) {
                    std::vector<double> expected;
                    double expectedPeaks[2] = { 0, 0 };
                    bool first = true;
                    for (bool vector : { true, false }) {
                        for (bool fused : { false, true }) {
                            MixKernels::GetOptions().vector = vector;
                            std::vector<double> out = base;
                            double peaks[2] = { 0.0625, 0.0 };
                            if (fused)
                                MixKernels::AddScaled16(
                                    bytes, channels, out.data(), frames, gain, replace, peaks);
                            else
                                MixKernels::AddScaledStereo(
                                    converted.data(), out.data(), frames, gain, replace, peaks);
                            const std::string what = "channels " + std::to_string(channels) + ", frames "
                                + std::to_string(frames) + ", gains " + std::to_string(gain[0]) + " "
                                + std::to_string(gain[1]) + (replace ? ", replacing" : ", adding")
                                + (vector ? ", vector" : ", plain") + (fused ? ", fused" : ", two steps");
                            if (first) {
                                expected = out;
                                expectedPeaks[0] = peaks[0];
                                expectedPeaks[1] = peaks[1];
                                first = false;
                                continue;
                            }
                            ASSERT_TRUE(SameBits(out, expected))
                                << what << ": first at " << FirstDifference(out, expected);
                            ASSERT_EQ(std::memcmp(peaks, expectedPeaks, sizeof peaks), 0)
                                << what << ": " << peaks[0] << " " << peaks[1];
                        }
                    }
                    // The sums themselves, once: a zero sample adds nothing, others add x times the gain.
                    for (int64_t i = 0; i < frames; ++i)
                        for (int c = 0; c < 2; ++c) {
                            const size_t k = size_t(2 * i + c);
                            const double x = converted[k];
                            const double start = replace ? 0.0 : base[k];
                            const double want = x != 0.0 ? start + x * gain[c] : start;
                            ASSERT_EQ(std::memcmp(&expected[k], &want, sizeof want), 0) << k;
                        }
                }
            }
        }
    }
}

namespace {

class FusedVoiceTest : public MixerFixture {
protected:
    // The voice of track 0 over blocks of the given lengths from position, each rendered
    // (replacing, or adding onto a filled buffer) with the fused reads on or off; the blocks'
    // samples and meter peaks one after the other.
    std::vector<double> RenderBlocks(
        bool fused, bool vector, int64_t position, const std::vector<uint64_t>& lengths, bool replace)
    {
        OptionsScope scope;
        MixKernels::GetOptions().fused = fused;
        MixKernels::GetOptions().vector = vector;
        double meter[2] = { 0, 0 };
        MeterHistory::Get().Register(0, &meter[0], &meter[1]);
        std::vector<double> all;
        {
            Voice voice(Session::GetCurrent()->GetTracks().front(), 0, 2, 44100);
            for (uint64_t frames : lengths) {
                std::vector<double> block(size_t(2 * frames), replace ? 99.0 : 0.375);
                const int64_t got = voice.Render(block.data(), frames, position, replace);
                all.insert(all.end(), block.begin(), block.end());
                all.push_back(double(got));
                all.push_back(meter[0]);
                all.push_back(meter[1]);
                meter[0] = meter[1] = 0;
                position += int64_t(frames);
            }
        }
        MeterHistory::Get().Unregister(0, &meter[0]);
        return all;
    }

    AudioFile* File(const char* name, uint64_t frames, uint32_t channels, uint32_t seed)
    {
        const std::vector<int16_t> samples = TestSamples(size_t(frames * channels), seed);
        files.push_back(MakeFile(
            dir.File(name), frames,
            [&](uint64_t i, int c) { return samples[size_t(i * channels + uint64_t(c))]; }, channels));
        return files.back();
    }
};

} // namespace

// Whole voices with the fused reads against the same voices reading blocks of doubles: region
// gains, track volume and pan, mono and stereo files, regions that start and end inside blocks,
// two regions summed in one block, odd block lengths and positions, replacing and adding.
TEST_F(FusedVoiceTest, FusedReadsRenderTheSameBlocksAsReadingThenAdding)
{
    const struct {
        const char* name;
        uint32_t channels;
        double regionGain;
        double volume;
        double pan;
        int startMs;
        bool second; // a second region from half a second on, overlapping the first
    } cases[] = {
        { "stereo unity", 2, 0.0, 0.0, 0.0, 0, false },
        { "stereo gain and pan", 2, -3.0, 0.0, 0.4, 0, false },
        { "mono panned left", 1, -7.5, 0.0, -1.0, 0, false },
        { "stereo volume, late start", 2, 2.0, -4.0, 0.25, 13, false },
        { "mono, two regions", 1, -6.0, 0.0, 0.0, 0, true },
        { "stereo, two regions, panned", 2, 1.5, -1.0, -0.6, 7, true },
        { "stereo, silent gain", 2, -100.0, 0.0, 0.0, 0, false },
    };
    // Whole blocks, odd blocks and single frames, across the region's fades and its end (the
    // file is 1.2 s and an odd number of frames long).
    std::vector<uint64_t> lengths;
    for (int i = 0; i < 40; ++i)
        lengths.push_back(1024);
    for (uint64_t n : { 1u, 7u, 1023u, 1025u, 3u, 2048u, 511u })
        lengths.push_back(n);
    for (int i = 0; i < 20; ++i)
        lengths.push_back(1024);
    for (const auto& c : cases) {
        ClearTracks();
        Track* track = AddTrack();
        track->SetVolume(c.volume);
        track->SetPan(c.pan);
        Region* region = AddRegion(track, File("a.wav", 52921, c.channels, 7), c.startMs);
        region->SetGain(false, c.regionGain);
        if (c.second) {
            Region* other = AddRegion(track, File("b.wav", 30001, c.channels, 11), 500);
            other->SetGain(false, -2.0);
        }
        for (bool replace : { true, false }) {
            for (int64_t start : { int64_t(0), int64_t(333) }) {
                const std::string what = std::string(c.name) + (replace ? ", replacing" : ", adding")
                    + " from " + std::to_string(start);
                const std::vector<double> expected = RenderBlocks(false, true, start, lengths, replace);
                for (bool vector : { true, false }) {
                    const std::vector<double> fused = RenderBlocks(true, vector, start, lengths, replace);
                    ASSERT_TRUE(SameBits(fused, expected))
                        << what << (vector ? ", vector" : ", plain") << ": first at "
                        << FirstDifference(fused, expected);
                }
                ASSERT_TRUE(SameBits(RenderBlocks(false, false, start, lengths, replace), expected))
                    << what << ", plain";
            }
        }
        for (AudioFile* file : files)
            file->Release();
        files.clear();
    }
}

// A file whose samples are not plain 16-bit integers is read and added as before.
TEST_F(FusedVoiceTest, OnlySixteenBitFilesAreVisited)
{
    uint64_t done = 7;
    AudioFile* file16 = File("a.wav", 5000, 2, 3);
    auto count = [](void* context, const uint8_t*, uint64_t frames, int, uint64_t) {
        *static_cast<uint64_t*>(context) += frames;
    };
    uint64_t visited = 0;
    EXPECT_TRUE(file16->VisitSamples16(4000, 1000, count, &visited, &done));
    EXPECT_EQ(done, 4000u);
    EXPECT_EQ(visited, 4000u);
    // Not all there: nothing is visited, the caller reads as before.
    visited = 0;
    EXPECT_FALSE(file16->VisitSamples16(4001, 1000, count, &visited, &done));
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(visited, 0u);
    EXPECT_FALSE(file16->VisitSamples16(1, -1, count, &visited, &done));

    auto* writer = new AudioFile(UString(dir.File("w24.wav").c_str()), 100, false, 2, 44100, 3);
    std::vector<uint8_t> data(600, 1);
    writer->Write(data.data(), 100, 0);
    writer->EndWrite(UString());
    writer->Release();
    auto* file24 = new AudioFile(UString(dir.File("w24.wav").c_str()), 0, 2);
    files.push_back(file24);
    EXPECT_FALSE(file24->VisitSamples16(10, 0, count, &visited, &done));
    EXPECT_EQ(visited, 0u);
}
