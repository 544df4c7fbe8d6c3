// Markers: the session's list of markers and chapters, kept in id order. Ids 1 and 2 are the
// track view's two markers of the selected range; ordinary markers and chapters have 3 and up.
// Every change is announced to the listeners (the track view, the marker and chapter panes)
// before and after it happens. The list stores itself in the session file, writes the chapter
// images beside the session's audio, imports markers from a session file or a text file and
// exports them as text.
//
// The first list constructed in the process is the global one (Markers::Get); a session loaded
// only for import has a list of its own. Listeners always register with the global list.
// Everything here runs on the UI thread.
#pragma once

#include "AudioFiles/Markers/Marker.h"

#include <wx/string.h>

#include <vector>

class CuePoints;
namespace N {
class Property;
}
class wxMenu;
class wxXmlNode;

// What the marker list needs of the main window; filled once at start-up, by tests with fakes.
struct MarkersHooks {
    // Sets the main window's unsaved-changes mark.
    void (*SetUnsavedChanges)() = nullptr;
    // Shows the window as modified (the document-edited indicator); called on the UI thread only.
    void (*SetWindowModified)() = nullptr;
};
MarkersHooks& GetMarkersHooks();

class Markers {
public:
    class Listener {
    public:
        // Registers with the global list (when there is one).
        Listener();
        virtual ~Listener();
        // Before a marker moves, with its old time.
        virtual void OnMarkerChanging(int time, Marker* marker) = 0;
        // After a change, with the time concerned and the marker; a null marker means the marker
        // at that time was removed, and time -1 with a null marker that the whole list changed.
        virtual void OnMarkerChanged(int time, Marker* marker) = 0;
    };
    using ListenerList = std::vector<Listener*>;

    Markers();
    ~Markers();
    Markers(const Markers&) = delete;
    Markers& operator=(const Markers&) = delete;

    // The global list.
    static Markers* Get();

    // Releases every marker; the listeners hear (-1, null).
    bool Clear();
    size_t GetCount() const { return m_markers.size(); }
    const Marker::List& GetList() const { return m_markers; }
    // The marker at a position (null outside the list); its id goes to idOut when given.
    Marker* GetAt(int index, int* idOut = nullptr) const;
    Marker* FindById(int id) const;
    Marker* FindByName(const UString& name) const;
    // The first marker in list order at the time or up to tolerance after it; ids below 3 are
    // passed over unless includeReserved.
    Marker* FindNear(int time, bool includeReserved, int tolerance) const;

    // With a negative id, a new marker gets the next free id (3 at least); with the id of an
    // existing marker, that marker moves to the time and keeps its name. An empty name becomes
    // "Marker %d". The chapter bit follows chapter.
    Marker* Add(int time, int id, const wxString& name, bool chapter);
    void SetId(Marker* marker, int id);
    void Rename(Marker* marker, const UString& name);
    // False when the marker is not in the list.
    bool Move(Marker* marker, int time);
    void Remove(Marker* marker);
    // Follows an edit of the span a to b: removed says the span was cut out (else a span of
    // b - a was inserted at a), before says the material before a moves instead of the material
    // after the span. Holding, when given, keeps the markers of a cut span and gives them back
    // when the cut is undone.
    void Ripple(int a, int b, bool removed, bool before, Markers* holding);
    // Adds 2 to every id (after taking over a session of the companion recorder apps).
    void OffsetIds();

    // The "Marker" children of the session file's "Markers" element. Folder is where the
    // session keeps its audio; saveImages is set for saves the user started, which write the
    // chapter images into that folder.
    bool Save(wxXmlNode* element, const wxString& folder, bool saveImages);
    // Replaces the list by the element's children; relative image names are found through the
    // element's "Path" below baseFolder. Confined (another session's file being imported): image
    // names that are absolute or climb out with ".." are dropped, and so are all of them when
    // "Path" does, so that pictures come only from inside baseFolder.
    bool Load(wxXmlNode* element, const wxString& baseFolder, bool confined = false);
    // A session file (".qstx": its markers replace these; pictures only from inside its folder)
    // or a text file (".txt", lines ending in LF, CR LF or CR: its markers are added, as chapters
    // when chapters is set). False when a session file cannot be read.
    bool Import(const wxString& path, bool chapters);
    // One line per ordinary marker (or chapter): the time, a tab and the name. False when the
    // file cannot be written; an existing file is then left as it was.
    bool ExportText(const wxString& path, bool chaptersOnly);

    // The ordinary markers that are not tags as a new list of cue points for a written file;
    // null when there are none.
    CuePoints* ToCuePoints() const;
    // Moves the tag cue points of an opened audio file into this list, replacing the tag
    // markers; true when any tag was moved.
    bool ImportTags(CuePoints* cues);
    // The same for an audio file's marker list (its cue points property; null or another kind
    // of property moves nothing).
    bool TakeTagMarkers(N::Property* fileMarkers);

    // The tag names "AUDs", "AUDe", "INTs", "INTe", "SEGs", "SEGe", "SEC", "TER"; entries 0 and 1,
    // 2 and 3, 4 and 5, 6 and 7 are pairs.
    static constexpr int kTagCount = 8;
    static const char* GetTagName(int index);
    // Puts the tag of the entry at start and, when end is after start, the next entry's tag at
    // end. False for an index outside the table.
    bool SetTagPair(int index, int start, int end);
    // One check item per tag, or with pairs one per pair ("AUDs/AUDe"), with the ids firstId,
    // firstId + 1, ... (pairs: firstId, firstId + 2, ...); items of tags that exist are disabled.
    void AppendTagMenu(wxMenu* menu, int firstId, bool pairs) const;

    // Marks the session as changed.
    static void MarkSessionModified();

private:
    UString SaveImage(Marker* marker, const wxString& folder, bool saveImages, wxString& usedFolder);
    UString FreeImagePath(
        const UString& folder, const UString& base, const UString& extension, const Marker* owner) const;
    bool IsImageOfOtherMarker(const UString& path, const Marker* owner) const;
    bool Contains(const Marker* marker) const;
    void SortById();
    void NotifyChanging(int time, Marker* marker);
    void NotifyChanged(int time, Marker* marker);
    void AddListener(Listener* listener);
    void RemoveListener(Listener* listener);

    Marker::List m_markers;
    ListenerList m_listeners;
    // Notifications in progress; listeners that go meanwhile leave a null entry behind.
    int m_notifying = 0;
};
