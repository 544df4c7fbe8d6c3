// ExportFormat: one file format of the export list: its code, key, labels, file filter, the
// WaveFormat that the chosen preset is applied to (and that an export request points at), and
// its encoder presets.
#pragma once

#include "AudioFiles/Export/EncoderPreset.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "Foundation/Text/UString.h"

#include <cstdint>
#include <memory>
#include <vector>

class ExportFormat {
public:
    // Format flag: a video format.
    static constexpr uint8_t kVideo = 0x80;

    // The wave format starts with the id's low 16 bits as its tag.
    ExportFormat(uint32_t id, const UString& key, const UString& label, const UString& filter);
    ExportFormat(const ExportFormat&) = delete;
    ExportFormat& operator=(const ExportFormat&) = delete;

    // Replaces the presets by the built-in ones of the format; the selected preset becomes the
    // first (the second for MP3 and AAC).
    void AddDefaultPresets();
    // The settings label when there is one, else the built-in label.
    const UString& GetLabel() const { return m_settingsLabel.IsEmpty() ? m_label : m_settingsLabel; }
    uint16_t GetTag() const { return uint16_t(m_id & 0xFFFF); }
    bool IsVideo() const { return (m_formatFlags & kVideo) != 0; }
    // The preset at index, or null outside the list.
    EncoderPreset* GetPreset(int index) const;
    int GetPresetCount() const { return int(m_presets.size()); }

    uint32_t m_id;
    UString m_label;
    UString m_settingsLabel;
    UString m_key;
    UString m_filter;
    WaveFormat m_waveFormat;
    uint8_t m_formatFlags = 0;
    std::vector<std::unique_ptr<EncoderPreset>> m_presets;
    int32_t m_defaultPreset = 0;
    int32_t m_selectedPreset = -1;
};
