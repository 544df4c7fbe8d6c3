// RegionProperties: the modal "Region Properties" sheet for one or more regions. Its Info page
// shows the regions' common name, file, resolution, summed length, common start offset, the
// file's metadata, the clip gain and the "Display Transcription" and "Include in Music Report"
// flags; a single region with a transcript gets a Transcription page. The clip gain acts while
// the slider moves and Cancel puts it back; name and gain are changed at OK and recorded: every
// region the dialog changes is copied just before its first change, and after OK the track view
// takes the changed regions and their copies (GetResult) into one undo step. The flags change at
// OK without an undo step; a relink ("...") replaces the file throughout the session at once.
//
// A clip is scanned itself for its name and length and through its regions for file and offset;
// its flags are read from and written to its last region.
#pragma once

#include "Session/Tracks/Region.h"

#include <wx/propdlg.h>

#include <unordered_set>

class AudioFile;
class TextEdit;
class wxButton;
class wxCheckBox;
class wxSlider;
class wxStaticText;

// Whether a region counts as music for the music report by default, without its own "IsMusic":
// its file was imported from outside ("OriginalPath" in its metadata), the region lasts at least
// 8000 ms, and the file's dynamics value is below 0.35 (one channel) or 0.5 (two or more).
bool IsMusicByDefault(const Region& region, AudioFile* file);
// The region's own "IsMusic" when it has one, else IsMusicByDefault over its file.
bool IsMusicRegion(const Region& region);

// The file field's text: ".../" when the path has two or more folders, then the last folder and
// "/" when it has one, then the file name.
wxString ShortenFilePath(const wxString& path);

// The label of a metadata key's row: the key itself, "Original" for "OriginalPath".
const char* GetMetadataLabel(const char* key);

class RegionProperties : public wxPropertySheetDialog {
public:
    // The view (may be null) is redrawn after changes that Cancel puts back.
    RegionProperties(wxWindow* parent, wxWindow* view, const Region::List& regions);
    ~RegionProperties() override;
    RegionProperties(const RegionProperties&) = delete;
    RegionProperties& operator=(const RegionProperties&) = delete;

    // Appends the changed regions and their copies from before their first change to the lists
    // (a reference of the caller's each, at the same positions); true when anything changed.
    bool GetResult(Region::List& changed, Region::List& originals) const;

    // Shows a dialog over the regions modally, registered as the modal dialog while it runs;
    // after OK its result goes into the lists. The dialog's end code. The track view's hook.
    static int Run(wxWindow* parent, wxWindow* view, const Region::List& regions, Region::List& changed,
        Region::List& originals);

    // The width the last dialog of the run had when it closed (0 before the first).
    static int GetRememberedWidth();

    TextEdit* GetNameField() const { return m_nameField; }
    TextEdit* GetFileField() const { return m_fileField; }
    wxButton* GetRelinkButton() const { return m_relinkButton; }
    wxCheckBox* GetTranscriptionBox() const { return m_transcriptionBox; }
    wxCheckBox* GetMusicBox() const { return m_musicBox; }
    wxSlider* GetGainSlider() const { return m_gainSlider; }
    wxStaticText* GetGainLabel() const { return m_gainLabel; }
    AudioFile* GetCommonFile() const { return m_file; }
    // The value shown beside a row's label on the Info page (its label without ": "), or empty
    // when the page has no such row.
    wxString GetRowValue(const wxString& label) const;

    // The slider moved to the position (tenths of a dB), as a user's drag does.
    void MoveGainSlider(int position);
    // Relinks the common file to the file at the path, as the "..." chooser does after OK.
    bool RelinkTo(const wxString& path);

private:
    void CreateInfoPage();
    void CreateTranscriptionPage(Region* region);
    // Appends the region to the changed ones with a copy of it, before its first change.
    void RecordChange(Region* region);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnRelink(wxCommandEvent& event);
    void OnGain(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void PlaceRelinkButton();

    wxWindow* m_view;
    Region::List m_regions;
    Region::List m_changed;
    Region::List m_originals;
    // The regions of m_changed, for a lookup in constant time while the slider moves.
    std::unordered_set<const Region*> m_changedSet;
    AudioFile* m_file = nullptr;
    TextEdit* m_fileField = nullptr;
    wxButton* m_relinkButton = nullptr;
    wxCheckBox* m_transcriptionBox = nullptr;
    wxCheckBox* m_musicBox = nullptr;
    double m_gain = -100.0;
    TextEdit* m_nameField = nullptr;
    wxSlider* m_gainSlider = nullptr;
    wxStaticText* m_gainLabel = nullptr;
    wxWindow* m_infoPage = nullptr;
};
