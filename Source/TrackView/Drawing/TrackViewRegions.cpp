// The regions inside the track rows: the style table and its process-wide caches of pens,
// brushes and fonts, one row's regions (unselected first, selected on top), one region's body,
// title bar, waveform, gain line, clip-gain label, outline and crossfade zone, the title text
// and the gain line. The waveform itself is the region's WaveBrush, for which the view is the
// WaveBrushView. Peaks that arrive on the cache's worker reach the UI thread before any brush
// is touched.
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

namespace Colours = TrackViewColours;

namespace {

constexpr int kStyles = 16;
constexpr int kBuckets = 22;
const wchar_t kEllipsis[] = L"\u2026";

// Saturation and value in percent, dark theme then light theme, per style.
struct StyleRow { int darkSat, darkVal, lightSat, lightVal; };
const StyleRow kStyleTable[kStyles] = {
    { 40, 35, 23, 50 }, { 20, 98, 45, 50 }, { 40, 18, 45, 40 }, { 20, 70, 60, 50 },
    { 40, 35, 20, 85 }, { 20, 98, 45, 50 }, { 40, 55, 13, 90 }, { 40, 30, 29, 90 },
    { 10, 98, 23, 30 }, { 40, 10, 10, 96 }, { 40, 75, 23, 75 }, { 40, 63, 39, 75 },
    { 40, 85, 23, 65 }, { 40, 73, 39, 65 }, { 40, 95, 23, 55 }, { 40, 83, 39, 55 },
};

// A stored colour of any value as the hue drawn: 380 and 400 as they are, the rest in 0..359.
int DrawnHue(int hue)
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
Bucket* g_buckets = nullptr;
wxGraphicsFont g_labelFont;

// Region names as shortened for a title width, so that a name is laid out and measured only
// when its text, its width or the title font changes. Emptied when it grows past its bound.
struct ShortNames {
    wxString font; // the title font's description
    TrackViewText::CutTexts names { 8192 };

    const wxString& Get(wxGraphicsContext* gc, const wxString& name, int width)
    {
        return names.Get(name, width, [&] { return TrackView::EllipsizeText(gc, name, width); });
    }
};
ShortNames g_shortNames;

// The bucket of a hue's styles.
int BucketIndex(int hue) { return DrawnHue(hue) / 20; }

Bucket& BucketOf(int hue)
{
    if (!g_buckets)
        g_buckets = new Bucket[kBuckets];
    return g_buckets[BucketIndex(hue)];
}

wxGraphicsRenderer* Renderer() { return wxGraphicsRenderer::GetDefaultRenderer(); }

int Round(double v) { return int(std::clamp(std::trunc(v + (v > 0 ? 0.5 : -0.5)), double(INT_MIN), double(INT_MAX))); }

bool IsInSelection(const Region::List& selection, const Region* region)
{
    return std::find(selection.begin(), selection.end(), region) != selection.end();
}

bool IsGrouped(const RegionGroup::List* groups, Region* region)
{
    if (groups)
        for (const auto& group : *groups)
            if (group && group->Contains(region))
                return true;
    return false;
}

// The outline of a region's body or a crossfade zone: x1..x2 from the bottom up, the top corners
// rounded with radius r.
wxGraphicsPath RoundedTopPath(wxGraphicsContext* gc, double x1, double x2, double top, double bottom, double r)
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

// Clips to the columns left..right and the rows of both spans top..bottom; an empty box clips
// everything away. Set on the Cairo context itself, as the graphics context's Clip does but
// without making a path object for it.
void ClipToBox(wxGraphicsContext* gc, double left, double top1, double right, double bottom1, double top2, double bottom2)
{
    const double top = std::max(top1, top2), bottom = std::min(bottom1, bottom2);
    auto* cr = static_cast<cairo_t*>(gc->GetNativeContext());
    if (!cr) {
        gc->Clip(left, top, std::max(0.0, right - left), std::max(0.0, bottom - top));
        return;
    }
    cairo_new_path(cr);
    cairo_rectangle(cr, left, top, std::max(0.0, right - left), std::max(0.0, bottom - top));
    cairo_clip(cr);
}

// The colours of the cached one-pixel pen and of the cached brush of a hue and style.
const wxColour& PenColour(int hue, int style)
{
    TrackView::RegionPen(1.0, hue, style);
    return BucketOf(hue).penColours[std::clamp(style, 0, kStyles - 1)];
}

const wxColour& BrushColour(int hue, int style)
{
    TrackView::RegionBrush(hue, style);
    return BucketOf(hue).brushColours[std::clamp(style, 0, kStyles - 1)];
}

// RoundedTopPath as a subpath of the Cairo context's current path.
void AddRoundedTop(cairo_t* cr, double x1, double x2, double top, double bottom, double r)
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
void QuarterTo(cairo_t* cr, double fx, double fy, double cx, double cy, double tx, double ty)
{
    cairo_curve_to(cr, fx + (cx - fx) * kKappa, fy + (cy - fy) * kKappa, tx + (cx - tx) * kKappa,
        ty + (cy - ty) * kKappa, tx, ty);
}

// The top rows of a rounded-top shape x1..x2 from top down to top + depth (depth >= r).
void AddRoundedCap(cairo_t* cr, double x1, double x2, double top, double depth, double r)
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

// A one-pixel stroke with square ends and corners along a line of rows and columns whose columns
// lie on whole pixels, offset by half a pixel as the context's one-pixel pen is: per column the
// union of the segments' boxes, each pixel covered by the part of it that union covers. False,
// drawing nothing, for a line of another kind.
bool StrokeRowsAndColumns(PixelTarget& pixels, const std::pair<double, double>* points, size_t count, uint32_t colour)
{
    struct Box {
        int x1, x2;
        double y1, y2;
    };
    thread_local std::vector<Box> boxes;
    thread_local std::vector<std::pair<double, double>> spans;
    boxes.clear();
    for (size_t i = 0; i < count; ++i)
        if (points[i].first != std::floor(points[i].first) || std::fabs(points[i].first) > 1e8
            || !std::isfinite(points[i].second))
            return false;
    for (size_t i = 0; i + 1 < count || (i == 0 && count == 1); ++i) {
        const auto& a = points[i];
        const auto& b = i + 1 < count ? points[i + 1] : a;
        if (a.first != b.first && a.second != b.second)
            return false;
        boxes.push_back({ int(std::min(a.first, b.first)), int(std::max(a.first, b.first)) + 1,
            std::min(a.second, b.second), std::max(a.second, b.second) + 1 });
    }
    if (boxes.empty())
        return true;
    // On whole rows every pixel is covered whole or not at all: the boxes are filled.
    if ((colour & 0xFF) == 255
        && std::all_of(boxes.begin(), boxes.end(), [](const Box& box) {
               return box.y1 == std::floor(box.y1) && box.y2 == std::floor(box.y2) && std::fabs(box.y1) < 1e8
                   && std::fabs(box.y2) < 1e8;
           })) {
        for (const Box& box : boxes)
            pixels.FillBox(box.x1, int(box.y1), box.x2 - box.x1, int(box.y2 - box.y1), colour);
        return true;
    }
    int left = INT_MAX, right = INT_MIN;
    for (const Box& box : boxes) {
        left = std::min(left, box.x1);
        right = std::max(right, box.x2);
    }
    for (int column = left; column < right; ++column) {
        spans.clear();
        for (const Box& box : boxes)
            if (box.x1 <= column && column < box.x2)
                spans.emplace_back(box.y1, box.y2);
        std::sort(spans.begin(), spans.end());
        for (size_t i = 0; i < spans.size();) {
            double a = spans[i].first, b = spans[i].second;
            size_t j = i + 1;
            for (; j < spans.size() && spans[j].first <= b; ++j)
                b = std::max(b, spans[j].second);
            for (double row = std::floor(a); row < b; ++row) {
                const double covered = std::min(b, row + 1) - std::max(a, row);
                pixels.Cover(column, int(row), int(covered * 255 + 0.5), colour);
            }
            i = j;
        }
    }
    return true;
}

// The gain line of a region in the rectangle: the fade-in, the flat runs and curves of the
// envelope, the fade-out. Each flat run is told to flat(start, end, y, first). A curve one pixel
// across runs between two columns of pixels: it is drawn as the step it looks like there, along
// the column its steep part lies in, so that the line stays on rows and columns.
// The height of the gain line's scale in a region's rectangle.
int GainLineArea(const wxRect& rect)
{
    return rect.y + rect.height - 1 - (rect.y + int(16 * TrackView::GetMetrics().scale));
}

// The gain line with the view's scale and zoom; gainToY(height, gain) is the view's GainToY or
// one that reads nothing of the view.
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

// Whether n pixels are those of the row.
inline bool SameRow(const uint32_t* p, const uint32_t* row, size_t n)
{
    size_t i = 0;
    __m128i diff = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4)
        diff = _mm_or_si128(diff,
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i))));
    uint32_t rest = 0;
    for (; i < n; ++i)
        rest |= p[i] ^ row[i];
    return rest == 0 && _mm_movemask_epi8(_mm_cmpeq_epi32(diff, _mm_setzero_si128())) == 0xFFFF;
}

// Writes the tile's fill over its box when the box holds the pixels it was made over, in one
// pass; false, leaving the pixels as they were, otherwise.
bool PutTile(PixelTarget& target, const WaveTile& tile)
{
    const WaveTile::Key& box = tile.key;
    const size_t width = size_t(box.width);
    auto before = [&](int row) { return tile.before.data() + (tile.rowsAlike ? 0 : size_t(row) * width); };
    for (int row = 0; row < box.height; ++row) {
        uint32_t* p = target.PixelAt(box.x, box.y + row);
        if (!SameRow(p, before(row), width)) {
            for (int done = 0; done < row; ++done)
                std::copy_n(before(done), width, target.PixelAt(box.x, box.y + done));
            return false;
        }
        std::copy_n(tile.after.data() + size_t(row) * width, width, p);
    }
    return true;
}

// FillGraphs through the tile kept with the first layer's outline: a fill with the inputs of
// the last one over the pixels the last one found copies its result.
bool FillGraphsKept(PixelTarget& target, const PixelTarget::Graph* graphs, LayerOutline* const* kept, int count)
{
    int clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;
    bool usable = count > 0 && count <= 3 && target.ClipBox(clipX1, clipY1, clipX2, clipY2);
    WaveTile::Key key;
    double left = HUGE_VAL, right = -HUGE_VAL, top = HUGE_VAL, bottom = -HUGE_VAL;
    for (int i = 0; usable && i < count; ++i) {
        const LayerOutline* layer = kept[i];
        // The graph's outline first: a graph filled from its path reads nothing of the layer.
        if (!layer || graphs[i].outline != &layer->outline || !layer->outline.ok) {
            usable = false;
            break;
        }
        const auto& points = layer->outline.points;
        left = std::min(left, points.front().first + graphs[i].dx);
        right = std::max(right, points.back().first + graphs[i].dx);
        top = std::min(top, layer->top + graphs[i].dy);
        bottom = std::max(bottom, points.front().second + graphs[i].dy);
        key.serials[i] = layer->serial;
        key.dx[i] = graphs[i].dx;
        key.dy[i] = graphs[i].dy;
        key.colours[i] = graphs[i].rgba;
    }
    // The box the fill can change: the outlines' columns and rows, within the clip.
    usable = usable && std::isfinite(left) && std::isfinite(right) && std::isfinite(top) && std::isfinite(bottom)
        && std::fabs(left) < 1e8 && std::fabs(right) < 1e8 && std::fabs(top) < 1e8 && std::fabs(bottom) < 1e8;
    if (!usable)
        return target.FillGraphs(graphs, count, INT_MIN / 2, INT_MAX / 2);
    key.count = count;
    key.x = std::max(clipX1, int(std::floor(left)));
    key.y = std::max(clipY1, int(std::floor(top)));
    const int x2 = std::min(clipX2, int(std::ceil(right)));
    const int y2 = std::min(clipY2, int(std::ceil(bottom)));
    if (x2 <= key.x || y2 <= key.y)
        return target.FillGraphs(graphs, count, INT_MIN / 2, INT_MAX / 2);
    key.width = x2 - key.x;
    key.height = y2 - key.y;

    WaveTile& tile = kept[0]->tile;
    const size_t width = size_t(key.width);
    if (tile.made && tile.key == key && PutTile(target, tile))
        return true;
    // The first fill with new inputs only remembers them (the pixels' storage stays for reuse);
    // the next takes the pixels.
    if (tile.key != key) {
        tile.key = key;
        tile.made = false;
        return target.FillGraphs(graphs, count, INT_MIN / 2, INT_MAX / 2);
    }
    const uint32_t* firstRow = target.PixelAt(key.x, key.y);
    tile.rowsAlike = true;
    for (int row = 1; row < key.height && tile.rowsAlike; ++row)
        tile.rowsAlike = SameRow(target.PixelAt(key.x, key.y + row), firstRow, width);
    tile.before.resize(width * size_t(tile.rowsAlike ? 1 : key.height));
    for (int row = 0; row < (tile.rowsAlike ? 1 : key.height); ++row)
        std::copy_n(target.PixelAt(key.x, key.y + row), width, tile.before.data() + size_t(row) * width);
    if (!target.FillGraphs(graphs, count, INT_MIN / 2, INT_MAX / 2)) {
        tile = WaveTile();
        return false;
    }
    tile.after.resize(width * size_t(key.height));
    for (int row = 0; row < key.height; ++row)
        std::copy_n(target.PixelAt(key.x, key.y + row), width, tile.after.data() + size_t(row) * width);
    tile.made = true;
    return true;
}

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
std::vector<BatchItem> g_batch;
// The rows the batch draws in, one a track: what lies inside the bodies is clipped to them.
std::vector<wxRect> g_batchRows;
// The gain lines of a part of the batch, worked out side by side with the other parts.
struct GainStore {
    std::vector<std::pair<double, double>> points;
    std::vector<GainCurve> curves;
};
std::vector<GainStore> g_gainStores;

// Works out the gain lines of the items [first, last) into the store, with the view's zoom and
// a scale of its own: reads the regions and nothing of the view, so on any thread.
void GatherGainLines(GainStore& store, double zoom, size_t first, size_t last)
{
    store.points.clear();
    store.curves.clear();
    TrackView::GainScaleKey scale;
    const auto gainToY = [&](int height, double gain) { return TrackView::GainToY(scale, height, gain); };
    // A region, its envelope, the envelope's list and its points lie apart in memory and are
    // read one after the other: each link is asked for a few items before it is read, the
    // next link one item later, once the one before has arrived.
    const auto envelopeAhead = [&](size_t k) -> const Region::FadeList* {
        return k < last ? g_batch[k].region->GetEnvelope() : nullptr;
    };
    for (size_t i = first; i < last; ++i) {
        if (i + 4 < last)
            PrefetchRegion(g_batch[i + 4].region);
        if (const Region::FadeList* envelope = envelopeAhead(i + 3))
            __builtin_prefetch(envelope);
        if (const Region::FadeList* envelope = envelopeAhead(i + 2); envelope && !envelope->empty())
            __builtin_prefetch(envelope->data());
        if (const Region::FadeList* envelope = envelopeAhead(i + 1))
            for (size_t k = 0; k < std::min<size_t>(envelope->size(), 4); ++k)
                __builtin_prefetch((*envelope)[k].get());
        BatchItem& item = g_batch[i];
        item.gainFirst = uint32_t(store.points.size());
        item.curveFirst = uint32_t(store.curves.size());
        CairoPath path { nullptr, &store.points, &store.curves };
        GainLinePath(path, zoom, gainToY, wxRect(item.x, item.top, item.width, item.height), item.region,
            [](double, double, double, bool) {});
        item.gainCount = uint32_t(store.points.size()) - item.gainFirst;
        item.curveCount = uint32_t(store.curves.size()) - item.curveFirst;
        item.curvedGain = path.curved;
        item.gainTop = path.minY;
        item.gainBottom = path.maxY;
        // Its points and control points, with the pen's half pixel, the round cap and a pixel
        // of antialiasing either side.
        item.gainReach = { 0, 0 };
        if (item.gainCount > 0) {
            double from = HUGE_VAL, to = -HUGE_VAL;
            for (size_t k = item.gainFirst; k < store.points.size(); ++k) {
                from = std::min(from, store.points[k].first);
                to = std::max(to, store.points[k].first);
            }
            for (size_t k = item.curveFirst; k < store.curves.size(); ++k) {
                from = std::min({ from, store.curves[k].x1, store.curves[k].x2 });
                to = std::max({ to, store.curves[k].x1, store.curves[k].x2 });
            }
            item.gainReach = { int(std::clamp(std::floor(from) - 2, double(INT_MIN / 2), double(INT_MAX / 2))),
                int(std::clamp(std::ceil(to) + 3, double(INT_MIN / 2), double(INT_MAX / 2))) };
        }
    }
    // The store grows no more.
    for (size_t i = first; i < last; ++i) {
        BatchItem& item = g_batch[i];
        item.gainPoints = store.points.data() + item.gainFirst;
        item.gainCurves = store.curves.data() + item.curveFirst;
    }
}

// Adds the item's kept gain line to the context's path, as GainLinePath through a CairoPath.
void AddGainLine(cairo_t* cr, const BatchItem& item)
{
    const auto* points = item.gainPoints;
    const GainCurve* curve = item.gainCurves;
    const GainCurve* const end = curve + item.curveCount;
    for (uint32_t i = 0; i < item.gainCount; ++i) {
        const auto& [x, y] = points[i];
        if (i == 0) {
            cairo_move_to(cr, x, y);
        } else if (curve != end && curve->point == item.gainFirst + i) {
            cairo_curve_to(cr, curve->x1, curve->y1, curve->x2, curve->y2, x, y);
            ++curve;
        } else {
            cairo_line_to(cr, x, y);
        }
    }
}
// The builds of the waveform outlines a batch rebuilds side by side, kept with their storage,
// and the order in which the helpers take those with work.
std::vector<WaveBrush::BuildPtr> g_builds;
std::vector<uint32_t> g_buildOrder;
// Per build in g_builds: 0 while handed, 1 once run, 2 when its run failed.
std::vector<std::atomic<uint8_t>> g_buildDone;

uint32_t BrushPixel(int hue, int style);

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
RebuildQueue g_queue;

// Takes builds as they are handed over until the walk ended and none is left.
void TakeRebuilds()
{
    for (;;) {
        const size_t k = g_queue.taken.value.fetch_add(1, std::memory_order_relaxed);
        while (k >= g_queue.handed.value.load(std::memory_order_acquire)) {
            if (g_queue.walked.value.load(std::memory_order_acquire)
                && k >= g_queue.handed.value.load(std::memory_order_acquire))
                return;
            std::this_thread::yield();
        }
        const uint32_t index = g_buildOrder[k];
        try {
            WaveBrush::RunBuild(*g_builds[index]);
        } catch (...) {
            g_buildDone[index].store(2, std::memory_order_release);
            throw;
        }
        g_buildDone[index].store(1, std::memory_order_release);
    }
}
// The helpers' job while the walk goes on.
const std::function<void(int)> g_takeRebuilds = [](int) { TakeRebuilds(); };

// The helpers take the layers with the colours the UI thread made for the shades of the view's
// zoom in each hue's bucket; a layer of another shade leaves its item for the UI thread.
std::atomic<bool> g_layersLeft { false };
struct LayerShades {
    int32_t offsets[3] = {};
    int count = 0;
};
LayerShades g_viewLayers; // the shades of the layers at the view's zoom

// Each layer's path is read into its outline once and kept with the brush's path: the outline
// is made here, read on a helper thread when its path was rebuilt. The brush gives its layers
// once its build, if any, is run. On a helper (helper set), only once the build ran (the walk's
// end joined the threads that ran it): the brush's own members and the build are all its
// EndLayers touches.
void TakeLayers(BatchItem& item, int titleHeight, bool helper = false)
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
void TakeAllLayers(int titleHeight, bool helper = false, size_t first = 0, size_t last = SIZE_MAX)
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

// A run of batch items whose pixels (the body rows and the outline's row below them) no item
// outside the run touches: the items of one track, or of neighbouring tracks whose rows meet.
struct ItemBand {
    size_t first, last; // last exclusive
};

// The rows an item's band owns for it, first and last inclusive: its body and two rows of
// margin on either side for fills that reach past the body's edge.
std::pair<int64_t, int64_t> BandRows(const BatchItem& item)
{
    return { int64_t(item.top) - 2, int64_t(item.top) + std::max(item.height, 0) + 2 };
}

// The batch cut into bands for the helper threads, in the batch's order; one band when the
// items do not come track by track from the top down.
std::vector<ItemBand> BatchBands()
{
    std::vector<ItemBand> bands;
    int64_t lastRow = 0; // the lowest row of the band being gathered, inclusive
    for (size_t i = 0; i < g_batch.size(); ++i) {
        const BatchItem& item = g_batch[i];
        const auto [top, bottom] = BandRows(item);
        if (bands.empty() || top > lastRow) {
            bands.push_back({ i, i + 1 });
        } else if (item.top < g_batch[bands.back().first].top) {
            return { { 0, g_batch.size() } };
        } else {
            bands.back().last = i + 1;
        }
        lastRow = bands.back().first == i ? bottom : std::max(lastRow, bottom);
    }
    return bands;
}

// One box over all the rows: what is drawn there stays inside its body, and one box keeps every
// fill on Cairo's fast clip. Set as the context's clip.
void ClipToBatchRows(cairo_t* cr)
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

// The coverage of the rounded rows of the title bars and of the outlines, per width and radius:
// regions of one width share them. Trim, before a draw takes any, empties it once it has grown
// past its bound, so that the masks a draw holds stay valid until it ends.
enum class CapKind { Title, Outline };
struct CapMasks {
    static constexpr size_t kBound = 4096;
    std::unordered_map<uint64_t, CoverageMask> masks;

    void Trim()
    {
        if (masks.size() >= kBound)
            masks.clear();
    }

    const CoverageMask& Get(CapKind kind, int width, double r)
    {
        const uint64_t key = uint64_t(uint32_t(width)) << 32 | uint64_t(uint32_t(std::lround(r * 8))) << 1
            | (kind == CapKind::Outline ? 1 : 0);
        auto found = masks.find(key);
        if (found != masks.end())
            return found->second;
        CoverageMask& mask = masks[key];
        if (kind == CapKind::Title) {
            const double depth = std::ceil(r);
            RenderCoverage(mask, width, int(depth), CAIRO_ANTIALIAS_FAST, CAIRO_FILL_RULE_EVEN_ODD,
                [&](cairo_t* cr) { AddRoundedCap(cr, 0, width, 0, depth, r); });
        } else {
            const OutlineRing ring { 0, double(width), 0, 0, r };
            RenderCoverage(mask, width + 1, int(ring.depth()), CAIRO_ANTIALIAS_FAST, CAIRO_FILL_RULE_WINDING,
                [&](cairo_t* cr) { ring.AddCap(cr); });
        }
        return mask;
    }
};
CapMasks g_capMasks;

uint32_t PixelColour(const wxColour& c) { return PixelTarget::Rgba(c.Red(), c.Green(), c.Blue(), c.Alpha()); }

// PenColour and BrushColour as the pixel target's colours, made with the pen or brush.
uint32_t PenPixel(int hue, int style)
{
    TrackView::RegionPen(1.0, hue, style);
    return BucketOf(hue).penPixels[std::clamp(style, 0, kStyles - 1)];
}

uint32_t BrushPixel(int hue, int style)
{
    TrackView::RegionBrush(hue, style);
    return BucketOf(hue).brushPixels[std::clamp(style, 0, kStyles - 1)];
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

} // namespace

wxColour TrackView::RegionColour(int hue, int style)
{
    style = std::clamp(style, 0, kStyles - 1);
    const StyleRow& row = kStyleTable[style];
    const bool dark = IsDarkTheme();
    const double sat = (dark ? row.darkSat : row.lightSat) / 100.0;
    const double val = (dark ? row.darkVal : row.lightVal) / 100.0;
    uint32_t argb;
    hue = DrawnHue(hue);
    if (hue == 380)
        argb = Color::HsvToArgb(0, 0, std::max(0.0, val - 0.1), 1.0);
    else if (hue == 400)
        argb = Color::HsvToArgb(0, style == 8 ? 0.8 : 1.0, std::max(0.0, val - 0.1), 1.0);
    else
        argb = Color::HsvToArgb(hue, sat, val, 1.0);
    return wxColour((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

const wxGraphicsPen& TrackView::RegionPen(double width, int hue, int style)
{
    style = std::clamp(style, 0, kStyles - 1);
    Bucket& bucket = BucketOf(hue);
    const bool one = width == 1.0;
    wxGraphicsPen& pen = one ? bucket.pens[style] : bucket.widePens[style];
    // The slot of other widths holds one pen; a different width replaces it.
    if (pen.IsNull() || (!one && bucket.wideWidths[style] != width)) {
        const wxColour colour = RegionColour(hue, style);
        pen = Renderer()->CreatePen(wxGraphicsPenInfo(colour, width).Cap(wxCAP_ROUND).Join(wxJOIN_ROUND));
        if (one) {
            bucket.penColours[style] = colour;
            bucket.penPixels[style] = PixelColour(colour);
        } else {
            bucket.wideWidths[style] = width;
        }
    }
    return pen;
}

const wxGraphicsBrush& TrackView::RegionBrush(int hue, int style)
{
    style = std::clamp(style, 0, kStyles - 1);
    Bucket& bucket = BucketOf(hue);
    wxGraphicsBrush& brush = bucket.brushes[style];
    if (brush.IsNull()) {
        bucket.brushColours[style] = RegionColour(hue, style);
        bucket.brushPixels[style] = PixelColour(bucket.brushColours[style]);
        brush = Renderer()->CreateBrush(wxBrush(bucket.brushColours[style]));
    }
    return brush;
}

const wxGraphicsFont& TrackView::RegionFont(int hue, int style)
{
    const int slot = style == 9 ? 1 : 0;
    wxGraphicsFont& font = BucketOf(hue).fonts[slot];
    if (font.IsNull())
        font = Renderer()->CreateFont(m_fonts[1], RegionColour(hue, slot ? 9 : 8));
    return font;
}

void TrackView::ResetRegionStyles()
{
    delete[] g_buckets;
    g_buckets = nullptr;
    g_labelFont = wxGraphicsFont();
    g_shortNames.names.Clear();
}

const wxGraphicsBrush& TrackView::GetRegionBrush(wxGraphicsContext*, int32_t colourCode, int32_t shade)
{
    return RegionBrush(colourCode, shade);
}

wxString TrackView::EllipsizeText(wxGraphicsContext* gc, const wxString& text, double width)
{
    const wxString ellipsis(kEllipsis);
    if (width < 1)
        return ellipsis;
    double tw = 0, th = 0;
    gc->GetTextExtent(text, &tw, &th);
    if (tw <= width)
        return text;
    auto fits = [&](size_t n) {
        double w = 0, h = 0;
        gc->GetTextExtent(text.Left(n) + ellipsis, &w, &h);
        return w <= width;
    };
    const size_t length = text.length();
    size_t n = tw > 0 ? size_t(std::trunc(width / tw * double(length))) : 0;
    n = std::min(n, length);
    bool fitted = false;
    for (;;) {
        if (fits(n)) {
            fitted = true;
            break;
        }
        if (n == 0)
            break;
        n = n > 2 ? std::max<size_t>(n - 2, 2) : 0;
    }
    if (fitted)
        while (n < length && fits(n + 1))
            ++n;
    return text.Left(n) + ellipsis;
}

void TrackView::DrawTrackRegions(wxGCDC& dc, const wxPoint& origin, const wxSize& size, const wxRect& clipIn, int track)
{
    if (track < 0 || track >= int(m_tracks->size()))
        return;
    const Metrics& m = s_metrics;
    wxRect clip = clipIn;
    if (clip.x < m.headerWidth) {
        clip.width -= m.headerWidth - clip.x;
        clip.x = m.headerWidth;
    }
    const int top = GetRulerBottom() + 1;
    if (clip.y < top) {
        clip.height -= top - clip.y;
        clip.y = top;
    }
    if (clip.width <= 0 || clip.height <= 0)
        return;
    Track* row = (*m_tracks)[size_t(track)];
    auto* transform = dynamic_cast<WaveTransform*>(row->GetValue(UString("WaveTransform")));
    const int flags = int(row->GetFlags() & Track::kMaster) | 2;
    const double volume = row->GetVolume();
    const int64_t limit = m_originEnd != kNoOriginEnd ? int64_t(m_originEnd) : INT64_MAX;
    const int clipRight = clip.x + clip.width - 1;
    const size_t batched = g_batch.size();

    for (bool restart = true; restart;) {
        restart = false;
        g_batch.resize(batched);
        // The selected regions in a pass of their own, over the others; without a selection
        // the second pass would find none.
        const int passes = m_selection.empty() ? 1 : 2;
        for (int pass = 0; pass < passes && !restart; ++pass) {
            const size_t count = row->size();
            int64_t reach = INT64_MIN; // the latest end of the regions before
            for (size_t i = 0; i < count; ++i) {
                // The regions lie apart in memory and each is read first here: the one a few
                // steps on is asked for meanwhile.
                if (i + 4 < count)
                    PrefetchRegion((*row)[i + 4]);
                Region* region = (*row)[i];
                const int64_t earlier = reach;
                reach = std::max<int64_t>(reach, region->GetEnd());
                if (i > 0 && region->GetStart() < (*row)[i - 1]->GetStart()) {
                    // The mixer reads the list: it is sorted under the engine's lock.
                    AudioEngine* engine = AudioEngine::Get();
                    if (engine)
                        engine->Lock(true);
                    std::stable_sort(row->begin(), row->end(),
                        [](const Region* a, const Region* b) { return a->GetStart() < b->GetStart(); });
                    if (engine)
                        engine->Lock(false);
                    restart = true;
                    break;
                }
                if (IsInSelection(m_selection, region) != (pass == 1))
                    continue;
                if (!(region->GetStart() < limit || region->IsRecording()) || region->GetEnd() <= m_timeOrigin)
                    continue;
                const int x1 = TimeToX(region->GetStart());
                const int x2 = ClampInt64ToX(region->GetEnd());
                if (x1 > clipRight || x2 < clip.x)
                    continue;
                Region* previous = i > 0 ? (*row)[i - 1] : nullptr;
                Region* next = i + 1 < count ? (*row)[i + 1] : nullptr;
                if (pass == 0 && x2 - x1 >= 3 && x1 >= s_metrics.headerWidth && region->GetStart() >= earlier && (!next || region->GetEnd() <= next->GetStart())
                    && !region->IsRecording() && !region->IsVirtualWave() && region->GetFile()
                    && region->GetFile()->IsOK()) {
                    const int clipLeft = std::max(std::max(clip.x, x1), s_metrics.headerWidth);
                    const int clipEnd = std::min(clip.x + clip.width, x2 + 1);
                    if (clipEnd - clipLeft < 0)
                        continue;
                    const bool grouped = IsGrouped(m_regionGroups, region);
                    const bool greyed = (flags & Track::kMaster) || region->IsMuted();
                    const int colour = region->GetColour();
                    const int ownHue = colour ? colour : 220;
                    g_batch.push_back({ region, x1, x2 - x1, origin.y + 2, size.y - 5, clipLeft, clipEnd, clip, ownHue,
                        greyed ? 380 : ownHue, grouped, transform, volume, {} });
                    continue;
                }
                DrawRegion(volume, dc, wxPoint(x1, origin.y + 2), wxSize(x2 - x1, size.y - 5), region, previous, next,
                    clip, flags, transform);
            }
        }
    }
    if (g_batch.size() > batched) {
        const BatchItem& item = g_batch[batched];
        const int rowTop = std::max(clip.y, item.top);
        const int rowBottom = std::min(clip.y + clip.height, item.top + item.height);
        if (rowBottom > rowTop)
            g_batchRows.emplace_back(clip.x, rowTop, clip.width, rowBottom - rowTop);
        BeginBatchLayers(batched);
    }
}

void TrackView::BeginRegionWalk(size_t regions)
{
    g_batch.clear();
    g_batchRows.clear();
    // Every item may have a build: the storage the helpers read does not move while they run.
    while (g_builds.size() < regions)
        g_builds.push_back(WaveBrush::MakeBuild());
    if (g_buildOrder.size() < regions)
        g_buildOrder.resize(regions);
    if (g_buildDone.size() < regions)
        g_buildDone = std::vector<std::atomic<uint8_t>>(regions);
    g_queue.builds = 0;
    g_queue.active = 0;
    g_queue.handed.value.store(0, std::memory_order_relaxed);
    g_queue.taken.value.store(0, std::memory_order_relaxed);
    g_queue.walked.value.store(false, std::memory_order_relaxed);
    g_queue.started = false;
}

void TrackView::BeginBatchLayers(size_t first)
{
    // What the waveform layers are drawn from is gathered here while the region's memory is at
    // hand, in three steps: what a rebuild of the outlines reads of the brush is taken here, the
    // peaks are asked for and folded and the outlines traced on the helper threads (started at
    // the first build with work, while the walk goes on), and the brushes take their outlines
    // once the builds ran. A brush without a rebuild gives its layers at once.
    const Metrics& m = s_metrics;
    const int titleHeight = int(16 * m.scale);
    const int scroll = int(std::clamp(ScrollPixels(), double(INT_MIN / 2), double(INT_MAX / 2)));
    // The items are new: no layers, brush or build yet.
    for (size_t at = first; at < g_batch.size(); ++at) {
        BatchItem& item = g_batch[at];
        if (m_waveforms && g_queue.builds < g_builds.size()) {
            const int left = std::max(item.x, item.clipLeft);
            const int right = std::min(item.clipRight - 1, item.x + item.width);
            if (right > left) {
                const WaveBrush::Rect rect { left + scroll - m.headerWidth, 0, right - left, item.height - titleHeight };
                WaveBrush* brush = RegionWaveBrush(item.region, true);
                const size_t builds = g_queue.builds;
                if (brush->BeginLayers(rect, item.transform, item.volume, *g_builds[builds])) {
                    item.brush = brush;
                    item.build = g_builds[builds].get();
                    item.buildIndex = uint32_t(builds);
                    item.buildHanded = WaveBrush::NeedsRun(*item.build);
                    if (item.buildHanded) {
                        g_buildDone[builds].store(0, std::memory_order_relaxed);
                        g_buildOrder[g_queue.active++] = uint32_t(builds);
                        if (!g_queue.started && TrackViewWorkers::Helpers() > 0)
                            g_queue.started = TrackViewWorkers::Start(TrackViewWorkers::Helpers(), g_takeRebuilds);
                        if (g_queue.active % 4 == 0)
                            g_queue.HandOver();
                    }
                    ++g_queue.builds;
                }
            }
        }
        if (!item.buildHanded)
            TakeLayers(item, titleHeight);
    }
    g_queue.HandOver();
}

void TrackView::EndRegionWalk(bool walked)
{
    g_queue.HandOver();
    g_queue.walked.value.store(true, std::memory_order_release);
    if (!g_queue.started)
        return;
    if (!walked) {
        // The walk failed: the helpers end with the builds handed, whatever they throw.
        try {
            TrackViewWorkers::Finish();
        } catch (...) {
        }
        return;
    }
    // While the helpers rebuild the outlines, this thread draws what Draw gave to draw beside
    // the batch (the header column, clipped to its own pixels), then rebuilds with them.
    const std::function<void()> beside = std::move(m_besideBatch);
    m_besideBatch = nullptr;
    std::exception_ptr error;
    try {
        if (beside)
            beside();
        TakeRebuilds();
    } catch (...) {
        error = std::current_exception();
    }
    // What this thread threw comes first; the helpers' failure otherwise.
    if (error) {
        try {
            TrackViewWorkers::Finish();
        } catch (...) {
        }
        std::rethrow_exception(error);
    }
    TrackViewWorkers::Finish();
}

void TrackView::DrawBatchTitles(wxGraphicsContext* gc, size_t first, size_t last)
{
    const wxGraphicsFont* font = nullptr;
    for (size_t at = first; at < std::min(last, g_batch.size()); ++at) {
        const BatchItem& item = g_batch[at];
        // A title with less room than the ellipsis draws nothing and needs no font (the width is
        // measured with the first title's).
        if (m_ellipsisWidth >= 0 && item.width - 6 - s_metrics.margin < m_ellipsisWidth)
            continue;
        const wxGraphicsFont& itemFont = RegionFont(item.hue, 8);
        if (&itemFont != font) {
            gc->SetFont(itemFont);
            font = &itemFont;
        }
        DrawRegionTitle(gc, item.region, wxRect(item.clipLeft, item.clip.y, item.clipRight - item.clipLeft, item.clip.height),
            item.x + 2, item.x + item.width - 4, item.top + 2);
    }
}

void TrackView::DrawBatchLabels(wxGraphicsContext* gc)
{
    if (!ShowClipGain())
        return;
    const double s = s_metrics.scale;
    for (const BatchItem& item : g_batch) {
        const double clipGain = item.region->GetClipGain();
        if (item.height < 41 || item.width <= 25 * s || clipGain == 0)
            continue;
        if (g_labelFont.IsNull() || m_labelFontDark != IsDarkTheme()) {
            g_labelFont = Renderer()->CreateFont(m_fonts[3], Colours::Get(Colours::LabelText));
            m_labelFontDark = IsDarkTheme();
        }
        gc->SetFont(g_labelFont);
        gc->DrawText(wxString::Format("%+2.1f", clipGain), item.x + int(6 * s), item.top + item.height - int(13 * s));
    }
}

void TrackView::DrawRegionBatch(wxGCDC& dc)
{
    if (g_batch.empty())
        return;
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    auto* cr = static_cast<cairo_t*>(gc->GetNativeContext());
    if (!cr) {
        // The brushes take the outlines rebuilt for them all the same.
        TakeAllLayers(int(16 * s_metrics.scale));
        g_batch.clear();
        g_batchRows.clear();
        return;
    }
    const Metrics& m = s_metrics;
    const double s = m.scale;
    const int titleHeight = int(16 * s);
    auto radius = [&](const BatchItem& item) { return std::max(0.0, std::min(item.width * 0.5, 5 * s)); };
    auto bodyShape = [&](const BatchItem& item) {
        AddRoundedTop(cr, item.x, item.x + item.width, item.top, item.top + item.height, radius(item));
    };
    // Fills take no offset (the pen is null); strokes of the one-pixel pen take the context's.
    gc->SetPen(RegionPen(1.0, 220, 0));
    const bool offset = gc->ShouldOffset();
    gc->SetPen(wxNullGraphicsPen);
    gc->SetBrush(wxNullGraphicsBrush);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    CoarseAntialias coarse(cr);
    auto stroke = [&](auto&& colourOf, auto&& shape, bool square) { StrokeByColour(cr, offset, colourOf, shape, square); };
    // Whole pixels and no fractional radius keep the boxes below the rounded tops on pixel
    // boundaries, which Cairo fills without scan conversion.
    const double cap = std::ceil(5 * s);
    const bool boxes = offset && cap == 5 * s
        && std::all_of(g_batch.begin(), g_batch.end(),
            [&](const BatchItem& item) { return item.height > std::max(cap + 1, double(titleHeight)); });
    if (boxes && DrawRegionBatchPixels(gc)) {
        g_batch.clear();
        g_batchRows.clear();
        return;
    }
    // The layers below are asked for again, from brushes that took their rebuilt outlines.
    TakeAllLayers(titleHeight);

    // Bodies: below the title bars, which cover their tops.
    if (boxes)
        PaintByColour(
            cr, [&](const BatchItem& item) { return &BrushColour(item.hue, 6); },
            [&](const BatchItem& item) {
                cairo_rectangle(cr, item.x, item.top + titleHeight, item.width, item.height - titleHeight);
            },
            false);
    else
        PaintByColour(cr, [&](const BatchItem& item) { return &BrushColour(item.hue, 6); }, bodyShape, false);

    // Inside the bodies: title bars, titles, waveforms, gain lines and clip-gain labels, clipped
    // to the rows of the bodies. Across, what is drawn there stays inside its body.
    cairo_save(cr);
    ClipToBatchRows(cr);
    if (boxes) {
        // Title bars: the box below the corners, then the rounded rows.
        const auto titleColour = [&](const BatchItem& item) { return &BrushColour(item.hue, 4); };
        PaintByColour(
            cr, titleColour,
            [&](const BatchItem& item) {
                const double depth = std::ceil(radius(item));
                cairo_rectangle(cr, item.x, item.top + depth, item.width, titleHeight - depth);
            },
            false);
        PaintByColour(
            cr, titleColour,
            [&](const BatchItem& item) {
                AddRoundedCap(cr, item.x, item.x + item.width, item.top, std::ceil(radius(item)), radius(item));
            },
            false);
    } else {
        PaintByColour(
            cr, [&](const BatchItem& item) { return &BrushColour(item.hue, 4); },
            [&](const BatchItem& item) {
                AddRoundedTop(cr, item.x, item.x + item.width, item.top,
                    std::min(item.top + item.height, item.top + titleHeight), radius(item));
            },
            false);
    }
    DrawBatchTitles(gc);
    if (m_waveforms) {
        const int scroll = int(std::clamp(ScrollPixels(), double(INT_MIN / 2), double(INT_MAX / 2)));
        int layers = 0;
        for (BatchItem& item : g_batch) {
            const int left = std::max(item.x, item.clipLeft);
            const int right = std::min(item.clipRight - 1, item.x + item.width);
            if (right <= left)
                continue;
            const WaveBrush::Rect rect { left + scroll - m.headerWidth, 0, right - left, item.height - titleHeight };
            RegionWaveBrush(item.region, true)->GetLayers(gc, rect, item.transform, item.volume, item.layers);
            layers = std::max(layers, item.layers.count);
        }
        PaintWaveLayers(cr, titleHeight, layers, [](const BatchItem&) { return true; });
    }
    // Gain lines: those of rows and columns only with square ends and corners, which Cairo
    // strokes as boxes, the curved ones round.
    auto gainLine = [&](const BatchItem& item, cairo_t* target) {
        CairoPath path { target };
        GainLinePath(path, GetZoom(), [this](int height, double gain) { return GainToY(height, gain); },
            wxRect(item.x, item.top, item.width, item.height), item.region, [](double, double, double, bool) {});
        return path.curved;
    };
    for (BatchItem& item : g_batch)
        item.curvedGain = gainLine(item, nullptr);
    for (const bool square : { true, false })
        stroke([&](const BatchItem& item) { return item.curvedGain == square ? nullptr : &PenColour(item.hue, 0); },
            [&](const BatchItem& item) { gainLine(item, cr); }, square);
    DrawBatchLabels(gc);
    cairo_restore(cr);

    // Outlines.
    const auto outlineColour = [&](const BatchItem& item) { return &PenColour(item.hue, item.grouped ? 1 : 0); };
    if (boxes) {
        auto ring = [&](const BatchItem& item) {
            return OutlineRing { double(item.x), double(item.x + item.width), double(item.top),
                double(item.top + item.height), radius(item) };
        };
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        PaintByColour(cr, outlineColour, [&](const BatchItem& item) { ring(item).AddBoxes(cr); }, false);
        PaintByColour(cr, outlineColour, [&](const BatchItem& item) { ring(item).AddCap(cr); }, false);
    } else {
        stroke(outlineColour, bodyShape, false);
    }
    g_batch.clear();
    g_batchRows.clear();
}

bool TrackView::DrawRegionBatchPixels(wxGraphicsContext* gc)
{
    auto* cr = static_cast<cairo_t*>(gc->GetNativeContext());
    // The outlines reach one row below the rows; all else is clipped to the rows.
    PixelTarget outer, inner;
    if (!outer.Open(cr))
        return false;
    outer.Close();
    cairo_save(cr);
    ClipToBatchRows(cr);
    if (!inner.Open(cr)) {
        cairo_restore(cr);
        return false;
    }
    const Metrics& m = s_metrics;
    const double s = m.scale;
    const int titleHeight = int(16 * s);
    auto radius = [&](const BatchItem& item) { return std::max(0.0, std::min(item.width * 0.5, 5 * s)); };

    // The pixel passes run on the helper threads, a band of rows each: they read what is taken
    // here, on this thread, from the style caches and the cap masks.
    g_capMasks.Trim();
    g_viewLayers.count = m_waveforms ? WaveBrush::LayerOffsets(GetZoom(), g_viewLayers.offsets) : 0;
    g_layersLeft.store(false, std::memory_order_relaxed);
    uint32_t bucketsMade = 0; // the buckets with the layers' colours made
    static_assert(kBuckets <= 32);
    for (int i = 0; i < g_viewLayers.count; ++i)
        if (g_viewLayers.offsets[i] < 0 || g_viewLayers.offsets[i] >= kStyles)
            g_viewLayers.count = 0; // none the helpers can read: the UI thread takes them all
    // A hue's colours are those of its bucket, and a cap depends on the width alone: each is
    // looked up once per bucket (each style when an item first asks for it, as the bucket's
    // styles are made by the first hue that asks) and once per width (the narrower ones).
    struct BucketColours {
        uint32_t body = 0, title = 0, gain = 0, groupedOutline = 0; // an outline is the gain's pen
        const wxColour* gainColour = nullptr;
        bool made = false, grouped = false;
    };
    BucketColours colours[kBuckets];
    constexpr int kCapWidths = 512;
    std::array<std::pair<const CoverageMask*, const CoverageMask*>, kCapWidths> caps {};
    for (BatchItem& item : g_batch) {
        if (const uint32_t bucket = 1u << BucketIndex(item.ownHue); !(bucketsMade & bucket)) {
            bucketsMade |= bucket;
            for (int i = 0; i < g_viewLayers.count; ++i)
                BrushPixel(item.ownHue, g_viewLayers.offsets[i]);
        }
        BucketColours& colour = colours[BucketIndex(item.hue)];
        if (!colour.made) {
            colour.made = true;
            colour.body = BrushPixel(item.hue, 6);
            colour.title = BrushPixel(item.hue, 4);
            colour.gain = PenPixel(item.hue, 0);
            colour.gainColour = &PenColour(item.hue, 0);
        }
        if (item.grouped && !colour.grouped) {
            colour.grouped = true;
            colour.groupedOutline = PenPixel(item.hue, 1);
        }
        item.bodyPixel = colour.body;
        item.titlePixel = colour.title;
        item.gainPixel = colour.gain;
        item.gainColour = colour.gainColour;
        item.outlinePixel = item.grouped ? colour.groupedOutline : colour.gain;
        const double r = radius(item);
        if (item.width >= 0 && item.width < kCapWidths) {
            auto& cap = caps[size_t(item.width)];
            if (!cap.first)
                cap = { &g_capMasks.Get(CapKind::Title, item.width, r), &g_capMasks.Get(CapKind::Outline, item.width, r) };
            item.titleCap = cap.first;
            item.outlineCap = cap.second;
        } else {
            item.titleCap = &g_capMasks.Get(CapKind::Title, item.width, r);
            item.outlineCap = &g_capMasks.Get(CapKind::Outline, item.width, r);
        }
    }
    const std::vector<ItemBand> bands = BatchBands();
    // The gain lines in parts of the batch, each a job of its own: they read the regions only.
    const int threads = TrackViewWorkers::Helpers() + 1;
    const size_t gainParts = std::clamp<size_t>(g_batch.size() / 32, 1, size_t(4 * threads));
    if (g_gainStores.size() < gainParts)
        g_gainStores.resize(gainParts);
    const double zoom = GetZoom();
    auto gainPart = [&](size_t part) {
        GatherGainLines(g_gainStores[part], zoom, g_batch.size() * part / gainParts,
            g_batch.size() * (part + 1) / gainParts);
    };
    const int bandCount = int(bands.size());
    // Per band: set once its bodies are drawn, however the band ends; its titles wait for it.
    std::vector<std::atomic<uint8_t>> bandDrawn(bands.size());
    const auto drawBodies = [&](int band) {
        struct Drawn {
            std::atomic<uint8_t>& drawn;
            ~Drawn() { drawn.store(1, std::memory_order_release); }
        } drawn { bandDrawn[size_t(band)] };
        // Bodies below the title bars, title bars.
        PixelTarget pixels = inner;
        for (size_t i = bands[size_t(band)].first; i < bands[size_t(band)].last; ++i) {
            const BatchItem& item = g_batch[i];
            pixels.FillBox(item.x, item.top + titleHeight, item.width, item.height - titleHeight, item.bodyPixel);
            const int depth = int(std::ceil(radius(item)));
            pixels.FillBox(item.x, item.top + depth, item.width, titleHeight - depth, item.titlePixel);
            const CoverageMask& cap = *item.titleCap;
            pixels.Stamp(item.x, item.top, cap.width, cap.height, cap.bytes.data(), cap.stride, item.titlePixel);
        }
    };
    if (TrackViewWorkers::Helpers() == 0) {
        // The same steps one after another.
        for (int band = 0; band < bandCount; ++band)
            drawBodies(band);
        for (size_t part = 0; part < gainParts; ++part)
            gainPart(part);
        inner.Close();
        DrawBatchTitles(gc);
        TakeAllLayers(titleHeight);
    } else {
        // What Draw gave to draw beside the batch (the header column, clipped to its own pixels),
        // when the walk of the tracks did not draw it beside the rebuilds, this thread draws
        // first, while the helpers draw bodies.
        const std::function<void()> beside = std::move(m_besideBatch);
        m_besideBatch = nullptr;
        // The brushes take their layers in runs of items, on the helpers once the bodies are
        // handed out and on this thread while it waits for bodies; false when none is left.
        constexpr size_t kTakeRun = 32;
        SharedCount takeNext;
        const auto takeRun = [&] {
            const size_t first = takeNext.value.fetch_add(kTakeRun, std::memory_order_relaxed);
            if (first >= g_batch.size())
                return false;
            TakeAllLayers(titleHeight, true, first, first + kTakeRun);
            return true;
        };
        // The jobs: the bodies, a taking of layers per thread, then the parts of the gain lines.
        const int takeJobs = threads;
        TrackViewWorkers::Run(
            bandCount + takeJobs + int(gainParts),
            [&](int job) {
                if (job < bandCount)
                    drawBodies(job);
                else if (job < bandCount + takeJobs)
                    while (takeRun()) { }
                else
                    gainPart(size_t(job - bandCount - takeJobs));
            },
            [&] {
                if (beside)
                    beside();
                // The titles over the title bars, band by band as the bands' bodies are drawn
                // (a title stays within its body's rows, which only its band's job writes).
                bool taking = true;
                for (size_t band = 0; band < bands.size(); ++band) {
                    while (!bandDrawn[band].load(std::memory_order_acquire))
                        if (!(taking = taking && takeRun()))
                            std::this_thread::yield();
                    // What the helpers wrote is marked for Cairo through a copy: the jobs
                    // still starting take their target from inner.
                    PixelTarget drawn = inner;
                    drawn.Close();
                    DrawBatchTitles(gc, bands[band].first, bands[band].last);
                }
            });
        // Every band is drawn: Cairo draws next, then the pixels are taken again.
        inner.Close();
        // The items whose layers are of shades the colours were not taken for.
        if (g_layersLeft.load(std::memory_order_relaxed))
            TakeAllLayers(titleHeight);
    }

    // The waveform layers and gain lines of every region, and the outline of each region whose
    // waveform and gain line went into the pixels; what did not, through Cairo after.
    auto strokeGain = [&](PixelTarget& pixels, BatchItem& item) {
        item.gainDone = !item.curvedGain
            && StrokeRowsAndColumns(pixels, item.gainPoints, item.gainCount, item.gainPixel);
    };
    auto outline = [&](PixelTarget& pixels, BatchItem& item) {
        const OutlineRing ring { double(item.x), double(item.x + item.width), double(item.top),
            double(item.top + item.height), radius(item) };
        const int depth = int(ring.depth());
        const uint32_t colour = item.outlinePixel;
        const int bottom = item.top + item.height;
        pixels.FillBox(item.x, item.top + depth, 1, bottom + 1 - (item.top + depth), colour);
        pixels.FillBox(item.x + item.width, item.top + depth, 1, bottom + 1 - (item.top + depth), colour);
        pixels.FillBox(item.x + 1, bottom, item.width - 1, 1, colour);
        const CoverageMask& cap = *item.outlineCap;
        pixels.Stamp(item.x, item.top, cap.width, cap.height, cap.bytes.data(), cap.stride, colour);
        item.outlineDone = true;
    };
    // The gain lines not written as rows and columns of a band whose items all went into the
    // pixels, stroked through Cairo on a context of the band's own, when each stays within the
    // rows the band owns: one stroke per colour, as the stroke after all bands gives them.
    // A band's curved gain lines (those not drawn into the pixels) are stroked on the helpers
    // when every item's waveform went into the pixels and no curve reaches past the band's rows
    // (rows, bottom exclusive); otherwise they wait for the stroke after all bands.
    auto bandStrokesHere = [&](const ItemBand& band, int64_t& top, int64_t& bottom) {
        top = INT64_MAX;
        bottom = INT64_MIN;
        bool any = false;
        for (size_t i = band.first; i < band.last; ++i) {
            const BatchItem& item = g_batch[i];
            if (!item.waveDone)
                return false;
            const auto [rowsTop, lastRow] = BandRows(item);
            const int64_t rowsBottom = lastRow + 1;
            top = std::min(top, rowsTop);
            bottom = std::max(bottom, rowsBottom);
            if (item.gainDone || item.gainCount == 0)
                continue;
            // The one-pixel pen, offset by half a pixel, reaches from minY to maxY + 1.
            if (!(std::floor(item.gainTop) >= rowsTop && std::ceil(item.gainBottom + 1) <= rowsBottom))
                return false;
            any = true;
        }
        return any;
    };
    // The gain drags read the scale of the last row's gain line, as a redraw left it.
    if (!g_batch.empty()) {
        const BatchItem& last = g_batch.back();
        GainToY(GainLineArea(wxRect(last.x, last.top, last.width, last.height)), 0.0);
    }
    // One part of a band's stroke: the lines of the items given to it, one path per colour in
    // the batch's colour order. The parts' lines touch no pixel in common, so that the parts
    // together give the pixels of the band's single stroke.
    std::vector<int> lineColumn(g_batch.size(), -1);
    auto strokeColumn = [&](const PixelTarget& pixels, const ItemBand& band, int64_t top, int64_t bottom, int column) {
        cairo_t* cr = pixels.CreateContext(int(std::max<int64_t>(top, INT_MIN)), int(std::min<int64_t>(bottom, INT_MAX)));
        if (!cr)
            return;
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
        StrokeByColour(
            cr, true,
            [&](const BatchItem& item) {
                return item.gainDone || lineColumn[size_t(&item - g_batch.data())] != column ? nullptr : item.gainColour;
            },
            [&](const BatchItem& item) { AddGainLine(cr, item); }, false, band.first, band.last);
        cairo_destroy(cr);
    };
    inner.Reopen();
    outer.Reopen();
    // Beside the fills, this thread draws the ruler when Draw left it (its rows are above the
    // track area's), and, without helpers, the header column first.
    const std::function<void()> header = std::move(m_besideBatch);
    m_besideBatch = nullptr;
    const std::function<void()> ruler = std::move(m_rulerBeside);
    m_rulerBeside = nullptr;
    std::function<void()> beside;
    if (header || ruler)
        beside = [&] {
            if (header)
                header();
            if (ruler)
                ruler();
        };
    // The stroke of a band's curved gain lines costs more than its fills: it is cut into parts
    // of whole lines, each a job of its own that waits for its band's fills, where the lines
    // leave a gap of columns between them. The jobs: the bands' fills first, then the parts.
    struct Column {
        int band;
    };
    std::vector<Column> columns;
    const int perBand = std::clamp((2 * threads + int(bands.size()) - 1) / std::max(1, int(bands.size())), 1, 8);
    std::vector<uint32_t> lines;
    for (size_t b = 0; b < bands.size(); ++b) {
        // Any line may be left to the stroke: the fills draw only those on rows and columns.
        lines.clear();
        for (size_t i = bands[b].first; i < bands[b].last; ++i)
            if (g_batch[i].gainCount > 0)
                lines.push_back(uint32_t(i));
        if (lines.empty())
            continue;
        std::sort(lines.begin(), lines.end(), [&](uint32_t a, uint32_t c) { return g_batch[a].gainReach.first < g_batch[c].gainReach.first; });
        // A part ends where the next line starts right of every line before it, once it holds
        // its share of the lines.
        const size_t share = (lines.size() + size_t(perBand) - 1) / size_t(perBand);
        int column = int(columns.size());
        columns.push_back({ int(b) });
        size_t held = 0;
        int end = INT_MIN;
        for (const uint32_t i : lines) {
            if (held >= share && g_batch[i].gainReach.first >= end) {
                column = int(columns.size());
                columns.push_back({ int(b) });
                held = 0;
            }
            lineColumn[i] = column;
            ++held;
            end = std::max(end, g_batch[i].gainReach.second);
        }
    }
    // Per band: 0 while its fills run, then 1 when its lines are stroked here, 2 when not; the
    // rows its stroke covers; and its parts not yet stroked.
    std::vector<std::atomic<int>> strokeState(bands.size());
    std::vector<std::pair<int64_t, int64_t>> strokeRows(bands.size());
    std::vector<std::atomic<int>> partsLeft(bands.size());
    for (const Column& column : columns)
        partsLeft[size_t(column.band)].fetch_add(1, std::memory_order_relaxed);
    TrackViewWorkers::Run(int(bands.size() + columns.size()), [&](int job) {
        if (size_t(job) >= bands.size()) {
            const int column = job - int(bands.size());
            const size_t band = size_t(columns[size_t(column)].band);
            int state;
            while ((state = strokeState[band].load(std::memory_order_acquire)) == 0)
                std::this_thread::yield();
            if (state != 1)
                return;
            const auto [top, bottom] = strokeRows[band];
            strokeColumn(inner, bands[band], top, bottom, column);
            // The outlines go over the gain lines: the band's last part draws those of its
            // items, once every part is stroked. Every item of such a band has its waveform
            // in the pixels, and its gain line is now drawn.
            if (partsLeft[band].fetch_sub(1, std::memory_order_acq_rel) == 1) {
                PixelTarget out = outer;
                for (size_t at = bands[band].first; at < bands[band].last; ++at)
                    if (!g_batch[at].outlineDone)
                        outline(out, g_batch[at]);
            }
            return;
        }
        const int band = job;
        // However the fills end, the band's columns stop waiting.
        struct Settled {
            std::atomic<int>& state;
            int value = 2;
            ~Settled() { state.store(value, std::memory_order_release); }
        } settled { strokeState[size_t(band)] };
        PixelTarget in = inner, out = outer;
        for (size_t at = bands[size_t(band)].first; at < bands[size_t(band)].last; ++at) {
            BatchItem& item = g_batch[at];
            // A path this draw rebuilt is filled straight from the path, which the fill reads
            // into storage of this thread's own that stays in the cache: the next draw may well
            // rebuild it again, and writing the kept storage, which lies apart in memory, costs
            // about as much as the fill. A path an earlier draw rebuilt is read into the kept
            // storage of the last one, which the tile of the fill needs.
            PixelTarget::Graph graphs[3];
            std::copy_n(item.graphs, 3, graphs);
            for (int i = 0; i < item.layers.count; ++i)
                if (item.buildHanded) {
                    graphs[i].outline = nullptr; // the kept storage stays stale, unread
                } else if (LayerOutline* kept = item.kept[i]; kept && kept->stale) {
                    kept->Read(static_cast<const cairo_path_t*>(graphs[i].path));
                    kept->stale = false;
                }
            item.waveDone = item.layers.count == 0 || FillGraphsKept(in, graphs, item.kept, item.layers.count);
            if (!item.waveDone)
                continue;
            strokeGain(in, item);
            if (item.gainDone)
                outline(out, item);
        }
        auto& [top, bottom] = strokeRows[size_t(band)];
        if (bandStrokesHere(bands[size_t(band)], top, bottom))
            settled.value = 1;
    }, beside);
    for (size_t b = 0; b < bands.size(); ++b)
        if (strokeState[b].load(std::memory_order_relaxed) == 1)
            for (size_t i = bands[b].first; i < bands[b].last; ++i)
                g_batch[i].gainDone = true;
    inner.Close();
    outer.Close();
    const bool offset = true; // the batch's pixels are drawn only with the one-pixel pen's offset
    CoarseAntialias coarse(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    PaintWaveLayers(cr, titleHeight, 3, [](const BatchItem& item) { return !item.waveDone; });
    inner.Reopen();
    for (BatchItem& item : g_batch)
        if (!item.waveDone)
            strokeGain(inner, item);
    inner.Close();
    StrokeByColour(
        cr, offset, [](const BatchItem& item) { return item.gainDone ? nullptr : item.gainColour; },
        [&](const BatchItem& item) { AddGainLine(cr, item); }, false);
    DrawBatchLabels(gc);
    cairo_restore(cr);

    outer.Reopen();
    for (BatchItem& item : g_batch)
        if (!item.outlineDone)
            outline(outer, item);
    outer.Close();
    return true;
}

int TrackView::ClampInt64ToX(int64_t ms) const
{
    const double x = double(s_metrics.headerWidth) - ScrollPixels()
        + std::trunc((double(ms) - m_timeOrigin) * m_zoom + 0.5);
    return int(std::clamp(x, double(INT_MIN), double(INT_MAX)));
}

WaveBrush* TrackView::RegionWaveBrush(Region* region, bool create)
{
    // The value is the view's own brush: its exact type is told apart without the cast's walk
    // of the class tree, which every region of every redraw paid.
    N::Property* value = region->GetLocalValue(RegionNames::WaveBrush());
    auto* brush = value && typeid(*value) == typeid(WaveBrush) ? static_cast<WaveBrush*>(value)
                                                               : dynamic_cast<WaveBrush*>(value);
    if (!brush && create) {
        N::Ref<WaveBrush> made(new WaveBrush(region, this));
        region->SetValue(RegionNames::WaveBrush(), made.get());
        brush = made.get();
    }
    return brush;
}

void TrackView::DrawWaveform(wxGraphicsContext* gc, Region* region, int regionX, int areaTop, int left, int right,
    int height, int hue, bool selected, WaveTransform* transform, double volume)
{
    WaveBrush* brush = RegionWaveBrush(region, true);
    const int scroll = int(std::clamp(ScrollPixels(), double(INT_MIN / 2), double(INT_MAX / 2)));
    WaveBrush::Rect rect { left + scroll - s_metrics.headerWidth, 0, right - left, height };
    gc->Translate(regionX + 1, areaTop);
    brush->Draw(gc, rect, hue, selected ? 1 : 0, transform, volume);
    gc->Translate(-(regionX + 1), -areaTop);
}

void TrackView::DrawRegion(double volume, wxGCDC& dc, const wxPoint& position, const wxSize& size, Region* region,
    Region* previous, Region* next, const wxRect& clipIn, int flags, WaveTransform* transform)
{
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    const Metrics& m = s_metrics;
    const double s = m.scale;
    const int titleHeight = int(16 * s);
    const int x = position.x;
    const int top = position.y;
    const int height = size.y;
    const int bottom = top + height;

    // 1. The clip within the region and right of the header.
    int clipLeft = std::max(std::max(clipIn.x, x), m.headerWidth);
    int clipRight = std::min(clipIn.x + clipIn.width, x + size.x + 1); // exclusive
    if (clipRight - clipLeft < 0)
        return;

    // 2.
    const bool selected = IsInSelection(m_selection, region);
    const bool grouped = IsGrouped(m_regionGroups, region);
    const bool isVirtual = dynamic_cast<VRegion*>(region) != nullptr;

    double x1 = x, x2 = double(x) + size.x;
    int state;
    int leftZone = 0, rightZone = 0;
    const bool recording = region->IsRecording();
    if (recording) {
        // 3. A recording ends at the play position.
        x2 = TimeToX(m_playPosition);
        clipRight = std::min(clipRight, int(x2) + 1);
        if (clipRight - clipLeft <= 0)
            return;
        state = 4;
    } else {
        // 4.
        const bool greyed = (flags & Track::kMaster) || region->IsMuted();
        state = greyed ? (selected ? 9 : 8) : selected ? 1 : grouped ? 2 : 0;
        const bool moving = m_dragMode == 11;
        if (previous && previous->GetEnd() > region->GetStart()) {
            const bool shown = !moving || IsInSelection(m_selection, previous) == selected
                || region->GetStart() >= previous->GetEnd() - previous->GetFadeOut();
            if (shown) {
                leftZone = Round(double(previous->GetEnd() - region->GetStart()) * m_zoom);
                x1 += leftZone;
            }
        }
        if (next && region->GetEnd() > next->GetStart()) {
            const bool shown = !moving || IsInSelection(m_selection, next) == selected
                || region->GetEnd() <= int64_t(next->GetStart()) + next->GetFadeIn();
            if (shown) {
                rightZone = Round(double(region->GetEnd() - next->GetStart()) * m_zoom);
                x2 -= rightZone;
            }
        }
    }

    // 5.
    const int ownHue = region->GetColour() ? region->GetColour() : recording ? 400 : 220;
    const int hue = state >= 8 ? 380 : ownHue;

    // 6. The body: rounded top corners.
    if (x1 == x2) {
        x1 -= 0.2;
        x2 += 0.2;
    }
    const double r = std::max(0.0, std::min((x2 - x1) * 0.5, 5 * s));
    const wxGraphicsPath body = RoundedTopPath(gc, x1, x2, top, bottom, r);

    // 7. Fill and clip to the body.
    gc->SetPen(wxNullGraphicsPen);
    if (x2 > x1) {
        if (m_dragMode == 11 && selected) {
            const wxColour c = RegionColour(hue, 7);
            gc->SetBrush(wxBrush(wxColour(c.Red(), c.Green(), c.Blue(), 144)));
        } else {
            gc->SetBrush(RegionBrush(hue, selected ? 7 : 6));
        }
        gc->FillPath(body);
    }
    // Below its rounded corners the body is the rectangle x1..x2, and all that is drawn inside
    // it except the title bar lies there: a rectangular clip gives the pixels of a clip to the
    // body at a fraction of the cost, and the title bar is filled as the body's upper part.
    gc->PushState();
    ClipToBox(gc, std::max(double(clipLeft), x1), clipIn.y, std::min(double(clipRight), x2), clipIn.y + clipIn.height,
        top, bottom);

    // 8. Title bar and title.
    if (x1 + 2 < x2) {
        int style = selected ? 5 : 4;
        if (isVirtual)
            style = (IsDarkTheme() ? 2 : 10) + (selected ? 1 : 0);
        gc->SetBrush(RegionBrush(hue, style));
        gc->FillPath(RoundedTopPath(gc, x1, x2, top, std::min(bottom, top + titleHeight), r));
        gc->SetFont(RegionFont(hue, selected ? 9 : 8));
        DrawRegionTitle(gc, region, wxRect(clipLeft, clipIn.y, clipRight - clipLeft, clipIn.height), int(x1) + 2,
            int(x2) - 4, top + 2);
    }

    // 9. Waveform.
    if (m_waveforms) {
        if (x2 - x1 < 3) {
            if (RegionWaveBrush(region, false))
                region->SetValue(RegionNames::WaveBrush(), N::GetNull());
        } else {
            const int left = std::max(int(x1), clipLeft);
            const int right = std::min(clipRight - 1, int(x2));
            if (right > left)
                DrawWaveform(gc, region, x, top + titleHeight, left, right, bottom - (top + titleHeight), ownHue,
                    selected, transform, volume);
        }
    }

    // 10. Pen.
    const double penWidth = size.x < 2 ? 0.25 : 1.0;
    const wxGraphicsPen& pen = RegionPen(penWidth, hue, (selected ? 1 : 0) + (isVirtual ? 2 : 0));

    // 11. Gain line.
    if (x1 + 2 < x2) {
        gc->SetPen(pen);
        DrawGainLine(gc, wxRect(x, top, size.x, height), region, ownHue, state);
    }

    // 12. Clip-gain label.
    const double clipGain = region->GetClipGain();
    if (ShowClipGain() && height >= 41 && x2 - x1 - rightZone > 25 * s && clipGain != 0) {
        if (g_labelFont.IsNull() || m_labelFontDark != IsDarkTheme()) {
            g_labelFont = Renderer()->CreateFont(m_fonts[3], Colours::Get(Colours::LabelText));
            m_labelFontDark = IsDarkTheme();
        }
        gc->SetFont(g_labelFont);
        gc->DrawText(wxString::Format("%+2.1f", clipGain), x1 + int(6 * s), bottom - int(13 * s));
    }

    // 13. Outline.
    gc->PopState();
    AudioFile* file = region->GetFile();
    if (!isVirtual && (!file || !file->IsOK())) {
        static wxGraphicsPen red;
        static double redWidth = 0;
        if (red.IsNull() || redWidth != penWidth) {
            red = Renderer()->CreatePen(
                wxGraphicsPenInfo(wxColour(255, 0, 0), penWidth).Cap(wxCAP_ROUND).Join(wxJOIN_ROUND));
            redWidth = penWidth;
        }
        gc->SetPen(red);
    } else if (grouped) {
        gc->SetPen(RegionPen(penWidth, hue, selected ? 0 : 1));
    } else {
        gc->SetPen(pen);
    }
    gc->SetBrush(wxNullGraphicsBrush);
    gc->StrokePath(body);

    // 14. The right crossfade zone.
    if (rightZone != 0 && next) {
        const double zx = x2, zw = rightZone;
        const double zr = std::max(0.0, std::min(zw / 2, 5 * s));
        const wxGraphicsPath zone = RoundedTopPath(gc, zx, zx + zw, top, bottom, zr);
        gc->SetPen(wxNullGraphicsPen);
        gc->SetBrush(Colours::Brush(Colours::RegionShadow));
        gc->FillPath(zone);
        // Clipped as the body is: a rectangle, with the title strip as the zone's upper part.
        gc->PushState();
        ClipToBox(gc, std::max(double(clipLeft), std::min(zx, zx + zw)), clipIn.y,
            std::min(double(clipIn.x + clipIn.width), std::max(zx, zx + zw)), clipIn.y + clipIn.height, top, bottom);
        const int grey = IsDarkTheme() ? 64 : 191;
        gc->SetBrush(wxBrush(wxColour(grey, grey, grey)));
        gc->FillPath(RoundedTopPath(gc, zx, zx + zw, top, std::min(bottom, top + titleHeight), zr));
        const int left = std::max(int(zx), clipLeft);
        const int right = std::min(int(clipIn.x + clipIn.width) - 1, int(zx + zw));
        if (m_waveforms && right > left) {
            const int areaHeight = bottom - (top + titleHeight);
            DrawWaveform(gc, region, x, top + titleHeight, left, right, areaHeight, 380, false, transform, volume);
            DrawWaveform(gc, next, TimeToX(next->GetStart()), top + titleHeight, left, right, areaHeight, 380, false,
                transform, volume);
        }
        gc->SetPen(pen);
        DrawGainLine(gc, wxRect(x, top, size.x, height), region, ownHue, state);
        const bool nextSelected = IsInSelection(m_selection, next);
        const int nextHue = next->GetColour() ? next->GetColour() : 220;
        gc->SetPen(RegionPen(1.0, nextHue, nextSelected ? 1 : 0));
        DrawGainLine(gc, wxRect(int(zx), top, LengthToPixels(next->GetLength()), height), next, nextHue,
            nextSelected ? 1 : 0);
        gc->PopState();
        static wxGraphicsPen outline;
        if (outline.IsNull())
            outline = Renderer()->CreatePen(wxGraphicsPenInfo(wxColour(64, 64, 64), 1));
        gc->SetPen(outline);
        gc->SetBrush(wxNullGraphicsBrush);
        gc->StrokePath(zone);
    }
}

void TrackView::DrawRegionTitle(wxGraphicsContext* gc, Region* region, const wxRect& clip, int left, int right, int top)
{
    const int margin = s_metrics.margin;
    // Titles with less room than the ellipsis draw nothing: decided without laying out the
    // name (the width is measured once per paint; both title fonts are font 2).
    if (m_ellipsisWidth < 0) {
        double h = 0;
        gc->GetTextExtent(wxString(kEllipsis), &m_ellipsisWidth, &h);
        const wxString font = m_fonts[1].GetNativeFontInfoDesc();
        if (font != g_shortNames.font) {
            g_shortNames.names.Clear();
            g_shortNames.font = font;
        }
    }
    if (right - (left + margin) < m_ellipsisWidth)
        return;
    Transcription* transcript = DisplayTranscription() && region->HasTranscription() ? region->GetTranscription() : nullptr;
    N::Collection* items = transcript ? Transcription::GetItems(transcript) : nullptr;
    if (!items || items->IsEmpty()) {
        const wxString& shown = g_shortNames.Get(gc, region->GetName().ToWxString(), right - (left + margin));
        if (shown != kEllipsis)
            gc->DrawText(shown, left + margin / 2, top);
        return;
    }
    N::Collection* runs = TitleRuns(gc, region, items, left, right);
    if (!runs)
        return;
    const int clipRight = clip.x + clip.width;
    for (size_t i = 0; i < runs->GetCount(); ++i) {
        auto* run = dynamic_cast<Run*>(runs->Item(i));
        if (!run)
            continue;
        const int x = left + N::Property::ToInt(run->GetValue(UString("X")));
        if (x >= clipRight)
            break;
        const wxString text = run->GetText().ToWxString();
        double w = 0, h = 0;
        gc->GetTextExtent(text, &w, &h);
        if (x + w < clip.x)
            continue;
        gc->DrawText(text, x, top);
    }
}

N::Collection* TrackView::TitleRuns(wxGraphicsContext* gc, Region* region, N::Collection* items, int left, int right)
{
    const UString cacheName("TitleRuns");
    const double ratio = region->GetRatio() > 0 ? region->GetRatio() : 1.0;
    const double t0 = double(m_timeOrigin) + m_scrollOrigin;
    const double visible = m_visibleLength;
    const double stretched = double(region->GetLength()) * ratio;
    const double a = t0 > region->GetStart() ? (t0 - region->GetStart()) / ratio : 0.0;
    const double b = std::min(stretched, t0 + visible - region->GetStart());
    const int words = int(items->GetCount());
    auto* cache = dynamic_cast<N::Collection*>(region->GetLocalValue(cacheName));
    auto number = [&](const char* name) { return N::Property::ToDouble(cache->GetValue(UString(name))); };
    if (cache && number("Zoom") == m_zoom && number("Offset") == region->GetOffset()
        && number("Length") == region->GetLength() && number("Ratio") == ratio && number("Words") == words
        && number("Min") <= a && number("Max") >= b)
        return cache;

    N::Ref<N::Collection> made(new N::Collection());
    const double low = a - visible, high = b + visible;
    auto set = [&](const char* name, double value) {
        N::Property property(value);
        made->SetValue(UString(name), &property);
    };
    set("Zoom", m_zoom);
    set("Offset", region->GetOffset());
    set("Length", region->GetLength());
    set("Ratio", ratio);
    set("Words", words);
    set("Min", low);
    set("Max", high);

    wxString text;
    int runX = 0;
    bool open = false;
    double lastEnd = 0;
    auto textWidth = [&](const wxString& s) {
        double w = 0, h = 0;
        gc->GetTextExtent(s, &w, &h);
        return w;
    };
    auto close = [&](int limit) {
        if (!open)
            return;
        open = false;
        text.Trim(true);
        const wxString shown = EllipsizeText(gc, text, limit - runX);
        if (shown == wxString(kEllipsis) || shown.empty())
            return;
        N::Ref<Run> run(new Run(UString(shown)));
        N::Property x(runX - left);
        run->SetValue(UString("X"), &x);
        made->Add(run.get());
    };
    const UString startName("s"), lengthName("l");
    for (size_t i = 0; i < items->GetCount(); ++i) {
        auto* item = dynamic_cast<N::Element*>(items->Item(i));
        if (!item)
            continue;
        N::Property* start = item->GetLocalValue(startName);
        if (!start || start == N::GetNull()) {
            if (open) {
                const wxString piece = TextElement::GetText(item).ToWxString();
                text += piece.empty() ? wxString(" ") : piece;
            }
            continue;
        }
        const double rel = N::Property::ToDouble(start) * 1000.0 - region->GetOffset() / ratio;
        if (rel < low)
            continue;
        if (rel > high)
            break;
        const int x = left + std::max(2, Round(rel * ratio * m_zoom));
        const wxString word = TextElement::GetText(item).ToWxString();
        const bool joins = open && rel - lastEnd <= 1000.0 && x <= runX + textWidth(text) + 2;
        if (!joins) {
            close(x - 4);
            if (x > right)
                break;
            open = true;
            runX = x;
            text.clear();
        }
        text += word;
        lastEnd = rel + N::Property::ToDouble(item->GetLocalValue(lengthName)) * 1000.0;
        if (runX + textWidth(text) > right)
            break;
    }
    close(right);
    region->SetValue(cacheName, made.get());
    return made.get();
}

void TrackView::DrawGainLine(wxGraphicsContext* gc, const wxRect& rect, Region* region, int hue, int state)
{
    if (rect.width <= 2)
        return;
    const Metrics& m = s_metrics;
    const int margin = m.margin;
    const double x = rect.x;
    const bool handles = rect.width > 10 && (state & 1) != 0;
    std::vector<wxRect> marks;
    auto flatHandles = [&](double a, double b, double y, bool first) {
        if (!handles)
            return;
        const double length = b - a;
        if (first || length > 2 * margin - 2)
            marks.emplace_back(int(a), int(y - margin / 2.0), margin, margin);
        if (length > 2 * margin - 2)
            marks.emplace_back(int(b - margin), int(y - margin / 2.0), margin, margin);
        if (length > 3 * margin + 12)
            marks.emplace_back(int((a + b) / 2 - (margin + 4) / 2.0), int(y - (margin - 2) / 2.0), margin + 4, margin - 2);
    };

    wxGraphicsPath path = gc->CreatePath();
    GainLinePath(path, GetZoom(), [this](int height, double gain) { return GainToY(height, gain); }, rect, region,
        flatHandles);
    gc->SetBrush(wxNullGraphicsBrush);
    gc->StrokePath(path);
    if (!handles)
        return;
    marks.emplace_back(int(x), rect.y + rect.height - margin, margin, margin);
    marks.emplace_back(int(x) + rect.width - margin, rect.y + rect.height - margin, margin, margin);
    gc->SetPen(wxNullGraphicsPen);
    gc->SetBrush(RegionBrush(hue, 1));
    for (const wxRect& mark : marks)
        gc->DrawRectangle(mark.x, mark.y, mark.width, mark.height);
}

namespace {

// Runs on the UI thread with the notice of the cache's worker.
class PeaksNotice : public DispatcherOperation {
public:
    PeaksNotice(int32_t start, int32_t length, N::Element* cookie)
        : DispatcherOperation(2), m_start(start), m_length(length), m_cookie(N::Ref<N::Element>::Share(cookie))
    {
    }
    void Invoke() override
    {
        if (TrackView* view = TrackView::Get())
            view->ApplyPeaksReady(m_start, m_length, m_cookie.get());
    }

private:
    int32_t m_start, m_length;
    N::Ref<N::Element> m_cookie;
};

class FileNotice : public DispatcherOperation {
public:
    explicit FileNotice(AudioFile* file) : DispatcherOperation(2), m_file(N::Ref<AudioFile>::Share(file)) { }
    void Invoke() override
    {
        if (TrackView* view = TrackView::Get())
            view->ApplyFileChanged(m_file.get());
    }

private:
    N::Ref<AudioFile> m_file;
};

} // namespace

void TrackView::OnPeaksReady(int32_t start, int32_t length, N::Element* cookie)
{
    // The cache's worker: the notice goes to the UI thread, which alone touches brushes.
    if (cookie)
        Dispatcher::Get()->Enqueue(new PeaksNotice(start, length, cookie));
}

void TrackView::OnFileChanged(AudioFile* file)
{
    if (file)
        Dispatcher::Get()->Enqueue(new FileNotice(file));
}

void TrackView::ApplyPeaksReady(int32_t start, int32_t length, N::Element* cookie)
{
    auto* region = dynamic_cast<Region*>(cookie);
    if (!region || dynamic_cast<Clip*>(region) || dynamic_cast<VRegion*>(region) || region->GetGain() > 20.0)
        return;
    if (!region->InvalidateWaveBrush())
        if (Region* parent = region->GetParent())
            parent->InvalidateWaveBrush();
    const double q = region->GetRatio();
    int64_t spanStart = int64_t(region->GetStart()) - region->GetOffset() + int64_t(std::trunc(start * q));
    Region* placed = region;
    if (Region* parent = region->GetParent()) {
        spanStart += int64_t(parent->GetStart()) - parent->GetOffset();
        placed = parent;
    }
    const int64_t spanLength = int64_t(std::trunc(length * q));
    const int64_t visible = int64_t(m_timeOrigin) + m_scrollOrigin;
    if (spanStart + spanLength < visible || spanStart > visible + m_visibleLength)
        return;
    const int track = placed->GetTrack();
    if (track < 0 || track >= int(m_tracks->size()))
        return;
    const int top = GetTrackY(track);
    PostRefreshRect(this, wxRect(ClampInt64ToX(spanStart) - 1, top, Round(double(spanLength) * m_zoom) + 1,
                              GetTrackY(track + 1) - top - 1));
}

void TrackView::ApplyFileChanged(AudioFile* file)
{
    for (Track* track : *m_tracks)
        for (Region* region : *track)
            if (region->GetFile() == file)
                ApplyPeaksReady(0, region->GetStretchedLength(), region);
}
