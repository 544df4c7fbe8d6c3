// The codec factory, the base fields and the rate adapter at equal rates.
#include "AudioFiles/Codecs/Core/Codec.h"
#include "AudioFiles/Codecs/Core/SampleRateAdapter.h"
#include "AudioFiles/Codecs/G711/CoreAudioCodec.h"
#include "AudioFiles/Codecs/Mpeg/MP2Decoder.h"
#include "AudioFiles/Codecs/Mpeg/MP2Encoder.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "WavTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A codec that other libraries would provide through the hooks.
class HookedCodec : public Codec {
public:
    // The stored flag is the only trace of which hook made the object and with what direction, so
    // the factory test reads it back.
    explicit HookedCodec(bool encode) : encode(encode) {}
    uint64_t Process(const void*, uint64_t, void*, uint64_t) override { return 0; }
    void Reset() override {}
    bool encode;
};

} // namespace

TEST(Codec, CreateChoosesByTagAndDirection)
{
    // The current rate differs from the 48000 of the format on purpose: the check for 48000 below
    // then shows that the adapter takes its codec rate from the format.
    WavTest::RateScope rate(44100);
    auto make = [](uint16_t tag, bool encode, uint16_t channels = 2) {
        WaveFormat format;
        format.formatTag = tag;
        format.channels = channels;
        format.samplesPerSec = 48000;
        format.avgBytesPerSec = 32000;
        return std::unique_ptr<Codec>(Codec::Create(format, encode));
    };
    // Without the hooks (the Opus codec fills its own at start-up) Opus and AAC give null.
    const CodecHooks installed = GetCodecHooks();
    // Both hooks must be empty before the loop, because its list of tags that give null contains
    // 0x704F and 0xAAC0.
    GetCodecHooks().CreateOpusCodec = nullptr;
    GetCodecHooks().CreateAacCodec = nullptr;
    for (bool encode : {true, false}) {
        auto pcm = make(1, encode);
        auto* adapter = dynamic_cast<SampleRateAdapter*>(pcm.get());
        ASSERT_NE(adapter, nullptr);
        EXPECT_EQ(adapter->GetInner(), nullptr);
        EXPECT_EQ(adapter->GetCodecRate(), 48000);
        EXPECT_EQ(adapter->GetChannels(), 2);
        // The temporary pointer from make owns the codec until the end of the full expression, so
        // the cast result may be compared here but not kept.
        EXPECT_NE(dynamic_cast<CoreAudioCodec*>(make(6, encode).get()), nullptr);
        EXPECT_NE(dynamic_cast<CoreAudioCodec*>(make(7, encode).get()), nullptr);
        for (uint16_t tag : {uint16_t(0), uint16_t(2), uint16_t(3), uint16_t(0x55), uint16_t(0x704F),
                 uint16_t(0xAAC0), uint16_t(0xFFFE)})
            EXPECT_EQ(make(tag, encode), nullptr) << tag;
    }
    GetCodecHooks() = installed;
    auto encoder = make(0x50, true);
    ASSERT_NE(dynamic_cast<MP2Encoder*>(encoder.get()), nullptr);
    // 32000 bytes per second are 256000 bit/s, which is entry 12 of the MPEG-1 Layer II bit rate
    // table.
    EXPECT_EQ(static_cast<MP2Encoder*>(encoder.get())->GetBitRateIndex(), 12);
    EXPECT_NE(dynamic_cast<MP2Decoder*>(make(0x50, false).get()), nullptr);
    EXPECT_EQ(static_cast<MP2Decoder*>(make(0x50, false, 1).get())->GetOutputChannels(), 1);

    // The Opus and AAC codecs come from the hooks.
    const CodecHooks saved = GetCodecHooks();
    GetCodecHooks().CreateOpusCodec = [](const WaveFormat&, bool encode) -> Codec* { return new HookedCodec(encode); };
    // This hook inverts the flag while the Opus one keeps it. With encode true the Opus object
    // holds true and the AAC object false, so calling the wrong hook would show.
    GetCodecHooks().CreateAacCodec = [](const WaveFormat&, bool encode) -> Codec* { return new HookedCodec(!encode); };
    auto opus = make(0x704F, true);
    ASSERT_NE(dynamic_cast<HookedCodec*>(opus.get()), nullptr);
    EXPECT_TRUE(static_cast<HookedCodec*>(opus.get())->encode);
    auto aac = make(0xAAC0, true);
    ASSERT_NE(dynamic_cast<HookedCodec*>(aac.get()), nullptr);
    EXPECT_FALSE(static_cast<HookedCodec*>(aac.get())->encode);
    GetCodecHooks() = saved;
}

TEST(Codec, BaseFieldsFollowTheCurrentRate)
{
    // A block is 20 ms of 16-bit stereo: 44100 / 50 = 882 frames of 4 bytes give 3528. The frame
    // count is cut to a whole number before the multiplication: 11025 / 50 = 220.5 becomes 220,
    // hence 880 and not 882.
    const struct {
        uint64_t rate;
        uint64_t block;
    } cases[] = {{44100, 3528}, {48000, 3840}, {22050, 1764}, {8000, 640}, {11025, 880}};
    for (const auto& c : cases) {
        WavTest::RateScope rate(c.rate);
        // A codec rate of 0 selects the current rate, as the GetCodecRate check confirms.
        SampleRateAdapter codec(nullptr, 0, true, 2);
        EXPECT_EQ(codec.GetBlockSize(), c.block) << c.rate;
        EXPECT_EQ(codec.GetPacketSize(), 160u);
        EXPECT_EQ(codec.GetCodecRate(), int(c.rate));
    }
    SampleRateAdapter codec(nullptr, 0, true, 2);
    double peak = 0;
    int second = 0;
    EXPECT_EQ(codec.GetPeakMeter(), nullptr);
    codec.SetMeters(&peak, &second);
    EXPECT_EQ(codec.GetPeakMeter(), nullptr) << "the adapter hands the meters to its inner codec";
    // A codec that does the coding itself keeps the two pointers it was given, in contrast to the
    // adapter above.
    CoreAudioCodec g711(CoreAudioCodec::kALaw, true, 8000, 1);
    g711.SetMeters(&peak, &second);
    EXPECT_EQ(g711.GetPeakMeter(), &peak);
    EXPECT_EQ(g711.GetSecondMeter(), &second);
}

TEST(SampleRateAdapter, AtEqualRatesPassesTheLeftChannelThroughAndWrapsItsPosition)
{
    WavTest::RateScope rate(48000);
    SampleRateAdapter encoder(nullptr, 48000, true, 2);
    const std::vector<int16_t> stereo = {1, -1, 2, -2, 3, -3, 4, -4};
    // The 99s show any write beyond the four frames produced.
    std::vector<int16_t> mono(8, 99);
    EXPECT_EQ(encoder.Process(stereo.data(), 4, mono.data(), 8), 4u);
    EXPECT_EQ(mono, (std::vector<int16_t> {1, 2, 3, 4, 99, 99, 99, 99}));
    EXPECT_EQ(encoder.Process(stereo.data(), 4, mono.data(), 2), 2u) << "at most the capacity";
    // The position counts frames handed in, not frames written: 4 + 4 = 8, although the second
    // call wrote only 2.
    EXPECT_EQ(encoder.GetPosition(), 8u);

    SampleRateAdapter decoder(nullptr, 48000, false, 2);
    std::vector<int16_t> out(8, 0);
    // Input and capacity are both counted in frames, so a capacity of 4 fills all 8 samples. The
    // left sample goes to both output channels and the right input is ignored.
    EXPECT_EQ(decoder.Process(stereo.data(), 4, out.data(), 4), 4u);
    EXPECT_EQ(out, (std::vector<int16_t> {1, 1, 2, 2, 3, 3, 4, 4}));

    // The running position wraps to 0 when it would pass 0x7FFFFFFF; only the frames that fit
    // the output are read.
    SampleRateAdapter wrapping(nullptr, 48000, true, 2);
    // The frame count is far larger than the buffer; the call relies on the capacity of 2 to limit
    // what is read.
    EXPECT_EQ(wrapping.Process(stereo.data(), 0x7FFFFFFE, mono.data(), 2), 2u);
    EXPECT_EQ(wrapping.GetPosition(), 0x7FFFFFFEu);
    wrapping.Process(stereo.data(), 1, mono.data(), 1);
    EXPECT_EQ(wrapping.GetPosition(), 0x7FFFFFFFu);
    // 0x7FFFFFFF itself is still a valid position. One frame more restarts at 0, with no remainder
    // carried over.
    wrapping.Process(stereo.data(), 1, mono.data(), 1);
    EXPECT_EQ(wrapping.GetPosition(), 0u);
}

TEST(SampleRateAdapter, WithoutAConverterDifferentRatesGiveNothing)
{
    WavTest::RateScope rate(44100);
    const CodecHooks saved = GetCodecHooks();
    // The hook is cleared before the adapter is built, so the result is the same whether a
    // converter is requested at construction or on first use.
    GetCodecHooks().CreateResampler = nullptr;
    SampleRateAdapter encoder(nullptr, 8000, true, 1);
    std::vector<int16_t> stereo(2 * 441, 100), mono(441);
    // The output has ample room, so the 0 comes from the missing converter: samples are not passed
    // on at the wrong rate.
    EXPECT_EQ(encoder.Process(stereo.data(), 441, mono.data(), 441), 0u);
    GetCodecHooks() = saved;
}
