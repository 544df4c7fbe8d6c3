// FFTEditor and FFTPanel: the voice profiler's editor. The graph shows the measured voice and the
// profile (both tilted, at half scale, 30 dB down), their difference, its smoothed form, the
// residual of the fit while the high-pass takes part, and the fitted equaliser's response. The
// bands are dragged on it as on the equaliser's graph; a double click in it starts the
// measurement afresh. Below it: the high-pass switch (whether the fit uses the high-pass), the
// "EQ" button (fit again), "Load" and "Save As" for voice profiles, and the compressor and
// equaliser switches, which also set the plug-in element's "Bypass" when both stages are off.
// The status text is the element's "EvtLabel", which automation sets.
//
// Opening the editor loads "Default.qsvp" of the profile folder unless the profiler has a profile.
// A profile chosen with "Load" that cannot be read is reported and changes nothing; "Save As"
// writes through a temporary file renamed over the old one.
#pragma once

#include "Foundation/Text/UString.h"
#include "UI/Controls/EffectEditors/EffectEditor.h"
#include "UI/Controls/EffectEditors/EffectPanel.h"
#include "UI/Controls/EffectEditors/ResponseGraph.h"

#include <cstdint>
#include <memory>

class QuillstoneFFT;
class SimpleButton;

class FFTEditor : public EffectEditor {
public:
    explicit FFTEditor(QuillstoneFFT* owner);

    // Loads the default profile, then makes the panel.
    bool open(void* ptr) override;

protected:
    wxWindow* CreatePanel(wxWindow* parent) override;
};

class FFTPanel : public EffectPanel {
public:
    static constexpr int kTimerMs = 1000;
    static constexpr double kGraphRange = 12.0;
    // The measured and profile curves are drawn this many dB lower.
    static constexpr double kCurveOffset = 30.0;

    FFTPanel(wxWindow* parent, QuillstoneFFT* effect);
    ~FFTPanel() override;

    // "Bypass" (the switches follow it) and "EvtLabel" (the status text, shown at the next tick).
    void OnPropertyChanged(N::Element* element, const UString& name, N::Property* value) override;

    // The field of the band (0 gain, 1 frequency, 2 Q, 3 type) to the host and the effect, which
    // stops measuring and turns its equaliser on; then the band is updated.
    void PublishParameter(int band, int field);
    // The graph: the plot rectangle, 40 to 22000 Hz, -12 to +12 dB.
    ResponseGraph MakeGraph() const;
    // The frequency and gain under a point of the plot, clamped to the graph's ranges.
    void PointToValue(const wxPoint& point, double& frequency, double& gain) const;
    // Where curve point i and a value of a tilted curve lie over the plot.
    static double CurveX(const wxRect& plot, int point);
    static double TiltedY(const wxRect& plot, int point, double value);

    SimpleButton* GetEqSwitch() const { return powerSwitch.get(); }
    SimpleButton* GetCompSwitch() const { return compSwitch.get(); }
    SimpleButton* GetHighPassSwitch() const { return highPassSwitch.get(); }
    SimpleButton* GetFitButton() const { return fitButton.get(); }
    SimpleButton* GetLoadButton() const { return loadButton.get(); }
    SimpleButton* GetSaveButton() const { return saveButton.get(); }
    const UString& GetStatusText() const { return statusText; }
    // The plot as last drawn (grown by 2 on every side), which clicks and refreshes use.
    const wxRect& GetPlotRect() const { return plotRect; }
    // What the mouse works on: -1 nothing, 0 to 3 a band in the graph.
    int GetTarget() const { return dragMode; }
    uint64_t GetPointCount() const { return pointCount; }
    void OnTick() override;

protected:
    void DrawImages(wxDC& dc) override;
    void DrawVector(wxGraphicsContext& gc) override;
    void ApplyKnob(int, double) override { }
    void OnLeftDown(wxMouseEvent& event) override;
    void OnLeftDouble(wxMouseEvent& event) override;
    void OnMotion(wxMouseEvent& event) override;
    // The wheel is taken and goes no further.
    void OnWheel(wxMouseEvent&) override { }

private:
    void DrawGraph(wxGraphicsContext& gc);
    void DrawCurves(wxGraphicsContext& gc, const ResponseGraph& graph);
    // Sets the element's "Bypass" (false clears its own value).
    void SetBypass(bool bypass);
    void ShowSwitches();
    void RefreshPlot();
    void LoadProfile();
    void SaveProfile();

    QuillstoneFFT* profiler;
    UString statusText;
    std::unique_ptr<SimpleButton> compSwitch;
    std::unique_ptr<SimpleButton> highPassSwitch;
    std::unique_ptr<SimpleButton> fitButton;
    std::unique_ptr<SimpleButton> loadButton;
    std::unique_ptr<SimpleButton> saveButton;
    wxRect plotRect;
    uint64_t lastFrameCount = 0;
    uint64_t pointCount = 0;
};
