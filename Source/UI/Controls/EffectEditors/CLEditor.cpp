#include "UI/Controls/EffectEditors/CLEditor.h"

#include "Effects/Builtin/QuillstoneCL.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"
#include "UI/Controls/Widgets/PotButton.h"

#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/intl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

CLEditor::CLEditor(QuillstoneCL* owner)
    : EffectEditor(owner, 322, 277)
{
}

wxWindow* CLEditor::CreatePanel(wxWindow* parent)
{
    return new CLPanel(parent, static_cast<QuillstoneCL*>(effect));
}

CLPanel::CLPanel(wxWindow* parent, QuillstoneCL* effect)
    : EffectPanel(parent, effect, 322, 277, 294, 142, 10)
    , compressor(effect)
    , background(Resources::GetBitmap(54, 0, -1, -1))
    , knobImage(Resources::GetBitmap(56, 0, -1, -1))
    , meterRect(Scaled(45), Scaled(14), Scaled(234), Scaled(122))
{
    const wxRect knob(Scaled(96), Scaled(148), Scaled(130), Scaled(125));
    AddKnob(std::make_unique<PotButton>(knob, 1, std::log10(compressor->drive), 0.0));
    StartTimer(kTimerMs);
}

void CLPanel::DrawImages(wxDC& dc)
{
    dc.DrawBitmap(background, 0, 0, false);
    dc.DrawBitmap(knobImage, Scaled(96), Scaled(150), true);
}

void CLPanel::DrawVector(wxGraphicsContext& gc)
{
    DrawMeter(gc, needle);
    knobs[0]->Draw(&gc);
    const wxString off = _("OFF"), max = _("MAX");
    gc.SetFont(font, wxColour(32, 32, 32));
    DrawAlignedText(gc, off, Scaled(97), Scaled(254), wxALIGN_RIGHT);
    DrawAlignedText(gc, max, Scaled(225), Scaled(254), 0);
    gc.SetFont(font, wxColour(160, 160, 160));
    DrawAlignedText(gc, off, Scaled(97), Scaled(255), wxALIGN_RIGHT);
    DrawAlignedText(gc, max, Scaled(225), Scaled(255), 0);
}

void CLPanel::DrawMeter(wxGraphicsContext& gc, double v)
{
    const double s = GetInterfaceScale();
    wxGraphicsPath path = gc.CreatePath();
    path.MoveToPoint(-2 * s, 0);
    path.AddLineToPoint(-2 * s, -90 * s);
    path.AddLineToPoint(0, -142 * s);
    path.AddLineToPoint(2 * s, -90 * s);
    path.AddLineToPoint(2 * s, 0);
    path.CloseSubpath();
    gc.SetPen(*wxTRANSPARENT_PEN);

    gc.PushState();
    gc.Clip(meterRect.x, meterRect.y, meterRect.width, meterRect.height);
    gc.PushState();
    gc.Translate(160 * s, 172 * s);
    gc.Rotate(1.51 * v - 0.75);
    gc.SetBrush(wxBrush(wxColour(0, 0, 0, 128)));
    gc.FillPath(path);
    gc.PopState();
    gc.PushState();
    gc.Translate(160 * s, 169 * s);
    gc.Rotate(1.49 * v - 0.74);
    gc.SetBrush(*wxWHITE_BRUSH);
    gc.FillPath(path);
    gc.PopState();
    gc.ResetClip();
    gc.PopState();
}

void CLPanel::ApplyKnob(int, double value)
{
    compressor->SetDrive(std::pow(10.0, value));
    compressor->setParameterAutomated(0, compressor->getParameter(0));
    Refresh(false);
}

void CLPanel::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    const wxPoint point = event.GetPosition();
    if (meterRect.Contains(point)) {
        // A tap on the glass: the needle jumps a little and settles back.
        needle += (std::rand() % 100) / 1000.0;
        RefreshRect(meterRect, false);
    } else {
        BeginKnobDrag(event);
    }
    ClickPowerSwitch(point);
}

void CLPanel::OnTick()
{
    const int slot = tick % 6;
    ++tick;
    target = delay[slot];
    // The reduction since the last tick, read and handed back to the effect.
    const double minGain = compressor->minGain;
    compressor->minGain = 1.0;
    delay[slot] = minGain > 0.0 ? -std::log10(minGain) : 1.1;
    if (target > 1.12)
        target = 1.1;
    if (target == needle)
        return;
    if (target > needle) {
        needle += 0.3 * std::min(0.5, target - needle);
    } else {
        needle -= 0.15 * std::min(0.25, needle - target);
        if (needle < 0.0005)
            needle = 0.0;
    }
    RefreshRect(meterRect, false);
}
