/*
 * Runs the information dialog and the folder chooser, and keeps the marker of the modal dialog
 * being shown. Callers add rows to an InfoDialog, call Run, then read the answers with IsChecked.
 * Run asks the hook first, then builds a window if the application has a GUI, and otherwise prints
 * the prompt and cancels. Rows in the window write straight into m_items, so hook and window leave
 * their answers in the same place.
 */
#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Prompts/InfoContentPanel.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/utils.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/window.h>
#include <atomic>
#include <cstdio>

PromptHooks& GetPromptHooks()
{
    // Made on the first call, so hooks can be installed even during static initialisation. Callers
    // change the one shared object through the reference.
    static PromptHooks hooks;
    return hooks;
}

namespace ModalDialogMarker {
namespace {
// Only its address matters: a unique non-null value that no dialog can have.
char g_nativePanel;
std::atomic<void*> g_marker { nullptr };
// Read and written on the UI thread only, with the marker.
CloseFunction g_close = nullptr;
} // namespace
void* const kNativePanel = &g_nativePanel;
void* Get() { return g_marker.load(std::memory_order_acquire); }
void Set(void* dialog, CloseFunction close)
{
    // Clearing the marker also drops the close function, so CloseByForce cannot call one left over
    // from an earlier dialog.
    g_close = dialog ? close : nullptr;
    g_marker.store(dialog, std::memory_order_release);
}
bool CloseByForce()
{
    void* dialog = Get();
    if (!dialog || !g_close)
        return false;
    g_close(dialog);
    return true;
}
// The previous pair is read before Set replaces it. Nested scopes must end in reverse order, as
// locals do, for the outer dialog to be registered again.
Scope::Scope(void* dialog, CloseFunction close)
    : m_previous(Get())
    , m_previousClose(g_close)
{
    Set(dialog, close);
}
Scope::Scope(InfoDialog* dialog)
    : Scope(dialog, [](void* shown) { static_cast<InfoDialog*>(shown)->Close(); })
{
}
// The pointer becomes a wxWindow* before it becomes void*, so the cast back in the close function
// names exactly the type that was stored. Passing a derived pointer as void* directly would break
// that.
Scope::Scope(wxWindow* window)
    : Scope(window, [](void* shown) { static_cast<wxWindow*>(shown)->Close(true); })
{
}
Scope::~Scope()
{
    Set(m_previous, m_previousClose);
}
} // namespace ModalDialogMarker

namespace {

bool HasDisplay()
{
    // Without an application object, or with a console one, no window may be made.
    wxAppConsole* app = wxAppConsole::GetInstance();
    return app && app->IsGUI();
}

} // namespace

int ChooseFolder(const wxString& title, const wxString& start, const wxString& name, wxString& folder)
{
    // Set before the hook is asked, so the marker also stands while a hook answers.
    ModalDialogMarker::Scope marker(ModalDialogMarker::kNativePanel);
    if (GetPromptHooks().RunDirDialog)
        return GetPromptHooks().RunDirDialog(title, start, name, folder);
    if (!HasDisplay())
        return wxID_CANCEL;
    wxDirDialog dialog(wxTheApp->GetTopWindow(), title, start, wxDD_DEFAULT_STYLE, wxDefaultPosition,
        wxDefaultSize, name);
    if (dialog.ShowModal() != wxID_OK)
        return wxID_CANCEL;
    folder = dialog.GetPath();
    return wxID_OK;
}

InfoDialog::InfoDialog(const wxString& title, const wxString& message, long style)
    : m_title(title)
    , m_message(message)
    , m_style(style)
{
    SetInfoDialogScheme(IsDarkTheme() ? 1 : 0);
}

InfoDialog::~InfoDialog()
{
    // Starts as many busy cursors as RunWindow ended, so that a caller's own wxEndBusyCursor still
    // finds its match. This happens when the object goes and not when Run returns.
    for (; m_busyLevels > 0; --m_busyLevels)
        wxBeginBusyCursor();
}

int InfoDialog::AddItem(const wxString& text, int kind, int icon)
{
    Item item;
    const size_t feed = text.find('\n');
    // "Size\n10 MB" gives the label "Size" and the value "10 MB". With the feed at position 0 the
    // label would be empty, so the text stays whole.
    if (feed == wxString::npos || feed == 0) {
        item.label = text;
    } else {
        item.label = text.substr(0, feed);
        item.value = text.substr(feed + 1);
    }
    // Kinds such as 3 or 9 become 0; the drawing and key code rely on the states listed at
    // Item::state.
    item.state = (kind >= 0 && kind <= 2) || kind == kActionRow ? kind : 0;
    item.icon = icon;
    m_items.push_back(item);
    return int(m_items.size()) - 1;
}

int InfoDialog::IsChecked(int item) const
{
    if (item == -1)
        return m_dontAskAgain;
    if (item < 0 || size_t(item) >= m_items.size())
        return 0;
    return m_items[item].state & 0xFF;
}

bool InfoDialog::Choose(int item)
{
    // The exact comparison refuses a row that already reads 10, so it cannot be raised a second
    // time.
    if (item < 0 || size_t(item) >= m_items.size() || m_items[item].state != kActionRow)
        return false;
    m_items[item].state += 2;
    // There is no window while a hook answers; the row is then only marked, and the hook's own
    // return value ends the run.
    if (m_window && m_window->IsModal())
        m_window->EndModal(wxID_OK);
    return true;
}

void InfoDialog::SetChecked(int item, bool ticked)
{
    int* state = item == -1 ? &m_dontAskAgain
        : item >= 0 && size_t(item) < m_items.size() ? &m_items[item].state : nullptr;
    // Only a state of 1 or 2 is a box that is shown, so this can neither add a box to a plain row
    // nor alter an action row.
    if (state && (*state == 1 || *state == 2))
        *state = ticked ? 2 : 1;
}

void InfoDialog::Close()
{
    if (!m_running)
        return;
    // Run checks this flag last, so a hook that returns wxID_OK after Close still yields
    // wxID_CANCEL.
    m_closed = true;
    if (m_window && m_window->IsModal())
        m_window->EndModal(wxID_CANCEL);
}

int InfoDialog::Run()
{
    // A second Run from inside the first, for example out of a hook, is refused and leaves the
    // first one's flags alone.
    if (m_running)
        return wxID_CANCEL;
    m_closed = false;
    m_running = true;
    int result = wxID_CANCEL;
    if (GetPromptHooks().RunInfoDialog)
        result = GetPromptHooks().RunInfoDialog(*this);
    else if (HasDisplay())
        result = RunWindow();
    else {
        // No display to ask on: say what would have been asked, and take it as cancelled.
        wxString text = m_title + ": " + (m_header.empty() ? wxString() : m_header + " ") + m_message;
        for (const Item& item : m_items)
            if (!item.label.empty() || !item.value.empty())
                text += "\n  " + item.label + " " + item.value;
        fprintf(stderr, "%s\n", text.utf8_str().data());
    }
    m_running = false;
    return m_closed ? wxID_CANCEL : result;
}

int InfoDialog::RunWindow()
{
    wxDialog dialog(wxTheApp->GetTopWindow(), wxID_ANY, m_title, wxDefaultPosition, wxDefaultSize,
        wxCAPTION | wxCLOSE_BOX | wxBORDER_NONE, "dialog");
    // Activated, it comes to the front, and back onto the screen when it lies on no display.
    dialog.Bind(wxEVT_ACTIVATE, [&dialog](wxActivateEvent& event) {
        event.Skip();
        if (!event.GetActive())
            return;
        dialog.Raise();
        if (wxDisplay::GetFromPoint(dialog.GetPosition()) == wxNOT_FOUND)
            dialog.CentreOnScreen();
    });
    // Escape on a row is Cancel whatever buttons the dialog has.
    dialog.Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& event) {
        auto* row = dynamic_cast<InfoContentPanel*>(wxWindow::FindFocus());
        // This event comes before the row's own key handler. GetItem leaves out the area panel,
        // which is of the same class but has no row.
        if (event.GetKeyCode() == WXK_ESCAPE && row && row->GetItem()) {
            dialog.EndModal(wxID_CANCEL);
            return;
        }
        event.Skip();
    });

    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* content = new InfoContentPanel(&dialog, nullptr);
    auto* column = new wxBoxSizer(wxVERTICAL);
    if (!m_header.empty()) {
        auto* heading = new wxStaticText(content, wxID_ANY, m_header);
        heading->SetFont(Resources::GetFont(13));
        heading->SetForegroundColour(GetInfoDialogColour(2));
        column->Add(heading, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    }
    auto* message = new wxStaticText(content, wxID_ANY, m_message);
    message->SetForegroundColour(GetInfoDialogColour(1));
    column->Add(message, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    wxWindow* firstAction = nullptr;
    if (!m_items.empty()) {
        auto* rows = new wxBoxSizer(wxVERTICAL);
        // By reference, because each panel keeps the address of its item. Adding a row while the
        // window exists could move the vector's storage and leave those pointers dangling.
        for (Item& item : m_items) {
            auto* row = new InfoContentPanel(content, &item);
            rows->Add(row, 0, wxEXPAND | wxALL, 5);
            // The first action row gets the focus below, so that Return chooses it at once.
            if (!firstAction && (item.state & kActionRow))
                firstAction = row;
        }
        column->Add(rows, 0, wxEXPAND | wxALL, 5);
    }
    content->SetSizer(column);
    content->Layout();
    outer->Add(content, 0, wxEXPAND);

    wxSizer* buttons = dialog.CreateStdDialogButtonSizer(m_style & (wxOK | wxCANCEL));
    if (!buttons)
        buttons = new wxBoxSizer(wxHORIZONTAL);
    wxCheckBox* dontAsk = nullptr;
    if (m_dontAskAgain) {
        dontAsk = new wxCheckBox(&dialog, wxID_ANY, _("Don't ask again"), wxDefaultPosition, wxDefaultSize, 0,
            wxDefaultValidator, "check");
        dontAsk->SetValue(m_dontAskAgain == 2);
        // Both go in at position 0, so the later one ends up first: the box at the left, then a
        // stretching gap that pushes the buttons to the right.
        buttons->Insert(0, 0, 0, 1);
        buttons->Insert(0, dontAsk, 0, wxALL | wxALIGN_CENTER_VERTICAL, 8);
    }
    outer->Add(buttons, 0, wxEXPAND | wxALL, 5);
    dialog.SetSizer(outer);
    dialog.Layout();
    // Fits the dialog to its contents and must come before the centring, which needs the final
    // size.
    outer->SetSizeHints(&dialog);
    dialog.CentreOnParent(wxBOTH);
    if (firstAction)
        firstAction->SetFocus();

    // A busy cursor would hide that the dialog waits for the user; it comes back afterwards.
    while (wxIsBusy()) {
        wxEndBusyCursor();
        ++m_busyLevels;
    }
    LoadBackgroundTile(&dialog);

    // Set only around ShowModal, because Choose and Close end the loop through it and the dialog
    // is a local that dies on return.
    m_window = &dialog;
    const int result = dialog.ShowModal();
    m_window = nullptr;
    // The box is read back whichever button ended the dialog, so the tick is kept on Cancel too.
    if (dontAsk)
        m_dontAskAgain = dontAsk->GetValue() ? 2 : 1;
    return result;
}
