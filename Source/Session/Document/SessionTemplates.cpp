/*
 * Turns the templates folder into a tree of entries, numbers that tree while filling a menu, and
 * finds a template's path again by its number. GetCount runs the first Scan, and ScanFolder
 * recurses through the subfolders to build the tree that m_entries holds. BuildMenu writes an "Id"
 * into the entries and GetItemPath reads it, so a lookup needs a scan and then a menu built from
 * that scan. A new Scan replaces the entries with their ids, so the menu has to be filled again.
 */
#include "Session/Document/SessionTemplates.h"

#include "Foundation/Network/FTPLog.h"
#include "Foundation/Text/ProductInfo.h"
#include "ObjectModel/Values/PropertyType.h"
#include "Session/Pool/PoolPaths.h"

#include <wx/dir.h>
#include <wx/log.h>
#include <wx/menu.h>

namespace {
const UString& NameKey()
{
    static const UString key("Name");
    return key;
}
const UString& PathKey()
{
    static const UString key("Path");
    return key;
}
const UString& TypeKey()
{
    static const UString key("Type");
    return key;
}
const UString& IdKey()
{
    static const UString key("Id");
    return key;
}

bool IsFolder(const N::Property* entry)
{
    return entry && N::PropertyType::IsKindOf(entry->GetType(), N::GetCollectionType());
}

UString GetName(const N::Property* entry)
{
    return N::Property::ToString(N::Element::GetValue(static_cast<const N::Element*>(entry), NameKey()));
}

int32_t GetId(const N::Property* entry)
{
    return N::Property::ToInt(N::Element::GetValue(static_cast<const N::Element*>(entry), IdKey()));
}

void SetText(N::Element* element, const UString& key, const UString& text)
{
    N::Property value(text);
    element->SetValue(key, &value);
}

void SetId(N::Element* element, int32_t id)
{
    N::Property value(static_cast<int>(id));
    element->SetValue(IdKey(), &value);
}

// A collection that keeps folders (no "Type") before templates, each by name.
N::Collection* NewEntries()
{
    // The caller owns the new collection: it ends up in m_entries, which Reset releases, or in the
    // Ref that ScanFolder puts around a subfolder's entries.
    auto* entries = new N::Collection();
    entries->AddSortKey(TypeKey());
    entries->AddSortKey(NameKey());
    return entries;
}

// Removes the entries of the collection whose "Name" is the name.
void RemoveNamed(N::Collection* entries, const UString& name)
{
    // Runs from the last index down, so a removal shifts only entries already checked.
    for (size_t i = entries->GetCount(); i-- > 0;)
        if (GetName(entries->Item(i)) == name)
            entries->Remove(nullptr, long(i));
}

N::Property* FindNamed(const N::Collection* entries, const UString& name)
{
    for (size_t i = 0; i < entries->GetCount(); ++i)
        if (GetName(entries->Item(i)) == name)
            return entries->Item(i);
    return nullptr;
}
} // namespace

// A friend of SessionTemplates, so the static in Get can build and destroy an object whose
// constructor and destructor are private.
struct SessionTemplatesHolder {
    SessionTemplates templates;
};

SessionTemplates* SessionTemplates::Get()
{
    static SessionTemplatesHolder holder;
    return &holder.templates;
}

SessionTemplates::~SessionTemplates()
{
    Reset();
}

const UString& SessionTemplates::GetPath(bool create)
{
    if (m_folder.IsEmpty()) {
        wxString folder = FTPLog::GetDocumentsFolder();
        if (!folder.EndsWith("/"))
            folder += "/";
        folder += GetProductDirName().ToWxString() + "/Templates/";
        m_folder = UString(folder);
    }
    if (create) {
        const wxString folder = m_folder.ToWxString();
        if (!PoolPaths::FolderExists(folder) && !PoolPaths::MakeFolders(PoolPaths::Utf8(folder.BeforeLast('/')), 0777))
            wxLogError("Failed to create directory: \"%s\"", folder);
    }
    return m_folder;
}

int64_t SessionTemplates::GetCount()
{
    if (!m_scanned) {
        // Set whatever the scan finds, so an empty folder is not read again on each call.
        m_scanned = true;
        Scan();
    }
    return m_count;
}

void SessionTemplates::Scan()
{
    // ScanFolder adds to the collection it is given, so without this the entries of deleted files
    // would stay listed.
    Reset();
    ScanFolder(GetPath(false), &m_entries);
    m_count = m_entries ? int64_t(m_entries->GetCount()) : 0;
}

bool SessionTemplates::ScanFolder(const UString& folder, N::Collection** collection)
{
    const wxString path = folder.ToWxString();
    // The result tells whether the collection holds anything, not whether this folder added to it,
    // so a missing folder can still give true.
    if (!wxDir::Exists(path))
        return *collection && !(*collection)->IsEmpty();
    wxLogNull quiet; // an unreadable folder simply lists nothing
    wxDir dir(path);
    if (!dir.IsOpened())
        return *collection && !(*collection)->IsEmpty();

    wxString file;
    for (bool more = dir.GetFirst(&file, "*.qttx", wxDIR_FILES); more; more = dir.GetNext(&file)) {
        const UString name(file.BeforeLast('.'));
        if (!*collection)
            *collection = NewEntries();
        // A collection that already has entries may hold this name; the later file wins.
        RemoveNamed(*collection, name);
        N::Ref<N::Element> entry(new N::Element(N::GetElementType()));
        SetText(entry.get(), NameKey(), name);
        SetText(entry.get(), PathKey(), UString(path + file));
        SetText(entry.get(), TypeKey(), UString("Template"));
        (*collection)->Add(entry.get());
    }

    wxString sub;
    for (bool more = dir.GetFirst(&sub, wxEmptyString, wxDIR_DIRS); more; more = dir.GetNext(&sub)) {
        N::Collection* found = nullptr;
        // A subfolder without templates at any depth gives false and gets no entry, so the menu
        // has no empty submenus.
        if (!ScanFolder(UString(path + sub + "/"), &found)) {
            if (found)
                found->Release();
            continue;
        }
        N::Ref<N::Collection> inner(found);
        const UString name(sub);
        if (*collection) {
            N::Property* existing = FindNamed(*collection, name);
            if (existing && IsFolder(existing)) {
                auto* target = static_cast<N::Collection*>(existing);
                // Merges into the folder already listed, item by item. A nested folder of the same
                // name is replaced whole, not merged, since RemoveNamed drops the old one first.
                for (size_t i = 0; i < inner->GetCount(); ++i) {
                    N::Property* item = inner->Item(i);
                    RemoveNamed(target, GetName(item));
                    target->Add(item);
                }
                continue;
            }
            if (existing)
                (*collection)->Remove(existing);
        }
        SetText(inner.get(), NameKey(), name);
        if (!*collection)
            *collection = NewEntries();
        (*collection)->Add(inner.get());
    }
    return *collection && !(*collection)->IsEmpty();
}

bool SessionTemplates::BuildMenu(wxMenu* menu, int32_t firstId, N::Collection* entries)
{
    if (!entries)
        entries = m_entries;
    // The counter is shared with the recursive calls: a submenu starts at the current id and
    // leaves the counter one past the last id it used.
    m_runningId = firstId;
    const int32_t limit = firstId + kLevelItems;
    if (!entries || !menu)
        return true;
    for (size_t i = 0; i < entries->GetCount(); ++i) {
        auto* entry = static_cast<N::Element*>(entries->Item(i));
        wxString label = GetName(entry).ToWxString();
        // A single "&" in a menu label marks the shortcut letter, so "R&B" has to be passed as
        // "R&&B" to show as written.
        label.Replace("&", "&&");
        if (IsFolder(entry)) {
            auto* submenu = new wxMenu();
            menu->Append(wxID_ANY, label, submenu, wxEmptyString);
            BuildMenu(submenu, m_runningId, static_cast<N::Collection*>(entry));
            // A folder keeps the last id used inside it: three templates numbered from 1000 leave
            // the counter at 1003 and the folder with 1002. GetItemPath relies on this upper
            // bound.
            SetId(entry, m_runningId - 1);
        } else {
            SetId(entry, m_runningId);
            menu->Append(m_runningId, label, wxEmptyString, wxITEM_NORMAL);
            ++m_runningId;
        }
        // Ids used in submenus count here too. From 1000 the limit is 1050, so a flat level stops
        // after id 1050; a submenu begun at 1040 has its own limit of 1090 and may pass this one
        // before the level stops.
        if (m_runningId > limit)
            break;
    }
    return true;
}

UString SessionTemplates::GetItemPath(int32_t id, N::Collection* entries) const
{
    if (!entries)
        entries = m_entries;
    if (!entries)
        return UString();
    for (size_t i = 0; i < entries->GetCount(); ++i) {
        N::Property* entry = entries->Item(i);
        if (IsFolder(entry)) {
            // Ids rise in entry order, so the first folder whose last id is not below the id is
            // the only one that can hold it. With folders ending at 1002 and 1005, id 1004 skips
            // the first and is searched in the second.
            if (GetId(entry) < id)
                continue;
            return GetItemPath(id, static_cast<N::Collection*>(entry));
        }
        // A template that BuildMenu did not reach has no stored id and must not match.
        if (N::Element::GetLocalValue(static_cast<N::Element*>(entry), nullptr, IdKey()) && GetId(entry) == id)
            return N::Property::ToString(static_cast<N::Element*>(entry)->GetValue(PathKey()));
    }
    return UString();
}

void SessionTemplates::Reset()
{
    if (m_entries) {
        m_entries->Release();
        m_entries = nullptr;
    }
    m_count = 0;
}
