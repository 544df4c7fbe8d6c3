// The clip library pane's drag and drop and its imports: dropped or pasted clips and groups,
// the music app's tracks, audio files, session files and folders.
#include "Panes/ClipboardView.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "ObjectModel/Elements/Collection.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/Clip.h"
#include "Session/Tracks/Region.h"
#include "TrackView/Commands/TrackViewDialogs.h"
#include "TrackView/Import/MusicItemText.h"
#include "UI/Controls/Lists/TreeView.h"
#include "UI/Controls/Lists/TreeViewItem.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Input/DataObject.h"
#include "UI/Visuals/Input/DragDrop.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Panel.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

using N::Property;
using N::Ref;

namespace {

// A value that holds something: not missing, not the Null value.
bool HasValue(const N::Property* value)
{
    // Null can arrive as the Null type object itself or as a value of that type, and both are
    // turned down. So is a value that is itself a type.
    return value && value != N::GetNullType() && value->GetType() != N::GetNullType()
        && value->GetType() != N::GetTypeType();
}

QS_NAME(TextKey, "Text")
QS_NAME(HeightKey, "Height")
QS_NAME(WidthKey, "Width")
QS_NAME(TopKey, "Canvas.Top")
QS_NAME(BackgroundKey, "Background")
QS_NAME(IsHitTestVisibleKey, "IsHitTestVisible")

constexpr size_t kNameBytes = 80;

using Visited = std::set<std::pair<dev_t, ino_t>>;

// A deep copy of a group: its caption, clones of its clips and copies of its subgroups.
N::Ref<Clipboard::Group> CloneGroup(const Clipboard::Group* group, int depth = 0)
{
    // The given group counts as depth 0. From depth 65 on a copy keeps its caption but gets no
    // items, which bounds the recursion. Items that are neither groups nor regions are left out of
    // the copy.
    N::Ref<Clipboard::Group> copy(new Clipboard::Group(group->GetCaption()));
    if (depth > 64)
        return copy;
    for (size_t i = 0; i < group->GetCount(); ++i) {
        Property* item = group->GetItem(i);
        if (auto* subgroup = dynamic_cast<Clipboard::Group*>(item)) {
            copy->GetItems()->Add(CloneGroup(subgroup, depth + 1).get());
        } else if (auto* region = dynamic_cast<Region*>(item)) {
            N::Ref<Region> clone(region->Clone(true));
            copy->GetItems()->Add(clone.get());
        }
    }
    return copy;
}

// The clip a drop carries: a collection's first item; a clip of exactly one region over the
// same span is that region.
Property* CarriedItem(Property* value)
{
    // An empty collection carries nothing and gives null. The remaining items of a longer one are
    // ignored.
    if (auto* collection = dynamic_cast<N::Collection*>(value))
        value = collection->IsEmpty() ? nullptr : collection->Item(0);
    // A clip from 1000 with length 5000 whose one region has the same start and length is replaced
    // by that region. If either number differs, the clip itself is carried, since the region alone
    // would cover another span.
    if (auto* clip = dynamic_cast<Clip*>(value); clip && clip->GetRegions().size() == 1) {
        Region* only = clip->GetRegions().front();
        if (only->GetStart() == clip->GetStart() && only->GetLength() == clip->GetLength())
            return only;
    }
    return HasValue(value) ? value : nullptr;
}

bool IsLinkOrMissing(const wxString& path)
{
    // lstat looks at the link itself, where stat would look at its destination. A path that cannot
    // be read counts like a link, so AddPaths passes over both.
    struct stat info;
    return lstat(path.utf8_str().data(), &info) != 0 || S_ISLNK(info.st_mode);
}

// Records the folder as visited; false when it was already (a bind mount or a loop).
bool Visit(const wxString& folder, Visited& visited)
{
    // stat follows links, and device plus inode identify the folder whatever path led to it. The
    // insert reports false for a pair already in the set; a folder that cannot be read gives false
    // too and is skipped.
    struct stat info;
    if (stat(folder.utf8_str().data(), &info) != 0)
        return false;
    return visited.insert({ info.st_dev, info.st_ino }).second;
}

// A new region over the whole pool file, not yet measured.
N::Ref<Region> RegionOf(AudioFile* file, int track)
{
    N::Ref<Region> region(new Region(track, file, 0));
    region->SetLoudness(Region::kLoudnessUnmeasured);
    region->SetDynamics(0);
    return region;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Drag and drop

int ClipboardView::DropEffectOf(DataObject* data) const
{
    // Decides for drags and for pasting alike. Files are copied; a carried item is moved if the
    // drag began in this pane and copied otherwise, which includes a paste made while no drag is
    // running.
    if (!data)
        return DragDropEffects::kNone;
    if (!data->ContainsFileDrop()) {
        if (!CarriedItem(data->GetValue()))
            return DragDropEffects::kNone;
        return m_internalDrag ? DragDropEffects::kMove : DragDropEffects::kCopy;
    }
    // File lists here carry no promised types.
    return DragDropEffects::kCopy;
}

void ClipboardView::OnDragStarting(N::Element*, RoutedEventArgs* args)
{
    auto* drag = dynamic_cast<DragEventArgs*>(args);
    if (!drag)
        return;
    // While an item is being renamed no drag may start. Setting the effect to none and marking the
    // event handled calls it off before any drag state is set.
    if (m_renameItem) {
        drag->SetEffects(DragDropEffects::kNone);
        drag->SetHandled(true);
        return;
    }
    StopClip();
    SetHoverElement(nullptr);
    // Stays true until OnDragCompleted. In between, DropEffectOf and DropData use it to tell a
    // move within the pane from a copy coming from outside.
    m_internalDrag = true;
    m_dropHandled = false;
    OnDragBegin(drag->GetData() ? CarriedItem(drag->GetData()->GetValue()) : nullptr);
}

void ClipboardView::OnDragEnter(N::Element*, RoutedEventArgs* args)
{
    auto* drag = dynamic_cast<DragEventArgs*>(args);
    if (!drag)
        return;
    drag->SetEffects(DropEffectOf(drag->GetData()));
    drag->SetHandled(true);
}

void ClipboardView::OnDragLeave(N::Element*, RoutedEventArgs*)
{
    // The whole drop target is forgotten, since the pointer may come back over another row. An
    // index of -1 stands for no position.
    SetHoverElement(nullptr);
    ClearInsertionMarker();
    m_dropGroup.Reset();
    m_dropContainer.Reset();
    m_dropIndex = -1;
}

void ClipboardView::ClearInsertionMarker()
{
    // Dropping the marker after taking it out of its panel makes the next ShowInsertionMarker
    // build a new one.
    if (!m_insertionMarker)
        return;
    if (auto* panel = dynamic_cast<Panel*>(m_insertionMarker->GetVisualParent()))
        panel->GetChildren(true)->Remove(m_insertionMarker.get());
    m_insertionMarker.Reset();
}

void ClipboardView::ShowInsertionMarker(double y)
{
    auto* overlay = dynamic_cast<Panel*>(FindName(UString("Overlay")));
    if (!overlay)
        return;
    // The marker is built once and then just moved, until ClearInsertionMarker removes it.
    if (!m_insertionMarker) {
        m_insertionMarker.Reset(new Border);
        m_insertionMarker->SetValue(HeightKey(), N::Ref<Property>(new Property(7.0)).get());
        N::Ref<SolidColorBrush> brush(new SolidColorBrush(0x3D, 0x8F, 0xE0, 0xA0));
        m_insertionMarker->SetValue(BackgroundKey(), brush.get());
        // The marker lies over the rows, so it must be invisible to hit testing. Otherwise the
        // HitTest in OnDragOver could find the marker instead of the row beneath it.
        m_insertionMarker->SetValue(IsHitTestVisibleKey(), N::GetFalse());
        overlay->GetChildren(true)->Add(m_insertionMarker.get());
    }
    const double width = m_tree ? m_tree->GetRenderSize().width : GetClientSize().x;
    m_insertionMarker->SetValue(WidthKey(), N::Ref<Property>(new Property(width)).get());
    // The bar is 7 high, so starting 3 above y centres it on the gap between rows: y = 100 covers
    // 97 to 104.
    m_insertionMarker->SetValue(TopKey(), N::Ref<Property>(new Property(y - 3)).get());
}

void ClipboardView::OnDragOver(N::Element*, RoutedEventArgs* args)
{
    auto* drag = dynamic_cast<DragEventArgs*>(args);
    if (!drag || !m_library)
        return;
    drag->SetHandled(true);
    DataObject* data = drag->GetData();
    const bool fromTree = DragDrop::GetDragSource() == m_tree;
    drag->SetEffects(fromTree ? DropEffectOf(data) : (data ? DragDropEffects::kCopy : DragDropEffects::kNone));

    // The row under the pointer: a clip's row places before or after it, a group's at its end.
    const Point at = drag->GetPosition(GetContent());
    UIElement* hit = HitTest(at);
    TreeViewItem* row = nullptr;
    // The hit is usually some part inside a row, so the walk goes up to the nearest enclosing row
    // and stops at the tree. Over empty space the row stays null, and with it the item and the
    // group.
    for (Visual* visual = hit; visual && visual != m_tree; visual = visual->GetVisualParent())
        if ((row = dynamic_cast<TreeViewItem*>(visual)))
            break;
    Property* item = row ? ItemsControl::ItemFromContainer(row) : nullptr;
    int32_t index = -1;
    N::Element* group = nullptr;
    double markerY = -1;
    if (auto* clip = dynamic_cast<Region*>(item)) {
        auto* holder = m_library->FindGroupOf(clip);
        // A clip that the library itself reports as its holder is treated as belonging to the
        // first group.
        group = holder == m_library ? m_library->GetGroup(0) : holder;
        auto* header = dynamic_cast<UIElement*>(row->GetTemplateChild(UString("HeaderContentPresenter")));
        const HRect bounds = (header ? header : static_cast<UIElement*>(row))->GetRootBounds();
        // The middle of the row decides. For a row at y 200 with height 20 and a clip at index 3,
        // a pointer at 213 is past 210: the index becomes 4 and the marker goes to 220. At 205 the
        // index stays 3 and the marker goes to 200.
        const bool below = at.y > bounds.y + bounds.height / 2;
        index = Clipboard::IndexOf(dynamic_cast<Clipboard::Group*>(group), clip, false) + (below ? 1 : 0);
        markerY = below ? bounds.y + bounds.height : bounds.y;
    } else if (auto* target = dynamic_cast<Clipboard::Group*>(item)) {
        group = target;
        index = kAtEnd;
    }
    m_dropGroup = N::Ref<N::Element>::Share(group);
    m_dropContainer = N::Ref<UIElement>::Share(row);
    // Compared before the new index is stored. Drag events keep coming while the pointer rests,
    // and the marker is left as it is while the index stays the same.
    const bool moved = index != m_dropIndex;
    m_dropIndex = index;
    if (!fromTree || !data || !data->GetValue())
        return;
    if (moved) {
        if (markerY >= 0) {
            // Row bounds are measured from the root, the marker from the top of the tree, so the
            // tree's own offset is taken off.
            const HRect treeBounds = m_tree->GetRootBounds();
            ShowInsertionMarker(markerY - treeBounds.y);
        } else {
            ClearInsertionMarker();
        }
    }
}

void ClipboardView::OnDrop(N::Element*, RoutedEventArgs* args)
{
    auto* drag = dynamic_cast<DragEventArgs*>(args);
    if (!drag)
        return;
    drag->SetHandled(true);
    ClearInsertionMarker();
    // The group under the pointer becomes the current one before DropData runs, because its clip
    // branch inserts into m_currentGroup. Without a group under the pointer the previous one
    // stays. A subgroup may have no top-level index, hence the lower limit of 0.
    if (auto* group = dynamic_cast<Clipboard::Group*>(m_dropGroup.get())) {
        m_currentGroup = group;
        m_groupIndex = std::max(TopLevelIndexOf(group), 0);
    }
    // m_itemIndex uses other markers than m_dropIndex: no position becomes 0 and kAtEnd becomes
    // -1, while an index such as 5 stays 5. The test for negative values comes first, as kAtEnd is
    // not one of them.
    m_itemIndex = m_dropIndex < 0 ? 0 : (m_dropIndex == kAtEnd ? -1 : int16_t(m_dropIndex));
    const int effect = DropEffectOf(drag->GetData());
    drag->SetEffects(effect);
    // Tells OnDragCompleted that the pane received its own drag. m_internalDrag alone cannot,
    // since it is also true when another pane takes the drop.
    m_dropHandled = m_internalDrag;
    N::Ref<DataObject> data = N::Ref<DataObject>::Share(drag->GetData());
    const int32_t index = m_dropIndex;
    DropData(data.get(), UString(effect == DragDropEffects::kMove ? _("Move") : _("Drop")), index);
    if (m_dropGroup)
        ExpandGroup(m_dropGroup.get());
    m_dropIndex = -1;
}

void ClipboardView::OnDragCompleted(N::Element*, RoutedEventArgs* args)
{
    auto* drag = dynamic_cast<DragEventArgs*>(args);
    // Cleared first, so it ends however the drag went. The checks below work from m_dropHandled
    // and m_movedOriginal, which the drop left behind.
    m_internalDrag = false;
    Property* item = drag && drag->GetData() ? CarriedItem(drag->GetData()->GetValue()) : nullptr;
    N::Ref<Property> keep = N::Ref<Property>::Share(item);
    OnDragEnd(item);
    // Only a move inside this pane takes the item away: another pane's drop keeps the library's.
    if (drag && drag->GetEffects() == DragDropEffects::kMove && m_dropHandled && item && m_library
        && m_movedOriginal == item)
        m_library->DeleteItems(item);
    m_dropHandled = false;
    m_movedOriginal = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Taking data in

void ClipboardView::DropData(DataObject* data, const UString& undoName) { DropData(data, undoName, m_itemIndex); }

void ClipboardView::DropData(DataObject* data, const UString& undoName, int32_t index)
{
    if (!data || !m_library)
        return;
    // Forgets the original of an earlier drop, so that OnDragCompleted cannot delete an item this
    // call did not replace with a copy.
    m_movedOriginal = nullptr;
    Property* value = CarriedItem(data->GetValue());
    if (auto* group = dynamic_cast<Clipboard::Group*>(value)) {
        auto* target = dynamic_cast<Clipboard::Group*>(m_dropGroup.get());
        if (group == target)
            return;
        N::TCollection<Clipboard::Group>* groups = m_library->GetGroups();
        const int from = groups->IndexOf(group);
        const int to = target ? groups->IndexOf(target) : -1;
        // Reorders top-level groups in place. The target index is taken before the removal: in A,
        // B, C, D, dropping A on C (2) gives B, C, A, D, while dropping D on B (1) gives A, D, B,
        // C. The group so lands after the target when moving down and before it when moving up.
        if (m_internalDrag && from >= 0 && to >= 0) {
            // Without this reference, Remove could free the group before it is inserted again.
            N::Ref<Property> keep = N::Ref<Property>::Share(group);
            groups->Remove(group);
            m_library->Insert(groups, group, long(to));
        } else {
            // In the other cases a deep copy goes into the target group, or into the current one
            // without a target. For a drag within the pane the original is noted here and deleted
            // later by OnDragCompleted.
            Clipboard::Group* into = target ? target : m_currentGroup;
            if (!into)
                return;
            m_library->MoveItem(into, CloneGroup(group).get(), index < 0 ? kAtEnd : index);
            if (m_internalDrag)
                m_movedOriginal = group;
        }
        m_library->SetModified();
        return;
    }
    if (auto* region = dynamic_cast<Region*>(value)) {
        Clipboard::Group* group = m_currentGroup ? m_currentGroup : m_library->GetGroup(m_groupIndex);
        if (!group)
            return;
        // A clip the group holds already comes from another pane: nothing is added.
        if (!m_internalDrag && Clipboard::IndexOf(group, region, true) >= 0)
            return;
        N::Ref<Region> clone(region->Clone(true));
        // The data's own "Text" names the new clip. When no drag is running, that is on a paste,
        // clipboard text takes precedence. If both are empty the clone keeps the name it was
        // cloned with.
        UString name = N::Property::ToString(data->GetLocalValue(TextKey()));
        if (!DragDrop::GetDragData() && data->ContainsText()) {
            const UString text = DataObject::GetClipboardText();
            if (!text.IsEmpty())
                name = text;
        }
        if (!name.IsEmpty())
            clone->SetName(name.Ellipsize(kNameBytes).Trimmed(3));
        // The snapshot is set before the group changes. The removal and the insertion below lie
        // between BeginUndo and EndUndo, so one undo covers both.
        Clipboard::ClipUndoUnit* unit = m_library->BeginUndo(undoName);
        if (unit && !unit->HasTarget())
            unit->SetSnapshot(group->GetItems());
        // An equal item of the group goes in the same step (a move inside the group).
        int32_t at = index;
        // In A, B, C, D, moving B (1) to index 3 first removes B, which shifts D to 2. The index
        // drops to 2 as well, giving A, C, B, D; left at 3, B would end up behind D. kAtEnd is a
        // marker and is not shifted.
        const int32_t existing = Clipboard::IndexOf(group, clone.get(), true);
        if (existing >= 0) {
            // When the equal item is the dragged clip itself, the removal below already takes it
            // away, so nothing is left for OnDragCompleted. If the group has no equal item, the
            // original lies elsewhere and is noted for deletion.
            if (group->GetItem(size_t(existing)) == region && m_internalDrag)
                m_movedOriginal = nullptr;
            group->GetItems()->Remove(nullptr, long(existing));
            if (at != kAtEnd && at > existing)
                --at;
        } else if (m_internalDrag) {
            m_movedOriginal = region;
        }
        // A negative index puts the clip first, unlike the group branch above, where it means the
        // end.
        const int32_t placed = m_library->MoveItem(group, clone.get(), at < 0 ? 0 : at);
        m_library->EndUndo(true);
        m_library->SetModified();
        (void)placed;
        SelectItem(clone.get());
        return;
    }
    if (data->ContainsFileDrop()) {
        wxArrayString paths;
        const UStringArray& dropped = data->GetFileDropList();
        for (size_t i = 0; i < dropped.GetCount(); ++i)
            paths.Add(dropped[i].ToWxString());
        AddFiles(UString(_("&Import...\tCtrl+T")), paths, index, nullptr);
        return;
    }
    // The music app's items: their drag formats are read by the track view's wx drop target;
    // the markup UI's data objects offer no such text, so the text arrives only when the
    // data object carries it as its "Text".
    const UString text = N::Property::ToString(data->GetLocalValue(TextKey()));
    // The text is recognised by this one fragment, the same one ImportFromITunes searches for.
    // Other text is dropped without an effect.
    if (text.Contains("<key>Location</key><string>"))
        ImportFromITunes(text, m_groupIndex, index < 0 || index == kAtEnd ? kAtEnd : index);
}

void ClipboardView::ImportFromITunes(const UString& text, int32_t group, int32_t index)
{
    if (!m_library)
        return;
    // The library's own pool comes first; the shared one serves when it has none.
    AudioPool* pool = m_library->GetPool() ? m_library->GetPool() : AudioPool::Get();
    if (!pool)
        return;
    const std::string all(text.c_str());
    static const std::string kLocation = "<key>Location</key><string>";
    bool opened = false;
    size_t current = 0;
    for (;;) {
        const size_t found = all.find(kLocation, current);
        if (found == std::string::npos)
            break;
        const size_t valueStart = found + kLocation.size();
        const size_t valueEnd = all.find("</string>", valueStart);
        if (valueEnd == std::string::npos)
            break;
        // The name is looked for from 750 bytes before the location, never before where this
        // item's search began.
        const size_t from = std::max(current, found >= 750 ? found - 750 : size_t(0));
        // With a location at 2000 and the search begun at 900, the name search starts at 1250;
        // begun at 1800, it starts there, so the previous item's name is not picked up. Comparing
        // with 750 first keeps the unsigned subtraction from wrapping around.
        UString path, name;
        if (MusicItemText::FindDropped(std::string_view(all).substr(from), path, name) && !path.IsEmpty()) {
            AudioFile* file = pool->AddFile(path.ToWxString());
            if (file && file->GetLength() > 0) {
                N::Ref<Region> region = RegionOf(file, 0);
                if (!name.IsEmpty())
                    region->SetName(name.Trimmed(3));
                // The undo step opens with the first item that can be used, so a text without
                // usable files leaves no empty step behind.
                if (!opened) {
                    m_library->BeginUndo(UString(_("Import from iTunes")));
                    opened = true;
                }
                // Advancing a real index keeps the items in the order of the text. With kAtEnd
                // each one is appended, so the marker stays unchanged.
                m_library->Paste(region.get(), group, index, false);
                if (index != kAtEnd)
                    ++index;
            }
        }
        // The 9 is the length of "</string>", so the next search starts right behind this
        // location.
        current = valueEnd + 9;
    }
    if (opened)
        m_library->EndUndo(true);
}

void ClipboardView::AddFiles(const UString& undoName, const wxArrayString& paths, int32_t index, Clipboard::Group* group)
{
    if (!m_library)
        return;
    if (!paths.IsEmpty()) {
        // The folder of the first path becomes the start folder of the next import dialog, which
        // OnImport reads through the same hook. The hook returns a reference, so assigning to the
        // call stores the value.
        const wxString folder = wxFileName(paths[0]).GetPath();
        if (auto importFolder = GetTrackViewDialogHooks().ImportFolder)
            if (!folder.IsEmpty() && wxFileName::DirExists(folder) && importFolder() != folder)
                importFolder() = folder;
    }
    // One state goes through all nested AddPaths calls, so a whole import shares one undo step,
    // one failure count and one set of visited folders.
    ImportState state;
    state.undoName = undoName;
    AddPaths(state, paths, index, group);
    if (state.failures == 1)
        wxLogWarning(_("Could not import the file \"%s\". The file is probably not of a supported type."),
            state.failedName);
    else if (state.failures > 1)
        wxLogWarning(_("Could not import %d files. The files are probably not of supported types."), state.failures);
    if (state.undoOpen)
        m_library->EndUndo(true);
    if (state.added)
        m_library->SetModified();
}

void ClipboardView::AddPaths(ImportState& state, const wxArrayString& paths, int32_t index, Clipboard::Group* group)
{
    AudioPool* pool = m_library->GetPool() ? m_library->GetPool() : AudioPool::Get();
    // Later failures overwrite the name. AddFiles shows it just for a single failure and otherwise
    // gives the count.
    auto fail = [&state](const wxString& path) {
        ++state.failures;
        state.failedName = wxFileName(path).GetFullName();
    };
    for (const wxString& path : paths) {
        // The group passed in wins; nested calls use it to fill the group made for their folder.
        // Otherwise the current group is used, then the one at m_groupIndex. The result can still
        // be null and is tested before use.
        Clipboard::Group* target = group ? group : (m_currentGroup ? m_currentGroup : m_library->GetGroup(m_groupIndex));
        if (wxFileName::DirExists(path)) {
            if (!Visit(path, state.visited))
                continue;
            wxArrayString folders, files;
            wxDir dir(path);
            wxString name;
            // Hidden entries are included, while "." and ".." are not reported without a flag of
            // their own. Inside folders just wav files are taken; a path given directly may be of
            // any type the pool accepts.
            for (bool more = dir.IsOpened() && dir.GetFirst(&name, wxString(), wxDIR_DIRS | wxDIR_FILES | wxDIR_HIDDEN);
                 more; more = dir.GetNext(&name)) {
                const wxString full = path + wxFILE_SEP_PATH + name;
                if (wxFileName::DirExists(full)) {
                    // Links to folders are not followed: a link loop ends here.
                    if (!IsLinkOrMissing(full))
                        folders.Add(full);
                } else if (wxFileName(full).GetExt().Lower() == "wav") {
                    files.Add(full);
                }
            }
            // A directory lists its entries in no fixed order. Sorting makes the result
            // repeatable, with subfolders placed ahead of files.
            folders.Sort();
            files.Sort();
            wxArrayString entries = folders;
            for (const wxString& file : files)
                entries.Add(file);
            if (entries.IsEmpty() || !target)
                continue;
            // The folder's group is put into its parent first and then filled from index 0 by the
            // nested call. The local index has already moved past the group, so the next path
            // follows it.
            N::Ref<Clipboard::Group> made(new Clipboard::Group(UString(wxFileName(path).GetFullName())));
            OpenUndo(state, target);
            index = PlaceAndAdvance(target, made.get(), index);
            AddPaths(state, entries, 0, made.get());
            continue;
        }
        if (wxFileName(path).GetExt().Lower() == "qstx") {
            // A session file is loaded into the library as a whole, not into the target group, and
            // no undo step is opened for it. In mode 1 it counts as a failure.
            if (m_mode == 1 || !m_library->LoadFile(path))
                fail(path);
            else
                state.added = true;
            continue;
        }
        std::vector<AudioFile*> channels;
        AudioFile* file = pool ? pool->AddFile(path, nullptr, &channels) : nullptr;
        if (!file || file->GetLength() <= 0) {
            fail(path);
            continue;
        }
        N::Ref<Region> item;
        // A file that the pool splits into several channel files becomes one clip with a region
        // per channel, numbered by track from 0. Detach passes the reference of each region on to
        // the clip.
        if (channels.size() > 1) {
            N::Ref<Clip> clip(new Clip);
            for (size_t k = 0; k < channels.size(); ++k)
                clip->AddRegion(RegionOf(channels[k], int(k)).Detach());
            clip->SetName(UString(wxFileName(path).GetName()));
            item = N::Ref<Region>(clip.Detach());
        } else {
            item = RegionOf(file, 0);
        }
        if (!target)
            continue;
        // The step must be open before PlaceAndAdvance changes the group, or the snapshot would
        // already contain the new item.
        OpenUndo(state, target);
        index = PlaceAndAdvance(target, item.get(), index);
        state.added = true;
    }
}

// With 4 positions used and no index, the item goes to 4 and 5 is returned for the next one.
// kAtEnd is returned unchanged, since adding 1 would turn the marker into an ordinary number.
int32_t ClipboardView::PlaceAndAdvance(Clipboard::Group* target, N::Property* item, int32_t index)
{
    // No index means the group's first unused position; the next item follows this one.
    const int32_t at = index < 0 ? target->GetUsed() : index;
    m_library->MoveItem(target, item, at);
    return at == kAtEnd ? kAtEnd : at + 1;
}

void ClipboardView::OpenUndo(ImportState& state, Clipboard::Group* target)
{
    // Can be called ahead of each insertion: just the first call opens a step. With an empty undo
    // name none is opened, and AddFiles then has none to close.
    if (state.undoOpen || state.undoName.IsEmpty())
        return;
    Clipboard::ClipUndoUnit* unit = m_library->BeginUndo(state.undoName);
    if (unit && !unit->HasTarget())
        unit->SetSnapshot(target->GetItems());
    state.undoOpen = true;
}
