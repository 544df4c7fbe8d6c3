#include "UI/Visuals/Graphics/WaveBrush.h"

#include "AudioFiles/PeakCache/WaveCache.h"
#include "Effects/Plugins/WaveTransform.h"
#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/Tracks/Region.h"
#include "UI/Visuals/Graphics/GridPath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <wx/graphics.h>

namespace {

class WaveBrushType : public N::ElementTypeImpl {
public:
    WaveBrushType() : ElementTypeImpl(UString("WaveBrush"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

constexpr double kSilence = -100.0;
constexpr uint32_t kRetryMs = 10000;

int64_t Trunc(double x)
{
    if (!(x > -9e18))
        return x > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    if (x > 9e18)
        return std::numeric_limits<int64_t>::max();
    return int64_t(x);
}

int32_t ClampToInt32(int64_t x)
{
    return int32_t(std::clamp<int64_t>(x, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The gain of the fades and the envelope, point by point from the first point of a stretch:
// a list of ramps, each to a level B between a start and an end position in points.
class GainRamps {
public:
    // The ramps of the region's stretch; the storage of the last ones is reused.
    void Reset(const Region& region, double r, double s, double f, int64_t skipMs)
    {
        m_r = r;
        m_s = s;
        m_f = f;
        m_skip = skipMs;
        m_ramps.clear();
        m_current = 0;
        const WaveRegion::Shape shape = region.GetWaveShape();
        const double full = shape.gain + shape.clipGain;
        const int64_t fadeInEnd = P(0 + int64_t(shape.fadeIn));
        m_ramps.reserve(region.GetWaveEnvelopeCount() + 2);
        m_ramps.push_back({ full, P(0), fadeInEnd });
        m_a = fadeInEnd <= 0 ? full : kSilence;
        for (size_t i = 0; i < region.GetWaveEnvelopeCount(); ++i) {
            const WaveRegion::GainPoint point = region.GetWaveEnvelopePoint(i);
            const int64_t start = P(point.start);
            m_ramps.push_back({ point.gain + shape.clipGain, start, start + N(point.length) });
        }
        const int64_t end = P(shape.length) + 1;
        m_ramps.push_back({ kSilence, end - N(shape.fadeOut), end });
    }

    // The gain in dB at a point, for points in rising order.
    double At(int64_t position)
    {
        while (position > m_ramps[m_current].end && m_current + 1 < m_ramps.size()) {
            ++m_current;
            if (position > m_ramps[m_current].end)
                m_a = m_ramps[m_current].b;
        }
        Ramp& ramp = m_ramps[m_current];
        if (m_current + 1 == m_ramps.size() && position > ramp.end)
            ramp.end = position; // the fade-out ends at the last point at the latest
        if (position >= ramp.start && position < ramp.end && ramp.end - ramp.start >= 2) {
            const double u = double(position - ramp.start);
            const double half = double((ramp.end - ramp.start) / 2);
            const double w = u < half ? 0.5 * (u / half) * (u / half)
                                      : 1 - 0.5 * (1 - (u - half) / half) * (1 - (u - half) / half);
            const double a = WaveBrush::DbToAmplitude(m_a), b = WaveBrush::DbToAmplitude(ramp.b);
            return WaveBrush::AmplitudeToDb(a + (b - a) * w);
        }
        if (position < ramp.end)
            return m_a;
        m_a = ramp.b;
        return ramp.b;
    }

private:
    struct Ramp {
        double b;
        int64_t start;
        int64_t end;
    };
    // Points covered by a duration in region milliseconds: file ms, pixels, points, each cut.
    int64_t N(int64_t ms) const { return Trunc(double(Trunc(double(Trunc(double(ms) / m_r)) * m_s)) / m_f); }
    int64_t P(int64_t regionMs) const { return N(regionMs - m_skip); }

    double m_r = 1, m_s = 1, m_f = 1;
    int64_t m_skip = 0;
    std::vector<Ramp> m_ramps;
    size_t m_current = 0;
    double m_a = kSilence;
};

// One outline being built: vertices only where the level moves by more than half a pixel.
struct Outline {
    GridPath& path;
    int64_t lastIndex = 0;
    double lastY;
    double spacing;

    Outline(GridPath& target, double height, double d) : path(target), lastY(height), spacing(d)
    {
        path.Clear();
        path.MoveTo(0, height);
    }
    void Add(int64_t i, double y)
    {
        if (std::fabs(y - lastY) <= 0.5)
            return;
        if (lastIndex + 1 < i)
            path.LineTo(double(i - 1) * spacing, lastY);
        path.LineTo(double(i) * spacing, y);
        lastIndex = i;
        lastY = y;
    }
    void Finish(int64_t n, double height)
    {
        path.LineTo(double(n) * spacing, lastY);
        path.LineTo(double(n) * spacing, height);
    }
};

void ResetBrush(N::Element* brush)
{
    if (auto* wave = dynamic_cast<WaveBrush*>(brush))
        wave->Reset();
}

} // namespace

bool& WaveformsPeakOnly()
{
    static bool on = false;
    return on;
}

struct WaveBrush::Outlines {
    GridPath paths[3]; // peak, average, lower
    std::unique_ptr<LayerData> data[3];
    std::unique_ptr<wxGraphicsPath> drawn[3];
    // The drawn path is of outlines rebuilt since: let go on the UI thread, at the next Draw.
    bool drawnStale[3] = {};
};

WaveBrush::WaveBrush(Region* region, WaveBrushView* view) : Element(GetWaveBrushType()), m_region(region), m_view(view) { }

WaveBrush::~WaveBrush() = default;

void WaveBrush::Reset()
{
    m_outlines.reset();
    m_cachedScale = 0;
    m_pending = false;
}

const wxGraphicsPath& WaveBrush::PathOf(wxGraphicsContext* gc, const void* native)
{
    int slot = 0;
    while (slot < 2 && native != m_outlines->paths[slot].Get())
        ++slot;
    std::unique_ptr<wxGraphicsPath>& drawn = m_outlines->drawn[slot];
    if (m_outlines->drawnStale[slot]) {
        drawn.reset();
        m_outlines->drawnStale[slot] = false;
    }
    if (!drawn) {
        drawn = std::make_unique<wxGraphicsPath>(gc->CreatePath());
        const cairo_path_t* path = m_outlines->paths[slot].Get();
        for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
            const cairo_path_data_t& point = path->data[i + 1];
            if (path->data[i].header.type == CAIRO_PATH_MOVE_TO)
                drawn->MoveToPoint(point.point.x, point.point.y);
            else
                drawn->AddLineToPoint(point.point.x, point.point.y);
        }
    }
    return *drawn;
}

double WaveBrush::DbToAmplitude(double dB)
{
    if (dB == -100.0)
        return 0;
    if (dB == -6.0)
        return 0.5;
    return std::pow(10.0, dB / 19.92);
}

double WaveBrush::AmplitudeToDb(double amplitude)
{
    if (amplitude == 0)
        return -100.0;
    if (amplitude == 0.5)
        return -6.0;
    return 20.0 * std::log10(amplitude);
}

float WaveBrush::RangeOf(double height)
{
    return float(std::min(90.0, height / 20.0 + 46.0));
}

double WaveBrush::LevelToY(float level, float k, double height)
{
    if (level <= -120.0f)
        return height + 1;
    const double y = double(-k * level);
    if (y < 0)
        return 0;
    return y > height ? height + 1 : y;
}

// What a rebuild of the outlines reads, taken on the UI thread, and the outlines it traces,
// which the brush takes over when the build ends.
class WaveBrush::Build {
public:
    ~Build() { Drop(); }

    void Drop()
    {
        ReleasePeaks();
        active = false;
    }

    // Asks the cache for the peaks of the stretch and takes the gain ramps: plain reads of the
    // region and the cache's own locked state, so on any thread. Without peaks the build fails.
    void Prepare()
    {
        if (prepared)
            return;
        prepared = true;
        buffer = new WaveCache::PeakBuffer(file, askStart, askLength, 0, askRatio);
        const int got = file && cachedLength > 0 ? WaveCache::Get()->BeginPeaks(buffer, region, fold) : 0;
        if (got <= 0 || !buffer->GetEntries()) {
            ReleasePeaks();
            failed = true;
            return;
        }
        n = got;
        ramps.Reset(*region, r, s, f, skipMs);
    }

    // Prepares, folds the peaks when the cache left the fold, then traces the outlines from
    // them, with the levels adjusted by the transform when one is given (then on the UI
    // thread). The peaks are let go once traced.
    void Run(WaveTransform* transform = nullptr)
    {
        if (!active || traced)
            return;
        Prepare();
        traced = true;
        if (failed)
            return;
        if (fold) {
            WaveCache::FoldPeaks(buffer, fold);
            fold = nullptr;
        }
        const float* entries = buffer->GetEntries();
        Outline peak(paths[0], height, d), average(paths[1], height, d), lower(paths[2], height, d);
        for (int64_t i = 0; i < n; ++i) {
            const float* e = entries + 3 * i;
            const float g = float(ramps.At(i));
            float a = e[0] + g + extra, bb = e[1] + g + extra, c = e[2] + g + extra;
            if (transform) {
                float fourth = -100.0f;
                transform->AdjustLevels(s, i, &c, &a, &bb, &fourth);
            }
            peak.Add(i, LevelToY(a, k, height));
            if (averages)
                average.Add(i, LevelToY(bb, k, height));
            lower.Add(i, e[2] > -120.0f ? LevelToY(c, k, height) : height);
        }
        peak.Finish(n, height);
        average.Finish(n, height);
        lower.Finish(n, height);
        ReleasePeaks();
    }

    void ReleasePeaks()
    {
        if (fold)
            fold->Release();
        if (buffer)
            buffer->Release();
        fold = nullptr;
        buffer = nullptr;
    }

    bool active = false; // a rebuild waits for Run and the end
    bool prepared = false;
    bool failed = false; // the cache had no peaks
    bool traced = false;
    // What the peaks are asked for with, and the stretch the brush covers once they are there.
    Region* region = nullptr;
    AudioFile* file = nullptr;
    int32_t askStart = 0, askLength = 0;
    double askRatio = 0;
    int64_t skipMs = 0;
    double r = 1, f = 1;
    int32_t cachedStart = -1, cachedLength = 0;
    WaveCache::PeakBuffer* buffer = nullptr;
    WaveCache::PeakBuffer* fold = nullptr; // the block the peaks are still to be folded from
    int64_t n = 0;
    GainRamps ramps;
    double zoom = 0; // the view's, when the layers were asked for
    int64_t offset = 0; // the region's offset then
    double s = 0, d = 0, height = 0;
    float k = 0, extra = 0;
    bool averages = false;
    GridPath paths[3]; // peak, average, lower
};

WaveBrush::BuildPtr WaveBrush::MakeBuild() { return BuildPtr(new Build()); }

void WaveBrush::BuildDeleter::operator()(Build* build) const { delete build; }

void WaveBrush::RunBuild(Build& build) { build.Run(); }

bool WaveBrush::NeedsRun(const Build& build) { return build.active && !build.traced; }

// The peak, average and lower outlines (slots 0, 1 and 2) a draw at the zoom fills.
int WaveBrush::LayerSlots(double zoom, int (&slots)[3], int32_t (&offsets)[3])
{
    int count = 0;
    auto add = [&](int slot, int32_t offset) {
        slots[count] = slot;
        offsets[count++] = offset;
    };
    if (zoom >= 2.0) {
        add(0, 12);
        add(2, 6);
    } else if (!WaveformsPeakOnly()) {
        add(0, 10);
        add(1, 12);
        add(2, 14);
    } else {
        add(0, 14);
    }
    return count;
}

int WaveBrush::LayerOffsets(double zoom, int32_t (&offsets)[3])
{
    int slots[3];
    return LayerSlots(zoom, slots, offsets);
}

bool WaveBrush::GetLayers(wxGraphicsContext*, const Rect& rect, WaveTransform* transform, double gain, Layers& layers)
{
    // Kept between calls (UI thread only), so that the traced paths reuse the storage of the
    // paths a brush gave up at its last rebuild.
    static Build build;
    if (!BeginLayers(rect, transform, gain, build)) {
        layers = Layers();
        return false;
    }
    build.Run();
    EndLayers(build, layers);
    return true;
}

bool WaveBrush::BeginLayers(const Rect& rect, WaveTransform* transform, double gain, Build& build)
{
    build.Drop();
    double s = m_view ? m_view->GetZoom() : 0;
    if (!(s > 0))
        s = 0.001;
    const WaveRegion::Shape shape = m_region->GetWaveShape();
    const int64_t startPx = Trunc(double(shape.start) * s);
    const int64_t skip = rect.x - startPx > 0 ? Trunc(double(rect.x - startPx) / s) : 0;
    const int64_t p = int64_t(shape.offset) + skip;
    const int64_t rightMs = Trunc((double(rect.x) + rect.width) / s);
    const int64_t leftMs = int64_t(shape.start) + skip;
    // The visible part runs from the rectangle's left edge to the region's end or the
    // rectangle's right edge, whichever comes first.
    const int64_t span = std::min<int64_t>(int64_t(shape.length) - skip, rightMs - leftMs);
    if (double(span) * s < 0.9)
        return false;

    build.zoom = s;
    build.offset = shape.offset;
    const double base = m_region->GetSubRegionRatio();
    const double r = base > 0 ? m_region->GetRatio() / base : m_region->GetRatio();
    const bool rebuild = s != m_cachedScale || double(rect.height) != m_cachedHeight || p < m_cachedStart
        || p + span > int64_t(m_cachedStart) + m_cachedLength || r != m_cachedStretch || gain != m_cachedGain
        || (transform && transform->HasChanged(this));
    if (rebuild) {
        m_cachedGain = gain;
        BeginBuild(rect, transform, s, build);
    }
    return true;
}

void WaveBrush::EndLayers(Build& build, Layers& layers)
{
    layers = Layers();
    if (build.active)
        build.Run();
    if (build.active && build.failed) {
        // Asked again after a while at this zoom; the outlines drawn so far stay.
        m_pending = true;
        m_pendingSince = GetSystemTimeMs();
        build.Drop();
    } else if (build.active) {
        m_cachedStart = build.cachedStart;
        m_cachedLength = build.cachedLength;
        // The outlines are rebuilt in place: the brush's paths take the traced points and give
        // their storage to the build; their callers' data goes stale.
        if (!m_outlines)
            m_outlines = std::make_unique<Outlines>();
        for (int i = 0; i < 3; ++i) {
            m_outlines->paths[i].Swap(build.paths[i]);
            if (m_outlines->data[i])
                m_outlines->data[i]->stale = true;
            m_outlines->drawnStale[i] = true;
        }
        ++m_builds;
        build.Drop();
    }

    if (m_cachedStart >= 0 && m_cachedStart != build.offset)
        layers.shift = -double(Trunc(double(build.offset - m_cachedStart) * m_cachedScale));
    if (m_outlines) {
        int slots[3];
        layers.count = LayerSlots(build.zoom, slots, layers.offsets);
        for (int i = 0; i < layers.count; ++i) {
            layers.natives[i] = m_outlines->paths[slots[i]].Get();
            layers.data[i] = &m_outlines->data[slots[i]];
        }
    }
}

bool WaveBrush::Draw(wxGraphicsContext* gc, const Rect& rect, int32_t colourCode, int32_t shade,
    WaveTransform* transform, double gain)
{
    Layers layers;
    if (!GetLayers(gc, rect, transform, gain, layers))
        return false;
    if (layers.shift != 0)
        gc->Translate(layers.shift, 0);
    for (int i = 0; i < layers.count; ++i) {
        gc->SetBrush(m_view->GetRegionBrush(gc, colourCode, shade + layers.offsets[i]));
        gc->FillPath(PathOf(gc, layers.natives[i]), wxODDEVEN_RULE);
    }
    if (layers.shift != 0)
        gc->Translate(-layers.shift, 0);
    gc->SetBrush(wxNullGraphicsBrush);
    return true;
}

void WaveBrush::BeginBuild(const Rect& rect, WaveTransform* transform, double s, Build& build)
{
    m_cachedHeight = rect.height;
    if (rect.height == 0)
        return;
    if (m_pending && s == m_cachedScale && GetSystemTimeMs() - m_pendingSince < kRetryMs)
        return;
    if (transform)
        transform->OnRebuildStart(this);
    const WaveRegion::Shape shape = m_region->GetWaveShape();
    const double base = m_region->GetSubRegionRatio();
    const double r = base > 0 ? m_region->GetRatio() / base : m_region->GetRatio();
    m_cachedScale = s;
    m_cachedStretch = r;

    // The stretch to ask for: 500 pixels left of the visible part (10 for a stretched region)
    // to 1000 pixels right of it, at least 100 pixels wide.
    const int64_t margin = m_region->IsRecording() ? 10 : 500;
    const int64_t skipPx = int64_t(rect.x) - margin - Trunc(double(shape.start) * s);
    const int64_t skipMs = skipPx > 0 ? Trunc(double(skipPx) / s) : 0;
    const int64_t b = int64_t(shape.offset) + skipMs;
    const int64_t rem = int64_t(shape.length) - skipMs;
    const int64_t rightMs = Trunc((double(rect.x) + std::max(rect.width, 100) + 1000) / s);
    const int64_t length = int64_t(shape.start) + skipMs + rem <= rightMs ? rem : rightMs - (int64_t(shape.start) + skipMs);

    const double f = r <= 3.0 ? 2.0 : 8.0 / r;
    const double d = r * f;
    // The peaks are asked for when the build is prepared, on the thread that runs it; the
    // brush takes the stretch at the end, when they were there.
    build.active = true;
    build.prepared = false;
    build.failed = false;
    build.traced = false;
    build.region = m_region;
    build.file = shape.file;
    build.askStart = ClampToInt32(Trunc(double(b) / r));
    build.askLength = ClampToInt32(std::max<int64_t>(Trunc(double(length) / r), 0));
    build.askRatio = s / f;
    build.skipMs = skipMs;
    build.r = r;
    build.f = f;
    build.cachedStart = ClampToInt32(b);
    build.cachedLength = ClampToInt32(length);
    build.s = s;
    build.d = d;
    build.height = rect.height;
    build.k = float(build.height / RangeOf(build.height));
    build.extra = float(m_cachedGain);
    build.averages = s < 2.0;
    // A transform that adjusts the levels is asked on this thread, so the tracing is done here;
    // so are the peaks of a virtual region, which sets the parent of its sub-regions.
    if (m_region->IsVirtualWave())
        build.Prepare();
    if (transform && !transform->IsBypassed())
        build.Run(transform);
}

namespace {

// Runs on the UI thread: resets the region's brush, then asks the view (while it still
// listens) to repaint the region.
template <class Shared> class PeaksReadyOperation : public DispatcherOperation {
public:
    PeaksReadyOperation(N::Element* cookie, std::weak_ptr<Shared> shared)
        : DispatcherOperation(2), m_cookie(N::Ref<N::Element>::Share(cookie)), m_shared(std::move(shared))
    {
    }
    void Invoke() override
    {
        auto* region = dynamic_cast<Region*>(m_cookie.get());
        if (!region)
            return;
        region->InvalidateWaveBrush();
        if (std::shared_ptr<Shared> shared = m_shared.lock())
            if (shared->repaint)
                shared->repaint(region);
    }

private:
    N::Ref<N::Element> m_cookie;
    std::weak_ptr<Shared> m_shared;
};

} // namespace

WavePeaksListener::WavePeaksListener(std::function<void(Region*)> repaint) : m_shared(std::make_shared<Shared>())
{
    m_shared->repaint = std::move(repaint);
    Dispatcher::Get(); // made here, on the UI thread, never first on the worker
}

// The worker's notices stop before the members go.
WavePeaksListener::~WavePeaksListener() { StopListening(); }

void WavePeaksListener::OnPeaksReady(int32_t, int32_t, N::Element* cookie)
{
    // Worker thread: only the count of the cookie is raised; everything else waits for the UI.
    if (cookie)
        Dispatcher::Get()->Enqueue(new PeaksReadyOperation<Shared>(cookie, m_shared));
}

N::PropertyType* GetWaveBrushType()
{
    static N::PropertyType* type = new WaveBrushType;
    return type;
}

namespace {
const bool s_registered = (GetWaveBrushType(), GetRegionHooks().ResetWaveBrush = &ResetBrush, true);
}
