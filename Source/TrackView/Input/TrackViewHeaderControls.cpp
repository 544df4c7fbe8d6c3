// The controls of the track header rows: what a press does on the name box, the level and pan
// sliders, the button strip and the input box, how the sliders and the border between two headers
// follow the pointer, and the repaint of one track's row. The geometry mirrors the header drawing
// (TrackViewHeaders.cpp): a control answers only where the row draws it.
//
// Modifiers are the toolkit's: Alt is Option, Ctrl is Command.
#include "TrackView/State/TrackView.h"

#include "Platform/DesktopServices.h"
#include "TrackView/Input/TrackViewGainTip.h"
#include "UI/Controls/Widgets/InlineEdit.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kOption = wxMOD_ALT;
constexpr int kCommand = wxMOD_CONTROL;
constexpr int kShift = wxMOD_SHIFT;

constexpr int kNameRow = 0, kLevelRow = 1, kPanRow = 2, kButtonRow = 3, kInputRow = 4;
constexpr int kArmButton = 0, kMuteButton = 1, kSoloButton = 2, kEffectsButton = 3, kMoreButton = 4;

constexpr int kDragTrackFader = 7;
constexpr int kDragTrackPan = 8;

// The quietest volume of the level slider, at its left end.
constexpr double kSilence = -96.0;

// Volume in dB for a pointer x on the level slider.
double VolumeAtX(const TrackView::Metrics& m, int x)
{
    if (x <= m.panLeft)
        return kSilence;
    const int halfKnob = int(15 * m.scale / 2);
    return std::min(6.0, ((x - m.panRight - halfKnob) + 2) * 0.5 + 6);
}

// Input gain 0..1 for a pointer x on the level slider.
double InputGainAtX(const TrackView::Metrics& m, int x)
{
    if (x <= m.panLeft)
        return 0.0;
    return std::min(1.0, double(x - m.panLeft) / (m.panRight - m.panLeft));
}

// Whether x lies on a slider knob whose picture starts at knobX.
bool OnKnob(const TrackView::Metrics& m, int knobX, int x) { return knobX + 2 <= x && x <= knobX + m.header15 - 2; }

// A session file may hold any number: a value that is not one counts as 0, and the knob's
// place stays within what an int holds.
double Sane(double value, double limit) { return std::isnan(value) ? 0.0 : std::clamp(value, -limit, limit); }

int VolumeKnobX(const TrackView::Metrics& m, double volume)
{
    return int(std::max(double(m.panLeft), 2 * (Sane(volume, 1e6) - 6) + m.panRight - 2));
}

int PanKnobX(const TrackView::Metrics& m, double pan)
{
    const double half = (m.panRight - m.panLeft) / 2.0;
    return int(std::trunc(m.panLeft + half - half * Sane(pan, 1.0) - 2));
}

} // namespace

int TrackView::HeaderRow(int track, int dy, double h) const
{
    if (track < 0 || track >= int(m_tracks->size()))
        return -1;
    const double s = s_metrics.scale;
    const int margin = s_metrics.margin;
    const int y1 = int(margin + 24 * s);
    const int y2 = int(y1 + 20 * s);
    const int y3 = int(y2 + 20 * s);
    if (margin < dy && dy <= margin + 18 * s)
        return kNameRow;
    if (h >= 69 && y1 < dy && dy <= y1 + 18 * s)
        return kLevelRow;
    if (h > 90 && y2 < dy && dy <= y2 + 18 * s)
        return kPanRow;
    // The strip and the input box answer only where the row draws them: below 51 points there
    // is no strip, and up to 112 points no input box.
    const int b = h < 69 ? y1 : h <= 90 ? y2 : y3;
    if (h >= 51 && b <= dy && dy <= b + 22 * s)
        return kButtonRow;
    const int input = int(b + 24 * s);
    if (h > 112 && input <= dy && dy <= input + 18 * s)
        return kInputRow;
    return -1;
}

int TrackView::HeaderButton(int x)
{
    const Metrics& m = s_metrics;
    const int b = m.buttonWidth;
    if (x < 6)
        return -1;
    const int limits[] = { b + 6, 2 * b + 6, 3 * b + 6, 3 * b + m.wideButton + 6, 3 * b + m.wideButton + m.narrowButton + 6 };
    for (int button = 0; button < 5; ++button)
        if (x <= limits[button])
            return button;
    return -1;
}

double TrackView::GetHeaderHeight(const Track* track) const
{
    return track->GetHeight() != 0 ? double(track->GetHeight()) : m_layout.defaultTrackHeight / s_metrics.scale;
}

void TrackView::RefreshTrackRow(int track)
{
    // The track array belongs to the UI thread; a worker only reads its size and the row's
    // place, and RefreshRect posts the repaint for it.
    if (track < 0 || size_t(track) >= m_tracks->size())
        return;
    const int top = GetTrackY(track);
    const int height = GetTrackY(track + 1) - top;
    RefreshRect(2, top + 1, m_layout.usableWidth, height - 2);
}

bool TrackView::OnHeaderClick(int x, int y, int modifiers, bool doubleClick)
{
    const Metrics& m = s_metrics;
    const double s = m.scale;
    const int t = YToTrack(y);
    if (t < 0 || t >= int(m_tracks->size()))
        return false;
    Track* track = (*m_tracks)[size_t(t)];
    const int top = GetTrackY(t);
    // While the transport is in state 15 (a take runs) the arming of tracks and their inputs stay.
    const bool taking = m_commandCenter && m_commandCenter->GetState() == CommandCenter::kRecord;
    const auto select = [&](bool marksValid) { SelectTrack(t, modifiers, false, true, marksValid, true); };
    const auto claim = [&] {
        select(false);
        RefreshTrackHeader(t);
        return true;
    };

    const int row = HeaderRow(t, y - top, GetHeaderHeight(track));
    // A double click edits the name, the volume and the pan; on the buttons and the input box its
    // press acted already.
    if (doubleClick && row != kNameRow && row != kLevelRow && row != kPanRow)
        return false;
    switch (row) {
    case kNameRow:
        if (doubleClick) {
            ClearRegionSelection(true);
            // The editor deletes itself when the edit ends; its text comes back as an event.
            new InlineEdit(this, wxPoint(8, int(top + m.margin + s)), wxDefaultSize, track->GetName().ToWxString(),
                &m_fonts[2]);
            select(false);
        } else if (m_time.allSelected || m_time.allSelected2) {
            DropTrackFlags();
            select(false);
        } else {
            select(true);
        }
        return false;

    case kLevelRow: {
        if (x < m.panLeft) {
            if (!doubleClick && x > 5 && modifiers == kCommand && m_commandCenter) {
                m_commandCenter->SetTrackInput(t, !m_commandCenter->IsInputAvailable(t));
                RefreshHeaderStrip();
            }
            select(false);
            return false;
        }
        if (x > m.header15 + m.panRight) {
            select(false);
            return false;
        }
        if (track->IsRecording()) {
            if (m_commandCenter)
                m_commandCenter->SetInputGain(t, InputGainAtX(m, x));
        } else {
            const double volume = track->GetVolume();
            if (!OnKnob(m, VolumeKnobX(m, volume), x)) {
                select(false);
                return false;
            }
            if (!m_gainTip) {
                GainTip* tip = OpenGainTip(m.headerWidth - 12, top + int(22 * s));
                tip->SetValue(volume == kSilence ? 0.0 : volume, 0.0);
                tip->ShowWithoutActivating();
                SetFocus();
            }
            double target = VolumeAtX(m, x);
            if (doubleClick)
                target = 0.0;
            else if (std::abs(target - volume) <= 2.0)
                target = volume;
            m_gainTip->gain = target;
            m_gainTip->Refresh();
            track->SetVolume(target);
            RefreshTrackRow(t);
        }
        m_gesture.dragMode = doubleClick ? 0 : kDragTrackFader;
        m_gesture.pressPoint.x = x;
        return claim();
    }

    case kPanRow: {
        if (x < m.panLeft || x > m.header15 + m.panRight || !OnKnob(m, PanKnobX(m, track->GetPan()), x)) {
            select(false);
            return false;
        }
        const double pan = track->GetPan();
        const double target = doubleClick ? 0.0 : XToPan(x);
        if (target != pan) {
            track->SetPan(target);
            if (target == 0.0)
                PerformHapticFeedback();
            RefreshTrackRow(t);
        }
        if (!m_gainTip) {
            GainTip* tip = OpenGainTip(m.headerWidth - 12, top + int(42 * s));
            tip->ShowWithoutActivating();
            SetFocus();
        }
        m_gainTip->pan = track->GetPan();
        m_gainTip->Refresh();
        m_gesture.dragMode = kDragTrackPan;
        m_gesture.pressPoint.x = x;
        return claim();
    }

    case kButtonRow:
        switch (HeaderButton(x)) {
        case kArmButton: {
            if (track->IsMaster() || taking)
                return false;
            Track::List* link = (modifiers & kShift) ? nullptr : GetTrackLink(t);
            if (link) {
                const bool armed = track->IsRecording();
                for (size_t k = 0; k < m_tracks->size(); ++k) {
                    Track* other = (*m_tracks)[k];
                    if (other->IsRecording() == armed && std::find(link->begin(), link->end(), other) != link->end()) {
                        RecEnable(int(k));
                        RefreshTrackHeader(int(k));
                    }
                }
            } else {
                RecEnable(t);
            }
            return claim();
        }
        case kMuteButton:
        case kSoloButton: {
            if (track->IsMaster()) {
                select(false);
                return false;
            }
            const bool mute = HeaderButton(x) == kMuteButton;
            const auto state = [mute](const Track* of) {
                return mute ? of->IsMuted() : of->HasFlag(Track::kSolo | Track::kSoloSuspended);
            };
            const auto set = [mute](Track* of, bool on) {
                if (mute)
                    of->SetMute(on);
                else
                    of->SetSolo(on);
            };
            const bool on = state(track);
            if (modifiers == kOption) {
                for (size_t k = 0; k < m_tracks->size(); ++k) {
                    Track* other = (*m_tracks)[k];
                    if (!other->IsMaster() && state(other) == on) {
                        set(other, !on);
                        RefreshTrackHeader(int(k));
                    }
                }
                select(false);
                return false;
            }
            set(track, !on);
            return claim();
        }
        case kEffectsButton:
            ShowEffects(m_panel.effectsTrack == t ? -1 : t);
            return claim();
        case kMoreButton:
            m_panel.menuTrack = t;
            SelectTrack(t, 0, false, false, false, false);
            RefreshTrackHeader(t);
            ShowTrackHeaderMenu(track, t);
            return true;
        default:
            select(false);
            return false;
        }

    case kInputRow:
        SelectTrack(t, 0, false, false, false, true);
        RefreshTrackHeader(t);
        if (!track->IsMaster() && !(track->IsRecording() && taking))
            ShowInputMenu(track, t);
        select(false);
        return false;

    default:
        select(false);
        return false;
    }
}

void TrackView::StepTrackFader(int x)
{
    const Metrics& m = s_metrics;
    const int t = m_time.currentTrack;
    if (t < 0 || t >= int(m_tracks->size()))
        return;
    Track* track = (*m_tracks)[size_t(t)];
    const int top = GetTrackY(t);
    if (track->IsRecording()) {
        if (!m_commandCenter)
            return;
        const double gain = InputGainAtX(m, x);
        if (gain != m_commandCenter->GetInputGain(t)) {
            m_commandCenter->SetInputGain(t, gain);
            RefreshRect(0, top + int(22 * m.scale), m.headerWidth, m.header18);
        }
        return;
    }
    const double volume = track->GetVolume();
    double target = VolumeAtX(m, x);
    // Command moves the volume a tenth of a dB per pixel, within the slider's range.
    if (m_modifiers == kCommand)
        target = std::clamp((x - m_gesture.pressPoint.x) * 0.1 + volume, kSilence, 6.0);
    if (target == volume)
        return;
    if (m_gainTip) {
        m_gainTip->gain = target;
        m_gainTip->Refresh();
    }
    track->SetVolume(target);
    if (target == 0.0)
        PerformHapticFeedback();
    RefreshTrackRow(t);
    m_gesture.pressPoint.x = x;
}

void TrackView::StepTrackPan(int x)
{
    const Metrics& m = s_metrics;
    const int t = m_time.currentTrack;
    if (t < 0 || t >= int(m_tracks->size()))
        return;
    Track* track = (*m_tracks)[size_t(t)];
    const double pan = track->GetPan();
    double target = XToPan(x);
    if (target == pan || x == m_gesture.pressPoint.x)
        return;
    // Moving towards the centre from the left the knob catches at the centre.
    if (pan != 0.0 && std::abs(target) < 0.1 && target <= pan - 0.05)
        target = 0.0;
    if (pan != 0.0 && target == 0.0)
        PerformHapticFeedback();
    if (m_gainTip) {
        m_gainTip->pan = target;
        m_gainTip->Refresh();
    }
    track->SetPan(target);
    RefreshRect(0, GetTrackY(t) + int(42 * m.scale), m.headerWidth, m.header18);
}

void TrackView::StepTrackBorder(const wxPoint& point, int dy, int modifiers)
{
    const Metrics& m = s_metrics;
    const int rulerBottom = GetRulerBottom();
    const int d = m_gesture.pressPoint.y + dy >= rulerBottom ? dy : std::min(m_gesture.pressPoint.y - rulerBottom, 0);
    if (d == 0)
        return;
    if (modifiers & kOption) {
        for (Track* track : *m_tracks)
            track->SetHeight(0);
        SetTrackHeight(m_layout.defaultTrackHeight + d, false);
    } else {
        if (m_gesture.resizeTrack < 0 || m_gesture.resizeTrack >= int(m_tracks->size()))
            return;
        Track* track = (*m_tracks)[size_t(m_gesture.resizeTrack)];
        const int height = std::clamp(GetTrackHeight(track) + d, m.minTrackHeight, 16 * m.minTrackHeight);
        track->SetHeight(int32_t(height / m.scale));
        SetScrollY(m_scrollY, true);
    }
    PaneView::Refresh(false, nullptr);
    m_gesture.pressPoint = point;
    LayoutMeters();
}
