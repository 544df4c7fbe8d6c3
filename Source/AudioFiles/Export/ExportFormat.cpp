/*
 * Sets up one entry of the export list and its built-in presets, chosen by id and, for MPEG, by
 * key as well. ExportFormats::Load calls AddDefaultPresets before it applies the stored settings,
 * because these change the presets in place and append custom ones after them. The format owns its
 * presets, so a pointer from GetPreset ends with the next rebuild.
 */
#include "AudioFiles/Export/ExportFormat.h"

#include "AudioFiles/Export/ExportFormats.h"

ExportFormat::ExportFormat(uint32_t id, const UString& key, const UString& label, const UString& filter)
    : m_id(id)
    , m_label(label)
    , m_key(key)
    , m_filter(filter)
{
    m_waveFormat.SetFormatTag(GetTag());
}

EncoderPreset* ExportFormat::GetPreset(int index) const
{
    return index >= 0 && size_t(index) < m_presets.size() ? m_presets[size_t(index)].get() : nullptr;
}

void ExportFormat::AddDefaultPresets()
{
    using namespace ExportFlags;
    m_presets.clear();
    m_selectedPreset = 0;
    // The returned pointer survives later additions, since the vector moves only the owning
    // pointers.
    auto add = [this](const char* name, bool stereo, uint32_t bitRate, uint32_t rate, uint32_t flags) {
        m_presets.push_back(std::make_unique<EncoderPreset>(UString(name), stereo, bitRate, rate, flags));
        return m_presets.back().get();
    };
    switch (m_id) {
    case ExportFormats::kWav:
    case ExportFormats::kAlac:
    case ExportFormats::kAiff:
    case ExportFormats::kFlac:
        // ApplyPreset computes the bit rate of these four formats, so the 0 does not reach the
        // wave format.
        add("Stereo", true, 0, 0, 0);
        add("Mono", false, 0, 0, 0);
        break;
    case ExportFormats::kMp3:
    case ExportFormats::kAac:
        add("High Quality", true, 192000, 0, kJointStereo);
        add("Med Quality", true, 128000, 0, kJointStereo);
        add("Low Quality", false, 64000, 0, 0);
        if (m_id == ExportFormats::kAac) {
            EncoderPreset* npr = add("NPR One", true, 64000, 44100, kHighEfficiency);
            npr->m_filter = "*.mp4";
            npr->m_normalization = -20;
        }
        m_selectedPreset = 1;
        break;
    // Three table entries share this id, so the key picks the variant.
    case ExportFormats::kMpeg: {
        // The broadcast-wave form runs at higher rates with a bext chunk; "PRX" wants 44.1 kHz.
        const bool wav = m_key == "MP2WAV";
        const uint32_t rate = m_key == "PRX" ? 44100 : 0;
        const uint32_t flags = wav ? kBroadcastWave : 0;
        add("Stereo", true, wav ? 384000 : 256000, rate, flags);
        add("Mono", false, wav ? 192000 : 128000, rate, flags);
        break;
    }
    case ExportFormats::kOpus:
        add("High Quality", true, 96000, 48000, 0);
        add("Med Quality", true, 48000, 48000, 0);
        add("Low Quality", false, 32000, 48000, 0);
        break;
    case ExportFormats::kVideoId:
        add("Mono", false, 48000, 0, kVideo);
        add("Stereo", true, 96000, 0, kVideo);
        break;
    // An unknown id leaves no presets, so GetPreset(0) gives null.
    default:
        break;
    }
}
