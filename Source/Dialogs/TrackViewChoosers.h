// The track view's file choosers, installed by the application in the view's dialog hooks: the
// Import chooser (audio files or a session file) and the least export dialog, a save chooser
// over the export formats that gives the path, the chosen format's default preset and that
// preset's loudness target.
#pragma once

#include "TrackView/Commands/TrackViewDialogs.h"

#include <wx/arrstr.h>
#include <wx/string.h>

class wxWindow;

namespace TrackViewChoosers {

// The Import chooser of style 785 (open, must exist, preview, several files) named "filedlg".
int RunImport(wxWindow* parent, const wxString& folder, wxArrayString& paths);

// The chooser's wildcard over the export formats, in their order.
wxString ExportWildcard();
// The export format whose filter matches the path's extension, else the first (-1 when there
// are no formats).
int FormatForPath(const wxString& path);

} // namespace TrackViewChoosers

// The least export dialog: the default name, the folder and the mode (1 a selection, 4 or 5
// tracks) with the length for its summary.
class ExportDialog {
public:
    ExportDialog(wxWindow* parent, const wxString& name, int length, const wxString& folder, int mode);
    // The chosen path, empty when cancelled.
    wxString Execute();
    // The chosen format's default preset (the format list keeps it), or null.
    WaveFormat* GetEncoder() const { return m_encoder; }
    double GetLoudnessTarget() const { return m_loudness; }

    // Runs the dialog for the track view's hook.
    static int Run(wxWindow* parent, const wxString& name, int length, const wxString& folder, int mode,
        TrackViewExportChoice& choice);

private:
    wxWindow* m_parent;
    wxString m_name;
    wxString m_folder;
    int m_length;
    int m_mode;
    WaveFormat* m_encoder = nullptr;
    double m_loudness = 0;
};
