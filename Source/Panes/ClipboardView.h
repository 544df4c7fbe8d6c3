// ClipboardView: the clip library pane ("Clipboard"), docked on the main window's right. A
// markup pane built from "XAML/Clipboard.xaml" that is its own code-behind controller and the
// one listener of the library it shows: a tree of the library's groups and clips, a search
// field that swaps the tree for a flat result list, preview playback with a progress bar,
// in-place renaming, import of audio files, folders, session libraries and music-app tracks,
// drag and drop inside the library and to and from other panes, and the commands that hand a
// clip to the track view. The favourites and sound panes derive from it.
//
// Everything here runs on the UI thread, except the preview's end notice, which the engine's
// thread gives through an atomic flag that the timer reads.
#pragma once

#include "ObjectModel/Elements/CoreController.h"
#include "ObjectModel/Events/RoutedEventArgs.h"
#include "Panes/CoreView.h"
#include "Session/Library/Clipboard.h"

#include <wx/string.h>
#include <wx/timer.h>

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <utility>

class Border;
class DataObject;
class TextBlock;
class TreeView;
class TreeViewItem;
class UIElement;
class wxArrayString;
class wxMenu;

// The controller base comes first: the markup's handlers are called as members of the element
// part, which must therefore start the object.
class ClipboardView : public CoreController, public CoreView, public Clipboard::Listener {
public:
    static constexpr int kTimerId = 789;
    // The drop index of "at the end".
    static constexpr int32_t kAtEnd = 2147483647;
    // OnClipboardChanged's item word: rename once selected; change no selection.
    static constexpr int32_t kRenameBit = 0x10000;
    static constexpr int32_t kNoSelectBit = 0x20000;

    // The pane over the library (null: the session's main library). Mode 0 is the main clip
    // library; mode 1 the favourites and sound panes (no import of session files, no group
    // index for the track view).
    ClipboardView(wxWindow* parent, const wxSize& size, Clipboard* library, int mode);
    ~ClipboardView() override;

    // Preview playback of a clip; true while it plays (a plain region whose file is missing or
    // offline plays without sound).
    virtual bool PlayClip(N::Property* item);
    virtual void StopClip();
    // Clipboard::Listener.
    void OnClipboardChanged(int32_t group, int32_t item) override;
    void OnItemChanged(N::Element* item) override;
    // Called when a drag of the item starts and ends; nothing here.
    virtual void OnDragBegin(N::Property* item);
    virtual void OnDragEnd(N::Property* item);
    // Lets a derived pane put its own commands at the top of a clip's menu in the tree (index: the
    // clip's position in its group); nothing here.
    virtual void AppendSendTo(int32_t index, wxMenu* menu);

    // Takes in what a drop or a paste carries (a clip, a group, music-app text or files) at the
    // current position, as one undo step of that name.
    void DropData(DataObject* data, const UString& undoName);
    void DropData(DataObject* data, const UString& undoName, int32_t index);
    // Imports the paths (audio files, session files, folders) into the group given, else the
    // current group, else the group at the group index, from the insertion index on.
    void AddFiles(const UString& undoName, const wxArrayString& paths, int32_t index, Clipboard::Group* group);
    // Reads the music app's drag text item after item and pastes each playable track.
    void ImportFromITunes(const UString& text, int32_t group, int32_t index);
    // The text Copy as Text puts on the clipboard for a group: "m:ss\tname\r" per item.
    static UString GroupAsText(const Clipboard::Group* group);
    // Begins renaming the item in place; false when it has no row or name text.
    bool BeginRename(N::Property* item);
    // Ends a rename in place; with commit, a non-empty trimmed text renames the item.
    void EndRename(bool commit);

    Clipboard* GetLibrary() const { return m_library; }
    int GetMode() const { return m_mode; }
    bool IsPlaying() const { return m_playing; }
    bool IsResultsMode() const { return m_resultsMode; }
    bool IsRenaming() const { return m_renameItem != nullptr; }
    UIElement* GetTree() const { return m_tree; }
    UIElement* GetResults() const { return m_resultsList; }
    N::Collection* GetResultItems() const { return m_results.get(); }
    int32_t GetGroupIndex() const { return m_groupIndex; }
    int32_t GetItemIndex() const { return m_itemIndex; }
    Clipboard::Group* GetCurrentGroup() const { return m_currentGroup; }
    // The selected item: the result list's in results mode, else the tree's (null for none).
    N::Property* GetSelectedItem() const;
    // Makes the item current (its group and index) and selects its row.
    void SelectItem(N::Property* item);
    // The "Progress" element of the playing item, while one shows.
    UIElement* GetProgress() const { return m_progress.get(); }
    UIElement* GetPlayIcon() const { return m_playIcon.get(); }

    // The markup's handlers.
    void OnPlayClip(N::Element* sender, RoutedEventArgs* args);
    void OnStopClip(N::Element* sender, RoutedEventArgs* args);
    void OnClipKeyDown(N::Element* sender, RoutedEventArgs* args);
    void OnClipMouseDown(N::Element* sender, RoutedEventArgs* args);
    void OnClipContextMenu(N::Element* sender, RoutedEventArgs* args);
    void OnDragStarting(N::Element* sender, RoutedEventArgs* args);
    void OnDragCompleted(N::Element* sender, RoutedEventArgs* args);
    void OnDragEnter(N::Element* sender, RoutedEventArgs* args);
    void OnDragLeave(N::Element* sender, RoutedEventArgs* args);
    void OnDragOver(N::Element* sender, RoutedEventArgs* args);
    void OnDrop(N::Element* sender, RoutedEventArgs* args);
    void OnSearchText(N::Element* sender, RoutedEventArgs* args);
    void OnNavigated(N::Element* sender, RoutedEventArgs* args);

    // The queued step of a selection after a change: selects the current item's row.
    void SelectCurrent(bool rename);
    // Opens the rows of the groups the library keeps open (as it was saved), outer ones first.
    void RestoreExpansion();

protected:
    // A bare pane without markup or library, for panes that do not show a library yet.
    ClipboardView(wxWindow* parent, const wxSize& size);

    // The rename editor's loss of keyboard focus commits the rename.
    void OnPropertyChanged(N::Element* element, const UString& name, N::Property* value) override;
    void OnTimer(wxTimerEvent& event);
    void OnKillFocusHere(wxFocusEvent& event);
    void OnCopyItem(wxCommandEvent& event);
    void OnPasteItem(wxCommandEvent& event);
    void OnRename(wxCommandEvent& event);
    void OnDeleteItems(wxCommandEvent& event);
    void OnProperties(wxCommandEvent& event);
    void OnImport(wxCommandEvent& event);
    void OnClearAll(wxCommandEvent& event);
    void OnClipCommand(wxCommandEvent& event);
    void OnCopyAsText(wxCommandEvent& event);
    void OnAddGroup(wxCommandEvent& event);
    void OnExportSelection(wxCommandEvent& event);
    void OnUpdateCopyItem(wxUpdateUIEvent& event);
    void OnUpdatePasteItem(wxUpdateUIEvent& event);
    void OnUpdateRename(wxUpdateUIEvent& event);
    void OnUpdateDeleteItems(wxUpdateUIEvent& event);
    void OnUpdateProperties(wxUpdateUIEvent& event);
    void OnUpdateExport(wxUpdateUIEvent& event);
    void OnUpdateAlways(wxUpdateUIEvent& event);

private:
    // What one import gathers: its undo step, the folders seen and the failures.
    struct ImportState {
        UString undoName;
        bool undoOpen = false;
        bool added = false;
        int failures = 0;
        wxString failedName;
        std::set<std::pair<dev_t, ino_t>> visited;
    };
    void AddPaths(ImportState& state, const wxArrayString& paths, int32_t index, Clipboard::Group* group);
    void OpenUndo(ImportState& state, Clipboard::Group* target);
    // Places a new item at the index and gives the index of the next one.
    int32_t PlaceAndAdvance(Clipboard::Group* target, N::Property* item, int32_t index);
    void Build(Clipboard* library);
    // The tree row that has keyboard focus (or holds it), or null.
    TreeViewItem* FocusedTreeItem() const;
    bool FocusInTree() const;
    bool FocusInResults() const;
    // Makes the item's position current: its group, the top-level group index and its index.
    void SetPosition(N::Property* item);
    // The item of a row element, or the row's element itself found up from an element.
    N::Property* ItemOfElement(N::Element* element) const;
    TreeViewItem* RowOf(N::Property* item) const;
    // The named element inside the row's header (the item's template).
    UIElement* RowPart(N::Property* item, const char* name) const;
    void ShowResults(bool results);
    void ExpandGroup(N::Property* group);
    void PopupMenuFor(N::Property* item, bool inTree, bool textFocus);
    void SendToTop(int id, N::Property* clip);
    void SendEscapeToTop();
    int DropEffectOf(DataObject* data) const;
    void ClearInsertionMarker();
    void ShowInsertionMarker(double y);
    // The top-level index of the group holding the element (a nested group's outermost group).
    int32_t TopLevelIndexOf(const N::Element* group) const;
    static void PreviewFinished(void* self, int64_t end);

    Clipboard* m_library = nullptr; // counted
    int m_mode = 0;
    int32_t m_itemIndex = -1;
    int32_t m_groupIndex = 0;
    N::Property* m_renameItem = nullptr; // counted while renaming
    Clipboard::Group* m_currentGroup = nullptr; // not counted: the library holds it
    N::Ref<N::Element> m_dropGroup;
    N::Ref<UIElement> m_dropContainer;
    N::Ref<Border> m_insertionMarker;
    N::Ref<UIElement> m_nameText, m_editor, m_backdrop;
    bool m_internalDrag = false;
    // The drop of this pane's own drag landed here; the original of a clip moved to another
    // group, which the drag's end removes.
    bool m_dropHandled = false;
    N::Property* m_movedOriginal = nullptr;
    int32_t m_dropIndex = -1;
    bool m_playing = false;
    std::atomic<bool> m_finished{ false };
    bool m_resultsMode = false;
    bool m_renameAfterSelect = false;
    int32_t m_clipLength = 0, m_clipStart = 0;
    wxTimer m_timer;
    N::Ref<UIElement> m_playIcon, m_progress;
    N::Ref<N::Collection> m_results;
    UIElement* m_tree = nullptr; // held by the content
    UIElement* m_resultsList = nullptr;
    UIElement* m_search = nullptr;
    UString m_pendingSearch;
    bool m_searchPending = false;
    bool m_bare = false;

    wxDECLARE_EVENT_TABLE();
};

N::PropertyType* GetClipboardViewType(); // "ClipboardView", base "CoreController"
