/*
 * Shows a measured voice spectrum against a voice profile, with the equaliser bands fitted between
 * them, and lets the user change the fit with the mouse. The curves, bands and switch flags live
 * in the effect; the panel reads them at each repaint and its handlers write to them directly.
 * dragMode holds a band index here, not a knob's: a press in the plot picks the nearest band,
 * motion changes it, and PublishParameter passes the change to the host. The eqOff and compBypass
 * flags together decide when the element's "Bypass" is set. The timer's tick turns changes made
 * elsewhere into repaints.
 */
#include "UI/Controls/EffectEditors/FFTEditor.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Builtin/QuillstoneEQ.h"
#include "Effects/Builtin/QuillstoneFFT.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"
#include "Foundation/Prompts/FileDialog.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "UI/Controls/Widgets/SimpleButton.h"

#include <wx/dc.h>
#include <wx/filename.h>
#include <wx/graphics.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

namespace {

// Offsets added to QuillstoneEQ::FirstParameter(band) in PublishParameter, so their order must
// follow the order of a band's parameters in the effect.
enum Field { kGain, kFrequency, kQ, kType };

const UString& BypassName()
{
    static const UString name("Bypass");
    return name;
}

const UString& LabelName()
{
    static const UString name("EvtLabel");
    return name;
}

wxString ProfileWildcard()
{
    return _("Voice Profile (*.qsvp)|*.qsvp");
}

void ShowError(const wxString& title, const wxString& message)
{
    InfoDialog dialog(title, message, wxOK);
    dialog.Run();
}

} // namespace

FFTEditor::FFTEditor(QuillstoneFFT* owner)
    : EffectEditor(owner, 800, 470)
{
}

bool FFTEditor::open(void* ptr)
{
    // Must come before the panel is made, because the panel's constructor copies pointCount and
    // reads highPassFit from the effect.
    static_cast<QuillstoneFFT*>(effect)->LoadDefaultProfile();
    return EffectEditor::open(ptr);
}

wxWindow* FFTEditor::CreatePanel(wxWindow* parent)
{
    return new FFTPanel(parent, static_cast<QuillstoneFFT*>(effect));
}

// pointCount is capped at kPoints, which bounds the loops over the curves. lastFrameCount starts
// at the present count, so the first tick does not repaint for frames counted before the panel
// opened.
FFTPanel::FFTPanel(wxWindow* parent, QuillstoneFFT* effect)
    : EffectPanel(parent, effect, 800, 470, 770, 435, 11)
    , profiler(effect)
    , lastFrameCount(effect->frameCount)
    , pointCount(std::min<uint64_t>(effect->pointCount, QuillstoneFFT::kPoints))
{
    font = Resources::GetFont(4);
    compSwitch = std::make_unique<SimpleButton>(this, Scaled(710), Scaled(435), 49, 0, 2, -1, -1);
    highPassSwitch = std::make_unique<SimpleButton>(this, Scaled(10), Scaled(435), 57, 0, 2, -1, -1);
    // The switch tells whether the fit uses the high-pass; each click toggles both.
    highPassSwitch->SetFrame(profiler->highPassFit ? 1 : 0);
    fitButton = std::make_unique<SimpleButton>(this, Scaled(50), Scaled(434), 48, 0, 2, Scaled(26), -1,
        UString(_("EQ")));
    loadButton = std::make_unique<SimpleButton>(this, Scaled(100), Scaled(434), 48, 0, 2, Scaled(90), -1,
        UString(_("Load")));
    saveButton = std::make_unique<SimpleButton>(this, Scaled(230), Scaled(434), 48, 0, 2, Scaled(90), -1,
        UString(_("Save As")));
    ShowSwitches();
    if (Plugin* host = plugin.get()) {
        host->AddListener(LabelName(), this);
        statusText = N::Property::ToString(host->GetValue(LabelName()));
    }
    // Set before the first paint as well, so hit tests and partial refreshes have a valid
    // rectangle from the start; DrawGraph renews it later.
    plotRect = MakeGraph().GetPlot();
    plotRect.Inflate(2);
    StartTimer(kTimerMs);
}

FFTPanel::~FFTPanel()
{
    // The base destructor removes only the "Bypass" listener, so the one added for the label has
    // to go here.
    if (Plugin* host = plugin.get())
        host->RemoveListener(LabelName(), this);
}

// Replaces the base handler, which would set the power switch from "Bypass" alone; here that
// switch also depends on eqOff, and the compressor's switch has to follow too.
void FFTPanel::OnPropertyChanged(N::Element*, const UString& name, N::Property* value)
{
    if (name == BypassName()) {
        profiler->bypassed.store(N::Property::ToBool(value), std::memory_order_relaxed);
        ShowSwitches();
        RefreshRect(powerSwitch->GetRect(), false);
        RefreshRect(compSwitch->GetRect(), false);
    } else if (name == LabelName()) {
        statusText = value ? N::Property::ToString(value) : UString();
        // Nothing is redrawn at once: OnTick sees the flag and repaints the panel at its next run.
        profiler->changed = true;
    }
}

// Bypass forces both switches to frame 0, whatever their own flags say. Without bypass, eqOff true
// and compBypass false give frame 0 for the equaliser and frame 1 for the compressor.
void FFTPanel::ShowSwitches()
{
    const bool bypassed = profiler->IsBypassed();
    powerSwitch->SetFrame(bypassed || profiler->eqOff ? 0 : 1);
    compSwitch->SetFrame(bypassed || profiler->compBypass ? 0 : 1);
}

ResponseGraph FFTPanel::MakeGraph() const
{
    const double s = GetInterfaceScale();
    wxRect plot(int(10 * s), int(8 * s), int(780 * s), int(415 * s));
    // At scale 1 the steps turn (10, 8, 780, 415) into (18, 16, 764, 399) and finally into a plot
    // at (24, 16) of 760 by 389. Each product is truncated on its own, so other scales can differ
    // by a pixel from a plain multiple.
    plot.Deflate(int(8 * s));
    plot.width -= int(4 * s);
    plot.height -= int(10 * s);
    plot.x += int(6 * s);
    ResponseGraph graph(plot, 40.0, 22000.0, -kGraphRange, kGraphRange);
    graph.SetLabelOffsets(3, Scaled(8));
    return graph;
}

void FFTPanel::PointToValue(const wxPoint& point, double& frequency, double& gain) const
{
    MakeGraph().PointToValue(point, frequency, gain);
}

// One curve point takes one pixel at scale 1, so the curves are placed by point number and not
// through the graph's frequency axis.
double FFTPanel::CurveX(const wxRect& plot, int point)
{
    return plot.x + point * GetInterfaceScale();
}

// Draws a spectrum with a tilt: each point lies a quarter of a scaled pixel higher than the one
// before, so at scale 1 equal values at points 0 and 400 are 100 pixels apart. The value, taken
// relative to kCurveOffset, moves the line at half the graph's vertical scale, so these curves
// cannot be read against its gain lines.
double FFTPanel::TiltedY(const wxRect& plot, int point, double value)
{
    const double s = GetInterfaceScale();
    return plot.y - 160 * s + (QuillstoneFFT::kPoints - point) / 4.0 * s
        + (value - kCurveOffset) * (-double(plot.height) / (2 * kGraphRange)) / 2;
}

// The new value must already stand in the band, since getParameter reads it from the effect before
// it is sent out.
void FFTPanel::PublishParameter(int band, int field)
{
    const int32_t index = QuillstoneEQ::FirstParameter(band) + field;
    // setParameterAutomated sets the value on the effect as well, which stops the measurement
    // and turns the equaliser on.
    profiler->setParameterAutomated(index, profiler->getParameter(index));
    // Comes last, so that it works from the value as the round trip left it.
    profiler->bands[band].Update();
}

void FFTPanel::DrawImages(wxDC& dc)
{
    dc.SetBackground(wxBrush(wxColour(58, 58, 58)));
    dc.Clear();
    fitButton->Draw(dc, 0, 0);
    highPassSwitch->Draw(dc, 0, 0);
    // The equaliser's switch is the panel's power switch, drawn after the images.
    ShowSwitches();
    compSwitch->Draw(dc, 0, 0);
    loadButton->Draw(dc, 0, 0);
    saveButton->Draw(dc, 0, 0);
}

void FFTPanel::DrawCurves(wxGraphicsContext& gc, const ResponseGraph& graph)
{
    // Must run before the table below is filled, because the table copies raw pointers out of the
    // effect. A curve that does not exist is a null pointer there and is skipped.
    profiler->ComputeCorrection();
    // The residual is drawn only while band 0, the high-pass, is in use.
    const bool withResidual = profiler->bands[0].gain != 0.0;
    const struct {
        const float* curve;
        wxColour colour;
        bool tilted;
    } curves[] = {
        { profiler->measuredCurve.get(), wxColour(255, 136, 32, 176), true },
        { profiler->profileCurve.get(), wxColour(255, 255, 255, 112), true },
        { profiler->difference.get(), wxColour(255, 0, 255, 64), false },
        { profiler->smoothDifference.get(), wxColour(255, 34, 0, 128), false },
        { withResidual ? profiler->residual.get() : nullptr, wxColour(15, 255, 15, 128), false },
    };
    const wxRect plot = graph.GetPlot();
    for (const auto& c : curves) {
        if (!c.curve || pointCount == 0)
            continue;
        wxGraphicsPath path = gc.CreatePath();
        for (int i = 0; i < int(pointCount); ++i) {
            const double x = CurveX(plot, i);
            const double y = c.tilted ? TiltedY(plot, i, c.curve[i]) : graph.Y(c.curve[i]);
            if (i == 0)
                path.MoveToPoint(x, y);
            else
                path.AddLineToPoint(x, y);
        }
        gc.SetPen(wxPen(c.colour, 1));
        gc.StrokePath(path);
    }
}

void FFTPanel::DrawGraph(wxGraphicsContext& gc)
{
    gc.PushState();
    const double s = GetInterfaceScale();
    gc.SetPen(wxPen(*wxBLACK, 1));
    gc.SetBrush(wxBrush(wxColour(26, 26, 26)));
    gc.DrawRoundedRectangle(int(5 * s), int(8 * s), int(790 * s), int(415 * s), int(5 * s));

    const ResponseGraph graph = MakeGraph();
    const wxRect plot = graph.GetPlot();
    graph.DrawGrid(gc, kGraphRange <= 11 ? 1.0 : 3.0, wxColour(160, 160, 160), wxColour(255, 255, 255, 64),
        wxColour(160, 160, 160));
    // Set after the grid is drawn, so that only the curves are cut off at the plot's edge and not
    // the grid's labels.
    gc.Clip(plot.x, plot.y - 1, plot.width, plot.height + 1);
    DrawCurves(gc, graph);
    if (!profiler->eqOff) {
        const Biquad* bands = profiler->bands;
        // The response is drawn up to half the sample rate at most: 22000 at a rate of 44100, but
        // 16000 at 32000.
        const double top = std::min(22000.0, double(GetCurrentSampleRate()) / 2);
        graph.DrawCurve(
            gc,
            [bands](double f) {
                double sum = 0;
                for (int b = 0; b < QuillstoneFFT::kBandCount; ++b)
                    if (bands[b].gain != 0.0)
                        sum += bands[b].GetResponse(f);
                return sum;
            },
            wxColour(29, 172, 229, 112), wxColour(34, 172, 229, 48), top);
    }
    gc.ResetClip();
    plotRect = plot;
    plotRect.Inflate(2);
    gc.PopState();
}

void FFTPanel::DrawVector(wxGraphicsContext& gc)
{
    DrawGraph(gc);
    gc.SetFont(font, *wxWHITE);
    const wxRect plot = plotRect;
    if (!statusText.IsEmpty())
        DrawAlignedText(gc, statusText.ToWxString(), plot.x + plot.width - 31, plot.y + 5, wxALIGN_RIGHT);
    const wxRect comp = compSwitch->GetRect();
    DrawAlignedText(gc, _("Compressor") + ":", comp.x - 5, comp.y + 4, wxALIGN_RIGHT);
    const wxRect eq = powerSwitch->GetRect();
    DrawAlignedText(gc, _("EQ") + ":", eq.x - 5, eq.y + 4, wxALIGN_RIGHT);
    if (!profiler->profileName.IsEmpty())
        DrawAlignedText(gc, profiler->profileName.ToWxString(), eq.x - Scaled(400), eq.y + 4, wxALIGN_LEFT);
}

void FFTPanel::RefreshPlot()
{
    RefreshRect(plotRect, false);
}

// With a host element only the property is written, and the effect's flag follows when the change
// arrives in OnPropertyChanged. Without one there is no listener call, so the effect is told
// directly.
void FFTPanel::SetBypass(bool bypass)
{
    if (Plugin* host = plugin.get())
        host->SetValue(BypassName(), bypass ? N::GetTrue() : N::GetNull());
    else
        profiler->setBypass(bypass);
}

// HitTest has already flipped a switch when it returns true, so GetFrame gives the state after the
// click. From both on, switching the equaliser off sets compBypass and bypass as well; switching
// the compressor on then clears bypass but leaves eqOff set, so the compressor works alone.
void FFTPanel::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    const wxPoint point = event.GetPosition();
    lastMousePos = point;
    if (plotRect.Contains(point)) {
        double frequency = 0, gain = 0;
        PointToValue(point, frequency, gain);
        // Only the horizontal position counts, so a press anywhere in the plot's height takes the
        // band nearest in frequency. A negative result means there is none to drag.
        const int nearest = NearestBand(profiler->bands, QuillstoneFFT::kBandCount, frequency);
        if (nearest >= 0)
            dragMode = nearest;
    }

    if (powerSwitch->HitTest(point, 1)) {
        profiler->eqOff = powerSwitch->GetFrame() == 0;
        if (profiler->eqOff) {
            profiler->compBypass = true;
            SetBypass(true);
        } else if (profiler->IsBypassed()) {
            SetBypass(false);
        }
        Refresh(false);
    } else if (compSwitch->HitTest(point, 1)) {
        profiler->compBypass = compSwitch->GetFrame() == 0;
        if (profiler->compBypass) {
            // The compressor's switch bypasses the whole effect only when the equaliser is off
            // already; otherwise the equaliser goes on working.
            if (profiler->eqOff)
                SetBypass(true);
        } else if (profiler->IsBypassed()) {
            SetBypass(false);
        }
        Refresh(false);
    } else if (highPassSwitch->HitTest(point, 1)) {
        Biquad& highPass = profiler->bands[0];
        highPass.gain = highPassSwitch->GetFrame() == 1 ? -12.0 : 0.0;
        highPass.Update();
        profiler->highPassFit = !profiler->highPassFit;
        profiler->Fit();
        RefreshPlot();
        RefreshRect(highPassSwitch->GetRect(), false);
    }

    if (fitButton->HitTest(point, 1)) {
        profiler->Fit();
        RefreshPlot();
        RefreshRect(fitButton->GetRect(), false);
    }
    if (loadButton->HitTest(point, 0)) {
        LoadProfile();
        // The press that opened the dialog is over by now, so the handler leaves before it could
        // capture the mouse.
        return;
    }
    if (saveButton->HitTest(point, 0)) {
        SaveProfile();
        return;
    }
    // With the capture, motion and the release still reach the panel when the pointer leaves it
    // during a drag.
    if (dragMode >= 0 && !HasCapture())
        CaptureMouse();
}

void FFTPanel::LoadProfile()
{
    FileDialog chooser(this, _("Open Voice Profile"), QuillstoneFFT::GetProfileFolder().ToWxString(), "Default.qsvp",
        ProfileWildcard(), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK)
        return;
    const wxString path = chooser.GetPath();
    bool loaded;
    {
        // The inner block ends the busy cursor before an error dialog can open.
        wxBusyCursor busy;
        loaded = profiler->LoadProfile(UString(path));
        // A new profile changes the target, so the bands are fitted again, but only after a
        // successful load.
        if (loaded)
            profiler->Fit();
    }
    if (!loaded) {
        // The profile and the fit stay as they were.
        ShowError(_("Open Voice Profile"),
            wxString::Format(_("\"%s\" could not be read as a voice profile. Nothing was changed."),
                wxFileName(path).GetFullName()));
        return;
    }
    Refresh(false);
}

void FFTPanel::SaveProfile()
{
    const wxString folder = QuillstoneFFT::GetProfileFolder().ToWxString();
    if (!wxFileName::DirExists(folder)) {
        wxLogNull quiet; // a folder that cannot be made shows as a failed save
        wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
    }
    FileDialog chooser(this, _("Save Voice Profile As"), folder, "Default.qsvp", ProfileWildcard(),
        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (chooser.ShowModal() != wxID_OK)
        return;
    const wxString path = chooser.GetPath();
    // What SaveProfile can save: a measurement (built into the profile first) or a profile.
    const bool measured = profiler->frameCount > 0 && profiler->spectrumSum[25] != 0.0f;
    const bool anything = measured || (profiler->profileCurve && profiler->profileCurve[25] != 0.0f);
    bool saved;
    {
        wxBusyCursor busy;
        saved = profiler->SaveProfile(UString(path));
    }
    // Repainted even when writing fails, since the measurement may have been built into the
    // profile by then.
    Refresh(false);
    if (saved)
        return;
    if (!anything)
        ShowError(_("Save Voice Profile As"), _("There is no measured voice and no profile to save."));
    else
        ShowError(_("Save Voice Profile As"),
            wxString::Format(_("The voice profile could not be written to \"%s\"."), path));
}

// Does not pass the event on to OnLeftDown as the base does, so a double click starts no drag and
// works no switch; in the plot it clears the measurement.
void FFTPanel::OnLeftDouble(wxMouseEvent& event)
{
    event.Skip();
    if (!plotRect.Contains(event.GetPosition()))
        return;
    profiler->ClearMeasurement();
    RefreshPlot();
}

void FFTPanel::OnMotion(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    const int dy = point.y - lastMousePos.y;
    // Updated even when no drag is on, so the next dy covers only the movement since the last
    // event.
    lastMousePos = point;
    const int target = dragMode;
    if (target < 0 || target >= QuillstoneFFT::kBandCount)
        return;
    Biquad& band = profiler->bands[target];
    if (!event.ShiftDown()) {
        double frequency = 0, gain = 0;
        PointToValue(point, frequency, gain);
        // Frequency and gain follow the pointer absolutely, so the band jumps to it on the first
        // motion. Both fields are stored before either is published.
        band.gain = gain;
        band.frequency = frequency;
        PublishParameter(target, kGain);
        PublishParameter(target, kFrequency);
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
}

void FFTPanel::OnTick()
{
    if (profiler->changed) {
        // Cleared before the repaint is requested, so a change flagged afterwards gets a repaint
        // of its own at the next tick.
        profiler->changed = false;
        Refresh(false);
    }
    // New frames affect only the plot, so the rest of the panel is left alone.
    if (profiler->frameCount != lastFrameCount)
        RefreshPlot();
    lastFrameCount = profiler->frameCount;
}
