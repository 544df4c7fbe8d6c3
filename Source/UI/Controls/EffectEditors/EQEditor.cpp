#include "UI/Controls/EffectEditors/EQEditor.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Builtin/QuillstoneEQ.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"
#include "UI/Controls/Widgets/PotButton.h"
#include "UI/Controls/Widgets/SimpleButton.h"

#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/intl.h>

#include <algorithm>
#include <cmath>

namespace {

enum Field { kGain, kFrequency, kQ, kType };
constexpr double kMinGain = -12.0;
constexpr double kMaxGain = 12.0;

double KnobValue(double gain)
{
    return gain / 24 + 0.5;
}

} // namespace

EQEditor::EQEditor(QuillstoneEQ* owner)
    : EffectEditor(owner, 322, 277)
{
}

wxWindow* EQEditor::CreatePanel(wxWindow* parent)
{
    return new EQPanel(parent, static_cast<QuillstoneEQ*>(effect));
}

EQPanel::EQPanel(wxWindow* parent, QuillstoneEQ* effect)
    : EffectPanel(parent, effect, 322, 277, 293, 149, 11)
    , equaliser(effect)
    , background(Resources::GetBitmap(53, 0, -1, -1))
    , knobPlate(Resources::GetBitmap(55, 0, -1, -1))
{
    int x = Scaled(39);
    for (int k = 0; k < 3; ++k) {
        const wxRect rect(x, Scaled(186), Scaled(60), Scaled(60));
        AddKnob(std::make_unique<PotButton>(rect, k, KnobValue(equaliser->bands[k + 1].gain), 0.5));
        x = int(x + 92 * GetInterfaceScale());
    }
    highPassSwitch = std::make_unique<SimpleButton>(this, Scaled(5), Scaled(149), 57, 0, 2, -1, -1);
    highPassSwitch->SetFrame(equaliser->bands[0].gain != 0.0 ? 1 : 0);
    plotRect = MakeGraph().GetPlot();
}

EQPanel::~EQPanel() = default;

ResponseGraph EQPanel::MakeGraph() const
{
    const double s = GetInterfaceScale();
    wxRect plot(int(10 * s), int(8 * s), int(305 * s), int(138 * s));
    plot.Deflate(int(8 * s));
    plot.width -= int(4 * s);
    plot.height -= int(10 * s);
    plot.x += int(6 * s);
    const double top = std::min(0.48 * double(GetCurrentSampleRate()), 21500.0);
    return ResponseGraph(plot, 50.0, top, kMinGain, kMaxGain);
}

void EQPanel::PointToValue(const wxPoint& point, double& frequency, double& gain) const
{
    MakeGraph().PointToValue(point, frequency, gain);
}

void EQPanel::PublishParameter(int band, int field)
{
    const int32_t index = QuillstoneEQ::FirstParameter(band) + field;
    equaliser->setParameterAutomated(index, equaliser->getParameter(index));
}

void EQPanel::DrawImages(wxDC& dc)
{
    dc.DrawBitmap(background, 0, 0, false);
    int x = Scaled(39);
    for (int k = 0; k < 3; ++k) {
        dc.DrawBitmap(knobPlate, x, Scaled(186) + 1, true);
        x = int(x + 92 * GetInterfaceScale());
    }
    highPassSwitch->Draw(dc, 0, 0);
}

void EQPanel::DrawGraph(wxGraphicsContext& gc)
{
    gc.PushState();
    const ResponseGraph graph = MakeGraph();
    plotRect = graph.GetPlot();
    graph.DrawGrid(gc, 3.0, wxColour(160, 160, 160), wxColour(255, 255, 255, 64), wxColour(160, 160, 160));
    const Biquad* bands = equaliser->bands;
    graph.DrawCurve(
        gc,
        [bands](double f) {
            double sum = 0;
            for (int b = 0; b < QuillstoneEQ::kBandCount; ++b)
                if (bands[b].gain != 0.0)
                    sum += bands[b].GetResponse(f);
            return sum;
        },
        wxColour(29, 172, 229), wxColour(34, 172, 229, 68));
    gc.PopState();
}

void EQPanel::DrawVector(wxGraphicsContext& gc)
{
    DrawGraph(gc);
    for (const auto& knob : knobs)
        knob->Draw(&gc);
    const wxString labels[] = { _("LOW"), _("MID"), _("HIGH") };
    const int centres[] = { 68, 160, 252 };
    for (const auto& [colour, y] : { std::pair(wxColour(32, 32, 32), 254), std::pair(wxColour(160, 160, 160), 255) }) {
        gc.SetFont(font, colour);
        for (int k = 0; k < 3; ++k)
            DrawAlignedText(gc, labels[k], Scaled(centres[k]), Scaled(y), wxALIGN_CENTER_HORIZONTAL);
    }
}

void EQPanel::RefreshPlot()
{
    RefreshRect(wxRect(plotRect.x - Scaled(30), plotRect.y - Scaled(4), plotRect.width + Scaled(34),
                    plotRect.height + Scaled(20)),
        false);
}

void EQPanel::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    const wxPoint point = event.GetPosition();
    lastMousePos = point;
    if (plotRect.Contains(point)) {
        double frequency = 0, gain = 0;
        PointToValue(point, frequency, gain);
        const int nearest = NearestBand(equaliser->bands, QuillstoneEQ::kBandCount, frequency);
        if (nearest >= 0)
            dragMode = nearest;
    } else {
        for (size_t k = 0; k < knobs.size(); ++k)
            if (knobs[k]->Contains(point))
                dragMode = int(k) + 5;
    }
    ClickPowerSwitch(point);
    if (highPassSwitch->HitTest(point, 1)) {
        equaliser->bands[0].gain = highPassSwitch->GetFrame() == 1 ? -12.0 : 0.0;
        PublishParameter(0, kGain);
        RefreshPlot();
        RefreshRect(highPassSwitch->GetRect(), false);
    }
    if (dragMode >= 0 && !HasCapture())
        CaptureMouse();
}

void EQPanel::OnLeftDouble(wxMouseEvent& event)
{
    event.Skip();
    for (size_t k = 0; k < knobs.size(); ++k) {
        if (!knobs[k]->Contains(lastMousePos))
            continue;
        equaliser->bands[k + 1].gain = 0.0;
        PublishParameter(int(k) + 1, kGain);
        knobs[k]->value = 0.5;
        Refresh(false);
    }
}

void EQPanel::SetGain(int band, double gain)
{
    equaliser->bands[band].gain = gain;
    PublishParameter(band, kGain);
    if (band >= 1)
        knobs[size_t(band - 1)]->value = KnobValue(equaliser->bands[band].gain);
    Refresh(false);
}

void EQPanel::OnMotion(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    const int dy = point.y - lastMousePos.y;
    const int dxLeft = lastMousePos.x - point.x;
    lastMousePos = point;
    const int target = dragMode;
    if (target < 0)
        return;
    if (target <= 3) {
        Biquad& band = equaliser->bands[target];
        if (!event.ShiftDown()) {
            double frequency = 0, gain = 0;
            PointToValue(point, frequency, gain);
            band.gain = gain;
            band.frequency = frequency;
            PublishParameter(target, kGain);
            PublishParameter(target, kFrequency);
            if (target >= 1)
                knobs[size_t(target - 1)]->value = KnobValue(band.gain);
            Refresh(false);
            return;
        }
        // The high-pass has no Q among its parameters: a Shift drag leaves it as it is.
        const int changed = StepBandQ(band, target, dy);
        if (!changed)
            return;
        PublishParameter(target, kQ);
        if (changed & kBandType)
            PublishParameter(target, kType);
        RefreshPlot();
        return;
    }
    const int band = target - 4;
    if (band < 1 || band > 3)
        return;
    const int d = std::abs(dy) < std::abs(dxLeft) ? dxLeft : dy;
    const double step = event.ControlDown() ? 0.05 : 0.2;
    const double old = equaliser->bands[band].gain;
    const double gain = std::clamp(old - d * step, kMinGain, kMaxGain);
    if (gain != old)
        SetGain(band, gain);
}

void EQPanel::OnWheel(wxMouseEvent& event)
{
    const int delta = event.GetWheelDelta();
    if (delta == 0)
        return;
    double steps = double(event.GetWheelRotation()) / delta;
    const bool horizontal = event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL;
    if (horizontal)
        steps = -steps;
    if (steps == 0)
        return;
    for (size_t k = 0; k < knobs.size(); ++k) {
        if (!knobs[k]->Contains(event.GetPosition()))
            continue;
        const int b = int(k) + 1;
        Biquad& band = equaliser->bands[b];
        if (horizontal) {
            if (band.gain == 0.0)
                return;
            const double low = std::pow(10.0, b), high = std::min(std::pow(20.0, b + 1), 12000.0);
            const double frequency = std::clamp(band.frequency + band.frequency * steps / 50, low, high);
            if (frequency == band.frequency)
                return;
            band.frequency = frequency;
            PublishParameter(b, kFrequency);
            Refresh(false);
        } else if (event.ShiftDown()) {
            const double q = std::clamp(band.q + steps * 0.1, 0.5, 8.0);
            if (q == band.q)
                return;
            band.q = q;
            PublishParameter(b, kQ);
            Refresh(false);
        } else {
            const double gain = std::clamp(band.gain + steps * (event.ControlDown() ? 0.025 : 0.25), kMinGain, kMaxGain);
            if (gain != band.gain)
                SetGain(b, gain);
        }
        return;
    }
}
