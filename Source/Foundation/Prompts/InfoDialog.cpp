#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/commandlinkbutton.h>
#include <wx/dirdlg.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/window.h>
#include <atomic>
#include <cstdio>

PromptHooks& GetPromptHooks()
{
    static PromptHooks hooks;
    return hooks;
}

namespace ModalDialogMarker {
namespace {
char g_nativePanel;
std::atomic<void*> g_marker { nullptr };
// Read and written on the UI thread only, with the marker.
CloseFunction g_close = nullptr;
} // namespace
void* const kNativePanel = &g_nativePanel;
void* Get() { return g_marker.load(std::memory_order_acquire); }
void Set(void* dialog, CloseFunction close)
{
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
    wxAppConsole* app = wxAppConsole::GetInstance();
    return app && app->IsGUI();
}

} // namespace

int ChooseFolder(const wxString& title, const wxString& start, const wxString& name, wxString& folder)
{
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
}

InfoDialog::~InfoDialog() = default;

int InfoDialog::AddItem(const wxString& text, int kind, int icon)
{
    Item item;
    item.label = text.BeforeFirst('\n');
    item.value = text.AfterFirst('\n');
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
    if (item < 0 || size_t(item) >= m_items.size() || m_items[item].state != kActionRow)
        return false;
    m_items[item].state += 2;
    if (m_window && m_window->IsModal())
        m_window->EndModal(wxID_OK);
    return true;
}

void InfoDialog::SetChecked(int item, bool ticked)
{
    int* state = item == -1 ? &m_dontAskAgain
        : item >= 0 && size_t(item) < m_items.size() ? &m_items[item].state : nullptr;
    if (state && (*state == 1 || *state == 2))
        *state = ticked ? 2 : 1;
}

void InfoDialog::Close()
{
    if (!m_running)
        return;
    m_closed = true;
    if (m_window && m_window->IsModal())
        m_window->EndModal(wxID_CANCEL);
}

int InfoDialog::Run()
{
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
    wxDialog dialog(wxTheApp->GetTopWindow(), wxID_ANY, m_title);
    auto* column = new wxBoxSizer(wxVERTICAL);
    if (!m_header.empty()) {
        auto* heading = new wxStaticText(&dialog, wxID_ANY, m_header);
        heading->SetFont(heading->GetFont().Bold());
        column->Add(heading, 0, wxALL, 10);
    }
    column->Add(new wxStaticText(&dialog, wxID_ANY, m_message), 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);

    // Action rows: one large button each (title and explanation); a click, or Return on it,
    // chooses the row and ends the dialog with OK.
    auto* actions = new wxBoxSizer(wxVERTICAL);
    wxWindow* firstAction = nullptr;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].state != kActionRow)
            continue;
        auto* row = new wxCommandLinkButton(&dialog, wxID_ANY, m_items[i].label, m_items[i].value);
        row->SetMinSize(wxSize(360, 45));
        row->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { Choose(int(i)); });
        actions->Add(row, 0, wxEXPAND | wxALL, 5);
        if (!firstAction)
            firstAction = row;
    }
    if (firstAction)
        column->Add(actions, 0, wxEXPAND | wxALL, 5);

    // Rows with an icon put it before their label; the other rows leave that column empty.
    std::vector<wxBitmap> icons(m_items.size());
    bool anyIcon = false;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].state != kActionRow && m_items[i].icon != 0) {
            const unsigned icon = unsigned(m_items[i].icon);
            const wxBitmap bitmap = Resources::GetBitmap(int(icon & 0xFFFF), int(icon >> 16), -1, -1);
            if (bitmap.GetWidth() > 1 || bitmap.GetHeight() > 1) {
                icons[i] = bitmap;
                anyIcon = true;
            }
        }
    std::vector<wxCheckBox*> boxes(m_items.size(), nullptr);
    auto* grid = new wxFlexGridSizer(anyIcon ? 3 : 2, 4, 12);
    for (size_t i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items[i];
        if (item.state == kActionRow)
            continue;
        if (icons[i].IsOk())
            grid->Add(new wxStaticBitmap(&dialog, wxID_ANY, icons[i]), 0, wxALIGN_CENTER_VERTICAL);
        else if (anyIcon)
            grid->AddSpacer(0);
        if (item.state != 0) {
            boxes[i] = new wxCheckBox(&dialog, wxID_ANY, item.label);
            boxes[i]->SetValue(item.state == 2);
            grid->Add(boxes[i], 0, wxALIGN_CENTER_VERTICAL);
        } else
            grid->Add(new wxStaticText(&dialog, wxID_ANY, item.label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxStaticText(&dialog, wxID_ANY, item.value), 0, wxALIGN_CENTER_VERTICAL);
    }
    column->Add(grid, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);

    wxCheckBox* dontAsk = nullptr;
    if (m_dontAskAgain) {
        dontAsk = new wxCheckBox(&dialog, wxID_ANY, _("Don't ask again"));
        dontAsk->SetValue(m_dontAskAgain == 2);
        column->Add(dontAsk, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }
    if (wxSizer* buttons = dialog.CreateSeparatedButtonSizer(m_style & (wxOK | wxCANCEL)))
        column->Add(buttons, 0, wxEXPAND | wxALL, 10);
    dialog.SetSizerAndFit(column);
    LoadBackgroundTile(&dialog);
    dialog.CentreOnParent();
    if (firstAction)
        firstAction->SetFocus();

    m_window = &dialog;
    const int result = dialog.ShowModal();
    m_window = nullptr;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (boxes[i])
            m_items[i].state = boxes[i]->GetValue() ? 2 : 1;
    if (dontAsk)
        m_dontAskAgain = dontAsk->GetValue() ? 2 : 1;
    return result;
}
