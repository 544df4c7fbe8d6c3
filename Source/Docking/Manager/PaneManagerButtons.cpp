// Caption buttons, closing, maximizing and restoring panes, and the active pane: the one whose
// caption is drawn as active and to which the main window routes its commands.
#include "Docking/Manager/PaneManager.h"

#include "Docking/PaneDockArt.h"
#include "Docking/Manager/PaneFloatingFrame.h"
#include "Docking/Manager/PaneManagerEvent.h"

#include <wx/dcclient.h>

void PaneManager::UpdateButtonHover(wxMouseEvent& event)
{
    LayoutPart* part = HitTest(event.GetX(), event.GetY());
    if (part && part->kind == LayoutPart::PaneButton) {
        if (part != m_hoverButton) {
            if (m_hoverButton)
                DrawButtonState(m_hoverButton, event);
            Repaint();
            DrawButtonState(part, event);
            m_hoverButton = part;
        }
        return;
    }
    if (m_hoverButton) {
        m_hoverButton = nullptr;
        Repaint();
    } else {
        event.Skip();
    }
}

void PaneManager::ClearHoverButton()
{
    if (!m_hoverButton)
        return;
    m_hoverButton = nullptr;
    Repaint();
}

void PaneManager::OnEnterWindow(wxMouseEvent&)
{
}

void PaneManager::OnLeaveWindow(wxMouseEvent&)
{
    ClearHoverButton();
    ::wxSetCursor(wxNullCursor);
}

void PaneManager::DrawButtonState(LayoutPart* part, const wxMouseEvent& event)
{
    PaneDockArt* art = GetArtProvider();
    LayoutPart* under = HitTest(event.GetX(), event.GetY());
    if (!under || !part || !art || !m_frame)
        return;
    int state = event.LeftDown() ? 2 : 0;
    if (under == part)
        state += 2;
    const PaneInfo* pane = under->pane ? under->pane : part->pane;
    if (!pane)
        return;
    wxClientDC dc(m_frame);
    const wxPoint origin = m_frame->GetClientAreaOrigin();
    if (origin != wxPoint(0, 0))
        dc.SetDeviceOrigin(origin.x, origin.y);
    art->DrawPaneButton(dc, m_frame, part->button, state, part->rect, *pane);
}

void PaneManager::OnPaneButton(PaneManagerEvent& event)
{
    PaneInfo* pane = event.GetPane();
    if (!pane)
        return;
    switch (event.GetButton()) {
    case PaneButtonClose: {
        PaneManagerEvent close(PANE_EVT_CLOSE);
        close.SetManager(this);
        close.SetPane(pane);
        close.SetCanVeto(true);
        SendEvent(close);
        if (close.GetVeto())
            return;
        if (PaneInfo* managed = FindPane(pane->window))
            ClosePane(*managed);
        Update();
        return;
    }
    case PaneButtonMaximizeRestore: {
        const bool maximized = pane->state & PaneInfo::Maximized;
        PaneManagerEvent request(maximized ? PANE_EVT_RESTORE : PANE_EVT_MAXIMIZE);
        request.SetManager(this);
        request.SetPane(pane);
        SendEvent(request);
        if (request.GetVeto())
            return;
        if (maximized)
            RestorePane(*pane);
        else
            MaximizePane(*pane);
        Update();
        return;
    }
    case PaneButtonPin:
        if ((m_flags & AllowFloating) && (pane->state & PaneInfo::Floatable))
            pane->state |= PaneInfo::Floating;
        Update();
        return;
    default:
        return;
    }
}

void PaneManager::ClosePane(PaneInfo& pane)
{
    if (pane.state & PaneInfo::Maximized)
        RestorePane(pane);
    if (pane.window) {
        if (pane.window->IsShown())
            pane.window->Hide();
        if (pane.window == m_activeWindow)
            m_activeWindow = nullptr;
        if (pane.window == m_mainWindow)
            m_mainWindow = nullptr;
        if (m_frame && pane.window->GetParent() != m_frame)
            pane.window->Reparent(m_frame);
    }
    if (pane.frame)
        ReleaseFloatingFrame(pane);
    pane.state &= ~(PaneInfo::Floating | PaneInfo::ReservedBits);
    pane.state |= PaneInfo::Hidden;
    if ((pane.state & PaneInfo::DestroyOnClose) && pane.window) {
        pane.window->Destroy();
        pane.window = nullptr;
    }
}

void PaneManager::CloseActivePane()
{
    if (!m_activeWindow)
        return;
    PaneInfo* pane = FindPane(m_activeWindow);
    if (!pane || !(pane->state & PaneInfo::CloseButton))
        return;
    PaneManagerEvent close(PANE_EVT_CLOSE);
    close.SetManager(this);
    close.SetPane(pane);
    close.SetCanVeto(true);
    SendEvent(close);
    if (close.GetVeto())
        return;
    ClosePane(*pane);
    Update();
}

void PaneManager::MaximizePane(PaneInfo& pane)
{
    for (PaneInfo* other : m_panes) {
        if (other->state & PaneInfo::Toolbar)
            continue;
        if (other->state & PaneInfo::Hidden)
            other->state |= PaneInfo::SavedHidden;
        else
            other->state &= ~PaneInfo::SavedHidden;
        other->state &= ~PaneInfo::Maximized;
        other->state |= PaneInfo::Hidden;
    }
    pane.state &= ~PaneInfo::Hidden;
    pane.state |= PaneInfo::Maximized;
    m_hasMaximized = true;
    if (pane.window && !pane.window->IsShown())
        pane.window->Show();
}

void PaneManager::RestorePane(PaneInfo& pane)
{
    for (PaneInfo* other : m_panes) {
        if (other->state & PaneInfo::Toolbar)
            continue;
        if (other->state & PaneInfo::SavedHidden)
            other->state |= PaneInfo::Hidden;
        else
            other->state &= ~PaneInfo::Hidden;
    }
    pane.state &= ~PaneInfo::Maximized;
    m_hasMaximized = false;
    if (pane.window && !pane.window->IsShown())
        pane.window->Show();
}

void PaneManager::RestoreMaximizedPane()
{
    for (PaneInfo* pane : m_panes) {
        if (pane->state & PaneInfo::Maximized) {
            RestorePane(*pane);
            return;
        }
    }
}

void PaneManager::SetActivePane(PaneInfoArray& panes, wxWindow* window)
{
    for (PaneInfo* pane : panes) {
        // No window makes no pane active: the window-less panes are not shown at all.
        if (pane->window != window || !window) {
            pane->state &= ~PaneInfo::Active;
            continue;
        }
        pane->state |= PaneInfo::Active;
        // Focus stays where it is when it already lies inside the pane.
        const wxWindow* focus = wxWindow::FindFocus();
        const bool inside = focus
            && (focus->GetParent() == window || (focus->GetParent() && focus->GetParent()->GetParent() == window));
        if (!inside)
            window->SetFocus();
        PaneManagerEvent activated(PANE_EVT_ACTIVATED);
        activated.SetPane(pane);
        SendEvent(activated, true);
    }
    if (window == m_activeWindow)
        return;
    if (m_activeWindow && !m_activeWindow->IsBeingDeleted()) {
        wxActivateEvent deactivate(wxEVT_ACTIVATE, false, window ? window->GetId() : 0);
        deactivate.SetEventObject(m_activeWindow);
        m_activeWindow->GetEventHandler()->ProcessEvent(deactivate);
    }
    m_activeWindow = window;
    if (window && !window->IsBeingDeleted()) {
        wxActivateEvent activate(wxEVT_ACTIVATE, true, window->GetId());
        activate.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(activate);
    }
}

wxWindow* PaneManager::GetActivePane() const
{
    return m_activeWindow ? m_activeWindow : m_mainWindow;
}

void PaneManager::OnChildFocus(wxChildFocusEvent& event)
{
    if ((m_flags & AllowActivePane) && m_action == ActionNone) {
        PaneInfo* pane = FindPane(event.GetWindow());
        if (pane && event.GetWindow() && !(pane->state & PaneInfo::Active)) {
            SetActivePane(m_panes, event.GetWindow());
            RequestRepaint();
        }
    }
    event.Skip();
}

bool PaneManager::ActivateNextPane(bool backward)
{
    if (!m_frame)
        return true;
    std::vector<PaneInfo*> candidates;
    int active = -1;
    for (PaneInfo* pane : m_panes) {
        if ((pane->state & (PaneInfo::Hidden | PaneInfo::Toolbar)) || !pane->window)
            continue;
        if (pane->state & PaneInfo::Active)
            active = int(candidates.size());
        candidates.push_back(pane);
    }
    const int count = int(candidates.size());
    if (count == 0)
        return true;
    int chosen = -1;
    if (!backward) {
        if (active < 0 || count == 1)
            return true;
        chosen = (active + 1) % count;
    } else if (active < 0) {
        chosen = count - 1;
    } else {
        chosen = (active + count - 1) % count;
    }
    wxWindow* window = candidates[size_t(chosen)]->window;
    window->SetFocus();
    wxChildFocusEvent focus(window);
    m_frame->GetEventHandler()->ProcessEvent(focus);
    return true;
}

void PaneManager::OnFindManager(PaneManagerEvent& event)
{
    if (auto* frame = dynamic_cast<PaneFloatingFrame*>(m_frame))
        event.SetManager(frame->GetOwnerManager());
    else
        event.SetManager(m_frame ? this : nullptr);
}
