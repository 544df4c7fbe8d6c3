// G.711 companding and the codec around it at the 8 kHz rate, where no converter takes part.
#include "AudioFiles/Codecs/Core/Codec.h"
#include "AudioFiles/Codecs/G711/CoreAudioCodec.h"
#include "AudioFiles/Codecs/G711/G711.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "WavTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Checks the companding functions against fixed codes and by round trip, then uses those same
// functions as the reference for CoreAudioCodec. The codec is driven as a stream: samples that do
// not fill a packet, and output that finds no room, must stay inside it until a later Process
// call. The last test makes the codecs through Codec::Create, then takes the resampler hook away
// to reach the state without a converter. The hooks are shared by the whole process, so that test
// puts them back at its end.
TEST(G711, CodeValuesOfTheStandard)
{
    const struct {
        int16_t linear;
        uint8_t alaw;
        uint8_t ulaw;
    } encode[] = {
        {0, 0xD5, 0xFF}, {7, 0xD5, 0xFE}, {-8, 0x55, 0x7E}, {32767, 0xAA, 0x80}, {-32768, 0x2A, 0x00},
        {1000, 0xFA, 0xCE}, {-1000, 0x7A, 0x4E}, {4096, 0x85, 0xAF},
    };
    for (const auto& c : encode) {
        EXPECT_EQ(LinearToALaw(c.linear), c.alaw) << c.linear;
        EXPECT_EQ(LinearToMuLaw(c.linear), c.ulaw) << c.linear;
    }
    const struct {
        uint8_t code;
        int16_t alaw;
        int16_t ulaw;
    } decode[] = {
        {0xD5, 8, 716}, {0x55, -8, -716}, {0xAA, 32256, 5372}, {0x2A, -32256, -5372}, {0xFF, 848, 0},
        {0x80, 5504, 32124}, {0x00, -5504, -32124}, {0x7F, -848, 0},
    };
    for (const auto& c : decode) {
        EXPECT_EQ(ALawToLinear(c.code), c.alaw) << int(c.code);
        EXPECT_EQ(MuLawToLinear(c.code), c.ulaw) << int(c.code);
    }
    // Every code expands to a value that compresses back to the same code (mu-law's negative
    // zero 0x7F becomes 0xFF), and the expansion rises with the magnitude bits.
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(LinearToALaw(ALawToLinear(uint8_t(code))), code) << code;
        EXPECT_EQ(LinearToMuLaw(MuLawToLinear(uint8_t(code))), code == 0x7F ? 0xFF : code) << code;
    }
    // The lambdas turn a plain magnitude into a positive code, undoing each law's bit inversion.
    // Magnitude 0 gives 0xD5 and 0xFF, which expand to 8 and 0; magnitude 127 gives 0xAA and 0x80,
    // which expand to 32256 and 32124.
    for (int magnitude = 1; magnitude < 128; ++magnitude) {
        auto aLaw = [](int m) { return ALawToLinear(uint8_t((m | 0x80) ^ 0x55)); };
        auto muLaw = [](int m) { return MuLawToLinear(uint8_t((~m & 0x7F) | 0x80)); };
        EXPECT_GT(aLaw(magnitude), aLaw(magnitude - 1)) << magnitude;
        EXPECT_GT(muLaw(magnitude), muLaw(magnitude - 1)) << magnitude;
    }
}

// The session rate equals the codec's 8 kHz, so the expected bytes can be computed sample by
// sample. The encoder takes stereo frames of 4 bytes although it is made with one channel; its
// last argument to Process counts packets, the decoder's counts frames.
TEST(G711, CodecEncodesTheLeftChannelInPacketsAndDecodesToBoth)
{
    WavTest::RateScope rate(8000);
    for (uint32_t id : {CoreAudioCodec::kALaw, CoreAudioCodec::kMuLaw}) {
        const bool aLaw = id == CoreAudioCodec::kALaw;
        CoreAudioCodec encoder(id, true, 8000, 1);
        ASSERT_TRUE(encoder.HasConverter());
        EXPECT_EQ(encoder.GetPacketSize(), 160u);
        EXPECT_EQ(encoder.GetCodedChannels(), 2);
        std::vector<int16_t> pcm(2 * 400);
        for (size_t i = 0; i < 400; ++i) {
            // The left channel climbs from -32768 to 32269 in steps of 163, so both signs and all
            // loudness ranges occur. The right channel is constant, so any mixing of it into the
            // codes would show.
            pcm[2 * i] = int16_t((int(i) * 163) % 65536 - 32768);
            pcm[2 * i + 1] = 12345;
        }
        // The filler shows where writing stopped: after two packets of 160 bytes, byte 320 must
        // still be 0xEE.
        std::vector<uint8_t> packets(160 * 4, 0xEE);
        // 100 frames make no packet; 300 more make two, with 80 samples left for later.
        EXPECT_EQ(encoder.Process(pcm.data(), 100 * 4, packets.data(), 4), 0u);
        EXPECT_EQ(encoder.Process(pcm.data() + 200, 300 * 4, packets.data(), 4), 2u);
        EXPECT_EQ(packets[320], 0xEE);
        for (size_t i = 0; i < 320; ++i) {
            const int16_t left = pcm[2 * i];
            ASSERT_EQ(packets[i], aLaw ? LinearToALaw(left) : LinearToMuLaw(left)) << i;
        }
        // Room for one packet: the second waits.
        std::vector<int16_t> more(2 * 240, 0);
        // The 80 samples left over and these 240 make 320, exactly two packets. The call with no
        // input then hands out the one that waited, written again at the start of the buffer.
        EXPECT_EQ(encoder.Process(more.data(), 240 * 4, packets.data(), 1), 1u);
        EXPECT_EQ(encoder.Process(nullptr, 0, packets.data(), 4), 1u);

        CoreAudioCodec decoder(id, false, 8000, 1);
        EXPECT_EQ(decoder.GetCodedChannels(), 1);
        std::vector<int16_t> out(2 * 200, 0);
        // One packet holds 160 samples but there is room for 100 frames, so the other 60 must come
        // from the next call without new input. They go to out + 200 because each frame takes two
        // values.
        EXPECT_EQ(decoder.Process(packets.data(), 160, out.data(), 100), 100u);
        EXPECT_EQ(decoder.Process(nullptr, 0, out.data() + 200, 100), 60u);
        for (size_t i = 0; i < 160; ++i) {
            const int16_t expected = aLaw ? ALawToLinear(packets[i]) : MuLawToLinear(packets[i]);
            ASSERT_EQ(out[2 * i], expected) << i;
            ASSERT_EQ(out[2 * i + 1], expected) << i;
        }
    }
}

TEST(G711, FactoryMakesTheCodecsAndWithoutAConverterTheyDoNothing)
{
    {
        WavTest::RateScope rate(8000);
        for (uint16_t tag : {uint16_t(6), uint16_t(7)}) {
            WaveFormat format;
            format.formatTag = tag;
            for (bool encode : {true, false}) {
                std::unique_ptr<Codec> codec(Codec::Create(format, encode));
                // The cast gives null both for a missing codec and for one of another class, so
                // the one assertion covers both.
                auto* g711 = dynamic_cast<CoreAudioCodec*>(codec.get());
                ASSERT_NE(g711, nullptr);
                EXPECT_EQ(g711->GetFormatId(), tag == 6 ? CoreAudioCodec::kALaw : CoreAudioCodec::kMuLaw);
                EXPECT_TRUE(g711->HasConverter());
            }
        }
    }
    // At 44.1 kHz the codec needs the sample-rate converter, which this library's tests do not
    // install; another format id has no converter at all.
    WavTest::RateScope rate(44100);
    // Between here and the restoring line only EXPECT checks are used: a failing ASSERT would
    // return early and leave the hook null for later tests.
    const CodecHooks saved = GetCodecHooks();
    GetCodecHooks().CreateResampler = nullptr;
    CoreAudioCodec unconverted(CoreAudioCodec::kALaw, true, 8000, 1);
    EXPECT_FALSE(unconverted.HasConverter());
    std::vector<int16_t> pcm(2 * 441, 1000);
    std::vector<uint8_t> packets(160);
    EXPECT_EQ(unconverted.Process(pcm.data(), pcm.size() * 2, packets.data(), 1), 0u);
    // This codec's rate equals the session rate, so a missing resampler cannot be the reason that
    // it has no converter.
    CoreAudioCodec other(0x61616320, true, 44100, 2);
    EXPECT_FALSE(other.HasConverter());
    GetCodecHooks() = saved;
}
