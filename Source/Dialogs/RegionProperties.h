// RegionProperties: the modal "Region Properties" sheet for one or more regions. So far its Info
// page holds the name row: the regions' common name, or "(Multiple Values)" when they differ,
// renamed at OK. Every region the dialog changes is copied just before its first change; after
// OK the track view takes the changed regions and their copies (GetResult) into one undo step.
#pragma once

#include "Session/Tracks/Region.h"

#include <wx/propdlg.h>

class wxTextCtrl;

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

    wxTextCtrl* GetNameField() const { return m_nameField; }

private:
    void CreateInfoPage();
    // Appends the region to the changed ones with a copy of it, before its first change.
    void RecordChange(Region* region);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    wxWindow* m_view;
    Region::List m_regions;
    Region::List m_changed;
    Region::List m_originals;
    wxTextCtrl* m_nameField = nullptr;
};
