#include "Transcription/Export/ManusExportFileDialog.h"

#include "Transcription/Export/ManusExportOptionsDialog.h"

#include <wx/intl.h>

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
    ManusExportOptionsDialog options(GetOptionsWindow(), GetFilterIndex());
    PositionOptionsWindow(&options);
    options.ShowModal();
}
