// The wave format record and its defaults.
#include "AudioFiles/Wave/WaveFormat.h"
#include <gtest/gtest.h>

// Checks how the setters of the format record depend on each other. Setting the tag overwrites the
// other fields with that tag's defaults, so it comes first; channels and rate follow, and the bits
// then derive block size and byte rate from them. The extra size starts at 0x1234 to show that the
// tag clears it.
TEST(WaveFormat, SetFormatTagAppliesTheDefaultsOfEachTag)
{
    const struct {
        uint16_t tag, channels;
        uint32_t rate, bytesPerSecond;
        uint16_t align, bits;
    } cases[] = {
        { 1, 1, 44100, 88200, 2, 16 },
        { 6, 1, 8000, 8000, 1, 8 },
        { 7, 1, 8000, 8000, 1, 8 },
        { 101, 1, 8000, 8000, 1, 8 },
        { 0x50, 0, 90000, 0, 1, 0 },
        { 3, 1, 0, 0, 0, 0 },
    };
    for (const auto& c : cases) {
        WaveFormat format;
        format.extraSize = 0x1234;
        format.SetFormatTag(c.tag);
        EXPECT_EQ(format.formatTag, c.tag);
        EXPECT_EQ(format.channels, c.channels) << c.tag;
        EXPECT_EQ(format.samplesPerSec, c.rate) << c.tag;
        EXPECT_EQ(format.avgBytesPerSec, c.bytesPerSecond) << c.tag;
        EXPECT_EQ(format.blockAlign, c.align) << c.tag;
        EXPECT_EQ(format.bitsPerSample, c.bits) << c.tag;
        EXPECT_EQ(format.extraSize, 0) << c.tag;
    }
}

TEST(WaveFormat, BitsDeriveAlignAndBytesPerSecondFromWhatIsSetBefore)
{
    WaveFormat format;
    format.SetFormatTag(1);
    format.SetChannels(2);
    format.SetSampleRate(48000);
    format.SetBitsPerSample(24);
    // 2 channels * 24 bits / 8 = 6 bytes a frame, and 6 * 48000 = 288000 a second.
    EXPECT_EQ(format.blockAlign, 6);
    EXPECT_EQ(format.avgBytesPerSec, 288000u);

    WaveFormat early;
    early.SetFormatTag(1);
    early.SetChannels(2);
    early.SetBitsPerSample(24);
    early.SetSampleRate(48000);
    // A rate set after the bits does not correct the byte rate, which keeps the 44100 that tag 1
    // brought along.
    EXPECT_EQ(early.avgBytesPerSec, 6u * 44100);

    WaveFormat mpeg;
    mpeg.SetFormatTag(0x50);
    mpeg.SetBitsPerSample(16); // no channels: only the bits change
    EXPECT_EQ(mpeg.blockAlign, 1);
    EXPECT_EQ(mpeg.bitsPerSample, 16);
    mpeg.SetBitRate(128000);
    // The bit rate sets the byte rate directly: 128000 / 8.
    EXPECT_EQ(mpeg.avgBytesPerSec, 16000u);
}
