#include "App/MainFrame/FocusReturn.h"

#include "Platform/WindowFocus.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/window.h>

#include <iterator>

FocusReturn::FocusReturn(wxTopLevelWindow* frame)
    : m_frame(frame)
{
    Register();
    wxEvtHandler::AddFilter(this);
}

FocusReturn::~FocusReturn()
{
    wxEvtHandler::RemoveFilter(this);
    Unregister();
}

int FocusReturn::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SET_FOCUS) {
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (window && m_frame && wxGetTopLevelParent(window) == m_frame.get())
            m_lastFocus = window;
    } else if (type == wxEVT_SHOW) {
        // A modeless dialog (the progress window) hidden.
        auto* dialog = dynamic_cast<wxDialog*>(event.GetEventObject());
        if (dialog && !static_cast<wxShowEvent&>(event).IsShown())
            ScheduleReturn(dialog);
    }
    return Event_Skip;
}

int FocusReturn::Enter(wxDialog* dialog)
{
    m_modal.push_back(dialog);
    if (wxWindow* focus = wxWindow::FindFocus(); focus && m_frame && wxGetTopLevelParent(focus) == m_frame.get())
        m_lastFocus = focus;
    return wxID_NONE;
}

void FocusReturn::Exit(wxDialog* dialog)
{
    for (auto it = m_modal.rbegin(); it != m_modal.rend(); ++it)
        if (*it == dialog) {
            m_modal.erase(std::next(it).base());
            break;
        }
    ScheduleReturn(dialog);
}

void FocusReturn::ScheduleReturn(wxWindow* closing)
{
    m_closing = closing;
    if (m_scheduled || !m_frame)
        return;
    m_scheduled = true;
    // Through the frame: a call still queued when the frame goes is dropped with it.
    m_frame->CallAfter([this] { Return(); });
}

void FocusReturn::Return()
{
    m_scheduled = false;
    wxTopLevelWindow* frame = m_frame.get();
    if (!frame || !frame->IsShown() || frame->IsBeingDeleted())
        return;
    // Another dialog still up (a question after a chooser, a nested dialog) keeps the focus. A
    // modal run still under way counts too: the toolkit's choosers (the save chooser an options
    // dialog came from) are no top-level windows of wx, and presenting the frame would raise it
    // over the chooser and take the keyboard from it.
    if (!m_modal.empty())
        return;
    for (wxWindow* window : wxTopLevelWindows)
        if (window != frame && window != m_closing.get() && window->IsShown() && dynamic_cast<wxDialog*>(window))
            return;
    m_closing = nullptr;
    // A window of the frame that took the focus meanwhile (the pane a switcher chose) keeps it,
    // once the display's focus is on the frame too.
    // The display's focus is put on the frame itself even when the toolkit counts the frame
    // focused: without a window manager that may only be the pointer resting over it, and the
    // keyboard would leave with the pointer.
    wxWindow* current = wxWindow::FindFocus();
    TakeDisplayFocus(frame);
    if (current && wxGetTopLevelParent(current) == frame)
        return;
    wxWindow* focus = m_lastFocus.get();
    if (focus && wxGetTopLevelParent(focus) == frame && focus->IsShownOnScreen())
        focus->SetFocus();
    else
        frame->SetFocus();
}
