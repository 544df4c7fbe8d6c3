// The clip library pane's commands, their enabling and the context menus.
#include "Panes/ClipboardView.h"

#include "Engine/Core/AudioEngine.h"
#include "Engine/Transport/CommandCenter.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Prompts/FileDialog.h"
#include "Foundation/Prompts/Question.h"
#include "ObjectModel/Elements/Collection.h"
#include "Platform/ClipboardChangeCount.h"
#include "Session/Tracks/Region.h"
#include "TrackView/Commands/TrackViewDialogs.h"
#include "UI/Controls/Lists/TreeView.h"
#include "UI/Controls/Lists/TreeViewItem.h"
#include "UI/Text/Controls/TextBox.h"
#include "UI/Visuals/Input/DataObject.h"
#include "UI/Visuals/Input/DataObjectImpl.h"
#include "UI/Visuals/Input/DragDrop.h"
#include "UI/Visuals/Input/Keyboard.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/utils.h>

using N::Property;
using N::Ref;

namespace {

// Closes the desktop clipboard that a scope opened.
class ClipboardOpen {
public:
    // The clipboard is opened when it exists and nobody has it open already. m_open records that
    // this object did the opening, so the destructor leaves a clipboard opened by other code
    // alone.
    ClipboardOpen() : m_open(wxTheClipboard && !wxTheClipboard->IsOpened() && wxTheClipboard->Open()) { }
    ~ClipboardOpen()
    {
        if (m_open)
            wxTheClipboard->Close();
    }
    // Test this before writing: false covers a missing clipboard, one that was already open and a
    // failed Open.
    bool IsOpen() const { return m_open; }

private:
    bool m_open;
};

// Null and items that are neither a group nor an Object give an empty name, since both casts then
// yield null. GroupAsText relies on this and still writes a line for such an item.
UString ItemName(const Property* item)
{
    if (auto* group = dynamic_cast<const Clipboard::Group*>(item))
        return group->GetCaption();
    if (auto* object = dynamic_cast<const Object*>(item))
        return object->GetName();
    return UString();
}

} // namespace

// Builds one line for each direct item of the group, as length, tab, name and carriage return.
// Subgroups are listed by caption but not entered. A null or empty group gives an empty text,
// which OnCopyAsText takes as nothing to copy.
UString ClipboardView::GroupAsText(const Clipboard::Group* group)
{
    UString text;
    if (!group)
        return text;
    for (size_t i = 0; i < group->GetCount(); ++i) {
        const Property* item = group->GetItem(i);
        auto* object = dynamic_cast<const Object*>(item);
        const int length = object ? object->GetLength() : 0;
        // The length is in milliseconds and is cut, not rounded: 125999 gives 125999 / 60000 = 2
        // and 125 % 60 = 5, so "2:05". Minutes do not roll over into hours: 3725000 gives "62:05".
        text += UString::Format("%d:%02d\t", length / 60000, (length / 1000) % 60);
        text += ItemName(item);
        text += "\r";
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Enabling. The edit commands are skipped when the focus is not on a tree item, so the markup
// host hands them to the focused text field.

void ClipboardView::OnUpdateCopyItem(wxUpdateUIEvent& event)
{
    if (!FocusedTreeItem()) {
        event.Skip();
        return;
    }
    event.Enable(dynamic_cast<Region*>(GetSelectedItem()) != nullptr);
}

void ClipboardView::OnUpdatePasteItem(wxUpdateUIEvent& event)
{
    // Pasting asks for focus anywhere in the tree, not for a focused item, because OnPasteItem can
    // do without a selected item and then uses the position the pane already has.
    if (!FocusInTree()) {
        event.Skip();
        return;
    }
    DataObject* data = DataObject::GetClipboard();
    // The test a drag goes through also decides here, so data that DropEffectOf turns down leaves
    // Paste disabled.
    event.Enable(data && DropEffectOf(data) != DragDropEffects::kNone);
}

void ClipboardView::OnUpdateRename(wxUpdateUIEvent& event)
{
    if (!FocusedTreeItem()) {
        event.Skip();
        return;
    }
    event.Enable(GetSelectedItem() != nullptr);
}

void ClipboardView::OnUpdateDeleteItems(wxUpdateUIEvent& event)
{
    if (!FocusedTreeItem()) {
        event.Skip();
        return;
    }
    auto* tree = dynamic_cast<TreeView*>(m_tree);
    event.Enable(tree && !tree->GetSelection()->IsEmpty());
}

void ClipboardView::OnUpdateProperties(wxUpdateUIEvent& event)
{
    // There is no focus test and no Skip here: the command has no meaning for a text field, so the
    // selected item alone decides. A group leaves it disabled.
    event.Enable(dynamic_cast<Region*>(GetSelectedItem()) != nullptr);
}

void ClipboardView::OnUpdateExport(wxUpdateUIEvent& event)
{
    if (!FocusedTreeItem()) {
        event.Skip();
        return;
    }
    event.Enable(GetSelectedItem() != nullptr);
}

void ClipboardView::OnUpdateAlways(wxUpdateUIEvent& event) { event.Enable(true); }

// ---------------------------------------------------------------------------------------------
// Commands

void ClipboardView::OnCopyItem(wxCommandEvent& event)
{
    // In results mode the list of results may be the source too. With the focus elsewhere the
    // event is skipped, so that a text field can still do its own copy.
    const bool inResults = m_resultsMode && FocusInResults();
    if (!FocusedTreeItem() && !inResults) {
        event.Skip();
        return;
    }
    auto* clip = dynamic_cast<Region*>(GetSelectedItem());
    if (!clip)
        return;
    // Two clipboards are served. The DataObject one, which OnPasteItem reads, is emptied first and
    // filled at the end of the method, whether or not the desktop clipboard could be opened. A
    // busy desktop clipboard therefore does not stop a paste inside the pane.
    DataObject::ClearClipboard();
    const UString name = clip->GetName();
    if (wxTheClipboard && !wxTheClipboard->IsOpened() && wxTheClipboard->Open()) {
        // The private format names the clip inside this process; other programs get its name.
        auto* offered = new wxDataObjectComposite;
        // The second argument marks the private format as the preferred one. The composite owns
        // the objects added to it.
        offered->Add(new RegionDataObject(clip, true), true);
        if (!name.IsEmpty())
            offered->Add(new wxTextDataObject(name.ToWxString()));
        // The clipboard takes ownership of the composite here, so it must not be deleted or used
        // afterwards.
        wxTheClipboard->SetData(offered);
        wxTheClipboard->Close();
        ClipboardChangeCount::NoteOwnChange();
    }
    N::Ref<DataObject> data(new DataObject(static_cast<N::Element*>(clip)));
    DataObject::SetClipboard(data.get());
}

void ClipboardView::OnPasteItem(wxCommandEvent& event)
{
    if (!FocusInTree()) {
        event.Skip();
        return;
    }
    DataObject* data = DataObject::GetClipboard();
    if (!data)
        return;
    // The extra reference keeps the data alive until the method ends, even if the clipboard gets
    // other content while the paste runs.
    N::Ref<DataObject> keep = N::Ref<DataObject>::Share(data);
    // A selected item moves the paste position to itself. This has to come before DropData, whose
    // two-argument form reads m_itemIndex.
    if (Property* item = GetSelectedItem())
        SetPosition(item);
    DropData(data, UString(_("&Paste\tCtrl+V")));
    ExpandGroup(m_currentGroup);
}

void ClipboardView::OnRename(wxCommandEvent& event)
{
    if (!FocusedTreeItem()) {
        event.Skip();
        return;
    }
    if (Property* item = GetSelectedItem())
        BeginRename(item);
}

void ClipboardView::OnDeleteItems(wxCommandEvent& event)
{
    if (!FocusedTreeItem()) {
        event.Skip();
        return;
    }
    Property* item = GetSelectedItem();
    if (!item || !m_library)
        return;
    // Deleting may drop the library's last reference to the item; this one keeps it valid until
    // the method returns.
    N::Ref<Property> keep = N::Ref<Property>::Share(item);
    // The previous sibling becomes selected, the next one when the first went.
    N::Element* holder = m_library->FindGroupOf(item);
    N::Collection* siblings = holder == m_library ? static_cast<N::Collection*>(m_library->GetGroups())
        : holder                                  ? holder->GetChildren()
                                                  : nullptr;
    // The item to select next is found before the deletion, while the index still exists. With A,
    // B, C in a group, deleting B picks A and deleting A picks B. Deleting a group's sole item
    // picks the group itself; deleting the sole top-level group leaves nothing to pick. The
    // reference keeps the choice alive through DeleteItems.
    N::Ref<Property> neighbour;
    if (siblings) {
        const int index = siblings->IndexOf(item);
        if (index > 0)
            neighbour = N::Ref<Property>::Share(siblings->Item(size_t(index - 1)));
        else if (index == 0 && siblings->GetCount() > 1)
            neighbour = N::Ref<Property>::Share(siblings->Item(1));
        else if (holder != m_library)
            neighbour = N::Ref<Property>::Share(static_cast<Property*>(holder));
    }
    StopClip();
    if (!m_library->DeleteItems(item))
        return;
    if (neighbour)
        SelectItem(neighbour.get());
}

void ClipboardView::OnProperties(wxCommandEvent&)
{
    auto* clip = dynamic_cast<Region*>(GetSelectedItem());
    auto run = GetTrackViewDialogHooks().RunRegionProperties;
    if (!clip || !run)
        return;
    // The dialog runs its own event loop, during which the clip could leave the library. The
    // reference keeps it valid for OnItemChanged below.
    N::Ref<Region> keep = N::Ref<Region>::Share(clip);
    LoadBackgroundTile(this);
    Region::List regions { clip };
    Region::List changed, copies;
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    // The hook fills both lists with regions that carry a reference for the caller. The two loops
    // below give those references up, so neither list may be used after them.
    run(top ? top : this, this, regions, changed, copies);
    for (Region* region : changed)
        region->Release();
    for (Region* region : copies)
        region->Release();
    if (m_library)
        m_library->SetModified();
    OnItemChanged(clip);
}

void ClipboardView::OnImport(wxCommandEvent&)
{
    if (Property* item = GetSelectedItem())
        SetPosition(item);
    // The group index can be negative. It is raised to 0 so that, without a current group,
    // GetGroup is asked for the first one.
    m_groupIndex = std::max(m_groupIndex, 0);
    if (!m_currentGroup && m_library)
        m_currentGroup = m_library->GetGroup(m_groupIndex);
    wxString folder;
    if (auto importFolder = GetTrackViewDialogHooks().ImportFolder)
        folder = importFolder();
    FileDialog dialog(this, _("Import Audio"), folder, wxString(), "All Files (*.*)|*.*|Wav Files (*.wav)|*.wav",
        wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST, wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxArrayString paths;
    dialog.GetPaths(paths);
    // Passing no group makes AddPaths fall back to m_currentGroup, which was settled above, and
    // kAtEnd appends the files in the order of the dialog's list.
    AddFiles(UString(_("&Import...\tCtrl+T")), paths, kAtEnd, nullptr);
    ExpandGroup(m_currentGroup);
}

void ClipboardView::OnClearAll(wxCommandEvent&)
{
    if (!m_library)
        return;
    // Shift is read before the question appears, so letting go of the key while the dialog is open
    // cannot change what gets cleared. The same value words the question: "Clear Clipboard Group?"
    // with Shift, "Clear Clipboard?" without.
    const bool group = wxGetKeyState(WXK_SHIFT);
    const wxString question = wxString::Format(_("Clear Clipboard%s?"), group ? _(" Group") : wxString());
    if (AskQuestion(question, "Quillstone", wxYES_NO | wxICON_QUESTION, this) != wxYES)
        return;
    StopClip();
    if (group)
        m_library->ClearGroup(m_groupIndex);
    else
        m_library->ClearAll();
}

// Hands a command to the top window together with the clip. The event carries a bare pointer, so
// the caller must hold a reference for the duration, as OnClipCommand does. ProcessEvent returns
// after the handlers have run, which is why the event can live on the stack.
void ClipboardView::SendToTop(int id, N::Property* clip)
{
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!top || !clip)
        return;
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(this);
    event.SetClientData(clip);
    // In mode 1 the group is sent as -1 instead of an index. Handlers find the same number in both
    // the int and the extra long of the event.
    const int group = m_mode == 1 ? -1 : m_groupIndex;
    event.SetInt(group);
    event.SetExtraLong(group);
    top->GetEventHandler()->ProcessEvent(event);
}

void ClipboardView::OnClipCommand(wxCommandEvent& event)
{
    Property* item = GetSelectedItem();
    if (!dynamic_cast<Region*>(item))
        return;
    N::Ref<Property> keep = N::Ref<Property>::Share(item);
    // The position is set before sending because SendToTop puts m_groupIndex into the event.
    SetPosition(item);
    SendToTop(event.GetId(), item);
}

void ClipboardView::OnCopyAsText(wxCommandEvent&)
{
    // The scope object closes the clipboard on each way out below, including the one where the
    // group yields no text and nothing is set.
    ClipboardOpen clipboard;
    if (!clipboard.IsOpen())
        return;
    const UString text = GroupAsText(m_currentGroup);
    if (!text.IsEmpty()) {
        wxTheClipboard->SetData(new wxTextDataObject(text.ToWxString()));
        ClipboardChangeCount::NoteOwnChange();
    }
}

void ClipboardView::OnAddGroup(wxCommandEvent& event)
{
    if (!m_library)
        return;
    // 6052 is the Add Subgroup entry of the context menu; other ids add a top-level group. A
    // subgroup needs a current group to go into, a top-level one does not.
    const bool sub = event.GetId() == 6052;
    if (sub && !m_currentGroup)
        return;
    const UString label(sub ? _("Add &Subgroup") : _("Add &Group"));
    N::Ref<Clipboard::Group> group(new Clipboard::Group(UString(sub ? _("Sub Group") : _("Group"))));
    N::Collection* target = sub ? m_currentGroup->GetItems() : static_cast<N::Collection*>(m_library->GetGroups());
    Clipboard::ClipUndoUnit* unit = m_library->BeginUndo(label);
    // The unit gets its target collection before Insert changes it. A unit that already has a
    // target keeps that one.
    if (unit && !unit->HasTarget())
        unit->SetSnapshot(target);
    // A subgroup becomes the first item of its parent. A group goes right after the current
    // top-level one: index 2 gives 3, and an index of -1 gives 0, the front.
    const long at = sub ? 0 : long(TopLevelIndexOf(m_currentGroup) + 1);
    m_library->Insert(target, group.get(), at);
    m_library->EndUndo(true);
    m_library->SetModified();
    if (sub)
        ExpandGroup(m_currentGroup);
    SelectItem(group.get());
}

void ClipboardView::OnExportSelection(wxCommandEvent& event)
{
    if (!FocusedTreeItem()) {
        event.Skip();
        return;
    }
    auto* clip = dynamic_cast<Region*>(GetSelectedItem());
    auto run = GetTrackViewDialogHooks().RunExport;
    if (!clip || !m_currentGroup || !run)
        return;
    N::Ref<Region> keep = N::Ref<Region>::Share(clip);
    wxString name = wxString(clip->GetName().ToWxString());
    // The clip's name becomes the suggested file name, so characters the platform forbids turn
    // into underscores. The slash is replaced separately below, because the forbidden set need not
    // include it and it would split the name into folders: "Intro/Verse" becomes "Intro_Verse".
    for (const wxUniChar c : wxFileName::GetForbiddenChars())
        name.Replace(wxString(c), "_");
    name.Replace("/", "_");
    if (name.IsEmpty())
        name = _("Untitled");
    // The dialog writes the folder chosen back into the track view's export folder.
    static wxString ownFolder;
    auto exportFolder = GetTrackViewDialogHooks().ExportFolder;
    // This must stay a reference, since the dialog writes through its address. Without the hook
    // the static string takes the choice and keeps it for the next export.
    wxString& folder = exportFolder ? exportFolder() : ownFolder;
    TrackViewExportChoice choice;
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (run(top ? top : this, name, clip->GetLength(), &folder, 1, choice) != wxID_OK || choice.path.IsEmpty())
        return;
    wxBusyCursor busy;
    CommandCenter* center = CommandCenter::Get();
    AudioEngine* engine = center ? center->EnsureEngine() : AudioEngine::Get();
    if (!engine)
        return;
    // The lists given to ExportFiles run in parallel, with one entry per clip, so they must stay
    // equally long. Start and length limit the export to the clip's own span.
    std::vector<Object*> clips { clip };
    wxArrayString names;
    names.Add(choice.path);
    engine->ExportFiles(&clips, names, { clip->GetStart() }, { clip->GetLength() }, { nullptr }, choice.encoder,
        choice.loudness);
}

// ---------------------------------------------------------------------------------------------
// Context menus

void ClipboardView::PopupMenuFor(N::Property* item, bool inTree, bool textFocus)
{
    // The branches are tried in order: text field, no item, group in the tree, other item in the
    // tree, and last an item outside the tree, which gets neither rename nor delete. PopupMenu
    // returns once the menu has closed, so a local menu is enough.
    wxMenu menu;
    auto add = [&menu](int id, const wxString& label) { menu.Append(id, label); };
    if (textFocus) {
        add(5031, _("Cu&t\tCtrl+X"));
        add(5032, _("&Copy\tCtrl+C"));
        add(5033, _("&Paste\tCtrl+V"));
    } else if (!item) {
        add(6000, _("&Import...\tCtrl+T"));
        add(6050, _("&Clear All\tCtrl+Delete"));
    } else if (auto* group = dynamic_cast<Clipboard::Group*>(item); group && inTree) {
        add(6131, _("&Rename\tEnter"));
        add(5038, _("&Delete\tDelete"));
        menu.AppendSeparator();
        // An empty group would give an empty text, so the entry is left out.
        if (group->GetCount() > 0)
            add(6501, _("Copy as &Text"));
        add(5033, _("&Paste\tCtrl+V"));
        menu.AppendSeparator();
        add(6051, _("Add &Group"));
        add(6052, _("Add &Subgroup"));
        menu.AppendSeparator();
        add(6000, _("&Import...\tCtrl+T"));
        add(6050, _("&Clear All\tCtrl+Delete"));
    } else if (inTree) {
        AppendSendTo(m_itemIndex, &menu);
        add(6131, _("&Rename\tEnter"));
        add(5038, _("&Delete\tDelete"));
        menu.AppendSeparator();
        add(6499, _("&Paste Clip\tCtrl+Enter"));
        add(6500, _("&Insert Clip\tShift+Enter"));
        menu.AppendSeparator();
        add(5041, _("Proper&ties...\tAlt+Enter"));
        menu.AppendSeparator();
        add(6000, _("&Import...\tCtrl+T"));
        add(6006, _("&Ex&port Selection...\tCtrl+Shift+E"));
    } else {
        add(6499, _("&Paste Clip\tCtrl+Enter"));
        add(6500, _("&Insert Clip\tShift+Enter"));
        menu.AppendSeparator();
        add(5041, _("Proper&ties...\tAlt+Enter"));
    }
    // The mouse position comes in screen coordinates, while PopupMenu expects those of the window.
    PopupMenu(&menu, ScreenToClient(wxGetMousePosition()));
}

void ClipboardView::AppendSendTo(int32_t, wxMenu*)
{
}

void ClipboardView::OnClipContextMenu(N::Element*, RoutedEventArgs* args)
{
    // The menu follows the keyboard focus, not the element that raised the event. Without a
    // focused element the event stays unhandled and can travel on.
    UIElement* focused = Keyboard::GetFocusedElement();
    if (!focused)
        return;
    if (args)
        args->SetHandled(true);
    // The focus may sit on a part inside a text box, so the ancestors are searched as well as the
    // element itself.
    if (dynamic_cast<TextBox*>(focused) || (focused->GetVisualParent() && focused->FindAncestor(GetTextBoxType()))) {
        PopupMenuFor(nullptr, false, true);
        return;
    }
    Property* item = ItemOfElement(focused);
    // Read before the selection changes below, so that the choice of menu rests on where the focus
    // was when the menu was asked for.
    const bool inTree = FocusInTree();
    if (item) {
        if (inTree)
            SelectItem(item);
        else {
            SetPosition(item);
            if (m_resultsList)
                m_resultsList->SetValue(UString("SelectedItem"), item);
        }
    }
    PopupMenuFor(item, inTree, false);
}
