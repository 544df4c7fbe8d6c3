// Gives the keyboard focus back to the main window after a dialog or chooser closed. Without a
// window manager nobody else does: the X focus stays with the window that went away and the
// main window's keys (Ctrl+Q, Ctrl+S, the track view's) reach nothing until it is clicked. The
// focus goes back to the window of the main frame that had it when the dialog came up (else the
// one that had it last), once no other dialog is shown. The frame owns the object.
#pragma once

#include <wx/eventfilter.h>
#include <wx/modalhook.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <vector>

class FocusReturn : public wxModalDialogHook, public wxEventFilter {
public:
    explicit FocusReturn(wxTopLevelWindow* frame);
    ~FocusReturn() override;
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

    int FilterEvent(wxEvent& event) override;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    // Queued, once, for when the closing dialog is gone.
    void ScheduleReturn(wxWindow* closing);
    void Return();

    wxWeakRef<wxTopLevelWindow> m_frame;
    wxWeakRef<wxWindow> m_lastFocus; // the frame's last focused window
    wxWeakRef<wxWindow> m_closing; // the top-level window just closed
    // The modal runs under way, innermost last (a toolkit chooser's among them: it is not in
    // wxTopLevelWindows).
    std::vector<wxDialog*> m_modal;
    bool m_scheduled = false;
};
