#include "UI/Controls/Widgets/InlineEdit.h"

#include "Foundation/Prompts/InfoDialog.h"
#include "UI/Controls/Widgets/TextDelete.h"

#include <wx/app.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

#include <algorithm>

namespace {

bool (*g_activityQuery)() = nullptr;

bool IsConfirmKey(int key)
{
    return key == WXK_RETURN || key == WXK_UP || key == WXK_DOWN || key == WXK_NUMPAD_ENTER;
}

} // namespace

// The menu command that confirms the edit like Enter.
static const int kEnterCommand = 5998;

wxBEGIN_EVENT_TABLE(InlineEdit, wxTextCtrl)
    EVT_CHAR(InlineEdit::OnKey)
    EVT_KEY_DOWN(InlineEdit::OnKey)
    EVT_KEY_UP(InlineEdit::OnKeyUp)
    EVT_KILL_FOCUS(InlineEdit::OnKillFocus)
    EVT_MENU(kEnterCommand, InlineEdit::OnEnter)
    EVT_TEXT_ENTER(wxID_ANY, InlineEdit::OnEnter)
    EVT_UPDATE_UI(wxID_DELETE, InlineEdit::OnUpdateDelete)
    EVT_MENU(wxID_DELETE, InlineEdit::OnDelete)
wxEND_EVENT_TABLE()

InlineEdit::InlineEdit(wxWindow* parent, const wxPoint& position, const wxSize& size, const wxString& text,
    const wxFont* font, wxWindow* owner)
    : wxTextCtrl(parent, wxID_ANY, text, position, size, wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB, wxDefaultValidator,
          "text"),
      m_owner(owner ? owner : parent),
      m_initialText(text)
{
    Move(position.x, position.y - 2);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    if (font)
        SetFont(*font);
    ChangeValue(text);
    FitToText();
    SelectAll();
    SetFocus();
}

InlineEdit::~InlineEdit()
{
    wxWindow* parent = GetParent();
    if (parent && !parent->IsBeingDeleted())
        parent->Refresh(true);
}

void InlineEdit::SetActivityQuery(bool (*query)()) { g_activityQuery = query; }

bool InlineEdit::IsProgramActive()
{
    if (g_activityQuery)
        return g_activityQuery();
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(window); top && top->IsActive())
            return true;
    return false;
}

void InlineEdit::FitToText()
{
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    const int textWidth = GetTextExtent(GetValue() + "MM").x;
    const int x = GetPosition().x;
    const int parentWidth = parent->GetClientSize().x;
    int width = textWidth;
    if (x + width > parentWidth)
        width = parentWidth - x;
    width = std::max(width, GetClientSize().x);
    const wxSize current = GetSize();
    if (width != current.x)
        SetSize(wxSize(width, current.y));
}

bool InlineEdit::Commit()
{
    if (m_ended || m_inCommit)
        return false;
    const wxString text = GetValue();
    if (text == m_initialText)
        return true;
    wxCommandEvent result(InlineEditDoneEvent, 0);
    result.SetString(text);
    result.SetExtraLong(m_endKey);
    result.SetEventObject(this);
    m_inCommit = true;
    const bool handled = m_owner->GetEventHandler()->ProcessEvent(result);
    m_inCommit = false;
    return handled;
}

void InlineEdit::Close()
{
    if (m_ended)
        return;
    m_ended = true;
    // Asked before hiding: a hidden window has lost the focus already.
    const bool focused = HasFocus();
    Hide();
    wxTheApp->ScheduleForDestruction(this);
    if (focused && GetParent())
        GetParent()->SetFocus();
}

void InlineEdit::OnKey(wxKeyEvent& event)
{
    if (m_ended)
        return;
    const int key = event.GetKeyCode();
    const bool down = event.GetEventType() == wxEVT_KEY_DOWN;
    if (!down && key == m_handledKey && key != 0) {
        // The character of a key whose key-down already acted.
        if (key == WXK_TAB)
            event.Skip();
        return;
    }
    if (down)
        m_handledKey = 0;
    if (IsConfirmKey(key)) {
        if (down)
            m_handledKey = key;
        m_endKey = key;
        if (Commit())
            Close();
        return;
    }
    if (key == WXK_ESCAPE) {
        Close();
        return;
    }
    if (key == WXK_TAB) {
        if (down)
            m_handledKey = key;
        if (Commit()) {
            Close();
            int flags = event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward;
            if (event.ControlDown())
                flags |= wxNavigationKeyEvent::WinChange;
            // The owner moves the edit to its next field; one that does not goes on with the
            // window navigation around its parent.
            wxNavigationKeyEvent navigation;
            navigation.SetFlags(flags);
            navigation.SetCurrentFocus(this);
            navigation.SetEventObject(this);
            if (m_owner->GetEventHandler()->ProcessEvent(navigation))
                return;
            if (GetParent() && GetParent()->Navigate(flags))
                return;
        }
    }
    event.Skip();
}

void InlineEdit::OnKeyUp(wxKeyEvent& event)
{
    if (event.GetKeyCode() == m_handledKey)
        m_handledKey = 0;
    if (!m_ended)
        FitToText();
    event.Skip();
}

void InlineEdit::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
    if (m_ended || m_focusCommitted)
        return;
    // On GTK the focus leaves before the top-level window reports its deactivation: whether
    // the user went to another application is known only once the loop has turned. A focus
    // taken away by the owner's handler during a commit belongs to that commit.
    const bool committed = m_inCommit;
    CallAfter([this, committed] { OnFocusGone(committed); });
}

void InlineEdit::OnFocusGone(bool committed)
{
    if (m_ended || m_focusCommitted || HasFocus())
        return;
    if (!IsProgramActive() && !ModalDialogMarker::Get())
        return;
    m_focusCommitted = true;
    if (!committed)
        Commit();
    Close();
}

void InlineEdit::OnEnter(wxCommandEvent& event)
{
    if (m_ended)
        return;
    // The text-enter of a press whose key-down confirmed already.
    if (event.GetEventType() == wxEVT_TEXT_ENTER && IsConfirmKey(m_handledKey))
        return;
    if (Commit())
        Close();
}

void InlineEdit::OnUpdateDelete(wxUpdateUIEvent& event) { event.Enable(CanDeleteText(*this)); }

void InlineEdit::OnDelete(wxCommandEvent&) { DeleteSelectionOrNext(*this); }
