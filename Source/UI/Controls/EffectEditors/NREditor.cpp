#include "UI/Controls/EffectEditors/NREditor.h"

#include "Effects/Builtin/QuillstoneNR.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"
#include "UI/Controls/Widgets/PotButton.h"
#include "UI/Controls/Widgets/SimpleButton.h"

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/intl.h>

#include <cmath>
#include <memory>

namespace {

const double kLogSpan = std::log(525.0); // 40 Hz to 21 kHz

struct CurveStyle {
    wxColour colour;
    int width;
};

const CurveStyle& Style(int curve)
{
    static const CurveStyle styles[] = {
        { wxColour(255, 136, 32, 176), 1 }, { wxColour(34, 221, 34, 160), 1 }, { wxColour(255, 255, 255, 128), 1 },
        { wxColour(255, 255, 0, 128), 1 }, { wxColour(29, 172, 229, 112), 2 }, { wxColour(255, 255, 136, 139), 1 },
    };
    return styles[curve];
}

} // namespace

NREditor::NREditor(QuillstoneNR* owner)
    : EffectEditor(owner, 322, 277)
{
}

wxWindow* NREditor::CreatePanel(wxWindow* parent)
{
    return new NRPanel(parent, static_cast<QuillstoneNR*>(effect));
}

NRPanel::NRPanel(wxWindow* parent, QuillstoneNR* effect)
    : EffectPanel(parent, effect, 322, 277, 293, 149, 11, false)
    , nr(effect)
    , knobImage(Resources::GetBitmap(55, 0, -1, -1))
    , background(Resources::GetBitmap(53, 0, -1, -1))
    , plot(Scaled(18), Scaled(16), Scaled(289), Scaled(112))
    , area(plot)
    , lastFrameCounter(effect->frameCounter)
{
    fineWheelStep = 0.0025;
    area.Inflate(Scaled(2));
    AddKnob(std::make_unique<PotButton>(
        wxRect(Scaled(131), Scaled(186), Scaled(60), Scaled(60)), 1, nr->getParameter(1), 0.0));
    DrawStaticGrid();
    StartTimer(kTimerMs);
    nr->learning = true;
}

NRPanel::~NRPanel()
{
    nr->learning = false;
}

double NRPanel::FrequencyToX(double frequency) const
{
    return plot.x + std::log(frequency / 40.0) * plot.width / kLogSpan;
}

double NRPanel::LevelToY(double level) const
{
    return plot.y + (level - kTop) * (-double(plot.height) / kRange);
}

void NRPanel::PointToFrequency(const wxPoint& point, double& frequency, double& level) const
{
    const double bottom = kTop - kRange;
    level = kTop - (point.y - area.y) * (kTop - bottom) / area.height;
    level = std::clamp(level, bottom, kTop);
    frequency = std::exp((point.x - area.x) / (area.width / kLogSpan) + std::log(40.0));
    frequency = std::clamp(frequency, 40.0, 21000.0);
}

void NRPanel::DrawStaticGrid()
{
    // A copy of the picture, so that the resource cache keeps its own.
    background = background.GetSubBitmap(wxRect(0, 0, background.GetWidth(), background.GetHeight()));
    wxMemoryDC dc(background);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc)
        return;
    gc->SetPen(wxPen(wxColour(255, 255, 255, 64), 1));
    const double left = plot.x, right = plot.x + plot.width, top = plot.y, bottom = plot.y + plot.height;
    const int step = kRange >= 80 ? 20 : kRange >= 50 ? 10 : 3;
    for (int level = -step; level >= kTop - kRange; level -= step) {
        const double y = LevelToY(level);
        gc->StrokeLine(left, y, right, y);
    }
    wxFont small = *wxSMALL_FONT;
    small.SetPointSize(8);
    gc->SetFont(small, wxColour(160, 160, 160));
    // 50 .. 90 Hz, every 100 Hz to 1 kHz, every 1 kHz to 10 kHz, and 20 kHz; of each decade's
    // first five lines those starting with 1, 2 or 5 are labelled.
    auto line = [&](int f, bool firstFive) {
        const double x = FrequencyToX(f);
        gc->StrokeLine(x, top, x, bottom);
        const wxString label = f < 1000 ? wxString::Format("%d", f) : wxString::Format("%dk", f / 1000);
        if (firstFive && (label[0] == '1' || label[0] == '2' || label[0] == '5'))
            DrawAlignedText(*gc, label, int(x), int(bottom + Scaled(8)), wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL);
    };
    for (int f = 50; f <= 90; f += 10)
        line(f, true);
    for (int f = 100; f <= 1000; f += 100)
        line(f, f <= 500 || f == 1000);
    for (int f = 2000; f <= 10000; f += 1000)
        line(f, f <= 5000 || f == 10000);
    line(20000, true);
    gc->StrokeLine(left, top, left, bottom);
}

void NRPanel::DrawImages(wxDC& dc)
{
    dc.DrawBitmap(background, 0, 0, false);
    dc.DrawBitmap(knobImage, Scaled(131), Scaled(187), true);
    powerSwitch->SetFrame(nr->IsBypassed() ? 0 : 1);
}

void NRPanel::DrawSpectrum(wxGraphicsContext& gc)
{
    gc.PushState();
    gc.Clip(plot.x, plot.y - Scaled(1), plot.width, plot.height + Scaled(1));
    nr->UpdateDisplayCurves();
    const double perLevel = -double(plot.height) / kRange;
    for (int k = 0; k < 6; ++k) {
        const float* curve = (curveMask >> k) & 1 ? nr->GetDisplayCurve(k) : nullptr;
        if (!curve)
            continue;
        wxGraphicsPath path = gc.CreatePath();
        bool open = false;
        for (int i = 0; i < QuillstoneNR::kBands; ++i) {
            const double v = curve[i];
            // A band not made yet (all bits set) breaks the line rather than the drawing.
            if (!std::isfinite(v)) {
                open = false;
                continue;
            }
            const double x = plot.x + i * double(plot.width) / QuillstoneNR::kBands;
            const double y = k == 4 ? plot.y + (v - 20.0) * perLevel
                                    : plot.y + (v - kTop) * perLevel - 0.25 * (x - plot.x);
            if (open) {
                path.AddLineToPoint(x, y);
            } else {
                path.MoveToPoint(x, y);
                open = true;
            }
        }
        gc.SetPen(wxPen(Style(k).colour, Style(k).width));
        gc.StrokePath(path);
    }

    if (nr->lastFilter > 0) {
        wxGraphicsPath line = gc.CreatePath();
        wxGraphicsPath fill = gc.CreatePath();
        bool first = true;
        double lastX = plot.x;
        for (double f = 40.0; f <= 21000.0; f *= 1.02) {
            double sum = 0.0;
            for (int s = 0; s <= nr->lastFilter && s < QuillstoneNR::kFilterCount; ++s)
                if (nr->filters[s].gain != 0.0)
                    sum += nr->filters[s].GetResponse(f);
            const double x = FrequencyToX(f), y = plot.y + sum * perLevel;
            if (first) {
                line.MoveToPoint(x, y);
                fill.MoveToPoint(x, y);
                first = false;
            } else {
                line.AddLineToPoint(x, y);
                fill.AddLineToPoint(x, y);
            }
            lastX = x;
        }
        fill.AddLineToPoint(lastX, plot.y - Scaled(4));
        fill.AddLineToPoint(plot.x, plot.y - Scaled(4));
        fill.CloseSubpath();
        gc.SetPen(wxPen(wxColour(29, 172, 229, 112), 2));
        gc.StrokePath(line);
        gc.SetPen(*wxTRANSPARENT_PEN);
        gc.SetBrush(wxBrush(wxColour(34, 172, 229, 48)));
        gc.FillPath(fill);
    }
    gc.ResetClip();
    gc.PopState();
}

void NRPanel::DrawVector(wxGraphicsContext& gc)
{
    DrawSpectrum(gc);
    knobs[0]->Draw(&gc);
    const wxString label = _("Reduction");
    gc.SetFont(font, wxColour(32, 32, 32));
    DrawAlignedText(gc, label, Scaled(160), Scaled(254), wxALIGN_CENTER_HORIZONTAL);
    gc.SetFont(font, wxColour(160, 160, 160));
    DrawAlignedText(gc, label, Scaled(160), Scaled(255), wxALIGN_CENTER_HORIZONTAL);
}

void NRPanel::ApplyKnob(int, double value)
{
    nr->setParameterAutomated(1, float(value));
    Refresh(false);
}

void NRPanel::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    const wxPoint point = event.GetPosition();
    if (area.Contains(point)) {
        double frequency = 0, level = 0;
        PointToFrequency(point, frequency, level);
        if (event.ControlDown()) {
            nr->ToggleNotchAt(frequency);
        } else if (point.y - area.y < Scaled(50)) {
            // The top of the spectrum: hum detection on (forced), or off with a whistle search.
            const bool on = !nr->humActive;
            nr->DetectHum(false, on);
            nr->FindWhistles(on);
        }
        Refresh(false);
    } else {
        BeginKnobDrag(event);
    }
    const int before = powerSwitch->GetFrame();
    ClickPowerSwitch(point);
    if (powerSwitch->GetFrame() != before) {
        nr->bypassed.store(powerSwitch->GetFrame() == 0, std::memory_order_relaxed);
        Refresh(false);
    }
}

void NRPanel::OnLeftDouble(wxMouseEvent& event)
{
    event.Skip();
    if (event.ShiftDown() && area.Contains(event.GetPosition())) {
        nr->ResetProfile();
        Refresh(false);
    }
}

void NRPanel::OnKeyPressed(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    if (code >= '1' && code <= '9') {
        curveMask ^= 1u << (code - '1');
        Refresh(false);
    }
}

void NRPanel::OnTick()
{
    if (nr->spectrumReady) {
        nr->spectrumReady = false;
        Refresh(false);
    }
    if (nr->frameCounter != lastFrameCounter)
        RefreshRect(area, false);
    lastFrameCounter = nr->frameCounter;
}
