// InlineEdit: the in-place text editor that a wx view places over an item to rename it. It opens
// pre-filled, fully selected and focused, grows with its text up to the parent's right edge and
// closes itself when the edit ends. A confirmed, changed text goes to the owner window as one
// command event of type InlineEditDoneEvent (id 0, the text as string, the confirming key code as
// extra long). Tab and Shift+Tab confirm the same way and then go to the owner as a navigation-key
// event, so that the owner can move the edit to another field; an owner that leaves it unhandled
// gets the window navigation around the parent. The text goes out as typed: owners clean a name
// before they use it in a path.
#pragma once

#include "Foundation/Events/ProgramEvents.h"

#include <wx/textctrl.h>

class InlineEdit : public wxTextCtrl {
public:
    // The creator allocates the editor with new and never deletes it: it schedules its own
    // deletion when it closes. The owner is the parent when none is given.
    InlineEdit(wxWindow* parent, const wxPoint& position, const wxSize& size, const wxString& text,
        const wxFont* font = nullptr, wxWindow* owner = nullptr);
    ~InlineEdit() override;

    // Sends the result when the text changed; true when it did not change or the owner handled
    // the result.
    bool Commit();
    // Hides the editor and schedules its deletion; the focus goes back to the parent. Once.
    void Close();
    // Widens the editor to its text plus "MM", up to the parent's right edge, never narrower.
    void FitToText();

    bool IsEnded() const { return m_ended; }
    int GetEndKey() const { return m_endKey; }
    wxWindow* GetOwner() const { return m_owner; }

    // Whether the program is the active application: a top-level window of it is active. Tests
    // replace the answer (a display without a window manager activates nothing); null restores it.
    static void SetActivityQuery(bool (*query)());
    static bool IsProgramActive();

private:
    void OnKey(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnEnter(wxCommandEvent& event);
    void OnUpdateDelete(wxUpdateUIEvent& event);
    void OnDelete(wxCommandEvent& event);
    // The decision on a focus loss, taken once the event loop has turned.
    void OnFocusGone(bool committed);

    wxWindow* m_owner;
    wxString m_initialText;
    bool m_ended = false;
    bool m_focusCommitted = false;
    int m_endKey = 0;
    // The confirming key whose key-down was handled: its character and text-enter events of
    // the same press are swallowed, so one press sends one result.
    int m_handledKey = 0;
    bool m_inCommit = false;

    wxDECLARE_EVENT_TABLE();
};
