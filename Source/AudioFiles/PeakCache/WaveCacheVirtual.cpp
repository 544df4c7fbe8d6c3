// WaveCache: a virtual region drawn from its sub-regions, each shaped by its fades, gains and
// gain envelope.
#include "AudioFiles/PeakCache/WaveCache.h"
#include "AudioFiles/PeakCache/WaveRegion.h"
#include "ObjectModel/Elements/Element.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// Fades start from, or end at, this level.
constexpr float kFadeFloor = -90.0f;

// A stretch of points over which the level moves from one gain to another (dB).
struct Segment {
    int64_t begin;
    int64_t end;
    float from;
    float to;
};

int32_t ToMs(double ms)
{
    if (!(ms > INT32_MIN))
        return INT32_MIN;
    return ms < INT32_MAX ? int32_t(ms) : INT32_MAX;
}

// The level at point i inside the segment: a smooth S-curve, linear in amplitude (gains as
// 10^(dB / 19.92)) except for fades from or to the floor, which follow the curve in dB.
double SegmentLevel(const Segment& segment, int64_t i)
{
    if (i == segment.end - 1)
        return segment.to;
    const int64_t half = (segment.end - segment.begin) / 2;
    const double p = double(i - segment.begin);
    double shape = 1.0;
    if (half > 0) {
        const double h = double(half);
        shape = p < h ? 0.5 * (p / h) * (p / h) : 1.0 - 0.5 * (1.0 - (p - h) / h) * (1.0 - (p - h) / h);
    }
    if (segment.from == kFadeFloor)
        return 20.0 * std::log10(shape) + segment.to;
    if (segment.to == kFadeFloor)
        return 20.0 * std::log10(1.0 - shape) + segment.from;
    const double from = std::pow(10.0, segment.from / 19.92);
    const double to = std::pow(10.0, segment.to / 19.92);
    return 20.0 * std::log10((to - from) * shape + from);
}

} // namespace

int WaveCache::GetVirtualPeaks(PeakBuffer* buffer, WaveRegion* region, bool* requested)
{
    const int64_t start = buffer->m_start;
    const int64_t length = buffer->m_length;
    const double q = buffer->m_ratio;
    std::vector<Segment> segments;
    const size_t subRegions = region->GetWaveSubRegionCount();
    for (size_t index = 0; index < subRegions; ++index) {
        WaveRegion* sub = region->GetWaveSubRegion(index);
        if (!sub)
            continue;
        sub->SetWaveParent(region);
        const WaveRegion::Shape r = sub->GetWaveShape();
        if (start > int64_t(r.start) + r.length)
            continue;
        if (!(r.ratio > 0) || !std::isfinite(r.ratio))
            continue;
        const int64_t skip = std::max<int64_t>(start - r.start, 0);
        const int64_t want = std::min<int64_t>(r.length - skip, length + 1);

        // The sub-region's span of its file, asked with the sub-region as cookie, so that a
        // virtual sub-region recurses and missing peaks come back to the sub-region's view.
        PeakBuffer source(r.file, ToMs(double(r.offset + skip) / r.ratio), ToMs(double(want) / r.ratio), 0, q * r.ratio);
        bool subRequested = false;
        const int n = GetPeaks(&source, dynamic_cast<N::Element*>(sub), &subRequested);
        if (requested && subRequested)
            *requested = true;
        if (n <= 0 || !source.m_entries)
            continue;
        if (!buffer->OwnsEntries() && !buffer->Allocate(PeakScanner::kSilence))
            continue;
        const int64_t d = int64_t(double(std::max<int64_t>(int64_t(r.start) - start, 0)) * q);
        if (d >= int64_t(buffer->m_points))
            continue;

        // Gain segments in points of the sub-region's own timeline.
        segments.clear();
        const float gain = float(r.gain + r.clipGain);
        segments.push_back({ 0, int64_t(r.fadeIn * q), kFadeFloor, gain });
        float level = gain;
        const size_t envelope = sub->GetWaveEnvelopeCount();
        for (size_t k = 0; k < envelope; ++k) {
            const WaveRegion::GainPoint e = sub->GetWaveEnvelopePoint(k);
            const int64_t s = int64_t(e.start * q);
            const float to = float(e.gain + r.clipGain);
            segments.push_back({ s, s + int64_t(e.length * q), level, to });
            level = to;
        }
        const int64_t end = int64_t(r.length * q);
        segments.push_back({ end - int64_t(r.fadeOut * q), end, level, kFadeFloor });

        const int64_t first = int64_t(double(skip) * q);
        size_t current = 0;
        double held = kFadeFloor;
        float* out = buffer->Entry(uint64_t(d));
        const float* in = source.m_entries;
        for (int64_t i = first, target = d; i < n + first && target < int64_t(buffer->m_points); ++i, ++target) {
            // Segments passed (or ending exactly here) leave their end level behind.
            while (current < segments.size() && segments[current].end <= i)
                held = segments[current++].to;
            double value = held;
            if (current < segments.size() && segments[current].begin <= i)
                value = SegmentLevel(segments[current], i);
            for (int c = 0; c < 3; ++c)
                out[c] = std::max(out[c], float(in[c] + value));
            out += 3;
            in += 3;
        }
    }
    return buffer->OwnsEntries() ? int(std::min<uint64_t>(buffer->m_points, INT_MAX)) : 0;
}
