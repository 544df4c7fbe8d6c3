#include "UI/Controls/Widgets/PeakMeter.h"

#include "Foundation/Audio/MeterMode.h"
#include "Foundation/Drawing/DrawingHelpers.h"

#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/window.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Levels from outside (a plug-in may output anything): not a number is silence, an infinite
// level is clamped by the +30 dB ceiling.
double SafeLevel(double value)
{
    if (std::isnan(value))
        return 0.0;
    return std::fabs(value);
}

// Draws the part (left, top, width, height) of a frame, relative to the meter's origin (x, y),
// from the frame at (sourceLeft, top). The frames may carry a display scale: they are drawn at
// the meter's logical size through the DC's graphics context, clipped to the part.
void CopyPart(wxGraphicsContext* gc, const wxGraphicsBitmap& frame, const wxSize& size, int x, int y, int left,
    int top, int width, int height, int sourceLeft)
{
    if (width <= 0 || height <= 0)
        return;
    gc->PushState();
    gc->Clip(x + left, y + top, width, height);
    gc->DrawBitmap(frame, x + left - sourceLeft, y, size.x, size.y);
    gc->PopState();
}

} // namespace

int& PeakMeter::BarStripTop()
{
    static int top = 19;
    return top;
}

int& PeakMeter::BarStripHeight()
{
    static int height = 17;
    return height;
}

PeakMeter::PeakMeter(wxWindow* parent, int x, int y, int imageType, int width, int height)
    : SimpleButton(parent, x, y, imageType, 0, 2, width > 0 ? width : -1, height > 0 ? height : -1),
      m_image(imageType)
{
    const MeterScale scale = GetMeterScale();
    m_range = scale.range;
    m_offset = scale.levelOffset;
    m_fallStep = scale.fallStep;

    const int W = m_width, H = m_height;
    if (height > width && height >= 1) {
        m_linear = true;
        SetRect(wxRect(x, y, width, height));
        m_start = 1;
        m_end = height - 1;
    } else if (height >= 1 && height <= 38) {
        m_start = 1;
        m_end = W - 1;
    } else if (W <= H) {
        m_linear = true;
        m_start = 1;
        m_end = H - 1;
    } else {
        m_start = 5;
        m_end = W - 15;
        const int strip = height > 0 ? height : H;
        BarStripTop() = strip / 2;
        BarStripHeight() = (strip + 1) / 2 - 3;
        if (strip >= 39) {
            const bool dark = IsDarkTheme();
            for (int channel = 0; channel < 2; ++channel) {
                m_lights[channel] = new SimpleButton(parent, x + W - 13, y + 18 + 9 * channel, 40, 0, 4, -1, -1);
                if (!dark)
                    m_lights[channel]->SetFrame(2);
            }
            if (GetMeterMode() == 4) {
                m_loudness = true;
                BuildLoudnessBar();
            }
        }
    }
    m_pixelsPerDb = m_range > 0 ? (m_end - m_start) / m_range : 0.0;
    m_shownDb[0] = m_shownDb[1] = -2 - m_range;
}

PeakMeter::~PeakMeter()
{
    delete m_lights[0];
    delete m_lights[1];
}

void PeakMeter::BuildLoudnessBar()
{
    const int width = std::max(1, m_end - m_start);
    wxImage image(width, 7);
    const bool dark = IsDarkTheme();
    image.SetRGB(wxRect(0, 0, width, 7), dark ? 0 : 83, dark ? 210 : 83, dark ? 255 : 83);
    image.InitAlpha();
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < 7; ++y)
            image.SetAlpha(x, y, x % 3 == 2 ? 0 : 255);
    m_loudnessBar = std::make_unique<wxBitmap>(image, 32);
}

void PeakMeter::RefreshLight(int channel)
{
    if (m_parent && m_x != kParkedX) {
        const wxRect rect = m_lights[channel]->GetRect();
        m_parent->RefreshRect(rect, false);
    }
}

bool PeakMeter::SetLevels(double peakLeft, double peakRight, double levelLeft, double levelRight)
{
    const double peaks[2] = { SafeLevel(peakLeft), SafeLevel(peakRight) };
    const double values[2]
        = { m_loudness ? peaks[0] : SafeLevel(levelLeft), m_loudness ? peaks[1] : SafeLevel(levelRight) };
    bool changed = false;

    const bool dark = IsDarkTheme();
    for (int channel = 0; channel < 2; ++channel)
        if (m_lights[channel] && peaks[channel] > 1.0 && !m_latched[channel]) {
            m_latched[channel] = true;
            m_lights[channel]->SetFrame(dark ? 1 : 3);
            RefreshLight(channel);
            changed = true;
        }

    int low = INT_MAX, high = INT_MIN;
    const auto span = [&](int from, int to) {
        low = std::min(low, std::min(from, to));
        high = std::max(high, std::max(from, to));
    };
    for (int channel = 0; channel < 2; ++channel) {
        const double value = values[channel];
        m_level[channel] = value;
        const int old = m_bar[channel];
        int position = 0;
        bool justHeld = false;
        if (value == 0.0 && m_shownDb[channel] < m_offset - m_range) {
            position = 0;
        } else {
            const double dB = value > 0.0 ? std::min(20.0 * std::log10(value), 30.0) : -HUGE_VAL;
            const double fallBack = m_shownDb[channel] - m_fallStep;
            const bool rising = dB > fallBack;
            m_shownDb[channel] = std::max(dB, fallBack);
            if (m_linear) {
                const double p = m_shownDb[channel] * m_pixelsPerDb + m_end;
                position = p <= double(INT_MIN) ? INT_MIN : int(std::min(p, double(INT_MAX)));
            } else {
                position = DbToMeterPosition(m_end - m_start, m_shownDb[channel]) + m_start;
            }
            if (position > m_end)
                position = m_end;
            if (position < m_start)
                position = 0;
            if (rising && position > m_hold[channel]) {
                span(m_hold[channel] - 3, position);
                m_hold[channel] = position;
                m_holdTicks[channel] = kHoldTicks;
                justHeld = true;
                changed = true;
            }
        }
        if (!justHeld && m_holdTicks[channel] > 0 && --m_holdTicks[channel] == 0) {
            span(m_hold[channel] - 3, m_hold[channel] + 1);
            m_hold[channel] = 0;
            changed = true;
        }
        m_bar[channel] = position;
        if (position != old) {
            span(old, position);
            changed = true;
        }
        m_fraction[channel] = m_end > m_start ? double(position) / (m_end - m_start) : 0.0;
    }

    if (m_loudness) {
        int position = DbToMeterPosition(m_end - m_start, std::isnan(levelRight) ? -HUGE_VAL : levelRight) + m_start;
        if (position > m_end)
            position = m_end;
        if (position < m_start)
            position = 0;
        if (position != m_loudnessPosition) {
            span(m_loudnessPosition, position);
            m_loudnessPosition = position;
            changed = true;
        }
    }

    if (changed && low <= high && m_parent && m_x != kParkedX) {
        low = std::max(low, 0);
        wxRect rect;
        if (m_linear) {
            rect = wxRect(m_x, m_y + m_height - 1 - high, m_width, high - low + 1);
        } else if (m_height > 25) {
            rect = wxRect(m_x + low, m_y + BarStripTop(), high - low + 1, m_height - BarStripTop());
        } else {
            rect = wxRect(m_x + low, m_y, high - low + 1, m_height);
        }
        m_parent->RefreshRect(rect, false);
    }
    return changed;
}

void PeakMeter::Resize(int width, int height)
{
    if (width == m_width && height == m_height)
        return;
    const int oldLength = m_linear ? m_height : m_width;
    const int newLength = m_linear ? height : width;
    m_start = 1;
    m_end = newLength - 1;
    m_pixelsPerDb = m_range > 0 ? (m_end - m_start) / m_range : 0.0;
    if (m_width > 0 && m_height > 0 && oldLength > 0)
        for (int& bar : m_bar)
            bar = int(int64_t(bar) * newLength / oldLength);
    m_width = width;
    m_height = height;
    ReloadFrames(0);
}

void PeakMeter::ChannelRow(int channel, int& top, int& height) const
{
    int stripTop = 0, stripHeight = m_height;
    if (m_height > 25) {
        stripTop = BarStripTop();
        stripHeight = BarStripHeight();
    }
    height = stripHeight / 2;
    top = stripTop + channel * height;
}

void PeakMeter::UpdateGraphicsFrames(wxGraphicsContext* gc)
{
    if (m_renderer == gc->GetRenderer() && m_cachedFrames[0].IsSameAs(m_frames[0])
        && m_cachedFrames[1].IsSameAs(m_frames[1]))
        return;
    m_renderer = gc->GetRenderer();
    for (int k = 0; k < 2; ++k) {
        m_cachedFrames[k] = m_frames[size_t(k)];
        m_graphicsFrames[k] = gc->CreateBitmap(m_cachedFrames[k]);
    }
}

void PeakMeter::Paint(wxDC& dc, const wxRect& update)
{
    if (!GetRect().Intersects(update) || !m_frames || m_frameCount < 2)
        return;
    const wxBitmap& unlit = m_frames[0];
    const wxBitmap& lit = m_frames[1];
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    if (m_bar[0] == 0 && m_bar[1] == 0 && m_hold[0] == 0 && m_hold[1] == 0) {
        if (unlit.IsOk())
            SimpleControl::Draw(dc, 0, 0);
    } else if (unlit.IsOk() && lit.IsOk() && gc) {
        const wxSize size(m_width, m_height);
        UpdateGraphicsFrames(gc);
        const wxGraphicsBitmap& dark = m_graphicsFrames[0];
        const wxGraphicsBitmap& bright = m_graphicsFrames[1];
        if (m_linear) {
            // Left channel in the left half, right channel in the right half, bars growing up;
            // both take their lit pixels from the right half of the lit frame.
            const int halves[2][2] = { { 0, m_width / 2 }, { m_width / 2, m_width - m_width / 2 } };
            for (int channel = 0; channel < 2; ++channel) {
                const int bar = std::min(m_bar[channel], m_height);
                CopyPart(gc, dark, size, m_x, m_y, halves[channel][0], 0, halves[channel][1], m_height - bar,
                    halves[channel][0]);
                CopyPart(gc, bright, size, m_x, m_y, halves[channel][0], m_height - bar, halves[channel][1], bar,
                    halves[1][0]);
            }
        } else {
            if (update.height >= m_height) {
                CopyPart(gc, dark, size, m_x, m_y, 0, 0, m_width, m_height, 0);
            } else {
                for (int channel = 0; channel < 2; ++channel) {
                    int top, height;
                    ChannelRow(channel, top, height);
                    CopyPart(gc, dark, size, m_x, m_y, m_bar[channel], top, m_width - m_bar[channel], height,
                        m_bar[channel]);
                }
            }
            for (int channel = 0; channel < 2; ++channel) {
                int top, height;
                ChannelRow(channel, top, height);
                CopyPart(gc, bright, size, m_x, m_y, 0, top, m_bar[channel], height, 0);
                const int hold = m_hold[channel];
                if (hold >= 3)
                    CopyPart(gc, bright, size, m_x, m_y, hold - 3, top, hold >= m_end ? 4 : 3, height, hold - 3);
            }
        }
    }
    for (SimpleButton* light : m_lights)
        if (light)
            light->Draw(dc, 0, 0);
    if (m_loudness && m_loudnessPosition > m_start && m_loudnessBar && gc) {
        const wxGraphicsBitmap bar = gc->CreateBitmap(*m_loudnessBar);
        CopyPart(gc, bar, m_loudnessBar->GetSize(), m_x + m_start, m_y + 24, 0, 0, m_loudnessPosition - m_start,
            m_loudnessBar->GetHeight(), 0);
    }
}

bool PeakMeter::HitTest(wxPoint point, int flags)
{
    (void)flags; // a click changes nothing that the meter draws
    bool hit = GetRect().Contains(point);
    if (!m_linear && point.y >= m_y && point.y < m_y + m_height && m_x + m_width - 1 < point.x
        && point.x < m_x + m_width + 11)
        hit = true;
    if (hit && (m_latched[0] || m_latched[1])) {
        const bool dark = IsDarkTheme();
        for (int channel = 0; channel < 2; ++channel)
            if (m_lights[channel]) {
                m_lights[channel]->SetFrame(dark ? 0 : 2);
                RefreshLight(channel);
            }
        m_latched[0] = m_latched[1] = false;
    }
    return hit;
}
