#include "AudioFiles/Export/ExportFormats.h"

#include "ObjectModel/Data/Config.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test reads the list afresh from settings of its own.
class ExportFormatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        N::Config::ReleaseAll();
        ExportFormats::Destroy();
        SetDefault24Bit(false);
    }
    void TearDown() override
    {
        ExportFormats::Destroy();
        N::Config::ReleaseAll();
        SetDefault24Bit(false);
    }
    // A value of the "Encoders" settings group: path of up to two more groups, then the name.
    static void Set(const char* format, const char* preset, const char* name, const N::Property& value)
    {
        N::Config* config = N::Config::Get(true);
        N::Element* group = preset ? config->GetGroup(UString("Encoders"), UString(format), UString(preset))
            : format               ? config->GetGroup(UString("Encoders"), UString(format))
                                   : config->GetGroup(UString("Encoders"), UString());
        ASSERT_TRUE(group);
        group->SetValue(UString(name), &value);
    }
    static ExportFormats& Formats() { return *ExportFormats::Get(); }

    TempDir home;
    ScopedEnv dataHome { "XDG_DATA_HOME", home.Path().c_str() };
    ScopedEnv machine { "XDG_DATA_DIRS", home.File("machine").c_str() };
};

std::string S(const UString& text) { return text.c_str(); }

int Index(const char* key) { return ExportFormats::Get()->FindFormat(UString(key)); }

} // namespace

TEST_F(ExportFormatsTest, TheTableInOrderWithHiddenAndVideoFormats)
{
    EXPECT_EQ(Formats().GetCount(false), 9u);
    EXPECT_EQ(Formats().GetCount(true), 11u);
    const struct {
        int index;
        const char* key;
        const char* label;
        const char* filter;
        uint32_t id;
        int presets;
        int selected;
    } rows[] = {
        { 0, "WAV", "Wave file", "*.wav", 1, 2, 0 },
        { 1, "MP3", "MP3 file", "*.mp3", 0x55, 3, 1 },
        { 2, "MP2WAV", "MP2 File", "*.wav", 0x50, 2, 0 },
        { 3, "MP2", "MP2 File", "*.mp2", 0x50, 2, 0 },
        { 4, "AAC", "AAC file", "*.m4a", 0xAAC0, 4, 1 },
        { 5, "ALAC", "Apple Lossless file", "*.m4a", 0x6C61, 2, 0 },
        { 6, "AIFF", "Audio Interchange File", "*.aif", 0xA1FF, 2, 0 },
        { 7, "FLAC", "FLAC file", "*.flac", 0xF1AC, 2, 0 },
        { 8, "OPUS", "OPUS file", "*.opus", 0x704F, 3, 0 },
        { 9, "Video", "Video file", "*.mp4", 0x1AAC0, 2, 0 },
        { 10, "Video", "Video file", "*.mov", 0x1AAC0, 2, 0 },
        { 11, "PRX", "PRX file", "*.mp2", 0x50, 2, 0 },
    };
    for (const auto& row : rows) {
        UString label, filter;
        ASSERT_TRUE(Formats().GetFormat(row.index, label, filter)) << row.index;
        EXPECT_EQ(S(Formats().GetKey(row.index)), row.key);
        EXPECT_EQ(S(label), row.label) << row.key;
        EXPECT_EQ(S(filter), row.filter) << row.key;
        ExportFormat* format = Formats().GetExportFormat(row.index);
        EXPECT_EQ(format->m_id, row.id) << row.key;
        EXPECT_EQ(format->m_waveFormat.formatTag, uint16_t(row.id)) << row.key;
        EXPECT_EQ(format->IsVideo(), row.id == 0x1AAC0) << row.key;
        UStringArray labels;
        int32_t selection = -5;
        EXPECT_TRUE(Formats().GetPresets(row.index, labels, selection));
        EXPECT_EQ(int(labels.GetCount()), row.presets) << row.key;
        EXPECT_EQ(selection, row.selected) << row.key;
    }
    EXPECT_EQ(S(Formats().GetKey(12)), "");
    UString label, filter;
    EXPECT_FALSE(Formats().GetFormat(12, label, filter));
    UStringArray labels;
    int32_t selection = 0;
    EXPECT_FALSE(Formats().GetPresets(-1, labels, selection));
    EXPECT_EQ(selection, -1);
    EXPECT_EQ(Index("PRX"), 11);
    EXPECT_EQ(Index("Video"), 9);
    EXPECT_EQ(Index("MP2 File"), 2);
    EXPECT_EQ(Index(""), -1);
    EXPECT_EQ(Index("wav"), -1);
    // The video presets carry the video flag; the "NPR One" preset exports to MP4.
    WaveFormat* wave = nullptr;
    ASSERT_TRUE(Formats().GetWaveFormat(10, 1, &wave));
    EXPECT_EQ(GetExportFlags(*wave), ExportFlags::kVideo);
    EXPECT_EQ(wave->formatTag, 0xAAC0);
    ASSERT_TRUE(Formats().GetFormat(4, label, filter, UString("NPR One")));
    EXPECT_EQ(S(filter), "*.mp4");
    EncoderPreset copy(*Formats().GetExportFormat(4)->GetPreset(3));
    EXPECT_EQ(S(copy.m_filter), "");
    EXPECT_EQ(S(copy.GetKey()), "NPR");
}

TEST_F(ExportFormatsTest, DescriptionsAndEstimates)
{
    Set("AAC", "NPR", "Normalization", N::Property(-20));
    const struct {
        const char* key;
        int preset;
        const char* text;
        int32_t bitRate;
    } cases[] = {
        { "MP3", 1, "Stereo, 128kbps", 128000 },
        { "MP3", 2, "Mono, 64kbps", 64000 },
        { "WAV", 0, "1411kbps", 1411200 },
        { "AIFF", 1, "705kbps", 705600 },
        { "OPUS", 0, "Stereo, 96kbps, 48000 Hz", 96000 },
        { "FLAC", 0, "", 846720 },
        { "ALAC", 1, "", 352800 },
        { "AAC", 3, "Stereo, 64kbps, 44100 Hz, -20 LUFS", 64000 },
        { "MP2WAV", 0, "384kbps", 384000 },
        { "MP2WAV", 1, "192kbps", 192000 },
        { "MP2", 0, "256kbps", 256000 },
        { "PRX", 1, "128kbps, 44100 Hz", 128000 },
        { "Video", 1, "Stereo, 96kbps", 96000 },
    };
    for (const auto& c : cases) {
        const int index = Index(c.key);
        EXPECT_EQ(S(Formats().DescribePreset(index, c.preset)), c.text) << c.key << " " << c.preset;
        EXPECT_EQ(Formats().GetExportFormat(index)->m_selectedPreset, c.preset) << c.key;
        EXPECT_EQ(Formats().ApplyPreset(index, c.preset), c.bitRate) << c.key << " " << c.preset;
    }
    EXPECT_EQ(Formats().GetNormalization(4, 3), -20.0);
    EXPECT_EQ(Formats().GetNormalization(4, 4), 0.0);
    EXPECT_EQ(Formats().GetNormalization(-1, 0), 0.0);
    EXPECT_EQ(S(Formats().DescribePreset(1, 3)), "");
    EXPECT_EQ(S(Formats().DescribePreset(20, 0)), "");
    EXPECT_EQ(Formats().ApplyPreset(20, 0), -2);
    EXPECT_EQ(Formats().ApplyPreset(1, 3), -3);
    WaveFormat* wave = nullptr;
    EXPECT_FALSE(Formats().GetWaveFormat(1, -1, &wave));

    // The wave format of the MP2WAV stereo preset: broadcast wave, 384 kbit/s.
    ASSERT_TRUE(Formats().GetWaveFormat(2, 0, &wave));
    EXPECT_EQ(GetExportFlags(*wave), ExportFlags::kBroadcastWave);
    EXPECT_EQ(wave->avgBytesPerSec, 48000u);
    EXPECT_EQ(wave->channels, 2);
    EXPECT_EQ(wave->samplesPerSec, 44100u);

    const struct {
        int index;
        int preset;
        int ms;
        int64_t bytes;
    } sizes[] = {
        { 1, 1, 60000, 1025536 }, // 128000 x 60000 / 8000 + 65536
        { 0, 0, 0, 1024 },
        { 0, 0, 1000, 176400 },
        { 3, 1, 1, 1024 + 65536 },
        { 9, 0, 1000, -1 },
        { 11, 0, 1000, 65536 + 32000 },
        { 12, 0, 1000, -2 },
        { -1, 0, 1000, -2 },
        { 0, 5, 1000, -3 },
    };
    for (const auto& s : sizes)
        EXPECT_EQ(Formats().EstimateSize(s.index, s.preset, s.ms), s.bytes) << s.index << " " << s.preset;
}

TEST_F(ExportFormatsTest, EstimatingBuildsNoList)
{
    EXPECT_EQ(Formats().EstimateSize(0, 0, 1000), -2);
    EXPECT_EQ(Formats().GetTotalCount(), 0u);
}

TEST_F(ExportFormatsTest, BitDepthFromTheFlagsElseTheProcessDefault)
{
    Set("WAV", "Mono", "Flags", N::Property(UString("16bps")));
    Set("FLAC", "Stereo", "Flags", N::Property(UString("24bps")));
    SetDefault24Bit(true);
    EXPECT_TRUE(IsDefault24Bit());
    const struct {
        const char* key;
        int preset;
        uint16_t bits;
        int32_t bitRate;
    } cases[] = {
        { "WAV", 0, 24, 2116800 },
        { "WAV", 1, 16, 705600 },
        { "AIFF", 0, 24, 2116800 },
        { "FLAC", 0, 24, 1270080 },
        { "ALAC", 0, 16, 705600 },
        { "MP3", 0, 16, 192000 },
    };
    for (const auto& c : cases) {
        const int index = Index(c.key);
        EXPECT_EQ(Formats().ApplyPreset(index, c.preset), c.bitRate) << c.key;
        EXPECT_EQ(Formats().GetExportFormat(index)->m_waveFormat.bitsPerSample, c.bits) << c.key;
    }
    SetDefault24Bit(false);
    EXPECT_EQ(Formats().ApplyPreset(0, 0), 1411200);
}

TEST_F(ExportFormatsTest, SettingsLabelsOverridesAndCustomPresets)
{
    Set(nullptr, nullptr, "Default", N::Property(UString("MP3")));
    Set(nullptr, nullptr, "Selection", N::Property(UString("FLAC")));
    Set("WAV", nullptr, "Name", N::Property(UString("Broadcast WAV")));
    Set("WAV", "Stereo", "Flags", N::Property(UString("BWF")));
    Set("WAV", "Stereo", "Name", N::Property(UString("Two channels")));
    // Only the third custom slot, and an eleventh that is never read.
    Set("MP3", nullptr, "Default", N::Property(UString("Custom3")));
    Set("MP3", "Custom3", "Name", N::Property(UString("Podcast")));
    Set("MP3", "Custom3", "Bitrate", N::Property(96000));
    Set("MP3", "Custom3", "Channels", N::Property(1));
    Set("MP3", "Custom3", "Flags", N::Property(UString("JS, VBR")));
    Set("MP3", "Custom11", "Name", N::Property(UString("Never")));
    Set("MP3", "High", "Bitrate", N::Property(320000));
    Set("MP3", "High", "Samplerate", N::Property(0));
    Set("MP3", "Low", "Samplerate", N::Property(22050));
    Set("OPUS", "Med", "Channels", N::Property(1));
    Set("AAC", "NPR", "Bitrate", N::Property(64000));

    EXPECT_EQ(Formats().GetCount(false), 9u);
    EXPECT_EQ(Formats().m_defaultFormat, 1u);
    EXPECT_EQ(Formats().m_defaultFormatCopy, 1u);
    EXPECT_EQ(Formats().m_selectionFormat, 7u);
    EXPECT_EQ(Formats().m_selectionFormatCopy, 7u);
    EXPECT_EQ(Index("Broadcast WAV"), 0);
    EXPECT_EQ(Index("Wave file"), 0);
    UString label, filter;
    Formats().GetFormat(0, label, filter);
    EXPECT_EQ(S(label), "Broadcast WAV");

    ExportFormat* wav = Formats().GetExportFormat(0);
    EXPECT_EQ(S(wav->GetPreset(0)->GetLabel()), "Two channels");
    EXPECT_EQ(wav->GetPreset(0)->m_flags, ExportFlags::kBroadcastWave);

    UStringArray labels;
    int32_t selection = -1;
    ASSERT_TRUE(Formats().GetPresets(1, labels, selection));
    ASSERT_EQ(labels.GetCount(), 4u);
    EXPECT_EQ(S(labels[3]), "Podcast");
    EXPECT_EQ(selection, 3);
    ExportFormat* mp3 = Formats().GetExportFormat(1);
    EXPECT_EQ(mp3->m_defaultPreset, 3);
    const EncoderPreset* custom = mp3->GetPreset(3);
    EXPECT_EQ(S(custom->m_name), "Custom3");
    EXPECT_EQ(custom->m_bitRate, 96000u);
    EXPECT_FALSE(custom->m_stereo);
    EXPECT_EQ(custom->m_flags, uint32_t(ExportFlags::kJointStereo | ExportFlags::kVariableRate));
    EXPECT_TRUE(ExportFormats::IsCustomPreset(custom));
    EXPECT_FALSE(ExportFormats::IsCustomPreset(mp3->GetPreset(0)));
    EXPECT_EQ(S(Formats().DescribePreset(1, 3)), "Mono, 96kbps");
    EXPECT_EQ(mp3->GetPreset(0)->m_bitRate, 320000u);
    EXPECT_EQ(mp3->GetPreset(2)->m_sampleRate, 22050u);
    EXPECT_EQ(S(Formats().DescribePreset(1, 2)), "Mono, 64kbps, 22050 Hz");
    EXPECT_FALSE(Formats().GetExportFormat(8)->GetPreset(1)->m_stereo);
    // A user's "NPR" group without the setting hides the machine's: the built-in target of
    // "NPR One" is replaced by none.
    EXPECT_EQ(Formats().GetNormalization(4, 3), 0.0);

    WaveFormat* wave = nullptr;
    ASSERT_TRUE(Formats().FindWaveFormat(UString("MP3"), UString("Podcast"), &wave));
    EXPECT_EQ(wave->channels, 1);
    EXPECT_EQ(wave->avgBytesPerSec, 12000u);
    ASSERT_TRUE(Formats().FindWaveFormat(UString("OPUS file"), UString("no such preset"), &wave));
    EXPECT_EQ(wave->samplesPerSec, 48000u) << "the selected preset";
    EXPECT_EQ(wave->avgBytesPerSec, 12000u);
    EXPECT_FALSE(Formats().FindWaveFormat(UString("OGG"), UString(), &wave));
}

TEST(PresetFlags, ParsedBySubstringAndPrintedInTableOrder)
{
    uint32_t flags = 0xFFFFFFFF;
    ParsePresetFlags(UString("BWF"), flags);
    EXPECT_EQ(flags & 0xFF00, uint32_t(ExportFlags::kBroadcastWave | ExportFlags::kCart));
    EXPECT_EQ(flags & 0xFFFF00FF, 0xFFFF00FFu) << "bits outside the table stay";
    const struct {
        const char* text;
        uint32_t flags;
        const char* printed;
    } cases[] = {
        { "", 0, "" },
        { "JS", 0x2000, "JS" },
        { "BWF, JS", 0x3000, "BWF, JS" },
        { "24bps,HE,ABR", 0x8A00, "ABR, HE, 24bps" },
        { "VBR 16bps", 0x4100, "VBR, 16bps" },
        { "js", 0, "" },
        { "HEJSBWF", 0x3800, "BWF, JS, HE" },
    };
    for (const auto& c : cases) {
        uint32_t parsed = 0;
        ParsePresetFlags(UString(c.text), parsed);
        EXPECT_EQ(parsed, c.flags) << c.text;
        EXPECT_EQ(S(PresetFlagsToString(parsed)), c.printed) << c.text;
    }
    EXPECT_EQ(S(PresetFlagsToString(0x80 | 0x400)), "");
}

TEST_F(ExportFormatsTest, NprOneKeepsItsTargetFromTheMachineSettingsOnAFreshInstall)
{
    // No user settings at all: the machine-wide layer the program ships gives the target.
    EXPECT_EQ(Formats().GetNormalization(4, 3), -20.0);
    EXPECT_EQ(S(Formats().DescribePreset(4, 3)), "Stereo, 64kbps, 44100 Hz, -20 LUFS");
    EXPECT_EQ(Formats().GetNormalization(4, 1), 0.0);
}
