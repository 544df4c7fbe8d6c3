/*
 * Turns a format tag into a newly allocated codec that the caller owns, and keeps the one hook
 * table through which the Opus and AAC codecs are made.
 */
#include "AudioFiles/Codecs/Core/Codec.h"

#include "AudioFiles/Codecs/Core/SampleRateAdapter.h"
#include "AudioFiles/Codecs/G711/CoreAudioCodec.h"
#include "AudioFiles/Codecs/Mpeg/MP2Decoder.h"
#include "AudioFiles/Codecs/Mpeg/MP2Encoder.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/WaveFormat.h"

CodecHooks& GetCodecHooks()
{
    static CodecHooks hooks;
    return hooks;
}

// The default block is 20 ms at the current rate with four bytes a frame: 48000 Hz gives 960
// frames, so 3840 bytes.
Codec::Codec()
    : m_blockSize(GetCurrentSampleRate() * 20 / 1000 * 4)
{
}

Codec* Codec::Create(const WaveFormat& format, bool encode, unsigned flags)
{
    switch (format.formatTag) {
    case 1:
        return new SampleRateAdapter(nullptr, int(format.samplesPerSec), encode, format.channels);
    // Both G.711 tags get a codec for 8000 Hz and one channel, whatever rate and channels the
    // format holds.
    case 6:
        return new CoreAudioCodec(CoreAudioCodec::kALaw, encode, 8000, 1);
    case 7:
        return new CoreAudioCodec(CoreAudioCodec::kMuLaw, encode, 8000, 1);
    case 0x50:
        if (encode)
            return new MP2Encoder(&format, flags);
        return new MP2Decoder(&format);
    case 0x704F:
        if (auto create = GetCodecHooks().CreateOpusCodec)
            return create(format, encode);
        return nullptr;
    case 0xAAC0:
        if (auto create = GetCodecHooks().CreateAacCodec)
            return create(format, encode);
        return nullptr;
    default:
        return nullptr;
    }
}
