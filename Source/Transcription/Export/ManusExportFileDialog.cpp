/*
 * Runs a save chooser whose options button opens a modal dialog for the format selected at that
 * moment.
 */
#include "Transcription/Export/ManusExportFileDialog.h"

#include "Transcription/Export/ManusExportOptionsDialog.h"

#include <wx/intl.h>

// The two wxFD flags add up to 6, so this pins the options button flag at 4096.
static_assert(ManusExportFileDialog::kStyle == 4102);

ManusExportFileDialog::ManusExportFileDialog(
    wxWindow* parent, const wxString& fileName, const wxString& folder, const wxString& filter)
    : FileDialog(parent, _("Export Manuscript"), folder, fileName, filter, kStyle, wxDefaultPosition, wxDefaultSize,
          "filedlg")
{
}

ManusExportFileDialog::~ManusExportFileDialog() = default;

void ManusExportFileDialog::OnOptions()
{
    // Above the chooser; a panel answered without a window has only its requester.
    wxWindow* owner = GetOptionsWindow();
    if (!owner || !owner->GetHandle())
        owner = GetRequest().parent;
    // The filter index serves unchanged as format index, so the filters must follow the format
    // table's order.
    ManusExportOptionsDialog options(owner, GetFilterIndex());
    PositionOptionsWindow(&options);
    options.ShowModal();
}
