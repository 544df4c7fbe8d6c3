#include "TrackView/Drawing/TrackViewPixels.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

namespace {

// Pixman's a * b / 255, rounded.
inline uint32_t Mul(uint32_t a, uint32_t b)
{
    const uint32_t t = a * b + 128;
    return ((t >> 8) + t) >> 8;
}

// Each channel of the pixel times a / 255, rounded, as Pixman computes it.
inline uint32_t MulPixel(uint32_t x, uint32_t a)
{
    uint32_t rb = (x & 0xFF00FF) * a + 0x800080;
    rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
    uint32_t ag = ((x >> 8) & 0xFF00FF) * a + 0x800080;
    ag = (ag + ((ag >> 8) & 0xFF00FF)) & 0xFF00FF00;
    return rb | ag;
}

// The channels of two pixels added, each saturated at 255.
inline uint32_t AddPixel(uint32_t x, uint32_t y)
{
    uint32_t rb = (x & 0xFF00FF) + (y & 0xFF00FF);
    rb |= 0x1000100 - ((rb >> 8) & 0xFF00FF);
    uint32_t ag = ((x >> 8) & 0xFF00FF) + ((y >> 8) & 0xFF00FF);
    ag |= 0x1000100 - ((ag >> 8) & 0xFF00FF);
    return (rb & 0xFF00FF) | (ag & 0xFF00FF) << 8;
}

// floor and ceil of a value within ±1e8, inline: without SSE4.1 the library's are calls.
inline int FloorInt(double v)
{
    const int i = int(v);
    return i - (double(i) > v);
}

inline int CeilInt(double v)
{
    const int i = int(v);
    return i + (double(i) < v);
}

bool IsWhole(double v) { return v == std::floor(v) && std::fabs(v) < 1e8; }

// A colour premultiplied by its alpha, as a native-endian ARGB32 pixel.
inline uint32_t Premultiplied(uint32_t rgba)
{
    const uint32_t a = rgba & 0xFF;
    return a << 24 | Mul(rgba >> 24, a) << 16 | Mul((rgba >> 16) & 0xFF, a) << 8 | Mul((rgba >> 8) & 0xFF, a);
}

// The premultiplied colour through a coverage, over dst: Pixman's "over" through a mask.
inline uint32_t OverMasked(uint32_t src, uint32_t coverage, uint32_t dst)
{
    const uint32_t s = coverage == 255 ? src : MulPixel(src, coverage);
    return AddPixel(s, MulPixel(dst, 255 - (s >> 24)));
}

// Four pixels at a time, as SSE2 integer lanes: the same integer results as Mul, MulPixel and
// AddPixel, each channel a 16-bit lane.

// Each lane's channels times a / 255, rounded, as Mul.
inline __m128i Mul16(__m128i x, __m128i a)
{
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, a), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// OverMasked of four pixels: the premultiplied colour (in each lane) through each lane's
// coverage (0..255, 0 leaving the pixel as it is) over dst.
inline __m128i OverMasked4(__m128i src, __m128i coverage, __m128i dst)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour = _mm_unpacklo_epi8(src, zero);
    __m128i c = _mm_packs_epi32(coverage, coverage);
    c = _mm_unpacklo_epi16(c, c);
    const __m128i sLow = Mul16(colour, _mm_unpacklo_epi32(c, c)), sHigh = Mul16(colour, _mm_unpackhi_epi32(c, c));
    const __m128i full = _mm_set1_epi16(255);
    auto inverseAlpha = [&](__m128i s) {
        return _mm_xor_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF), full);
    };
    const __m128i dLow = Mul16(_mm_unpacklo_epi8(dst, zero), inverseAlpha(sLow));
    const __m128i dHigh = Mul16(_mm_unpackhi_epi8(dst, zero), inverseAlpha(sHigh));
    return _mm_adds_epu8(_mm_packus_epi16(sLow, sHigh), _mm_packus_epi16(dLow, dHigh));
}

} // namespace

bool PixelTarget::Open(cairo_t* cr)
{
    m_data = nullptr;
    m_surface = nullptr;
    m_clip.clear();
    if (!cr)
        return false;
    cairo_surface_t* surface = cairo_get_group_target(cr);
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
        return false;
    double sx = 1, sy = 1, ox = 0, oy = 0;
    cairo_surface_get_device_scale(surface, &sx, &sy);
    cairo_surface_get_device_offset(surface, &ox, &oy);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (sx != 1 || sy != 1 || m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || !IsWhole(m.x0 + ox)
        || !IsWhole(m.y0 + oy))
        return false;
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    if (!list)
        return false;
    const bool listed = list->status == CAIRO_STATUS_SUCCESS;
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    m_dx = int(m.x0 + ox);
    m_dy = int(m.y0 + oy);
    if (listed)
        for (int i = 0; i < list->num_rectangles; ++i) {
            const cairo_rectangle_t& r = list->rectangles[i];
            // The rectangles are in user space; a fractional one is not a pixel clip.
            if (!IsWhole(r.x) || !IsWhole(r.y) || !IsWhole(r.width) || !IsWhole(r.height)) {
                cairo_rectangle_list_destroy(list);
                m_clip.clear();
                return false;
            }
            Box box { std::max(0, int(r.x) + m_dx), std::max(0, int(r.y) + m_dy),
                std::min(width, int(r.x + r.width) + m_dx), std::min(height, int(r.y + r.height) + m_dy) };
            if (box.x2 > box.x1 && box.y2 > box.y1)
                m_clip.push_back(box);
        }
    cairo_rectangle_list_destroy(list);
    if (!listed)
        return false;
    cairo_surface_flush(surface);
    m_opaque = format == CAIRO_FORMAT_RGB24;
    m_surface = surface;
    m_data = cairo_image_surface_get_data(surface);
    m_stride = cairo_image_surface_get_stride(surface);
    return m_data != nullptr;
}

void PixelTarget::Close()
{
    if (m_data)
        cairo_surface_mark_dirty(m_surface);
    m_data = nullptr;
}

void PixelTarget::Reopen()
{
    if (!m_surface || m_data)
        return;
    cairo_surface_flush(m_surface);
    m_data = cairo_image_surface_get_data(m_surface);
}

cairo_t* PixelTarget::CreateContext(int top, int bottom) const
{
    if (!m_data || m_clip.size() != 1)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(m_data, cairo_image_surface_get_format(m_surface),
        cairo_image_surface_get_width(m_surface), cairo_image_surface_get_height(m_surface), m_stride);
    cairo_t* cr = cairo_create(surface);
    cairo_surface_destroy(surface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        return nullptr;
    }
    const Box& clip = m_clip[0];
    const int y1 = std::max(clip.y1, top + m_dy), y2 = std::min(clip.y2, bottom + m_dy);
    cairo_rectangle(cr, clip.x1, y1, clip.x2 - clip.x1, std::max(0, y2 - y1));
    cairo_clip(cr);
    cairo_translate(cr, m_dx, m_dy);
    return cr;
}

bool PixelTarget::Cut(const Box& clip, int x, int y, int width, int height, Box& out) const
{
    out = Box { std::max(clip.x1, x + m_dx), std::max(clip.y1, y + m_dy), std::min(clip.x2, x + width + m_dx),
        std::min(clip.y2, y + height + m_dy) };
    return out.x2 > out.x1 && out.y2 > out.y1;
}

template <class Row> void PixelTarget::ForEachRow(int x, int y, int width, int height, Row&& row)
{
    if (!m_data || width <= 0 || height <= 0)
        return;
    for (const Box& clip : m_clip) {
        Box box;
        if (Cut(clip, x, y, width, height, box))
            for (int at = box.y1; at < box.y2; ++at)
                row(reinterpret_cast<uint32_t*>(m_data + size_t(at) * size_t(m_stride)), at, box.x1, box.x2);
    }
}

void PixelTarget::FillBox(int x, int y, int width, int height, uint32_t rgba)
{
    const uint32_t pixel = Premultiplied(rgba);
    const bool opaque = (rgba & 0xFF) == 255;
    const __m128i pixels = _mm_set1_epi32(int(pixel)), whole = _mm_set1_epi32(255);
    ForEachRow(x, y, width, height, [&](uint32_t* p, int, int x1, int x2) {
        if (opaque) {
            std::fill(p + x1, p + x2, pixel);
            return;
        }
        int col = x1;
        for (; col + 4 <= x2; col += 4) {
            auto* at = reinterpret_cast<__m128i*>(p + col);
            _mm_storeu_si128(at, OverMasked4(pixels, whole, _mm_loadu_si128(at)));
        }
        for (; col < x2; ++col)
            p[col] = OverMasked(pixel, 255, p[col]);
    });
}

void PixelTarget::Stamp(int x, int y, int width, int height, const uint8_t* mask, int stride, uint32_t rgba)
{
    const uint32_t full = Premultiplied(rgba);
    const bool opaque = (rgba & 0xFF) == 255;
    const __m128i fullPixels = _mm_set1_epi32(int(full));
    ForEachRow(x, y, width, height, [&](uint32_t* p, int row, int x1, int x2) {
        const uint8_t* m = mask + size_t(row - (y + m_dy)) * size_t(stride);
        const int left = x + m_dx;
        int col = x1;
        // Four pixels at a time, then one.
        for (; col + 4 <= x2; col += 4) {
            uint32_t coverage;
            std::memcpy(&coverage, m + (col - left), 4);
            if (coverage == 0)
                continue;
            auto* at = reinterpret_cast<__m128i*>(p + col);
            if (coverage == 0xFFFFFFFFu && opaque) {
                _mm_storeu_si128(at, fullPixels);
                continue;
            }
            const __m128i zero = _mm_setzero_si128();
            const __m128i lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(coverage)), zero), zero);
            _mm_storeu_si128(at, OverMasked4(fullPixels, lanes, _mm_loadu_si128(at)));
        }
        for (; col < x2; ++col) {
            const uint32_t coverage = m[col - left];
            if (coverage == 0)
                continue;
            p[col] = coverage == 255 && opaque ? full : OverMasked(full, coverage, p[col]);
        }
    });
}

void PixelTarget::Cover(int x, int y, int coverage, uint32_t rgba)
{
    if (!m_data || coverage <= 0)
        return;
    x += m_dx;
    y += m_dy;
    for (const Box& clip : m_clip)
        if (x >= clip.x1 && x < clip.x2 && y >= clip.y1 && y < clip.y2) {
            auto* p = reinterpret_cast<uint32_t*>(m_data + size_t(y) * size_t(m_stride)) + x;
            *p = OverMasked(Premultiplied(rgba), uint32_t(std::min(coverage, 255)), *p);
            return;
        }
}

bool PixelTarget::GraphOutline::Read(const cairo_path_t* path)
{
    ok = false;
    points.clear();
    slopes.clear();
    if (!path || path->status != CAIRO_STATUS_SUCCESS)
        return false;
    points.reserve(size_t(std::max(0, path->num_data)) / 2);
    bool closed = false;
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* data = &path->data[i];
        switch (data[0].header.type) {
        case CAIRO_PATH_MOVE_TO:
            if (closed)
                break; // what follows a close starts at the figure's start: nothing is drawn
            if (!points.empty())
                return false;
            points.emplace_back(data[1].point.x, data[1].point.y);
            break;
        case CAIRO_PATH_LINE_TO:
            if (points.empty() || closed || data[1].point.x < points.back().first)
                return false;
            points.emplace_back(data[1].point.x, data[1].point.y);
            break;
        case CAIRO_PATH_CLOSE_PATH:
            closed = true;
            break;
        default:
            return false;
        }
    }
    if (points.size() < 2 || points.front().second != points.back().second)
        return false;
    slopes.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const auto& [x, y] = points[i];
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        slopes[i] = i + 1 < points.size() && points[i + 1].first > x
            ? (points[i + 1].second - y) / (points[i + 1].first - x)
            : 0.0;
    }
    ok = true;
    return true;
}

namespace {

constexpr int kSamples = 4;
// Where the samples lie across a pixel column: (j + 0.5) / kSamples.
constexpr double kSampleAt[kSamples] = { 0.125, 0.375, 0.625, 0.875 };

// An outline as one fill draws it: moved by (dx, dy). The path's points sit on Cairo's grid of
// 1/256 pixel, so moving them by a whole or half pixel is exact and the tops are those of the
// moved points.
struct GraphLayer {
    const std::pair<double, double>* points = nullptr;
    const double* slopes = nullptr;
    size_t size = 0;
    size_t at = 0; // the segment the last sample lay on
    double dx = 0, dy = 0;
    double first = 0, last = 0; // the moved columns
    double bottom = 0;
    // The rows below fullEnd cannot be covered whole; from rowEnd on none is covered.
    int fullEnd = 0, rowEnd = 0;
    uint32_t colour = 0;

    bool Start(const PixelTarget::GraphOutline& from, double moveX, double moveY)
    {
        if (!from.ok)
            return false;
        points = from.points.data();
        slopes = from.slopes.data();
        size = from.points.size();
        at = 0;
        dx = moveX;
        dy = moveY;
        first = points[0].first + dx;
        last = points[size - 1].first + dx;
        bottom = points[0].second + dy;
        if (!std::isfinite(first) || !std::isfinite(last) || !std::isfinite(bottom))
            return false;
        const double row = std::clamp(bottom, -1e8, 1e8);
        fullEnd = FloorInt(row);
        rowEnd = CeilInt(row);
        return true;
    }

    // The tops of the area at the samples of count columns from column on, into tops (kSamples
    // a column), infinity outside its columns; the columns rise from call to call.
    void Tops(int column, int count, double* tops)
    {
        const __m128d at01 = _mm_set_pd(kSampleAt[1], kSampleAt[0]), at23 = _mm_set_pd(kSampleAt[3], kSampleAt[2]);
        const __m128d moveX = _mm_set1_pd(dx);
        for (int c = 0; c < count; ++c, tops += kSamples) {
            const double left = double(column + c);
            const double x0 = left + kSampleAt[0], x3 = left + kSampleAt[kSamples - 1];
            if (x0 >= first && x3 <= last) {
                const double u0 = x0 - dx, u3 = x3 - dx;
                while (at + 2 < size && points[at + 1].first < u0)
                    ++at;
                // The column's samples on one segment: its line at each, two at a time.
                if (at + 2 >= size || points[at + 1].first >= u3) {
                    const auto& a = points[at];
                    const auto& b = points[at + 1];
                    if (b.first <= a.first) {
                        const __m128d upright = _mm_set1_pd(std::min(a.second + dy, b.second + dy));
                        _mm_storeu_pd(tops, upright);
                        _mm_storeu_pd(tops + 2, upright);
                        continue;
                    }
                    const __m128d from = _mm_set1_pd(a.first), level = _mm_set1_pd(a.second + dy);
                    const __m128d slope = _mm_set1_pd(slopes[at]), base = _mm_set1_pd(left);
                    auto line = [&](__m128d offsets) {
                        const __m128d u = _mm_sub_pd(_mm_add_pd(base, offsets), moveX);
                        return _mm_add_pd(level, _mm_mul_pd(slope, _mm_sub_pd(u, from)));
                    };
                    _mm_storeu_pd(tops, line(at01));
                    _mm_storeu_pd(tops + 2, line(at23));
                    continue;
                }
            }
            for (int j = 0; j < kSamples; ++j)
                tops[j] = Top(left + kSampleAt[j]);
        }
    }

    // The top of the area at x, or infinity outside its columns; x rises from call to call.
    double Top(double x)
    {
        if (x < first || x > last)
            return HUGE_VAL;
        const double u = x - dx;
        while (at + 2 < size && points[at + 1].first < u)
            ++at;
        const auto& a = points[at];
        const auto& b = points[at + 1];
        if (b.first <= a.first)
            return std::min(a.second + dy, b.second + dy);
        return (a.second + dy) + slopes[at] * (u - a.first);
    }
};

// The first count (1..4) pixels from p, the rest zero; and back.
inline __m128i LoadPixels(const uint32_t* p, int count)
{
    if (count == 4)
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    uint32_t lanes[4] = {};
    std::memcpy(lanes, p, size_t(count) * 4);
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes));
}

inline void StorePixels(uint32_t* p, int count, __m128i v)
{
    if (count == 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
        return;
    }
    uint32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), v);
    std::memcpy(p, lanes, size_t(count) * 4);
}

// The coverage (0..255) of the pixels of a row in four columns (their samples' tops, kSamples
// a column, from tops) by the area under the tops, down to the bottom: the mean of the parts of
// the pixel's height each sample covers, the parts added in the samples' order.
inline __m128i SampledCoverage4(const double* tops, int row, double bottom)
{
    const __m128d top = _mm_set1_pd(double(row));
    const __m128d floor = _mm_set1_pd(std::min(bottom, row + 1.0));
    const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0);
    // min(1, max(0, floor - max(row, t))), operands in the order that keeps a NaN top a NaN.
    auto part = [&](__m128d t) { return _mm_min_pd(one, _mm_max_pd(zero, _mm_sub_pd(floor, _mm_max_pd(top, t)))); };
    // Two columns a lane each.
    auto pair = [&](const double* t) {
        const __m128d a01 = _mm_loadu_pd(t), a23 = _mm_loadu_pd(t + 2);
        const __m128d b01 = _mm_loadu_pd(t + kSamples), b23 = _mm_loadu_pd(t + kSamples + 2);
        const __m128d covered = _mm_add_pd(_mm_add_pd(_mm_add_pd(part(_mm_unpacklo_pd(a01, b01)),
                                                          part(_mm_unpackhi_pd(a01, b01))),
                                               part(_mm_unpacklo_pd(a23, b23))),
            part(_mm_unpackhi_pd(a23, b23)));
        return _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(covered, _mm_set1_pd(255.0 / kSamples)), _mm_set1_pd(0.5)));
    };
    const __m128i coverage = _mm_unpacklo_epi64(pair(tops), pair(tops + 2 * kSamples));
    // A NaN converts to the lowest integer; as a coverage it is none.
    return _mm_andnot_si128(_mm_srai_epi32(coverage, 31), coverage);
}

} // namespace

bool PixelTarget::FillGraphs(const Graph* graphs, int count, int left, int right)
{
    thread_local GraphOutline read[3]; // the outlines of graphs given by their paths
    if (!m_data || m_clip.size() != 1 || count <= 0 || count > 3)
        return false;
    GraphLayer layers[3];
    unsigned opaque = 0; // a bit per layer
    double minX = HUGE_VAL, maxX = -HUGE_VAL;
    for (int i = 0; i < count; ++i) {
        GraphLayer& layer = layers[i];
        const GraphOutline* outline = graphs[i].outline;
        if (!outline) {
            read[i].Read(graphs[i].path);
            outline = &read[i];
        }
        if (!layer.Start(*outline, graphs[i].dx, graphs[i].dy))
            return false;
        layer.colour = Premultiplied(graphs[i].rgba);
        if ((graphs[i].rgba & 0xFF) == 255)
            opaque |= 1u << i;
        minX = std::min(minX, layer.first);
        maxX = std::max(maxX, layer.last);
    }
    const Box& clip = m_clip.front();
    const int x1 = std::max({ clip.x1 - m_dx, left, FloorInt(std::max(-1e8, minX)) });
    const int x2 = std::min({ clip.x2 - m_dx, right, CeilInt(std::min(1e8, maxX)) });
    const int top = clip.y1 - m_dy, bottom = clip.y2 - m_dy;
    const size_t stride = size_t(m_stride);
    const int last = count - 1;
    const bool lastOpaque = opaque >> last & 1;
    __m128i colours[3];
    for (int i = 0; i < count; ++i)
        colours[i] = _mm_set1_epi32(int(layers[i].colour));
    // The columns in chunks, each layer's tops at the samples of a chunk's columns first, then
    // the rows each covers in part (from a to b and from c to d) and whole (from b to c) within
    // the clip in each column; then the pixels of four columns at a time, row by row, each
    // layer over the ones before.
    constexpr int kChunk = 64;
    alignas(16) double tops[3][kChunk * kSamples];
    alignas(16) int32_t rowsA[3][kChunk], rowsB[3][kChunk], rowsC[3][kChunk], rowsD[3][kChunk];
    for (int chunk = x1; chunk < x2; chunk += kChunk) {
        const int columns = std::min(kChunk, x2 - chunk);
        const int padded = (columns + 3) & ~3;
        for (int i = 0; i < count; ++i) {
            GraphLayer& layer = layers[i];
            double* t = tops[i];
            layer.Tops(chunk, columns, t);
            std::fill(t + columns * kSamples, t + padded * kSamples, 0.0);
            for (int c = 0; c < columns; ++c, t += kSamples) {
                double highest = HUGE_VAL, lowest = -HUGE_VAL;
                for (int j = 0; j < kSamples; ++j) {
                    highest = std::min(highest, t[j]);
                    lowest = std::max(lowest, t[j]);
                }
                if (!(highest < layer.bottom)) {
                    rowsA[i][c] = rowsB[i][c] = rowsC[i][c] = rowsD[i][c] = top;
                    continue;
                }
                const int touched = FloorInt(std::max(highest, -1e8));
                const int full = lowest <= layer.bottom ? CeilInt(std::max(lowest, -1e8)) : INT_MAX;
                const int a = std::clamp(touched, top, bottom);
                const int cEnd = std::clamp(layer.fullEnd, a, bottom);
                rowsA[i][c] = a;
                rowsB[i][c] = std::clamp(full, a, cEnd);
                rowsC[i][c] = cEnd;
                rowsD[i][c] = std::clamp(layer.rowEnd, cEnd, bottom);
            }
            for (int c = columns; c < padded; ++c)
                rowsA[i][c] = rowsB[i][c] = rowsC[i][c] = rowsD[i][c] = top;
        }
        for (int c = 0; c < columns; c += 4) {
            const int lanes = std::min(4, columns - c);
            const int laneMask = (1 << lanes) - 1;
            // The rows any layer touches in these columns, and those the last layer, opaque,
            // covers whole in each.
            int from = bottom, to = top;
            for (int i = 0; i < count; ++i)
                for (int k = c; k < c + lanes; ++k)
                    if (rowsA[i][k] < rowsD[i][k]) {
                        from = std::min(from, rowsA[i][k]);
                        to = std::max(to, rowsD[i][k]);
                    }
            int solidFrom = to, solidTo = to;
            if (lastOpaque) {
                solidFrom = top;
                solidTo = bottom;
                for (int k = c; k < c + lanes; ++k) {
                    solidFrom = std::max(solidFrom, rowsB[last][k]);
                    solidTo = std::min(solidTo, rowsC[last][k]);
                }
                if (solidFrom >= solidTo)
                    solidFrom = solidTo = to;
            }
            __m128i a[3], b[3], cEnd[3], d[3];
            for (int i = 0; i < count; ++i) {
                a[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(rowsA[i] + c));
                b[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(rowsB[i] + c));
                cEnd[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(rowsC[i] + c));
                d[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(rowsD[i] + c));
            }
            uint8_t* const at = m_data + size_t(chunk + c + m_dx) * 4;
            auto pixelsAt = [&](int row) { return reinterpret_cast<uint32_t*>(at + size_t(row + m_dy) * stride); };
            for (int row = from; row < to; ++row) {
                if (row == solidFrom) {
                    for (; row < solidTo; ++row)
                        StorePixels(pixelsAt(row), lanes, colours[last]);
                    if (row == to)
                        break;
                }
                const __m128i r = _mm_set1_epi32(row);
                __m128i full[3], touched[3];
                int start = 0;
                for (int i = 0; i < count; ++i) {
                    full[i] = _mm_andnot_si128(_mm_cmplt_epi32(r, b[i]), _mm_cmplt_epi32(r, cEnd[i]));
                    touched[i] = _mm_andnot_si128(_mm_cmplt_epi32(r, a[i]), _mm_cmplt_epi32(r, d[i]));
                    // An opaque layer covering the four whole hides the ones before: the pixels
                    // start as its colour.
                    if ((opaque >> i & 1) && (_mm_movemask_ps(_mm_castsi128_ps(full[i])) & laneMask) == laneMask)
                        start = i + 1;
                }
                uint32_t* const p = pixelsAt(row);
                __m128i v = start > 0 ? colours[start - 1] : LoadPixels(p, lanes);
                for (int i = start; i < count; ++i) {
                    if (!(_mm_movemask_ps(_mm_castsi128_ps(touched[i])) & laneMask))
                        continue;
                    __m128i coverage = _mm_and_si128(full[i], _mm_set1_epi32(255));
                    const __m128i part = _mm_andnot_si128(full[i], touched[i]);
                    if (_mm_movemask_ps(_mm_castsi128_ps(part)) & laneMask)
                        coverage = _mm_or_si128(coverage,
                            _mm_and_si128(part, SampledCoverage4(tops[i] + c * kSamples, row, layers[i].bottom)));
                    v = OverMasked4(colours[i], coverage, v);
                }
                StorePixels(p, lanes, v);
            }
        }
    }
    return true;
}

bool PixelTarget::MapOpaqueColumns(const int* columns, size_t count, int y, int height, const uint8_t (&tables)[3][256])
{
    if (!m_data || !m_opaque || m_clip.size() > 8)
        return false;
    // The clip's boxes do not overlap: a pixel is mapped once per time its column is given.
    for (const Box& clip : m_clip) {
        const int y1 = std::max(clip.y1, y + m_dy), y2 = std::min(clip.y2, y + height + m_dy);
        for (int row = y1; row < y2; ++row) {
            auto* p = reinterpret_cast<uint32_t*>(m_data + size_t(row) * size_t(m_stride));
            for (size_t i = 0; i < count; ++i) {
                const int col = columns[i] + m_dx;
                if (col < clip.x1 || col >= clip.x2)
                    continue;
                const uint32_t v = p[col];
                p[col] = 0xFF000000u | uint32_t(tables[0][(v >> 16) & 0xFF]) << 16
                    | uint32_t(tables[1][(v >> 8) & 0xFF]) << 8 | tables[2][v & 0xFF];
            }
        }
    }
    return true;
}

bool PixelTarget::MapOpaque(int x, int y, int width, int height, const uint8_t (&tables)[3][256])
{
    if (!m_data)
        return false;
    Box boxes[8];
    size_t count = 0;
    for (const Box& clip : m_clip) {
        if (count == 8)
            return false;
        if (Cut(clip, x, y, width, height, boxes[count]))
            ++count;
    }
    if (!m_opaque)
        for (size_t b = 0; b < count; ++b)
            for (int row = boxes[b].y1; row < boxes[b].y2; ++row) {
                const auto* p = reinterpret_cast<const uint32_t*>(m_data + size_t(row) * size_t(m_stride));
                for (int col = boxes[b].x1; col < boxes[b].x2; ++col)
                    if ((p[col] >> 24) != 255)
                        return false;
            }
    for (size_t b = 0; b < count; ++b)
        for (int row = boxes[b].y1; row < boxes[b].y2; ++row) {
            auto* p = reinterpret_cast<uint32_t*>(m_data + size_t(row) * size_t(m_stride));
            for (int col = boxes[b].x1; col < boxes[b].x2; ++col) {
                const uint32_t v = p[col];
                p[col] = 0xFF000000u | uint32_t(tables[0][(v >> 16) & 0xFF]) << 16
                    | uint32_t(tables[1][(v >> 8) & 0xFF]) << 8 | tables[2][v & 0xFF];
            }
        }
    return true;
}
