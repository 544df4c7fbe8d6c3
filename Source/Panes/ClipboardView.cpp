// The clip library pane: construction, the tree and the result list, preview playback, the
// search, the selection after a library change, renaming in place and the keys.
#include "Panes/ClipboardView.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/Transport/CommandCenter.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Events/EventManager.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "Session/Tracks/Region.h"
#include "UI/Controls/Items/Selector.h"
#include "UI/Controls/Items/SelectorItem.h"
#include "UI/Controls/Lists/TreeView.h"
#include "UI/Controls/Lists/TreeViewItem.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Controls/TextBox.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Panel.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/thread.h>
#include <wx/weakref.h>

#include <cmath>
#include <vector>

using N::Property;
using N::Ref;

namespace {

// A value that holds something: not missing, not the Null value.
bool HasValue(const N::Property* value)
{
    // A property can be present and still hold nothing: it may be the Null value itself or have
    // the Null type. GetSelectedItem depends on this to return a null pointer when no result is
    // selected.
    return value && value != N::GetNullType() && value->GetType() != N::GetNullType()
        && value->GetType() != N::GetTypeType();
}

QS_NAME(NameKey, "Name")
QS_NAME(TextName, "Text")
QS_NAME(VisibilityName, "Visibility")
QS_NAME(WidthName, "Width")
QS_NAME(SymbolName, "Symbol")
QS_NAME(HeaderName, "Header")
QS_NAME(IsExpandedName, "IsExpanded")
QS_NAME(IsKeyboardFocusedName, "IsKeyboardFocused")
QS_NAME(SelectedItemName, "SelectedItem")
QS_NAME(ItemsSourceName, "ItemsSource")
QS_NAME(QueryTextName, "QueryText")
QS_NAME(PlaceholderTextName, "PlaceholderText")
QS_NAME(BackgroundName, "Background")
QS_NAME(ColumnSpanName, "Grid.ColumnSpan")
QS_NAME(FontSizeName, "FontSize")
QS_NAME(VerticalAlignmentName, "VerticalAlignment")

UString ItemNameOf(const Property* item)
{
    auto* element = dynamic_cast<const N::Element*>(item);
    return element ? Property::ToString(element->GetValue(NameKey())) : UString();
}

const Property* Visibility(const char* name) { return GetVisibilityType()->Find(name); }

// The result lives until the end of the statement it is used in, so Number(0).get() can be passed
// straight to a call but must not be kept.
N::Ref<Property> Number(double value) { return N::Ref<Property>(new Property(value)); }

class ClipboardViewTypeImpl : public N::ElementTypeImpl {
public:
    ClipboardViewTypeImpl() : ElementTypeImpl(UString("ClipboardView"), GetCoreControllerType()) { }
    // The pane is made by the main window, never by its markup.
    Property* CreateInstance() const override { return nullptr; }
};

// The queued selection after a library change; does nothing once the pane is gone.
class SelectOperation : public DispatcherOperation {
public:
    SelectOperation(ClipboardView* view, bool rename) : DispatcherOperation(2), m_view(view), m_rename(rename) { }
    void Invoke() override
    {
        if (m_view)
            m_view->SelectCurrent(m_rename);
    }

private:
    wxWeakRef<ClipboardView> m_view;
    bool m_rename;
};

// The queued reopening of the groups a library was saved with open.
class RestoreOperation : public DispatcherOperation {
public:
    explicit RestoreOperation(ClipboardView* view) : DispatcherOperation(2), m_view(view) { }
    void Invoke() override
    {
        if (m_view)
            m_view->RestoreExpansion();
    }

private:
    wxWeakRef<ClipboardView> m_view;
};

// The element with the name inside the element's own tree.
UIElement* FindPart(N::Element* root, const char* name)
{
    // Accepts null so that callers can pass the result of a failed cast or a missing row directly.
    if (!root)
        return nullptr;
    const Property wanted { UString(name) };
    return dynamic_cast<UIElement*>(root->FindElement(N::Names::xName(), &wanted, true));
}

bool IsDescendantOf(const Visual* element, const Visual* ancestor)
{
    // An element counts as its own descendant, so focus on the tree or the editor itself is
    // covered too. A null on either side gives false.
    return element && ancestor && (element == ancestor || ancestor->IsAncestorOf(element));
}

} // namespace

N::PropertyType* GetClipboardViewType()
{
    // Built once, on the first call, and kept for the rest of the program. The table ties the
    // handler names to member functions, so a renamed entry no longer answers to the name it was
    // registered for.
    static N::PropertyType* type = [] {
        auto* made = new ClipboardViewTypeImpl;
        struct Entry {
            const char* name;
            RoutedEventHandler handler;
        };
        const Entry entries[] = {
            { "OnPlayClip", ToRoutedEventHandler(&ClipboardView::OnPlayClip) },
            { "OnStopClip", ToRoutedEventHandler(&ClipboardView::OnStopClip) },
            { "OnClipKeyDown", ToRoutedEventHandler(&ClipboardView::OnClipKeyDown) },
            { "OnClipMouseDown", ToRoutedEventHandler(&ClipboardView::OnClipMouseDown) },
            { "OnClipContextMenu", ToRoutedEventHandler(&ClipboardView::OnClipContextMenu) },
            { "OnDragStarting", ToRoutedEventHandler(&ClipboardView::OnDragStarting) },
            { "OnDragCompleted", ToRoutedEventHandler(&ClipboardView::OnDragCompleted) },
            { "OnDragEnter", ToRoutedEventHandler(&ClipboardView::OnDragEnter) },
            { "OnDragLeave", ToRoutedEventHandler(&ClipboardView::OnDragLeave) },
            { "OnDragOver", ToRoutedEventHandler(&ClipboardView::OnDragOver) },
            { "OnDrop", ToRoutedEventHandler(&ClipboardView::OnDrop) },
            { "OnSearchText", ToRoutedEventHandler(&ClipboardView::OnSearchText) },
            { "OnNavigated", ToRoutedEventHandler(&ClipboardView::OnNavigated) },
        };
        for (const Entry& entry : entries)
            EventManager::RegisterNamedHandler(UString(entry.name), made, entry.handler);
        return made;
    }();
    return type;
}

// clang-format off
wxBEGIN_EVENT_TABLE(ClipboardView, CoreView)
    EVT_TIMER(ClipboardView::kTimerId, ClipboardView::OnTimer)
    EVT_KILL_FOCUS(ClipboardView::OnKillFocusHere)
    EVT_MENU(5032, ClipboardView::OnCopyItem)
    EVT_MENU(5033, ClipboardView::OnPasteItem)
    EVT_MENU(6131, ClipboardView::OnRename)
    EVT_MENU(5038, ClipboardView::OnDeleteItems)
    EVT_MENU(5041, ClipboardView::OnProperties)
    EVT_MENU(6000, ClipboardView::OnImport)
    EVT_MENU(6050, ClipboardView::OnClearAll)
    EVT_MENU(6499, ClipboardView::OnClipCommand)
    EVT_MENU(6500, ClipboardView::OnClipCommand)
    EVT_MENU(6501, ClipboardView::OnCopyAsText)
    EVT_MENU(6051, ClipboardView::OnAddGroup)
    EVT_MENU(6052, ClipboardView::OnAddGroup)
    EVT_MENU(6006, ClipboardView::OnExportSelection)
    EVT_UPDATE_UI(5032, ClipboardView::OnUpdateCopyItem)
    EVT_UPDATE_UI(5033, ClipboardView::OnUpdatePasteItem)
    EVT_UPDATE_UI(6131, ClipboardView::OnUpdateRename)
    EVT_UPDATE_UI(5038, ClipboardView::OnUpdateDeleteItems)
    EVT_UPDATE_UI(5041, ClipboardView::OnUpdateProperties)
    EVT_UPDATE_UI(6006, ClipboardView::OnUpdateExport)
    EVT_UPDATE_UI(6000, ClipboardView::OnUpdateAlways)
    EVT_UPDATE_UI(6050, ClipboardView::OnUpdateAlways)
    EVT_UPDATE_UI_RANGE(6499, 6501, ClipboardView::OnUpdateAlways)
    EVT_UPDATE_UI_RANGE(6051, 6052, ClipboardView::OnUpdateAlways)
wxEND_EVENT_TABLE()
// clang-format on

ClipboardView::ClipboardView(wxWindow* parent, const wxSize& size, Clipboard* library, int mode)
    : CoreController(GetClipboardViewType())
    , CoreView(parent, size, UString("XAML/Clipboard.xaml"))
    , m_mode(mode)
    , m_timer(this, kTimerId)
{
    Build(library);
}

ClipboardView::ClipboardView(wxWindow* parent, const wxSize& size)
    : CoreController(GetClipboardViewType())
    , CoreView(parent, size, UString())
    , m_mode(1)
    , m_timer(this, kTimerId)
    , m_bare(true)
{
    // Until such a pane shows a library it is an empty area in the window colour.
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    N::Ref<Border> blank(new Border);
    N::Ref<SolidColorBrush> brush(new SolidColorBrush(window.Red(), window.Green(), window.Blue(), 255));
    blank->SetValue(BackgroundName(), brush.get());
    SetContent(blank.get());
}

void ClipboardView::Build(Clipboard* library)
{
    FrameworkElement* content = GetContent();
    if (content)
        EventManager::SetController(content, this);
    // A part can be null if the markup has no element of that name or it is of another kind. The
    // pane then works without it, which is why the methods test these pointers before use.
    m_tree = dynamic_cast<UIElement*>(FindName(UString("Tree")));
    m_resultsList = dynamic_cast<UIElement*>(FindName(UString("Results")));
    m_search = dynamic_cast<UIElement*>(FindName(UString("Search")));

    // Without a library of its own the pane shows the shared one. The reference taken here is
    // given back in the destructor.
    m_library = library ? library : Clipboard::Get();
    if (m_library)
        m_library->AddRef();
    if (m_tree && m_library) {
        // For a library passed in, the tree starts with the contents of its first group, and that
        // group gets no row itself. The shared library, or one passed in without groups, shows its
        // groups as the top rows.
        if (library && library->GetGroupCount() > 0)
            m_tree->SetValue(ItemsSourceName(), library->GetGroup(0)->GetItems());
        else
            m_tree->SetValue(ItemsSourceName(), m_library->GetGroups());
    }
    if (m_search) {
        const Property placeholder { UString(_("Search...")) };
        m_search->SetValue(PlaceholderTextName(), &placeholder);
    }
    // The list is bound to this collection once. OnTimer later passes the same collection to
    // Search, so the binding need not be set again for a new search.
    m_results.Reset(new N::Collection);
    if (m_resultsList)
        m_resultsList->SetValue(ItemsSourceName(), m_results.get());

    m_timer.Start(100);
    // Queued because the rows that are to be opened do not exist until the tree has been laid out.
    Dispatcher::Get()->Enqueue(new RestoreOperation(this));
    if (m_library) {
        // The library now reports its changes to this pane, and its undo manager uses this
        // window's command processor. The destructor undoes both.
        m_library->SetListener(m_library, this);
        if (UndoManager* undo = m_library->GetUndoManager())
            undo->SetCommandProcessor(GetCommandProcessor(true));
    }
}

ClipboardView::~ClipboardView()
{
    // A bare pane was made without Build, so there is no controller, listener or library reference
    // to take back.
    if (m_bare)
        return;
    if (m_renameItem) {
        // Gives back the reference BeginRename took. The rename is dropped without being stored.
        m_renameItem->Release();
        m_renameItem = nullptr;
    }
    if (FrameworkElement* content = GetContent())
        EventManager::ClearController(content);
    // The list lets go of the collection before the pane does, so it is not left bound to results
    // that are gone.
    if (m_resultsList)
        m_resultsList->SetValue(ItemsSourceName(), N::GetNull());
    m_results.Reset();
    m_timer.Stop();
    // The engine holds this pane's address for PreviewFinished, so the preview has to end before
    // the object does.
    if (m_playing)
        if (AudioEngine* engine = AudioEngine::Get())
            engine->StopPreview();
    if (m_library) {
        // Another pane may have become the listener meanwhile. Its registration and command
        // processor must not be cleared, but this pane's reference is released in either case.
        if (m_library->GetListener() == this) {
            m_library->SetListener(m_library, nullptr);
            if (UndoManager* undo = m_library->GetUndoManager())
                undo->SetCommandProcessor(nullptr);
        }
        m_library->Release();
        m_library = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Rows and positions

N::Property* ClipboardView::GetSelectedItem() const
{
    // The two views keep their selection differently: the result list holds the item itself, while
    // the tree holds rows that have to be turned back into items. The pointer returned carries no
    // reference of its own; OnPlayClip shows how to keep one.
    if (m_resultsMode) {
        Property* item = m_resultsList ? m_resultsList->GetValue(SelectedItemName()) : nullptr;
        return HasValue(item) ? item : nullptr;
    }
    auto* tree = dynamic_cast<TreeView*>(m_tree);
    if (!tree || tree->GetSelection()->IsEmpty())
        return nullptr;
    auto* row = dynamic_cast<UIElement*>(tree->GetSelection()->Item(0));
    return row ? ItemsControl::ItemFromContainer(row) : nullptr;
}

TreeViewItem* ClipboardView::RowOf(N::Property* item) const
{
    auto* tree = dynamic_cast<TreeView*>(m_tree);
    // Null also when the item has no row yet, for instance inside a group that has not been opened
    // or laid out. Callers that need the row force a layout and ask again.
    return tree && item ? dynamic_cast<TreeViewItem*>(tree->ContainerFromItem(item)) : nullptr;
}

UIElement* ClipboardView::RowPart(N::Property* item, const char* name) const
{
    // A result row is searched directly. In the tree the search starts at the row's header, which
    // keeps it out of the rows nested below a group.
    if (m_resultsMode) {
        auto* list = dynamic_cast<ItemsControl*>(m_resultsList);
        return list ? FindPart(dynamic_cast<N::Element*>(list->ContainerFromItem(item)), name) : nullptr;
    }
    TreeViewItem* row = RowOf(item);
    return row ? FindPart(dynamic_cast<N::Element*>(row->GetValue(HeaderName())), name) : nullptr;
}

N::Property* ClipboardView::ItemOfElement(N::Element* element) const
{
    // Climbs from the pressed or focused element to the nearest row, so in nested groups the
    // innermost one is found. Reaching the tree or the list first means that the element lies
    // outside the rows.
    for (auto* visual = dynamic_cast<Visual*>(element); visual; visual = visual->GetVisualParent()) {
        if (visual == m_tree || visual == m_resultsList)
            break;
        if (auto* row = dynamic_cast<TreeViewItem*>(visual))
            return ItemsControl::ItemFromContainer(row);
        if (auto* item = dynamic_cast<SelectorItem*>(visual))
            return ItemsControl::ItemFromContainer(item);
    }
    return nullptr;
}

TreeViewItem* ClipboardView::FocusedTreeItem() const
{
    UIElement* focused = Keyboard::GetFocusedElement();
    if (!IsDescendantOf(focused, m_tree))
        return nullptr;
    for (Visual* visual = focused; visual && visual != m_tree; visual = visual->GetVisualParent())
        if (auto* row = dynamic_cast<TreeViewItem*>(visual))
            return row;
    return nullptr;
}

bool ClipboardView::FocusInTree() const { return IsDescendantOf(Keyboard::GetFocusedElement(), m_tree); }

bool ClipboardView::FocusInResults() const { return IsDescendantOf(Keyboard::GetFocusedElement(), m_resultsList); }

// Climbs from holder to holder until the library itself is the holder; the group reached then is
// the top one, and its index is returned. For a group two levels below the third top group the
// result is 2. A group outside the library gives -1.
int32_t ClipboardView::TopLevelIndexOf(const N::Element* group) const
{
    if (!m_library || !group)
        return -1;
    const N::Element* current = group;
    // The limit ends the climb even if groups should hold each other in a circle.
    for (int depth = 0; current && depth < 1000; ++depth) {
        N::Element* holder = m_library->FindGroupOf(current);
        if (!holder)
            return -1;
        if (holder == m_library) {
            for (size_t i = 0; i < m_library->GetGroupCount(); ++i)
                if (m_library->GetGroup(int32_t(i)) == current)
                    return int32_t(i);
            return -1;
        }
        current = holder;
    }
    return -1;
}

// m_currentGroup is the direct holder of the item, while m_groupIndex is that of the top group
// above it, so for nested groups the two differ. m_itemIndex -1 stands for the group itself. An
// item that no group holds leaves the position as it was.
void ClipboardView::SetPosition(N::Property* item)
{
    if (!m_library || !item)
        return;
    if (auto* group = dynamic_cast<Clipboard::Group*>(item)) {
        m_currentGroup = group;
        m_itemIndex = -1;
    } else {
        auto* holder = dynamic_cast<Clipboard::Group*>(m_library->FindGroupOf(item));
        if (!holder)
            return;
        m_currentGroup = holder;
        m_itemIndex = int16_t(Clipboard::IndexOf(holder, item, false));
    }
    // A group that is not found gives -1, which becomes 0 here, so the index is not negative.
    m_groupIndex = std::max(TopLevelIndexOf(m_currentGroup), 0);
}

void ClipboardView::SelectItem(N::Property* item)
{
    // Comes first because the expansion below uses the m_currentGroup set here. It also records
    // the position when no row can be found.
    SetPosition(item);
    if (m_resultsMode) {
        if (m_resultsList)
            m_resultsList->SetValue(SelectedItemName(), item);
        return;
    }
    auto* tree = dynamic_cast<TreeView*>(m_tree);
    if (m_library && !dynamic_cast<Clipboard::Group*>(item) && m_currentGroup)
        ExpandGroup(m_currentGroup);
    TreeViewItem* row = RowOf(item);
    if (!row && tree && GetContent()) {
        // The row of an item of a group that was just expanded is made by the next layout.
        FrameworkElement::UpdateLayout(GetContent(), nullptr, wxRect(GetClientSize()), false);
        row = RowOf(item);
    }
    if (!tree || !row)
        return;
    // Selecting, focusing and scrolling need the row itself. If the item has none even after the
    // layout, the recorded position is the whole result.
    tree->SelectItem(row);
    row->Focus();
    row->BringIntoViewAsync();
}

void ClipboardView::ExpandGroup(N::Property* group)
{
    auto* element = dynamic_cast<Clipboard::Group*>(group);
    if (!element)
        return;
    // The flag on the group is set even when no row can be found. RestoreExpansion reads the same
    // flag and can open the row later.
    element->SetExpanded(true);
    // Its ancestors first, so that its row exists.
    if (m_library)
        if (auto* holder = dynamic_cast<Clipboard::Group*>(m_library->FindGroupOf(element)); holder && holder != element)
            ExpandGroup(holder);
    TreeViewItem* row = RowOf(group);
    // Opening the ancestors has not made this row yet; a layout does so at once.
    if (!row && GetContent()) {
        FrameworkElement::UpdateLayout(GetContent(), nullptr, wxRect(GetClientSize()), false);
        row = RowOf(group);
    }
    if (row)
        row->SetValue(IsExpandedName(), N::GetTrue());
}

void ClipboardView::RestoreExpansion()
{
    if (!m_library || !GetContent())
        return;
    // Outer groups first: a group's row exists once its parent's row is open.
    std::vector<Clipboard::Group*> open;
    for (size_t i = 0; i < m_library->GetGroupCount(); ++i)
        open.push_back(m_library->GetGroup(int32_t(i)));
    // The list grows while it is walked, so the loop goes by index: adding entries may move the
    // vector's contents. The upper limit bounds the work if groups should hold each other.
    for (size_t next = 0; next < open.size() && next < 100000; ++next) {
        Clipboard::Group* group = open[next];
        // The subgroups of a closed group are not queued, because their rows do not exist while it
        // is closed.
        if (!group->IsExpanded())
            continue;
        TreeViewItem* row = RowOf(group);
        if (!row) {
            FrameworkElement::UpdateLayout(GetContent(), nullptr, wxRect(GetClientSize()), false);
            row = RowOf(group);
        }
        if (!row)
            continue;
        row->SetValue(IsExpandedName(), N::GetTrue());
        for (size_t i = 0; i < group->GetCount(); ++i)
            if (auto* sub = dynamic_cast<Clipboard::Group*>(group->GetItem(i)))
                open.push_back(sub);
    }
}

void ClipboardView::ShowResults(bool results)
{
    // GetSelectedItem, RowPart and SelectItem choose between list and tree by this flag, so it has
    // to change together with what is visible.
    m_resultsMode = results;
    if (m_tree)
        m_tree->SetValue(VisibilityName(), Visibility(results ? "Hidden" : "Visible"));
    if (m_resultsList)
        m_resultsList->SetValue(VisibilityName(), Visibility(results ? "Visible" : "Hidden"));
}

// ---------------------------------------------------------------------------------------------
// Preview

void ClipboardView::PreviewFinished(void* self, int64_t)
{
    // Does no more than set a flag, so it may run on another thread. OnTimer picks the flag up and
    // does the work that touches the pane; release here and acquire there make that exchange
    // orderly.
    static_cast<ClipboardView*>(self)->m_finished.store(true, std::memory_order_release);
}

bool ClipboardView::PlayClip(N::Property* item)
{
    auto* region = dynamic_cast<Region*>(item);
    if (!region)
        return false;
    CommandCenter* center = CommandCenter::Get();
    // Audio is opened just when there is no engine yet, and the engine is asked for again
    // afterwards, as opening may have failed.
    if (!AudioEngine::Get() && center)
        center->OpenAudio(wxString(), false);
    AudioEngine* engine = AudioEngine::Get();
    // Cleared before the preview starts. Done afterwards, it could wipe out the end of a very
    // short clip, and the pane would show it as playing on.
    m_finished.store(false, std::memory_order_release);
    AudioFile* file = region->GetFile();
    // A region of exactly the basic type needs a readable file. Derived types go to the engine
    // without this test, as they may have no file.
    const bool plain = region->GetType() == GetRegionType();
    if (plain && (!file || !file->IsOK() || !file->IsReadable())) {
        // Nothing to hear: the clip shows as playing.
        m_playing = true;
    } else {
        m_playing = engine && engine->PreviewRegion(region, &ClipboardView::PreviewFinished, this);
    }
    // OnTimer needs both values to turn the engine's position into a share of the clip.
    m_clipStart = region->GetStart();
    m_clipLength = region->GetLength();
    m_timer.Start(100);
    return m_playing;
}

void ClipboardView::StopClip()
{
    const bool was = m_playing;
    // Start and stop are told apart by this flag, so a second call stops nothing in the engine.
    // The progress bar is left for the next tick of the timer, which hides it and then stops the
    // timer.
    m_playing = false;
    m_finished.store(false, std::memory_order_release);
    if (was)
        if (AudioEngine* engine = AudioEngine::Get())
            engine->StopPreview();
    if (m_playIcon) {
        const Property play { UString("PlaySmall") };
        m_playIcon->SetValue(SymbolName(), &play);
    }
}

void ClipboardView::OnPlayClip(N::Element* sender, RoutedEventArgs* args)
{
    // While a clip plays, a press on a play button just stops it, even the button of another clip;
    // a second press starts that one.
    if (m_playing) {
        StopClip();
        if (args)
            args->SetHandled(true);
        return;
    }
    // The sender's data context is normally the clip. If it is not, the row around the sender
    // tells which clip is meant.
    Property* item = GetDataContext(sender);
    if (!dynamic_cast<Region*>(item))
        item = ItemOfElement(sender);
    if (!dynamic_cast<Region*>(item))
        return;
    // Keeps the clip alive while the selection below changes rows and bindings.
    N::Ref<Property> keep = N::Ref<Property>::Share(item);
    PlayClip(item);
    if (args)
        args->SetHandled(true);
    // Select first: in results mode the list's rows are those of the item.
    if (m_resultsMode) {
        SetPosition(item);
        if (m_resultsList)
            m_resultsList->SetValue(SelectedItemName(), item);
    } else {
        SelectItem(item);
    }
    m_playIcon = N::Ref<UIElement>::Share(RowPart(item, "PlayIcon"));
    if (m_playIcon) {
        const Property stop { UString("StopSmall") };
        m_playIcon->SetValue(SymbolName(), &stop);
    }
    // Hides the bar of the clip played before when this one has a different bar. Playing the same
    // clip again keeps its bar and sets it back to 0.
    if (m_progress && m_progress.get() != RowPart(item, "Progress"))
        m_progress->SetValue(VisibilityName(), Visibility("Collapsed"));
    m_progress = N::Ref<UIElement>::Share(RowPart(item, "Progress"));
    if (m_progress) {
        m_progress->SetValue(VisibilityName(), Visibility("Visible"));
        m_progress->SetValue(WidthName(), Number(0).get());
    }
}

void ClipboardView::OnStopClip(N::Element*, RoutedEventArgs*) { StopClip(); }

void ClipboardView::OnTimer(wxTimerEvent&)
{
    // The search shares the preview's timer. It runs on the first tick after typing has paused,
    // stops a preview first because the result rows are about to change, and then returns the
    // timer to its 100 ms pace.
    if (m_searchPending) {
        m_searchPending = false;
        StopClip();
        if (m_library && m_results)
            m_library->Search(m_pendingSearch.Lower(), m_results.get());
        m_pendingSearch = UString();
        m_timer.Start(100);
    }
    if (m_playing) {
        AudioEngine* engine = AudioEngine::Get();
        if (m_progress && engine && m_clipLength > 0) {
            // The position counts from the start of the clip's file, so the clip's start is taken
            // off. Start 2000, length 4000 and position 3000 give 25 of 100. The signed type lets
            // a position before the start come out negative and be clamped to 0.
            const double played = double(int64_t(engine->GetPreviewPositionMs()) - m_clipStart);
            const double share = std::clamp(played / m_clipLength * 100, 0.0, 100.0);
            m_progress->SetValue(WidthName(), Number(std::floor(share)).get());
        }
        // The end is seen at the next tick, up to about 100 ms late, and is handled like a stop by
        // the user.
        if (m_finished.load(std::memory_order_acquire))
            StopClip();
    } else if (m_progress) {
        // The first tick after a stop hides the bar, releases both row parts and ends the ticking.
        // PlayClip and OnSearchText start the timer again.
        m_progress->SetValue(VisibilityName(), Visibility("Collapsed"));
        m_progress.Reset();
        m_playIcon.Reset();
        m_timer.Stop();
    }
}

// ---------------------------------------------------------------------------------------------
// Search

void ClipboardView::OnSearchText(N::Element*, RoutedEventArgs*)
{
    const UString text = m_search ? Property::ToString(m_search->GetValue(QueryTextName())) : UString();
    m_pendingSearch = text;
    m_searchPending = true;
    // Each change of the text starts the 200 ms anew, so a quickly typed word is searched once and
    // not letter by letter.
    m_timer.Start(200);
    if (!text.IsEmpty()) {
        if (!m_resultsMode)
            ShowResults(true);
    } else if (m_resultsMode) {
        // With the field emptied the tree returns at once, without waiting for the timer. The
        // preview stops because its icon and bar belong to the hidden list.
        StopClip();
        ShowResults(false);
    }
}

void ClipboardView::OnNavigated(N::Element*, RoutedEventArgs*) { }

// ---------------------------------------------------------------------------------------------
// The library's changes

void ClipboardView::OnClipboardChanged(int32_t group, int32_t item)
{
    // This pair of values reports a change of the whole library, not of one item. The recorded
    // commands go with the old contents, and the groups are opened again once the rows exist.
    if (group == -1 && item == 0) {
        StopClip();
        ClearCommands();
        Dispatcher::Get()->Enqueue(new RestoreOperation(this));
        return;
    }
    // A library just read shows the groups it was saved with open.
    if (group == -2 && item == INT32_MIN) {
        Dispatcher::Get()->Enqueue(new RestoreOperation(this));
        return;
    }
    // Other negative codes, changes marked as not to be selected and a pane without a library need
    // no new selection.
    if (group < 0 || item < 0 || (item & kNoSelectBit) || !m_library)
        return;
    m_groupIndex = group;
    // The low 16 bits hold the index and the bits above are flags. A low half of 0xFFFF becomes
    // -1, which SelectCurrent takes to mean the group itself.
    m_itemIndex = int16_t(item & 0xFFFF);
    m_currentGroup = m_library->GetGroup(group);
    ExpandGroup(m_currentGroup);
    // Renaming moves the focus and adds controls, so it is started just for changes made on the
    // main thread.
    const bool rename = (item & kRenameBit) && wxIsMainThread();
    if (rename) {
        SetFocus();
        m_renameAfterSelect = true;
    }
    // Queued because the new item's row does not exist yet while the library is still reporting
    // the change.
    Dispatcher::Get()->Enqueue(new SelectOperation(this, rename));
}

void ClipboardView::SelectCurrent(bool rename)
{
    if (!m_currentGroup)
        return;
    // The library may have changed since this was queued. An index that no longer fits selects the
    // group instead.
    Property* item = m_itemIndex >= 0 && size_t(m_itemIndex) < m_currentGroup->GetCount()
        ? m_currentGroup->GetItem(size_t(m_itemIndex))
        : static_cast<Property*>(m_currentGroup);
    // SelectItem works out the group index afresh and falls back to 0 when the group is not found;
    // the index the library reported is put back.
    const int32_t groupIndex = m_groupIndex;
    SelectItem(item);
    m_groupIndex = groupIndex;
    // Both flags are needed, and the member is cleared at the first use, so that several queued
    // selections start one rename.
    if (rename && m_renameAfterSelect) {
        m_renameAfterSelect = false;
        BeginRename(item);
    }
}

void ClipboardView::OnItemChanged(N::Element* item)
{
    // An item whose row is not there has no text to correct. The right part is found in the list
    // or in the tree, depending on the mode.
    UIElement* name = RowPart(item, "Name");
    if (!name)
        return;
    const UString text = dynamic_cast<Clipboard::Group*>(item) ? static_cast<Clipboard::Group*>(item)->GetCaption()
                                                                 : ItemNameOf(item);
    const Property value { text };
    name->SetValue(TextName(), &value);
}

void ClipboardView::OnDragBegin(N::Property*) { }

void ClipboardView::OnDragEnd(N::Property*) { }

// ---------------------------------------------------------------------------------------------
// Renaming in place

bool ClipboardView::BeginRename(N::Property* item)
{
    // One rename at a time: the open one is stored before the next begins.
    if (m_renameItem)
        EndRename(true);
    auto* element = dynamic_cast<N::Element*>(item);
    UIElement* name = element ? RowPart(item, "Name") : nullptr;
    // The editor is placed next to the name in the name's own panel. A name that sits in another
    // kind of parent cannot be edited in place, and nothing has been changed yet when false is
    // returned.
    auto* parent = name ? dynamic_cast<Panel*>(name->GetVisualParent()) : nullptr;
    if (!parent)
        return false;
    const UString text = dynamic_cast<Clipboard::Group*>(item) ? static_cast<Clipboard::Group*>(item)->GetCaption()
                                                                 : ItemNameOf(item);
    N::Ref<Border> backdrop(new Border);
    const uint8_t shade = IsDarkTheme() ? 34 : 252;
    N::Ref<SolidColorBrush> brush(new SolidColorBrush(shade, shade, shade, 255));
    backdrop->SetValue(BackgroundName(), brush.get());
    // The same span as the editor's, so the background hides the parts of the row beside the name
    // too.
    backdrop->SetValue(ColumnSpanName(), Number(3).get());
    N::Ref<TextBox> editor(new TextBox);
    editor->SetValue(FontSizeName(), Number(14).get());
    const Property top { UString("Top") };
    editor->SetValue(VerticalAlignmentName(), &top);
    editor->SetValue(ColumnSpanName(), Number(3).get());
    const Property value { text };
    editor->SetValue(TextName(), &value);
    N::Collection* children = parent->GetChildren(true);
    children->Add(backdrop.get());
    children->Add(editor.get());
    name->SetValue(VisibilityName(), Visibility("Hidden"));

    // m_renameItem is a plain pointer that owns this reference; EndRename or the destructor gives
    // it back.
    item->AddRef();
    m_renameItem = item;
    m_nameText = N::Ref<UIElement>::Share(name);
    // Building a Ref from a plain pointer takes over a reference without adding one. The AddRef on
    // the next line pays for it, since the local Ref gives up its own at the end of the method.
    m_backdrop = N::Ref<UIElement>(backdrop.get());
    backdrop->AddRef();
    m_editor = N::Ref<UIElement>(editor.get());
    editor->AddRef();
    // The editor is laid out first, so that it is in place when it receives the focus.
    FrameworkElement::UpdateLayout(GetContent(), nullptr, wxRect(GetClientSize()), false);
    Keyboard::Focus(editor.get());
    // Begins after the editor has the focus, so what it reports from here on is the loss of it,
    // which stores the name through OnPropertyChanged.
    editor->AddListener(IsKeyboardFocusedName(), this);
    return true;
}

void ClipboardView::EndRename(bool commit)
{
    if (!m_renameItem)
        return;
    // Cleared first: the focus moves below end no rename twice.
    N::Ref<Property> item(m_renameItem);
    m_renameItem = nullptr;
    // The members are emptied by the moves, so a focus change arriving from here on no longer
    // matches m_editor. The local references keep the three parts alive until the row has been put
    // back.
    N::Ref<UIElement> editor = std::move(m_editor), backdrop = std::move(m_backdrop), name = std::move(m_nameText);
    editor->RemoveListener(IsKeyboardFocusedName(), this);
    // Read before the focus moves: the editor writes its own text back when it loses the focus.
    const UString text = Property::ToString(editor->GetValue(TextName())).Trimmed(3);
    const bool hadFocus = Property::ToBool(editor->GetValue(IsKeyboardFocusedName()));
    // Focus goes back to the item's row so that the arrow keys go on working from there. An item
    // without a tree row sends it to the tree, but just if it is still in the editor; a focus that
    // has already moved elsewhere is left alone.
    if (hadFocus) {
        if (TreeViewItem* row = RowOf(item.get()))
            row->Focus();
        else if (Keyboard::GetFocusedElement() == editor.get())
            Keyboard::Focus(m_tree);
    }
    if (auto* parent = dynamic_cast<Panel*>(editor->GetVisualParent())) {
        parent->GetChildren(true)->Remove(editor.get());
        parent->GetChildren(true)->Remove(backdrop.get());
    }
    name->SetValue(VisibilityName(), Visibility("Visible"));
    // A name left empty counts as no change. The row's text is rewritten just when the library
    // accepts the new name, so a refused one leaves the old text standing.
    if (commit && !text.IsEmpty() && m_library)
        if (auto* element = dynamic_cast<N::Element*>(item.get()); element && m_library->RenameItem(element, text))
            OnItemChanged(element);
}

void ClipboardView::OnPropertyChanged(N::Element* element, const UString& name, N::Property* value)
{
    // Clicking or tabbing away ends the rename and keeps the text. Gaining the focus needs no
    // action, and other properties go to the base class.
    if (m_editor && element == m_editor.get() && name == IsKeyboardFocusedName()) {
        if (!Property::ToBool(value))
            EndRename(true);
        return;
    }
    CoreView::OnPropertyChanged(element, name, value);
}

// ---------------------------------------------------------------------------------------------
// Keys and presses

void ClipboardView::SendEscapeToTop()
{
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    // The event is not sent when this pane is the top window itself, where it would come straight
    // back.
    if (!top || top == this)
        return;
    wxKeyEvent escape(wxEVT_KEY_DOWN);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(this);
    top->GetEventHandler()->ProcessEvent(escape);
}

void ClipboardView::OnClipKeyDown(N::Element*, RoutedEventArgs* args)
{
    auto* key = dynamic_cast<KeyEventArgs*>(args);
    if (!key || args->IsHandled())
        return;
    // A held key's repeats do nothing here (a held Space would start and stop the preview).
    if (key->IsRepeat()) {
        args->SetHandled(true);
        return;
    }
    const uint32_t code = key->GetKeyCode();
    const uint32_t modifiers = Keyboard::GetModifiers();
    // During a rename the pane's own keys are out of use, so that Backspace edits the name and
    // does not delete the clip. Escape drops the text, Enter stores it.
    if (m_renameItem) {
        // Keys typed into the editor are its own; these end the rename.
        if (code == WXK_ESCAPE) {
            EndRename(false);
            args->SetHandled(true);
        } else if (code == WXK_RETURN || code == WXK_NUMPAD_ENTER) {
            EndRename(true);
            args->SetHandled(true);
        } else if (code == WXK_UP || code == WXK_DOWN) {
            // The arrow key is not marked as handled, so besides storing the name it goes on and
            // can move the selection.
            EndRename(true);
        }
        return;
    }
    // Sends a menu command, so a key runs the same handler as the menu entry with that id.
    auto command = [this](int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(this);
        ProcessWindowEvent(event);
    };
    switch (code) {
    case WXK_BACK:
        command(5038);
        break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        // Command wins if Shift is held as well. Plain Enter returns unhandled and is left to
        // others.
        if (modifiers & Keyboard::kCommand)
            command(6499);
        else if (modifiers & Keyboard::kShift)
            command(6500);
        else
            return;
        break;
    case WXK_ESCAPE:
    case 339:
    case 387:
        SendEscapeToTop();
        break;
    case WXK_SPACE:
        if (m_playing) {
            StopClip();
        } else if (Property* item = GetSelectedItem(); dynamic_cast<Region*>(item)) {
            // The button serves as the sender, from which OnPlayClip finds the clip. There are no
            // event arguments to pass, which is why that method tests them for null.
            if (UIElement* button = RowPart(item, "PlayButton"))
                OnPlayClip(button, nullptr);
        } else {
            return;
        }
        break;
    case 'F':
        if (!(modifiers & Keyboard::kCommand) || !m_search)
            return;
        m_search->Focus();
        break;
    case WXK_F2:
        if (Property* item = GetSelectedItem())
            BeginRename(item);
        break;
    default:
        return;
    }
    // Reached by the cases that end in a break. Those that return leave the key to other handlers,
    // such as Space with no clip selected.
    args->SetHandled(true);
}

void ClipboardView::OnClipMouseDown(N::Element*, RoutedEventArgs* args)
{
    auto* mouse = dynamic_cast<MouseEventArgs*>(args);
    if (!mouse)
        return;
    auto* source = dynamic_cast<Visual*>(args->GetSource());
    if (m_renameItem) {
        // A press inside the editor places its cursor and must not end the rename. A press
        // anywhere else stores the name and is used up by that, so it does not select or play
        // anything as well.
        if (IsDescendantOf(source, m_editor.get()))
            return;
        EndRename(true);
        args->SetHandled(true);
        return;
    }
    // A double click renames when it hits a text, not an icon or the empty part of a row. The item
    // is selected first, which records its position and brings its row into view for the editor.
    if (mouse->GetClickCount() == 2 && dynamic_cast<TextBlock*>(source)) {
        if (Property* item = ItemOfElement(args->GetSource())) {
            SelectItem(item);
            BeginRename(item);
            args->SetHandled(true);
        }
    }
}

void ClipboardView::OnKillFocusHere(wxFocusEvent& event)
{
    event.Skip();
    wxWindow* next = event.GetWindow();
    // No next window means that the focus left for another program. The rename and the preview
    // then go on; they end when another window of this program takes the focus.
    if (!next)
        return;
    EndRename(true);
    StopClip();
}
