// What the region drawing's files share: the style buckets and their colours, the batch of
// regions that overlap no other (its items, rows and the waveform layers it takes) and the Cairo
// paths and paints both of its ways of drawing use. One instance of each cache for the program.
#pragma once

#include "TrackView/State/TrackView.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Engine/Core/AudioEngine.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "Session/Tracks/Clip.h"
#include "Session/Transcription/Transcription.h"
#include "Session/Tracks/VRegion.h"
#include "TrackView/Drawing/TrackViewBlend.h"
#include "TrackView/Drawing/TrackViewColours.h"
#include "TrackView/State/TrackViewGlobals.h"
#include "TrackView/Drawing/TrackViewPixels.h"
#include "TrackView/Drawing/TrackViewText.h"
#include "TrackView/State/TrackViewWorkers.h"
#include "UI/Visuals/Graphics/Color.h"
#include "UI/Visuals/Graphics/WaveBrush.h"
#include "Effects/Plugins/WaveTransform.h"

#include <cairo.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <string>
#include <thread>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <emmintrin.h>


namespace TrackViewRegionParts {

namespace Colours = TrackViewColours;

constexpr int kStyles = 16;
constexpr int kBuckets = 22;
// A stored colour of any value as the hue drawn: 380 and 400 as they are, the rest in 0..359.
inline int DrawnHue(int hue)
{
    if (hue == 380 || hue == 400)
        return hue;
    const int h = hue % 360;
    return h < 0 ? h + 360 : h;
}

struct Bucket {
    wxGraphicsPen pens[kStyles];
    wxGraphicsPen widePens[kStyles];
    double wideWidths[kStyles] = {};
    wxGraphicsBrush brushes[kStyles];
    wxGraphicsFont fonts[2];
    // The colours the one-pixel pens and the brushes were made with, for drawing on Cairo directly,
    // and as the pixel target's colours.
    wxColour penColours[kStyles];
    wxColour brushColours[kStyles];
    uint32_t penPixels[kStyles] = {};
    uint32_t brushPixels[kStyles] = {};
};

// The caches, made on first use on the UI thread and emptied by ResetRegionStyles.
inline Bucket* g_buckets = nullptr;
inline wxGraphicsFont g_labelFont;

// The bucket of a hue's styles.
inline int BucketIndex(int hue) { return DrawnHue(hue) / 20; }

inline Bucket& BucketOf(int hue)
{
    if (!g_buckets)
        g_buckets = new Bucket[kBuckets];
    return g_buckets[BucketIndex(hue)];
}

inline uint32_t BrushPixel(int hue, int style)
{
    TrackView::RegionBrush(hue, style);
    return BucketOf(hue).brushPixels[std::clamp(style, 0, kStyles - 1)];
}

inline wxGraphicsRenderer* Renderer() { return wxGraphicsRenderer::GetDefaultRenderer(); }

inline int Round(double v) { return int(std::clamp(std::trunc(v + (v > 0 ? 0.5 : -0.5)), double(INT_MIN), double(INT_MAX))); }

// The outline of a region's body or a crossfade zone: x1..x2 from the bottom up, the top corners
// rounded with radius r.
inline wxGraphicsPath RoundedTopPath(wxGraphicsContext* gc, double x1, double x2, double top, double bottom, double r)
{
    wxGraphicsPath path = gc->CreatePath();
    path.MoveToPoint(x1, bottom);
    path.AddLineToPoint(x1, top + r);
    path.AddArcToPoint(x1, top, x2 - r, top, r);
    path.AddArcToPoint(x2, top, x2, bottom, r);
    path.AddLineToPoint(x2, bottom);
    path.CloseSubpath();
    return path;
}

// The colours of the cached one-pixel pen and of the cached brush of a hue and style.
inline const wxColour& PenColour(int hue, int style)
{
    TrackView::RegionPen(1.0, hue, style);
    return BucketOf(hue).penColours[std::clamp(style, 0, kStyles - 1)];
}

inline const wxColour& BrushColour(int hue, int style)
{
    TrackView::RegionBrush(hue, style);
    return BucketOf(hue).brushColours[std::clamp(style, 0, kStyles - 1)];
}

// RoundedTopPath as a subpath of the Cairo context's current path.
inline void AddRoundedTop(cairo_t* cr, double x1, double x2, double top, double bottom, double r)
{
    cairo_move_to(cr, x1, bottom);
    cairo_line_to(cr, x1, top + r);
    if (r > 0)
        cairo_arc(cr, x1 + r, top + r, r, M_PI, 1.5 * M_PI);
    cairo_line_to(cr, x2 - r, top);
    if (r > 0)
        cairo_arc(cr, x2 - r, top + r, r, -0.5 * M_PI, 0);
    cairo_line_to(cr, x2, bottom);
    cairo_close_path(cr);
}

// The control distance of a quarter circle drawn as one cubic, as a fraction of the radius.
constexpr double kKappa = 0.5522847498307936;

// Adds a quarter circle from the current point (fx, fy) to (tx, ty) as one cubic: the corner
// lies at (cx, cy), the point both tangents run to.
inline void QuarterTo(cairo_t* cr, double fx, double fy, double cx, double cy, double tx, double ty)
{
    cairo_curve_to(cr, fx + (cx - fx) * kKappa, fy + (cy - fy) * kKappa, tx + (cx - tx) * kKappa,
        ty + (cy - ty) * kKappa, tx, ty);
}

// The top rows of a rounded-top shape x1..x2 from top down to top + depth (depth >= r).
inline void AddRoundedCap(cairo_t* cr, double x1, double x2, double top, double depth, double r)
{
    cairo_move_to(cr, x1, top + depth);
    cairo_line_to(cr, x1, top + r);
    QuarterTo(cr, x1, top + r, x1, top, x1 + r, top);
    cairo_line_to(cr, x2 - r, top);
    QuarterTo(cr, x2 - r, top, x2, top, x2, top + r);
    cairo_line_to(cr, x2, top + depth);
    cairo_close_path(cr);
}

// The pixels a one-pixel pen on pixel centres covers along AddRoundedTop(x1, x2, top, bottom, r),
// split so that Cairo fills most of them as boxes: addBoxes adds the columns and the bottom row,
// which lie on pixel boundaries, addCap the rounded ring of the rows top..top + depth.
struct OutlineRing {
    double x1, x2, top, bottom, r;
    double depth() const { return std::ceil(r + 0.5); }
    void AddBoxes(cairo_t* cr) const
    {
        const double d = depth();
        cairo_rectangle(cr, x1, top + d, 1, bottom + 1 - (top + d));
        cairo_rectangle(cr, x2, top + d, 1, bottom + 1 - (top + d));
        cairo_rectangle(cr, x1 + 1, bottom, x2 - x1 - 1, 1);
    }
    void AddCap(cairo_t* cr) const
    {
        const double d = depth(), outer = r + 0.5, inner = r - 0.5;
        cairo_move_to(cr, x1, top + d);
        cairo_line_to(cr, x1, top + outer);
        QuarterTo(cr, x1, top + outer, x1, top, x1 + outer, top);
        cairo_line_to(cr, x2 + 1 - outer, top);
        QuarterTo(cr, x2 + 1 - outer, top, x2 + 1, top, x2 + 1, top + outer);
        cairo_line_to(cr, x2 + 1, top + d);
        cairo_line_to(cr, x2, top + d);
        cairo_line_to(cr, x2, top + 1 + inner);
        QuarterTo(cr, x2, top + 1 + inner, x2, top + 1, x2 - inner, top + 1);
        cairo_line_to(cr, x1 + 1 + inner, top + 1);
        QuarterTo(cr, x1 + 1 + inner, top + 1, x1 + 1, top + 1, x1 + 1, top + 1 + inner);
        cairo_line_to(cr, x1 + 1, top + d);
        cairo_close_path(cr);
    }
};

// Thousands of small shapes: Cairo's coarser scan converter (16 levels of coverage at the edges)
// costs a fraction of the default one. Set for the guard's life.
class CoarseAntialias {
public:
    explicit CoarseAntialias(cairo_t* cr) : m_cr(cr)
    {
        if (m_cr) {
            m_saved = cairo_get_antialias(m_cr);
            cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_FAST);
        }
    }
    ~CoarseAntialias()
    {
        if (m_cr)
            cairo_set_antialias(m_cr, m_saved);
    }
    CoarseAntialias(const CoarseAntialias&) = delete;
    CoarseAntialias& operator=(const CoarseAntialias&) = delete;

private:
    cairo_t* m_cr;
    cairo_antialias_t m_saved = CAIRO_ANTIALIAS_DEFAULT;
};

// A curve of a kept gain line: its control points, ending at the kept vertex of the index.
struct GainCurve {
    uint32_t point;
    double x1, y1, x2, y2;
};

// The calls of a graphics path, made on the Cairo context's current path. A curve that runs along
// one row or one column is a line: a gain line without fades or ramps then is all rows and
// columns, which Cairo strokes as boxes.
struct CairoPath {
    cairo_t* cr;
    // When set, the vertices are kept here as well, and the curves (with points) in curves.
    std::vector<std::pair<double, double>>* points = nullptr;
    std::vector<GainCurve>* curves = nullptr;
    double lastX = 0, lastY = 0;
    // The least and greatest y the path reaches, curves and Cairo's flattening of them within
    // a quarter pixel.
    double minY = HUGE_VAL, maxY = -HUGE_VAL;
    // Widens minY and maxY to the extremes of the cubic from y0 to y3: its ends and where its
    // derivative, 3 (a t^2 + b t + c), is zero within the curve.
    void ReachOfCurve(double y0, double y1, double y2, double y3)
    {
        double low = std::min(y0, y3), high = std::max(y0, y3);
        auto at = [&](double t) {
            const double u = 1 - t;
            const double y = u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3;
            low = std::min(low, y);
            high = std::max(high, y);
        };
        const double a = -y0 + 3 * y1 - 3 * y2 + y3, b = 2 * (y0 - 2 * y1 + y2), c = y1 - y0;
        if (std::fabs(a) < 1e-12) {
            if (std::fabs(b) > 1e-12 && -c / b > 0 && -c / b < 1)
                at(-c / b);
        } else if (const double d = b * b - 4 * a * c; d >= 0) {
            for (const double t : { (-b + std::sqrt(d)) / (2 * a), (-b - std::sqrt(d)) / (2 * a) })
                if (t > 0 && t < 1)
                    at(t);
        }
        minY = std::min(minY, low - 0.25);
        maxY = std::max(maxY, high + 0.25);
    }
    void MoveToPoint(double x, double y)
    {
        if (cr)
            cairo_move_to(cr, x, y);
        Keep(x, y);
    }
    void AddLineToPoint(double x, double y)
    {
        if (cr)
            cairo_line_to(cr, x, y);
        Keep(x, y);
    }
    void Keep(double x, double y)
    {
        if (points)
            points->emplace_back(x, y);
        lastX = x;
        lastY = y;
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    void AddCurveToPoint(double x1, double y1, double x2, double y2, double x, double y)
    {
        const bool straight = (lastX == x1 && x1 == x2 && x2 == x) || (lastY == y1 && y1 == y2 && y2 == y);
        curved = curved || !straight;
        if (!cr) {
        } else if (straight) {
            cairo_line_to(cr, x, y);
        } else {
            cairo_curve_to(cr, x1, y1, x2, y2, x, y);
        }
        if (!straight) {
            if (points && curves)
                curves->push_back({ uint32_t(points->size()), x1, y1, x2, y2 });
            ReachOfCurve(lastY, y1, y2, y);
        }
        Keep(x, y);
    }
    bool curved = false;
};

// The height of the gain line's scale in a region's rectangle.
inline int GainLineArea(const wxRect& rect)
{
    return rect.y + rect.height - 1 - (rect.y + int(16 * TrackView::GetMetrics().scale));
}

// The gain line of a region in the rectangle: the fade-in, the flat runs and curves of the
// envelope, the fade-out. Each flat run is told to flat(start, end, y, first). A curve one pixel
// across runs between two columns of pixels: it is drawn as the step it looks like there, along
// the column its steep part lies in, so that the line stays on rows and columns.
// With the view's scale and zoom; gainToY(height, gain) is the view's GainToY or one that reads
// nothing of the view.
template <class Path, class GainY, class Flat>
void GainLinePath(Path& path, double zoom, GainY&& gainToY, const wxRect& rect, const Region* region, Flat&& flat)
{
    const double x = rect.x;
    const double bottom = rect.y + rect.height - 1;
    const int area = GainLineArea(rect);
    auto levelY = [&](double gain) { return bottom - gainToY(area, gain); };
    double level = levelY(region->GetGain());
    const double fi = Round(region->GetFadeIn() * zoom);
    if (fi == 1) {
        path.MoveToPoint(x, bottom);
        path.AddLineToPoint(x, level);
        path.AddLineToPoint(x + 1, level);
    } else if (fi > 0) {
        path.MoveToPoint(x, bottom);
        path.AddCurveToPoint(x + 0.05 * fi, bottom + 0.1 * area, x, level, x + fi, level);
    } else {
        path.MoveToPoint(x, level);
    }
    double flatStart = x + fi;
    bool first = true;
    if (const Region::FadeList* envelope = region->GetEnvelope())
        for (const auto& point : *envelope) {
            const double flatEnd = x + Round(point->GetStart() * zoom);
            path.AddLineToPoint(flatEnd, level);
            flat(flatStart, flatEnd, level, first);
            first = false;
            const double w = Round(point->GetLength() * zoom);
            const double next = levelY(point->GetGain());
            const bool rising = next < level;
            if (w == 1) {
                // Rising, the curve climbs in its first half; falling, it drops in its second.
                const double stepX = rising ? flatEnd : flatEnd + 1;
                path.AddLineToPoint(stepX, level);
                path.AddLineToPoint(stepX, next);
                path.AddLineToPoint(flatEnd + 1, next);
            } else {
                const double c1 = rising ? 0.2 : 0.5, c2 = rising ? 0.5 : 0.8;
                path.AddCurveToPoint(flatEnd + c1 * w, level, flatEnd + c2 * w, next, flatEnd + w, next);
            }
            level = next;
            flatStart = flatEnd + w;
        }
    const double fo = Round(region->GetFadeOut() * zoom);
    const double xe = x + rect.width - 1;
    path.AddLineToPoint(xe - fo, level);
    if (fo == 1) {
        path.AddLineToPoint(xe, level);
        path.AddLineToPoint(xe, bottom);
    } else if (fo > 0) {
        path.AddCurveToPoint(xe - 0.5 * fo, level, xe - 0.1 * fo, level + 0.1 * area, xe, bottom);
    }
    flat(flatStart, xe - fo, level, first);
}

// The last fill of a region's waveform layers as pixels, for a redraw that fills the same
// outlines at the same place with the same colours over the same pixels: the fill's result
// depends on nothing else, so copying it gives the fill's pixels. Made on the second fill with
// equal inputs, so that a draw after a zoom or an open pays no copies.
struct WaveTile {
    // The inputs: each layer's outline, offset and colour (unused layers zero), and the box of
    // pixels the fill can change (user space), within the clip.
    struct Key {
        uint64_t serials[3] = {};
        double dx[3] = {}, dy[3] = {};
        uint32_t colours[3] = {};
        int count = 0;
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Key&) const = default;
    };
    Key key;
    bool made = false; // the pixels below were taken for the key
    // The box before the fill (one row when every row was alike), and after it, row by row.
    bool rowsAlike = false;
    std::vector<uint32_t> before, after;
};

// A waveform layer's outline, kept on the brush until its paths are rebuilt; the first layer's
// also keeps the tile of the region's last fill.
struct LayerOutline : WaveBrush::LayerData {
    PixelTarget::GraphOutline outline;
    uint64_t serial = 0; // tells outlines apart; never reused
    double top = 0; // the least y of the outline's points
    WaveTile tile;

    void Read(const cairo_path_t* path)
    {
        static std::atomic<uint64_t> serials { 0 };
        serial = serials.fetch_add(1, std::memory_order_relaxed) + 1;
        outline.Read(path);
        top = HUGE_VAL;
        for (const auto& point : outline.points)
            top = std::min(top, point.second);
    }
};

// Asks for the memory of the region's members ahead of their reads.
inline void PrefetchRegion(const Region* region)
{
    const char* at = reinterpret_cast<const char*>(region);
    for (size_t offset = 0; offset < std::min<size_t>(sizeof(Region), 512); offset += 64)
        __builtin_prefetch(at + offset);
}

// A region that overlaps no other, as gathered for the batch.
struct BatchItem {
    Region* region;
    int x, width, top, height; // the body
    int clipLeft, clipRight; // the columns drawn, right exclusive
    wxRect clip; // the row's clip
    int ownHue, hue;
    bool grouped;
    WaveTransform* transform;
    double volume;
    WaveBrush::Layers layers;
    bool curvedGain = false;
    // Written into the pixels: the waveform, the gain line, the outline.
    bool waveDone = false, gainDone = false, outlineDone = false;
    // The gain line's vertices and curves, kept in the store of the part of the batch it was
    // worked out with (a curve's point counts from the store's first vertex), the least and
    // greatest y its path reaches, and the columns [x1, x2) it may touch.
    const std::pair<double, double>* gainPoints = nullptr;
    const GainCurve* gainCurves = nullptr;
    uint32_t gainFirst = 0, gainCount = 0, curveFirst = 0, curveCount = 0;
    double gainTop = 0, gainBottom = 0;
    std::pair<int, int> gainReach { 0, 0 };
    const wxColour* gainColour = nullptr;
    // What the pixel passes read, taken before they start: colours, caps, the waveform layers.
    uint32_t bodyPixel = 0, titlePixel = 0, gainPixel = 0, outlinePixel = 0;
    const CoverageMask* titleCap = nullptr;
    const CoverageMask* outlineCap = nullptr;
    PixelTarget::Graph graphs[3] = {};
    LayerOutline* kept[3] = {};
    // The waveform's outlines being rebuilt, when they are: the build, its index in g_builds,
    // and whether it was handed to the helpers.
    WaveBrush* brush = nullptr;
    WaveBrush::Build* build = nullptr;
    uint32_t buildIndex = 0;
    bool buildHanded = false;
    bool layersTaken = false; // the layers and their graphs are set
};
inline std::vector<BatchItem> g_batch;
// The rows the batch draws in, one a track: what lies inside the bodies is clipped to them.
inline std::vector<wxRect> g_batchRows;
// The builds of the waveform outlines a batch rebuilds side by side, kept with their storage,
// and the order in which the helpers take those with work.
inline std::vector<WaveBrush::BuildPtr> g_builds;
inline std::vector<uint32_t> g_buildOrder;
// Per build in g_builds: 0 while handed, 1 once run, 2 when its run failed.
inline std::vector<std::atomic<uint8_t>> g_buildDone;

// The rebuilds handed over while the tracks are walked. Only the builds with work are handed,
// a few at a time, in g_buildOrder, which is sized for the walk before it starts; each count
// the threads share lies on a cache line of its own, so that the helpers waiting for builds or
// taking them do not slow the UI thread's writes.
struct alignas(64) SharedCount {
    std::atomic<size_t> value { 0 };
};
struct alignas(64) SharedFlag {
    std::atomic<bool> value { false };
};
struct RebuildQueue {
    size_t builds = 0; // items with a build of their own (UI thread)
    size_t active = 0; // builds handed (UI thread)
    SharedCount handed, taken;
    SharedFlag walked; // no build is handed after this
    bool started = false; // the helpers take the builds
    void HandOver() { handed.value.store(active, std::memory_order_release); }
};
inline RebuildQueue g_queue;

// The helpers take the layers with the colours the UI thread made for the shades of the view's
// zoom in each hue's bucket; a layer of another shade leaves its item for the UI thread.
inline std::atomic<bool> g_layersLeft { false };
struct LayerShades {
    int32_t offsets[3] = {};
    int count = 0;
};
inline LayerShades g_viewLayers; // the shades of the layers at the view's zoom

// Each layer's path is read into its outline once and kept with the brush's path: the outline
// is made here, read on a helper thread when its path was rebuilt. The brush gives its layers
// once its build, if any, is run. On a helper (helper set), only once the build ran (the walk's
// end joined the threads that ran it): the brush's own members and the build are all its
// EndLayers touches.
inline void TakeLayers(BatchItem& item, int titleHeight, bool helper = false)
{
    item.layersTaken = true;
    if (item.brush)
        item.brush->EndLayers(*item.build, item.layers);
    for (int i = 0; i < item.layers.count; ++i) {
        const auto* path = static_cast<const cairo_path_t*>(item.layers.natives[i]);
        item.kept[i] = nullptr;
        const PixelTarget::GraphOutline* outline = nullptr;
        if (std::unique_ptr<WaveBrush::LayerData>* data = item.layers.data[i]) {
            if (!*data) {
                *data = std::make_unique<LayerOutline>();
                (*data)->stale = true;
            }
            item.kept[i] = static_cast<LayerOutline*>(data->get());
            outline = &item.kept[i]->outline;
        }
        uint32_t pixel = 0;
        if (!helper)
            pixel = BrushPixel(item.ownHue, item.layers.offsets[i]);
        else if (i < g_viewLayers.count && item.layers.offsets[i] == g_viewLayers.offsets[i])
            pixel = BucketOf(item.ownHue).brushPixels[item.layers.offsets[i]];
        else {
            item.layersTaken = false;
            g_layersLeft.store(true, std::memory_order_relaxed);
            return;
        }
        item.graphs[i] = { path, item.x + 1 + item.layers.shift, double(item.top + titleHeight), pixel, outline };
    }
}

// The brushes take their outlines in the batch's order; a failed build's item is left. On a
// helper, items first..last only.
inline void TakeAllLayers(int titleHeight, bool helper = false, size_t first = 0, size_t last = SIZE_MAX)
{
    for (size_t at = first; at < std::min(last, g_batch.size()); ++at) {
        BatchItem& item = g_batch[at];
        if (item.layersTaken)
            continue;
        if (item.buildHanded && g_queue.started) {
            // Run on the helpers: the walk ended with every build done.
            if (g_buildDone[item.buildIndex].load(std::memory_order_acquire) != 1)
                continue;
        }
        TakeLayers(item, titleHeight, helper);
    }
}

// One box over all the rows: what is drawn there stays inside its body, and one box keeps every
// fill on Cairo's fast clip. Set as the context's clip.
inline void ClipToBatchRows(cairo_t* cr)
{
    wxRect rows = g_batchRows.empty() ? wxRect() : g_batchRows.front();
    for (const wxRect& row : g_batchRows)
        rows.Union(row);
    cairo_new_path(cr);
    cairo_rectangle(cr, rows.x, rows.y, rows.width, rows.height);
    cairo_clip(cr);
}

// Adds shape(i) for the items i (of first..last, or all) that have a colour to one path per
// colour, filling or stroking each path once with its colour.
template <class Colour, class Shape>
void PaintByColour(cairo_t* cr, Colour&& colourOf, Shape&& shape, bool stroke, size_t first = 0, size_t last = SIZE_MAX)
{
    thread_local std::vector<std::pair<const wxColour*, uint32_t>> order;
    order.clear();
    for (size_t i = first; i < std::min(last, g_batch.size()); ++i)
        if (const wxColour* colour = colourOf(g_batch[i]))
            order.emplace_back(colour, uint32_t(i));
    std::sort(order.begin(), order.end());
    for (size_t a = 0; a < order.size();) {
        cairo_new_path(cr);
        size_t b = a;
        for (; b < order.size() && order[b].first == order[a].first; ++b)
            shape(g_batch[order[b].second]);
        const wxColour& c = *order[a].first;
        cairo_set_source_rgba(cr, c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0, c.Alpha() / 255.0);
        if (stroke)
            cairo_stroke(cr);
        else
            cairo_fill(cr);
        a = b;
    }
    cairo_new_path(cr);
}

// Strokes the shapes with the one-pixel pen, one path per colour, square or round.
template <class Colour, class Shape>
void StrokeByColour(cairo_t* cr, bool offset, Colour&& colourOf, Shape&& shape, bool square, size_t first = 0,
    size_t last = SIZE_MAX)
{
    cairo_set_line_width(cr, 1.0);
    cairo_set_line_cap(cr, square ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, square ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
    cairo_set_miter_limit(cr, 10.0);
    cairo_set_dash(cr, nullptr, 0, 0);
    if (offset)
        cairo_translate(cr, 0.5, 0.5);
    PaintByColour(cr, colourOf, shape, true, first, last);
    if (offset)
        cairo_translate(cr, -0.5, -0.5);
}

// Fills the waveform layers of the items chosen, one path per layer and colour; the layers
// below the title bars of their bodies.
template <class Chosen> void PaintWaveLayers(cairo_t* cr, int titleHeight, int layers, Chosen&& chosen)
{
    for (int layer = 0; layer < layers; ++layer)
        PaintByColour(
            cr,
            [&](const BatchItem& item) {
                return chosen(item) && layer < item.layers.count
                    ? &BrushColour(item.ownHue, item.layers.offsets[layer])
                    : nullptr;
            },
            [&](const BatchItem& item) {
                const double dx = item.x + 1 + item.layers.shift, dy = item.top + titleHeight;
                cairo_translate(cr, dx, dy);
                cairo_append_path(cr, static_cast<const cairo_path_t*>(item.layers.natives[layer]));
                cairo_translate(cr, -dx, -dy);
            },
            false);
}

} // namespace TrackViewRegionParts
