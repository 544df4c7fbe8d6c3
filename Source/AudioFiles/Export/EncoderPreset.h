// EncoderPreset: one encoder setting of an export format (channel layout, sample rate, bit rate,
// loudness target and encoder flags). Built-in presets carry their English name ("High
// Quality"); presets the user added in the settings are named "Custom1" to "Custom10".
#pragma once

#include "Foundation/Text/UString.h"

#include <cstdint>

class EncoderPreset {
public:
    // Label and file filter empty, no normalisation.
    EncoderPreset(const UString& name, bool stereo, uint32_t bitRate, uint32_t sampleRate, uint32_t flags);
    // Copies everything but the file filter: a copy exports to its format's own file type.
    EncoderPreset(const EncoderPreset& other);
    EncoderPreset& operator=(const EncoderPreset&) = delete;

    // The label from the settings, else the name.
    const UString& GetLabel() const { return m_label.IsEmpty() ? m_name : m_label; }
    // The preset's key in the settings: the name up to its first blank ("High", "NPR",
    // "Custom3").
    UString GetKey() const;

    UString m_name;
    UString m_label;
    // Another file type than the format's ("*.mp4"), else empty.
    UString m_filter;
    bool m_stereo;
    uint32_t m_sampleRate; // 0: the session rate
    uint32_t m_bitRate; // bits per second
    int32_t m_normalization = 0; // LUFS, 0: none
    uint32_t m_flags; // the low 16 bits reach the wave format
};
