#include "Interchange/SessionImporter.h"

#include <wx/intl.h>

#include <map>

namespace {

std::map<wxString, SessionImporterMaker>& Makers()
{
    static std::map<wxString, SessionImporterMaker> makers;
    return makers;
}

} // namespace

void RegisterSessionImporter(const wxString& kind, SessionImporterMaker maker)
{
    if (maker)
        Makers()[kind] = std::move(maker);
    else
        Makers().erase(kind);
}

std::unique_ptr<SessionImporter> MakeSessionImporter(const wxString& kind, const UString& path)
{
    const auto it = Makers().find(kind);
    return it == Makers().end() ? nullptr : it->second(path);
}

bool ImportForeignSession(const wxString& kind, const UString& path, Session* session, wxString& message)
{
    message.clear();
    std::unique_ptr<SessionImporter> importer = MakeSessionImporter(kind, path);
    if (importer && importer->Load(session, message))
        return true;
    if (message.empty())
        message = wxString::Format(_("Failed to load the %s file."), kind);
    return false;
}
