// EQEditor and EQPanel: the equaliser's editor. The response graph sums the bands in use; a
// band is dragged on it by the point nearest in frequency (Shift changes its Q, which also turns
// the low and high bands between peaking and shelf). Three bipolar knobs set the tone bands'
// gains, the high-pass switch turns band 0 on (-12, second order) and off (0).
#pragma once

#include "UI/Controls/EffectEditors/EffectEditor.h"
#include "UI/Controls/EffectEditors/EffectPanel.h"
#include "UI/Controls/EffectEditors/ResponseGraph.h"

#include <wx/bitmap.h>

#include <memory>

class QuillstoneEQ;
class SimpleButton;

class EQEditor : public EffectEditor {
public:
    explicit EQEditor(QuillstoneEQ* owner);

protected:
    wxWindow* CreatePanel(wxWindow* parent) override;
};

class EQPanel : public EffectPanel {
public:
    EQPanel(wxWindow* parent, QuillstoneEQ* effect);
    ~EQPanel() override;

    // The field of the band (0 gain, 1 frequency, 2 Q, 3 type) to the host: through its 0..1
    // form and back into the band, which is updated.
    void PublishParameter(int band, int field);
    // The frequency and gain under a point of the plot, clamped to the graph's ranges.
    void PointToValue(const wxPoint& point, double& frequency, double& gain) const;

    // The graph at the current sample rate: the plot rectangle and the ranges.
    ResponseGraph MakeGraph() const;
    SimpleButton* GetHighPassSwitch() const { return highPassSwitch.get(); }
    // What the mouse works on: -1 nothing, 0 to 3 a band in the graph, 5 to 7 a knob.
    int GetTarget() const { return dragMode; }

protected:
    void DrawImages(wxDC& dc) override;
    void DrawVector(wxGraphicsContext& gc) override;
    void ApplyKnob(int, double) override { }
    void OnLeftDown(wxMouseEvent& event) override;
    void OnLeftDouble(wxMouseEvent& event) override;
    void OnMotion(wxMouseEvent& event) override;
    void OnWheel(wxMouseEvent& event) override;

private:
    void DrawGraph(wxGraphicsContext& gc);
    // A changed gain of a tone band: published, its knob follows, the panel repaints.
    void SetGain(int band, double gain);
    void RefreshPlot();

    QuillstoneEQ* equaliser;
    std::unique_ptr<SimpleButton> highPassSwitch;
    wxBitmap background;
    wxBitmap knobPlate;
    wxRect plotRect;
};
