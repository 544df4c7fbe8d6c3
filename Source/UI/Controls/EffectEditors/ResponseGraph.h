// ResponseGraph: the frequency-response plot of the equaliser's panel, shared with the voice
// profiler's: a plot rectangle over a logarithmic frequency axis and a linear gain axis in
// dB, the conversions both ways, the grid (gain lines every given step with "%2.0f" labels, the
// lines from the decade step above the bottom frequency (60, 70, ... from 50 Hz; 50, 60, ... from
// 40 Hz), then 100, 200, ... up to the top frequency, with "1", "2" and "5" labels such as "50",
// "100", "2k", "5k"), the axes, and a curve stroked and filled down to 0 dB.
#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <functional>

class wxGraphicsContext;
struct Biquad;

// A Shift drag's Q step on band 1 to 3 of a four-band chain (the high-pass, band 0, has no Q):
// Q divided by 1.02 per pixel of dy, kept strictly between 0.25 and 10; bands 1 and 3 turn into
// their shelf below Q 0.5 and back into a peak above 1.0. The bits of what changed: kBandQ,
// kBandType.
enum : int { kBandQ = 1, kBandType = 2 };
int StepBandQ(Biquad& band, int index, int dy);
// The band whose frequency lies nearest the frequency by ratio (a press in the plot picks it).
int NearestBand(const Biquad* bands, int count, double frequency);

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
    // The curve of response(f) in dB for f = minFrequency, x 1.02, ... up to maxFrequency (or up to
    // upTo when that is above 0), clipped to the plot (2 points of slack above and below): stroked
    // with width 2 in the line colour and filled down to the 0 dB line in the fill colour.
    void DrawCurve(wxGraphicsContext& gc, const std::function<double(double)>& response, const wxColour& line,
        const wxColour& fill, double upTo = 0.0) const;

    // Where the grid's labels sit: the gain labels end this far left of the plot (4 unless set),
    // the frequency labels are centred this far below it (8 unless set).
    void SetLabelOffsets(int gainLabelGap, int frequencyLabelDrop);

    const wxRect& GetPlot() const { return m_plot; }
    double GetMinFrequency() const { return m_minFrequency; }
    double GetMaxFrequency() const { return m_maxFrequency; }

private:
    wxRect m_plot;
    double m_minFrequency, m_maxFrequency, m_minGain, m_maxGain;
    int m_gainLabelGap = 4;
    int m_frequencyLabelDrop = 8;
};
