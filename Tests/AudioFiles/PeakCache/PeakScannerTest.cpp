// Peak points from a file's samples: frame counts per point, the decibel conversion, every
// sample layout against the samples as ReadDouble delivers them, points across mapped windows,
// zoomed-in points that join their neighbours, and a file that shrinks under the scan.
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/PeakCache/PeakScanner.h"
#include "PeakTestSupport.h"
#include "Support/TempDir.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

using namespace PeakTest;
using namespace WavTest;

namespace {

// Every point of a run from the reader.
std::vector<float> Scan(AudioFile& reader, int64_t position, uint64_t frames, double framesPerPoint, size_t points,
                        bool zoomedIn, uint64_t* written = nullptr)
{
    // Three floats a point, all at kSilence from the start, so points the scan doesn't reach stay
    // readable and a test can tell them from written ones.
    std::vector<float> entries(3 * points, PeakScanner::kSilence);
    PeakScanner::Job job;
    job.entries = entries.data();
    job.points = points;
    job.position = position;
    job.frames = frames;
    job.framesPerPoint = framesPerPoint;
    job.zoomedIn = zoomedIn;
    // Run returns how many points it wrote, which can be fewer than job.points when the frames or
    // the file end first.
    const uint64_t n = PeakScanner::Run(reader, job);
    if (written)
        *written = n;
    return entries;
}

Frames ReadAll(AudioFile& file, uint64_t frames)
{
    // Frames holds two doubles a frame, left then right, and a short read fails the test that
    // called this.
    Frames all(2 * frames);
    EXPECT_EQ(file.ReadDouble(all.data(), frames, 0), frames);
    return all;
}

} // namespace

TEST(PeakScanner, StepsKeepTheirAverageWithoutDrift)
{
    const struct {
        double step;
        uint64_t whole;
    } cases[] = {
        { 48.0, 48 }, { 44.1, 44 }, { 47.9999999, 48 }, { 22.05, 22 }, { 0.5, 0 }, { 20.0, 20 }, { 480.0 / 1.0000000149, 480 },
    };
    for (const auto& c : cases) {
        // The whole part is 44 for 44.1, but steps a hair below a whole number count as that
        // number: 47.9999999 gives 48, and 480 / 1.0000000149, about 479.999993, gives 480.
        PeakScanner::Stepper stepper(c.step);
        EXPECT_EQ(stepper.GetWhole(), c.whole) << c.step;
        uint64_t total = 0;
        const uint64_t points = 100000;
        for (uint64_t i = 0; i < points; ++i) {
            // The fraction is carried from point to point: 44.1 takes 45 frames about once in ten
            // points and 44 otherwise, and 0.5 gives as many points without a frame as points with
            // one.
            const uint64_t n = stepper.Next();
            EXPECT_TRUE(n == c.whole || n == c.whole + 1) << c.step;
            total += n;
        }
        // A point at an hour into a file still starts where its time says.
        EXPECT_NEAR(double(total), c.step * double(points), 1.0) << c.step;
    }
}

TEST(PeakScanner, DecibelsFollowTheLogarithmAndStopAtTheFloor)
{
    const struct {
        double linear;
        float db;
    } cases[] = {
        { 1.0, 0.0f }, { 0.5, -6.0206f }, { 2.0, 6.0206f }, { 1e-3, -60.0f }, { 1.0 / 32767, -90.3087f },
        { 0.0, -144.0f }, { -0.0, -144.0f }, { 1e-300, -144.0f }, { 5e-324, -144.0f }, { 1e-9, -144.0f },
    };
    for (const auto& c : cases) {
        // Starts at a value that none of the cases expects, so a conversion that writes nothing
        // fails.
        float out = 1;
        PeakScanner::ToDecibels(&c.linear, &out, 1);
        EXPECT_NEAR(out, c.db, 2e-4) << c.linear;
        EXPECT_GE(out, -144.0f) << c.linear;
    }
    // A sweep over the levels a drawing shows, against the library logarithm.
    std::vector<double> linear;
    // The sweep starts below the floor and ends above full scale, some 93,600 values in all. It is
    // checked with ASSERT, so a wrong conversion stops at its first bad value instead of reporting
    // thousands.
    for (double db = -150; db < 12; db += 0.00173)
        linear.push_back(std::pow(10.0, db / 20.0));
    std::vector<float> out(linear.size());
    PeakScanner::ToDecibels(linear.data(), out.data(), linear.size());
    for (size_t i = 0; i < linear.size(); ++i)
        ASSERT_NEAR(out[i], float(Db(linear[i])), 1e-5) << linear[i];
}

TEST(PeakScanner, EveryLayoutGivesTheLevelsOfItsSamplesAsDoubles)
{
    RateScope rate(48000);
    TempDir dir;
    constexpr uint64_t kFrames = 9000;
    // Levels from -0.95 to 0.95, crossing zero, with stretches of one sign.
    std::vector<double> wave(2 * kFrames);
    // Half a wave lasts about 242 frames on the left and 101 on the right. The runs below use at
    // most 48 frames a point, so they meet points of one sign as well as points that cross zero.
    for (uint64_t f = 0; f < kFrames; ++f) {
        wave[2 * f] = 0.95 * std::sin(double(f) * 0.013) * std::cos(double(f) * 0.0007);
        wave[2 * f + 1] = 0.6 * std::sin(double(f) * 0.031 + 1.0);
    }
    // Packs the same wave as little-endian samples of the wanted layout. With one channel the loop
    // takes the left value alone.
    auto bytes = [&](int bits, bool isFloat, int channels) {
        Bytes b;
        for (uint64_t f = 0; f < kFrames; ++f)
            for (int c = 0; c < channels; ++c) {
                const double v = wave[2 * f + size_t(c)];
                if (isFloat) {
                    float x = float(v);
                    uint32_t u;
                    std::memcpy(&u, &x, 4);
                    Put32(b, u);
                } else if (bits == 16) {
                    // The cast to uint16_t keeps the two's complement bits, so -1 is stored as
                    // 0xFFFF. The wave stays within 0.95, hence 31129 is the largest magnitude and
                    // nothing overflows.
                    Put16(b, uint16_t(int16_t(std::lround(v * 32767))));
                } else if (bits == 24) {
                    const uint32_t u = uint32_t(int32_t(std::lround(v * 8388607)));
                    b.push_back(uint8_t(u));
                    b.push_back(uint8_t(u >> 8));
                    b.push_back(uint8_t(u >> 16));
                } else {
                    Put32(b, uint32_t(int32_t(std::lround(v * 2147483647.0))));
                }
            }
        return b;
    };
    // An extensible float header, whose samples are read through ReadDouble.
    auto extensible = [&](const Bytes& data) {
        Bytes fmt = FmtBody(0xFFFE, 2, 48000, 32);
        // The length of the extension that follows: 2 bytes of valid bits, 4 of channel mask and
        // the 16-byte format id make 22.
        Put16(fmt, 22);
        Put16(fmt, 32);
        Put32(fmt, 3);
        const uint8_t guid[16] = { 3, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71 };
        fmt.insert(fmt.end(), guid, guid + 16);
        return Riff({ Chunk("fmt ", fmt), Chunk("data", data) });
    };
    const struct {
        const char* name;
        Bytes file;
    } layouts[] = {
        { "16-bit stereo", SimpleWav(1, 2, 48000, 16, bytes(16, false, 2)) },
        { "16-bit mono", SimpleWav(1, 1, 48000, 16, bytes(16, false, 1)) },
        { "24-bit stereo", SimpleWav(1, 2, 48000, 24, bytes(24, false, 2)) },
        { "24-bit mono", SimpleWav(1, 1, 48000, 24, bytes(24, false, 1)) },
        { "32-bit stereo", SimpleWav(1, 2, 48000, 32, bytes(32, false, 2)) },
        { "32-bit mono", SimpleWav(1, 1, 48000, 32, bytes(32, false, 1)) },
        { "float stereo", SimpleWav(3, 2, 48000, 32, bytes(32, true, 2)) },
        { "float mono", SimpleWav(3, 1, 48000, 32, bytes(32, true, 1)) },
        { "extensible float", extensible(bytes(32, true, 2)) },
    };
    for (const auto& layout : layouts) {
        const std::string path = dir.File(std::string(layout.name) + ".wav");
        WriteFile(path, layout.file);
        AudioFile reader(UString(path.c_str()), 0, 2);
        ASSERT_TRUE(reader.IsOK()) << layout.name;
        // The expected levels come from what the reader itself delivers, not from the wave, so the
        // rounding of each layout is the same on both sides of the comparison.
        const Frames frames = ReadAll(reader, kFrames);
        // All runs end inside the 9000 frames: 187 points of 48 frames take 8976, and 300 points
        // of 12 frames from 4000 end at 7600. The start positions other than 0 check that the scan
        // begins at the wanted frame.
        const struct {
            int64_t position;
            double framesPerPoint;
            size_t points;
            bool zoomedIn;
        } runs[] = {
            { 0, 48.0, 187, false }, { 1003, 44.1, 150, false }, { 17, 4.8, 600, true }, { 4000, 12.0, 300, true },
        };
        for (const auto& run : runs) {
            const uint64_t frameCount = uint64_t(double(run.points) * run.framesPerPoint);
            const std::vector<float> got = Scan(reader, run.position, frameCount, run.framesPerPoint, run.points, run.zoomedIn);
            const std::vector<Point> want = Expected(frames, run.position, run.framesPerPoint, run.points, run.zoomedIn);
            EXPECT_TRUE(Near(got.data(), want, run.points)) << layout.name << " from " << run.position << " at "
                                                            << run.framesPerPoint;
        }
    }
}

TEST(PeakScanner, PointsAcrossMappedWindowsEqualOnePass)
{
    RateScope rate(48000);
    TempDir dir;
    // 12 MB: the scan meets the end of the first 8 MiB window in the middle of a point.
    constexpr uint64_t kFrames = 3000000;
    // Four bytes a frame put the window's end near frame 2,097,152, which is about two thirds into
    // a 48-frame point (2,097,152 / 48 = 43,690.67).
    const std::vector<int16_t> samples = Signal16(kFrames);
    const std::string path = dir.File("long.wav");
    WriteWav16(path, samples);
    AudioFile reader(UString(path.c_str()), 0, 2);
    const Frames frames = ToFrames(samples);
    for (double framesPerPoint : { 48.0, 44.1, 3000.0 }) {
        // Room for more points than the frames fill: 3,000,000 / 48 = 62,500 points in an array of
        // 62,503. The scan has to stop by itself and leave the last point alone.
        const size_t points = size_t(double(kFrames) / framesPerPoint) + 3;
        uint64_t written = 0;
        const std::vector<float> got = Scan(reader, 0, kFrames, framesPerPoint, points, false, &written);
        const std::vector<Point> want = Expected(frames, 0, framesPerPoint, points, false);
        EXPECT_EQ(written, want.size()) << framesPerPoint;
        EXPECT_TRUE(Near(got.data(), want, want.size())) << framesPerPoint;
        // The points past the end keep their level.
        EXPECT_EQ(got[3 * (points - 1)], PeakScanner::kSilence);
    }
}

TEST(PeakScanner, ZoomedInPointsStartFromTheirNeighbourAndTellTheirSide)
{
    RateScope rate(48000);
    TempDir dir;
    const std::vector<int16_t> left = { 100, 200, 300, 400, -100, -200, -300, -50, 0, 0, 0, 0 };
    // The right channel is half the left, so the smallest magnitude of a point comes from the
    // right.
    std::vector<int16_t> samples;
    for (int16_t v : left) {
        samples.push_back(v);
        samples.push_back(int16_t(v / 2));
    }
    const std::string path = dir.File("steps.wav");
    WriteWav16(path, samples);
    AudioFile reader(UString(path.c_str()), 0, 2);
    // Worked through for the second point: its frames are 300/150 and 400/200, its neighbour's
    // last frame 200/100. The peak is 400, the mean of the left 350 and the low 150. Only the
    // neighbour's left sample joins, or the low would be 100, and it doesn't count in the mean.
    auto db = [](double v) { return float(Db(v / 32767.0)); };
    // Two frames a point: peak, mean (of the left magnitudes), low.
    const Point want[] = {
        { db(200), db(150), db(50) }, // both channels above zero: the low is the smallest sample
        { db(400), db(350), db(150) }, // from the last left sample (200) up
        { db(400), db(150), -144.0f }, // from 400 down across zero
        { db(300), db(175), db(25) }, // below zero: peak and low mirrored
        { db(50), -144.0f, -144.0f }, // from -50 back to zero
        { -144.0f, -144.0f, -144.0f }, // nothing at all
    };
    const std::vector<float> got = Scan(reader, 0, left.size(), 2.0, 6, true);
    EXPECT_TRUE(Near(got.data(), std::vector<Point>(std::begin(want), std::end(want)), 6, 1e-4));
}

TEST(PeakScanner, AFileThatShrinksUnderTheScanFailsTheReader)
{
    RateScope rate(48000);
    TempDir dir;
    const std::string path = dir.File("shrinks.wav");
    WriteWav16(path, Signal16(400000));
    AudioFile reader(UString(path.c_str()), 0, 2);
    ASSERT_TRUE(reader.IsOK());
    // The file is cut after the reader opened it. Touching a mapped page that lies wholly past the
    // new end raises a bus error, which has to end as a status of the reader and not as the end of
    // the process.
    ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
    uint64_t written = 0;
    // Holds back what the failing scan may print. The capture lasts until GetCapturedStdout is
    // called, so the two calls belong together.
    testing::internal::CaptureStdout();
    // 400,000 frames at 48 a point are 8333.3 points, rounded up to 8334. A count below that shows
    // the scan stopped at the failure.
    Scan(reader, 0, 400000, 48.0, 8334, false, &written);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(reader.GetStatus(), AudioFile::kStatusBusError);
    EXPECT_LT(written, 8334u);
}
