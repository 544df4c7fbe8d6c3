// The undo steps of the track view. An edit is carried out live and recorded in its step as it
// goes: a snapshot of each region before its first change, the regions it created and deleted,
// the markers a time deletion took out and the selection to return to. The finished step is
// stored in the session's history without being run again (wxCommandProcessor::Store); undo and
// redo swap the live regions with their snapshots, so one snapshot serves both directions and
// every region keeps its identity.
//
// Session objects change on the UI thread only. Undo and Do called from another thread (the
// level matching's abort) hand the work to the UI thread and wait for it.
#pragma once

#include "TrackView/State/TrackView.h"

#include <wx/cmdproc.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Markers;

class TrackView::TrackCommand : public wxCommand {
public:
    // An empty step named after the menu label or edit that made it, kept as plain text.
    TrackCommand(TrackView* view, const wxString& name);
    ~TrackCommand() override;
    TrackCommand(const TrackCommand&) = delete;
    TrackCommand& operator=(const TrackCommand&) = delete;

    bool Do() override;
    bool Undo() override;
    // The step name with the name of its first region (see GetName in TrackCommand.cpp).
    wxString GetName() const override;
    // The plain step name, without any region name.
    const wxString& GetStepName() const { return m_commandName; }

    // Snapshots a region before its first change (a clone made with the flags); false when the
    // region was recorded already.
    bool AddRegion(Region* region, bool cloneFlags = false);
    // Records a region with a copy of it that was taken before its first change (a dialog
    // changed it), taking over both references; false, releasing both, when the region was
    // recorded already.
    bool AddSnapshot(Region* region, Region* copy);
    // Records a region the edit created; false when recorded already.
    bool AddNew(Region* region);
    // Records a region the edit took off its track; a region this step created leaves no trace.
    bool RemoveRegion(Region* region);
    // The selection that undo returns to; flags, one per track, may be null.
    void SetRange(int markIn, int markOut, int currentTrack, const uint8_t* trackFlags);
    // The marks that redo sets again, for an edit that moved the range rather than clearing it.
    void SetRangeAfter(int markIn, int markOut)
    {
        m_afterMarkIn = markIn;
        m_afterMarkOut = markOut;
    }
    // A region group the edit made and put into the session's list: undo takes it out again,
    // redo puts it back.
    void AddGroup(RegionGroup* group);
    // Whether storing the step is worth it.
    bool HasChanged() const;

    // The span a time edit removed (start > end) or inserted (start < end); equal values hold a
    // transport position to return to. The flag goes to Markers::Ripple as its mirror flag.
    void SetRipple(int start, int end, bool mirror)
    {
        m_rippleStart = start;
        m_rippleEnd = end;
        m_rippleFlag = mirror;
    }
    // The markers held in the removed-markers list were added by the edit (an imported
    // session's): undo takes them out of the view's list wherever they lie, redo adds them again.
    void SetHeldMarkersAdded() { m_heldMarkersAdded = true; }
    int GetRippleStart() const { return m_rippleStart; }
    int GetRippleEnd() const { return m_rippleEnd; }
    // The list that a time deletion's Markers::Ripple moves the removed markers into; made on
    // first use.
    Markers* GetRemovedMarkers();
    // The clip the edit took from a clip-library group.
    void SetClip(int group, Region* clip);
    // A track the edit renamed: undo gives it the old name back, redo the new one.
    void AddTrackRename(Track* track, const UString& oldName, const UString& newName);

    bool IsUndone() const { return m_undone; }
    const Region::List& GetAddedRegions() const { return m_added; }
    const Region::List& GetModifiedRegions() const { return m_modified; }
    const Region::List& GetSnapshots() const { return m_snapshots; }
    const Region::List& GetRemovedRegions() const { return m_removed; }

protected:
    // The track view the step belongs to.
    TrackView* GetView() const { return m_view; }

    // Runs the work on the UI thread and waits for it.
    static void RunOnUiThread(const std::function<void()>& work);

private:
    // The two directions on the UI thread; off it, undo stops before scrolling and repainting.
    bool UndoOnUiThread(bool uiThread);
    bool DoOnUiThread();
    // Moves the markers back (undo) or again (redo), or the transport to the held position.
    void ReplayRipple(bool undo);
    // Repaints the columns of the span over the whole height.
    void RepaintExtent(int64_t start, int64_t end);
    bool IsNamed(const wxString& label) const;
    // Moves a live region to its snapshot's track when they differ and swaps the two states.
    void SwapWithSnapshot(size_t index);

    TrackView* m_view;
    Region::List m_added;
    Region::List m_modified;
    Region::List m_snapshots;
    Region::List m_removed;
    std::vector<N::Ref<RegionGroup>> m_removedGroups;
    std::unique_ptr<Markers> m_removedMarkers;
    bool m_undone = false;
    bool m_rippleFlag = false;
    bool m_heldMarkersAdded = false;
    int32_t m_savedMarkIn = -1;
    int32_t m_savedMarkOut = -1;
    int32_t m_savedTrack = -1;
    int32_t m_rippleStart = -1;
    int32_t m_rippleEnd = -1;
    std::vector<uint8_t> m_savedTrackFlags; // empty: none saved
    int32_t m_clipGroup = -1;
    int32_t m_afterMarkIn = -1;
    int32_t m_afterMarkOut = -1;
    std::vector<N::Ref<RegionGroup>> m_addedGroups;
    N::Ref<Region> m_clip;
    struct TrackRename {
        N::Ref<Track> track;
        UString oldName, newName;
    };
    std::vector<TrackRename> m_renames;
    void ApplyRenames(bool undo);
};

// A step that also inserts or removes tracks at an index of the session's track array.
class TrackView::TrackModifyCommand : public TrackView::TrackCommand {
public:
    TrackModifyCommand(TrackView* view, const wxString& name);
    ~TrackModifyCommand() override;

    bool Do() override;
    bool Undo() override;

    // True: the edit inserted the tracks; false: it deleted them.
    void SetAddsTracks(bool adds) { m_addsTracks = adds; }
    bool GetAddsTracks() const { return m_addsTracks; }
    void SetIndex(int index) { m_index = index; }
    int GetIndex() const { return m_index; }
    // Appends a track, taking a reference of its own. at: the index the track was inserted at,
    // which redo inserts it at again in the same order; -1 places it at the step's index plus
    // its position in the list.
    void AddTrack(Track* track, int at = -1);
    const Track::List& GetTracks() const { return m_tracks; }
    // Takes the step's tracks out of the session's track links (a link left with one track goes),
    // remembering the links they were in; RestoreLinks puts those links back as they were.
    void DetachLinks();
    void RestoreLinks();

private:
    void InsertTracks();
    void RemoveTracks();
    // Selects the stored track, re-applies the default height and renumbers the tracks.
    void AfterTrackChange();

    bool m_addsTracks = false;
    int32_t m_index = 0;
    Track::List m_tracks;
    std::vector<int32_t> m_trackIndexes;
    std::vector<Track::List> m_detachedLinks;
};

// Grouping (ungroup false) or ungrouping (true) of region groups.
class TrackView::TrackGroupCommand : public wxCommand {
public:
    TrackGroupCommand(TrackView* view, const wxString& name, const RegionGroup::List& groups, bool ungroup);

    bool Do() override;
    bool Undo() override;
    wxString GetName() const override { return m_commandName; }

private:
    // Puts the groups into the session's list (true) or takes them out.
    void Apply(bool add);

    TrackView* m_view;
    bool m_ungroup;
    RegionGroup::List m_groups;
};
