// Clipboard: the clip library, the producer's shelf of ready-made clips beside the session.
// Named groups (optionally nested) hold regions, virtual regions and clips that can be inserted
// into the session again and again and taken one after another: each group keeps a used count,
// and the items before it are the used part. Changes to group membership and names are undone
// through the library's own UndoManager by snapshot units. One view watches the library through
// Clipboard::Listener; everything else sees the collections' own change events.
//
// The main library (Clipboard::Get) belongs to the session: four groups, saved as the
// "Clipboard" element of the session file, its audio in the session's pool. Other libraries
// derive from this class. Everything here runs on the UI thread.
#pragma once

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Undo/UndoManager.h"

#include <cstdint>
#include <vector>

class AudioFile;
class AudioPool;
class Region;
class wxXmlNode;

// What the library needs of the main window; filled once at start-up, by tests with fakes.
struct ClipboardHooks {
    // The main library became modified: the main window counts it among the unsaved changes
    // (its other-changes flag); with showEdited (only ever on the UI thread) the window also
    // shows the document's edited state.
    void (*MarkDocumentModified)(bool showEdited) = nullptr;
};
ClipboardHooks& GetClipboardHooks();

class Clipboard : public N::Element, public N::PropertyListener {
public:
    // The one view of a library (the clip library pane).
    class Listener {
    public:
        // Detaches the listener from the main library.
        virtual ~Listener();
        // What the values mean depends on the caller; see the operations below.
        virtual void OnClipboardChanged(int32_t group, int32_t item) = 0;
        // A rename of the item was undone or redone.
        virtual void OnItemChanged(N::Element* item) = 0;
    };

    // A named group of items: regions, virtual regions, clips or nested groups, held in the
    // element's children collection ("ClipItems").
    class Group : public N::Element {
    public:
        explicit Group(const UString& caption);
        ~Group() override;

        UString GetCaption() const;
        void SetCaption(const UString& caption);
        bool IsExpanded() const;
        void SetExpanded(bool expanded);
        N::Collection* GetItems() const { return m_items; }
        size_t GetCount() const { return m_items->GetCount(); }
        N::Property* GetItem(size_t index) const { return m_items->Item(index); }
        // The items before this position are used.
        int32_t GetUsed() const { return m_used; }
        void SetUsed(int32_t used) { m_used = used; }

    private:
        N::Collection* m_items; // the children collection; the element holds it
        int32_t m_used = 0;
    };

    // One undo step of the library: a shallow snapshot of the one collection it changed, or the
    // other of two names of a renamed item or group. Undo and redo both exchange the two states.
    class ClipUndoUnit : public UndoUnit {
    public:
        ClipUndoUnit(Clipboard* library, const UString& description);
        ~ClipUndoUnit() override;

        bool Redo() override;
        bool Undo() override;

        N::Element* GetTarget() const { return m_target.get(); }
        bool HasTarget() const { return bool(m_target); }
        // The collection is about to change: it becomes the target with a copy of its items.
        void SetSnapshot(N::Collection* collection);
        // The item or group is about to be renamed from the given name.
        void SetRename(N::Element* item, const UString& oldName);

    private:
        void Apply();

        Clipboard* m_library; // not counted: the library owns the undo manager that owns us
        N::Ref<N::Element> m_target;
        N::Ref<N::Collection> m_snapshot;
        UString m_storedName;
        bool m_rename = false;
    };

    // Undo descriptions of the item operations.
    static const char* const kRenameDescription; // "Re&name\tEnter", neither translated nor stripped

    explicit Clipboard(int32_t defaultGroups);
    ~Clipboard() override;
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    // The main library, made on first use with four groups.
    static Clipboard* Get();
    // The main library when it exists, else null; makes nothing.
    static Clipboard* GetExisting();
    // Sets the library's listener; does nothing while the main library does not exist.
    static void SetListener(Clipboard* library, Listener* listener);
    Listener* GetListener() const { return m_listener; }

    // Whole library.
    // Empties the library and makes the default groups "Group 1", "Group 2", ... (translated).
    void Reset();
    // Empties the library without making groups or telling the listener.
    void ClearItems();
    // Empties every top-level group (no undo step).
    void ClearAll();
    // Empties one top-level group; false for an invalid index or an empty group.
    bool ClearGroup(int32_t group);
    void SetModified();
    bool IsModified() const { return m_modified; }
    // With the keep flag, taking an item never uses it up (the favourites library).
    void SetKeep(bool keep) { m_keep = keep; }
    bool GetKeep() const { return m_keep; }
    AudioPool* GetPool() const { return m_pool; }
    void SetPool(AudioPool* pool) { m_pool = pool; }
    UndoManager* GetUndoManager() const { return m_undoManager; }

    N::TCollection<Group>* GetGroups() const { return m_groups; }
    size_t GetGroupCount() const { return m_groups->GetCount(); }
    // The top-level group at an index, or null.
    Group* GetGroup(int32_t index) const;

    // Items. Group indexes are those of top-level groups.
    // Inserts the item at the index of the group, or moves the item (or one equal to it) that
    // the group holds already, as one undo step; see MoveItem for the result. With takeTitle, a
    // region is named after its file's title (now, or when the title arrives).
    int32_t Paste(N::Property* item, int32_t group, int32_t index, bool takeTitle);
    // Places an item in a group without undo or notice. A negative index means the first
    // unused position; 2147483647 the end. The result is the item's final position, plus
    // 65536 when an item that was already last was sent to the end (nothing moved).
    int32_t MoveItem(Group* group, N::Property* item, int32_t index);
    // Inserts into a collection of the library (an index out of range appends); returns 0.
    int32_t Insert(N::Collection* children, N::Property* item, long index);
    // Removes an item from the group holding it, or a top-level group from the library, as one
    // undo step; false when nothing holds the item.
    bool DeleteItems(N::Property* item);
    // Renames an item or a group's caption as one undo step; false when nothing changed.
    bool RenameItem(N::Element* item, const UString& name);
    // Takes the next item of a group in order (a negative item index), or the given item, and
    // marks it used; with peek (or the keep flag) only returns it.
    N::Property* MarkUsed(int32_t group, int32_t item, bool peek);
    // The top-level group and index of a region item directly in a group, found by identity.
    bool Find(N::Property* item, int32_t& group, int32_t& index) const;
    // The group that directly holds the item (the library itself for a top-level group),
    // searching subgroups depth first; null when none does.
    N::Element* FindGroupOf(const N::Property* item) const;
    // The last direct item of the group that is the item or, with equality, equal to it; -1.
    static int32_t IndexOf(const Group* group, const N::Property* item, bool useEquality);
    // Whether two items count as the same clip: the very same class, the same file, equal
    // offset, length, name, fades and exactly equal gain (and equal clips).
    static bool AreItemsEqual(const N::Property* a, const N::Property* b);
    // The base name, or the base name with " 2", " 3", ... that no item of the group has.
    UString MakeUniqueName(int32_t group, const UString& baseName) const;
    // The last direct item of the group with exactly that name, or null.
    static N::Property* FindByName(const Group* group, const UString& name);

    // Undo steps nest; only the outermost EndUndo commits (or discards) the unit.
    ClipUndoUnit* BeginUndo(const UString& description);
    void EndUndo(bool commit);
    ClipUndoUnit* GetOpenUndoUnit() const { return m_undoUnit.get(); }

    // The "Clipboard" element of the session file.
    bool Save(wxXmlNode* node);
    bool Load(const wxXmlNode* node);

    // Merges the clip library of a session file into this one: groups by index (captions
    // taken over, groups appended), items sent to the end of their group, equal ones moved
    // rather than doubled. No undo step and no modified mark. False, with nothing changed,
    // when the file does not parse.
    bool LoadFile(const wxString& path);
    // Makes every audio file the items use a file of the library's pool and lists it among the
    // pool's files in use (before a session save or an export).
    void CollectFiles(bool copy);
    // Makes every reference to old (regions, clips' regions, virtual regions' sub-regions) in
    // the collection, or in all groups for null, refer to replacement; true when any referred
    // to old.
    bool ReplaceFile(N::Collection* collection, AudioFile* old, AudioFile* replacement);
    // The items whose name, file metadata or transcript contains the text (given in lower
    // case), in tree order. False with empty results for an empty text.
    virtual bool Search(const UString& text, N::Collection* results);

    // A metadata element the library listens on changed: items using that file take its title.
    void OnPropertyChanged(N::Element* element, const UString& name, N::Property* value) override;

private:
    friend class ClipUndoUnit;

    void NotifyChanged(int32_t group, int32_t item);
    void EmptyGroups();
    // Records the collection in the open step when the step has no target yet.
    void Snapshot(N::Collection* collection);
    static bool SaveGroup(wxXmlNode* node, const Group* group);
    void LoadGroup(const wxXmlNode* node, Group* group);
    void ListenForTitle(N::Element* metaData);
    static UString GetItemName(const N::Property* item);
    static void SetItemName(N::Property* item, const UString& name);

    Listener* m_listener = nullptr;
    UndoManager* m_undoManager;
    int32_t m_defaultGroups;
    N::TCollection<Group>* m_groups;
    bool m_keep = false;
    bool m_modified = false;
    AudioPool* m_pool;
    N::Ref<ClipUndoUnit> m_undoUnit;
    int32_t m_undoDepth = 0;
    // Metadata elements the library registered on, so that it can leave them when it goes.
    std::vector<N::Ref<N::Element>> m_titleSources;
};

N::PropertyType* GetClipboardGroupType(); // "Group", base "Object"

// The 14 file metadata keys that a search compares and the region properties show, in order
// ("OriginalPath", "Title", ... "ISRC").
const char* const* GetMetadataSearchKeys(size_t& count);
