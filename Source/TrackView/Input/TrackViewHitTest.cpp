// What lies under a point of the track view: the ruler's markers, the header column with its
// track borders, and in a lane the parts of each region (name bar, fade handles and ramps,
// edges, the gain line and its envelope points, corners, body). The tests run in a fixed order
// and the first that answers decides, so the order is the tie-break between overlapping parts.
//
// Pixel positions of regions are kept in 64 bits: a time far off screen maps to a clamped x,
// and a width added to it must not wrap.
#include "TrackView/State/TrackView.h"

#include "ObjectModel/Elements/Collection.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The sizes hit testing uses, from the interface scale (products truncated).
struct HitMetrics {
    int headerWidth; // HW
    int markerWidth; // MW: a marker is hit within half of it
    int handle;      // HD
    int box;         // HB: the side of a handle box
    int nameBar;     // NB
    int body;        // 16s: the upper body reaches this far below the name bar, plus GH/3
};

HitMetrics GetHitMetrics(const TrackView::Metrics& m)
{
    const double s = m.scale;
    const int handle = int(4 * s);
    return { m.headerWidth, int(15 * s), handle, handle + 4, int(20 * s), int(16 * s) };
}

// A box of side `side` at (bx, by) holds the point as wxRect::Contains does.
bool BoxHolds(int64_t bx, int64_t by, int side, int64_t x, int64_t y)
{
    return bx <= x && x < bx + side && by <= y && y < by + side;
}

// The ramp tolerance for a level height and a ramp width.
int64_t RampTolerance(int64_t level, int64_t width)
{
    const int64_t t = level / 2 - width;
    return t < 11 ? 10 : t;
}

// Heights on a ramp are bounded by its levels, but a clamped x far off screen could stretch
// them; they are kept in 64 bits and clamped rather than converted unchecked.
int64_t TruncHeight(double v)
{
    if (!(v > -9e15))
        return v != v ? 0 : int64_t(-9e15);
    return v > 9e15 ? int64_t(9e15) : int64_t(std::trunc(v));
}

int ClampMs(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

} // namespace

int TrackView::HitTest(int x, int y, bool shiftDown, N::Element** hitObject)
{
    m_hit.currentRamp = nullptr;
    m_hit.previousRamp = nullptr;
    m_hit.rampLowerBound = 0;
    m_hit.rampUpperBound = INT_MAX;

    const HitMetrics hm = GetHitMetrics(s_metrics);
    const int HW = hm.headerWidth, HD = hm.handle, HB = hm.box, NB = hm.nameBar;

    if (m_time.originEnd != kNoOriginEnd && XToTime(x) > m_time.originEnd)
        return HitNone;

    if (x > HW && y < GetRulerBottom()) {
        UpdateRulerItems();
        const int half = hm.markerWidth / 2;
        for (size_t k = m_rulerItems->GetCount(); k-- > 0;) {
            auto* marker = static_cast<Marker*>(m_rulerItems->Item(k));
            if (!marker)
                continue;
            const bool cue = marker->GetType() == GetCuePointType();
            if (!cue && ((marker->GetId() == 1 && m_time.markIn < 0) || (marker->GetId() == 2 && m_time.markOut < 0)))
                continue;
            const int64_t mx = TimeToX(marker->GetTime());
            if (mx - half < x && x < mx + half) {
                if (hitObject)
                    *hitObject = marker;
                return marker->GetType() == GetMarkerType() ? HitMarker : HitCuePoint;
            }
        }
        return HitRuler;
    }

    if (y > m_layout.usableHeight || x > m_layout.usableWidth)
        return HitRegion;

    const int t = YToTrack(y);
    if (t < 0 || t >= int(m_tracks->size()))
        return x < HW ? HitHeader : HitNone;

    const int top = GetTrackY(t);
    const int H = GetTrackY(t + 1) - top;
    const int dy = y - top;
    if (x < HW) {
        if ((t > 0 && dy < 4) || dy > H - 4)
            return HitTrackBorder;
        return HitHeader;
    }

    const Track* track = (*m_tracks)[size_t(t)];
    if (track->empty())
        return HitNone;

    const int B = H - 2;
    const int GH = H - NB - 2;
    const int Q = m_layout.defaultTrackHeight / 4;
    const int64_t height = B - dy; // the point's height above the bottom line
    auto level = [&](double gain) { return int64_t(GainToY(GH, gain)); };

    int result = HitNone;
    Region* remembered = nullptr;
    for (Region* r : *track) {
        const int64_t rx = TimeToX(r->GetStart());
        const int64_t rw = LengthToPixels(r->GetLength());
        const int64_t rEnd = rx + rw;
        if (x < rx - 1 || x > rEnd)
            continue;
        if (hitObject)
            *hitObject = r;
        if (dy < NB) {
            remembered = r;
            result = HitRegion;
            continue;
        }

        const int64_t fiW = LengthToPixels(r->GetFadeIn());
        const int64_t fiX = rx + fiW;
        const int64_t foW = LengthToPixels(r->GetFadeOut());
        const int64_t foX = rEnd - foW;
        const int64_t G0 = level(r->GetGain());
        const int64_t L0 = B - G0;
        const bool wide = rw > 2 * HD;

        const int64_t fadeInBox = fiX >= rEnd - 4 ? fiX - HD - 8 : fiX - 2;
        if (BoxHolds(fadeInBox, L0, HB, x, dy) && int64_t(r->GetFadeOut()) < int64_t(r->GetLength()) - 50)
            return HitFadeInHandle;

        bool suppress = false;
        if (wide && x < fiX + std::min<int64_t>(rw / 2, HD)) {
            if (fiW < 6) {
                if (dy < L0 - HD || dy > L0 + HD)
                    return dy > B - HD ? HitFadeInCorner : HitTrimStart;
                return HD + foW < rw ? HitFadeInHandle : HitFadeOutHandle;
            }
            const int64_t e = TruncHeight(double(x - rx) * double(G0) / double(fiW));
            const int64_t T = RampTolerance(G0, fiW);
            bool onRamp = e - T < height && height < e + T;
            if (onRamp && dy < L0 + HD)
                return HitFadeInHandle;
            if (onRamp && dy > B - HD)
                return HitFadeInCorner;
            if (dy < L0 - 4)
                suppress = true;
            else
                suppress = !shiftDown && G0 > Q + 34 && dy > H + 4 - Q;
        }

        if (x <= rx + HD)
            return HitTrimStart;

        // The level in effect at the point: the region gain, or the envelope point before it.
        int64_t PG = G0, PL = L0, PE = fiX;
        const Region::FadeList* envelope = r->GetEnvelope();
        if (wide && envelope && !envelope->empty()) {
            Fade* previous = nullptr;
            const size_t count = envelope->size();
            for (size_t i = 0; i < count; ++i) {
                Fade* p = (*envelope)[i].get();
                Fade* next = i + 1 < count ? (*envelope)[i + 1].get() : nullptr;
                const int64_t pG = level(p->GetGain());
                const int64_t px = rx + LengthToPixels(p->GetStart());
                const int64_t pw = LengthToPixels(p->GetLength());
                const int64_t pEnd = px + pw;
                const int64_t startLimit = previous ? previous->GetEnd() : int64_t(r->GetFadeIn());
                const int64_t endLimit = next ? int64_t(next->GetStart())
                                              : int64_t(r->GetLength()) - r->GetFadeOut();

                if (BoxHolds(px - HD, PL, HB, x, dy)) {
                    m_hit.currentRamp = p;
                    if (hitObject) {
                        m_hit.rampLowerBound = ClampMs(startLimit);
                        m_hit.rampUpperBound = ClampMs(p->GetEnd());
                    }
                    return HitFadeStart;
                }

                if (PE < x && x < px) {
                    if (PL - 4 <= dy && dy < PL + 5) {
                        m_hit.currentRamp = previous;
                        return previous ? HitFadeLevel : HitGain;
                    }
                    if (dy < PL - 4 || (pG > 40 && dy > H - 12)) {
                        suppress = true;
                        break;
                    }
                }

                if (px < x && x < pEnd && x < rEnd - (HB + foW)) {
                    const int64_t M = std::max(pG, PG);
                    if (dy <= H - 10 - M || ((pG > 40 || PG > 40) && dy > H - 12)) {
                        suppress = true;
                        break;
                    }
                    const bool between = (pG < PG + 10 && PL < dy && dy < H + 3 - pG)
                        || (pG > PG - 10 && H + 2 - pG < dy && dy < PL + 5);
                    if (between) {
                        bool onRamp = true;
                        if (pw > 5) {
                            const int64_t e = TruncHeight(double(PG) - double(x - px) * double(PG - pG) / double(pw));
                            const int64_t T = RampTolerance(PG, pw);
                            if (height > e + T) {
                                suppress = true;
                                break;
                            }
                            onRamp = e - T < height && height < e + T;
                        }
                        if (onRamp) {
                            m_hit.currentRamp = p;
                            m_hit.previousRamp = previous;
                            m_hit.rampLowerBound = ClampMs(startLimit);
                            m_hit.rampUpperBound = ClampMs(endLimit - p->GetLength());
                            if (m_hit.rampUpperBound <= m_hit.rampLowerBound || m_hit.shiftFlag)
                                return HitFadeRampLevel;
                            return HitFadeSlide;
                        }
                    }
                }

                if (PE < x && x < pEnd && (dy < PL - 4 || (!shiftDown && PG > 40 && dy > H + 4 - Q)))
                    suppress = true;

                if (BoxHolds(pEnd - 2, B - pG, HB, x, dy) && x < rEnd - foW - 2) {
                    m_hit.currentRamp = p;
                    if (hitObject)
                        m_hit.rampUpperBound = ClampMs(endLimit - p->GetStart());
                    return HitFadeEnd;
                }

                previous = p;
                PG = pG;
                PL = B - pG;
                PE = pEnd;
            }
        }

        const int64_t fadeOutEdge = std::max(foX, PE);
        if (BoxHolds(fadeOutEdge - HB, PL - 2, HB, x, dy))
            return HitFadeOutHandle;

        if (!suppress && x < foX && x < fadeOutEdge - HB && PL - 3 <= dy && dy < PL + 3) {
            if (!envelope || envelope->empty())
                return HitGain;
            m_hit.currentRamp = envelope->back().get();
            return HitFadeLevel;
        }

        if (H - HB <= dy && dy < H + 2) {
            if (rx <= x && x < rx + HB)
                return HitFadeInCorner;
            if (rEnd - HB <= x && x < rEnd)
                return HitFadeOutCorner;
        }

        if (wide && dy > PL && x > foX - std::min<int64_t>(rw / 2, HD)) {
            if (foW < 6) {
                if (dy < PL + HD)
                    return HitFadeOutHandle;
                return dy > B - HD ? HitFadeOutCorner : HitTrimEnd;
            }
            const int64_t e = TruncHeight(double(rEnd - x) * double(PG) / double(foW));
            const int64_t T = RampTolerance(PG, foW);
            if (e - T < height && height < e + T) {
                if (dy < PL + HD)
                    return HitFadeOutHandle;
                if (dy > B - HD)
                    return HitFadeOutCorner;
            }
        }

        if (x >= rEnd - HD)
            return HitTrimEnd;

        if (dy < hm.body + GH / 3) {
            remembered = r;
            result = HitRegion;
        }
    }
    if (remembered && hitObject)
        *hitObject = remembered;
    return result;
}
