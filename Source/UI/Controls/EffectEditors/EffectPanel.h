// EffectPanel: the part that every built-in effect's panel shares (CLPanel and the others derive
// from it). The panel follows its plug-in element's "Bypass" with a two-frame power switch that
// also sets it, owns its knobs (PotButton) and lets the user drag them or turn them with the
// wheel, polls the effect on a timer (id 777) and draws everything itself: its images and the
// switch on the DC, then knobs, needles, curves and text on a graphics context. Keys go to the
// host window, so its shortcuts keep working while the panel has the focus. Every coordinate is
// multiplied by the interface scale and truncated.
#pragma once

#include "Effects/Plugins/Plugin.h"
#include "ObjectModel/Elements/Element.h"

#include <wx/font.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <memory>
#include <vector>

class BuiltinEffect;
class Plugin;
class PotButton;
class SimpleButton;
class wxGraphicsContext;

class EffectPanel : public wxPanel, public N::PropertyListener {
public:
    static constexpr int kTimerId = 777;

    // The panel (width x height at scale 1) inside the parent at (0, 0), following the "Bypass"
    // of the element that hosts the effect; the power switch sits at (switchX, switchY), and a
    // negative switchX makes a panel without one (it shows "Bypass" its own way). The
    // timer starts at period timerMs once the derived panel calls StartTimer.
    // scaleSize false keeps the panel's own size at scale 1 (positions inside still scale).
    EffectPanel(wxWindow* parent, BuiltinEffect* effect, int width, int height, int switchX, int switchY, int fontSize,
        bool scaleSize = true);
    ~EffectPanel() override;

    // "Bypass" of the plug-in element: the switch shows it.
    void OnPropertyChanged(N::Element* element, const UString& name, N::Property* value) override;

    // Draws the whole panel as the paint handler does.
    void Render(wxDC& dc);

    BuiltinEffect* GetEffect() const { return effect; }
    Plugin* GetPlugin() const { return plugin.get(); }
    SimpleButton* GetPowerSwitch() const { return powerSwitch.get(); } // null without a switch
    PotButton* GetKnob(size_t index) const { return index < knobs.size() ? knobs[index].get() : nullptr; }
    int GetDragMode() const { return dragMode; }
    wxPoint GetLastMousePos() const { return lastMousePos; }
    wxTimer& GetTimer() { return timer; }

    // A coordinate at scale 1 times the interface scale, truncated.
    static int Scaled(double value);

protected:
    // The images under the switch: the background and the panel's others.
    virtual void DrawImages(wxDC& dc) = 0;
    // The vector parts and the text, after the switch.
    virtual void DrawVector(wxGraphicsContext& gc) = 0;
    // The knob moved to value (already stored in it): the effect takes it in its own units and
    // the host is told (setParameterAutomated); then the panel refreshes.
    virtual void ApplyKnob(int index, double value) = 0;
    // The timer's tick.
    virtual void OnTick() { }
    // A left press (or double click): by default a knob drag, then the power switch.
    virtual void OnLeftDown(wxMouseEvent& event);
    virtual void OnLeftDouble(wxMouseEvent& event) { OnLeftDown(event); }
    // Motion: by default a knob drag step.
    virtual void OnMotion(wxMouseEvent& event);
    // The wheel: by default it turns the knob under the pointer.
    virtual void OnWheel(wxMouseEvent& event);
    // A key pressed while the panel has the focus, before it goes on to the host window.
    virtual void OnKeyPressed(wxKeyEvent&) { }
    // The left button released or the capture lost, after the drag ended.
    virtual void OnLeftReleased() { }

    // Starts a drag when the press lies on a knob; true then.
    bool BeginKnobDrag(const wxMouseEvent& event);
    // Offers the click to the power switch; when it toggles, sets "Bypass" on the element.
    void ClickPowerSwitch(const wxPoint& point);
    // Moves a knob to a new value (clamped to 0..1); nothing when the clamped value is the old one.
    void MoveKnob(int index, double value);
    void AddKnob(std::unique_ptr<PotButton> knob);
    void StartTimer(int periodMs);

    BuiltinEffect* effect;
    N::Ref<Plugin> plugin; // null for an effect outside any element
    std::vector<std::unique_ptr<PotButton>> knobs;
    std::unique_ptr<SimpleButton> powerSwitch;
    wxFont font;
    wxTimer timer;
    int dragMode = -1;
    wxPoint lastMousePos;
    // The wheel's step with the control key held.
    double fineWheelStep = 0.001;
    static constexpr double kKnobMin = 0.0;
    static constexpr double kKnobMax = 1.0;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDownEvent(wxMouseEvent& event) { OnLeftDown(event); }
    void OnLeftDoubleEvent(wxMouseEvent& event) { OnLeftDouble(event); }
    void OnMotionEvent(wxMouseEvent& event) { OnMotion(event); }
    void OnWheelEvent(wxMouseEvent& event) { OnWheel(event); }
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnTimer(wxTimerEvent& event);
    void ShowBypass(bool bypassed);
};
