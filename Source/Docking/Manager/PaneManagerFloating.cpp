// The owner manager's side of floating frames: creating them, taking a pane's window back out of
// one, and what the frames report (moved, resized, closed, activated). A frame's move shows the
// docking hint and, released over the shown hint, docks the pane again.
#include "Docking/Manager/PaneManager.h"

#include "Docking/Manager/PaneFloatingFrame.h"
#include "Docking/Manager/PaneInputState.h"
#include "Docking/Manager/PaneManagerEvent.h"

#include <wx/app.h>

#include <algorithm>

PaneFloatingFrame* PaneManager::CreateFloatingFrame(wxWindow* parent, PaneInfo& pane)
{
    pane.state &= ~PaneInfo::Gripper;
    return new PaneFloatingFrame(parent, this, pane, wxID_ANY,
        wxCAPTION | wxCLIP_CHILDREN | wxSYSTEM_MENU | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR);
}

void PaneManager::ReleaseFloatingFrame(PaneInfo& pane)
{
    PaneFloatingFrame* frame = pane.frame;
    if (!frame)
        return;
    if (pane.window) {
        pane.window->SetSize(wxRect(pane.window->GetPosition(), wxSize(1, 1)));
    }
    if (frame->IsShown())
        frame->Hide();
    if (m_actionWindow == frame)
        m_actionWindow = nullptr;
    if (pane.window && m_frame && pane.window->GetParent() != m_frame)
        pane.window->Reparent(m_frame);
    frame->ReleasePaneWindow();
    if (!wxTheApp || !wxTheApp->IsScheduledForDestruction(frame))
        frame->Destroy();
    pane.frame = nullptr;
}

void PaneManager::ForgetPane(PaneInfo& pane)
{
    for (size_t i = m_parts.size(); i-- > 0;) {
        LayoutPart* part = m_parts[i];
        if (part->pane != &pane)
            continue;
        if (part == m_hoverButton)
            m_hoverButton = nullptr;
        if (part == m_actionPart)
            m_actionPart = nullptr;
        delete part;
        m_parts.erase(m_parts.begin() + long(i));
    }
    for (PaneDock* dock : m_docks)
        dock->panes.erase(std::remove(dock->panes.begin(), dock->panes.end(), &pane), dock->panes.end());
}

bool PaneManager::DetachPane(wxWindow* window)
{
    auto it = std::find_if(m_panes.begin(), m_panes.end(), [window](const PaneInfo* pane) { return pane->window == window; });
    if (it == m_panes.end())
        return false;
    PaneInfo* pane = *it;
    if (pane->frame)
        ReleaseFloatingFrame(*pane);
    ForgetPane(*pane);
    m_panes.erase(it);
    delete pane;
    return true;
}

bool PaneManager::ShowFloatingFrames(bool show)
{
    for (PaneInfo* pane : m_panes)
        if (pane->frame)
            pane->frame->Show(show);
    return true;
}

void PaneManager::FloatingResized(wxWindow* window, const wxSize& size)
{
    PaneInfo* pane = FindPane(window);
    if (pane && !(pane->frame && pane->frame->IsFullScreen()))
        pane->floating_size = size;
}

void PaneManager::FloatingClosed(wxWindow* window, wxCloseEvent& event)
{
    PaneInfo* pane = FindPane(window);
    if (!pane)
        return;
    pane->state &= ~(PaneInfo::FullScreen | PaneInfo::Maximized);
    if (pane->frame && pane->frame->IsFullScreen())
        pane->state |= PaneInfo::FullScreen;
    if (pane->frame && pane->frame->IsMaximized())
        pane->state |= PaneInfo::Maximized;

    PaneManagerEvent close(PANE_EVT_CLOSE);
    close.SetPane(pane);
    close.SetCanVeto(event.CanVeto());
    SendEvent(close);
    // A close that cannot be vetoed goes on whatever the handlers said: the frame is destroyed,
    // so the pane must not keep it.
    if (close.GetVeto() && event.CanVeto()) {
        event.Veto();
    } else if (PaneInfo* still = FindPane(window)) {
        ClosePane(*still);
    }
}

void PaneManager::FloatingActivated(wxWindow* window)
{
    if (m_frame && (m_flags & AllowActivePane) && FindPane(window)) {
        SetActivePane(m_panes, window);
        Repaint();
    }
}

void PaneManager::FloatingMoveStarted(wxWindow* window)
{
    if (m_action != ActionNone)
        return;
    PaneInfo* pane = FindPane(window);
    if (!pane || !pane->frame)
        return;
    if ((m_flags & TransparentDrag) && pane->frame->CanSetTransparent())
        pane->frame->SetTransparent(151);
    m_action = ActionDragFloatingPane;
    m_actionWindow = pane->frame;
}

// While another pane is being dragged, a frame that moves (the layout pass puts it back at its
// floating position) is not the one the user drags: its moves neither show a hint nor end the drag.
bool PaneManager::IsOtherFrameDragged(const PaneInfo& pane) const
{
    return m_action != ActionNone && m_actionWindow != static_cast<wxWindow*>(pane.frame);
}

void PaneManager::FloatingMoving(wxWindow* window, int)
{
    PaneInfo* pane = FindPane(window);
    if (!pane || !pane->frame || !m_frame || IsOtherFrameDragged(*pane))
        return;
    const wxPoint mouse = GetPaneInputState().GetMousePosition();
    const wxPoint point = m_frame->ScreenToClient(mouse);
    const wxPoint offset = mouse - pane->frame->GetPosition();

    if (pane->state & PaneInfo::Toolbar) {
        if (m_action != ActionDragFloatingPane)
            return;
        // A floating toolbar docks as soon as it is over a place it may dock, and the drag goes
        // on as a toolbar drag in the managed window.
        PaneInfoArray panes;
        PaneDockArray docks;
        CloneLayoutState(m_panes, m_docks, panes, docks);
        PaneInfo trial(*pane);
        const bool docked = ComputeDrop(docks, panes, trial, point, offset) && !(trial.state & PaneInfo::Floating);
        for (PaneDock* dock : docks)
            delete dock;
        for (PaneInfo* copy : panes)
            delete copy;
        if (!docked)
            return;
        *pane = trial;
        m_action = ActionDragToolbar;
        m_actionWindow = pane->window;
        m_actionOffset = offset;
        Update();
        if (!m_frame->HasCapture())
            m_frame->CaptureMouse();
        return;
    }

    if (!IsDockingSuppressed()) {
        UpdateHint(window, point, offset);
        m_frame->Update();
    } else {
        HideHint();
    }
}

void PaneManager::FloatingMoved(wxWindow* window, int)
{
    PaneInfo* pane = FindPane(window);
    if (!pane || !pane->frame)
        return;
    if (IsOtherFrameDragged(*pane)) {
        if (!pane->frame->IsFullScreen())
            pane->floating_position = pane->frame->GetPosition();
        return;
    }
    if (IsDockingSuppressed()) {
        // The frame stays where it was put, and the move is over.
        HideHint();
        if ((m_flags & TransparentDrag) && pane->frame->CanSetTransparent())
            pane->frame->SetTransparent(255);
        if (!pane->frame->IsFullScreen())
            pane->floating_position = pane->frame->GetPosition();
        m_actionWindow = nullptr;
        EndAction();
        return;
    }
    if (m_frame) {
        const wxPoint mouse = GetPaneInputState().GetMousePosition();
        const wxPoint point = m_frame->ScreenToClient(mouse);
        const wxPoint offset = mouse - pane->frame->GetPosition();
        // Only a shown hint window docks a floating frame.
        if (m_hintWindow && m_hintWindow->IsShown())
            ComputeDrop(m_docks, m_panes, *pane, point, offset);
    }
    if (pane->state & PaneInfo::Floating) {
        if (!pane->frame->IsFullScreen())
            pane->floating_position = pane->frame->GetPosition();
        if ((m_flags & TransparentDrag) && pane->frame->CanSetTransparent())
            pane->frame->SetTransparent(255);
    } else if (m_hasMaximized) {
        RestoreMaximizedPane();
    }
    // The layout may destroy the frame whose move handler called us; it goes with Destroy(),
    // so the handler returns safely.
    Update();
    HideHint();
    m_actionWindow = nullptr;
    EndAction();
}

void PaneManager::BeginFloatingDrag(wxWindow* window, const wxPoint& offset)
{
    PaneInfo* pane = FindPane(window);
    if (!pane)
        return;
    if (pane->state & PaneInfo::Toolbar) {
        m_action = ActionDragToolbar;
        m_actionWindow = window;
    } else {
        // What moves is the frame the pane floats in.
        m_action = ActionDragFloatingPane;
        m_actionWindow = pane->frame ? static_cast<wxWindow*>(pane->frame) : window;
    }
    m_actionOffset = offset;
    if (m_frame && !m_frame->HasCapture())
        m_frame->CaptureMouse();
}
