// CoreAudioAacCodec: Codec::Create makes it for the AAC tag; what it encodes is an ADTS stream
// that ffprobe reads and that it decodes back to the tone it was given; ADTS headers.
#include "AudioFiles/Codecs/Core/Codec.h"
#include "AudioFiles/Codecs/CoreAudio/CoreAudioAacCodec.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "Support/TempDir.h"
#include "CodecTestSupport.h"
#include "WavTestSupport.h"

#include <gtest/gtest.h>

using namespace WavTest;

TEST(CoreAudioAacCodec, EncodesAnAdtsStreamAndDecodesItBack)
{
    RateScope scope(48000);
    WaveFormat format;
    format.formatTag = 0xAAC0;
    format.channels = 2;
    format.samplesPerSec = 44100;
    format.avgBytesPerSec = 128000 / 8;
    std::unique_ptr<Codec> encoder(Codec::Create(format, true));
    ASSERT_TRUE(encoder);
    auto* aac = dynamic_cast<CoreAudioAacCodec*>(encoder.get());
    ASSERT_TRUE(aac && aac->IsReady());
    EXPECT_EQ(aac->GetFormatId(), CoreAudioAacCodec::kAac);
    EXPECT_EQ(aac->GetCodedRate(), 44100);

    // Two seconds at the current rate, in blocks of 4096 frames; the output holds a few frames.
    const CodecTest::Samples tone = CodecTest::Sine(96000, 2, 48000, 1000, 0.5);
    Bytes stream;
    std::vector<uint8_t> out(3000);
    for (size_t at = 0; at < 96000; at += 4096) {
        const size_t n = std::min<size_t>(4096, 96000 - at);
        const uint64_t bytes = encoder->Process(tone.data() + at * 2, n * 4, out.data(), out.size());
        stream.insert(stream.end(), out.begin(), out.begin() + long(bytes));
    }
    for (uint64_t bytes; (bytes = encoder->Process(nullptr, 0, out.data(), out.size())) > 0;)
        stream.insert(stream.end(), out.begin(), out.begin() + long(bytes));
    ASSERT_GT(stream.size(), 20000u);

    if (HaveTool("ffprobe")) {
        TempDir dir;
        const std::string path = dir.File("tone.aac");
        WriteFile(path, stream);
        const std::string probed = RunCommand("ffprobe -v error -count_frames -show_entries "
            "stream=codec_name,sample_rate,channels,nb_read_frames -of default=noprint_wrappers=1 '" + path + "'");
        EXPECT_NE(probed.find("codec_name=aac"), std::string::npos) << probed;
        EXPECT_NE(probed.find("sample_rate=44100"), std::string::npos) << probed;
        EXPECT_NE(probed.find("channels=2"), std::string::npos) << probed;
    }

    std::unique_ptr<Codec> decoder(Codec::Create(format, false));
    ASSERT_TRUE(decoder);
    CodecTest::Samples decoded;
    std::vector<int16_t> frames(2 * 2048);
    // Pieces that cut frames in two: the rest of a frame waits for the next call.
    for (size_t at = 0; at < stream.size(); at += 1000) {
        const size_t n = std::min<size_t>(1000, stream.size() - at);
        const uint64_t got = decoder->Process(stream.data() + at, n, frames.data(), 2048);
        decoded.insert(decoded.end(), frames.begin(), frames.begin() + long(got * 2));
    }
    for (uint64_t got; (got = decoder->Process(nullptr, 0, frames.data(), 2048)) > 0;)
        decoded.insert(decoded.end(), frames.begin(), frames.begin() + long(got * 2));
    // Back at the current rate, with the coder's priming and padding.
    EXPECT_NEAR(double(decoded.size() / 2), 96000.0, 4096.0);
    ASSERT_GT(decoded.size(), 60000u * 2);
    const double rms = CodecTest::Rms(decoded, 20000, 40000, 2, 0);
    EXPECT_NEAR(rms, 0.5 * 32767 / std::sqrt(2.0), 800);
}

TEST(CoreAudioAacCodec, AdtsHeadersNameTheirLength)
{
    uint8_t header[7];
    ASSERT_TRUE(CoreAudioAacCodec::MakeAdtsHeader(44100, 2, 300, header));
    EXPECT_EQ(CoreAudioAacCodec::AdtsFrameLength(header, 7), 307u);
    EXPECT_FALSE(CoreAudioAacCodec::MakeAdtsHeader(12345, 2, 300, header));
    EXPECT_FALSE(CoreAudioAacCodec::MakeAdtsHeader(44100, 2, 9000, header));
    const uint8_t bad[7] = { 0xFF, 0xF1, 0x50, 0x80, 0x00, 0x1F, 0xFC };
    EXPECT_EQ(CoreAudioAacCodec::AdtsFrameLength(bad, 7), 0u);
    EXPECT_EQ(CoreAudioAacCodec::AdtsFrameLength(header, 6), 0u);
}
