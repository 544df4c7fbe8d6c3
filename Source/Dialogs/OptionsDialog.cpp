#include "Dialogs/OptionsDialog.h"

#include "Foundation/Files/ResourceFile.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <memory>
#include <set>

namespace {

// The language folders of the resources folder that hold the program's catalogue.
std::unique_ptr<std::set<wxString>>& LanguageList()
{
    static std::unique_ptr<std::set<wxString>> list;
    return list;
}

const std::set<wxString>& GetLanguageList()
{
    std::unique_ptr<std::set<wxString>>& list = LanguageList();
    if (list)
        return *list;
    list = std::make_unique<std::set<wxString>>();
    const wxString folder = ResourcesFolder();
    if (!wxDir::Exists(folder))
        return *list;
    wxDir dir(folder);
    wxString name;
    for (bool more = dir.IsOpened() && dir.GetFirst(&name, wxString(), wxDIR_DIRS); more; more = dir.GetNext(&name)) {
        if (wxFileName::FileExists(folder + "/" + name + "/LC_MESSAGES/Quillstone.mo"))
            list->insert(name);
    }
    return *list;
}

} // namespace

bool OptionsDialog::IsLanguageAvailable(int language)
{
    if (language == wxLANGUAGE_DEFAULT)
        return true;
    const wxLanguageInfo* info = wxLocale::GetLanguageInfo(language);
    if (!info || info->CanonicalName.empty())
        return false;
    const wxString name = info->CanonicalName.BeforeFirst('_');
    if (name == "en")
        return true;
    return GetLanguageList().count(name) != 0;
}

void OptionsDialog::ForgetLanguageList()
{
    LanguageList().reset();
}
