// Synthesised wx events for the docking tests: each goes through the window's handler chain
// (pushed handlers first, then the window's own tables), as wx would deliver it from the event
// loop, and the helpers report what the handlers made of it.
#pragma once

#include <wx/event.h>
#include <wx/window.h>

namespace DockTest {

// True when a handler took the event (it was not skipped all the way).
inline bool Send(wxWindow* window, wxEvent& event)
{
    event.SetEventObject(window);
    return window->GetEventHandler()->ProcessEvent(event);
}

inline bool SendMenuCommand(wxWindow* window, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    return Send(window, event);
}

struct UpdateUIResult {
    bool handled = false;
    bool enableSet = false;
    bool enabled = false;
    wxString text;
};

// Asks the window for the state of a menu item, as a menu about to open would.
inline UpdateUIResult SendUpdateUI(wxWindow* window, int id)
{
    wxUpdateUIEvent event(id);
    UpdateUIResult result;
    result.handled = Send(window, event);
    result.enableSet = event.GetSetEnabled();
    result.enabled = event.GetEnabled();
    result.text = event.GetText();
    return result;
}

// A key-down event with the modifiers (wxMOD_CONTROL, wxMOD_SHIFT, ...).
inline wxKeyEvent MakeKeyDown(int keyCode, int modifiers = wxMOD_NONE)
{
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = keyCode;
    event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
    event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
    event.SetAltDown((modifiers & wxMOD_ALT) != 0);
    return event;
}

} // namespace DockTest
