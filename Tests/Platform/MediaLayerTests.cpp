// The media layer over FFmpeg: writing through a temporary name, reading by path and through
// callbacks, the streams it lists, decoding to each sample type with the channel and rate
// conversions, the raw codecs, and the error texts.
#include "Platform/MediaCodec.h"
#include "Platform/MediaReader.h"
#include "Platform/MediaWriter.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes interleaved samples: frame 3 of channel 1 in stereo is at index 3 * 2 + 1 = 7. The left
// channel carries 440 Hz and the right one 660 Hz, so swapped or mixed channels show up as wrong
// values. The peak of 12000 stays well inside 16 bits.
std::vector<int16_t> Tone(int frames, int channels, double rate)
{
    std::vector<int16_t> s(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[size_t(i * channels + c)] = int16_t(std::lround(12000.0 * std::sin(2 * M_PI * (440.0 + 220 * c) * i / rate)));
    return s;
}

// Lists hidden names too, so a temporary file starting with a dot would be noticed. The order is
// that of readdir, which is unspecified; a comparison with more than one name would need sorting.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.' || std::strlen(entry->d_name) > 2)
                if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                    names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes an ALAC file of the samples; true when it was finished.
bool WriteAlac(const std::string& path, const std::vector<int16_t>& samples, int channels, int rate)
{
    MediaWriter writer;
    // The order matters: the file is created, its stream added and only then the writer started.
    // The first failure ends the chain, and the writer is destroyed unfinished.
    if (!writer.Create(UString(path.c_str()), "ipod")
        || writer.AddAudioStream("alac", rate, channels, 0) != MediaWriter::Result::Ok || !writer.Start())
        return false;
    const int64_t frames = int64_t(samples.size()) / channels;
    // Writes in blocks of 1500 frames with a shorter last one: 20000 frames make 13 full blocks
    // and one of 500.
    for (int64_t at = 0; at < frames; at += 1500)
        if (!writer.WriteAudio(samples.data() + at * channels, std::min<int64_t>(1500, frames - at)))
            return false;
    return writer.Finish();
}

// A source of bytes in memory.
class MemoryInput : public MediaInput {
public:
    explicit MemoryInput(std::string bytes)
        : m_bytes(std::move(bytes))
    {
    }
    int64_t Read(uint8_t* into, int64_t size) override
    {
        // Seek refuses positions past the end, so the remaining count never goes below zero and a
        // read at the end returns 0.
        const int64_t n = std::min<int64_t>(size, int64_t(m_bytes.size()) - m_at);
        std::memcpy(into, m_bytes.data() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    bool Seek(int64_t position) override
    {
        // The position just behind the last byte is allowed; the next read there returns 0.
        if (position > int64_t(m_bytes.size()))
            return false;
        m_at = position;
        return true;
    }
    int64_t GetSize() override { return int64_t(m_bytes.size()); }

private:
    std::string m_bytes;
    int64_t m_at = 0;
};

} // namespace

TEST(MediaLayer, WritesThroughATemporaryNameAndReadsBackEverySampleType)
{
    TempDir dir;
    const std::string path = dir.File("tone.m4a");
    const std::vector<int16_t> samples = Tone(20000, 2, 44100);
    ASSERT_TRUE(WriteAlac(path, samples, 2, 44100));
    // Only the final name may be left once the writer has finished.
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string> { "tone.m4a" });

    MediaReader reader;
    ASSERT_TRUE(reader.Open(UString(path.c_str()))) << reader.GetError().c_str();
    ASSERT_EQ(reader.CountStreams(MediaStreamKind::Audio), 1);
    EXPECT_EQ(reader.CountStreams(MediaStreamKind::Video), 0);
    const MediaStreamInfo& info = reader.GetStreams()[size_t(reader.FindStream(MediaStreamKind::Audio))];
    EXPECT_EQ(std::string(info.codec.c_str()), "alac");
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_TRUE(info.integerSamples);
    EXPECT_NEAR(reader.GetDuration(), 20000.0 / 44100, 0.01);

    // Four outputs of one stream read in step: 16-bit, 32-bit, float, and mono (the left channel).
    const int stream = reader.FindStream(MediaStreamKind::Audio);
    const int s16 = reader.AddAudioOutput(stream, MediaSampleType::Int16, 44100, 2);
    const int s32 = reader.AddAudioOutput(stream, MediaSampleType::Int32, 44100, 2);
    const int flt = reader.AddAudioOutput(stream, MediaSampleType::Float, 44100, 2);
    const int mono = reader.AddAudioOutput(stream, MediaSampleType::Int16, 44100, 1);
    // A failed output has a negative number, so checking the smallest covers all four.
    ASSERT_GE(std::min({ s16, s32, flt, mono }), 0) << reader.GetError().c_str();
    // Room for 1000 frames: 2000 values in stereo, 1000 in mono.
    std::vector<int16_t> a(2000), m(1000);
    std::vector<int32_t> b(2000);
    std::vector<float> f(2000);
    int64_t at = 0;
    for (;;) {
        // The 16-bit output sets the pace. The others are asked for exactly the frames it returned
        // and must deliver them all, which shows that each output keeps its own place in the
        // shared stream. Zero means the end and a negative count an error.
        const int64_t n = reader.ReadAudio(s16, a.data(), 1000);
        ASSERT_GE(n, 0);
        if (n == 0)
            break;
        ASSERT_EQ(reader.ReadAudio(s32, b.data(), n), n);
        ASSERT_EQ(reader.ReadAudio(flt, f.data(), n), n);
        ASSERT_EQ(reader.ReadAudio(mono, m.data(), n), n);
        for (int64_t i = 0; i < n * 2; ++i) {
            // Here at counts whole frames while i counts single samples, hence the doubling of at
            // alone.
            const int16_t want = samples[size_t(at * 2 + i)];
            ASSERT_EQ(a[size_t(i)], want) << at + i / 2;
            // The 16-bit value moves to the upper half of the 32 bits: 12000 becomes 786432000,
            // and as a float about 0.366.
            ASSERT_EQ(b[size_t(i)], int32_t(want) * 65536);
            ASSERT_FLOAT_EQ(f[size_t(i)], float(want) / 32768.0f);
        }
        // Mono must equal the left sample exactly; an average of both channels would fail.
        for (int64_t i = 0; i < n; ++i)
            ASSERT_EQ(m[size_t(i)], samples[size_t((at + i) * 2)]);
        at += n;
    }
    EXPECT_EQ(at, 20000);
    // The end holds for the other outputs as well.
    EXPECT_EQ(reader.ReadAudio(s32, b.data(), 10), 0);

    // Another rate after a rewind: the length follows the ratio.
    MediaReader again;
    ASSERT_TRUE(again.Open(UString(path.c_str())));
    const int resampled = again.AddAudioOutput(0, MediaSampleType::Int16, 48000, 2);
    int64_t total = 0;
    for (int64_t n; (n = again.ReadAudio(resampled, a.data(), 1000)) > 0;)
        total += n;
    // 20000 frames at 44100 Hz become about 21769 at 48000 Hz; the resampler may be off by 4
    // frames.
    EXPECT_NEAR(double(total), 20000.0 * 48000 / 44100, 4);
    EXPECT_NEAR(again.CountDuration(0), 20000.0 / 44100, 0.01);
}

TEST(MediaLayer, ReadsThroughCallbacksAndTheFormatHint)
{
    TempDir dir;
    const std::string path = dir.File("mono.m4a");
    const std::vector<int16_t> samples = Tone(5000, 1, 48000);
    ASSERT_TRUE(WriteAlac(path, samples, 1, 48000));
    MediaReader reader;
    // The hint is wrong on purpose, as the bytes are an ALAC file: a hint that does not fit must
    // not stop the content from being recognised.
    ASSERT_TRUE(reader.Open(std::make_unique<MemoryInput>(ReadAll(path)), "mp3")) << reader.GetError().c_str();
    // A mono source fills both channels.
    const int output = reader.AddAudioOutput(0, MediaSampleType::Int16, 48000, 2);
    std::vector<int16_t> out(10000 * 2);
    // Asking for more than there is returns what is left, here all 5000 frames in one call.
    ASSERT_EQ(reader.ReadAudio(output, out.data(), 10000), 5000);
    for (size_t i = 0; i < 5000; ++i) {
        ASSERT_EQ(out[2 * i], samples[i]);
        ASSERT_EQ(out[2 * i + 1], samples[i]);
    }
    MediaReader garbage;
    EXPECT_FALSE(garbage.Open(std::make_unique<MemoryInput>(std::string(3000, '\x17')), "mp3"));
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the text open.
    EXPECT_EQ(std::string(garbage.GetError().c_str()).rfind("avformat_open_input: ", 0), 0u) << garbage.GetError().c_str();
    // A reader that failed to open must refuse outputs with -1.
    EXPECT_EQ(garbage.AddAudioOutput(0, MediaSampleType::Int16, 48000, 2), -1);
}

TEST(MediaLayer, FailuresLeaveErrorTextsAndExistingFiles)
{
    TempDir dir;
    // FFmpeg passes system errors as negated errno values, which the text must turn back into the
    // system's message.
    EXPECT_EQ(std::string(MediaErrorText("open", -ENOENT).c_str()), "open: No such file or directory");

    MediaReader missing;
    EXPECT_FALSE(missing.Open(UString(dir.File("none.wav").c_str())));
    EXPECT_EQ(std::string(missing.GetError().c_str()), "avformat_open_input: No such file or directory");

    MediaWriter unknown;
    EXPECT_FALSE(unknown.Create(UString(dir.File("x.bin").c_str()), "no-such-muxer"));
    EXPECT_EQ(std::string(unknown.GetError().c_str()).rfind("avformat_alloc_output_context2: ", 0), 0u);

    // Refused stands for an encoder that exists but cannot take the settings, Failed for one that
    // is not found. AAC has no 12345 Hz rate and cannot spend 2000000 bits per second at 8000 Hz,
    // while lossless ALAC accepts the same figure.
    const struct {
        const char* encoder;
        int rate, channels;
        int64_t bitRate;
        MediaWriter::Result result;
    } streams[] = {
        { "aac", 44100, 2, 128000, MediaWriter::Result::Ok },
        { "aac", 12345, 2, 128000, MediaWriter::Result::Refused },
        { "aac", 8000, 2, 2000000, MediaWriter::Result::Refused },
        { "alac", 44100, 2, 2000000, MediaWriter::Result::Ok },
        { "no-such-encoder", 44100, 2, 0, MediaWriter::Result::Failed },
    };
    for (const auto& s : streams) {
        MediaWriter writer;
        ASSERT_TRUE(writer.Create(UString(dir.File("s.m4a").c_str()), "ipod"));
        EXPECT_EQ(int(writer.AddAudioStream(s.encoder, s.rate, s.channels, s.bitRate)), int(s.result))
            << s.encoder << " " << s.rate << " " << s.bitRate;
    }

    // A write that is not finished leaves the file that was there, and no temporary file.
    const std::string path = dir.File("kept.m4a");
    std::ofstream(path) << "old";
    {
        MediaWriter writer;
        ASSERT_TRUE(writer.Create(UString(path.c_str()), "ipod"));
        ASSERT_EQ(writer.AddAudioStream("alac", 44100, 2, 0), MediaWriter::Result::Ok);
        ASSERT_TRUE(writer.Start());
        const std::vector<int16_t> samples = Tone(4000, 2, 44100);
        ASSERT_TRUE(writer.WriteAudio(samples.data(), 4000));
    }
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string> { "kept.m4a" });
}

TEST(MediaLayer, ANameThatLooksLikeAProtocolIsAFile)
{
    TempDir dir;
    const std::vector<int16_t> samples = Tone(3000, 2, 44100);
    // FFmpeg would take a bare "pipe:0" for standard input. The name must therefore be opened
    // relative to the folder, since a full path would not begin with the protocol.
    ASSERT_TRUE(WriteAlac(dir.File("pipe:0"), samples, 2, 44100));
    char saved[4096];
    ASSERT_TRUE(getcwd(saved, sizeof saved));
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    MediaReader reader;
    const bool opened = reader.Open(UString("pipe:0"));
    // The old folder is restored before the result is asserted, so a failed open does not leave
    // later tests in a folder that is about to be deleted.
    ASSERT_EQ(chdir(saved), 0);
    ASSERT_TRUE(opened) << reader.GetError().c_str();
    EXPECT_EQ(std::string(reader.GetStreams().at(0).codec.c_str()), "alac");
}

TEST(MediaLayer, RawCodecsEncodeAndDecodePackets)
{
    MediaEncoder encoder;
    // The input comes at 48000 Hz and is coded at 44100 Hz, so one second gives about 44100 / 1024
    // = 43 packets; the margin of 4 covers the encoder's delay and padding.
    ASSERT_TRUE(encoder.Open("aac", 44100, 2, 96000, 48000, 2)) << encoder.GetError().c_str();
    EXPECT_EQ(encoder.GetFrameSize(), 1024);
    EXPECT_GE(encoder.GetConfiguration().size(), 2u); // an AudioSpecificConfig
    std::vector<std::vector<uint8_t>> packets;
    const std::vector<int16_t> samples = Tone(48000, 2, 48000);
    ASSERT_TRUE(encoder.Encode(samples.data(), 48000, packets));
    // The encoder holds back samples until a frame is full, so the last packets come only with the
    // flush.
    ASSERT_TRUE(encoder.Flush(packets));
    EXPECT_NEAR(double(packets.size()), 44100.0 / 1024, 4);

    MediaDecoder decoder;
    // The decoder gets the encoder's configuration because raw packets carry no header. It is
    // asked for mono at 48000 Hz, so the output size counts frames and should be close to the one
    // second put in.
    ASSERT_TRUE(decoder.Open("aac", encoder.GetConfiguration(), 48000, 1)) << decoder.GetError().c_str();
    std::vector<int16_t> out;
    for (const auto& packet : packets)
        ASSERT_TRUE(decoder.Decode(packet.data(), packet.size(), out));
    EXPECT_NEAR(double(out.size()), 48000.0, 3 * 1024);
    MediaDecoder none;
    EXPECT_FALSE(none.Open("no-such-decoder", {}, 48000, 2));
    EXPECT_FALSE(none.GetError().IsEmpty());
}
