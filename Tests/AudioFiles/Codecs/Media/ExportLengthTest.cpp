// Exact lengths of the media-layer exports: a WAVE, AAC and ALAC file of CoreAudioFile and the
// sound of a movie of VideoEncoder hold exactly the frames written, for frame counts around the
// encoders' frame sizes, as ffprobe and ffmpeg read them back.
#include "AudioFiles/Codecs/CoreAudio/CoreAudioFile.h"
#include "AudioFiles/Codecs/Media/VideoEncoder.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "CodecTestSupport.h"
#include "Support/TempDir.h"
#include "WavTestSupport.h"

#include <gtest/gtest.h>

using namespace WavTest;

namespace {

WaveFormat Format(uint16_t tag, uint32_t rate, uint32_t bitsPerSecond, uint16_t flags = 0)
{
    WaveFormat format;
    format.formatTag = tag;
    format.channels = 2;
    format.samplesPerSec = rate;
    format.avgBytesPerSec = bitsPerSecond / 8;
    format.bitsPerSample = 16;
    format.blockAlign = 4;
    format.extraSize = flags;
    return format;
}

// Writes the frames in blocks of 1000, as the export does; false when a write is refused.
bool WriteAll(AudioSink& sink, uint64_t frames, int rate)
{
    const CodecTest::Samples block = CodecTest::Sine(1000, 2, rate, 440, 0.5);
    for (uint64_t at = 0; at < frames; at += 1000) {
        const uint64_t n = std::min<uint64_t>(1000, frames - at);
        if (sink.WriteNative(block.data(), n, int64_t(at)) != n)
            return false;
    }
    return true;
}

uint64_t DecodedFrames(const std::string& path)
{
    return ReadFileOf("ffmpeg -nostdin -v error -i '" + path + "' -map 0:a:0 -f s16le -ac 2 -").size() / 4;
}

// The audio stream's length as the container declares it, in frames.
uint64_t DeclaredFrames(const std::string& path)
{
    const std::string text
        = RunCommand("ffprobe -v error -select_streams a:0 -show_entries stream=duration_ts "
                     "-of default=noprint_wrappers=1:nokey=1 '"
            + path + "' 2>/dev/null");
    return text.empty() ? 0 : std::stoull(text);
}

} // namespace

TEST(ExportLength, EveryMediaWriterHoldsExactlyTheFramesWritten)
{
    if (!HaveTool("ffmpeg") || !HaveTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg not installed";
    TempDir dir;
    const std::string video = dir.File("picture.mp4");
    ASSERT_EQ(
        RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -t 2.2 -c:v mpeg4 '"
            + video + "' 2>&1"),
        "");
    enum Writer { kWave, kAac, kAlac, kMovie };
    const struct {
        Writer writer;
        const char* name;
        // ffmpeg's AAC decoder gives whole 1024-sample frames: the end trimming of the edit
        // list is what the container declares, the decoded count is that rounded up.
        bool wholeFrames;
    } writers[] = { { kWave, "pcm.wav", false }, { kAac, "aac.m4a", true }, { kAlac, "alac.m4a", false },
        { kMovie, "movie.mp4", true } };
    const uint64_t counts[] = { 1, 1023, 1024, 4095, 4097, 88200 };
    const int rate = 44100;
    for (const auto& w : writers)
        for (const uint64_t frames : counts) {
            const std::string path = dir.File(std::to_string(frames) + w.name);
            const std::string what = std::string(w.name) + " of " + std::to_string(frames) + " frames";
            std::unique_ptr<AudioSink> sink;
            if (w.writer == kMovie) {
                auto encoder = std::make_unique<VideoEncoder>(
                    UString(path.c_str()), Format(0xAAC0, rate, 128000, 0x80), UString(video.c_str()));
                ASSERT_TRUE(encoder->IsOK()) << what << ": " << encoder->GetError().c_str();
                sink = std::move(encoder);
            } else {
                const uint16_t tag = w.writer == kWave ? 1 : w.writer == kAac ? 0xAAC0 : 0x6C61;
                auto file = std::make_unique<CoreAudioFile>(
                    UString(path.c_str()), Format(tag, rate, w.writer == kAac ? 128000 : 0), nullptr);
                ASSERT_TRUE(file->IsOK()) << what << ": " << file->GetError().c_str();
                sink = std::move(file);
            }
            ASSERT_TRUE(WriteAll(*sink, frames, rate)) << what;
            ASSERT_EQ(sink->Finish(), 1) << what;
            sink.reset();
            EXPECT_EQ(DeclaredFrames(path), frames) << what;
            const uint64_t expected = w.wholeFrames ? (frames + 1023) / 1024 * 1024 : frames;
            EXPECT_EQ(DecodedFrames(path), expected) << what;
        }
}
