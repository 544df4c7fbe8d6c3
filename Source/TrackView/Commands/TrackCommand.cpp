// The track view's undo steps: recording an edit, undo and redo by swapping the live regions with
// their snapshots, the step's name, and the steps that add or remove tracks and region groups.
#include "TrackView/Commands/TrackCommand.h"

#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Engine/Analysis/AnalyzeTask.h"
#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/Library/Clipboard.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/VRegion.h"
#include "TrackView/State/EngineLockScope.h"

#include <wx/thread.h>

#include <algorithm>
#include <memory>
#include <climits>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace {

bool ListHas(const Region::List& list, const Region* region)
{
    return std::find(list.begin(), list.end(), region) != list.end();
}

Track* TrackAt(const Session::TrackArray& tracks, int index)
{
    // An index outside the list gives null, so a region whose track number no longer fits is
    // treated as having no track.
    return index >= 0 && index < int(tracks.size()) ? tracks[size_t(index)] : nullptr;
}

// Takes the region out of its track's list; false when its track is gone or does not hold it.
bool TakeOffTrack(const Session::TrackArray& tracks, Region* region)
{
    // The track is found by the number the region holds now, so this has to run before that number
    // changes. References are left alone: the caller releases the one the track held. Callers hold
    // the engine lock.
    Track* track = TrackAt(tracks, region->GetTrack());
    if (!track)
        return false;
    auto at = std::find(track->begin(), track->end(), region);
    if (at == track->end())
        return false;
    track->erase(at);
    return true;
}

bool PutOnTrack(const Session::TrackArray& tracks, Region* region)
{
    Track* track = TrackAt(tracks, region->GetTrack());
    if (!track)
        return false;
    // The region goes to the front of the list whatever its earlier place was, and no check is
    // made for one already there. On true, a caller that adds the region anew must also add the
    // track's reference.
    track->insert(track->begin(), region);
    return true;
}

bool GroupListHas(const RegionGroup::List& groups, const RegionGroup* group)
{
    return std::any_of(groups.begin(), groups.end(), [group](const auto& g) { return g.get() == group; });
}

void DropGroup(RegionGroup::List& groups, const RegionGroup* group)
{
    // This gives up the list's reference, so a caller that still needs the group must hold one of
    // its own, as the steps do in their group lists.
    groups.erase(std::remove_if(groups.begin(), groups.end(), [group](const auto& g) { return g.get() == group; }),
        groups.end());
}

// The earliest start and the latest end of the regions an undo or redo handled.
struct Extent {
    // The limits start out crossed, so an extent that got no region is invalid and the first
    // region added sets both ends.
    int64_t start = INT64_MAX;
    int64_t end = INT64_MIN;
    void Add(const Region* region)
    {
        start = std::min<int64_t>(start, region->GetStart());
        end = std::max<int64_t>(end, region->GetEnd());
    }
    bool IsValid() const { return start <= end; }
};

// One call handed to the UI thread; the caller waits until it ran (or was dropped unrun).
class UiThreadCall : public DispatcherOperation {
public:
    // Shared by the waiting thread and the operation, because either may be the last to let go:
    // the waiter can return while the destructor is still finishing.
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };

    UiThreadCall(std::function<void()> work, std::shared_ptr<State> state)
        : DispatcherOperation(2)
        , m_work(std::move(work))
        , m_state(std::move(state))
    {
    }
    ~UiThreadCall() override
    {
        // Completion is signalled here and not in Invoke, so an operation that is deleted without
        // having run also wakes its waiter. The flag is set under the mutex so that the wake-up
        // cannot be missed.
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->finished = true;
        m_state->done.notify_all();
    }
    void Invoke() override { m_work(); }

private:
    std::function<void()> m_work;
    std::shared_ptr<State> m_state;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Recording an edit

TrackView::TrackCommand::TrackCommand(TrackView* view, const wxString& name)
    : wxCommand(true, StripMenuLabel(name))
    , m_view(view)
{
}

TrackView::TrackCommand::~TrackCommand()
{
    // A take that was undone and is now dropped from the history leaves no file behind, unless
    // the program did not make the file or something else (a clip of the library) still uses it.
    if (m_undone && IsNamed(_("Record")) && !m_added.empty()) {
        // The take is the first added region. It gives up its file before the pool is asked, so
        // that its own use does not count, and the extra reference keeps the file alive meanwhile.
        Region* take = m_added.front();
        if (AudioFile* file = take->GetFile()) {
            N::Ref<AudioFile> held = N::Ref<AudioFile>::Share(file);
            take->SetFile(nullptr);
            if (file->IsCreated() && !Session::GetCurrent()->ReplacePoolFile(file, file, true))
                AudioPool::Get()->DiscardFile(file);
        }
    }
    // Each entry of the four lists owns one reference to its region, apart from the one a track
    // holds while the region is on it.
    for (Region::List* list : { &m_added, &m_modified, &m_snapshots, &m_removed })
        for (Region* region : *list)
            region->Release();
}

bool TrackView::TrackCommand::IsNamed(const wxString& label) const
{
    // Both sides are compared without their menu decoration. Undo, redo and the destructor choose
    // special handling by this name, so the labels they test must stay the same as those the steps
    // are created with.
    return m_commandName == StripMenuLabel(label);
}

bool TrackView::TrackCommand::AddRegion(Region* region, bool cloneFlags)
{
    // A region is recorded once per step. A second call is refused, so the snapshot stays the
    // state before the first change; call this before editing the region.
    if (!region || ListHas(m_modified, region))
        return false;
    region->AddRef();
    // The two lists run in parallel: entry i of the snapshots belongs to entry i of the modified
    // regions, and both must grow and shrink together.
    m_modified.push_back(region);
    m_snapshots.push_back(region->Clone(cloneFlags));
    return true;
}

bool TrackView::TrackCommand::AddSnapshot(Region* region, Region* copy)
{
    // The step takes over the caller's references to both regions. That holds on refusal too,
    // which is why they are released here; the caller must not release them again in either case.
    if (!region || !copy || ListHas(m_modified, region)) {
        if (region)
            region->Release();
        if (copy)
            copy->Release();
        return false;
    }
    m_modified.push_back(region);
    m_snapshots.push_back(copy);
    return true;
}

bool TrackView::TrackCommand::AddNew(Region* region)
{
    if (!region || ListHas(m_added, region))
        return false;
    // This reference belongs to the step and keeps the region alive while undo has it off its
    // track.
    region->AddRef();
    m_added.push_back(region);
    return true;
}

bool TrackView::TrackCommand::RemoveRegion(Region* region)
{
    if (!region || ListHas(m_removed, region))
        return false;
    auto added = std::find(m_added.begin(), m_added.end(), region);
    if (added != m_added.end()) {
        // Made and deleted by the same edit: the step keeps nothing of it, changes included.
        m_added.erase(added);
        auto modified = std::find(m_modified.begin(), m_modified.end(), region);
        if (modified != m_modified.end()) {
            // The index is worked out before anything is erased, because it also finds the
            // matching snapshot. The region loses one reference for each list it leaves.
            const size_t index = size_t(modified - m_modified.begin());
            m_snapshots[index]->Release();
            m_snapshots.erase(m_snapshots.begin() + long(index));
            m_modified.erase(modified);
            region->Release();
        }
        region->Release();
        return false;
    }
    region->AddRef();
    m_removed.push_back(region);
    // The group is held by reference and changed after the loop, since dropping it erases from the
    // very list being searched and could otherwise free it.
    N::Ref<RegionGroup> holder;
    RegionGroup::List& groups = Session::GetCurrent()->GetRegionGroups();
    for (const auto& group : groups)
        if (group && group->Contains(region)) {
            holder = group;
            break;
        }
    if (holder) {
        EngineLockScope lock;
        auto& members = holder->GetRegions();
        members.erase(std::remove(members.begin(), members.end(), region), members.end());
        // A group needs two members. Taking one region out of a pair leaves one, so the group
        // leaves the session's list, though the step keeps it for undo.
        if (members.size() < 2)
            DropGroup(groups, holder.get());
    }
    // Stored even when null, so that entry i here is the group of removed region i.
    m_removedGroups.push_back(std::move(holder));
    return true;
}

void TrackView::TrackCommand::SetRange(int markIn, int markOut, int currentTrack, const uint8_t* trackFlags)
{
    // A negative mark-in means that no range was saved, and undo then leaves the restoring out.
    // The flags, when given, must hold one byte for each track of the view.
    m_savedMarkIn = markIn;
    m_savedMarkOut = markOut;
    m_savedTrack = currentTrack;
    m_savedTrackFlags.clear();
    if (trackFlags)
        m_savedTrackFlags.assign(trackFlags, trackFlags + m_view->m_tracks->size());
}

void TrackView::TrackCommand::AddGroup(RegionGroup* group)
{
    // The reference keeps the group alive while undo has it out of the session's list.
    if (group && !GroupListHas(m_addedGroups, group))
        m_addedGroups.push_back(N::Ref<RegionGroup>::Share(group));
}

Markers* TrackView::TrackCommand::GetRemovedMarkers()
{
    if (!m_removedMarkers) {
        // The first list made in a process is the global one: make sure that one exists first.
        if (!Markers::Get())
            new Markers;
        m_removedMarkers = std::make_unique<Markers>();
    }
    return m_removedMarkers.get();
}

void TrackView::TrackCommand::AddTrackRename(Track* track, const UString& oldName, const UString& newName)
{
    if (track)
        m_renames.push_back({ N::Ref<Track>::Share(track), oldName, newName });
}

void TrackView::TrackCommand::ApplyRenames(bool undo)
{
    if (m_renames.empty())
        return;
    for (size_t n = 0; n < m_renames.size(); ++n) {
        // Undo runs backwards so that repeated renames unwind: a track renamed from A to B and
        // then to C goes back to B and ends at A. Forwards it would end at B.
        const TrackRename& rename = m_renames[undo ? m_renames.size() - 1 - n : n];
        m_view->SetObjectName(rename.track.get(), undo ? rename.oldName : rename.newName);
    }
    m_view->RefreshHeaderStrip();
}

void TrackView::TrackCommand::SetClip(int group, Region* clip)
{
    // Undo and redo skip the clip when the group is negative.
    m_clipGroup = group;
    m_clip = N::Ref<Region>::Share(clip);
}

bool TrackView::TrackCommand::HasChanged() const
{
    // Clip gain and ratio are compared alongside IsEqual, so a step that changed just one of them
    // still counts as a change.
    const auto modifiedDiffers = [this] {
        for (size_t i = 0; i < m_modified.size(); ++i)
            if (!m_modified[i]->IsEqual(*m_snapshots[i]) || m_modified[i]->GetClipGain() != m_snapshots[i]->GetClipGain()
                || m_modified[i]->GetRatio() != m_snapshots[i]->GetRatio())
                return true;
        return false;
    };
    // One region added and one removed is treated as a replacement, which counts as a change when
    // the two differ or a modified region does. Other additions or removals count by themselves.
    if (m_added.size() == 1 && m_removed.size() == 1)
        return !m_added.front()->IsEqual(*m_removed.front()) || modifiedDiffers();
    if (!m_added.empty() || !m_removed.empty())
        return true;
    return modifiedDiffers();
}

wxString TrackView::TrackCommand::GetName() const
{
    // An added region names the step first, then the last modified one, then the first removed
    // one.
    const Region* first = !m_added.empty() ? m_added.front()
        : !m_modified.empty()               ? m_modified.back()
        : !m_removed.empty()                ? m_removed.front()
                                            : nullptr;
    if (!first)
        return m_commandName;
    wxString name = first->GetName().ToWxString();
    // A name of 36 characters or more is cut to 32 plus three dots, 35 in all; one of 35 stays
    // whole.
    if (name.length() >= 36)
        name = name.Left(32) + "...";
    wxString result = m_commandName + ": " + name;
    if (m_added.size() + m_modified.size() + m_removed.size() >= 2)
        result += ", ...";
    return result;
}

// ---------------------------------------------------------------------------------------------
// Undo and redo

void TrackView::TrackCommand::RunOnUiThread(const std::function<void()>& work)
{
    // The caller blocks until the work is over, so the work may use the caller's locals and the
    // step itself. Call it from other threads only: the UI thread would be waiting for itself.
    auto state = std::make_shared<UiThreadCall::State>();
    Dispatcher::Get()->Enqueue(new UiThreadCall(work, state));
    std::unique_lock<std::mutex> lock(state->mutex);
    // The condition is checked before sleeping and after each wake-up, so work that finished early
    // or a stray wake-up does no harm.
    state->done.wait(lock, [&] { return state->finished; });
}

bool TrackView::TrackCommand::Undo()
{
    // From another thread the result is false whatever happened, and the false argument leaves out
    // the scrolling, the session length and the closing repaint.
    if (!wxIsMainThread()) {
        RunOnUiThread([this] { UndoOnUiThread(false); });
        return false;
    }
    return UndoOnUiThread(true);
}

bool TrackView::TrackCommand::Do()
{
    if (!wxIsMainThread()) {
        RunOnUiThread([this] { DoOnUiThread(); });
        // The result of the work is not passed on: from another thread this reports true.
        return true;
    }
    return DoOnUiThread();
}

void TrackView::TrackCommand::SwapWithSnapshot(size_t index)
{
    // The contents are exchanged and not the pointers, so what refers to the live region stays
    // valid. Afterwards the snapshot holds the state just replaced, which is why the same call
    // serves both undo and redo.
    Region* live = m_modified[index];
    Region* snapshot = m_snapshots[index];
    const Session::TrackArray& tracks = *m_view->m_tracks;
    {
        EngineLockScope lock;
        // Off its track by the track it has now, back on by the one the swap gives it.
        const bool moves = snapshot->GetTrack() != live->GetTrack() && TakeOffTrack(tracks, live);
        auto* virtualLive = dynamic_cast<VRegion*>(live);
        auto* virtualSnapshot = dynamic_cast<VRegion*>(snapshot);
        // Virtual regions are swapped as their full type; copying them as plain regions would
        // leave their own part behind.
        if (virtualLive && virtualSnapshot) {
            VRegion copy(*virtualLive);
            *virtualLive = *virtualSnapshot;
            *virtualSnapshot = copy;
        } else {
            Region copy(*live);
            *live = *snapshot;
            *snapshot = copy;
        }
        if (moves)
            PutOnTrack(tracks, live);
    }
    // The view is told after the engine lock has been released.
    m_view->RegionChanged(live);
    m_view->RefreshRegion(live);
}

bool TrackView::TrackCommand::UndoOnUiThread(bool uiThread)
{
    TrackView* view = m_view;
    CommandCenter* hub = view->m_commandCenter;
    const Session::TrackArray& tracks = *view->m_tracks;
    RegionGroup::List& groups = *view->m_regionGroups;
    m_undone = true;

    if (hub) {
        const int32_t state = hub->GetState();
        // The transport is stopped before the take leaves its track, either because this very step
        // is being recorded or because a recording step is undone while nothing plays.
        if ((view->m_recordStep == this && state == CommandCenter::kRecord)
            || (IsNamed(_("Record")) && !(state & CommandCenter::kPlayingBit))) {
            hub->Stop();
            if (!m_added.empty())
                view->LocateTo(m_added.front()->GetStart(), false);
        }
    }
    // Undoing this step also raises the analyser's abort flag.
    if (IsNamed(_("&Auto Level\tCtrl+L")))
        Analyzer::Aborted().store(true);

    Extent extent;
    for (size_t i = m_added.size(); i-- > 0;) {
        Region* region = m_added[i];
        extent.Add(region);
        bool taken;
        {
            // The lock covers just the list change, and the view is updated outside it.
            EngineLockScope lock;
            taken = TakeOffTrack(tracks, region);
        }
        view->ForgetRegion(region);
        // This is the track's reference, given back if the region really was on a track. The
        // step's own keeps the region valid for the call below.
        if (taken)
            region->Release();
        view->RegionChanged(region);
    }

    if (!m_addedGroups.empty()) {
        EngineLockScope lock;
        for (const auto& group : m_addedGroups)
            DropGroup(groups, group.get());
    }

    if (m_clipGroup >= 0 && m_clip)
        Clipboard::Get()->Paste(m_clip.get(), m_clipGroup, -1, false);

    for (size_t i = m_modified.size(); i-- > 0;) {
        // Added before and after the swap so that both places are covered: a region going from
        // 500-600 back to 0-100 gives 0-600.
        extent.Add(m_modified[i]);
        SwapWithSnapshot(i);
        extent.Add(m_modified[i]);
    }

    for (size_t i = m_removed.size(); i-- > 0;) {
        Region* region = m_removed[i];
        RegionGroup* group = m_removedGroups[i].get();
        {
            EngineLockScope lock;
            // The track gets a reference of its own again, matching the one released when the
            // region is taken off.
            if (PutOnTrack(tracks, region))
                region->AddRef();
            if (group) {
                if (!group->Contains(region))
                    group->GetRegions().push_back(region);
                // A group is listed again once it has two members. When a pair lost one region and
                // was dropped, putting that region back makes two and brings the group back.
                if (group->GetRegions().size() >= 2 && !GroupListHas(groups, group))
                    groups.push_back(N::Ref<RegionGroup>::Share(group));
            }
        }
        view->RegionChanged(region);
        if (group)
            view->ClearRegionSelection(true);
    }

    ApplyRenames(true);
    ReplayRipple(true);

    if (m_savedMarkIn >= 0) {
        view->SetMarkOut(m_savedMarkOut);
        view->SetMarkIn(m_savedMarkIn);
        view->LocateTo(m_savedMarkIn, false);
        if (m_savedTrack >= 0)
            view->SelectTrack(m_savedTrack, 0, true, false, false, true);
        // The saved flags belong to track positions, so they are used just when the number of
        // tracks is still the same. Otherwise the selection falls back to a single track.
        if (!m_savedTrackFlags.empty() && m_savedTrackFlags.size() == tracks.size()) {
            view->m_time.trackFlags = m_savedTrackFlags;
            // Counted afresh from the flags: 1, 0, 1 gives two selected tracks.
            view->m_time.selectedCount = 0;
            for (uint8_t flag : m_savedTrackFlags)
                view->m_time.selectedCount += flag != 0;
        } else {
            view->m_time.trackFlags.clear();
            view->m_time.selectedCount = 1;
        }
        // A saved track of -1 stands for all tracks selected.
        if (m_savedTrack == -1)
            view->m_time.allSelected = view->m_time.allSelected2 = true;
        view->RefreshHeaderStrip();
    } else if (view->m_time.marksFollowRegions) {
        view->MarksFromSelection();
    }

    if (!uiThread)
        return false;

    if (extent.IsValid()) {
        const int64_t visibleStart = int64_t(view->m_time.timeOrigin) + view->m_time.scrollOrigin;
        const int64_t visibleEnd = visibleStart + view->m_time.visibleLength;
        // Scrolls when the handled regions lie wholly outside the window. With 1000 to 2000
        // visible, 2500-2600 scrolls and 1900-2600 does not. The second argument is true when they
        // lie before the window.
        if (extent.start > visibleEnd || extent.end < visibleStart)
            view->ScrollToTime(int(extent.start), extent.start <= visibleEnd, false);
    }
    view->UpdateSessionLength();
    RepaintExtent(extent.start, extent.end);
    return true;
}

bool TrackView::TrackCommand::DoOnUiThread()
{
    TrackView* view = m_view;
    const Session::TrackArray& tracks = *view->m_tracks;
    RegionGroup::List& groups = *view->m_regionGroups;
    m_undone = false;

    // The play position goes to the end of the take, limited to what an int can hold; undo goes to
    // its start.
    if (IsNamed(_("Record")) && !m_added.empty())
        view->LocateTo(int(std::min<int64_t>(m_added.front()->GetEnd(), INT_MAX)), false);

    Extent extent;
    for (size_t i = m_added.size(); i-- > 0;) {
        Region* region = m_added[i];
        {
            EngineLockScope lock;
            // Redo gives the track its reference back. The region must be off its track at this
            // point, as undo leaves it.
            if (PutOnTrack(tracks, region))
                region->AddRef();
        }
        view->RegionChanged(region);
        extent.Add(region);
    }

    if (!m_addedGroups.empty()) {
        EngineLockScope lock;
        // Groups still in the list are passed over, so none is listed twice.
        for (const auto& group : m_addedGroups)
            if (!GroupListHas(groups, group.get()))
                groups.push_back(group);
    }

    if (m_clipGroup >= 0 && m_clip) {
        Clipboard* library = Clipboard::Get();
        // Stays -1 when the library no longer has the group.
        int32_t index = -1;
        if (const Clipboard::Group* group = library->GetGroup(m_clipGroup))
            index = Clipboard::IndexOf(group, m_clip.get(), false);
        library->MarkUsed(m_clipGroup, index, false);
    }

    for (size_t i = m_modified.size(); i-- > 0;) {
        extent.Add(m_modified[i]);
        SwapWithSnapshot(i);
        if (m_added.empty())
            extent.Add(m_modified[i]);
    }

    for (size_t i = m_removed.size(); i-- > 0;) {
        Region* region = m_removed[i];
        RegionGroup* group = m_removedGroups[i].get();
        bool taken;
        {
            EngineLockScope lock;
            // Taken off under the same lock as the change to its group, so the two lists change
            // together for the engine.
            taken = TakeOffTrack(tracks, region);
            if (group) {
                auto& members = group->GetRegions();
                members.erase(std::remove(members.begin(), members.end(), region), members.end());
                if (members.size() <= 1)
                    DropGroup(groups, group);
            }
        }
        // The view lets go of the region before the track's reference is released.
        view->ForgetRegion(region);
        view->RegionChanged(region);
        if (taken)
            region->Release();
        if (group)
            view->ClearRegionSelection(true);
    }

    ApplyRenames(false);
    ReplayRipple(false);

    // The marks set after the edit are restored if there were any; a step that saved a range but
    // no later marks clears them instead.
    if (m_savedMarkIn >= 0 && m_afterMarkIn >= 0) {
        view->SetMarkOut(m_afterMarkOut);
        view->SetMarkIn(m_afterMarkIn);
    } else if (m_savedMarkIn >= 0) {
        view->SetMarkIn(-1);
        view->SetMarkOut(-1);
        view->m_time.allSelected = view->m_time.allSelected2 = false;
    } else if (view->m_time.marksFollowRegions) {
        view->MarksFromSelection();
    }

    if (extent.IsValid()) {
        const int64_t visibleStart = int64_t(view->m_time.timeOrigin) + view->m_time.scrollOrigin;
        const int64_t visibleEnd = visibleStart + view->m_time.visibleLength;
        if (extent.start < visibleStart && extent.end > visibleEnd)
            view->ScrollToTime(int(extent.start), false, false);
    }
    view->UpdateSessionLength();
    RepaintExtent(extent.start, extent.end);
    return true;
}

void TrackView::TrackCommand::ReplayRipple(bool undo)
{
    // A negative start means that the step has no ripple. Equal ends stand for a position,
    // different ones for a span.
    if (m_rippleStart < 0)
        return;
    if (m_rippleEnd != m_rippleStart) {
        // A removed span (end before start) is put back by undo; an inserted one taken out.
        const bool removed = (m_rippleEnd < m_rippleStart) != undo;
        // With start 5000 and end 3000 the step removed 3000-5000: redo removes it again, undo
        // inserts it. With the ends the other way round it inserted the span, and undo removes it.
        // The sorted pair serves both cases.
        const int from = std::min(m_rippleStart, m_rippleEnd), to = std::max(m_rippleStart, m_rippleEnd);
        if (!removed && m_rippleFlag && m_rippleEnd < m_rippleStart) {
            // Undoing a removal that moved the earlier markers later: those now lie before the
            // span's end and go back, then the removed markers return.
            m_view->m_markers->Ripple(to, int(std::min<int64_t>(int64_t(to) + (to - from), INT_MAX)), false, true, nullptr);
            // For a removed span 3000-5000 the call above covers 5000-7000, its end limited to
            // INT_MAX. This one has no width and hands over the removed markers.
            m_view->m_markers->Ripple(from, from, false, false, GetRemovedMarkers());
            return;
        }
        // The held markers leave the view before the ripple runs. The loop walks a copy of the
        // list, and a marker goes just when the view's marker with that id is the same object.
        if (undo && m_heldMarkersAdded)
            for (Marker* marker : std::vector<Marker*>(GetRemovedMarkers()->GetList()))
                if (m_view->m_markers->FindById(marker->GetId()) == marker)
                    m_view->m_markers->Remove(marker);
        m_view->m_markers->Ripple(from, to, removed, m_rippleFlag, GetRemovedMarkers());
        return;
    }
    // A held position: go there, and keep the one left for the next undo or redo.
    const int before = m_view->m_time.playPosition;
    // With 4000 stored and the play position at 9000, undo goes to 4000 and stores 9000, and redo
    // goes back to 9000. The old position has to be read before the jump.
    m_view->LocateTo(m_rippleStart, false);
    m_rippleStart = m_rippleEnd = before;
}

void TrackView::TrackCommand::RepaintExtent(int64_t start, int64_t end)
{
    // An extent that got no region arrives with its limits crossed, so nothing is painted.
    if (start > end)
        return;
    // Times are limited to the int range before conversion, and one pixel is added on the left.
    // Edges at 100 and 150 repaint the pixels 99 to 150, a width of 52, over the full height.
    const int x1 = m_view->TimeToX(int(std::clamp<int64_t>(start, INT_MIN, INT_MAX))) - 1;
    const int x2 = m_view->TimeToX(int(std::clamp<int64_t>(end, INT_MIN, INT_MAX)));
    m_view->RefreshRect(x1, 0, x2 - x1 + 1, m_view->GetClientSize().y);
}

// ---------------------------------------------------------------------------------------------
// Steps that add or remove tracks

TrackView::TrackModifyCommand::TrackModifyCommand(TrackView* view, const wxString& name)
    : TrackCommand(view, name)
{
}

TrackView::TrackModifyCommand::~TrackModifyCommand()
{
    for (Track* track : m_tracks)
        track->Release();
}

void TrackView::TrackModifyCommand::AddTrack(Track* track, int at)
{
    if (!track)
        return;
    // The step keeps its own reference, so a removed track and its regions stay available for
    // undo. A negative position means "counted from the step's index".
    track->AddRef();
    m_tracks.push_back(track);
    m_trackIndexes.push_back(at);
}

void TrackView::TrackModifyCommand::DetachLinks()
{
    Track::ListList& links = *GetView()->m_trackLinks;
    const auto ours = [this](const Track* track) {
        return std::find(m_tracks.begin(), m_tracks.end(), track) != m_tracks.end();
    };
    for (auto link = links.begin(); link != links.end();) {
        Track::List& members = **link;
        if (std::none_of(members.begin(), members.end(), ours)) {
            ++link;
            continue;
        }
        // The whole member list is saved before the step's tracks are taken out, so that
        // RestoreLinks can put them back in their old order.
        m_detachedLinks.push_back(members);
        members.erase(std::remove_if(members.begin(), members.end(), ours), members.end());
        // A link needs two tracks. Taking C out of A, B, C leaves a link of A and B; taking out B
        // and C erases it. The erase returns the next link, so the loop does not advance as well.
        link = members.size() < 2 ? links.erase(link) : link + 1;
    }
}

void TrackView::TrackModifyCommand::RestoreLinks()
{
    Track::ListList& links = *GetView()->m_trackLinks;
    for (const Track::List& original : m_detachedLinks) {
        // Rebuilds what DetachLinks left of the link, in the same order, because the comparison
        // below needs an exact match. If that link is still there it gets its old members back;
        // otherwise the link is made anew.
        Track::List rest;
        for (Track* track : original)
            if (std::find(m_tracks.begin(), m_tracks.end(), track) == m_tracks.end())
                rest.push_back(track);
        auto kept = std::find_if(links.begin(), links.end(), [&](const auto& link) { return *link == rest; });
        if (rest.size() >= 2 && kept != links.end())
            **kept = original;
        else
            links.push_back(std::make_unique<Track::List>(original));
    }
    // Emptied so that the next removal records the links afresh and none is restored twice.
    m_detachedLinks.clear();
}

void TrackView::TrackModifyCommand::InsertTracks()
{
    Session::TrackArray& tracks = *GetView()->m_tracks;
    EngineLockScope lock;
    // In list order from the index, so that the tracks keep their order.
    for (size_t i = 0; i < m_tracks.size(); ++i) {
        Track* track = m_tracks[i];
        track->AddRef();
        // Tracks without a position of their own follow the index: with index 2 the first two go
        // to 2 and 3. Positions past the end are limited to it, which appends the track.
        const int64_t wanted = m_trackIndexes[i] >= 0 ? m_trackIndexes[i] : int64_t(m_index) + int64_t(i);
        const size_t at = size_t(std::clamp<int64_t>(wanted, 0, int64_t(tracks.size())));
        tracks.insert(tracks.begin() + long(at), track);
    }
    RestoreLinks();
}

void TrackView::TrackModifyCommand::RemoveTracks()
{
    TrackView* view = GetView();
    Session::TrackArray& tracks = *view->m_tracks;
    for (Track* track : m_tracks) {
        auto at = std::find(tracks.begin(), tracks.end(), track);
        if (at == tracks.end())
            continue;
        // Recording is switched off while the track is still in the list, since the command centre
        // is given its position there.
        if (track->IsRecording()) {
            if (view->m_commandCenter)
                view->m_commandCenter->ArmTrack(int32_t(at - tracks.begin()), false);
            track->SetArmed(false);
        }
        track->SetSolo(false);
        // The selection holds no references: the track's regions leave it with the track.
        for (Region* region : *track)
            view->ForgetRegion(region);
        {
            EngineLockScope lock;
            tracks.erase(at);
        }
        // Gives back the list's reference; the step's own keeps the track for a later undo.
        track->Release();
    }
    DetachLinks();
}

void TrackView::TrackModifyCommand::AfterTrackChange()
{
    if (m_tracks.empty())
        return;
    TrackView* view = GetView();
    view->SelectTrack(m_index, 0, false, false, false, true);
    view->SetTrackHeight(view->m_layout.defaultTrackHeight, true);
    view->SyncTrackNumbers();
}

bool TrackView::TrackModifyCommand::Do()
{
    if (!wxIsMainThread()) {
        // Starts this method again on the UI thread, so the track and region parts run there
        // together and the base class takes its direct path.
        RunOnUiThread([this] { Do(); });
        return true;
    }
    // Regions find their track by its position in the list. New tracks must therefore be in place
    // before the regions are put on them, and tracks to be removed must stay until their regions
    // have been handled.
    if (m_addsTracks) {
        InsertTracks();
        AfterTrackChange();
        TrackCommand::Do();
    } else {
        TrackCommand::Do();
        RemoveTracks();
        AfterTrackChange();
    }
    return true;
}

bool TrackView::TrackModifyCommand::Undo()
{
    if (!wxIsMainThread()) {
        RunOnUiThread([this] { Undo(); });
        return false;
    }
    // The reverse of Do: removed tracks come back before their regions, and added tracks leave
    // after theirs.
    if (!m_addsTracks) {
        InsertTracks();
        AfterTrackChange();
        return TrackCommand::Undo();
    }
    const bool result = TrackCommand::Undo();
    if (result) {
        RemoveTracks();
        AfterTrackChange();
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Grouping

TrackView::TrackGroupCommand::TrackGroupCommand(
    TrackView* view, const wxString& name, const RegionGroup::List& groups, bool ungroup)
    : wxCommand(true, name)
    , m_view(view)
    , m_ungroup(ungroup)
    , m_groups(groups)
{
}

void TrackView::TrackGroupCommand::Apply(bool add)
{
    RegionGroup::List& groups = *m_view->m_regionGroups;
    {
        // The step holds references to its groups, so they survive while out of the session's
        // list. Adding passes over groups already listed.
        EngineLockScope lock;
        for (const auto& group : m_groups) {
            if (!group)
                continue;
            if (add && !GroupListHas(groups, group.get()))
                groups.push_back(group);
            else if (!add)
                DropGroup(groups, group.get());
        }
    }
    m_view->Refresh(false, nullptr);
}

bool TrackView::TrackGroupCommand::Do()
{
    // Grouping adds the groups and ungrouping drops them; Undo passes the opposite value.
    Apply(!m_ungroup);
    return true;
}

bool TrackView::TrackGroupCommand::Undo()
{
    Apply(m_ungroup);
    return true;
}
