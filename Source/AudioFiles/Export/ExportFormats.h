// ExportFormats: the program's one list of export formats, each with its encoder presets. Built
// on the first query from the fixed table of formats and their built-in presets, then the
// user's labels, overrides and custom presets ("Custom1" to "Custom10") of the "Encoders"
// settings group, read once. Applying a preset fills the format's WaveFormat, whose last field
// carries the export flags; an export request points at that WaveFormat, which stays valid
// until the list is destroyed. UI thread only; the list must not change while an export runs.
#pragma once

#include "AudioFiles/Export/ExportFormat.h"
#include "Foundation/Text/UString.h"

#include <cstdint>
#include <memory>
#include <vector>

// The export flags in the last field of WaveFormat (and the low 16 bits of a preset's flags).
namespace ExportFlags {
constexpr uint16_t kVideo = 0x80;
constexpr uint16_t k16Bit = 0x100;
constexpr uint16_t k24Bit = 0x200;
constexpr uint16_t kCart = 0x400; // WAV: a cart chunk
constexpr uint16_t kScot = 0x800; // WAV: a scot chunk
constexpr uint16_t kHighEfficiency = 0x800; // AAC and video: HE-AAC
constexpr uint16_t kBroadcastWave = 0x1000; // WAV: a bext chunk, and with it a cart chunk
constexpr uint16_t kJointStereo = 0x2000;
constexpr uint16_t kVariableRate = 0x4000;
constexpr uint16_t kAverageRate = 0x8000;
} // namespace ExportFlags

// Sets each named flag ("BWF", "JS", "VBR", "ABR", "HE", "16bps", "24bps") whose name occurs in
// the text and clears it otherwise; other bits stay.
void ParsePresetFlags(const UString& text, uint32_t& flags);
// The names of the named flags that are set, in table order, joined by ", ".
UString PresetFlagsToString(uint32_t flags);

// The process-wide 24-bit default of WAV, AIFF and FLAC presets without a bit depth of their
// own ("Audio"/"Defaults"/"Default24bit"). Until the start-up or the preferences set it, the
// first read takes it from the settings.
bool IsDefault24Bit();
void SetDefault24Bit(bool on);
// The stored setting itself, for the start-up and the preferences to set the value from.
bool ReadStoredDefault24Bit();
// "Default32bit" of "Audio"/"Defaults": new recordings store 32-bit samples, above the 24-bit
// default (off). Set by the start-up and the preferences; read on the UI thread.
bool& Default32Bit();

class ExportFormats {
public:
    // Format ids (the low 16 bits are the wave format tag).
    static constexpr uint32_t kWav = 1;
    static constexpr uint32_t kMpeg = 0x50; // "MP2WAV", "MP2" and "PRX"
    static constexpr uint32_t kMp3 = 0x55;
    static constexpr uint32_t kAac = 0xAAC0;
    static constexpr uint32_t kAlac = 0x6C61;
    static constexpr uint32_t kAiff = 0xA1FF;
    static constexpr uint32_t kFlac = 0xF1AC;
    static constexpr uint32_t kOpus = 0x704F;
    static constexpr uint32_t kVideoId = 0x1AAC0;

    // The list, made empty on the first call.
    static ExportFormats* Get();
    // Deletes the list (at shutdown, and by tests to read the settings again).
    static void Destroy();

    // The formats without the hidden ones at the end, and without the video formats unless
    // asked: 9, or 11 with video.
    uint32_t GetCount(bool withVideo);
    // False outside the list. The filter is the named preset's own when it has one.
    bool GetFormat(int index, UString& label, UString& filter, const UString& presetLabel = UString());
    UString GetKey(int index);
    // The preset labels in order and the selected preset (0 when none was selected yet).
    bool GetPresets(int index, UStringArray& labels, int32_t& selection);
    // Selects and applies the preset; its short description, empty for an invalid index.
    UString DescribePreset(int index, int preset);
    // Fills the format's wave format from the preset; the bit rate in bits per second, -2 for an
    // invalid format, -3 for an invalid preset.
    int32_t ApplyPreset(int index, int preset);
    // Applies the preset and hands out the format's wave format.
    bool GetWaveFormat(int index, int preset, WaveFormat** format);
    // The first format whose label, settings label or key is the name; -1 when none.
    int32_t FindFormat(const UString& name);
    // The first format whose file filter names the extension (compared in lower case, without
    // the dot; "aiff" counts as "aif"), video formats only when asked; -1 when no format writes
    // such files.
    int32_t FindFormatForExtension(const UString& extension, bool withVideo);
    // The format by name and the preset by label (else the selected one), applied.
    bool FindWaveFormat(const UString& formatName, const UString& presetLabel, WaveFormat** format);
    // The preset's loudness target in LUFS; 0 when it has none or is invalid.
    double GetNormalization(int index, int preset);
    // Bytes of an export of the length: -1 for a video format, -2 outside the list (which this
    // does not build), -3 for an invalid preset.
    int64_t EstimateSize(int index, int preset, int lengthMs);
    static bool IsCustomPreset(const EncoderPreset* preset);

    // The format at index (the hidden ones included), or null.
    ExportFormat* GetExportFormat(int index);
    size_t GetTotalCount() const { return m_formats.size(); }

    uint32_t m_defaultFormat = 0;
    uint32_t m_selectionFormat = 0;
    // Second copies that the export file dialog starts from; set together with the first.
    uint32_t m_defaultFormatCopy = 0;
    uint32_t m_selectionFormatCopy = 0;
    uint32_t m_hiddenAtEnd = 0;
    int32_t m_videoFormats = 0;

private:
    ExportFormats() = default;
    // Builds the list when it is empty.
    void EnsureLoaded();
    void Load();
    void LoadSettings(ExportFormat& format);

    std::vector<std::unique_ptr<ExportFormat>> m_formats;
};

// The flags word of a wave format.
inline uint16_t GetExportFlags(const WaveFormat& format) { return format.extraSize; }
