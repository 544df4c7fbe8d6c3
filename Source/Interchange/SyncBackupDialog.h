// SyncBackupDialog: the import of a recorder app's session from a phone's backup. So far the
// question the File menu asks when it is built.
#pragma once

#include <wx/string.h>

class SyncBackupDialog {
public:
    // The folder in which the phone maker's desktop software keeps device backups; empty where
    // that software does not exist, as on Linux.
    static wxString GetBackupFolder();
    // True when the folder of device backups exists.
    static bool HasBackups();
};
