/*
 * Keeps an ordered list of groups whose items are regions, clips, virtual regions or further
 * groups, with a used count per group that splits its list into items already taken and items
 * still to come. Edits run between BeginUndo and EndUndo: the first change records the earlier
 * state in a shared undo unit, and the outermost EndUndo hands that unit to the undo manager or
 * drops it. Changes are passed to one listener, and the main library also reports its first change
 * since the last save through a hook. Save and Load turn the groups into XML and back.
 */
#include "Session/Library/Clipboard.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "Foundation/Text/TextUtils.h"
#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Elements/Object.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/Clip.h"
#include "Session/Tracks/Region.h"
#include "Session/Tracks/VRegion.h"

#include <wx/intl.h>
#include <wx/thread.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <typeinfo>

namespace {

// Set by the first call of Get and cleared by the destructor of that same library. Other libraries
// can exist beside it, but only this one reports changes through MarkDocumentModified.
Clipboard* s_mainLibrary = nullptr;

const UString& CaptionName()
{
    static const UString name("Caption");
    return name;
}

const UString& IsExpandedName()
{
    static const UString name("IsExpanded");
    return name;
}

// The type's factory makes a group with an empty caption; the caption is an ordinary property and
// can be set afterwards.
class GroupTypeImpl : public ObjectTypeImpl {
public:
    GroupTypeImpl()
        : ObjectTypeImpl(UString("Group"), GetObjectType())
    {
    }
    N::Property* CreateInstance() const override { return new Clipboard::Group(UString()); }
};

// Initialising this constant calls GetClipboardGroupType, so the group type is created during
// static initialisation and need not wait for the first group.
const bool s_groupTypeRegistered = (GetClipboardGroupType(), true);

// Appends a new element after the last one (wxXmlNode::AddChild walks the whole list).
wxXmlNode* AppendElement(wxXmlNode* parent, wxXmlNode*& last, const char* name)
{
    auto* child = new wxXmlNode(wxXML_ELEMENT_NODE, name);
    if (last)
        parent->InsertChildAfter(child, last);
    else
        parent->AddChild(child);
    // The caller keeps one such pointer for each parent, starting at null, and it has to stay on
    // the parent's final child; otherwise the next element would land in the middle and the saved
    // order would change.
    last = child;
    return child;
}

const wxXmlNode* FirstElement(const wxXmlNode* node)
{
    for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext())
        if (child->GetType() == wxXML_ELEMENT_NODE)
            return child;
    return nullptr;
}

// Searches depth first by identity and returns the direct holder, not the outermost group: for an
// item X in subgroup S of group G the result is S.
N::Element* FindHolder(Clipboard::Group* group, const N::Property* item)
{
    for (size_t i = 0; i < group->GetCount(); ++i) {
        N::Property* child = group->GetItem(i);
        if (child == item)
            return group;
        if (auto* subgroup = dynamic_cast<Clipboard::Group*>(child))
            if (N::Element* holder = FindHolder(subgroup, item))
                return holder;
    }
    return nullptr;
}

} // namespace

// The type is created at the first call and is not deleted here, so groups can refer to it until
// the program ends.
N::PropertyType* GetClipboardGroupType()
{
    static N::PropertyType* type = new GroupTypeImpl;
    return type;
}

ClipboardHooks& GetClipboardHooks()
{
    static ClipboardHooks hooks;
    return hooks;
}

const char* const Clipboard::kRenameDescription = "Re&name\tEnter";

// Listener

Clipboard::Listener::~Listener()
{
    // A listener that goes away detaches itself from the main library, so that a later
    // notification does not call a destroyed object. The pointer is compared first because another
    // listener may have taken its place.
    if (s_mainLibrary && s_mainLibrary->m_listener == this)
        s_mainLibrary->m_listener = nullptr;
}

// Group

Clipboard::Group::Group(const UString& caption)
    : Element(GetClipboardGroupType())
{
    // The static initialiser runs once, with the first group constructed, and gives IsExpanded the
    // default false for the whole type. Later groups skip it.
    static const bool declared = [] {
        new N::PropertyDescriptor(GetClipboardGroupType(), "IsExpanded", N::GetFalse());
        return true;
    }();
    (void)declared;
    SetCaption(caption);
    // The items are the element's own child collection, which GetItems and the undo snapshots work
    // on. It is created here so that later code can use it without a null check.
    m_items = GetChildren(true);
    N::Property name("ClipItems");
    m_items->SetValue(N::Names::xName(), &name);
}

Clipboard::Group::~Group() = default;

UString Clipboard::Group::GetCaption() const
{
    return N::Property::ToString(GetValue(CaptionName()));
}

void Clipboard::Group::SetCaption(const UString& caption)
{
    N::Property text(caption);
    SetValue(CaptionName(), &text);
}

bool Clipboard::Group::IsExpanded() const
{
    return N::Property::ToBool(GetValue(IsExpandedName()));
}

void Clipboard::Group::SetExpanded(bool expanded)
{
    SetValue(IsExpandedName(), N::GetBoolean(expanded));
}

// Undo units

Clipboard::ClipUndoUnit::ClipUndoUnit(Clipboard* library, const UString& description)
    : UndoUnit(description, GetUndoUnitType())
    , m_library(library)
{
}

Clipboard::ClipUndoUnit::~ClipUndoUnit() = default;

// Records the list before it is changed. The clone is shallow: it holds the same item objects, so
// Apply can compare items by pointer and bring back the very objects that were removed.
void Clipboard::ClipUndoUnit::SetSnapshot(N::Collection* collection)
{
    m_target = N::Ref<N::Element>::Share(collection);
    m_snapshot.Reset(collection->CloneShallow());
    m_storedName = UString();
    m_rename = false;
}

// A rename keeps just the old name and drops any snapshot, because Apply looks at the snapshot
// first and would otherwise treat the item as a collection.
void Clipboard::ClipUndoUnit::SetRename(N::Element* item, const UString& oldName)
{
    m_target = N::Ref<N::Element>::Share(item);
    m_snapshot.Reset();
    m_storedName = oldName;
    m_rename = true;
}

bool Clipboard::ClipUndoUnit::Redo()
{
    SetDone(true);
    Apply();
    return true;
}

// Undo and Redo both do the same exchange, so they have to alternate. Two undos in a row would put
// the newer state back.
bool Clipboard::ClipUndoUnit::Undo()
{
    SetDone(false);
    Apply();
    return true;
}

// Exchanges the recorded state with the present one, so that the same step serves undo and redo.
void Clipboard::ClipUndoUnit::Apply()
{
    if (!m_target)
        return;
    if (m_snapshot) {
        auto* target = static_cast<N::Collection*>(m_target.get());
        // The present state is copied before the first edit, since it becomes the snapshot for the
        // opposite step.
        N::Ref<N::Collection> now(target->CloneShallow());
        const N::Collection* wanted = m_snapshot.get();
        // Edits item by item rather than replacing the whole list, so that a view sees the
        // insertions and removals it can follow.
        size_t j = 0;
        // On each pass the first i items of the target already match the wanted list, and i and j
        // stay equal. Undoing the removal of B from [A, B, C] starts with [A, C]: A matches, B is
        // inserted before C, then C matches.
        for (size_t i = 0; i < wanted->GetCount();) {
            N::Property* item = wanted->Item(i);
            if (j >= target->GetCount()) {
                target->Add(item);
                ++j;
                ++i;
            } else if (target->Item(j) == item) {
                ++j;
                ++i;
            } else if (target->GetCount() <= wanted->GetCount()) {
                target->Insert(item, long(j));
                ++j;
                ++i;
            } else {
                // The target is longer than wanted and differs here, so this item is surplus. The
                // wanted item is not passed over: i stays, and the next pass compares it with what
                // moved up.
                target->Remove(nullptr, long(j));
            }
        }
        // A reordering leaves its old copies at the end. Going from [A, B, C] to [C, A, B] inserts
        // C in front, giving [C, A, B, C], and the last C is cut off here.
        while (target->GetCount() > wanted->GetCount())
            target->Remove(nullptr, long(target->GetCount()) - 1);
        m_snapshot = now;
        return;
    }
    if (!m_rename)
        return;
    UString kept;
    if (auto* region = dynamic_cast<Region*>(m_target.get())) {
        kept = region->GetName();
        // The qualified call goes straight to Object's SetName, past any override in the region
        // classes.
        region->Object::SetName(m_storedName.Trimmed(2));
    } else if (auto* group = dynamic_cast<Group*>(m_target.get())) {
        kept = group->GetCaption();
        group->SetCaption(m_storedName);
    } else {
        return;
    }
    // The name just replaced is stored for the opposite step, as the snapshot is for lists.
    m_storedName = kept;
    if (m_library && m_library->m_listener)
        m_library->m_listener->OnItemChanged(m_target.get());
}

// The library

Clipboard::Clipboard(int32_t defaultGroups)
    : Element(N::GetElementType())
    , m_undoManager(new UndoManager)
    , m_defaultGroups(defaultGroups)
    , m_groups(new N::TCollection<Group>)
    , m_pool(AudioPool::Get())
{
    Reset();
}

Clipboard::~Clipboard()
{
    // The global pointer is cleared before the teardown, so GetExisting no longer returns this
    // library while its members are being released.
    if (s_mainLibrary == this)
        s_mainLibrary = nullptr;
    // The metadata objects can outlive the library, so it takes itself off their listener lists; a
    // later title change would otherwise call a destroyed object.
    for (auto& source : m_titleSources)
        source->RemoveListener(MetaDataNames::Title(), this);
    m_undoUnit.Reset();
    m_groups->Clear();
    m_groups->Release();
    m_undoManager->Release();
}

// Creates the main library with four default groups when there is none. Callers that must not
// create one use GetExisting.
Clipboard* Clipboard::Get()
{
    if (!s_mainLibrary)
        s_mainLibrary = new Clipboard(4);
    return s_mainLibrary;
}

Clipboard* Clipboard::GetExisting()
{
    return s_mainLibrary;
}

void Clipboard::SetListener(Clipboard* library, Listener* listener)
{
    if (!s_mainLibrary || !library)
        return;
    library->m_listener = listener;
}

Clipboard::Group* Clipboard::GetGroup(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_groups->GetCount())
        return nullptr;
    return m_groups->GetItem(size_t(index));
}

void Clipboard::NotifyChanged(int32_t group, int32_t item)
{
    if (m_listener)
        m_listener->OnClipboardChanged(group, item);
}

void Clipboard::EmptyGroups()
{
    m_groups->Clear();
}

// Replaces the whole content with freshly numbered empty groups, "Group 1" onwards in the current
// language, and leaves the library unmodified. The constructor also uses it to build the first
// state.
void Clipboard::Reset()
{
    EmptyGroups();
    m_modified = false;
    for (int32_t n = 1; n <= m_defaultGroups; ++n) {
        N::Ref<Group> group(new Group(UString(wxString::Format(_("Group %d"), n))));
        m_groups->Add(group.get());
    }
    NotifyChanged(-1, 0);
}

// Despite its name this removes the groups as well, adds no default ones and notifies nobody.
// ClearAll is the one that keeps the groups and empties them.
void Clipboard::ClearItems()
{
    EmptyGroups();
    m_modified = false;
}

void Clipboard::ClearAll()
{
    bool hadItems = false;
    for (size_t i = 0; i < m_groups->GetCount(); ++i) {
        Group* group = m_groups->GetItem(i);
        // Noted before the list is cleared, because clearing groups that were already empty must
        // not mark the library as modified.
        hadItems = hadItems || group->GetCount() > 0;
        group->GetItems()->Clear();
        group->SetUsed(0);
    }
    NotifyChanged(-1, 0);
    if (hadItems)
        SetModified();
}

bool Clipboard::ClearGroup(int32_t index)
{
    Group* group = GetGroup(index);
    if (!group || group->GetCount() == 0)
        return false;
    group->GetItems()->Clear();
    group->SetUsed(0);
    NotifyChanged(index, 0);
    return true;
}

void Clipboard::SetModified()
{
    // The hook is called only on the step from unmodified to modified. Save, Load and Reset clear
    // the flag, after which the next change reports again.
    if (m_modified)
        return;
    m_modified = true;
    if (this == s_mainLibrary && GetClipboardHooks().MarkDocumentModified)
        GetClipboardHooks().MarkDocumentModified(wxIsMainThread());
}

// Items

UString Clipboard::GetItemName(const N::Property* item)
{
    if (auto* group = dynamic_cast<const Group*>(item))
        return group->GetCaption();
    if (auto* object = dynamic_cast<const Object*>(item))
        return object->GetName();
    return UString();
}

// Has an effect only inside an open undo step that has no target yet, so the first recorded state
// of a nested operation stands. It must be called before the collection is changed.
void Clipboard::Snapshot(N::Collection* collection)
{
    if (m_undoUnit && !m_undoUnit->HasTarget())
        m_undoUnit->SetSnapshot(collection);
}

int32_t Clipboard::Paste(N::Property* item, int32_t groupIndex, int32_t index, bool takeTitle)
{
    Group* group = GetGroup(groupIndex);
    if (!group || !item)
        return -1;
    // The returned pointer belongs to the open step and is valid only until the matching EndUndo,
    // so the description is completed before that.
    ClipUndoUnit* unit = BeginUndo(UString(StripMenuLabel(_("&Insert\tCtrl+I "))));
    Snapshot(group->GetItems());
    const int32_t result = MoveItem(group, item, index);
    unit->AppendDescription(UString(": ") + GetItemName(item));
    // MoveItem adds 65536 when an item sent to the end was there already. With four items, pasting
    // the last one again at INT32_MAX gives 3 + 65536, and the step is dropped because the order
    // did not change.
    EndUndo(result < 65536);

    auto* region = dynamic_cast<Region*>(item);
    if (takeTitle && region && region->GetFile() && region->GetFile()->GetMetaData()) {
        N::Element* metaData = region->GetFile()->GetMetaData();
        UString title = N::Property::ToString(metaData->GetLocalValue(MetaDataNames::Title()));
        // The name is taken from the file's title when there is one. With an empty title the
        // library listens instead, and OnPropertyChanged renames the region once the title
        // arrives.
        if (!title.IsEmpty())
            region->SetName(title.Trimmed(2));
        else
            ListenForTitle(metaData);
    }
    NotifyChanged(groupIndex, result);
    SetModified();
    return result;
}

void Clipboard::ListenForTitle(N::Element* metaData)
{
    metaData->AddListener(MetaDataNames::Title(), this);
    for (const auto& source : m_titleSources)
        if (source.get() == metaData)
            return;
    // The shared reference keeps the metadata alive until the destructor removes the listener from
    // it. The loop above keeps a source from being stored twice.
    m_titleSources.push_back(N::Ref<N::Element>::Share(metaData));
}

int32_t Clipboard::MoveItem(Group* group, N::Property* item, int32_t index)
{
    N::Collection* items = group->GetItems();
    const int32_t n = int32_t(items->GetCount());
    int32_t used = group->GetUsed();
    // Equality is enough here, so pasting a region that matches one in the group moves the
    // existing one and adds no second copy.
    const int32_t old = IndexOf(group, item, true);

    if (old == -1) {
        if (index < 0) {
            // A negative index puts a new item at the used count, so it is the next to be taken.
            // The count stays as it is, and the negative index is returned unchanged.
            items->Insert(item, used);
            return index;
        }
        if (index >= n) {
            items->Insert(item, n);
            return n;
        }
        items->Insert(item, index);
        // Inserting among the used items pushes the boundary back by one; without this the last
        // used item would count as unused again.
        if (used > index)
            group->SetUsed(used + 1);
        return index;
    }

    bool toEnd = index == INT32_MAX || index < 0;
    if (index < 0)
        index = used > 0 ? used - 1 : 0;
    int32_t final = old;
    int32_t p = old;
    if (index == old) {
        toEnd = false;
    } else {
        // The item already in the group moves; the given item (perhaps only equal) is not added.
        N::Ref<N::Property> moving = N::Ref<N::Property>::Share(items->Item(size_t(old)));
        if (index >= n) {
            items->Insert(moving.get(), n);
            final = n - 1;
        } else {
            items->Insert(moving.get(), index);
            final = index;
        }
        // After the insertion the old entry has moved up by one if the new place lies before it.
        // Moving D in [A, B, C, D] from 3 to 1 gives [A, D, B, C, D], so position 4 is removed,
        // leaving [A, D, B, C].
        p = index < old ? old + 1 : old;
        items->Remove(nullptr, p);
        toEnd = toEnd && p == final;
    }

    // The boundary follows an item that crosses it. With two used items, moving D from 3 to 1 puts
    // it among the used ones and the count becomes 3; moving the item at 1 to the end makes it 1.
    if (p == used - 1)
        --used;
    else if (final < used && p > used)
        ++used;
    else if (final >= used && p < used - 1)
        --used;
    group->SetUsed(used);
    return final + (toEnd ? 65536 : 0);
}

// The change can be undone only if the caller has a step open, since Snapshot does nothing
// otherwise. The result is 0 in every case.
int32_t Clipboard::Insert(N::Collection* children, N::Property* item, long index)
{
    Snapshot(children);
    children->Insert(item, index);
    SetModified();
    return 0;
}

bool Clipboard::DeleteItems(N::Property* item)
{
    BeginUndo(UString(_("&Delete\tDelete")));
    N::Element* holder = FindGroupOf(item);
    if (!holder) {
        // The step was opened before the search, so this exit has to close it too, or the depth
        // count would keep later steps from being committed.
        EndUndo(false);
        return false;
    }
    // FindGroupOf returns the library itself for a top-level group, which then is removed from the
    // group list; for other items it returns the group that holds them.
    N::Collection* from = holder == this ? m_groups : static_cast<Group*>(holder)->GetItems();
    Snapshot(from);
    from->Remove(item);
    EndUndo(true);
    return true;
}

bool Clipboard::RenameItem(N::Element* item, const UString& name)
{
    UString oldName;
    if (auto* group = dynamic_cast<Group*>(item)) {
        oldName = group->GetCaption();
        if (oldName == name)
            return false;
        group->SetCaption(name);
    } else if (auto* region = dynamic_cast<Region*>(item)) {
        oldName = region->GetName();
        const UString trimmed = name.Trimmed(2);
        if (oldName == trimmed)
            return false;
        // A virtual region gets the name as given, while other regions get the trimmed one. The
        // comparison above uses the trimmed name for both.
        if (auto* vregion = dynamic_cast<VRegion*>(region)) {
            vregion->SetName(name);
        } else {
            region->SetName(trimmed);
            auto* clip = dynamic_cast<Clip*>(region);
            // A clip with a single region passes its name on, so the two stay the same.
            if (clip && clip->GetRegions().size() == 1)
                clip->GetRegions().front()->SetName(trimmed);
        }
    } else {
        return false;
    }
    ClipUndoUnit* unit = BeginUndo(UString(kRenameDescription));
    // Within a larger step that already has a target the rename is not recorded. The old name was
    // read before the change, so recording it now still gives undo the right one.
    if (!unit->HasTarget())
        unit->SetRename(item, oldName);
    EndUndo(true);
    return true;
}

// Hands out the next unused item, or the one at itemIndex when that is not negative. A peek, which
// m_keep forces for every call, leaves the order and the used count alone and sends no
// notification.
N::Property* Clipboard::MarkUsed(int32_t groupIndex, int32_t itemIndex, bool peek)
{
    Group* group = GetGroup(groupIndex);
    if (!group)
        return nullptr;
    peek = peek || m_keep;
    N::Collection* items = group->GetItems();
    const int32_t n = int32_t(items->GetCount());
    const int32_t used = group->GetUsed();
    N::Property* result = nullptr;
    if (used < n) {
        int32_t position = used;
        if (itemIndex >= 0) {
            if (peek)
                return itemIndex < n ? items->Item(size_t(itemIndex)) : nullptr;
            // Items before the used count cannot be taken a second time through their index.
            if (itemIndex < used || itemIndex >= n)
                return nullptr;
            if (itemIndex > used) {
                N::Property* item = items->Item(size_t(itemIndex));
                // The chosen item moves to the boundary so that the used items stay together at
                // the front. With [A, B, C, D], one used and index 3, the list becomes [A, D, B,
                // C] and two are used. Inserting before removing keeps the item in the list
                // throughout.
                items->Insert(item, used);
                items->Remove(nullptr, itemIndex + 1);
            }
        }
        result = items->Item(size_t(position));
        if (!peek)
            group->SetUsed(used + 1);
    } else {
        // When everything is used, the last item is handed out again whatever the index, and an
        // empty group gives null.
        result = n > 0 ? items->Item(size_t(n) - 1) : nullptr;
    }
    if (!peek && m_listener) {
        const int32_t now = group->GetUsed();
        // The listener gets the position of the next item to be taken, or the last position when
        // none is left; for an empty group that is -1.
        m_listener->OnClipboardChanged(groupIndex, now >= n ? n - 1 : now);
    }
    return result;
}

// Looks for a region by identity among the direct items of the top-level groups, not in subgroups,
// and returns true only for a region. The outputs keep their old values when nothing matches.
bool Clipboard::Find(N::Property* item, int32_t& groupIndex, int32_t& itemIndex) const
{
    const bool isRegion = dynamic_cast<const Region*>(item) != nullptr;
    for (size_t i = 0; i < m_groups->GetCount(); ++i) {
        Group* group = m_groups->GetItem(i);
        if (group == item) {
            groupIndex = int32_t(i);
            itemIndex = -1;
            continue;
        }
        if (!isRegion)
            continue;
        const int32_t at = IndexOf(group, item, false);
        if (at >= 0) {
            groupIndex = int32_t(i);
            itemIndex = at;
            return true;
        }
    }
    return false;
}

N::Element* Clipboard::FindGroupOf(const N::Property* item) const
{
    if (!item)
        return nullptr;
    // Top-level groups are checked first because their holder is the library, which FindHolder
    // cannot return.
    for (size_t i = 0; i < m_groups->GetCount(); ++i)
        if (m_groups->GetItem(i) == item)
            return const_cast<Clipboard*>(this);
    for (size_t i = 0; i < m_groups->GetCount(); ++i)
        if (N::Element* holder = FindHolder(m_groups->GetItem(i), item))
            return holder;
    return nullptr;
}

bool Clipboard::AreItemsEqual(const N::Property* a, const N::Property* b)
{
    auto* first = dynamic_cast<const Region*>(a);
    auto* second = dynamic_cast<const Region*>(b);
    // Both must be regions of exactly the same class, which also makes the cast of the second one
    // to Clip valid below.
    if (!first || !second || typeid(*first) != typeid(*second))
        return false;
    if (first->GetFile() != second->GetFile() || first->GetOffset() != second->GetOffset()
        || first->GetLength() != second->GetLength() || first->GetName() != second->GetName()
        || first->GetFadeIn() != second->GetFadeIn() || first->GetFadeOut() != second->GetFadeOut()
        || first->GetGain() != second->GetGain())
        return false;
    auto* firstClip = dynamic_cast<const Clip*>(first);
    return !firstClip || firstClip->IsEqual(*static_cast<const Clip*>(second));
}

int32_t Clipboard::IndexOf(const Group* group, const N::Property* item, bool useEquality)
{
    // The search runs backwards, so among duplicates the last one is found. The test reads i
    // before lowering it, which lets the unsigned counter end at zero without wrapping.
    for (size_t i = group->GetCount(); i-- > 0;) {
        const N::Property* candidate = group->GetItem(i);
        if (candidate == item || (useEquality && AreItemsEqual(candidate, item)))
            return int32_t(i);
    }
    return -1;
}

N::Property* Clipboard::FindByName(const Group* group, const UString& name)
{
    for (size_t i = group->GetCount(); i-- > 0;) {
        auto* object = dynamic_cast<const Object*>(group->GetItem(i));
        if (object && object->GetName() == name)
            return group->GetItem(i);
    }
    return nullptr;
}

UString Clipboard::MakeUniqueName(int32_t groupIndex, const UString& baseName) const
{
    const Group* group = GetGroup(groupIndex);
    if (!group || !FindByName(group, baseName))
        return baseName;
    // Numbers start at 2: if "Intro" and "Intro 2" are taken, the result is "Intro 3". An unknown
    // group returns the base name unchanged.
    for (int32_t k = 2;; ++k) {
        UString candidate = baseName + UString::Format(" %d", k);
        if (!FindByName(group, candidate))
            return candidate;
    }
}

// Undo steps

Clipboard::ClipUndoUnit* Clipboard::BeginUndo(const UString& description)
{
    // A nested call joins the open step and raises the depth; its description is ignored. Each
    // BeginUndo needs its own EndUndo.
    if (!m_undoUnit) {
        m_undoUnit.Reset(new ClipUndoUnit(this, description));
        m_undoDepth = 1;
    } else {
        ++m_undoDepth;
    }
    return m_undoUnit.get();
}

void Clipboard::EndUndo(bool commit)
{
    // Inner calls only lower the depth, and their commit argument has no effect. The outermost
    // call alone decides whether the unit is kept.
    if (m_undoDepth > 0 && --m_undoDepth > 0)
        return;
    if (commit && m_undoUnit) {
        m_undoManager->Add(m_undoUnit.get());
        SetModified();
    }
    m_undoUnit.Reset();
}

// The "Clipboard" element

bool Clipboard::Save(wxXmlNode* node)
{
    CLocaleScope scope;
    wxXmlNode* last = nullptr;
    for (size_t i = 0; i < m_groups->GetCount(); ++i)
        SaveGroup(AppendElement(node, last, "Group"), m_groups->GetItem(i));
    m_modified = false;
    return true;
}

bool Clipboard::SaveGroup(wxXmlNode* node, const Group* group)
{
    const UString caption = group->GetCaption();
    if (!caption.IsEmpty())
        node->AddAttribute("Caption", caption.ToWxString());
    if (group->GetUsed() >= 1)
        node->AddAttribute("Used", wxString::Format("%d", group->GetUsed()));
    if (group->IsExpanded())
        node->AddAttribute("IsExpanded", "True");

    wxXmlNode* last = nullptr;
    for (size_t i = 0; i < group->GetCount(); ++i) {
        N::Property* item = group->GetItem(i);
        if (auto* subgroup = dynamic_cast<Group*>(item)) {
            SaveGroup(AppendElement(node, last, "Group"), subgroup);
            continue;
        }
        auto* region = dynamic_cast<Region*>(item);
        if (!region)
            continue;
        // The exact class decides the tag and which Save is called, with plain Region as the
        // fallback. Items that are neither groups nor regions were passed over above and are not
        // written.
        if (typeid(*region) == typeid(Clip))
            static_cast<Clip*>(region)->Save(AppendElement(node, last, "Clip"));
        else if (typeid(*region) == typeid(VRegion))
            static_cast<VRegion*>(region)->Save(AppendElement(node, last, "VRegion"), false);
        else
            region->Save(AppendElement(node, last, "Region"), false, nullptr);
    }
    return true;
}

bool Clipboard::Load(const wxXmlNode* node)
{
    CLocaleScope scope;
    EmptyGroups();
    m_modified = false;
    int32_t read = 0;
    for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE || child->GetName() != "Group")
            continue;
        // The group is filled before it joins the list and before the listener hears of it, so a
        // view does not see it half read.
        N::Ref<Group> group(new Group(UString(child->GetAttribute("Caption", wxEmptyString))));
        LoadGroup(child, group.get());
        m_groups->Add(group.get());
        NotifyChanged(read++, -1);
    }
    NotifyChanged(-2, INT32_MIN);
    return true;
}

void Clipboard::LoadGroup(const wxXmlNode* node, Group* group)
{
    // A negative count from a damaged file would index before the first item.
    const long used = std::strtol(node->GetAttribute("Used", "0").utf8_str(), nullptr, 10);
    // The upper bound matters where long is wider than 32 bits, since a larger number would change
    // its value in the cast.
    group->SetUsed(int32_t(std::clamp<long>(used, 0, INT32_MAX)));
    const UString expanded(node->GetAttribute("IsExpanded", wxEmptyString));
    N::Property expandedText(expanded);
    group->SetValue(IsExpandedName(), &expandedText);

    N::Collection* items = group->GetItems();
    for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        const wxString& tag = child->GetName();
        if (tag == "Group") {
            N::Ref<Group> subgroup(new Group(UString(child->GetAttribute("Caption", wxEmptyString))));
            items->Add(subgroup.get());
            LoadGroup(child, subgroup.get());
            continue;
        }
        N::Ref<Region> item;
        if (tag == "VRegion") {
            item.Reset(new VRegion(-1, child));
        } else {
            const wxXmlNode* first = FirstElement(child);
            // A clip is recognised by its first child element being a region, not by its own tag.
            // An element without such a child is read as a plain region.
            if (first && (first->GetName() == "Region" || first->GetName() == "VRegion")) {
                N::Ref<Clip> clip(new Clip(child));
                const Region::List& regions = clip->GetRegions();
                if (regions.size() == 1 && regions.front()->GetStart() == clip->GetStart()
                    && regions.front()->GetLength() == clip->GetLength()) {
                    // A clip of one region that covers it exactly is just that region.
                    item = N::Ref<Region>::Share(regions.front());
                    item->Object::SetName(clip->GetName().Trimmed(2));
                } else {
                    // Detach passes the reference held by the local variable on to item, so the
                    // clip survives the end of the block.
                    item.Reset(clip.Detach());
                }
            } else {
                item.Reset(new Region(-1, child));
            }
        }
        items->Add(item.get());
    }
    if (expanded.IsEmpty() && items->GetCount() > 0)
        group->SetExpanded(true);
}

// Naming items after their file's title

void Clipboard::OnPropertyChanged(N::Element* element, const UString& name, N::Property* value)
{
    if (name != MetaDataNames::Title())
        return;
    // An empty title is ignored, so clearing a title leaves the items' names as they are.
    const UString title = N::Property::ToString(value);
    if (title.IsEmpty())
        return;
    UString newName = title;
    const UString artist = N::Property::ToString(element->GetValue(UString("Artist")));
    const UString track = N::Property::ToString(element->GetValue(UString("Track")));
    // The longer form needs both the artist and the track: track 3, title "Dawn" and artist "Trio"
    // give "3. Dawn - Trio". If either is missing, the title alone is used.
    if (!artist.IsEmpty() && !track.IsEmpty())
        newName = UString::Format("%s. %s - %s", track.c_str(), title.c_str(), artist.c_str());
    newName = newName.Trimmed(2);
    for (size_t g = 0; g < m_groups->GetCount(); ++g) {
        Group* group = m_groups->GetItem(g);
        for (size_t i = 0; i < group->GetCount(); ++i) {
            auto* region = dynamic_cast<Region*>(group->GetItem(i));
            // Regions are matched by the identity of their file's metadata object, so several
            // items cut from one file are all renamed. Only direct items of the top-level groups
            // are visited.
            if (!region || !region->GetFile() || region->GetFile()->GetMetaData() != element)
                continue;
            region->Object::SetName(newName);
            NotifyChanged(int32_t(g), int32_t(i));
        }
    }
}
