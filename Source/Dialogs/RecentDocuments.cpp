#include "Dialogs/RecentDocuments.h"

#include "Platform/RecentDocuments.h"

#include <wx/filename.h>

void AddToRecentDocuments(const wxString& path)
{
    if (wxFileName::FileExists(path))
        AddRecentDocument(wxFileName(path).GetAbsolutePath());
}
