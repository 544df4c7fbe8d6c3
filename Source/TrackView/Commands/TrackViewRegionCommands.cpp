// The menu commands that edit regions themselves: Split, Duplicate and Mute (handed to the
// placement operations), Top and Tail (the part before or after the play position goes), Fade
// (fade in, fade out, cross-fade and a 30 dB slope over a run of regions), Bump and Duck (a gain
// segment inside a region), the Reverse, Tape and Stretch toggles, Apply Colour, Properties,
// Rename and the end of every in-place rename, with the update-UI rules that enable them. Each command that changes regions
// records them in one step, stored only when something changed; the toggles make no step.
#include "TrackView/State/TrackView.h"

#include "AudioFiles/Markers/Markers.h"
#include "Session/Tracks/Clip.h"
#include "Session/Tracks/VRegion.h"
#include "TrackView/State/EngineLockScope.h"
#include "TrackView/Commands/TrackCommand.h"
#include "TrackView/Commands/TrackViewDialogs.h"

#include <wx/cmdproc.h>
#include <wx/utils.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

int ClampInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// Drops the fraction toward zero, so 2.7 gives 2 and -2.7 gives -2. The clamp has to come before
// the cast, because converting a double outside the int range is undefined.
int TruncInt(double v) { return int(std::clamp(std::trunc(v), double(INT_MIN), double(INT_MAX))); }

// Null when the region has no envelope or an empty one. The pointer is borrowed from the envelope
// and must not be used once its points are removed.
const Fade* FirstPoint(const Region* region)
{
    const Region::FadeList* envelope = region->GetEnvelope();
    return envelope && !envelope->empty() ? envelope->front().get() : nullptr;
}

const Fade* LastPoint(const Region* region)
{
    const Region::FadeList* envelope = region->GetEnvelope();
    return envelope && !envelope->empty() ? envelope->back().get() : nullptr;
}

// Takes the step over in either case, so the caller must not use it as its own afterwards. Null is
// allowed, for commands that never got to make a step.
void StoreOrDelete(wxCommandProcessor* history, TrackView::TrackCommand* step)
{
    if (!step)
        return;
    if (step->HasChanged())
        history->Store(step);
    else
        delete step;
}

} // namespace

TrackViewDialogHooks& GetTrackViewDialogHooks()
{
    // One set of hooks for the whole program, made at the first call. A hook may be unset, so
    // callers test it first, as OnProperties does.
    static TrackViewDialogHooks hooks;
    return hooks;
}

// The gain change in dB that Bump adds, starting at 9. It is shared by all views and handed out by
// reference, so that LearnBumpDuckAmount can overwrite it.
double& TrackView::BumpAmount()
{
    static double amount = 9.0;
    return amount;
}

// The counterpart for Duck, negative because the segment gets quieter.
double& TrackView::DuckAmount()
{
    static double amount = -15.0;
    return amount;
}

// ---------------------------------------------------------------------------------------------
// Split, Duplicate and Mute

void TrackView::OnSplit(wxCommandEvent&) { Split(false, wxGetKeyState(WXK_SHIFT), nullptr); }

void TrackView::OnDuplicate(wxCommandEvent&) { Duplicate(); }

void TrackView::OnMute(wxCommandEvent&) { ToggleMute(); }

// Enables Split by a simpler test than the command's own: it looks at the current track, or at all
// tracks when the time selection spans them.
void TrackView::OnUpdateSplit(wxUpdateUIEvent& event)
{
    // A time qualifies when the first track that has a finished region there cuts it inside.
    const bool range = HasTimeSelection();
    const auto qualifies = [&](int time) {
        for (int t = 0; t < int(m_tracks->size()); ++t) {
            if (!(range && m_time.allSelected) && t != m_time.currentTrack)
                continue;
            const Region* region = FindRegionAt(t, time, 0, nullptr);
            if (!region || region->IsRecording())
                continue;
            // The first region found decides, even when the answer is no. Its edges do not count,
            // just as Split does not cut there.
            return region->GetStart() < time && time < region->GetEnd();
        }
        return false;
    };
    // With a time selection, one mark inside a region is enough.
    event.Enable(qualifies(range ? m_time.markIn : m_time.playPosition) || (range && qualifies(m_time.markOut)));
}

void TrackView::OnUpdateDuplicate(wxUpdateUIEvent& event)
{
    // The same two cases that Duplicate handles; a selection of several regions without marks does
    // nothing there.
    event.Enable(HasTimeSelection() || m_selection.size() == 1);
}

void TrackView::OnUpdateMute(wxUpdateUIEvent& event)
{
    // Without selected regions the command works on the marks and the label is left as it is.
    if (m_selection.empty()) {
        event.Enable(HasTimeSelection());
        return;
    }
    event.Enable(true);
    // ToggleMute takes its direction from the same first region, so the label matches what will
    // happen.
    event.SetText(m_selection.front()->IsMuted() ? _("Un&mute\tCtrl+M") : _("&Mute\tCtrl+M"));
}

// ---------------------------------------------------------------------------------------------
// Top and Tail

void TrackView::OnTrimTop(wxCommandEvent&) { TrimAtPlay(true); }

void TrackView::OnTrimTail(wxCommandEvent&) { TrimAtPlay(false); }

// Splits at the play position, takes one piece off and, depending on Shift, closes the gap. Does
// nothing with a time selection, since Split would then cut at the marks, nor on a linked track.
void TrackView::TrimAtPlay(bool top)
{
    if (HasTimeSelection() || GetTrackLink(m_time.currentTrack) || m_time.currentTrack < 0
        || m_time.currentTrack >= int(m_tracks->size()))
        return;
    const int play = m_time.playPosition;
    const bool shift = (m_modifiers & wxMOD_SHIFT) != 0;
    auto* step = new TrackCommand(this, top ? _("Top") : _("Tail"));
    // The split stores a step that changed something; from then on the step is the history's.
    Split(false, !top, step);
    // Without a cut the step still belongs to this method and is deleted. If it did change, the
    // history owns it and it must be left alone.
    if (!step->HasChanged() || m_selection.empty()) {
        if (!step->HasChanged())
            delete step;
        return;
    }
    Region* piece = m_selection.front();
    // The split may have cut several selected tracks: the piece goes from the track holding it.
    const int trackIndex = piece->GetTrack();
    if (trackIndex < 0 || trackIndex >= int(m_tracks->size()))
        return;
    Track* track = (*m_tracks)[size_t(trackIndex)];
    // Needed after the piece has left the track, so it is read first.
    const int length = piece->GetLength();
    if (top)
        step->SetRipple(play, play, false);
    {
        EngineLockScope lock;
        TakeRegionOff(step, track, piece);
    }
    // Top with Shift moves only the remaining right part to where the piece began; later regions
    // stay. For a region from 1000 to 2000 with play at 1300, the piece is 300 long and the right
    // part goes back to 1000.
    if (top && shift) {
        if (!step->GetAddedRegions().empty()) {
            // The right part is the region Split added to the step.
            Region* right = step->GetAddedRegions().front();
            EngineLockScope lock;
            right->SetStart(ClampInt(int64_t(play) - length));
            RegionChanged(right);
        }
    } else if (top || !shift) {
        // Without Shift, later material on the track moves left by the piece's length. Tail with
        // Shift reaches neither branch, so its gap stays open.
        EditSpan(step, trackIndex, play, length, -length, true, false);
    }
    RefreshTrackSpan(trackIndex, TimeToX(play), GetClientSize().x);
    // After Top the play position follows the audio back: from 1300 with a piece of 300 it goes to
    // 1000, the old start of the region.
    if (top)
        LocateTo(ClampInt(int64_t(play) - length), false);
    UpdateSessionLength();
}

// ---------------------------------------------------------------------------------------------
// Fade

void TrackView::OnFade(wxCommandEvent&)
{
    // Passed by reference through the tracks and made by the first one that changes something, so
    // all tracks share one step, named after that first change.
    TrackCommand* step = nullptr;
    for (int t = 0; t < int(m_tracks->size()); ++t) {
        if (!IsTrackSelected(t))
            continue;
        FadeTrack(step, t);
        RefreshTrackSpan(t, s_metrics.headerWidth, GetClientSize().x);
    }
    StoreOrDelete(GetCommandProcessor(true), step);
    UpdateSessionLength();
}

// Picks the kind of fade for one track: a region under the play position or at the marks is faded,
// two regions that meet between the marks are cross-faded, and without any such region the slope
// over a run is tried.
void TrackView::FadeTrack(TrackCommand*& step, int t)
{
    if (!HasTimeSelection()) {
        if (Region* region = FindRegionAt(t, m_time.playPosition, 0, nullptr))
            FadeRegion(step, t, region);
        else
            SlopeTrack(step, t);
        return;
    }
    const int a = m_time.markIn, b = m_time.markOut;
    Region* A = FindRegionAt(t, a, 0, nullptr);
    Region* B = FindRegionAt(t, b, 0, A);
    // When only one mark lies on a region, that region stands for both, and the test below sends
    // it to a plain fade.
    Region* first = A ? A : B;
    Region* second = B ? B : A;
    if (!first) {
        SlopeTrack(step, t);
        return;
    }
    // Two regions with a gap between them cannot cross-fade, so only the first is faded.
    if (first == second || first->GetEnd() < second->GetStart()) {
        FadeRegion(step, t, first);
        return;
    }

    // A cross-fade over the selection, each side as far as its audio reaches.
    if (!step)
        step = new TrackCommand(this, _("Cross-fade"));
    A = first;
    B = second;
    // Where the left region's audio runs out. Start 1000, stretched length 5000 and offset 200
    // give 5800. With marks 5500 and 6000 the region then ends at 5800 with a fade of 300, still
    // starting at mark in.
    const int64_t latestEnd = int64_t(A->GetStart()) + A->GetStretchedLength() - A->GetOffset();
    int64_t newEnd = b, fadeOut = int64_t(b) - a;
    if (newEnd > latestEnd) {
        newEnd = latestEnd;
        fadeOut = latestEnd - a;
    }
    // Recorded before the change, and the same holds for the right region further down.
    step->AddRegion(A, false);
    {
        EngineLockScope lock;
        A->SetFadeOut(ClampInt(std::max<int64_t>(0, fadeOut)));
        A->SetLength(ClampInt(std::max<int64_t>(0, newEnd - A->GetStart())));
    }
    ResolveOverlaps(step, A, false);
    // The overlap may have taken B off the track when A now covers it.
    const Track* track = (*m_tracks)[size_t(t)];
    if (std::find(track->begin(), track->end(), B) != track->end()) {
        // Where the right region's audio begins, read only now because resolving the overlap may
        // have moved its start and offset. Start 5700 and offset 100 give 5600; with marks 5500
        // and 6000 it starts at 5600 with a fade in of 400, complete at mark out.
        const int64_t earliestStart = int64_t(B->GetStart()) - B->GetOffset();
        int64_t newStart = a, fadeIn = int64_t(b) - a;
        if (newStart < earliestStart) {
            newStart = earliestStart;
            fadeIn = int64_t(b) - earliestStart;
        }
        step->AddRegion(B, false);
        // How far the start moves left. The offset shrinks and the length grows by the same
        // amount, so the audio keeps its place in time and the end stays put. Here, from 5700 to
        // 5600, d is 100.
        const int64_t d = B->GetStart() - newStart;
        EngineLockScope lock;
        B->SetOffset(ClampInt(B->GetOffset() - d), true);
        B->SetStart(ClampInt(newStart));
        B->SetLength(ClampInt(B->GetLength() + d));
        B->SetFadeIn(ClampInt(std::clamp<int64_t>(fadeIn, 0, B->GetLength())));
    }
    if (step->HasChanged()) {
        RegionChanged(A);
        RefreshRegion(A);
        if (std::find(track->begin(), track->end(), B) != track->end()) {
            RegionChanged(B);
            RefreshRegion(B);
        }
    }
}

// Sets the fade in or fade out of one region, from the play position or the marks. With marks it
// also trims the region to them on the faded side.
void TrackView::FadeRegion(TrackCommand*& step, int t, Region* R)
{
    const bool range = HasTimeSelection();
    const int a = m_time.markIn, b = m_time.markOut;
    const int64_t rs = R->GetStart(), rl = R->GetLength();
    // The half of the region holding mark in, or the play position, decides between fade in and
    // fade out.
    const int64_t mid = rs + rl / 2;
    bool fadeIn;
    int64_t c;
    if (range) {
        if (a <= mid) {
            // From here c is counted from the region's start. A fade in by marks needs mark out
            // before the middle and no envelope point starting ahead of it; otherwise nothing is
            // done.
            c = int64_t(b) - rs;
            const Fade* firstPoint = FirstPoint(R);
            if (!(b < mid && (!firstPoint || firstPoint->GetStart() >= c)))
                return;
            fadeIn = true;
        } else {
            c = int64_t(a) - rs;
            fadeIn = false;
        }
    } else {
        // In a region of length 1000, a play position 300 in gives a fade in of 300, and one 700
        // in gives a fade out of 300.
        c = int64_t(m_time.playPosition) - rs;
        fadeIn = c < rl / 2;
    }
    // Several selected regions mean a slope over the run, not a fade of this one region.
    if (m_selection.size() >= 2) {
        SlopeTrack(step, t);
        return;
    }

    if (fadeIn) {
        // The fade in ends no later than the first envelope point, so the two do not overlap.
        if (const Fade* firstPoint = FirstPoint(R))
            c = std::min<int64_t>(c, firstPoint->GetStart());
        int64_t s = rs;
        // The region starts at mark in if that lies inside it, and the fade is counted from the
        // new start. For a region from 1000 to 2000 with marks 1100 and 1300, it starts at 1100
        // with a fade in of 200 and length 900.
        if (range) {
            s = std::max<int64_t>(a, rs);
            c = c + rs - s;
        }
        c = std::max<int64_t>(c, 0);
        // A region that already has this fade and start makes no step.
        if (c == R->GetFadeIn() && s == rs)
            return;
        if (!step)
            step = new TrackCommand(this, _("Fade in"));
        step->AddRegion(R, false);
        EngineLockScope lock;
        // The offset moves with the start, so the audio that remains does not shift in time.
        R->SetOffset(ClampInt(R->GetOffset() + (s - rs)), true);
        R->SetStart(ClampInt(s));
        R->SetLength(ClampInt(rl - (s - rs)));
        R->SetFadeIn(ClampInt(std::min<int64_t>(c, R->GetLength())));
        // The fade out gets at most what the fade in leaves, so the fades never cross.
        R->SetFadeOut(ClampInt(std::min<int64_t>(R->GetFadeOut(), R->GetLength() - R->GetFadeIn())));
    } else {
        // The mirror of the fade in: the fade out starts no earlier than the end of the last
        // envelope point.
        if (const Fade* lastPoint = LastPoint(R))
            c = std::max<int64_t>(c, lastPoint->GetEnd());
        // Mark out trims the region when it lies before its end. For 1000 to 2000 with marks 1700
        // and 1900, c is 700 and the length 900, which gives a fade out of 200.
        const int64_t length = range ? std::min<int64_t>(rl, int64_t(b) - rs) : rl;
        // A last envelope point beyond the new end leaves no room for a fade.
        const int64_t fadeOut = std::max<int64_t>(0, length - c);
        if (fadeOut == R->GetFadeOut() && length == rl)
            return;
        if (!step)
            step = new TrackCommand(this, _("Fade out"));
        step->AddRegion(R, false);
        EngineLockScope lock;
        R->SetFadeOut(ClampInt(fadeOut));
        R->SetLength(ClampInt(length));
        R->SetFadeIn(ClampInt(std::min<int64_t>(R->GetFadeIn(), std::max<int64_t>(0, c))));
    }
    RegionChanged(R);
    RefreshRegion(R);
}

// Spreads one 30 dB slope over a run of regions on a track, as one line across region borders. The
// run is what overlaps the time selection, or else the selected regions on this track.
void TrackView::SlopeTrack(TrackCommand*& step, int t)
{
    Region::List run;
    if (HasTimeSelection()) {
        for (Region* region : *(*m_tracks)[size_t(t)])
            if (region->GetStart() < m_time.markOut && region->GetEnd() > m_time.markIn)
                run.push_back(region);
    } else {
        for (Region* region : m_selection)
            if (region->GetTrack() == t)
                run.push_back(region);
    }
    if (run.empty())
        return;
    SortRegionsByStart(run);
    // Needs the run in order of start. Regions may touch or overlap, but one gap makes the whole
    // command do nothing on this track.
    for (size_t i = 1; i < run.size(); ++i)
        if (run[i - 1]->GetEnd() < run[i]->GetStart())
            return;
    const Region* first = run.front();
    const Region* last = run.back();
    const int64_t fs = first->GetStart(), le = last->GetEnd();
    const int64_t mid = fs + (le - fs) / 2;
    // A play position in the first half makes the run fall, one in the second half makes it rise.
    const bool fadeOut = m_time.playPosition <= mid;
    // G is the gain at the loud end: the first region's for a falling slope, and for a rising one
    // the last region's final envelope point, or its own gain if it has none. S0 and E0 bound the
    // slope.
    double G;
    int64_t S0, E0;
    if (fadeOut) {
        G = first->GetGain();
        S0 = fs + first->GetFadeIn();
        E0 = le;
    } else {
        const Fade* point = LastPoint(last);
        G = point ? point->GetGain() : last->GetGain();
        S0 = fs;
        E0 = le - last->GetFadeOut();
    }
    // A run that is all fades has no span to slope over.
    if (E0 - S0 <= 0)
        return;
    // In dB per unit of time. A span of 3000 gives 0.01, so a point 1000 away from the loud end
    // lies 10 dB below G.
    const double slope = 30.0 / double(E0 - S0);
    if (!step)
        step = new TrackCommand(this, fadeOut ? _("Fade out") : _("Fade in"));

    for (size_t i = 0; i < run.size(); ++i) {
        Region* k = run[i];
        const int64_t rs = k->GetStart(), len = k->GetLength();
        const int64_t fi = k->GetFadeIn(), fo = k->GetFadeOut();
        step->AddRegion(k, false);
        EngineLockScope lock;
        // Old points would add to the slope. G was read from them earlier, so they can go now.
        k->RemoveEnvelopeRange(0, int(len));
        // The region at the quiet end gets a fade over all that its other fade leaves, in place of
        // a ramp, so it runs out to silence. In a run of one region that region is the quiet end.
        const bool end = fadeOut ? i + 1 == run.size() : i == 0;
        if (end) {
            if (fadeOut) {
                k->SetGain(false, G - double(rs - S0) * slope);
                k->SetFadeOut(ClampInt(std::max<int64_t>(0, len - fi)));
            } else {
                k->SetGain(false, G - double(E0 - (rs + len)) * slope);
                k->SetFadeIn(ClampInt(std::max<int64_t>(0, len - fo)));
            }
        } else {
            // The gain holds where the region's opening fade is over. In a falling slope with G at
            // 0, S0 at 0 and slope 0.01, a region at 1000 with a fade in of 100 gets -11.
            k->SetGain(false, fadeOut ? G - double(fi + rs - S0) * slope : G - double(E0 - (fi + rs)) * slope);
            // One ramp between the fades: the governing point asked for is the region's end.
            if (Fade* point = k->AddEnvelopePoint(int(fi), int(std::max<int64_t>(0, len - fi - fo)), int(len))) {
                // Points count from their region's start, so the region's start is added to
                // compare them with S0 and E0.
                const int64_t pointEnd = rs + point->GetStart() + point->GetLength();
                point->SetGain(SnapGain(fadeOut ? G - double(pointEnd - S0) * slope : G - double(E0 - pointEnd) * slope));
            }
        }
        RegionChanged(k);
        RefreshRegion(k);
    }
}

// Judges the current track for the most part, by the regions at the marks or the play position.
// Other selected tracks count only when the current one has no region at or between the marks.
void TrackView::OnUpdateFade(wxUpdateUIEvent& event)
{
    const int cur = m_time.currentTrack;
    if (HasTimeSelection()) {
        const int a = m_time.markIn, b = m_time.markOut;
        const Region* X = FindRegionAt(cur, a, 0, nullptr);
        if (!X)
            X = FindRegionAt(cur, b, 0, nullptr);
        if (X) {
            // The marks must reach over exactly one end of the region. For 1000 to 2000, marks 900
            // and 1200 qualify; 1200 and 1500, or 900 and 2100, do not.
            event.Enable((a <= X->GetStart() && b < X->GetEnd()) || (a > X->GetStart() && b >= X->GetEnd()));
            return;
        }
        if (FindRegionAt(cur, a, b - a, nullptr)) {
            event.Enable(true);
            return;
        }
        bool overlaps = false;
        for (int t = 0; t < int(m_tracks->size()) && !overlaps; ++t)
            if (IsTrackSelected(t))
                for (const Region* region : *(*m_tracks)[size_t(t)])
                    overlaps = overlaps || (region->GetStart() < b && region->GetEnd() > a);
        event.Enable(overlaps);
        return;
    }
    const Region* R = FindRegionAt(cur, m_time.playPosition, 0, nullptr);
    // A play position exactly where a fade already ends or begins would leave that fade as it is,
    // so the command is off there unless several regions are selected.
    const bool onEdge = R
        && (int64_t(m_time.playPosition) == int64_t(R->GetStart()) + R->GetFadeIn()
            || int64_t(m_time.playPosition) == R->GetEnd() - R->GetFadeOut());
    event.Enable((R && !onEdge) || m_selection.size() >= 2);
}

// ---------------------------------------------------------------------------------------------
// Bump and Duck

void TrackView::LearnBumpDuckAmount(const Region* clip)
{
    // Takes over the amount from a clip that holds a bumped or ducked region, looking only at the
    // first region of a Clip. Null and an empty clip leave both amounts as they were.
    const Region* region = clip;
    if (const auto* holder = dynamic_cast<const Clip*>(clip))
        region = holder->IsEmpty() ? nullptr : holder->GetFirstRegion();
    if (!region)
        return;
    const Region::FadeList* envelope = region->GetEnvelope();
    // Only an envelope of exactly two points is taken as a single segment; other shapes teach
    // nothing.
    if (!envelope || envelope->size() != 2)
        return;
    const double d = envelope->front()->GetGain() - region->GetGain();
    // The first point's gain relative to the region's decides: -12 becomes the Duck amount, 6 the
    // Bump amount. Exactly 3 still goes to Duck.
    if (d <= 3.0)
        DuckAmount() = d;
    else
        BumpAmount() = d;
}

void TrackView::OnBumpDuck(wxCommandEvent& event)
{
    if (!HasTimeSelection())
        return;
    const int a = m_time.markIn, b = m_time.markOut;
    // Both marks must lie on the same region, since the segment belongs to one envelope.
    Region* R = FindRegionAt(m_time.currentTrack, a, 0, nullptr);
    if (!R || R != FindRegionAt(m_time.currentTrack, b, 0, nullptr))
        return;
    // Learning comes first, so a segment in the view's clip already sets the amount used below.
    LearnBumpDuckAmount(m_clipState.viewClip.get());
    const int64_t rs = R->GetStart();
    // The segment has to lie strictly between the fades; touching one is enough to refuse.
    if (!(a > rs + R->GetFadeIn() && b < R->GetEnd() - R->GetFadeOut()))
        return;
    const bool duck = event.GetId() == 6129;
    auto* step = new TrackCommand(this, duck ? _("&Duck") : _("&Bump"));
    step->AddRegion(R, false);
    {
        EngineLockScope lock;
        // Envelope times count from the region's start. With a region at 1000 and marks 1400 and
        // 1800, the segment is at 400 with length 400, and the governing point is asked for at its
        // middle, 600.
        const int at = int(a - rs), length = b - a;
        if (Fade* point = R->AddEnvelopePoint(at, length, length / 2 + at))
            point->SetGain(SnapGain(point->GetGain() + (duck ? DuckAmount() : BumpAmount())));
    }
    RegionChanged(R);
    RefreshRegion(R);
    StoreOrDelete(GetCommandProcessor(true), step);
}

// ---------------------------------------------------------------------------------------------
// Reverse, Tape and Stretch

void TrackView::ToggleRegionFlag(uint32_t flag)
{
    // One region with the flag is enough to turn it off for all; only when none has it is it
    // turned on. A mixed selection therefore ends up equal after one call.
    const bool any = std::any_of(m_selection.begin(), m_selection.end(), [flag](const Region* r) { return r->HasFlag(flag); });
    for (Region* region : m_selection) {
        {
            EngineLockScope lock;
            region->SetFlags(any ? 0 : flag);
        }
        RefreshRegion(region);
    }
}

void TrackView::OnToggleReverse(wxCommandEvent&) { ToggleRegionFlag(kRegionReverse); }

void TrackView::OnToggleTape(wxCommandEvent&) { ToggleRegionFlag(kRegionTape); }

void TrackView::OnToggleStretch(wxCommandEvent&)
{
    // The test is for 3 or more, though the command sets 4, so a region stretched by 3.5 counts as
    // stretched and goes back to 1.
    const bool stretched
        = std::any_of(m_selection.begin(), m_selection.end(), [](const Region* r) { return r->GetRatio() >= 3.0; });
    const double ratio = stretched ? 1.0 : 4.0;
    for (Region* region : m_selection) {
        // Read before the ratio is set, because offset and length are scaled by new over old. From
        // 1 to 4, offset 200 becomes 800 and length 1000 becomes 4000, so the region still covers
        // the same audio.
        const double old = region->GetRatio();
        // Going back to 1 makes a stretched region shorter, so its old, wider area is marked for
        // redrawing while it still has that length.
        if (ratio == 1.0)
            RefreshRegion(region);
        {
            EngineLockScope lock;
            region->SetRatio(false, ratio);
            region->SetOffset(TruncInt(region->GetOffset() * ratio / old), true);
            region->SetLength(TruncInt(region->GetLength() * ratio / old));
        }
        RegionChanged(region);
        RefreshRegion(region);
    }
    UpdateSessionLength();
}

void TrackView::OnUpdateReverse(wxUpdateUIEvent& event)
{
    event.Enable(!m_selection.empty());
    event.Check(std::any_of(m_selection.begin(), m_selection.end(), [](const Region* r) { return r->HasFlag(kRegionReverse); }));
}

void TrackView::OnUpdateTape(wxUpdateUIEvent& event)
{
    event.Enable(!m_selection.empty());
    event.Check(std::any_of(m_selection.begin(), m_selection.end(), [](const Region* r) { return r->HasFlag(kRegionTape); }));
}

void TrackView::OnUpdateStretch(wxUpdateUIEvent& event)
{
    // Enabled for a single region only, though the command itself loops over the whole selection.
    event.Enable(m_selection.size() == 1);
    event.Check(std::any_of(m_selection.begin(), m_selection.end(), [](const Region* r) { return r->GetRatio() >= 3.0; }));
}

// ---------------------------------------------------------------------------------------------
// Apply Colour and Properties

void TrackView::OnApplyColour(wxCommandEvent& event)
{
    const int colour = event.GetInt();
    TrackCommand* step = nullptr;
    for (Region* region : m_selection) {
        // Regions that already have the colour are passed over, so choosing the same colour again
        // makes no step.
        if (region->GetColour() == colour)
            continue;
        if (!step)
            step = new TrackCommand(this, _("Apply Colour"));
        step->AddRegion(region, false);
        region->SetColour(colour);
        RefreshRegion(region);
    }
    if (step)
        GetCommandProcessor(true)->Store(step);
}

void TrackView::OnProperties(wxCommandEvent&)
{
    auto run = GetTrackViewDialogHooks().RunRegionProperties;
    if (m_selection.empty() || !run)
        return;
    Region::List changed, copies;
    // The dialog gets a copy of the selection, so a change of selection while it is open does not
    // disturb the list it works on.
    const Region::List regions(m_selection);
    if (run(this, this, regions, changed, copies) != wxID_OK) {
        // The two lists come back holding references that this method has to settle, even when the
        // dialog was cancelled.
        for (Region* region : changed)
            region->Release();
        for (Region* copy : copies)
            copy->Release();
        return;
    }
    auto* step = new TrackCommand(this, _("Proper&ties...\tAlt+Enter"));
    // Entries pair up by index: a changed region with its copy. Pairs go to the step; entries
    // without a partner in the longer list are released.
    const size_t count = std::min(changed.size(), copies.size());
    for (size_t i = 0; i < count; ++i)
        step->AddSnapshot(changed[i], copies[i]);
    for (size_t i = count; i < changed.size(); ++i)
        changed[i]->Release();
    for (size_t i = count; i < copies.size(); ++i)
        copies[i]->Release();
    if (count == 0 || !step->HasChanged()) {
        delete step;
        return;
    }
    GetCommandProcessor(true)->Store(step);
    // The step is still used after Store, since the history keeps it.
    for (Region* region : step->GetModifiedRegions()) {
        RegionChanged(region);
        RefreshRegion(region);
    }
}

void TrackView::OnUpdateProperties(wxUpdateUIEvent& event) { event.Enable(!m_selection.empty()); }

// ---------------------------------------------------------------------------------------------
// Rename

void TrackView::OnRename(wxCommandEvent&)
{
    // Decides between renaming and toggling the marker hover state. Zones 0 and -1 with the state
    // off lead to renaming.
    if (!m_gesture.hoverActive && (m_gesture.hoverZone == 0 || m_gesture.hoverZone == -1)) {
        // The region under the pointer becomes the only selected one first, so the rename applies
        // to it and not to an older selection.
        if (m_gesture.hoverZone == 0 && m_gesture.pressedRegion) {
            ClearRegionSelection(true);
            SelectRegion(m_gesture.pressedRegion, true, false, false);
        }
        BeginRegionRename();
        return;
    }
    // A hovered marker follows the play position while the hover state is active.
    if (m_gesture.hoverActive)
        m_gesture.hoverActive = false;
    else if (m_gesture.hoverZone >= 1)
        m_gesture.hoverActive = true;
    else
        return;
    ClearHover(false);
}

void TrackView::OnUpdateRename(wxUpdateUIEvent& event)
{
    // The zone alone is not enough: there must also be a region or a marker that was pressed.
    const bool target = (m_gesture.hoverZone == 0 && m_gesture.pressedRegion) || (m_gesture.hoverZone >= 1 && m_gesture.pressedMarker);
    event.Enable(!m_selection.empty() || m_gesture.hoverActive || target);
}

// Ends every in-place edit; m_inlineEditKind tells what was edited. When it is neither a cue point
// nor a marker, the selection decides: selected regions are renamed, otherwise the current track.
void TrackView::OnInlineEditDone(wxCommandEvent& event)
{
    // A cue point may be left without a name; the other items keep theirs.
    if (m_inlineEditKind == kCuePointEditor) {
        FinishCuePointRename(UString(event.GetString()));
        return;
    }
    // An empty text changes nothing, and Skip lets the event go on to further handlers.
    if (event.GetString().empty()) {
        event.Skip();
        return;
    }
    const UString text(event.GetString());
    if (m_inlineEditKind == kMarkerEditor) {
        Markers* markers = m_markers ? m_markers : Markers::Get();
        // The marker may have gone from the list while the editor was open.
        const auto listed = [markers](const Marker* marker) {
            // Compares pointers only and does not look into the marker, which may no longer exist.
            // The marker must not be used before this test has passed.
            const Marker::List& list = markers->GetList();
            return std::find(list.begin(), list.end(), marker) != list.end();
        };
        if (Marker* marker = m_time.selectedMarker; marker && markers && listed(marker)) {
            marker->SetName(text);
            markers->Move(marker, marker->GetTime());
        }
    } else if (m_selection.empty()) {
        if (m_time.currentTrack >= 0 && m_time.currentTrack < int(m_tracks->size())) {
            // Renaming a track or a marker makes no step; only renamed regions go to the history.
            SetObjectName((*m_tracks)[size_t(m_time.currentTrack)], text);
            RefreshTrackHeader(m_time.currentTrack);
            TranscriptsChanged() = true;
        }
    } else {
        const UString name = text.Trimmed(2);
        TrackCommand* step = nullptr;
        for (Region* region : m_selection) {
            // Confirming an unchanged name makes no step for that region.
            if (region->GetName() == name)
                continue;
            if (!step)
                step = new TrackCommand(this, _("&Rename"));
            auto* virtualRegion = dynamic_cast<VRegion*>(region);
            // Its sub-regions named like it lose their name; they are shared with the snapshot,
            // so the step records them too (before it, so that the step is named after it).
            if (virtualRegion)
                for (Region* part : virtualRegion->GetRegions())
                    if (part->GetName() == virtualRegion->GetName())
                        step->AddRegion(part, false);
            // The old name has to be recorded before it is replaced. The comparison with the
            // sub-regions above depends on the old name too.
            step->AddRegion(region, false);
            if (virtualRegion)
                virtualRegion->SetName(name);
            else
                SetObjectName(region, name);
            RefreshRegion(region);
        }
        if (step)
            GetCommandProcessor(true)->Store(step);
    }
    m_inlineEditKind = 0;
}
