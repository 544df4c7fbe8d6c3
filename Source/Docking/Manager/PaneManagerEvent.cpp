#include "Docking/Manager/PaneManagerEvent.h"

// Defined in one file so that the types are allocated in this order.
wxDEFINE_EVENT(PANE_EVT_BUTTON, PaneManagerEvent);
wxDEFINE_EVENT(PANE_EVT_CLOSE, PaneManagerEvent);
wxDEFINE_EVENT(PANE_EVT_MAXIMIZE, PaneManagerEvent);
wxDEFINE_EVENT(PANE_EVT_RESTORE, PaneManagerEvent);
wxDEFINE_EVENT(PANE_EVT_RENDER, PaneManagerEvent);
wxDEFINE_EVENT(PANE_EVT_FIND_MANAGER, PaneManagerEvent);
wxDEFINE_EVENT(PANE_EVT_CREATE, PaneManagerEvent);
wxDEFINE_EVENT(PANE_EVT_ACTIVATED, PaneManagerEvent);

wxIMPLEMENT_DYNAMIC_CLASS(PaneManagerEvent, wxEvent);

PaneManagerEvent::PaneManagerEvent(wxEventType type)
    : wxEvent(0, type)
{
}
