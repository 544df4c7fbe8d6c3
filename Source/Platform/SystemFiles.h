// Folders the system gives the program, and what the system knows about a file: whether it is
// locked, or an item of a cloud drive.
#pragma once

#include "Foundation/Text/UString.h"

class wxString;

// The user's temporary folder for this process, ending with "/": the private folder of
// GetTempFolder.
UString GetTempDirectory();

// The per-user application data base folder ($XDG_DATA_HOME, else ~/.local/share), in which
// the program's user data folder lies.
UString GetUserApplicationSupportDirectory();

// False when no file exists at the path; true when it exists and is not writable (by access,
// or because it carries no write permission at all). Linux has no stationery pads.
bool IsLockedOrStationery(const wxString& path);

// No cloud drive keeps placeholders here: never an item, and no download to start.
bool IsICloudItem(const UString& path);
bool StartICloudDownload(const UString& path);
