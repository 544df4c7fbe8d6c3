// LUEditor and LUPanel: the loudness meter's editor. A 55-segment bar of the momentary loudness
// (the smoothed one on the ITU scales), a sweeping graph of the short-term loudness over 1, 5 or
// 15 minutes or an hour, two rows of figures (short-term, integrated, loudness range; maximum
// short-term, maximum momentary, maximum true peak, the last on a warning colour near full scale)
// and four buttons: Pause (the plug-in element's "Bypass"), Reset, the history length and the
// scale. The panel has no knobs and no power switch; it reads the meter's fields directly and
// only asks it for the integrated figures and the reset.
#pragma once

#include "ObjectModel/Values/Property.h"
#include "UI/Controls/EffectEditors/EffectEditor.h"
#include "UI/Controls/EffectEditors/EffectPanel.h"

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/font.h>

#include <cstdint>
#include <memory>

class LinearGradientBrush;
class QuillstoneLU;

class LUEditor : public EffectEditor {
public:
    explicit LUEditor(QuillstoneLU* owner);

protected:
    wxWindow* CreatePanel(wxWindow* parent) override;
};

class LUPanel : public EffectPanel {
public:
    static constexpr int kTimerMs = 100;
    static constexpr int kSegments = 55;
    enum { kNoButton = -1, kResetButton = 1, kHistoryButton = 2, kScaleButton = 3 };
    // The figures in drawing order.
    enum { kShortTerm, kIntegrated, kRange, kMaxShortTerm, kMaxMomentary, kMaxTruePeak, kFigureCount };

    LUPanel(wxWindow* parent, QuillstoneLU* effect);
    ~LUPanel() override;

    // "Bypass" of the plug-in element: the pause button shows it.
    void OnPropertyChanged(N::Element* element, const UString& name, N::Property* value) override;
    // One tick (the timer's work, every 100 ms).
    void OnTick() override;

    SimpleButton* GetPauseButton() const { return pauseButton.get(); }
    SimpleButton* GetResetButton() const { return resetButton.get(); }
    SimpleButton* GetHistoryButton() const { return historyButton.get(); }
    SimpleButton* GetScaleButton() const { return scaleButton.get(); }
    bool IsItuMode() const { return ituMode; }
    bool IsWideScale() const { return wideScale; }
    int GetHistoryIndex() const { return historyIndex; }
    // The curve's write position when the history was last drawn (-1: to be drawn again).
    int GetDrawnHistoryPos() const { return drawnHistoryPos; }
    // The history graph in panel pixels.
    wxRect GetGraphRect() const
    {
        return wxRect(graph.GetPosition() + composedRect.GetPosition(), graph.GetSize());
    }
    int GetLitSegments() const { return litSegments; }
    double GetMeterPos() const { return meterPos; }
    // The text a figure shows ("-" when it has no value yet).
    const wxString& GetFigureText(int figure);
    // A segment's rectangle in panel pixels (0 the lowest).
    wxRect GetSegmentRect(int index) const;
    // The colour of a lit segment.
    const wxColour& GetSegmentColour(int index) const { return segmentColours[index]; }
    // The true-peak warning's fill for a level in dBTP; invalid when no box is drawn.
    static wxColour TruePeakWarning(double dB);

protected:
    void DrawImages(wxDC& dc) override;
    void DrawVector(wxGraphicsContext& gc) override;
    void ApplyKnob(int, double) override { }
    void OnLeftDown(wxMouseEvent& event) override;
    void OnMotion(wxMouseEvent& event) override;
    void OnWheel(wxMouseEvent&) override { }
    void OnLeftReleased() override;

private:
    // The grid layer: the background under the meter area with the grid and the scale labels,
    // drawn at double resolution.
    void BuildGrid();
    // The history layer up to the curve's write position: everything again, or only the columns
    // of the points that arrived since the last drawing.
    void UpdateHistory();
    void DrawHistoryColumns(wxDC& dc, int firstColumn, int lastColumn, int position);
    // The layers composed with the cursor and the bar.
    void Compose();
    void DrawFigures(wxGraphicsContext& gc);
    void FormatFigures();
    // The floor and range (LU) of the shown scale.
    double HistoryFloor() const;
    double HistoryRange() const;
    void SetBypass(bool bypassed);
    void SetHistoryLabel();
    void SetScaleLabel();
    // A rectangle at scale 1 in panel pixels.
    static wxRect ScaledRect(double x, double y, double width, double height);

    QuillstoneLU* meter;
    const double* momentary;
    const double* maxMomentary;
    const double* smoothed;
    const double* maxSmoothed;
    const double* shortTerm;
    const double* maxShortTerm;
    const double* integrated;
    const double* loudnessRange;
    const double* maxTruePeak; // both channels

    std::unique_ptr<SimpleButton> pauseButton;
    std::unique_ptr<SimpleButton> resetButton;
    std::unique_ptr<SimpleButton> historyButton;
    std::unique_ptr<SimpleButton> scaleButton;
    std::unique_ptr<SimpleButton> unitLabels[6];

    bool ituMode;
    bool wideScale = false;
    int32_t historyIndex = 1;
    int32_t drawnHistoryPos = -1;
    double meterPos = -1.0;
    double shownValue;
    int32_t litSegments = -1;
    double shownShortTerm = -70;
    double shownIntegrated = -70;
    uint32_t tickCount = 0;
    int32_t pressedButton = kNoButton;
    wxPoint pressedMousePos;

    wxBitmap background;
    wxBitmap gridLayer;
    wxBitmap historyLayer;
    wxBitmap composed;
    wxBitmap blueStrip;
    wxBitmap greyStrip;
    bool dirty = true;
    // Whether this paint reaches down to the figures.
    bool drawFigures = true;
    // The composed image's place in the panel (the meter area and the bar).
    wxRect composedRect;
    // The history graph inside the composed image.
    wxRect graph;

    wxFont labelFont;
    wxFont figureFont;
    wxFont smallFigureFont;
    wxFont scaleFont;
    wxFont smallLabelFont;
    N::Ref<LinearGradientBrush> barBrush;
    wxColour segmentColours[kSegments];
    wxBrush segmentBrushes[kSegments];
    wxBrush unlitBrush;
    wxBrush cursorBrush;
    wxBrush boxEdgeBrush;
    wxBrush boxBrush;
    wxBrush blueOutline;
    wxBrush greyOutline;
    // The top of each pixel column of the history as last drawn (the graph's height for none).
    std::unique_ptr<int[]> columnTop;

    // The figures' texts, formatted again only when their values change.
    double figureValues[kFigureCount];
    wxString figureTexts[kFigureCount];
};
