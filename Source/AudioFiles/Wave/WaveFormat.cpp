/*
 * Fills format records with defaults per tag and derives the sizes that depend on the sample
 * width.
 */
#include "AudioFiles/Wave/WaveFormat.h"

void WaveFormat::SetFormatTag(uint16_t tag)
{
    *this = WaveFormat();
    // Everything set earlier has just been reset, so choose the tag before the other fields.
    formatTag = tag;
    switch (tag) {
    case 1:
        channels = 1;
        samplesPerSec = 44100;
        avgBytesPerSec = 88200;
        blockAlign = 2;
        bitsPerSample = 16;
        break;
    case 6:
    case 7:
    case 101:
        channels = 1;
        samplesPerSec = 8000;
        avgBytesPerSec = 8000;
        blockAlign = 1;
        bitsPerSample = 8;
        break;
    case 0x50:
        samplesPerSec = 90000;
        blockAlign = 1;
        break;
    default:
        channels = 1;
        break;
    }
}

void WaveFormat::SetBitsPerSample(uint16_t bits)
{
    if (channels != 0) {
        // Two channels at 24 bits give 2 * 3 = 6 bytes per frame, and for PCM at 48000 Hz 288000
        // bytes per second. With zero channels both fields stay unchanged.
        blockAlign = uint16_t(channels * (bits / 8));
        if (formatTag == 1)
            avgBytesPerSec = uint32_t(blockAlign) * samplesPerSec;
    }
    bitsPerSample = bits;
}
