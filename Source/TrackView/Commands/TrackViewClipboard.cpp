// The clipboard commands of the track view: Cut (three forms), Copy, Clear, Paste, Insert,
// Replace and the clip library's Paste Clip and Insert Clip, the update rules that enable them,
// and the view clip's publication on the system clipboard.
//
// The view clip is the view's own clipboard. Copy fills it with copies of the selected
// material; Cut moves the material into it; publishing makes it the process clipboard object
// and offers it to the desktop in the private clip format (an opaque token that only this
// process can resolve) beside its transcript as plain text. Every command that changes the
// session is one step of the view's history, stored without being run again.
#include "TrackView/State/TrackView.h"

#include "Engine/Transport/TransportGlobals.h"
#include "Platform/ClipboardChangeCount.h"
#include "Session/Tracks/VRegion.h"
#include "TrackView/State/EngineLockScope.h"
#include "TrackView/Import/MusicItemText.h"
#include "TrackView/Commands/TrackCommand.h"
#include "UI/Visuals/Input/DataObject.h"
#include "UI/Visuals/Input/DataObjectImpl.h"

#include <wx/clipbrd.h>
#include <wx/cmdproc.h>

#include <algorithm>
#include <climits>
#include <unordered_set>

namespace {

// OnCut serves the three cut ids and tells them apart by the event's id; kCutId is the form that
// pulls later material back over the gap.
enum : int {
    kCutId = 5031,
    kCopyId = 5032,
    kPasteId = 5033,
    kClearId = 5038,
    kReplaceId = 5039,
    kInsertId = 6125,
    kCutKeepId = 6139,  // later material stays where it is
    kCutMirrorId = 6140, // earlier material moves later instead
    kPasteClipId = 6499,
    kInsertClipId = 6500,
};

// Positions are added and subtracted in 64 bits, where two int values cannot overflow, and come
// back to int here. A result out of range sticks at the limit instead of wrapping: INT_MAX + 10
// gives INT_MAX.
int ClampInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// Moves and appended copies leave a track's list out of order, so the edits call this once they
// are done with a track. The sort is stable: regions with equal starts keep their order.
void SortByStart(Track* track)
{
    std::stable_sort(track->begin(), track->end(), [](const Region* a, const Region* b) {
        return a->GetStart() < b->GetStart();
    });
}

// The first region group of the list that holds the region.
RegionGroup* GroupOf(const RegionGroup::List& groups, const Region* region)
{
    // Null entries in the list are skipped. Callers use the result both as a plain test and to
    // reach the group's other members.
    for (const auto& group : groups)
        if (group && group->Contains(region))
            return group.get();
    return nullptr;
}

// The right-hand part of a region from `from` on, starting at `at`: fade-in 0, the audio and the
// envelope moved along, the fade-out cut to the new length.
void MakeRemainder(Region* region, int64_t rs, int64_t re, int64_t from, int64_t at)
{
    // rs and re are the bounds from before the change, because the region's own getters change as
    // the setters run. A region 100-500 with fade-out 80, cut with from 450 and at 300, gets its
    // offset raised by 350, start 300, length 50 and fade-out 50.
    region->SetFadeIn(0);
    region->SetOffset(ClampInt(int64_t(region->GetOffset()) + (from - rs)), true);
    region->SetStart(ClampInt(at));
    region->SetLength(ClampInt(re - from));
    // Must follow SetLength, since the limit is the new length.
    region->SetFadeOut(std::min(region->GetFadeOut(), region->GetLength()));
}

// The left-hand part of a region, up to `to`: fade-out 0, the fade-in cut to the new length.
void MakeHead(Region* region, int64_t rs, int64_t to)
{
    // The start stays as it is. A region 100-500 with fade-in 150 and to 200 gets length 100, and
    // its fade-in shrinks to 100.
    region->SetFadeOut(0);
    region->SetLength(ClampInt(to - rs));
    region->SetFadeIn(std::min(region->GetFadeIn(), region->GetLength()));
}

} // namespace

// Empties the clip in place and keeps the object, since OnPaste recognises the view's own clip on
// the process clipboard by its pointer.
void TrackView::EmptyViewClip()
{
    // The clip's own groups name regions the clear releases: they go too.
    m_clipState.viewClip->Clear();
    m_clipState.viewClip->GetGroups().clear();
}

// Removes the span S to E from a region that overlaps it but does not lie wholly inside. The part
// after E goes to restStart, the part before S to headStart. With region 100-500, S 200, E 300,
// restStart 200 and headStart 100, the region becomes 100-200 and a copy covers 200-400 with the
// audio from 300 on.
void TrackView::SplitAround(TrackCommand* step, Track* track, Region* region, int64_t S, int64_t E, int64_t restStart,
    int64_t headStart)
{
    // Read once up front: both branches need the old bounds, and the first may already have
    // changed the region.
    const int64_t rs = region->GetStart(), re = region->GetEnd();
    if (re > E) {
        // With nothing left before S, the region itself becomes the remainder and keeps its
        // identity. Otherwise a copy does, and it has to be made before MakeHead shortens the
        // original below.
        Region* rest = region;
        if (S <= rs)
            step->AddRegion(region);
        else
            rest = AppendCopy(step, track, region);
        MakeRemainder(rest, rs, re, E, restStart);
        RegionChanged(rest);
    }
    if (rs < S) {
        step->AddRegion(region);
        MakeHead(region, rs, S);
        // Differs from rs just for the mirrored cut, which moves the head later by the length of
        // the cut.
        if (headStart != rs)
            region->SetStart(ClampInt(headStart));
        RegionChanged(region);
    }
}

// ---------------------------------------------------------------------------------------------
// Filling a clip from the selection

void TrackView::CopySelectionToClip(Clip* clip, bool keepSpan)
{
    if (!clip)
        return;
    const int count = int(m_tracks->size());
    // A time selection wins over selected regions; those are copied only when there is no time
    // selection.
    if (HasTimeSelection()) {
        const int64_t mi = m_time.markIn, mo = m_time.markOut;
        clip->SetSpan(keepSpan ? m_time.markIn : -1, keepSpan ? m_time.markOut : -1, m_time.currentTrack,
            m_time.allSelected && !m_time.allSelected2 ? 1 : 0);
        if (!m_time.trackFlags.empty())
            CopyTrackFlags(clip->GetTrackFlags(), m_time.trackFlags);
        for (int t = 0; t < count; ++t) {
            // Per-track flags, when present, decide alone and need one entry per track. Without
            // them, either all tracks take part or just the current one.
            const bool affected = !m_time.trackFlags.empty() ? m_time.trackFlags[size_t(t)] != 0
                                                        : m_time.allSelected || t == m_time.currentTrack;
            if (!affected)
                continue;
            for (Region* region : *(*m_tracks)[size_t(t)]) {
                const int64_t rs = region->GetStart(), re = region->GetEnd();
                // Regions that merely touch the range, ending at the in mark or starting at the
                // out mark, are left out.
                if (rs >= mo || re <= mi)
                    continue;
                if (!clip->IsGrouped() && GroupOf(*m_regionGroups, region))
                    clip->SetGrouped(true);
                Region* copy = region->Clone(false);
                // Holds the end after the right-hand trim, so the left-hand trim measures from the
                // right place. For region 100-500 and marks 200-300, the first trim gives length
                // 200 and e 300; the second gives offset +100, length 300 - 200 = 100 and start
                // 200.
                int64_t e = re;
                if (re > mo) {
                    copy->SetLength(ClampInt(mo - rs));
                    copy->SetFadeOut(0);
                    e = mo;
                }
                if (rs < mi) {
                    copy->SetFadeIn(0);
                    copy->SetOffset(ClampInt(int64_t(copy->GetOffset()) + (mi - rs)), true);
                    copy->SetLength(ClampInt(e - mi));
                    copy->SetStart(ClampInt(mi));
                }
                clip->AddRegion(copy);
            }
        }
        if (GetTrackLink(m_time.currentTrack))
            clip->SetTrack(m_time.currentTrack);
        return;
    }

    clip->SetSpan(-1, -1, m_time.currentTrack, m_time.allSelected ? 1 : 0);
    // A group is copied whole at its first selected member, so this set keeps the later members
    // from being copied again when the loop reaches them.
    std::unordered_set<const Region*> copied;
    for (Region* region : m_selection) {
        if (copied.count(region))
            continue;
        RegionGroup* group = GroupOf(*m_regionGroups, region);
        if (!group) {
            copied.insert(region);
            clip->AddRegion(region->Clone(false));
            continue;
        }
        clip->SetGrouped(true);
        N::Ref<RegionGroup> rebuilt(new RegionGroup);
        for (Region* member : group->GetRegions()) {
            // Members outside the selection are not copied, so the rebuilt group can be smaller
            // than the original.
            if (std::find(m_selection.begin(), m_selection.end(), member) == m_selection.end())
                continue;
            copied.insert(member);
            Region* copy = member->Clone(false);
            clip->AddRegion(copy);
            // The new group must name the copies, not the session's regions, so that the clip
            // stands on its own.
            rebuilt->GetRegions().push_back(copy);
        }
        // One member makes no group: if a single region of a group was selected, its copy goes
        // into the clip ungrouped, though the clip is still marked as grouped.
        if (rebuilt->GetRegions().size() >= 2)
            clip->GetGroups().push_back(rebuilt);
    }
}

// ---------------------------------------------------------------------------------------------
// Publishing

void TrackView::PublishClip()
{
    // With nothing to offer, both clipboards keep what they hold.
    if (m_clipState.viewClip->IsEmpty())
        return;
    DataObject::ClearClipboard();
    const UString text = m_clipState.viewClip->GetText();
    // If the system clipboard is in use or does not open, this part is skipped and the process
    // clipboard below is still set, so pasting inside the program does not depend on it.
    if (wxTheClipboard && !wxTheClipboard->IsOpened() && wxTheClipboard->Open()) {
        // The desktop gets the private format (a token this process resolves to the clip) and
        // the transcript as plain text for other programs.
        auto* offered = new wxDataObjectComposite;
        offered->Add(new RegionDataObject(m_clipState.viewClip.get(), true), true);
        if (!text.IsEmpty())
            offered->Add(new wxTextDataObject(text.ToWxString()));
        // The composite owns the objects added to it, and the clipboard takes over the composite,
        // so nothing is deleted here.
        wxTheClipboard->SetData(offered);
        wxTheClipboard->Close();
        ClipboardChangeCount::NoteOwnChange();
    }
    N::Ref<DataObject> data(new DataObject(static_cast<N::Element*>(m_clipState.viewClip.get())));
    if (!text.IsEmpty()) {
        N::Property value(text);
        data->SetValue(UString("Text"), &value);
    }
    DataObject::SetClipboard(data.get());
}

// ---------------------------------------------------------------------------------------------
// Cut, Copy and Clear

void TrackView::OnCut(wxCommandEvent& event)
{
    const int id = event.GetId();
    // The step ends in one of two ways: the command processor takes it over through Store, or it
    // is deleted at the end because nothing changed.
    auto* step = new TrackCommand(this, _("Cu&t\tCtrl+X"));
    EmptyViewClip();
    m_clipState.levelOnPaste = false;
    m_time.timeSelectionChanged = false;
    Clip* clip = m_clipState.viewClip.get();
    const int count = int(m_tracks->size());
    // A cut of a time selection is always a step: undo gives the marks back.
    bool timeMode = false;

    if (HasTimeSelection()) {
        // Example with marks 200-300 and a region 100-500: the plain cut leaves 100-200 and
        // 200-400 and moves a region at 600 to 500. The mirrored cut leaves 200-300 and 300-500
        // and moves a region at 50 to 150.
        const int64_t S = m_time.markIn, E = m_time.markOut, L = E - S;
        const int64_t T = id == kCutMirrorId ? E : S;
        // Has to come before the marks are cleared below, or undo would have no range to return
        // to.
        step->SetRange(m_time.markIn, m_time.markOut, m_time.allSelected ? -1 : m_time.currentTrack,
            m_time.trackFlags.empty() ? nullptr : m_time.trackFlags.data());
        ScrollToTime(m_time.markIn, false, false);
        clip->SetSpan(m_time.markIn, m_time.markOut, m_time.currentTrack, m_time.allSelected ? 1 : 0);
        if (!m_time.trackFlags.empty())
            CopyTrackFlags(clip->GetTrackFlags(), m_time.trackFlags);
        {
            EngineLockScope lock;
            for (int t = 0; t < count; ++t) {
                if (!IsTrackSelected(t))
                    continue;
                Track* track = (*m_tracks)[size_t(t)];
                // Walked from the end by index: a region taken off shifts just those already
                // visited, and copies appended by a split lie behind the index. The check below
                // covers a list that shrank by more than one. Sorting waits until the loop is
                // over, as it would move regions under the index.
                for (size_t i = track->size(); i-- > 0;) {
                    if (i >= track->size())
                        continue;
                    Region* r = (*track)[i];
                    const int64_t rs = r->GetStart(), re = r->GetEnd();
                    if (rs >= E) {
                        if (id == kCutId) {
                            step->AddRegion(r);
                            r->SetStart(ClampInt(rs - L));
                            RegionChanged(r);
                        }
                    } else if (re <= S) {
                        if (id == kCutMirrorId) {
                            step->AddRegion(r);
                            r->SetStart(ClampInt(rs + L));
                            RegionChanged(r);
                        }
                    } else if (S <= rs && re <= E) {
                        // The clip keeps a copy: an undo puts the region itself back, and later
                        // edits of it must not change what was cut.
                        clip->AddRegion(r->Clone(false));
                        TakeRegionOff(step, track, r);
                    } else {
                        // Cloned before SplitAround trims the region, since the piece needs the
                        // audio that the split removes.
                        Region* piece = r->Clone(false);
                        SplitAround(step, track, r, S, E, T, id == kCutMirrorId ? rs + L : rs);
                        if (re > E) {
                            piece->SetFadeOut(0);
                            piece->SetLength(ClampInt(E - rs));
                        }
                        if (rs < S) {
                            // The piece lies at the start of the clip's span, whatever moves on
                            // the track.
                            piece->SetFadeIn(0);
                            piece->SetOffset(ClampInt(int64_t(piece->GetOffset()) + (S - rs)), true);
                            // Replaces the length set above, which was counted from rs. For region
                            // 100-500 and span 200-300 the length goes from 200 to min(500, 300) -
                            // 200 = 100.
                            piece->SetLength(ClampInt(std::min(re, E) - S));
                            piece->SetStart(ClampInt(S));
                        }
                        clip->AddRegion(piece);
                    }
                }
                SortByStart(track);
            }
        }
        // Markers belong to the whole session, so they move only when the cut covers all tracks.
        if (m_time.allSelected && m_markers) {
            m_markers->Ripple(m_time.markIn, m_time.markOut, true, id == kCutMirrorId, step->GetRemovedMarkers());
            step->SetRipple(m_time.markOut, m_time.markIn, id == kCutMirrorId);
        }
        LocateTo(ClampInt(id == kCutMirrorId ? E : S), false);
        // The ripple may have moved the selected marker into the step's removed list, so the view
        // drops its pointer.
        m_time.selectedMarker = nullptr;
        SetMarkIn(-1);
        SetMarkOut(-1);
        timeMode = true;
    } else if (!m_selection.empty()) {
        // A sorted copy, walked from the latest region to the earliest. Closing a gap then moves
        // material behind it and leaves the earlier selected regions where they are.
        Region::List walked(m_selection.begin(), m_selection.end());
        SortRegionsByStart(walked);
        // The transport target is worked out here across all removed regions, and the transport is
        // moved at most once, after the lock is released.
        int64_t C = m_time.playPosition;
        bool groupTested = false;
        {
            EngineLockScope lock;
            for (auto at = walked.rbegin(); at != walked.rend(); ++at) {
                Region* x = *at;
                const int trackIndex = x->GetTrack();
                if (trackIndex < 0 || trackIndex >= count)
                    continue;
                Track* track = (*m_tracks)[size_t(trackIndex)];
                // A region that is no longer on its track is passed over.
                if (std::find(track->begin(), track->end(), x) == track->end())
                    continue;
                if (!groupTested && GroupOf(*m_regionGroups, x)) {
                    clip->SetGrouped(true);
                    groupTested = true;
                }
                // Read in each round, because an earlier round may have moved this region, and
                // before it is taken off the track.
                const int64_t S = x->GetStart(), L = x->GetLength(), E = x->GetEnd();
                clip->AddRegion(x->Clone(false));
                TakeRegionOff(step, track, x);
                SortByStart(track);
                // Carries the overlap that neighbours had with the removed region, so later
                // material moves by less than L. Plain cut of 200-300: a region 100-220 gives c =
                // 20; a region 290-400 with fade-in 5 gives c = 15 + 10 = 25 and goes to 290 + 25
                // - 100 = 215; a region at 500 goes to 425, keeping its distance of 210.
                int64_t c = 0;
                for (size_t i = 0; i < track->size(); ++i) {
                    Region* o = (*track)[i];
                    const int64_t os = o->GetStart(), oe = o->GetEnd();
                    int64_t to = os;
                    if (oe < S) {
                        if (id == kCutMirrorId)
                            to = os + L;
                    } else if (os < S) {
                        c = oe - S;
                        if (id == kCutMirrorId)
                            to = os + L;
                    } else if (os <= E && E < oe) {
                        c = std::max<int64_t>(c - o->GetFadeIn(), 0) + (E - os);
                        if (id != kCutMirrorId)
                            to = os + c - L;
                    } else if (id == kCutId) {
                        to = os + c - L;
                    }
                    // A region that lay wholly under the removed one could land before time 0.
                    to = std::max<int64_t>(to, 0);
                    // Regions that stay put are not recorded, which keeps needless snapshots out
                    // of the step.
                    if (to != os) {
                        step->AddRegion(o);
                        o->SetStart(ClampInt(to));
                        RegionChanged(o);
                    }
                }
                // A transport position inside the removed region goes to the edge where the
                // material now meets: with 200-300 removed and the position at 250, that is 200,
                // or 300 for the mirrored cut.
                if (S < C && C <= E)
                    C = id == kCutMirrorId ? E : S;
            }
        }
        if (C != m_time.playPosition)
            LocateTo(ClampInt(C), false);
        ClearRegionSelection(true);
    }

    if (timeMode || step->HasChanged())
        GetCommandProcessor(true)->Store(step);
    else
        delete step;
    PublishClip();
    Layout();
    UpdateSessionLength();
    PaneView::Refresh(false, nullptr);
}

// Copy leaves the session unchanged, so it makes no undo step.
void TrackView::OnCopy(wxCommandEvent&)
{
    EmptyViewClip();
    m_clipState.levelOnPaste = false;
    m_time.timeSelectionChanged = false;
    CopySelectionToClip(m_clipState.viewClip.get(), true);
    PublishClip();
}

void TrackView::OnClear(wxCommandEvent&)
{
    // Clear leaves the gap open and moves neither later material nor markers. The view clip is not
    // filled or emptied, so what an earlier cut or copy left there stays.
    auto* step = new TrackCommand(this, _("&Clear\tDelete"));
    const int count = int(m_tracks->size());
    if (HasTimeSelection()) {
        const int64_t S = m_time.markIn, E = m_time.markOut;
        ScrollToTime(m_time.markIn, false, false);
        EngineLockScope lock;
        for (int t = 0; t < count; ++t) {
            if (!IsTrackSelected(t))
                continue;
            Track* track = (*m_tracks)[size_t(t)];
            // Copies made here go to the end and start at E: they are not visited again.
            const size_t visited = track->size();
            // n counts the original regions still to be seen. Taking one off lowers n and leaves i
            // alone, because the next region slides into its place: with three regions and the
            // second removed, n becomes 2 and i stays 1.
            for (size_t i = 0, n = visited; i < n && i < track->size();) {
                Region* r = (*track)[i];
                const int64_t rs = r->GetStart(), re = r->GetEnd();
                if (rs >= E || re < S) {
                    ++i;
                    continue;
                }
                if (S <= rs && re <= E) {
                    TakeRegionOff(step, track, r);
                    --n;
                    continue;
                }
                // Both parts stay where they were: a region 100-500 cleared from 200 to 300
                // becomes 100-200 and 300-500.
                SplitAround(step, track, r, S, E, E, rs);
                ++i;
            }
            SortByStart(track);
        }
    } else {
        EngineLockScope lock;
        // A copy, so the loop does not depend on the live selection while regions are taken off
        // their tracks.
        const Region::List selected(m_selection.begin(), m_selection.end());
        for (Region* r : selected) {
            const int t = r->GetTrack();
            if (t < 0 || t >= count)
                continue;
            Track* track = (*m_tracks)[size_t(t)];
            if (std::find(track->begin(), track->end(), r) != track->end())
                TakeRegionOff(step, track, r);
        }
        ClearRegionSelection(true);
    }
    if (step->HasChanged())
        GetCommandProcessor(true)->Store(step);
    else
        delete step;
    PublishClip();
    UpdateSessionLength();
    PaneView::Refresh(false, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Paste, Insert, Replace and the clip library's commands

void TrackView::OnPaste(wxCommandEvent&)
{
    RefreshClipboard();
    if (DataObject* data = DataObject::GetClipboard()) {
        N::Property* value = data->GetValue();
        // When the process clipboard holds the view clip itself there is nothing to fetch, and
        // emptying it first would destroy the very material to be pasted.
        if (value && value != static_cast<N::Property*>(m_clipState.viewClip.get())) {
            if (auto* clip = dynamic_cast<Clip*>(value)) {
                EmptyViewClip();
                *m_clipState.viewClip = *clip;
            } else if (auto* region = dynamic_cast<Region*>(value)) {
                EmptyViewClip();
                Region* copy = region->Clone(dynamic_cast<VRegion*>(region) != nullptr);
                AdoptPoolFiles(copy);
                m_clipState.viewClip->AddRegion(copy);
                // Stays set until the next cut or copy, so repeated pastes and Replace treat the
                // region the same way.
                m_clipState.levelOnPaste = true;
            }
        }
    }
    // Returning before the step is created leaves nothing to clean up.
    if (m_clipState.viewClip->IsEmpty())
        return;
    PlaceClip(new TrackCommand(this, _("&Paste\tCtrl+V")), m_time.currentTrack, m_time.playPosition, m_clipState.viewClip.get(),
        m_clipState.levelOnPaste, false);
}

void TrackView::OnInsert(wxCommandEvent&)
{
    RefreshClipboard();
    if (m_clipState.viewClip->IsEmpty())
        return;
    InsertClip(new TrackCommand(this, _("&Insert\tCtrl+I")), m_time.currentTrack, m_time.playPosition, m_clipState.viewClip.get(), true);
}

void TrackView::OnReplace(wxCommandEvent&)
{
    RefreshClipboard();
    if (m_clipState.viewClip->IsEmpty())
        return;
    // Differs from Paste in the last argument alone, which asks PlaceClip to replace.
    PlaceClip(new TrackCommand(this, _("Repl&ace\tCtrl+Shift+V")), m_time.currentTrack, m_time.playPosition, m_clipState.viewClip.get(),
        m_clipState.levelOnPaste, true);
}

void TrackView::OnClipCommand(wxCommandEvent& event)
{
    auto* clip = static_cast<Region*>(event.GetClientData());
    SetFocus();
    const bool insert = event.GetId() == kInsertClipId;
    auto* step = new TrackCommand(this, insert ? _("&Insert Clip\tShift+Enter") : _("&Paste Clip\tCtrl+Enter"));
    step->SetClip(int(event.GetExtraLong()), clip);
    int track = m_time.currentTrack;
    const int count = int(m_tracks->size());
    // A current track with this flag passes the clip on to the track after it; the last track has
    // none after it and is used as it is.
    if (track >= 0 && track < count - 1 && ((*m_tracks)[size_t(track)]->GetFlags() & 0x1))
        ++track;
    // The library clip stays alive through the placement even when the library lets it go.
    N::Ref<Region> held = N::Ref<Region>::Share(clip);
    // Kept from before the placement, so that playback below starts where the clip was put even if
    // the transport has moved.
    const int position = m_time.playPosition;
    if (insert)
        InsertClip(step, track, position, clip, true);
    else
        PlaceClip(step, track, position, clip, true, false);
    // Playback restarts only when it is already running and the clip is longer than twice the
    // pre-roll: with a pre-roll of 2000, a clip of 4000 does not restart it and one of 4001 does.
    if (clip && m_commandCenter && m_commandCenter->GetState() == CommandCenter::kPlaying
        && int64_t(clip->GetLength()) > 2 * int64_t(PreRollTime())) {
        m_commandCenter->Stop();
        m_commandCenter->PlayFrom(position, ClampInt(int64_t(position) + PreRollTime()),
            ClampInt(int64_t(position) + clip->GetLength()));
    }
}

// ---------------------------------------------------------------------------------------------
// Update rules

void TrackView::OnUpdateEdit(wxUpdateUIEvent& event)
{
    event.Enable(HasTimeSelection() || !m_selection.empty());
}

void TrackView::OnUpdatePaste(wxUpdateUIEvent& event)
{
    const int track = m_time.currentTrack;
    if (track >= 0 && track < int(m_tracks->size()) && !(*m_tracks)[size_t(track)]->IsMaster()) {
        // The view's own clip settles the question without opening the system clipboard.
        if (!m_clipState.viewClip->IsEmpty()) {
            event.Enable(true);
            return;
        }
        const uint64_t changes = ClipboardChangeCount::Get();
        // Update events come often, so the system clipboard is opened only when its change count
        // differs from the one last examined; otherwise the remembered answer serves. The count is
        // stored after a successful open, so a failed attempt is repeated at the next update.
        if (changes != m_clipState.pasteboardCount && wxTheClipboard && !wxTheClipboard->IsOpened()
            && wxTheClipboard->Open()) {
            m_clipState.pasteboardCount = changes;
            m_clipState.pasteboardHasContent = wxTheClipboard->IsSupported(wxDataFormat(wxDF_FILENAME))
                || wxTheClipboard->IsSupported(TransferTokens::ClipFormat())
                || wxTheClipboard->IsSupported(MusicItemText::Format(0))
                || wxTheClipboard->IsSupported(MusicItemText::Format(1));
            wxTheClipboard->Close();
        }
        if (m_clipState.pasteboardHasContent) {
            event.Enable(true);
            return;
        }
    }
    DataObject* data = DataObject::GetClipboard();
    event.Enable(data && data->GetValue());
}

void TrackView::OnUpdateReplace(wxUpdateUIEvent& event)
{
    // A separate event gets the paste rule's answer, so the real event is set just once, at the
    // end.
    wxUpdateUIEvent paste(event.GetId());
    paste.SetEventObject(this);
    OnUpdatePaste(paste);
    const bool pasteRule = paste.GetEnabled();
    const int64_t p = m_time.playPosition;
    // The position may lie up to 100 outside the range: marks 1000-2000 accept 900 to 2100. Cut
    // and Copy reset timeSelectionChanged, so a range left over from before them does not count.
    bool enabled = pasteRule && m_time.timeSelectionChanged && m_time.markOut > 0 && p >= int64_t(m_time.markIn) - 100
        && p <= int64_t(m_time.markOut) + 100;
    // Failing that, exactly one selected region on the current track will do, with the same margin
    // of 100 around it.
    if (!enabled && pasteRule && m_selection.size() == 1) {
        const Region* region = m_selection.front();
        enabled = region->GetTrack() == m_time.currentTrack && p >= int64_t(region->GetStart()) - 100
            && p <= region->GetEnd() + 100;
    }
    event.Enable(enabled);
}
