// The system's recent documents, as the main window adds its saved and opened sessions to them.
#pragma once

#include <wx/string.h>

// Adds the file to the desktop's recently used documents; nothing happens for a path that names
// no file.
void AddToRecentDocuments(const wxString& path);
