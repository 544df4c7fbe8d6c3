// The drag of regions or of the time selection's material out of the view, in the program's
// element format: the drop lands in another pane or window, or in the view itself; a move takes
// the source out, and the whole drag is one "Drag" step.
#include "TrackView/State/TrackView.h"

#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginCollection.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "Session/Tracks/Clip.h"
#include "Session/Transcription/Transcription.h"
#include "TrackView/State/EngineLockScope.h"
#include "TrackView/Commands/TrackCommand.h"
#include "UI/Visuals/Input/DataObject.h"
#include "UI/Visuals/Input/DataObjectImpl.h"
#include "UI/Visuals/Input/DragDrop.h"

#include <wx/cmdproc.h>
#include <wx/dnd.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

QS_NAME(StartOffsetName, "StartOffset")
QS_NAME(TextName, "Text")

bool InSomeGroup(const RegionGroup::List& groups, const Region* region)
{
    return std::any_of(groups.begin(), groups.end(),
        [region](const N::Ref<RegionGroup>& group) { return group->Contains(region); });
}

} // namespace

// Distance in pixels from the object's start to the press, rounded to the nearest with halves away
// from zero. A difference of 30 at zoom 0.05 gives 1.5 + 0.5, truncated to 2; -30 gives -2, and 0
// gives -0.5, truncated to 0. The clamp comes before the cast because converting a double outside
// int's range is undefined.
int TrackView::DragStartOffset(int64_t pressTime, int64_t objectStart, double zoom)
{
    const int64_t difference = pressTime - objectStart;
    const double pixels = double(difference) * zoom + (difference >= 1 ? 0.5 : -0.5);
    return int(std::clamp(std::trunc(pixels), double(INT_MIN), double(INT_MAX)));
}

// Chooses what to drag, runs the drag to its end, then takes the source out if the result was a
// move. False means that no drag was started, though the capture and scrolling are already given
// up by then; true says only that a drag ran, even if nothing accepted it.
bool TrackView::StartDrag()
{
    if (HasCapture())
        ReleaseMouse();
    // The drag leaves the view: no automatic scrolling follows it.
    if (m_timer1.IsRunning() && m_timer1.GetId() != kVerticalScrollTimer)
        m_timer1.Stop();
    m_gesture.autoScrollStep = 0;
    m_layout.smoothSteps = 0;
    const int t = XToTime(m_gesture.pressPoint.x);
    N::Ref<Region> dragged;
    Region::List sources;
    UString text;
    N::Ref<Clip> block;

    // A press inside the time selection, both marks included, wins over selected regions and drags
    // the material between the marks. This branch leaves sources empty and sets block, which later
    // selects how a move removes the source.
    if (HasTimeSelection() && m_time.markIn <= t && t <= m_time.markOut) {
        ClearRegionSelection(true);
        N::Ref<Clip> clip(new Clip);
        CopySelectionToClip(clip.get(), false);
        if (clip->GetRegions().empty())
            return false;
        // A lone region that fills the clip exactly travels as itself. If it starts later or is
        // shorter, the clip goes instead, so that the empty time around the region is kept.
        Region* only = clip->GetRegions().size() == 1 ? clip->GetRegions().front() : nullptr;
        if (only && only->GetStart() == clip->GetStart() && only->GetLength() == clip->GetLength())
            dragged = N::Ref<Region>::Share(only);
        else
            dragged = N::Ref<Region>::Share(clip.get());
        clip->SetTrack(YToTrack(m_gesture.pressPoint.y));
        text = clip->GetText();
        block = clip;
    } else if (m_selection.empty()) {
        return false;
    } else if (m_selection.size() == 1) {
        Region* region = m_selection.front();
        if (region->IsRecording())
            return false;
        dragged = N::Ref<Region>::Share(region);
        sources.push_back(region);
        if (region->HasTranscription())
            text = TextElement::GetText(region->GetTranscription());
    } else {
        N::Ref<Clip> clip(new Clip);
        // The clip receives clones while sources keeps the originals, which stay in their tracks
        // unless the drag ends as a move. One recording region among the selected ones calls off
        // the whole drag.
        for (Region* region : m_selection) {
            if (region->IsRecording())
                return false;
            sources.push_back(region);
            clip->AddRegion(region->Clone(false));
            if (!clip->IsGrouped() && InSomeGroup(*m_regionGroups, region))
                clip->SetGrouped(true);
        }
        clip->SetTrack(YToTrack(m_gesture.pressPoint.y));
        text = clip->GetText();
        dragged = N::Ref<Region>::Share(clip.get());
    }

    // The step is a member and exists before the drag starts, so that edits made while the drag
    // runs can go into it. For the same reason it is tested for null again afterwards.
    delete m_dragStep;
    m_dragStep = new TrackCommand(this, _("Drag"));
    m_dragStep->SetRange(m_time.markIn, m_time.markOut, m_time.allSelected ? -1 : m_time.currentTrack,
        m_time.trackFlags.empty() ? nullptr : m_time.trackFlags.data());
    m_time.pendingDeselect = -1;
    m_gesture.dragMode = 0;

    N::Ref<N::Collection> collection(new N::Collection);
    collection->Add(dragged.get());
    // Tells the receiver how far into the object the press was, so the drop can be placed relative
    // to the pointer.
    const N::Property offset(DragStartOffset(t, dragged->GetStart(), m_layout.zoom));
    collection->SetValue(StartOffsetName(), &offset);
    N::Ref<DataObject> data(new DataObject(collection.get()));
    if (!text.IsEmpty()) {
        const N::Property value(text);
        data->SetValue(TextName(), &value);
    }
    // The sources stay alive for the drag even if a drop elsewhere changes the session.
    std::vector<N::Ref<Region>> held;
    for (Region* region : sources)
        held.push_back(N::Ref<Region>::Share(region));

    m_dragOut = true;
    const int result = DragDrop::DoDragDrop(nullptr, data.get(), DragDropEffects::kMoveOrCopy);
    m_dragOut = false;
    data = N::Ref<DataObject>();
    collection = N::Ref<N::Collection>();

    // Time-selection material is removed as a span on its tracks, not region by region, since the
    // marks may cut through regions.
    if (result == DragDropEffects::kMove && m_dragStep && block) {
        const int start = block->GetStart(), length = block->GetLength();
        const std::vector<uint8_t>& flags = block->GetTrackFlags();
        // Without track flags and in mode 0 the block covers its own track only. Otherwise the
        // flagged tracks are cut, or every track when the mode is not 0, but never a master track.
        // With flags 1, 0, 1 and five tracks in mode 0, tracks 2 and 0 are cut; tracks 3 and 4 lie
        // past the flags and are left alone.
        if (flags.empty() && block->GetMode() == 0) {
            EditSpan(m_dragStep, block->GetTrack(), start, length, length, false, true);
        } else {
            for (int track = int(m_tracks->size()) - 1; track >= 0; --track) {
                const bool flagged = block->GetMode() != 0 || (size_t(track) < flags.size() && flags[size_t(track)]);
                if (flagged && !(*m_tracks)[size_t(track)]->IsMaster())
                    EditSpan(m_dragStep, track, start, length, length, false, true);
            }
        }
    } else if (result == DragDropEffects::kMove && m_dragStep) {
        // Each region is looked up in its track again, because the drop may have changed the
        // session; one that is no longer there is skipped. The engine lock covers just the erase,
        // and held keeps the region alive past the Release at the end.
        for (Region* region : sources) {
            if (region->GetTrack() < 0 || region->GetTrack() >= int(m_tracks->size()))
                continue;
            Track* track = (*m_tracks)[size_t(region->GetTrack())];
            auto at = std::find(track->begin(), track->end(), region);
            if (at == track->end())
                continue;
            {
                EngineLockScope lock;
                track->erase(at);
            }
            ForgetRegion(region);
            RegionChanged(region);
            m_dragStep->RemoveRegion(region);
            region->Release();
        }
    } else if (result == DragDropEffects::kNone) {
        delete m_dragStep;
        m_dragStep = nullptr;
    }
    PaneView::Refresh(false, nullptr);
    // Store records the step without running it, as the edits are already made, and the command
    // processor then owns it. Clearing the pointer below keeps the next drag from deleting a
    // stored step.
    if (m_dragStep && m_dragStep->HasChanged())
        GetCommandProcessor(true)->Store(m_dragStep);
    else
        delete m_dragStep;
    m_dragStep = nullptr;
    m_gesture.pressedRegion = nullptr;
    m_gesture.dragMode = 0;
    UpdateSessionLength();
    return true;
}

// ---------------------------------------------------------------------------------------------
// An effect dragged between the slots of the effects panel

bool TrackView::DropEffectInSlot(PluginCollection* chain, Plugin* dragged, int from, int to, bool copy)
{
    // Puts the dragged effect, or a copy of it, in slot to and shifts the effects in the way
    // towards slot from. All checks that can fail come before the first change, so false means an
    // unchanged chain.
    if (!chain || !dragged || to < 0 || to >= kEffectSlots || to == from)
        return false;
    // The direction from the drop slot to the source: 1 when the effect is dragged to a lower
    // slot, -1 when to a higher one.
    const int step = to < from ? 1 : -1;
    if (copy && GetSlotEffect(chain, to)) {
        // A copy needs an empty slot between the drop slot and the source; without one the
        // chain stays as it is (two effects never share a slot).
        bool room = false;
        for (int k = to + step; k != from && k >= 0 && k < kEffectSlots && !room; k += step)
            room = GetSlotEffect(chain, k) == nullptr;
        if (!room)
            return false;
    }
    // The copy is made first, so that a copy that cannot run leaves the chain alone.
    N::Ref<Plugin> clone;
    if (copy) {
        N::Ref<N::Element> copied(N::Element::Clone(dragged));
        clone = N::Ref<Plugin>::Share(dynamic_cast<Plugin*>(copied.get()));
        if (!clone || !clone->Instantiate(false) || !clone->Init(false))
            return false;
    }
    // The effects from the drop slot towards the source move one slot towards it, up to the
    // first empty slot or the dragged effect.
    Plugin* p = GetSlotEffect(chain, to);
    // With A, B, C in slots 0 to 2 and C moved to 0, A goes to 1 and B to 2, and the loop stops at
    // C, which then takes 0. The occupant q is read before p receives its slot number, otherwise
    // two effects would answer to the same slot. An empty drop slot gives a null p and nothing
    // shifts.
    for (int k = to + step; p && p != dragged && k >= 0 && k < kEffectSlots; k += step) {
        Plugin* q = GetSlotEffect(chain, k);
        const N::Property id { int32_t(k) };
        p->SetValue(UString("Id"), &id);
        p = q;
    }
    const N::Property id { int32_t(to) };
    if (!copy) {
        dragged->SetValue(UString("Id"), &id);
        return true;
    }
    chain->Add(clone.get());
    clone->SetValue(UString("Id"), &id);
    return true;
}

void TrackView::DragEffect()
{
    // The drop slot starts as the source slot, so a drag that never sets another one ends in
    // DropEffectInSlot's to == from case and changes nothing.
    const int from = m_panel.effectMenuSlot;
    m_panel.dropSlot = from;
    m_panel.dragSlot = from;
    RefreshRect(m_panel.effectsRect.x, m_panel.effectsRect.y, m_panel.effectsRect.width, m_panel.effectsRect.height);
    // This reference keeps the effect alive while the drag runs, whatever happens to the chain
    // meanwhile.
    N::Ref<Plugin> dragged = N::Ref<Plugin>::Share(m_panel.pluginDrag);
    wxDragResult result = wxDragNone;
    {
        DummyDataObject data(TransferTokens::PluginFormat());
        if (GetDragDropHooks().RunDrag) {
            result = GetDragDropHooks().RunDrag(data, this, wxDrag_DefaultMove);
        } else {
            wxDropSource source(data, this);
            result = source.DoDragDrop(wxDrag_DefaultMove);
        }
    }
    const int to = m_panel.dropSlot;
    // The track is looked up after the drag, with its index checked against the current list,
    // since tracks may have changed while it ran.
    Track* track = m_panel.effectsTrack >= 0 && m_panel.effectsTrack < int(m_tracks->size()) ? (*m_tracks)[size_t(m_panel.effectsTrack)]
                                                                                  : nullptr;
    if (result != wxDragNone && dragged && track)
        DropEffectInSlot(track->GetEffects(), dragged.get(), from, to, result == wxDragCopy);
    // Reset after every outcome, a cancelled drag included, and before the repaint, so that the
    // panel no longer shows a drag in progress.
    m_panel.dropSlot = -1;
    m_panel.dragSlot = -1;
    m_panel.pluginDrag = nullptr;
    RefreshRect(m_panel.effectsRect.x, m_panel.effectsRect.y, m_panel.effectsRect.width, m_panel.effectsRect.height);
}
