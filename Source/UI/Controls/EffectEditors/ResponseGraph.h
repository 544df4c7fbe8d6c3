// ResponseGraph: the frequency-response plot of the equaliser's panel, made to be shared with the
// voice profiler's: a plot rectangle over a logarithmic frequency axis and a linear gain axis in
// dB, the conversions both ways, the grid (gain lines every given step with "%2.0f" labels, the
// 60, 70, ... 90, 100, 200, ... frequency lines up to the top frequency with "1", "2" and "5"
// labels such as "100", "2k", "5k"), the axes, and a curve stroked and filled down to 0 dB.
#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <functional>

class wxGraphicsContext;

class ResponseGraph {
public:
    // The plot rectangle and the ranges of the axes.
    ResponseGraph(const wxRect& plot, double minFrequency, double maxFrequency, double minGain, double maxGain);

    double X(double frequency) const;
    double Y(double gain) const;
    // The frequency and gain under a point, each clamped to its range.
    void PointToValue(const wxPoint& point, double& frequency, double& gain) const;

    // The "0" label, the gain lines every gainStep dB with their labels, the frequency lines with
    // theirs, and the axes (0 dB and the left edge); the labels in the small font at 8 points.
    void DrawGrid(wxGraphicsContext& gc, double gainStep, const wxColour& text, const wxColour& grid,
        const wxColour& axis) const;
    // The curve of response(f) in dB for f = minFrequency, x 1.02, ... up to maxFrequency, clipped
    // to the plot (2 points of slack above and below): stroked with width 2 in the line colour and
    // filled down to the 0 dB line in the fill colour.
    void DrawCurve(wxGraphicsContext& gc, const std::function<double(double)>& response, const wxColour& line,
        const wxColour& fill) const;

    const wxRect& GetPlot() const { return m_plot; }
    double GetMinFrequency() const { return m_minFrequency; }
    double GetMaxFrequency() const { return m_maxFrequency; }

private:
    wxRect m_plot;
    double m_minFrequency, m_maxFrequency, m_minGain, m_maxGain;
};
