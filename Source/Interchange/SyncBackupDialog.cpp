#include "Interchange/SyncBackupDialog.h"

#include <wx/filefn.h>

wxString SyncBackupDialog::GetBackupFolder()
{
    return wxString();
}

bool SyncBackupDialog::HasBackups()
{
    const wxString folder = GetBackupFolder();
    return !folder.empty() && wxDirExists(folder);
}
