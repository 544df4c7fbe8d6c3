// MP2Decoder: decodes one MPEG-1 Layer II frame (every mode: stereo, joint stereo, dual channel,
// single channel) into 1152 frames of 16-bit PCM. Requantised subband samples (the standard's
// C and D) go through a 32-point fast DCT (B. G. Lee's form, eight blocks at once) into a ring
// of the last 16 blocks' matrixed values per channel, and the synthesis window D. The output scale drops a little after every clipped sample, for the life of the
// decoder. The decoder never reads beyond the bytes it is given.
#pragma once

#include "AudioFiles/Codecs/Mpeg/MP2Base.h"

#include <cstdint>

struct WaveFormat;

class MP2Decoder : public MP2Base {
public:
    // Only the format's channel count is used (null: 2): 1 decodes the first coded channel.
    explicit MP2Decoder(const WaveFormat* format);

    // input: the frame's first byte, size: bytes available from there; output: room for 1152
    // frames of the output channels, or null to measure the frame. Returns the frame length,
    // 0 when no valid Layer II header is there or (with an output) the frame is not whole.
    uint64_t Process(const void* input, uint64_t size, void* output, uint64_t capacity) override;
    void Reset() override;

    // The frame length of a valid MPEG-1 Layer II header (free format and bit-rate index 15
    // are not valid), else 0.
    static int ParseHeader(const uint8_t* bytes, uint64_t size);

    double GetOutputScale() const { return m_scale; }
    int GetOutputChannels() const { return m_outputChannels; }

private:
    // The DCT of every block of the frame's subband samples of channel ch into m_dct.
    void Transform(int ch);
    // Synthesises block of channel ch from its DCT into 32 output samples.
    void Synthesise(int ch, int block, float* out);
    void Store(const float* left, const float* right, int16_t* out);

    double m_scale = 32767.0;
    int m_outputChannels = 2;
    // Per channel the 64 matrixed values of the last 16 blocks (from the 32 DCT outputs of
    // each), the current block at m_position.
    alignas(32) float m_ring[2][1024];
    int m_position = 0;
    // The frame being read (the longest is 1729 bytes) with room for eight zero bytes after it.
    uint8_t m_frame[1740];
    // Requantised samples of one frame, [channel][subband][block], the 36 blocks padded to 40
    // for the DCT of eight blocks at once; the DCT of each block, [channel][block][32], with a
    // 33rd value that stays 0.
    alignas(32) float m_subbands[2][MP2::kSubbands][40];
    float m_dct[2][40][MP2::kSubbands + 1];
};
