/*
 * Reads and sets a card's recording level through ALSA's simple mixer. A caller takes the card
 * number from a device name and passes it to the get or set function; the -1 of a name without a
 * card is turned down there, so it needs no check of its own. Each get or set opens a fresh mixer
 * and closes it on return, so no state is kept between calls. Levels cross the interface as 0 to 1
 * and are scaled to the card's own range here.
 */
#include "Platform/AlsaCaptureVolume.h"

#include <alsa/asoundlib.h>
#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The card's mixer with its simple elements loaded; closed with the object.
class CardMixer {
public:
    explicit CardMixer(int card)
    {
        if (card < 0 || card > 255 || snd_mixer_open(&m_mixer, 0) < 0) {
            m_mixer = nullptr;
            return;
        }
        // The range check above bounds the text: "hw:255" is the longest name and fits easily.
        char name[16];
        snprintf(name, sizeof(name), "hw:%d", card);
        if (snd_mixer_attach(m_mixer, name) < 0 || snd_mixer_selem_register(m_mixer, nullptr, nullptr) < 0
            || snd_mixer_load(m_mixer) < 0) {
            // The destructor skips a null mixer, so a half-opened one has to be closed here.
            snd_mixer_close(m_mixer);
            m_mixer = nullptr;
        }
    }
    ~CardMixer()
    {
        if (m_mixer)
            snd_mixer_close(m_mixer);
    }
    // A copy would close the same mixer handle twice.
    CardMixer(const CardMixer&) = delete;
    CardMixer& operator=(const CardMixer&) = delete;

    // The "Capture" element with a capture volume, or null.
    snd_mixer_elem_t* Capture() const
    {
        if (!m_mixer)
            return nullptr;
        snd_mixer_selem_id_t* id;
        // The id lives on this function's stack, so it needs no free and must not be returned.
        snd_mixer_selem_id_alloca(&id);
        snd_mixer_selem_id_set_index(id, 0);
        snd_mixer_selem_id_set_name(id, "Capture");
        snd_mixer_elem_t* element = snd_mixer_find_selem(m_mixer, id);
        // The element belongs to the mixer and is valid only while this object lives.
        return element && snd_mixer_selem_has_capture_volume(element) ? element : nullptr;
    }

private:
    snd_mixer_t* m_mixer = nullptr;
};

} // namespace

int GetAlsaCardFromName(const UString& name)
{
    const std::string text(name.c_str(), name.Length());
    const size_t at = text.rfind("(hw:");
    if (at == std::string::npos)
        return -1;
    size_t i = at + 4;
    int card = 0;
    size_t digits = 0;
    // For "USB Mic (hw:2,0)" the loop gives 2 and stops at the comma. The four-digit limit keeps
    // the number small; a fifth digit then fails the check for a closing character below.
    for (; i < name.Length() && name.GetChar(i) >= '0' && name.GetChar(i) <= '9' && digits < 4; ++i, ++digits)
        card = card * 10 + (name.GetChar(i) - '0');
    if (digits == 0 || card > 255 || i >= name.Length() || (name.GetChar(i) != ',' && name.GetChar(i) != ')'))
        return -1;
    return card;
}

bool GetAlsaCaptureVolume(int card, double& volume)
{
    CardMixer mixer(card);
    snd_mixer_elem_t* element = mixer.Capture();
    long low = 0, high = 0;
    // An empty range would make the scaling below divide by zero.
    if (!element || snd_mixer_selem_get_capture_volume_range(element, &low, &high) < 0 || high <= low)
        return false;
    double sum = 0;
    int count = 0;
    for (int channel = 0; channel <= SND_MIXER_SCHN_LAST; ++channel) {
        const auto id = snd_mixer_selem_channel_id_t(channel);
        long value = 0;
        // Channels that are absent or cannot be read stay out of the mean. With a range of 0 to
        // 80, values 40 and 60 give 0.5 and 0.75, so 0.625.
        if (snd_mixer_selem_has_capture_channel(element, id) && snd_mixer_selem_get_capture_volume(element, id, &value) >= 0) {
            sum += double(value - low) / double(high - low);
            ++count;
        }
    }
    if (count == 0)
        return false;
    volume = sum / count;
    return true;
}

bool SetAlsaCaptureVolume(int card, double volume)
{
    CardMixer mixer(card);
    snd_mixer_elem_t* element = mixer.Capture();
    long low = 0, high = 0;
    if (!element || snd_mixer_selem_get_capture_volume_range(element, &low, &high) < 0 || high <= low)
        return false;
    // With a range of 0 to 80, a volume of 0.5 sets 40, and 1.7 is clamped and sets 80.
    const long value = low + std::lround(std::clamp(volume, 0.0, 1.0) * double(high - low));
    return snd_mixer_selem_set_capture_volume_all(element, value) >= 0;
}
