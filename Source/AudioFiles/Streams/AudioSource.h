// AudioSource: a pull reader of interleaved frames at an absolute frame position. Audio files,
// the mixer and its voices, the disk ring buffer, time stretching and decoders implement it.
// Positions and counts are frames. The interface carries no lock; each implementation says who
// may call it from which thread.
#pragma once

#include "Foundation/Text/UString.h"
#include <cstdint>
#include <memory>

class AudioSource {
public:
    AudioSource() = default;
    virtual ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // False once the source has met an unrecoverable read error.
    virtual bool IsOK() { return true; }
    // Interleaved signed 16-bit frames; returns the frames delivered (0 at or past the end).
    virtual uint64_t Read(int16_t* buffer, uint64_t frames, int64_t position) = 0;
    // Packed 24-bit little-endian frames (three bytes a sample). 0: not supported.
    virtual uint64_t Read24(uint8_t* buffer, uint64_t frames, int64_t position);
    // Doubles in -1..1. The default reads stereo 16-bit frames and divides by 32767.
    virtual uint64_t ReadDouble(double* buffer, uint64_t frames, int64_t position);
    // Renders frames; -1 when the class does not render. The flag is the class's own switch.
    virtual int64_t Render(double* buffer, uint64_t frames, int64_t position, bool flag);
    // Deletes the object through its virtual destructor; returns 0.
    virtual int Release();
    // Release for a pointer that may be null (then nothing happens); returns 0.
    static int Release(AudioSource* source) { return source ? source->Release() : 0; }

    int GetChannels() const { return m_channels; }
    void SetChannels(int channels) { m_channels = channels; }
    // Bytes per sample of what Read delivers natively (2, 3 or 4).
    int GetSampleWidth() const { return m_width; }
    void SetSampleWidth(int width) { m_width = width; }
    // Frames per second; 0 until the implementation knows it.
    int GetSampleRate() const { return m_sampleRate; }
    void SetSampleRate(int rate) { m_sampleRate = rate; }
    const UString& GetSourceName() const { return m_name; }
    void SetSourceName(const UString& name) { m_name = name; }

protected:
    int32_t m_channels = 2;
    int32_t m_width = 2;
    int32_t m_sampleRate = 0;

private:
    // Stereo 16-bit frames for the default ReadDouble.
    std::unique_ptr<int16_t[]> m_conversion;
    uint64_t m_conversionFrames = 0;
    UString m_name;
};
