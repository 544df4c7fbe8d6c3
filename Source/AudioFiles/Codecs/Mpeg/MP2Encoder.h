// MP2Encoder: a constant-bit-rate MPEG-1 Layer II encoder: 1152 frames of 16-bit PCM (one or two
// channels) become one frame of the fixed frame length (never padded). The analysis filterbank
// of the standard (window C, then a matrixing halved by its symmetry), scalefactors with their
// selection information, a signal-to-mask ratio from the absolute threshold of hearing and a
// greedy bit allocation; no joint stereo, no CRC. The broadcast-wave variant reserves the
// ancillary bytes its header declares and puts the channels' peaks into them.
#pragma once

#include "AudioFiles/Codecs/Mpeg/MP2Base.h"

#include <atomic>
#include <cstdint>

struct WaveFormat;

class MP2Encoder : public MP2Base {
public:
    // format: channels, sample rate, average bytes per second (null: stereo at 44.1 kHz, 256
    // kbit/s); flags: Codec::kBroadcastWave for the broadcast-wave variant.
    MP2Encoder(const WaveFormat* format, unsigned flags);

    // input: 1152 interleaved frames (size is not used); output: room for one frame, or null to
    // run the filterbank only. Returns the frame length.
    uint64_t Process(const void* input, uint64_t size, void* output, uint64_t capacity) override;
    void Reset() override;

    int GetChannels() const { return m_channels; }
    int GetMode() const { return m_mode; }
    int GetTableNumber() const { return m_tableNumber; }
    int GetAncillaryBits() const { return m_ancillaryBits; }
    int GetFrequencyIndex() const { return m_frequencyIndex; }
    int GetBitRateIndex() const { return m_bitRateIndex; }
    int GetSblimit() const { return m_sblimit; }
    int GetBound() const { return m_bound; }
    int GetFrameLength() const { return m_frameLength; }
    const double* GetMinimumThreshold() const { return m_minThreshold; }

    // The bit-rate index for a request in bits per second (0 keeps the default 12).
    static int BitRateIndexFor(uint32_t bitsPerSecond);
    // The process-wide frame counter, raised before every frame's allocation.
    static uint32_t GetFrameCounter();
    // The analysis matrix, 16 rows of 32: cos((2i + 1) k pi / 64) to nine decimals.
    static const double* GetAnalysisMatrix();

private:
    void Analyse(const int16_t* input);
    void Allocate();
    void WriteFrame(uint8_t* out);

    uint32_t m_channels = 2;
    int m_mode = 0;
    int m_tableNumber = 1;
    int m_ancillaryBits = 0;
    int m_frequencyIndex = 0;
    int m_bitRateIndex = 12;
    int m_sblimit = 27;
    int m_bound = 32;
    bool m_crc = false;
    bool m_broadcastWave = false;
    int m_frameLength = 0;
    const MP2::AllocTable* m_table = nullptr;

    // Analysis history per channel: 512 samples stored twice, so that the window reads them
    // contiguously from the current offset.
    double m_history[2][1024];
    int m_offset = 0;
    double m_minThreshold[MP2::kSubbands];
    uint32_t m_header = 0;

    // Per frame: subband samples [channel][block][subband], the largest value per part, the
    // scalefactor indexes per part, their selection, allocation, and the channels' peaks.
    double m_samples[2][36][MP2::kSubbands];
    double m_partMax[2][3][MP2::kSubbands];
    int m_scale[2][3][MP2::kSubbands];
    int m_scfsi[2][MP2::kSubbands];
    int m_smallest[2][MP2::kSubbands];
    int m_alloc[2][MP2::kSubbands];
    double m_smr[2][MP2::kSubbands];
    double m_value[2][MP2::kSubbands];
    int m_peak[2];
};
