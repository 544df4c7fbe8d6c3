// The pane manager's own event: what it tells its owner about panes (a caption button pressed, a
// pane closing, maximized, restored, activated or wanting its window) and the render and
// find-manager requests. Handlers veto an operation with Veto(); after a vetoable event the
// manager goes on only when nobody vetoed it.
#pragma once

#include <wx/event.h>

class PaneInfo;
class PaneManager;
class wxDC;

class PaneManagerEvent : public wxEvent {
public:
    explicit PaneManagerEvent(wxEventType type = wxEVT_NULL);
    PaneManagerEvent(const PaneManagerEvent&) = default;

    wxEvent* Clone() const override { return new PaneManagerEvent(*this); }
    wxEventCategory GetEventCategory() const override { return wxEVT_CATEGORY_UI; }

    void SetManager(PaneManager* manager) { m_manager = manager; }
    void SetPane(PaneInfo* pane) { m_pane = pane; }
    void SetButton(int button) { m_button = button; }
    void SetDC(wxDC* dc) { m_dc = dc; }
    void SetCanVeto(bool canVeto) { m_canVeto = canVeto; }

    PaneManager* GetManager() const { return m_manager; }
    PaneInfo* GetPane() const { return m_pane; }
    int GetButton() const { return m_button; }
    wxDC* GetDC() const { return m_dc; }
    bool CanVeto() const { return m_canVeto; }

    void Veto(bool veto = true) { m_veto = veto; }
    bool GetVeto() const { return m_veto; }

private:
    PaneManager* m_manager = nullptr;
    PaneInfo* m_pane = nullptr;
    int m_button = 0;
    bool m_veto = false;
    bool m_canVeto = true;
    wxDC* m_dc = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(PaneManagerEvent);
};

typedef void (wxEvtHandler::*PaneManagerEventFunction)(PaneManagerEvent&);
#define PaneManagerEventHandler(func) wxEVENT_HANDLER_CAST(PaneManagerEventFunction, func)

// Allocated at start-up in this order.
wxDECLARE_EVENT(PANE_EVT_BUTTON, PaneManagerEvent);
wxDECLARE_EVENT(PANE_EVT_CLOSE, PaneManagerEvent);
wxDECLARE_EVENT(PANE_EVT_MAXIMIZE, PaneManagerEvent);
wxDECLARE_EVENT(PANE_EVT_RESTORE, PaneManagerEvent);
wxDECLARE_EVENT(PANE_EVT_RENDER, PaneManagerEvent);
wxDECLARE_EVENT(PANE_EVT_FIND_MANAGER, PaneManagerEvent);
wxDECLARE_EVENT(PANE_EVT_CREATE, PaneManagerEvent);
wxDECLARE_EVENT(PANE_EVT_ACTIVATED, PaneManagerEvent);

#define EVT_PANE_BUTTON(func) wx__DECLARE_EVT0(PANE_EVT_BUTTON, PaneManagerEventHandler(func))
#define EVT_PANE_CLOSE(func) wx__DECLARE_EVT0(PANE_EVT_CLOSE, PaneManagerEventHandler(func))
#define EVT_PANE_MAXIMIZE(func) wx__DECLARE_EVT0(PANE_EVT_MAXIMIZE, PaneManagerEventHandler(func))
#define EVT_PANE_RESTORE(func) wx__DECLARE_EVT0(PANE_EVT_RESTORE, PaneManagerEventHandler(func))
#define EVT_PANE_RENDER(func) wx__DECLARE_EVT0(PANE_EVT_RENDER, PaneManagerEventHandler(func))
#define EVT_PANE_FIND_MANAGER(func) wx__DECLARE_EVT0(PANE_EVT_FIND_MANAGER, PaneManagerEventHandler(func))
#define EVT_PANE_CREATE(func) wx__DECLARE_EVT0(PANE_EVT_CREATE, PaneManagerEventHandler(func))
#define EVT_PANE_ACTIVATED(func) wx__DECLARE_EVT0(PANE_EVT_ACTIVATED, PaneManagerEventHandler(func))
