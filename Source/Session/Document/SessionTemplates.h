// SessionTemplates: the user's session templates, session files saved as "*.qttx" in the
// templates folder (subfolders become submenus). The object finds them, lists them in the "New"
// menu with an id each, and maps a chosen id back to its file. One process-wide object, used on
// the UI thread only.
#pragma once

#include "Foundation/Text/UString.h"
#include "ObjectModel/Elements/Collection.h"

#include <cstdint>

class wxMenu;

class SessionTemplates {
public:
    // The most items one menu level lists after its first id.
    static constexpr int32_t kLevelItems = 50;

    static SessionTemplates* Get();

    // "<documents>/<product folder>/Templates/". With create, a missing folder is made with its
    // parents (a failure is logged); the path is returned either way.
    const UString& GetPath(bool create);
    // The number of top-level entries; the first call scans the folder.
    int64_t GetCount();
    // Scans the templates folder again, dropping the entries and their menu ids.
    void Scan();
    // Fills the entries found in a folder (path ending with "/") into *collection, made when
    // needed; true when the collection holds anything afterwards.
    bool ScanFolder(const UString& folder, N::Collection** collection);
    // Appends the entries (or those of a folder) to the menu from firstId on, a submenu per
    // folder, and stores each template's id.
    bool BuildMenu(wxMenu* menu, int32_t firstId, N::Collection* entries = nullptr);
    // The path of the template whose menu id this is; empty when none carries it.
    UString GetItemPath(int32_t id, N::Collection* entries = nullptr) const;
    // Releases the entries.
    void Reset();

    N::Collection* GetEntries() const { return m_entries; }

    SessionTemplates(const SessionTemplates&) = delete;
    SessionTemplates& operator=(const SessionTemplates&) = delete;

private:
    SessionTemplates() = default;
    ~SessionTemplates();
    friend struct SessionTemplatesHolder;

    bool m_scanned = false;
    UString m_folder;
    int64_t m_count = 0;
    int32_t m_runningId = 0;
    N::Collection* m_entries = nullptr; // counted
};
