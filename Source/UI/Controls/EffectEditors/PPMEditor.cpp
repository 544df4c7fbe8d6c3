#include "UI/Controls/EffectEditors/PPMEditor.h"

#include "Effects/Builtin/QuillstonePPM.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"

#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kWidth = 564;
constexpr int kHeight = 180;

// A level in scale units: -2 dBFS is 1, -34 dBFS is 0, one mark every 4 dB.
double ScalePosition(double linear, double offsetDb)
{
    return (20.0 * std::log10(linear) - offsetDb + 2.0) * 0.03125 + 1.0;
}

// A jolt of 0 to 0.099 (a tap on the glass).
double Jolt()
{
    return (std::rand() % 100) / 1000.0;
}

const wxColour& NeedleColour(int needle)
{
    static const wxColour colours[] = { wxColour(255, 0, 0), wxColour(0, 255, 0), wxColour(255, 255, 255),
        wxColour(255, 255, 0) };
    return colours[needle];
}

} // namespace

PPMEditor::PPMEditor(QuillstonePPM* owner)
    : EffectEditor(owner, kWidth, kHeight)
{
}

wxWindow* PPMEditor::CreatePanel(wxWindow* parent)
{
    return new PPMPanel(parent, static_cast<QuillstonePPM*>(effect));
}

const wxRect& PPMPanel::LeftDial()
{
    static const wxRect dial(33, 12, 234, 124);
    return dial;
}

const wxRect& PPMPanel::RightDial()
{
    static const wxRect dial(297, 12, 234, 124);
    return dial;
}

PPMPanel::PPMPanel(wxWindow* parent, QuillstonePPM* effect)
    : EffectPanel(parent, effect, kWidth, kHeight, 534, 152, 11)
    , meter(effect)
    , background(Resources::GetBitmap(67, 0, Scaled(kWidth), Scaled(kHeight)))
{
    // The faces are drawn once, onto a copy of the picture (the resource cache keeps its own).
    background = background.GetSubBitmap(wxRect(0, 0, background.GetWidth(), background.GetHeight()));
    {
        wxMemoryDC dc(background);
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (gc) {
            DrawFace(*gc, LeftDial());
            DrawFace(*gc, RightDial());
        }
    }
    StartTimer(kTimerMs);
}

void PPMPanel::DrawFace(wxGraphicsContext& gc, const wxRect& dial)
{
    const double s = GetInterfaceScale();
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(*wxWHITE_BRUSH);
    gc.SetFont(font, *wxWHITE);
    auto mark = [&](double angle, double outer) {
        gc.PushState();
        gc.Translate((dial.x + dial.width / 2) * s, 169 * s);
        gc.Rotate(angle);
        gc.DrawRectangle(-1 * s, -outer * s, 2 * s, (outer - 120) * s);
        gc.PopState();
    };
    mark(-0.74, 131);
    mark(0.75, 131);
    for (int i = 1; i <= 7; ++i) {
        const double angle = i * 0.125 * 1.49 - 0.74;
        mark(angle, 135);
        gc.PushState();
        gc.Translate((dial.x + dial.width / 2) * s, 169 * s);
        gc.Rotate(angle);
        DrawAlignedText(gc, wxString::Format("%d", i), int(int(i * 0.44 - 1) * s), int(-155 * s), wxALIGN_CENTER_HORIZONTAL);
        gc.PopState();
    }
}

void PPMPanel::DrawImages(wxDC& dc)
{
    dc.DrawBitmap(background, 0, 0, false);
}

void PPMPanel::DrawNeedle(
    wxGraphicsContext& gc, const wxRect& dial, double position, const wxColour& colour, int shadowAlpha)
{
    wxGraphicsPath path = gc.CreatePath();
    path.MoveToPoint(-2, 0);
    path.AddLineToPoint(-2, -90);
    path.AddLineToPoint(0, -142);
    path.AddLineToPoint(2, -90);
    path.AddLineToPoint(2, 0);
    path.CloseSubpath();
    const double cx = dial.x + dial.width / 2 + 1;
    gc.PushState();
    gc.Translate(cx, 172);
    gc.Rotate(position * 1.52 - 0.76);
    gc.SetBrush(wxBrush(wxColour(0, 0, 0, shadowAlpha)));
    gc.FillPath(path);
    gc.PopState();
    gc.PushState();
    gc.Translate(cx, 169);
    gc.Rotate(position * 1.5 - 0.75);
    gc.SetBrush(wxBrush(colour));
    gc.FillPath(path);
    gc.PopState();
}

void PPMPanel::DrawVector(wxGraphicsContext& gc)
{
    const double s = GetInterfaceScale();
    gc.PushState();
    gc.Scale(s, s);
    gc.SetPen(*wxTRANSPARENT_PEN);
    const wxRect& left = LeftDial();
    gc.PushState();
    gc.Clip(left.x, left.y, left.width, left.height);
    DrawNeedle(gc, left, needlePos[Right], NeedleColour(Right), 128);
    DrawNeedle(gc, left, needlePos[Left], NeedleColour(Left), 128);
    gc.ResetClip();
    gc.PopState();
    const wxRect& right = RightDial();
    gc.PushState();
    gc.Clip(right.x, right.y, right.width, right.height);
    DrawNeedle(gc, right, maxMark, wxColour(255, 207, 191, 24), 40);
    DrawNeedle(gc, right, needlePos[Difference], NeedleColour(Difference), 128);
    DrawNeedle(gc, right, needlePos[Sum], NeedleColour(Sum), 128);
    gc.ResetClip();
    gc.PopState();
    gc.PopState();
}

void PPMPanel::RefreshDial(const wxRect& dial)
{
    RefreshRect(wxRect(Scaled(dial.x), Scaled(dial.y), Scaled(dial.width), Scaled(dial.height)), false);
}

void PPMPanel::OnTick()
{
    const int j = tickCount % 7;
    ++tickCount;
    for (int k = 0; k < kNeedleCount; ++k) {
        double target = delayRing[k][j];
        const double shown = meter->ppmDisplay[k];
        const double offset = k >= Sum ? 3.0 : 0.0;
        if (shown > 1e-8) {
            delayRing[k][j] = ScalePosition(shown, offset);
            meter->ppmDisplay[k] = 0.0;
            if (k == Sum) {
                const double peak = meter->ppmMax;
                const double mark = peak > 1e-8 ? ScalePosition(peak, offset) : 0.0;
                maxMark = mark < 1.12 ? mark : 1.1;
            }
        } else {
            delayRing[k][j] = 0.0;
        }
        if (target > 1.12)
            target = 1.1;
        needleTarget[k] = target;
        double& position = needlePos[k];
        if (target == position)
            continue;
        if (target > position) {
            position += 0.9 * std::min(0.5, target - position);
        } else if (target < 0.0005) {
            position -= 0.2 * std::min(0.1, position);
            if (position < 0.0005)
                position = 0.0;
        } else {
            position -= 0.6 * std::min(0.1, position - target);
        }
        RefreshDial(k <= Right ? LeftDial() : RightDial());
    }
}

void PPMPanel::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    const double s = GetInterfaceScale();
    const wxPoint point(int(event.GetX() / s), int(event.GetY() / s));
    if (LeftDial().Contains(point)) {
        needlePos[Left] += Jolt();
        needlePos[Right] += Jolt();
        RefreshDial(LeftDial());
    } else if (RightDial().Contains(point)) {
        maxMark = 0.0;
        meter->ppmMax = 0.0;
        needlePos[Sum] += Jolt();
        needlePos[Difference] += Jolt();
        RefreshDial(RightDial());
    }
    ClickPowerSwitch(event.GetPosition());
}
