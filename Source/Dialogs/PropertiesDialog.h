// PropertiesDialog: the "Session Properties" sheet. Its Info page edits the current session's
// metadata as one scrolling form of fields (text, image, author, long text, genre, explicit,
// track type, language and link), of which a group choice at the top shows the ones a target
// format or service uses; custom fields and framed groups come from the settings' "CustomMeta"
// definition. OK checks every field, then writes the image and the fields back.
//
// Unless the sheet is info-only, a Tracks page lists the session's tracks by number and name, to
// add, remove, reorder and rename them in place (PropertiesTracks.cpp); OK turns the list into the
// session's new track order in one step. A Defaults page stores the track layout as the default
// session "Default.xml" that new sessions start from, or removes it.
#pragma once

#include "Dialogs/PropertiesTables.h"
#include "Foundation/Text/UString.h"

#include <wx/image.h>
#include <wx/propdlg.h>

#include <vector>

class ImageControl;
class wxChoice;
class wxListEvent;
class wxListView;
class wxStaticText;
class wxComboBox;
class wxFlexGridSizer;
class wxStaticBoxSizer;
class wxScrolledWindow;

namespace N {
class Collection;
class Element;
} // namespace N

class PropertiesDialog : public wxPropertySheetDialog {
public:
    // The window id of a field row's control: kFieldIdBase + the row number.
    static constexpr int kFieldIdBase = 21000;
    // The Tracks and Defaults pages' controls.
    enum {
        kTrackListId = 21900,
        kAddId,
        kRemoveId,
        kUpId,
        kDownId,
        kSaveDefaultId,
        kResetDefaultId,
    };
    // The most rows the track list takes.
    static constexpr int kMaxTrackRows = 1969;

    // infoOnly: only the Info page (the publishing dialog's mode).
    PropertiesDialog(wxWindow* parent, bool infoOnly);
    ~PropertiesDialog() override;

    // Runs the sheet for the main window's Properties command; changed: the session changed.
    static int Run(wxWindow* parent, bool& changed);
    // The Info page alone (the publishing window's metadata button); what OK writes is the
    // metadata's own, so the caller reads nothing back.
    static void RunInfoOnly(wxWindow* parent);

    // The remembered group index of this run (-1 before any dialog chose one).
    static int& RememberedGroup();
    uint32_t GetGroupMask() const { return m_groupMask; }
    wxChoice* GetGroupChoice() const { return m_groupChoice; }
    wxWindow* GetInfoPage() const { return m_infoPage; }
    // The label of a row of the field grid, or null.
    wxWindow* GetRowLabel(int row) const;

    // Checks every field and writes them; false (nothing written, the focus in the failing
    // field) when one fails its check.
    bool ApplyMetadata();
    // Makes the track list the session's tracks: renames, renumbers, deletes and adds tracks
    // and sets the new order, under the engine's lock.
    void ApplyTracks();

    wxListView* GetTrackList() const { return m_trackList; }
    wxStaticText* GetStatusText() const { return m_statusText; }
    bool IsInfoOnly() const { return m_infoOnly; }

    // The track list was edited; what the caller reads after OK.
    bool m_changed = false;
    // The track list itself was edited.
    bool m_tracksChanged = false;

private:
    struct Row {
        int number;
        wxString key;
        SessionProperties::FieldKind kind;
        wxWindow* label = nullptr; // null for the link row
        wxWindow* control = nullptr;
        bool custom = false;
    };

    wxWindow* CreateInfoPage(wxWindow* parent);
    wxWindow* CreateTracksPage(wxWindow* parent);
    wxWindow* CreateDefaultsPage(wxWindow* parent);
    void AddField(wxWindow* parent, wxFlexGridSizer* grid, const wxString& value, const wxString& key,
        const wxString& label, int row, SessionProperties::FieldKind kind, const wxString& extra, bool custom);
    bool AddCustomField(wxWindow* parent, wxFlexGridSizer* grid, N::Element* meta, int row);
    void ShowRow(int row, bool show);
    // Fills the track type box; the index of the value in it, or -1.
    int FillTrackTypes(uint32_t mask, const wxString& value);
    // Reads a row's new value by its kind; false (with the message shown and the focus in it)
    // when it fails its check.
    bool ReadField(const Row& row, wxString& value);
    void OnFilter(wxCommandEvent& event);
    void OnImage(wxMouseEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);

    // The Tracks page.
    void AddTrackRow(int row, const wxString& name, long data);
    void RenumberRows(int from);
    void OnAdd(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnUp(wxCommandEvent& event);
    void OnDown(wxCommandEvent& event);
    void MoveRow(int from, int to);
    void OnUpdateAdd(wxUpdateUIEvent& event);
    void OnUpdateRemove(wxUpdateUIEvent& event);
    void OnUpdateUp(wxUpdateUIEvent& event);
    void OnUpdateDown(wxUpdateUIEvent& event);
    void StartRename();
    // Ends an edit still open over the track list with its text.
    void CommitRename();
    void OnRenameDone(wxCommandEvent& event);
    void OnListKeyDown(wxListEvent& event);
    void OnListActivated(wxListEvent& event);
    void OnListDoubleClick(wxCommandEvent& event);

    // The Defaults page.
    void OnDefault(wxCommandEvent& event);
    void OnReset(wxCommandEvent& event);
    // Writes "Default.xml" from the track list and the session; false when it was not written
    // (an old file stays as it was).
    bool SaveDefaults();
    void LayoutPages(int centre);
    void ShowImage();
    const Row* FindRow(int number) const;

    wxListView* m_trackList = nullptr;
    // The list under the in-place editor, and its row.
    wxListView* m_renameList = nullptr;
    int m_renameRow = -1;
    wxStaticText* m_statusText = nullptr;
    UString m_masterName;
    ImageControl* m_imageControl = nullptr;
    wxImage m_image;
    bool m_imageChanged = false;
    UString m_defaultAuthor;
    bool m_infoOnly;
    int m_customRows = 0;
    int m_groupBoxes = 0;
    wxScrolledWindow* m_infoPage = nullptr;
    wxBoxSizer* m_fieldsSizer = nullptr;
    wxFlexGridSizer* m_fieldGrid = nullptr;
    wxChoice* m_groupChoice = nullptr;
    wxComboBox* m_trackTypeBox = nullptr;
    uint32_t m_groupMask = SessionProperties::kShowAll;
    // The group chosen in this dialog, written as "MetaFilter" at OK.
    wxString m_chosenFilter;
    bool m_filterChosen = false;
    N::Element* m_customMeta = nullptr;
    N::Collection* m_categories = nullptr;
    std::vector<Row> m_rows;
    // The framed groups below the grid: the "Remote Audio Data" box first when it exists.
    std::vector<wxStaticBoxSizer*> m_boxes;
    bool m_hasRadBox = false;
};
