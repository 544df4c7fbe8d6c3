#include "UI/Controls/EffectEditors/ResponseGraph.h"

#include "Effects/Dsp/Biquad.h"
#include "Foundation/Drawing/DrawingHelpers.h"

#include <wx/graphics.h>

#include <algorithm>
#include <cmath>

ResponseGraph::ResponseGraph(const wxRect& plot, double minFrequency, double maxFrequency, double minGain, double maxGain)
    : m_plot(plot)
    , m_minFrequency(minFrequency)
    , m_maxFrequency(maxFrequency)
    , m_minGain(minGain)
    , m_maxGain(maxGain)
{
}

double ResponseGraph::X(double frequency) const
{
    return m_plot.x
        + (std::log(frequency) - std::log(m_minFrequency)) * m_plot.width
        / (std::log(m_maxFrequency) - std::log(m_minFrequency));
}

double ResponseGraph::Y(double gain) const
{
    return m_plot.y + (gain - m_maxGain) * (-double(m_plot.height) / (m_maxGain - m_minGain));
}

void ResponseGraph::PointToValue(const wxPoint& point, double& frequency, double& gain) const
{
    gain = m_maxGain - (point.y - m_plot.y) * (m_maxGain - m_minGain) / m_plot.height;
    gain = std::clamp(gain, m_minGain, m_maxGain);
    frequency = std::exp(std::log(m_minFrequency)
        + (point.x - m_plot.x) * (std::log(m_maxFrequency) - std::log(m_minFrequency)) / m_plot.width);
    frequency = std::clamp(frequency, m_minFrequency, m_maxFrequency);
}

void ResponseGraph::SetLabelOffsets(int gainLabelGap, int frequencyLabelDrop)
{
    m_gainLabelGap = gainLabelGap;
    m_frequencyLabelDrop = frequencyLabelDrop;
}

void ResponseGraph::DrawGrid(
    wxGraphicsContext& gc, double gainStep, const wxColour& text, const wxColour& grid, const wxColour& axis) const
{
    const double left = m_plot.x, right = m_plot.x + m_plot.width;
    const double top = m_plot.y, bottom = m_plot.y + m_plot.height;
    wxFont small = *wxSMALL_FONT;
    small.SetPointSize(8);
    gc.SetFont(small, text);
    gc.SetPen(wxPen(grid, 1));
    const int labelX = m_plot.x - m_gainLabelGap;
    DrawAlignedText(gc, "0", labelX, int(Y(0)), wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    auto gainLine = [&](double g) {
        const double y = Y(g);
        gc.StrokeLine(left, y, right, y);
        DrawAlignedText(gc, wxString::Format("%2.0f", g), labelX, int(y), wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    };
    for (double g = gainStep; g <= m_maxGain; g += gainStep)
        gainLine(g);
    for (double g = -gainStep; g >= m_minGain; g -= gainStep)
        gainLine(g);

    // 60, 70, 80, 90, 100, 200, ... (from 50 Hz): a tenfold step after each decade; of a decade's
    // first five lines those starting with 1, 2 or 5 are labelled (and the first line).
    int f = int(m_minFrequency), step = 10, countdown = 1;
    while (true) {
        f += step;
        if (f >= m_maxFrequency)
            break;
        const double x = X(f);
        gc.StrokeLine(x, top, x, bottom);
        if (f / step == 10) {
            step *= 10;
            countdown = 5;
        }
        if (countdown != 0) {
            --countdown;
            const wxString label = f < 1000 ? wxString::Format("%d", f) : wxString::Format("%dk", f / 1000);
            if (label[0] == '1' || label[0] == '2' || label[0] == '5')
                DrawAlignedText(gc, label, int(x), int(bottom + m_frequencyLabelDrop), wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL);
        }
    }

    gc.SetPen(wxPen(axis, 1));
    gc.StrokeLine(left, Y(0), right, Y(0));
    gc.StrokeLine(left, top, left, bottom);
}

void ResponseGraph::DrawCurve(wxGraphicsContext& gc, const std::function<double(double)>& response,
    const wxColour& line, const wxColour& fill, double upTo) const
{
    const double top = upTo > 0.0 ? upTo : m_maxFrequency;
    gc.Clip(m_plot.x, m_plot.y - 2, m_plot.width, m_plot.height + 4);
    wxGraphicsPath stroke = gc.CreatePath();
    wxGraphicsPath area = gc.CreatePath();
    bool first = true;
    for (double f = m_minFrequency; f <= top; f *= 1.02) {
        const double x = X(f), y = Y(response(f));
        if (first) {
            stroke.MoveToPoint(x, y);
            area.MoveToPoint(x, y);
            first = false;
        } else {
            stroke.AddLineToPoint(x, y);
            area.AddLineToPoint(x, y);
        }
    }
    area.AddLineToPoint(m_plot.x + m_plot.width, Y(0));
    area.AddLineToPoint(m_plot.x, Y(0));
    area.CloseSubpath();
    gc.SetPen(wxPen(line, 2));
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
    gc.StrokePath(stroke);
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(fill));
    gc.FillPath(area, wxWINDING_RULE);
    gc.ResetClip();
}

int StepBandQ(Biquad& band, int index, int dy)
{
    if (dy == 0 || index <= 0)
        return 0;
    const double q = band.q / std::pow(1.02, dy);
    if (q >= 10.0 || q <= 0.25)
        return 0;
    band.q = q;
    int changed = kBandQ;
    if (index == 1 || index == 3) {
        if (q < 0.5 && band.type == Biquad::Peaking) {
            band.type = index == 1 ? Biquad::LowShelf : Biquad::HighShelf;
            changed |= kBandType;
        } else if (q > 1.0 && band.type != Biquad::Peaking) {
            band.type = Biquad::Peaking;
            changed |= kBandType;
        }
    }
    return changed;
}

int NearestBand(const Biquad* bands, int count, double frequency)
{
    int nearest = -1;
    float best = 10000.0f;
    for (int b = 0; b < count; ++b) {
        float r = float(bands[b].frequency) / float(frequency);
        if (r < 1.0f)
            r = 1.0f / r;
        if (r < best) {
            best = r;
            nearest = b;
        }
    }
    return nearest;
}
