/*
 * Turns an effect panel's window events into knob values and bypass changes, and paints the
 * result. A press on a knob puts its index in dragMode and captures the mouse; motion then goes
 * through MoveKnob, which clamps and stores the value and hands it to the derived ApplyKnob, until
 * a release or a lost capture ends the drag. Bypass takes a detour: with a host element, a click
 * writes the element's property, and the listener call brings the new state back to the switch.
 */
#include "UI/Controls/EffectEditors/EffectPanel.h"

#include "Effects/Builtin/BuiltinEffect.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "UI/Controls/Widgets/PotButton.h"
#include "UI/Controls/Widgets/SimpleButton.h"

#include <wx/dcbuffer.h>
#include <wx/graphics.h>

#include <algorithm>

namespace {

const UString& BypassName()
{
    static const UString name("Bypass");
    return name;
}

} // namespace

int EffectPanel::Scaled(double value)
{
    // The cast cuts towards zero: 435 at scale 1.25 is 543.75 and becomes 543.
    return int(value * GetInterfaceScale());
}

EffectPanel::EffectPanel(wxWindow* parent, BuiltinEffect* owner, int width, int height, int switchX, int switchY,
    int fontSize, bool scaleSize)
    : wxPanel(parent, wxID_ANY, wxPoint(0, 0),
          scaleSize ? wxSize(Scaled(width), Scaled(height)) : wxSize(width, height), wxBORDER_NONE, "panel")
    , effect(owner)
    , plugin(N::Ref<Plugin>::Share(Plugin::FromEffect(owner)))
    , font(fontSize, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Arial")
    , timer(this, kTimerId)
{
    // wxAutoBufferedPaintDC in OnPaint requires this style; it also keeps the system from erasing
    // the background before each paint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    bool bypassed = false;
    if (Plugin* host = plugin.get()) {
        host->AddListener(BypassName(), this);
        bypassed = N::Property::ToBool(host->GetValue(BypassName()));
    }
    // The effect's own flag is brought in line with the element when the panel opens; without an
    // element it becomes false.
    if (effect)
        effect->bypassed.store(bypassed, std::memory_order_relaxed);
    if (switchX >= 0) {
        powerSwitch = std::make_unique<SimpleButton>(this, Scaled(switchX), Scaled(switchY), 49, 0, 2, -1, -1);
        powerSwitch->SetFrame(bypassed ? 0 : 1);
    }

    Bind(wxEVT_PAINT, &EffectPanel::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &EffectPanel::OnLeftDownEvent, this);
    Bind(wxEVT_LEFT_DCLICK, &EffectPanel::OnLeftDoubleEvent, this);
    Bind(wxEVT_LEFT_UP, &EffectPanel::OnLeftUp, this);
    Bind(wxEVT_MOTION, &EffectPanel::OnMotionEvent, this);
    Bind(wxEVT_MOUSEWHEEL, &EffectPanel::OnWheelEvent, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &EffectPanel::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &EffectPanel::OnKey, this);
    Bind(wxEVT_KEY_UP, &EffectPanel::OnKey, this);
    Bind(wxEVT_TIMER, &EffectPanel::OnTimer, this, kTimerId);
}

EffectPanel::~EffectPanel()
{
    // The element can outlive the panel, so it must not keep a pointer to a listener that is gone.
    if (Plugin* host = plugin.get())
        host->RemoveListener(BypassName(), this);
    // wxWidgets does not allow a window to be destroyed while it holds the mouse capture, which
    // happens if the panel closes during a drag.
    if (HasCapture())
        ReleaseMouse();
    knobs.clear();
    powerSwitch.reset();
    timer.Stop();
}

void EffectPanel::StartTimer(int periodMs)
{
    timer.Start(periodMs, wxTIMER_CONTINUOUS);
}

void EffectPanel::AddKnob(std::unique_ptr<PotButton> knob)
{
    knobs.push_back(std::move(knob));
}

void EffectPanel::OnPropertyChanged(N::Element*, const UString& name, N::Property* value)
{
    if (name == BypassName())
        ShowBypass(N::Property::ToBool(value));
}

void EffectPanel::ShowBypass(bool bypassed)
{
    if (!powerSwitch)
        return;
    powerSwitch->SetFrame(bypassed ? 0 : 1);
    const wxRect area = powerSwitch->GetRect();
    RefreshRect(area, false);
}

void EffectPanel::Render(wxDC& dc)
{
    DrawImages(dc);
    if (powerSwitch)
        powerSwitch->Draw(dc, 0, 0);
    // If no graphics context can be made for this DC, the panel still shows its images and the
    // switch.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    if (!gc)
        return;
    gc->SetFont(font, *wxBLACK);
    DrawVector(*gc);
}

void EffectPanel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

bool EffectPanel::BeginKnobDrag(const wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    for (size_t i = 0; i < knobs.size(); ++i) {
        if (!knobs[i]->Contains(point))
            continue;
        // The first knob that contains the point wins, so the order of the AddKnob calls decides
        // between overlapping knobs.
        dragMode = int(i);
        lastMousePos = point;
        if (!HasCapture())
            CaptureMouse();
        return true;
    }
    return false;
}

void EffectPanel::ClickPowerSwitch(const wxPoint& point)
{
    if (!powerSwitch || !powerSwitch->HitTest(point, 1))
        return;
    if (Plugin* host = plugin.get()) {
        // Frame 1 is the active effect: clearing the element's own value lets "Bypass" read false.
        if (powerSwitch->GetFrame() == 1)
            host->SetValue(BypassName(), N::GetNull());
        else
            host->SetValue(BypassName(), N::GetTrue());
    } else if (effect) {
        effect->setBypass(powerSwitch->GetFrame() == 0);
    }
    RefreshRect(powerSwitch->GetRect(), false);
}

void EffectPanel::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    BeginKnobDrag(event);
    ClickPowerSwitch(event.GetPosition());
}

void EffectPanel::MoveKnob(int index, double value)
{
    if (index < 0 || size_t(index) >= knobs.size())
        return;
    PotButton& knob = *knobs[size_t(index)];
    const double clamped = std::clamp(value, kKnobMin, kKnobMax);
    // Compared after clamping, so turning a knob further at its end stop tells the host nothing:
    // 1.0 plus 0.01 clamps back to 1.0 and ApplyKnob is not called.
    if (clamped == knob.value)
        return;
    knob.value = clamped;
    ApplyKnob(index, clamped);
}

void EffectPanel::OnMotion(wxMouseEvent& event)
{
    if (dragMode < 0)
        return;
    const wxPoint point = event.GetPosition();
    const int dy = point.y - lastMousePos.y;
    // Both differences are positive towards lower values, down for dy and left for dx, and the
    // larger one counts. Moving 20 pixels right and 4 up gives dx -20 and dy -4, so moved is -20
    // and the knob rises by 20 * 0.005 = 0.1, or by 0.02 with Control held.
    const int dx = lastMousePos.x - point.x;
    const int moved = std::abs(dx) > std::abs(dy) ? dx : dy;
    const double step = event.ControlDown() ? 0.001 : 0.005;
    lastMousePos = point;
    if (PotButton* knob = GetKnob(size_t(dragMode)))
        MoveKnob(dragMode, knob->value - moved * step);
}

void EffectPanel::OnLeftUp(wxMouseEvent& event)
{
    event.Skip();
    if (HasCapture())
        ReleaseMouse();
    dragMode = -1;
    OnLeftReleased();
}

void EffectPanel::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone here, so unlike OnLeftUp there is nothing to release, but the
    // drag must still end.
    dragMode = -1;
    OnLeftReleased();
}

void EffectPanel::OnWheel(wxMouseEvent& event)
{
    const int delta = event.GetWheelDelta();
    if (delta == 0)
        return;
    // Whole notches: a rotation of 240 with a delta of 120 gives 2 steps, which turn a knob by
    // 0.02.
    int steps = event.GetWheelRotation() / delta;
    if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL)
        steps = -steps;
    const double step = event.ControlDown() ? fineWheelStep : 0.01;
    for (size_t i = 0; i < knobs.size(); ++i) {
        if (knobs[i]->Contains(event.GetPosition())) {
            MoveKnob(int(i), knobs[i]->value + steps * step);
            return;
        }
    }
}

void EffectPanel::OnKey(wxKeyEvent& event)
{
    if (event.GetEventType() == wxEVT_KEY_DOWN)
        OnKeyPressed(event);
    // Key down and key up both go to the parent's handler, while OnKeyPressed sees the key down
    // only, and sees it first.
    if (wxWindow* parent = GetParent())
        parent->GetEventHandler()->ProcessEvent(event);
    else
        event.Skip();
}

void EffectPanel::OnTimer(wxTimerEvent&)
{
    OnTick();
}
