// GridPath: a path of straight lines written straight into Cairo's path data, as cairo_copy_path
// gives back a path built with cairo_move_to and cairo_line_to on an untransformed context:
// points snapped to Cairo's grid of 1/256 pixel (nearest, ties to even), a line to the current
// point dropped, and a line that goes on in its predecessor's direction (or follows a dropped
// one) replacing its predecessor's end. Building it costs no Cairo context and no copy.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

class GridPath {
public:
    GridPath() { m_path.status = CAIRO_STATUS_SUCCESS; }
    GridPath(const GridPath&) = delete;
    GridPath& operator=(const GridPath&) = delete;

    void Clear()
    {
        m_data.clear();
        m_line = false;
    }
    void Reserve(size_t points) { m_data.reserve(2 * points); }
    // Exchanges the points and the state; each path keeps its own cairo_path_t.
    void Swap(GridPath& other)
    {
        m_data.swap(other.m_data);
        std::swap(m_cx, other.m_cx);
        std::swap(m_cy, other.m_cy);
        std::swap(m_px, other.m_px);
        std::swap(m_py, other.m_py);
        std::swap(m_line, other.m_line);
    }

    void MoveTo(double x, double y)
    {
        m_cx = Fixed(x);
        m_cy = Fixed(y);
        Append(CAIRO_PATH_MOVE_TO);
        m_line = false;
    }

    void LineTo(double x, double y)
    {
        const int32_t fx = Fixed(x), fy = Fixed(y);
        if (m_line) {
            if (fx == m_cx && fy == m_cy)
                return;
            const int64_t pdx = int64_t(m_cx) - m_px, pdy = int64_t(m_cy) - m_py;
            const int64_t dx = int64_t(fx) - m_cx, dy = int64_t(fy) - m_cy;
            if ((pdx == 0 && pdy == 0) || (pdy * dx == dy * pdx && pdx * dx + pdy * dy >= 0)) {
                m_cx = fx;
                m_cy = fy;
                m_data.back().point = { ToDouble(fx), ToDouble(fy) };
                return;
            }
        }
        m_px = m_cx;
        m_py = m_cy;
        m_cx = fx;
        m_cy = fy;
        Append(CAIRO_PATH_LINE_TO);
        m_line = true;
    }

    // The path as Cairo's type; valid until the next change.
    const cairo_path_t* Get()
    {
        m_path.data = m_data.data();
        m_path.num_data = int(m_data.size());
        return &m_path;
    }

    static int32_t Fixed(double v)
    {
        const double scaled = v * 256.0;
        if (std::fabs(scaled) < 2147483647.0) {
            // Rounded to the nearest, ties to even, as nearbyint does in the default rounding
            // mode: adding and taking away 1.5 x 2^52 leaves no bits below the unit (the build
            // keeps IEEE arithmetic, so the sum is not folded away). The library's nearbyint
            // saves and restores the floating-point state on every call.
            constexpr double kMagic = 6755399441055744.0;
            return int32_t((scaled + kMagic) - kMagic);
        }
        const double f = std::nearbyint(scaled);
        return f >= 2147483647.0 ? INT32_MAX : f <= -2147483648.0 ? INT32_MIN : int32_t(f);
    }
    static double ToDouble(int32_t f) { return double(f) / 256.0; }

private:
    void Append(cairo_path_data_type_t type)
    {
        cairo_path_data_t header;
        header.header.type = type;
        header.header.length = 2;
        cairo_path_data_t point;
        point.point = { ToDouble(m_cx), ToDouble(m_cy) };
        m_data.push_back(header);
        m_data.push_back(point);
    }

    std::vector<cairo_path_data_t> m_data;
    cairo_path_t m_path {};
    int32_t m_cx = 0, m_cy = 0; // the current point
    int32_t m_px = 0, m_py = 0; // the start of the last line
    bool m_line = false; // the last element is a line
};
