// The video side of the media layer: a testsrc video's length, rate and size; frames at times
// matching ffmpeg's own, reached by seeking back, seeking forward and reading on; files without
// video refused with a text.
#include "Platform/VideoDecoder.h"
#include "Support/TempDir.h"
#include "Support/TestVideo.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The clip is made once for the whole suite, since encoding it for each test would cost time; the
// tests only read it.
class VideoDecoderTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir;
        s_path = s_dir->File("clip.mp4");
        // The result is kept and asserted in SetUp(), so that every test fails with a clear
        // message if the clip could not be made.
        s_made = TestVideo::Make(s_path, 10, 320, 240, 25, true);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_made) << "ffmpeg could not make the test video"; }

    std::vector<uint8_t> Reference(double seconds) const
    {
        // The raw file is reused by each call, but the pixels are returned in a vector, so earlier
        // references stay valid.
        return TestVideo::Frame(s_path, seconds, 160, 120, s_dir->File("reference.rgb"));
    }

    static inline TempDir* s_dir = nullptr;
    static inline std::string s_path;
    static inline bool s_made = false;
};

TEST_F(VideoDecoderTest, ReportsTheStreamOfATestVideo)
{
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(UString(s_path.c_str()))) << decoder.GetError().c_str();
    EXPECT_EQ(decoder.GetDurationMs(), 10000);
    EXPECT_DOUBLE_EQ(decoder.GetFrameRate(), 25.0);
    EXPECT_EQ(decoder.GetWidth(), 320);
    EXPECT_EQ(decoder.GetHeight(), 240);
}

TEST_F(VideoDecoderTest, FramesAtTimesMatchFfmpegsInAnyOrder)
{
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(UString(s_path.c_str())));
    const std::vector<uint8_t> at4 = Reference(4.0);
    const std::vector<uint8_t> at2 = Reference(2.0);
    ASSERT_FALSE(at4.empty());
    // Forward past a keyframe, back, then reading on within a second, then the same time again.
    struct Case {
        // At 25 frames a second the frames start 40 ms apart. The expected times fit the last
        // frame starting no later than the time plus the 10 ms passed to FrameAt(): 4039 reaches
        // 4040, while 2500 stays at 2480 because 2520 is too far. The last of the 250 frames
        // starts at 9960.
        int ms, expectedMs;
        const std::vector<uint8_t>* reference;
    } cases[] = { { 4000, 4000, &at4 }, { 2000, 2000, &at2 }, { 2005, 2000, &at2 }, { 2500, 2480, nullptr },
        { 4000, 4000, &at4 }, { 4000, 4000, &at4 }, { 4039, 4040, nullptr }, { 9999, 9960, nullptr } };
    VideoFrame frame;
    for (const Case& c : cases) {
        ASSERT_TRUE(decoder.FrameAt(c.ms, 10, frame, 160, 120)) << c.ms << " " << decoder.GetError().c_str();
        EXPECT_EQ(frame.timeMs, c.expectedMs) << c.ms;
        EXPECT_EQ(frame.width, 160);
        EXPECT_EQ(frame.height, 120);
        if (c.reference)
            EXPECT_LT(TestVideo::Rmse(frame.rgb, *c.reference), 6.0) << c.ms;
    }
    // Shows that the limit of 6 means something: the two reference pictures differ by far more, so
    // a wrong frame could not pass for the right one.
    EXPECT_GT(TestVideo::Rmse(at4, at2), 20.0);
}

TEST_F(VideoDecoderTest, ReadsOnFromASeekFrameByFrame)
{
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(UString(s_path.c_str())));
    // After a seek, reading starts with the first frame at or after the time: 1975 gives 2000,
    // although 1960 is nearer.
    ASSERT_TRUE(decoder.SeekTo(1975));
    VideoFrame frame;
    for (int expected : { 2000, 2040, 2080 }) {
        ASSERT_TRUE(decoder.ReadFrame(frame, 64, 48));
        EXPECT_EQ(frame.timeMs, expected);
    }
    // A seek a little ahead reads on; one far back seeks.
    ASSERT_TRUE(decoder.SeekTo(2400));
    // Plain reading would have gone on with 2120; the frames before 2400 are passed over.
    ASSERT_TRUE(decoder.ReadFrame(frame, 64, 48));
    EXPECT_EQ(frame.timeMs, 2400);
    ASSERT_TRUE(decoder.SeekTo(100));
    ASSERT_TRUE(decoder.ReadFrame(frame, 64, 48));
    EXPECT_EQ(frame.timeMs, 120);
    // Beyond the end the last frame is the nearest; reading on then ends.
    ASSERT_TRUE(decoder.SeekTo(20000));
    ASSERT_TRUE(decoder.ReadFrame(frame, 64, 48));
    EXPECT_EQ(frame.timeMs, 9960);
    EXPECT_FALSE(decoder.ReadFrame(frame, 64, 48));
    // The end of the video returns false with no error text, which tells it apart from a failure.
    EXPECT_TRUE(decoder.GetError().IsEmpty());
}

TEST_F(VideoDecoderTest, RefusesWhatHasNoVideo)
{
    const std::string sound = s_dir->File("sound.m4a");
    // A sound file opens as a container, so the refusal has to come from the search for a video
    // stream, not from opening it as with the other two.
    ASSERT_EQ(
        TestVideo::Run({ "ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", "sine=duration=1", sound }), 0);
    const std::string text = s_dir->File("text.mp4");
    std::ofstream(text) << "not a video";
    struct Case {
        std::string path;
        const char* error;
    } cases[] = { { sound, "The file has no video" }, { text, "avformat_open_input" },
        { s_dir->File("missing.mp4"), "avformat_open_input" } };
    for (const Case& c : cases) {
        VideoDecoder decoder;
        EXPECT_FALSE(decoder.Open(UString(c.path.c_str()))) << c.path;
        EXPECT_NE(std::string(decoder.GetError().c_str()).find(c.error), std::string::npos)
            << decoder.GetError().c_str();
        VideoFrame frame;
        // After a failed Open() the decoder can still be called, and both ways of reading report
        // failure.
        EXPECT_FALSE(decoder.FrameAt(0, 10, frame, 16, 16));
        EXPECT_FALSE(decoder.ReadFrame(frame, 16, 16));
    }
}

} // namespace
