// DitherNoise: a precomputed table of dither noise, added to samples in -1..1 before they are
// rounded to 16-bit or 24-bit integers. Users index it by output frame modulo TableFrames, so a
// position always receives the same noise; the table holds SeamFrames more frames that repeat
// its first ones, so a read of up to SeamFrames frames from any start below TableFrames needs
// no wrap.
#pragma once

#include <cstdint>

class DitherNoise {
public:
    static constexpr int32_t TableFrames = 262144;
    static constexpr int32_t SeamFrames = 1024;
    static constexpr int32_t TotalFrames = TableFrames + SeamFrames;

    // channels: 1 or 2; type: 2 for 16-bit output (noise-shaped), 3 for 24-bit output.
    DitherNoise(int32_t channels, int32_t type) : m_channels(channels), m_type(type) { }
    // The table is the caller's: it outlives this object and is freed with free().
    ~DitherNoise() { }

    // Builds the table on the first call (TotalFrames frames of interleaved doubles) and returns
    // it; later calls return the same table. Null when it cannot be allocated.
    double* Generate();

private:
    int32_t m_channels;
    int32_t m_type;
    double* m_table = nullptr;
};
