// WaveRegion: what the peak cache reads of a region to draw a virtual region from its
// sub-regions, each with its own file, offset, stretch ratio, fades, gains and gain envelope.
// Regions implement it next to being counted elements; the cache finds it on the cookie that a
// view hands to WaveCache::GetPeaks.
#pragma once

#include <cstddef>
#include <cstdint>

class AudioFile;

class WaveRegion {
public:
    // Times are milliseconds on the session timeline, already stretched by the ratio.
    struct Shape {
        AudioFile* file = nullptr;
        int32_t start = 0; // on the track, or within the virtual region for a sub-region
        int32_t length = 0;
        int32_t offset = 0; // into the file
        int32_t fadeIn = 0;
        int32_t fadeOut = 0;
        double gain = 0; // dB
        double clipGain = 0; // dB
        double ratio = 1; // time-stretch ratio
    };

    // One gain-envelope point, from the region's start; the gain is an absolute level in dB.
    struct GainPoint {
        int32_t start = 0;
        int32_t length = 0;
        double gain = 0;
    };

    virtual ~WaveRegion() = default;

    virtual Shape GetWaveShape() const = 0;
    // True for a virtual region: a region without a file whose sound is its sub-regions.
    virtual bool IsVirtualWave() const = 0;
    virtual size_t GetWaveEnvelopeCount() const = 0;
    virtual GainPoint GetWaveEnvelopePoint(size_t index) const = 0;
    // The sub-regions of a virtual region in list order; each is also an N::Element, which is
    // the cookie its missing peaks are asked with.
    virtual size_t GetWaveSubRegionCount() const = 0;
    virtual WaveRegion* GetWaveSubRegion(size_t index) const = 0;
    // Sets the sub-region's parent field to the virtual region it is drawn for.
    virtual void SetWaveParent(WaveRegion* parent) = 0;
};
