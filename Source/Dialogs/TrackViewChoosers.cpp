/*
 * Runs the import chooser modally and returns wxID_OK only with at least one path, so the caller
 * may then read the first entry without checking.
 */
#include "Dialogs/TrackViewChoosers.h"

#include "Foundation/Prompts/FileDialog.h"

#include <wx/intl.h>

int TrackViewChoosers::RunImport(wxWindow* parent, const wxString& folder, wxArrayString& paths)
{
    FileDialog dialog(parent, _("Import"), folder, wxString(),
        "All Files (*.*)|*.*|Wav Files (*.wav)|*.wav|Quillstone Files (*.qstx)|*.qstx", 785, wxDefaultPosition,
        wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return wxID_CANCEL;
    dialog.GetPaths(paths);
    return paths.empty() ? wxID_CANCEL : wxID_OK;
}
