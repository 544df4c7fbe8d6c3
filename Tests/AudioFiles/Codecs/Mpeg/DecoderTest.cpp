// Decoder: MPEG Layer II streams made by ffmpeg decode into the session's files as ffmpeg decodes
// them (also with garbage between frames, inside a WAV's data chunk, at 32 kHz and 384 kbit/s),
// through the converter at another rate, and headers it must refuse.
#include "AudioFiles/Codecs/Decoders.h"
#include "AudioFiles/Codecs/Mp4/MP4Import.h"
#include "AudioFiles/Codecs/Mpeg/Decoder.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Tasks/TaskManager.h"
#include "Support/TempDir.h"
#include "NearestResampler.h"
#include "WavTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace WavTest;

namespace {

using Samples = std::vector<int16_t>;

// Copies the bytes in the host's order, which gives right values for little-endian data on a
// little-endian machine. An odd last byte is dropped.
Samples AsSamples(const Bytes& bytes)
{
    Samples s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

// The data chunk of a WAV file as samples.
Samples WavSamples(const std::string& path)
{
    // Walks the chunks from byte 12, behind "RIFF", the size and "WAVE". Without a data chunk the
    // result is empty.
    const Bytes wav = ReadFile(path);
    for (size_t at = 12; at + 8 <= wav.size();) {
        const uint32_t size = Get32(wav, at + 4);
        // A data size larger than the file is cut to the bytes that exist.
        if (Id(wav, at) == "data")
            return AsSamples(Bytes(wav.begin() + long(at + 8), wav.begin() + long(std::min<size_t>(wav.size(), at + 8 + size))));
        // Chunks are padded to an even length that the size field leaves out: a size of 5 moves on
        // by 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    return {};
}

// Makes one second of Layer II audio. The first channel is a sweep: the phase 300*t + 900*t*t
// gives a frequency of 300 + 1800*t, from 300 to 2100 Hz. A shifted or repeated block therefore
// shows, which a steady tone could hide. The second channel is a plain 700 Hz tone, so swapped
// channels show too.
std::string MakeMp2(TempDir& dir, const char* name, int channels, int rate, const char* bitRate)
{
    const std::string path = dir.File(name);
    const std::string source = channels == 1 ? "aevalsrc=0.4*sin(2*PI*(300*t+900*t*t))"
                                             : "aevalsrc=0.4*sin(2*PI*(300*t+900*t*t))|0.3*sin(2*PI*700*t)";
    const std::string made = RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i \"" + source + "\" -t 1 -ar "
        + std::to_string(rate) + " -ac " + std::to_string(channels) + " -c:a mp2 -b:a " + bitRate + " -f mp2 '" + path
        + "' 2>&1");
    // With 2>&1 and the log level at error, output means failure. EXPECT rather than ASSERT,
    // because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(made, "");
    return path;
}

// The reference for the tests below. A failed run gives few or no samples, so the callers compare
// sizes as well as values.
Samples FfmpegDecode(const std::string& path)
{
    return AsSamples(ReadFileOf("ffmpeg -nostdin -v error -i '" + path + "' -f s16le -"));
}

// Opens and decodes a stream through the registry into a new file; the file's samples.
Samples Import(TempDir& dir, const std::string& path, uint64_t rate, DecoderInfo* opened,
    uint64_t offset = 0, uint64_t size = 0)
{
    // An offset and size of 0, the defaults, are what the tests pass for a whole file.
    std::unique_ptr<AudioDecoder> decoder(
        GetDecoderRegistry().mpegLayer2(DecoderSource { UString(path.c_str()), nullptr, offset, size }));
    DecoderInfo info;
    // A refused stream gives an empty result and leaves *opened untouched.
    if (!decoder->Open(info))
        return {};
    if (opened)
        *opened = info;
    const std::string target = dir.File("out.wav");
    // The file is created with the length and channel count that Open reported but with the
    // caller's rate, so info.frames has to be counted in that rate.
    auto* output = new AudioFile(UString(target.c_str()), info.frames, false, uint32_t(info.channels), rate, 2);
    EXPECT_TRUE(decoder->Start(output, nullptr, info.frames));
    // The test gives up its reference and the decoder before it waits, so the queued work has to
    // keep alive whatever it still uses.
    output->Release();
    decoder.reset();
    // Must come before WavSamples, or the file could be read while the task is still writing it.
    WaitForTasks();
    return WavSamples(target);
}

// Compares only the length both have in common, so an empty vector gives 0, which looks like a
// perfect match. Callers check the sizes first. The subtraction is done in int and cannot overflow
// for 16-bit samples.
int WorstDifference(const Samples& ours, const Samples& theirs)
{
    int worst = 0;
    for (size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i)
        worst = std::max(worst, std::abs(ours[i] - theirs[i]));
    return worst;
}

// A converter in place of the effects library's: nearest-sample, writing into the target.
class NearestTargetConverter : public AudioSink {
public:
    // The target is only borrowed: no reference is added or dropped here, so it must outlive the
    // converter's last call.
    NearestTargetConverter(int in, int out, AudioFile* target)
        : AudioSink(2)
        , m_in(in)
        , m_out(out)
        , m_target(target)
    {
    }
    // Ignores the position argument and relies on its own two counters, so blocks have to arrive
    // in order and without gaps.
    uint64_t WriteNative(const void* data, uint64_t frames, int64_t) override
    {
        const int channels = m_target->GetChannels();
        const auto* in = static_cast<const int16_t*>(data);
        // The end is taken from all input so far, not from this block, so rounding does not add
        // up. From 48000 to 44100 Hz, blocks of 1152 frames end at 1058, 2116 and 3175: two blocks
        // give 1058 frames and the third 1059.
        const int64_t end = (m_read + int64_t(frames)) * m_out / m_in;
        std::vector<int16_t> out;
        for (int64_t k = m_written; k < end; ++k) {
            // Finds the source frame and makes it relative to this block. Rounding down can point
            // just before it: output frame 1058 maps to input frame 1151, but the second block
            // starts at 1152, so -1 is clamped to 0.
            const int64_t j = std::clamp<int64_t>(k * m_in / m_out - m_read, 0, int64_t(frames) - 1);
            for (int c = 0; c < channels; ++c)
                out.push_back(in[j * channels + c]);
        }
        const uint64_t n = uint64_t(end - m_written);
        // A short write is reported as 0 and leaves the counters as they were. On success the
        // return value counts input frames, not the frames written.
        if (m_target->Write(out.data(), n, m_written) != n)
            return 0;
        m_written = end;
        m_read += int64_t(frames);
        return frames;
    }
    int Finish() override
    {
        ++finished;
        m_target->EndWrite(UString());
        return 1;
    }
    // Static because the test never holds the converter that its hook creates. It counts over all
    // instances, so a test sets it to 0 first.
    static inline int finished = 0;

private:
    // 64 bits, because the products with frame numbers outgrow an int soon: 48000 * 48000 is
    // already above 2^31.
    int64_t m_in, m_out;
    AudioFile* m_target;
    // m_read counts input frames, m_written output frames.
    int64_t m_read = 0, m_written = 0;
};

} // namespace

TEST(MpegDecoder, DecodesStreamsOfFfmpegAsFfmpegDoes)
{
    if (!HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    TempDir dir;
    // 384 kbit/s at 32 kHz gives 144 * 384000 / 32000 = 1728 bytes, the longest Layer II frame
    // without padding.
    const struct {
        int channels;
        int rate;
        const char* bitRate;
    } cases[] = { { 2, 44100, "128k" }, { 1, 48000, "64k" }, { 2, 32000, "384k" }, { 2, 48000, "384k" } };
    for (const auto& c : cases) {
        // The session runs at the stream's own rate, so no converter is involved.
        RateScope scope(uint64_t(c.rate));
        const std::string path = MakeMp2(dir, "in.mp2", c.channels, c.rate, c.bitRate);
        const Samples theirs = FfmpegDecode(path);
        DecoderInfo info;
        const Samples ours = Import(dir, path, uint64_t(c.rate), &info);
        EXPECT_EQ(info.channels, c.channels);
        const uint64_t frames = theirs.size() / size_t(c.channels);
        // The length from the first frame's size: exact for a stream without padding.
        EXPECT_NEAR(double(info.frames), double(frames), 1152.0 + 1) << c.rate << " " << c.bitRate;
        // Our file may be longer than ffmpeg's output but not shorter. The values may differ by 2
        // steps, which leaves room for different rounding in the two decoders.
        ASSERT_GE(ours.size(), theirs.size()) << c.rate << " " << c.bitRate;
        EXPECT_LE(WorstDifference(ours, theirs), 2) << c.rate << " " << c.bitRate;
    }
}

TEST(MpegDecoder, SkipsGarbageBetweenFramesAndReadsInsideAWindow)
{
    if (!HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    TempDir dir;
    RateScope scope(44100);
    const std::string path = MakeMp2(dir, "clean.mp2", 2, 44100, "192k");
    const Samples theirs = FfmpegDecode(path);
    const Bytes clean = ReadFile(path);
    // 192 kbit/s at 44.1 kHz: 626 or 627 bytes a frame. Garbage (no 0xFF byte) after every frame.
    Bytes dirty;
    // A fixed seed, so a run repeats with the same garbage on the same C library.
    std::srand(7);
    for (size_t at = 0; at < clean.size();) {
        // 144 * 192000 / 44100 is 626.9, cut to 626. Bit 1 of the third header byte is the padding
        // bit and adds one byte. This works only while at stands exactly on a frame header.
        const size_t length = 626 + ((clean[at + 2] >> 1) & 1);
        dirty.insert(dirty.end(), clean.begin() + long(at), clean.begin() + long(std::min(clean.size(), at + length)));
        // Between 0 and 39 bytes. A 0xFF among them could look like the start of a sync word and
        // make the result depend on chance.
        for (int i = std::rand() % 40; i > 0; --i)
            dirty.push_back(uint8_t(std::rand() % 255));
        at += length;
    }
    const std::string garbled = dir.File("dirty.mp2");
    WriteFile(garbled, dirty);
    const Samples ours = Import(dir, garbled, 44100, nullptr);
    ASSERT_GE(ours.size(), theirs.size());
    EXPECT_LE(WorstDifference(ours, theirs), 2);

    // The same stream inside a WAV's data chunk: the bytes around it are not read.
    Bytes wrapped(100, 0xFF);
    wrapped.insert(wrapped.end(), clean.begin(), clean.end());
    wrapped.insert(wrapped.end(), 300, 0xFF);
    const std::string inside = dir.File("inside.bin");
    WriteFile(inside, wrapped);
    const Samples windowed = Import(dir, inside, 44100, nullptr, 100, clean.size());
    // The garbled copy and the window hold the same frames, so they must give equally many
    // samples.
    ASSERT_EQ(windowed.size(), ours.size());
    EXPECT_LE(WorstDifference(windowed, theirs), 2);
}

TEST(MpegDecoder, AnotherRateGoesThroughTheConverter)
{
    if (!HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    TempDir dir;
    // A copy, not a reference: the hooks are shared by the whole program and are put back from it
    // at the end.
    const MP4ImportHooks saved = GetMP4ImportHooks();
    GetMP4ImportHooks().CreateConverter = [](int in, int out, AudioFile* target) -> AudioSink* {
        return new NearestTargetConverter(in, out, target);
    };
    const std::string path = MakeMp2(dir, "in48.mp2", 2, 48000, "128k");
    const Samples theirs = FfmpegDecode(path);
    {
        RateScope scope(44100);
        NearestTargetConverter::finished = 0;
        DecoderInfo info;
        const Samples ours = Import(dir, path, 44100, &info);
        const uint64_t coded = ReadFile(path).size() / 384; // 128 kbit/s at 48 kHz: 384-byte frames
        // The length is given in the session's rate. For 42 coded frames it would be 42 * 1152 *
        // 44100 / 48000 = 44452, rounded down.
        EXPECT_EQ(info.frames, coded * 44100 * 1152 / 48000);
        EXPECT_EQ(NearestTargetConverter::finished, 1);
        ASSERT_GE(ours.size() / 2, size_t(info.frames) - 2);
        // Uses the converter's own rule for the source frame, multiplying before dividing, and
        // samples the left channel at each 97th frame.
        for (size_t k = 0; k + 2 < info.frames; k += 97)
            ASSERT_LE(std::abs(ours[k * 2] - theirs[(k * 48000 / 44100) * 2]), 2) << k;
    }
    // Without a converter such a stream is refused.
    GetMP4ImportHooks().CreateConverter = nullptr;
    {
        RateScope scope(44100);
        Decoder decoder(UString(path.c_str()), 0, 0);
        int channels = 0;
        EXPECT_EQ(decoder.Open(&channels), 0u);
    }
    GetMP4ImportHooks() = saved;
}

// The cases are variants of the valid header FF FD 90 C0, each with one byte changed, so a refusal
// can be traced to a single field.
TEST(MpegDecoder, RefusesHeadersItCannotWalk)
{
    TempDir dir;
    RateScope scope(44100);
    const struct {
        uint8_t header[4];
        const char* what;
    } cases[] = {
        { { 0xFF, 0xFD, 0x00, 0xC0 }, "free format (bit-rate index 0)" },
        { { 0xFF, 0xFD, 0xF0, 0xC0 }, "bit-rate index 15" },
        { { 0xFF, 0xF5, 0x90, 0xC0 }, "ID bit 0 (MPEG-2)" },
        { { 0xFF, 0xFD, 0x9C, 0xC0 }, "sampling-frequency index 3" },
        { { 0xFF, 0xFB, 0x90, 0xC0 }, "layer III" },
        { { 0x00, 0xFD, 0x90, 0xC0 }, "no sync" },
    };
    for (const auto& c : cases) {
        Bytes bytes(c.header, c.header + 4);
        // The filler has no 0xFF, so no later sync word can be found, and it is long enough that
        // the refusal cannot come from a short file.
        bytes.resize(5000, 0x55);
        const std::string path = dir.File("bad.mp2");
        WriteFile(path, bytes);
        Decoder decoder(UString(path.c_str()), 0, 0);
        int channels = 0;
        EXPECT_EQ(decoder.Open(&channels), 0u) << c.what;
        EXPECT_EQ(decoder.DecodeFrames(), 0u) << c.what;
    }
    // A valid first header of a stream cut inside its first frame: a length, no frame decoded.
    Bytes cut = { 0xFF, 0xFD, 0x90, 0xC0 };
    // This header means 160 kbit/s at 44.1 kHz, a frame of 522 bytes, of which only 300 are there.
    cut.resize(300, 0);
    const std::string path = dir.File("cut.mp2");
    WriteFile(path, cut);
    Decoder decoder(UString(path.c_str()), 0, 0);
    int channels = 0;
    EXPECT_EQ(decoder.Open(&channels), 0u);
    EXPECT_EQ(decoder.DecodeFrames(), 0u);
    EXPECT_EQ(Decoder(UString(dir.File("missing.mp2").c_str()), 0, 0).Open(&channels), 0u);
}

TEST(MpegDecoder, WritesTheSeedsOfTheStreamReaderWhenAsked)
{
    const char* folder = getenv("QS_WRITE_FUZZ_SEEDS");
    if (!folder || !*folder)
        GTEST_SKIP() << "set QS_WRITE_FUZZ_SEEDS to a folder to write the seeds (Fuzz/Corpus/MpegStream)";
    if (!HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    TempDir dir;
    const std::string base(folder);
    const struct {
        const char* name;
        int channels, rate;
        const char* bitRate;
    } seeds[] = { { "stereo-44k-128k.mp2", 2, 44100, "128k" }, { "mono-48k-64k.mp2", 1, 48000, "64k" },
        { "stereo-32k-384k.mp2", 2, 32000, "384k" } };
    for (const auto& s : seeds) {
        Bytes bytes = ReadFile(MakeMp2(dir, s.name, s.channels, s.rate, s.bitRate));
        // 4000 bytes still hold two whole frames of the largest kind here, 1728 bytes each.
        bytes.resize(std::min<size_t>(bytes.size(), 4000));
        // Garbage between the first frames, so the seeds exercise the resynchronisation.
        bytes.insert(bytes.begin() + 700, { 0x12, 0xFF, 0xF0, 0x00, 0x34 });
        WriteFile(base + "/" + s.name, bytes);
    }
}
