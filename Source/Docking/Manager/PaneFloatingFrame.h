// PaneFloatingFrame: the small frame a floating pane lives in. It holds a pane manager of its own
// that lays out just that pane (docked in the centre, without caption or border), and reports
// its moves, size, closing and activation to the manager that owns the pane (the owner manager).
// A move is recognised from the frame's own move events (GTK reports only finished steps, never
// "moving"), and it ends when an idle event finds the left mouse button released.
//
// A frame ends with Destroy() (deferred), never delete: the owner closes panes from inside the
// frame's own close handler.
#pragma once

#include "Docking/Manager/PaneManager.h"

#include <wx/minifram.h>

class PaneFloatingFrame : public wxMiniFrame {
public:
    PaneFloatingFrame(wxWindow* parent, PaneManager* ownerManager, const PaneInfo& pane, wxWindowID id = wxID_ANY,
        long style = wxCAPTION | wxCLIP_CHILDREN | wxSYSTEM_MENU | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR);
    ~PaneFloatingFrame() override;

    void SetPaneWindow(const PaneInfo& pane);
    PaneManager* GetOwnerManager() const { return m_ownerManager; }
    PaneManager& GetOwnManager() { return m_ownManager; }
    wxWindow* GetPaneWindow() const { return m_paneWindow; }
    bool IsMoving() const { return m_moving; }

protected:
    virtual void OnMoveStart();
    virtual void OnMoving(const wxRect& rect, int direction);
    virtual void OnMoveFinished();

private:
    friend class PaneManager;

    // The owner takes the pane window back (to dock or close the pane): the frame's own layout,
    // which refers to the window, goes with it.
    void ReleasePaneWindow();
    // The owner manager is being destroyed before this frame.
    void ForgetOwnerManager();
    // Moves the frame (and shrinks it when it is larger) into the work area of its display.
    void KeepOnDisplay();

    void OnSize(wxSizeEvent& event);
    void OnMoveEvent(wxMoveEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnDisplayChanged(wxDisplayChangedEvent& event);

    wxWindow* m_paneWindow = nullptr;
    PaneManager* m_ownerManager = nullptr;
    bool m_moving = false;
    wxRect m_lastRect;
    wxRect m_lastRect2;
    wxRect m_lastRect3;
    int m_lastDirection = 0;
    PaneManager m_ownManager;

    wxDECLARE_CLASS(PaneFloatingFrame);
    wxDECLARE_EVENT_TABLE();
};
