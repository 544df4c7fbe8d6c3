// ManusExportFileDialog: the save panel of the manuscript's export ("Export Manuscript"): the
// chooser's Format row lists the five transcript formats and its "Options..." button edits the
// options of the format selected there (ManusExportOptionsDialog).
#pragma once

#include "Foundation/Prompts/FileDialog.h"

class ManusExportFileDialog : public FileDialog {
public:
    // Save with overwrite confirmation and the "Options..." button; window name "filedlg".
    static constexpr long kStyle = wxFD_SAVE | wxFD_OVERWRITE_PROMPT | FileDialog::kShowOptionsButton;

    ManusExportFileDialog(wxWindow* parent, const wxString& fileName, const wxString& folder, const wxString& filter);
    ~ManusExportFileDialog() override;

    // Runs the options of the current format over the chooser.
    void OnOptions() override;
};
