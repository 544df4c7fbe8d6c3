// AVFoundationFile: the sound of video and audio files made by ffmpeg imports at the session
// rate as ffmpeg decodes it, two audio tracks fill two files in step, and files without sound
// give nothing.
#include "AudioFiles/Codecs/Decoders.h"
#include "AudioFiles/Codecs/Media/AVFoundationFile.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Tasks/TaskManager.h"
#include "Support/TempDir.h"
#include "NearestResampler.h"
#include "WavTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace WavTest;

namespace {

// Makes small media files with ffmpeg, imports them through AVFoundationFile into WAVE files and
// compares the samples with ffmpeg's own decoding of the same track. WavSamples reads back what
// was imported, Reference gives the expected samples and SnrDb measures how far they differ. The
// targets are read only after they have been released and WaitForTasks has returned. Where ffmpeg
// is not installed the comparing tests are skipped, while the test for files without sound still
// runs with fewer files.
std::vector<int16_t> WavSamples(const std::string& path)
{
    const Bytes wav = ReadFile(path);
    // Chunks start after the 12-byte RIFF header, each with a 4-byte id and a 4-byte size. An odd
    // size is followed by a padding byte: a chunk of 5 bytes at 12 puts the next one at 26.
    // Without a data chunk the result is empty.
    for (size_t at = 12; at + 8 <= wav.size();) {
        const uint32_t size = Get32(wav, at + 4);
        if (Id(wav, at) == "data") {
            // A declared size larger than the file is cut to the bytes that are there, so the copy
            // cannot read past the end.
            std::vector<int16_t> s(std::min<size_t>(size, wav.size() - at - 8) / 2);
            std::memcpy(s.data(), wav.data() + at + 8, s.size() * 2);
            return s;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

// ffmpeg picks the track named by map, converts it to the wanted rate and channel count and writes
// bare 16-bit little-endian samples to its output, which are copied unchanged into int16_t.
std::vector<int16_t> Reference(const std::string& path, const char* map, uint64_t rate, int channels)
{
    const Bytes bytes = ReadFileOf("ffmpeg -nostdin -v error -i '" + path + "' -map " + map + " -ar "
        + std::to_string(rate) + " -ac " + std::to_string(channels) + " -f s16le -");
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

// Compares interleaved samples over the common length only, so callers check the lengths
// separately. 60 dB means that the error has a millionth of the signal's power. The lower bound on
// noise avoids a division by zero for identical input, and an empty reference gives minus
// infinity, which fails the check.
double SnrDb(const std::vector<int16_t>& ours, const std::vector<int16_t>& theirs)
{
    double signal = 0, noise = 0;
    for (size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i) {
        signal += double(theirs[i]) * theirs[i];
        noise += (double(theirs[i]) - ours[i]) * (double(theirs[i]) - ours[i]);
    }
    return 10 * std::log10(signal / std::max(noise, 1e-9));
}

// With only errors printed and stderr joined to the output, an empty result means that ffmpeg
// succeeded. A failure is recorded but the path is still returned, so the calling test goes on.
std::string Make(TempDir& dir, const std::string& name, const std::string& arguments)
{
    const std::string path = dir.File(name);
    EXPECT_EQ(RunCommand("ffmpeg -nostdin -v error -y " + arguments + " '" + path + "' 2>&1"), "") << name;
    return path;
}

} // namespace

TEST(AVFoundationFile, ImportsTheSoundOfAVideoAtTheSessionRate)
{
    if (!HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    TempDir dir;
    // The two channels carry different tones, so swapped or mixed channels would spoil the
    // comparison. The source is at 44.1 kHz and the session at 48 kHz, which makes the import
    // convert the rate.
    const std::string path = Make(dir, "clip.mp4",
        "-f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i \"aevalsrc=0.5*sin(2*PI*440*t)|0.3*sin(2*PI*550*t):s=44100\" "
        "-t 2 -c:v mpeg4 -c:a aac -b:a 192k -shortest");
    RateScope scope(48000);
    std::unique_ptr<AudioDecoder> decoder(GetDecoderRegistry().media(DecoderSource { UString(path.c_str()) }));
    DecoderInfo info;
    ASSERT_TRUE(decoder->Open(info));
    EXPECT_TRUE(info.hasVideo);
    EXPECT_EQ(info.tracks, 1);
    EXPECT_EQ(info.channels, 2);
    // Two seconds at 48 kHz are 96000 frames; the tolerance is 2400 frames, or 50 ms.
    EXPECT_NEAR(double(info.frames), 96000.0, 48000 * 0.05);
    const std::string target = dir.File("out.wav");
    auto* output = new AudioFile(UString(target.c_str()), info.frames, false, 2, 48000, 2);
    ASSERT_TRUE(decoder->Start(output, nullptr, info.frames));
    output->Release();
    decoder.reset();
    WaitForTasks();
    const std::vector<int16_t> ours = WavSamples(target);
    const std::vector<int16_t> theirs = Reference(path, "0:a:0", 48000, 2);
    // The sizes count the values of both channels, so 128 allows a difference of 64 frames.
    EXPECT_NEAR(double(ours.size()), double(theirs.size()), 128);
    EXPECT_GT(SnrDb(ours, theirs), 60);
}

TEST(AVFoundationFile, TwoAudioTracksFillTwoFilesInStep)
{
    if (!HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    TempDir dir;
    const std::string path = Make(dir, "two.mkv",
        "-f lavfi -i \"sine=frequency=440:sample_rate=44100\" -f lavfi -i "
        "\"aevalsrc=0.4*sin(2*PI*1000*t)|0.2*sin(2*PI*300*t):s=48000\" -t 1 -map 0 -map 1 -c:a flac");
    RateScope scope(44100);
    AVFoundationFile* file = new AVFoundationFile(UString(path.c_str()));
    int channels = 0, tracks = 0;
    const uint64_t frames = file->Open(UString(path.c_str()), &channels, &tracks);
    EXPECT_EQ(tracks, 2);
    // The count reported is that of the first track, which is mono, although the second track is
    // stereo.
    EXPECT_EQ(channels, 1);
    EXPECT_FALSE(file->HasVideo());
    ASSERT_NEAR(double(frames), 44100.0, 100.0);
    // Both targets as the importer makes them: the first track's channel count.
    auto* first = new AudioFile(UString(dir.File("t1.wav").c_str()), frames, false, 1, 44100, 2);
    auto* second = new AudioFile(UString(dir.File("t2.wav").c_str()), frames, false, 1, 44100, 2);
    ASSERT_TRUE(file->Decode(UString(path.c_str()), first, second, frames));
    first->Release();
    second->Release();
    WaitForTasks();
    const struct {
        const char* file;
        const char* map;
    } tracksOf[] = { { "t1.wav", "0:a:0" }, { "t2.wav", "0:a:1" } };
    for (const auto& t : tracksOf) {
        const std::vector<int16_t> ours = WavSamples(dir.File(t.file));
        // A stereo track in a mono file gives its left channel.
        const std::vector<int16_t> theirs = Reference(path, t.map, 44100, 1);
        ASSERT_NEAR(double(ours.size()), double(theirs.size()), 64) << t.file;
        if (std::string(t.map) == "0:a:0")
            EXPECT_GT(SnrDb(ours, theirs), 60) << t.file;
        else {
            // The left channel alone: ffmpeg's mono mix halves the right channel in; compare the
            // 1 kHz tone's level instead.
            double sum = 0;
            for (int16_t s : ours)
                sum += double(s) * s;
            // A sine's RMS is its peak divided by the square root of 2, here about 9268. An equal
            // mix of both channels would give about 5181, far outside the tolerance of 300.
            EXPECT_NEAR(std::sqrt(sum / double(ours.size())), 0.4 * 32767 / std::sqrt(2.0), 300) << t.file;
        }
    }
}

TEST(AVFoundationFile, FilesWithoutSoundGiveNothing)
{
    TempDir dir;
    RateScope scope(44100);
    const std::string noise = dir.File("noise.bin");
    WriteFile(noise, Bytes(5000, 0x37));
    std::vector<std::string> paths = { noise, dir.File("missing.mov") };
    if (HaveTool("ffmpeg"))
        paths.push_back(Make(dir, "silent.mp4", "-f lavfi -i testsrc=size=64x48:rate=10 -t 1 -c:v mpeg4"));
    for (const std::string& path : paths) {
        AVFoundationFile file(UString(path.c_str()));
        // The start values differ from the expected ones, so the checks prove that Open sets both
        // even when it returns 0 frames.
        int channels = 0, tracks = -1;
        EXPECT_EQ(file.Open(UString(path.c_str()), &channels, &tracks), 0u) << path;
        EXPECT_EQ(tracks, 0) << path;
        EXPECT_EQ(channels, 2) << path;
    }
    if (HaveTool("ffmpeg")) {
        // With ffmpeg present the last path is silent.mp4. Its picture must be reported although
        // Open finds no sound in it.
        AVFoundationFile file(UString(paths.back().c_str()));
        int channels = 0, tracks = 0;
        file.Open(UString(paths.back().c_str()), &channels, &tracks);
        EXPECT_TRUE(file.HasVideo());
    }
}
