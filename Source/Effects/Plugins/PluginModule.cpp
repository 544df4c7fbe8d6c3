/*
 * Keeps a module's library handle, entry function and entry references together from load to
 * destruction. Load sets library and entry only when both the library and an entry symbol were
 * found, so callers test entry as well as the result, which is also true for a repeated call.
 * Write puts the record into XML and may run twice on one element, before and after the entries
 * exist.
 */
#include "Effects/Plugins/PluginModule.h"

#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginInfo.h"

#include <wx/app.h>
#include <wx/thread.h>
#include <wx/utils.h>
#include <wx/xml/xml.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <optional>

PluginModule::PluginModule(const UString& path, int32_t modified)
    : path(path)
    , modified(modified)
{
}

PluginModule::~PluginModule()
{
    for (PluginInfo* info : infos)
        info->Release();
    infos.clear();
    if (library)
        dlclose(library);
}

int32_t PluginModule::ReadStamp(const UString& path)
{
    struct stat st;
    if (path.IsEmpty() || stat(path.c_str(), &st) != 0)
        return 0;
    // The added second keeps 0 free for an unreadable file: a file dated at the epoch gives 1.
    return int32_t(st.st_mtime + 1);
}

bool PluginModule::Load()
{
    if (loadTried || path.IsEmpty())
        return true;
    // The busy cursor belongs to the UI thread; modules first needed elsewhere load without it.
    std::optional<wxBusyCursor> busy;
    if (wxThread::IsMain() && wxAppConsole::GetInstance() && wxAppConsole::GetInstance()->IsGUI())
        busy.emplace();
    // Set before dlopen, so a failed attempt counts too: the next call returns true with entry
    // still null.
    loadTried = true;
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        return false;
    void* symbol = dlsym(handle, "VSTPluginMain");
    if (!symbol)
        symbol = dlsym(handle, "main");
    if (!symbol) {
        dlclose(handle);
        return false;
    }
    library = handle;
    entry = reinterpret_cast<VstEntryProc>(symbol);
    return true;
}

namespace {

bool HasAttribute(const wxXmlNode* element, const char* name)
{
    return !element->GetAttribute(name).IsEmpty();
}

} // namespace

void PluginModule::Write(const PluginModule* module, wxXmlNode* element)
{
    // ScanPlugins calls this twice on one element; the test keeps the second call from adding
    // another Path.
    if (!HasAttribute(element, "Path"))
        element->AddAttribute("Path", module->path.ToWxString());
    if (module->modified != 0 && !HasAttribute(element, "Modified"))
        element->AddAttribute("Modified", wxString::Format("%d", module->modified));
    bool first = true;
    for (PluginInfo* info : module->infos) {
        if (first)
            element->AddAttribute("Vendor", info->vendor.ToWxString());
        first = false;
        auto* child = new wxXmlNode(wxXML_ELEMENT_NODE, "Info");
        const UString& name = info->GetDisplayName();
        child->AddAttribute("Name", name.ToWxString());
        if (!info->description.IsEmpty() && info->description != name)
            child->AddAttribute("Description", info->description.ToWxString());
        if (info->uid != 0)
            child->AddAttribute("UID", Plugin::FormatId(info->uid).ToWxString());
        element->AddChild(child);
    }
}
