// The track view's Import chooser (audio files or a session file), installed by the
// application in the view's dialog hooks. The export chooser is ExportDialog.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

class wxWindow;

namespace TrackViewChoosers {

// The Import chooser of style 785 (open, must exist, preview, several files) named "filedlg".
int RunImport(wxWindow* parent, const wxString& folder, wxArrayString& paths);

} // namespace TrackViewChoosers
