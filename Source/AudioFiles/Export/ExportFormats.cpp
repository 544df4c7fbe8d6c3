/*
 * Keeps the list of export formats with their presets and turns a chosen pair into the WaveFormat
 * of an export. EnsureLoaded fills the list on first use: Load creates the entries in a fixed
 * order and lays the stored settings over them. Searches by name or extension give an index into
 * that list, and ApplyPreset writes a preset into the format's single WaveFormat, which
 * GetWaveFormat hands out by pointer. The presets of a format share it, so DescribePreset or
 * EstimateSize with another preset changes what an earlier pointer shows.
 */
#include "AudioFiles/Export/ExportFormats.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "ObjectModel/Data/Config.h"

#include <wx/tokenzr.h>

#include <algorithm>
#include <atomic>

namespace {

struct NamedFlag {
    const char* name;
    uint32_t bit;
};
// The order of parsing and printing.
constexpr NamedFlag kNamedFlags[] = {
    { "BWF", ExportFlags::kBroadcastWave },
    { "JS", ExportFlags::kJointStereo },
    { "VBR", ExportFlags::kVariableRate },
    { "ABR", ExportFlags::kAverageRate },
    { "HE", ExportFlags::kHighEfficiency },
    { "16bps", ExportFlags::k16Bit },
    { "24bps", ExportFlags::k24Bit },
};

// -1 until the start-up or the preferences set it.
std::atomic<int> g_default24Bit { -1 };

// Returned by reference so that Get can fill the same pointer that Destroy resets to null.
ExportFormats*& Instance()
{
    static ExportFormats* formats = nullptr;
    return formats;
}

N::Element* FindSettings(
    const UString& first, const UString& second = UString(), const UString& third = UString())
{
    N::Config* config = N::Config::Get(true);
    return config ? config->FindElement(first, second, third) : nullptr;
}

UString SettingText(const N::Element* group, const char* name)
{
    return N::Property::ToString(N::Element::GetValue(group, UString(name)));
}

} // namespace

// Text that lacks a name clears its bit, while bits that no table entry covers keep their value.
// "VBR, HE" therefore sets those two and drops a built-in kJointStereo. Names are found as
// substrings, so the separator does not matter.
void ParsePresetFlags(const UString& text, uint32_t& flags)
{
    for (const NamedFlag& flag : kNamedFlags) {
        if (text.Find(flag.name) >= 0)
            flags |= flag.bit;
        else
            flags &= ~flag.bit;
    }
}

UString PresetFlagsToString(uint32_t flags)
{
    UString text;
    for (const NamedFlag& flag : kNamedFlags) {
        // The whole mask is compared, so a flag of several bits would need all of them set.
        if ((flags & flag.bit) != flag.bit)
            continue;
        if (!text.IsEmpty())
            text += ", ";
        text += flag.name;
    }
    return text;
}

bool ReadStoredDefault24Bit()
{
    const N::Element* defaults = FindSettings(UString("Audio"), UString("Defaults"));
    return N::Property::ToBool(N::Element::GetValue(defaults, UString("Default24bit")));
}

bool IsDefault24Bit()
{
    int value = g_default24Bit.load();
    if (value < 0) {
        value = ReadStoredDefault24Bit() ? 1 : 0;
        // The value is stored only while the cache still holds -1. If SetDefault24Bit got in
        // between, the exchange fails and loads the newer value into expected, which then wins
        // over the setting just read.
        int expected = -1;
        if (!g_default24Bit.compare_exchange_strong(expected, value))
            value = expected;
    }
    return value == 1;
}

void SetDefault24Bit(bool on) { g_default24Bit = on ? 1 : 0; }

bool& Default32Bit()
{
    static bool on = false;
    return on;
}

// The list lives until Destroy; a Get after that creates a new one.
ExportFormats* ExportFormats::Get()
{
    ExportFormats*& formats = Instance();
    if (!formats)
        formats = new ExportFormats();
    return formats;
}

void ExportFormats::Destroy()
{
    // Forgotten first, so that nothing reaches a list being deleted.
    ExportFormats* formats = Instance();
    Instance() = nullptr;
    delete formats;
}

// Load appends without clearing, so this check also keeps the entries from being added twice.
void ExportFormats::EnsureLoaded()
{
    if (m_formats.empty())
        Load();
}

void ExportFormats::Load()
{
    struct Row {
        const char* key;
        const char* label;
        const char* filter;
        uint32_t id;
    };
    // The row order fixes each format's index: EstimateSize relies on "WAV" being 0 and GetCount
    // on "PRX" being last. Searches return the first match, so the extension "mp2" finds "MP2" and
    // not "PRX".
    static const Row kTable[] = {
        { "WAV", "Wave file", "*.wav", kWav },
        { "MP3", "MP3 file", "*.mp3", kMp3 },
        { "MP2WAV", "MP2 File", "*.wav", kMpeg },
        { "MP2", "MP2 File", "*.mp2", kMpeg },
        { "AAC", "AAC file", "*.m4a", kAac },
        { "ALAC", "Apple Lossless file", "*.m4a", kAlac },
        { "AIFF", "Audio Interchange File", "*.aif", kAiff },
        { "FLAC", "FLAC file", "*.flac", kFlac },
        { "OPUS", "OPUS file", "*.opus", kOpus },
        { "Video", "Video file", "*.mp4", kVideoId },
        { "Video", "Video file", "*.mov", kVideoId },
        { "PRX", "PRX file", "*.mp2", kMpeg },
    };
    for (const Row& row : kTable) {
        auto format = std::make_unique<ExportFormat>(
            row.id, UString(row.key), UString(row.label), UString(row.filter));
        if (row.id == kVideoId)
            format->m_formatFlags |= ExportFormat::kVideo;
        m_formats.push_back(std::move(format));
    }
    // Both counts must match the table. The video rows stand directly before the hidden last row,
    // so GetCount can drop them by shortening the range: twelve rows give 11, or 9 without video.
    m_videoFormats = 2;
    m_hiddenAtEnd = 1;

    const N::Element* encoders = FindSettings(UString("Encoders"));
    const UString defaultKey = SettingText(encoders, "Default");
    const UString selectionKey = SettingText(encoders, "Selection");
    for (size_t i = 0; i < m_formats.size(); ++i) {
        ExportFormat& format = *m_formats[i];
        // The built-in presets must exist first, because LoadSettings uses their number to tell
        // overrides from custom slots.
        format.AddDefaultPresets();
        LoadSettings(format);
        // The two "Video" rows share a key, so the later one, "*.mov", wins when it is stored.
        if (!format.m_key.IsEmpty() && format.m_key == defaultKey)
            m_defaultFormat = m_defaultFormatCopy = uint32_t(i);
        if (!format.m_key.IsEmpty() && format.m_key == selectionKey)
            m_selectionFormat = m_selectionFormatCopy = uint32_t(i);
    }
}

void ExportFormats::LoadSettings(ExportFormat& format)
{
    const UString name = SettingText(FindSettings(UString("Encoders"), format.m_key), "Name");
    if (!name.IsEmpty())
        format.m_settingsLabel = name;
    const UString defaultPreset = SettingText(FindSettings(UString("Encoders"), format.m_key), "Default");

    const int builtIn = format.GetPresetCount();
    // The slots after the built-in presets stand for ten custom groups. With three built-in
    // presets, slot 3 reads "Custom1" and slot 12 "Custom10".
    for (int slot = 0; slot < builtIn + 10; ++slot) {
        EncoderPreset* preset = nullptr;
        int presetIndex = slot;
        UString key;
        if (slot < builtIn) {
            preset = format.GetPreset(slot);
            key = preset->GetKey();
        } else {
            key = UString::Format("Custom%d", slot - builtIn + 1);
        }
        const N::Element* values = FindSettings(UString("Encoders"), format.m_key, key);
        const UString label = SettingText(values, "Name");
        if (!preset) {
            // A custom preset exists only when its group has a name, so gaps in the numbering are
            // allowed.
            if (label.IsEmpty())
                continue;
            format.m_presets.push_back(std::make_unique<EncoderPreset>(key, true, 256, 0, 0));
            preset = format.m_presets.back().get();
            presetIndex = format.GetPresetCount() - 1;
        }
        if (!label.IsEmpty())
            preset->m_label = label;

        if (const int bitRate = N::Property::ToInt(N::Element::GetValue(values, UString("Bitrate")));
            bitRate != 0)
            preset->m_bitRate = uint32_t(bitRate);
        // Here 0 is a real value, the session rate, so the presence of the property decides;
        // negative numbers become 0.
        if (const N::Property* rate = N::Element::GetValue(values, UString("Samplerate")))
            preset->m_sampleRate = uint32_t(std::max(N::Property::ToInt(rate), 0));
        // Any nonzero count other than 2 makes the preset mono; 0 keeps its layout.
        if (const int channels = N::Property::ToInt(N::Element::GetValue(values, UString("Channels")));
            channels != 0)
            preset->m_stereo = channels == 2;
        if (const N::Property* flags = N::Element::GetValue(values, UString("Flags")))
            ParsePresetFlags(N::Property::ToString(flags), preset->m_flags);
        preset->m_normalization = N::Property::ToInt(N::Element::GetValue(values, UString("Normalization")));

        // The preset's own place in the list, not its slot: skipped custom slots hold no preset.
        if (!defaultPreset.IsEmpty() && preset->m_name == defaultPreset)
            format.m_defaultPreset = format.m_selectedPreset = presetIndex;
    }
}

// The index is checked against the whole list and not GetCount, so the hidden "PRX" entry at index
// 11 can still be reached.
ExportFormat* ExportFormats::GetExportFormat(int index)
{
    EnsureLoaded();
    return index >= 0 && size_t(index) < m_formats.size() ? m_formats[size_t(index)].get() : nullptr;
}

uint32_t ExportFormats::GetCount(bool withVideo)
{
    EnsureLoaded();
    // Signed, so that the subtractions can go below zero and be clamped.
    int64_t count = int64_t(m_formats.size()) - int64_t(m_hiddenAtEnd);
    if (!withVideo)
        count -= m_videoFormats;
    return uint32_t(std::max<int64_t>(count, 0));
}

bool ExportFormats::GetFormat(int index, UString& label, UString& filter, const UString& presetLabel)
{
    ExportFormat* format = GetExportFormat(index);
    if (!format)
        return false;
    label = format->GetLabel();
    filter = format->m_filter;
    // A preset's own filter beats the format's: "AAC" gives "*.m4a", but "*.mp4" with its "NPR
    // One" preset.
    if (!presetLabel.IsEmpty())
        for (const auto& preset : format->m_presets)
            if (preset->GetLabel() == presetLabel && !preset->m_filter.IsEmpty()) {
                filter = preset->m_filter;
                break;
            }
    return true;
}

UString ExportFormats::GetKey(int index)
{
    ExportFormat* format = GetExportFormat(index);
    return format ? format->m_key : UString();
}

bool ExportFormats::GetPresets(int index, UStringArray& labels, int32_t& selection)
{
    labels.Clear();
    selection = -1;
    ExportFormat* format = GetExportFormat(index);
    if (!format)
        return false;
    for (const auto& preset : format->m_presets)
        labels.Add(preset->GetLabel());
    // Corrected in the format itself and not just in the result, so later callers see the same
    // selection.
    if (format->m_selectedPreset < 0)
        format->m_selectedPreset = 0;
    selection = format->m_selectedPreset;
    return true;
}

// Returns the bit rate in bits per second, rounded down to whole bytes, or -2 for an unknown
// format and -3 for an unknown preset. Callers test for a negative result.
int32_t ExportFormats::ApplyPreset(int index, int presetIndex)
{
    ExportFormat* format = GetExportFormat(index);
    if (!format)
        return -2;
    const EncoderPreset* preset = format->GetPreset(presetIndex);
    if (!preset)
        return -3;
    const uint64_t rate = preset->m_sampleRate ? preset->m_sampleRate : GetCurrentSampleRate();
    const uint64_t channels = preset->m_stereo ? 2 : 1;
    uint16_t bits = 16;
    uint64_t bitRate = preset->m_bitRate;
    switch (format->m_id) {
    case kWav:
    case kAiff:
    case kFlac:
        // 24 bits win when both flags are set. With neither, the global default is asked on each
        // call, so a change to it shows at the next ApplyPreset.
        if (preset->m_flags & ExportFlags::k24Bit)
            bits = 24;
        else if (preset->m_flags & ExportFlags::k16Bit)
            bits = 16;
        else
            bits = IsDefault24Bit() ? 24 : 16;
        bitRate = uint64_t(bits) * rate * channels;
        // An estimate for the compressed size: 16-bit stereo at 44100 Hz is 1411200 bits per
        // second, and three fifths of that are 846720.
        if (format->m_id == kFlac)
            bitRate = bitRate * 3 / 5;
        break;
    case kAlac:
        // Counts 8 bits per sample, half of 16-bit PCM: stereo at 48000 Hz gives 768000.
        bitRate = 8 * rate * channels;
        break;
    default:
        break;
    }
    WaveFormat& wave = format->m_waveFormat;
    wave.SetChannels(uint16_t(channels));
    wave.SetBitsPerSample(bits);
    wave.SetSampleRate(uint32_t(rate));
    // The cap keeps eight times this value within int32_t, so a huge rate cannot turn negative and
    // pass for an error code.
    wave.avgBytesPerSec = uint32_t(std::min<uint64_t>(bitRate / 8, INT32_MAX / 8));
    // The field carries flags here: the format's video bit joined with the low 16 bits of the
    // preset's flags.
    wave.extraSize = uint16_t((format->m_formatFlags & ExportFormat::kVideo) | (preset->m_flags & 0xFFFF));
    return int32_t(wave.avgBytesPerSec * 8);
}

UString ExportFormats::DescribePreset(int index, int presetIndex)
{
    ExportFormat* format = GetExportFormat(index);
    const EncoderPreset* preset = format ? format->GetPreset(presetIndex) : nullptr;
    if (!preset)
        return UString();
    // Describing a preset also selects it, so GetPresets reports it from then on.
    format->m_selectedPreset = presetIndex;
    const int kbps = ApplyPreset(index, presetIndex) / 1000;
    UString text;
    switch (format->m_id) {
    // No figure for these two, whose rates are estimates; the text may stay empty, which is why
    // the separators below are conditional.
    case kAlac:
    case kFlac:
        break;
    case kWav:
    case kAiff:
    case kMpeg:
        text = UString::Format("%dkbps", kbps);
        break;
    default:
        text = UString::Format("%s, %dkbps", preset->m_stereo ? "Stereo" : "Mono", kbps);
        break;
    }
    if (preset->m_sampleRate != 0) {
        if (!text.IsEmpty())
            text += ", ";
        text += UString::Format("%u Hz", preset->m_sampleRate);
    }
    if (preset->m_normalization != 0) {
        if (!text.IsEmpty())
            text += ", ";
        text += UString::Format("%d LUFS", preset->m_normalization);
    }
    return text;
}

bool ExportFormats::GetWaveFormat(int index, int preset, WaveFormat** format)
{
    // Success proves that the index is within the list, so the access below needs no check of its
    // own.
    if (ApplyPreset(index, preset) < 0)
        return false;
    if (format)
        *format = &m_formats[size_t(index)]->m_waveFormat;
    return true;
}

int32_t ExportFormats::FindFormat(const UString& name)
{
    if (name.IsEmpty())
        return -1;
    EnsureLoaded();
    for (size_t i = 0; i < m_formats.size(); ++i) {
        const ExportFormat& format = *m_formats[i];
        // The built-in label keeps working after the settings rename a format.
        if (format.m_label == name || format.m_settingsLabel == name || format.m_key == name)
            return int32_t(i);
    }
    return -1;
}

int32_t ExportFormats::FindFormatForExtension(const UString& extension, bool withVideo)
{
    UString wanted = extension.Lower();
    if (wanted == UString("aiff"))
        wanted = UString("aif");
    if (wanted.IsEmpty())
        return -1;
    EnsureLoaded();
    // The extension must come without its dot: "mov" becomes "*.mov", while ".mov" would match
    // nothing.
    const wxString pattern = "*." + wanted.ToWxString();
    for (size_t i = 0; i < m_formats.size(); ++i) {
        const ExportFormat& format = *m_formats[i];
        // Only format filters are searched, not those of presets, so "mp4" without video gives -1
        // although "NPR One" uses that type.
        if (format.IsVideo() && !withVideo)
            continue;
        // A filter may hold several patterns separated by semicolons; one of them must match as a
        // whole.
        wxStringTokenizer patterns(format.m_filter.ToWxString().Lower(), ";");
        while (patterns.HasMoreTokens())
            if (patterns.GetNextToken().Trim(true).Trim(false) == pattern)
                return int32_t(i);
    }
    return -1;
}

bool ExportFormats::FindWaveFormat(const UString& formatName, const UString& presetLabel, WaveFormat** out)
{
    const int32_t index = FindFormat(formatName);
    if (index < 0)
        return false;
    ExportFormat& format = *m_formats[size_t(index)];
    int preset = -1;
    for (int i = 0; i < format.GetPresetCount(); ++i)
        if (format.GetPreset(i)->GetLabel() == presetLabel) {
            preset = i;
            break;
        }
    // An unknown preset label falls back to the selected preset, whereas an unknown format name
    // fails. GetPresets supplies the selection because it also turns a negative one into 0.
    if (preset < 0) {
        UStringArray labels;
        int32_t selection = -1;
        GetPresets(index, labels, selection);
        preset = selection;
    }
    return GetWaveFormat(index, preset, out);
}

// An unknown format or preset gives 0.0, just like a preset without a loudness target.
double ExportFormats::GetNormalization(int index, int presetIndex)
{
    ExportFormat* format = GetExportFormat(index);
    const EncoderPreset* preset = format ? format->GetPreset(presetIndex) : nullptr;
    return preset ? double(preset->m_normalization) : 0.0;
}

int64_t ExportFormats::EstimateSize(int index, int preset, int lengthMs)
{
    if (index < 0 || size_t(index) >= m_formats.size())
        return -2;
    if (m_formats[size_t(index)]->IsVideo())
        return -1;
    const int32_t bitRate = ApplyPreset(index, preset);
    if (bitRate < 0)
        return bitRate;
    // Bits per second times milliseconds, over 8000, gives bytes: 128000 for 60000 ms is 960000.
    // Very short lengths count as 1024 bytes.
    int64_t bytes = std::max<int64_t>(int64_t(bitRate) * int64_t(lengthMs) / 8000, 1024);
    // Each format except "WAV" at index 0 gets 64 KiB on top, so the 960000 become 1025536.
    if (index > 0)
        bytes += 65536;
    return bytes;
}

// Matches the names that LoadSettings gives to added presets; an empty name counts as custom too,
// and null does not.
bool ExportFormats::IsCustomPreset(const EncoderPreset* preset)
{
    return preset && (preset->m_name.IsEmpty() || preset->m_name.StartsWith("Custom"));
}
