/*
 * Builds and copies presets and derives their settings key from the name.
 */
#include "AudioFiles/Export/EncoderPreset.h"

EncoderPreset::EncoderPreset(
    const UString& name, bool stereo, uint32_t bitRate, uint32_t sampleRate, uint32_t flags)
    : m_name(name)
    , m_stereo(stereo)
    , m_sampleRate(sampleRate)
    , m_bitRate(bitRate)
    , m_flags(flags)
{
}

// A member added to the class must be listed here too, or copies lose it.
EncoderPreset::EncoderPreset(const EncoderPreset& other)
    : m_name(other.m_name)
    , m_label(other.m_label)
    , m_stereo(other.m_stereo)
    , m_sampleRate(other.m_sampleRate)
    , m_bitRate(other.m_bitRate)
    , m_normalization(other.m_normalization)
    , m_flags(other.m_flags)
{
}

UString EncoderPreset::GetKey() const
{
    // Presets of one format need different first words, or they would share a settings group.
    const long blank = m_name.Find(" ");
    return blank < 0 ? m_name : m_name.Left(size_t(blank));
}
