#include "Config.h"

#include "Foundation/Files/FileHelpers.h"
#include "ObjectModel/Elements/Collection.h"

#include <wx/ffile.h>
#include <wx/file.h>
#include <wx/log.h>
#include <wx/thread.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace N {

namespace {

Config* g_user = nullptr;
Config* g_custom = nullptr;
Config* g_machine = nullptr;

// Two saves never write the "~" file at the same time.
wxMutex g_saveMutex;

// A "~" copy shorter than this cannot hold a settings document worth recovering.
const int64_t kMinimumRecoveryBytes = 101;

bool FileSize(const UString& path, int64_t& size)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = st.st_size;
    return true;
}

Element* Walk(Config* layer, const UString* names, size_t count)
{
    Element* at = layer;
    for (size_t i = 0; at && i < count; ++i)
        if (i == 0 || !names[i].IsEmpty())
            at = Config::FindOrCreateChild(at, names[i], false);
    return at;
}

// "<type name>:0x<hex digits>" is the text form of an object that has none of its own: its
// address. Settings written so by an older build hold no value; such a text reads as missing,
// so that the group or value it stands in for gets its default.
bool IsAddressText(const Property* value)
{
    if (!value || value->GetType() != GetStringType())
        return false;
    const UString text = Property::ToString(value);
    const long marker = text.Find(":0x");
    if (marker <= 0 || size_t(marker) + 3 >= text.Length())
        return false;
    for (size_t i = size_t(marker) + 3; i < text.Length(); ++i)
        if (!isxdigit(static_cast<unsigned char>(text.GetChar(i))))
            return false;
    return true;
}

void DropAddressTexts(Element* element, int depth = 0)
{
    if (!element || depth > 256)
        return;
    if (const Element::PropertyMap* map = element->GetPropertyMap()) {
        std::vector<UString> dropped;
        for (const auto& entry : *map) {
            if (IsAddressText(entry.second))
                dropped.push_back(entry.first);
            else if (auto* child = dynamic_cast<Element*>(entry.second))
                DropAddressTexts(child, depth + 1);
        }
        for (const UString& name : dropped)
            element->SetValue(name, GetNull());
    }
    if (auto* items = dynamic_cast<Collection*>(element))
        for (size_t i = 0; i < items->GetCount(); ++i)
            DropAddressTexts(dynamic_cast<Element*>(items->Item(i)), depth + 1);
}

// Writes the document to a new file at the path, forced to disk; false on any failure.
bool WriteDocument(wxXmlDocument& document, const UString& path)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    wxFile file(fd);
    bool ok;
    {
        wxFileOutputStream stream(file);
        ok = document.Save(stream, 1) && stream.IsOk() && stream.Close();
    }
    ok = ok && fsync(file.fd()) == 0; // the rename must never expose a file the disk does not hold
    ok = file.Close() && ok;
    return ok;
}

} // namespace

Config::Config()
    : Element(GetElementType())
{
}

Config::~Config()
{
    if (g_user && g_user->m_modified && g_user->Save())
        g_user->m_modified = false;
}

Config* Config::Get(bool create)
{
    if (g_user || !create)
        return g_user;
    g_user = new Config;
    const UString path = g_user->GetFilePath();
    int64_t size = 0;
    if (!g_user->Load(path) && FileSize(path, size) && size > 0) {
        // The layer starts empty and its next save would replace the unreadable file: keep that
        // file beside it, so settings a damaged file still holds can be recovered by hand.
        rename(path.c_str(), (path + ".damaged").c_str());
    }
    UString custom = FindSharedSupportFile("CustomConfig.xml");
    if (!custom.IsEmpty()) {
        g_custom = new Config;
        g_custom->Load(custom);
    }
    UString machine = FindSharedSupportFile("Config.xml");
    if (!machine.IsEmpty()) {
        g_machine = new Config;
        g_machine->Load(machine);
    }
    return g_user;
}

void Config::ReleaseAll()
{
    for (Config** layer : { &g_user, &g_custom, &g_machine }) {
        Config* config = *layer;
        if (config) {
            config->Release(); // the user layer saves pending changes on the way
            *layer = nullptr;
        }
    }
}

bool Config::SaveIfModified()
{
    if (!g_user || !g_user->m_modified)
        return false;
    if (!g_user->Save())
        return false; // still modified: the next tick tries again
    g_user->m_modified = false;
    return true;
}

Element* Config::GetGroup(const UString& first, const UString& second)
{
    return GetGroup(first, second, UString());
}

Element* Config::GetGroup(const UString& first, const UString& second, const UString& third)
{
    Element* group = FindOrCreateChild(this, first, true);
    if (group && !second.IsEmpty())
        group = FindOrCreateChild(group, second, true);
    if (group && !third.IsEmpty())
        group = FindOrCreateChild(group, third, true);
    return group;
}

Element* Config::FindElement(const UString& first, const UString& second, const UString& third,
    const UString& fourth)
{
    const UString names[] = { first, second, third, fourth };
    if (Element* found = Walk(this, names, 4))
        return found;
    for (Config* layer : { g_custom, g_machine })
        if (layer && layer != this)
            if (Element* found = Walk(layer, names, 4))
                return found;
    return nullptr;
}

Element* Config::GetChild(const UString& name, bool create)
{
    return FindOrCreateChild(this, name, create);
}

Element* Config::FindOrCreateChild(Element* parent, const UString& name, bool create)
{
    if (!parent || name.IsEmpty())
        return nullptr;
    if (Property* value = parent->GetValue(name)) {
        // A leaf value of that name is no group, and is not replaced by one.
        return dynamic_cast<Element*>(value);
    }
    Property nameValue(name);
    if (Element* named = parent->FindElement(Names::Name(), &nameValue, false))
        return named;
    if (!create)
        return nullptr;
    Ref<Element> group(new Element(GetElementType()));
    if (!parent->SetValue(name, group.get()))
        return nullptr;
    return static_cast<Element*>(parent->GetValue(name)); // the store holds the only reference
}

bool Config::Load(const UString& path)
{
    int64_t size = 0;
    if (!FileSize(path, size))
        return false;
    UString source = path;
    if (size == 0) {
        // An interrupted save: the settings may survive in the "~" file written before the rename.
        m_modified = true;
        UString copy = path + "~";
        int64_t copySize = 0;
        if (!FileSize(copy, copySize) || copySize < kMinimumRecoveryBytes)
            return true;
        source = copy;
    }
    wxXmlDocument document;
    {
        wxLogNull quiet;
        if (!document.Load(source.ToWxString(), "UTF-8") || !document.GetRoot())
            return false;
    }
    Element::FromXmlNode(document.GetRoot(), this, true);
    DropAddressTexts(this);
    return true;
}

bool Config::Save()
{
    if (this != g_user)
        return false;
    UString path = GetFilePath();
    UString temporary = path + "~";
    wxMutexLocker lock(g_saveMutex); // without the lock (it failed) the save goes on all the same

    wxXmlDocument document;
    wxXmlNode* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Config");
    document.SetRoot(root);
    Element::ToXmlNode(nullptr, this, root, nullptr);

    if (WriteDocument(document, temporary) && rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    unlink(temporary.c_str());
    return false;
}

UString Config::GetFilePath()
{
    if (m_filePath.IsEmpty())
        m_filePath = GetUserDataFolder(true) + "/Config.xml";
    return m_filePath;
}

} // namespace N
