// The desktop's list of recently used documents (GtkRecentManager, which file choosers and
// launchers show): a saved or opened session is added by its file URL.
#pragma once

#include <wx/string.h>

// Adds the file at the absolute path; false when the path has no file URL or the list refused
// it. The list writes its file ($XDG_DATA_HOME/recently-used.xbel) from the main loop.
bool AddRecentDocument(const wxString& path);
