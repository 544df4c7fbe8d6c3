/*
 * Supplies the fallbacks of a pull reader: 24-bit reads report 0, rendering reports -1, and
 * doubles are derived from Read.
 */
#include "AudioFiles/Streams/AudioSource.h"

AudioSource::~AudioSource() = default;

uint64_t AudioSource::Read24(uint8_t*, uint64_t, int64_t) { return 0; }

uint64_t AudioSource::ReadDouble(double* buffer, uint64_t frames, int64_t position)
{
    if (m_conversionFrames < frames) {
        m_conversion.reset();
        m_conversion.reset(new int16_t[frames * 2]);
        m_conversionFrames = frames;
    }
    uint64_t n = Read(m_conversion.get(), frames, position);
    const int16_t* in = m_conversion.get();
    // Two samples a frame: the output needs room for 2 * n doubles, whatever m_channels says.
    for (uint64_t i = 0; i < n * 2; ++i)
        buffer[i] = in[i] / 32767.0;
    return n;
}

int64_t AudioSource::Render(double*, uint64_t, int64_t, bool) { return -1; }

int AudioSource::Release()
{
    delete this;
    return 0;
}
