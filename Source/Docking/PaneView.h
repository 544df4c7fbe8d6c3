// The base of every pane that the pane manager docks in the main window. Each pane has an undo
// history, its own or the one the track view shares for the session, and takes part in the
// process-wide count of panes with unsaved changes that the main window asks before it saves or
// closes. Undo and Redo walk over chains of joined units, so that one user action made of
// several units is undone and redone as one.
#pragma once

#include "Docking/UndoHistory.h"
#include "Foundation/Drawing/KeptAttributes.h"

#include <wx/cmdproc.h>
#include <wx/control.h>

class PaneView : public wxControl {
public:
    PaneView(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
        const wxSize& size = wxDefaultSize, long style = 0);
    ~PaneView() override;

    // The pane's history; without one, a new unlimited one that the pane owns, unless create is
    // false (then null).
    wxCommandProcessor* GetCommandProcessor(bool create = true);
    // Publishes this pane's history as the session's shared one; the pane keeps owning it.
    void ShareCommandProcessor();
    static wxCommandProcessor* GetSharedCommandProcessor();
    // Drops the pane's own history for the shared one (null while none is published) and leaves
    // the modified count.
    void UseSharedCommandProcessor();

    // For a counted pane: whether any counted pane has unsaved changes, updating this pane's
    // share of the count. For an uncounted pane: whether its own history has.
    bool IsModified();
    void ClearCommands();
    void MarkAsSaved();
    // The serial of the history's current step (UndoHistory); 0 without a history or a step.
    uint64_t GetUndoSerial() const { return m_pCommandProcessor ? m_pCommandProcessor->GetCurrentSerial() : 0; }

    // The number of counted panes last found modified.
    static int GetModifiedPaneCount();

    // The control's defaults, kept: every paint's device context asks for them.
    wxVisualAttributes GetDefaultAttributes() const override
    {
        return m_attributes.Get([this] { return wxControl::GetDefaultAttributes(); });
    }

    // Called once after each Undo or Redo command, after the whole chain.
    virtual void OnUndoRedo();
    // Trackpad gestures; true when the pane handled them.
    virtual bool OnGestureBegin(const wxPoint& position);
    virtual bool OnGestureEnd();
    virtual bool OnPanGesture(const wxPoint& position);
    virtual bool OnZoomGesture(const wxPoint& position, double factor);

    void OnUpdateUndo(wxUpdateUIEvent& event);
    void OnUpdateRedo(wxUpdateUIEvent& event);
    void OnUndo(wxCommandEvent& event);
    void OnRedo(wxCommandEvent& event);
    void OnKeyDown(wxKeyEvent& event);

protected:
    bool m_bModified = false;      // counted in s_nModifiedPanes just now
    bool m_bCountModified = true;  // takes part in the count
    bool m_bSessionBound = false;  // an undo or redo here changes the session
    bool m_bOwnProcessor = true;
    UndoHistory* m_pCommandProcessor;

private:
    KeptAttributes m_attributes { this };
    static int s_nModifiedPanes;
    static UndoHistory* s_pSharedProcessor;

    wxDECLARE_EVENT_TABLE();
};
