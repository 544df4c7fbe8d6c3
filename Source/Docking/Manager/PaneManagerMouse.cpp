// The mouse on the managed window: pressing, dragging and releasing sashes (live resizing),
// captions and grippers (tearing a pane off, dragging a toolbar from dock to dock, moving the torn
// off frame) and caption buttons, and the cursor over sashes and grippers.
#include "Docking/Manager/PaneManager.h"

#include "Docking/PaneDockArt.h"
#include "Docking/Manager/PaneFloatingFrame.h"
#include "Docking/Manager/PaneManagerEvent.h"

#include <wx/settings.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// The index, within the layout parts, of the sash being dragged (-1: none). Every live resize
// step lays out again, which replaces the parts, so the sash is found again by its index.
int s_sashIndex = -1;

} // namespace

void PaneManager::EndAction()
{
    if (m_frame && m_frame->HasCapture())
        m_frame->ReleaseMouse();
    if (m_frame && m_frame->HasCapture())
        m_frame->ReleaseMouse();
    m_action = ActionNone;
    m_actionPart = nullptr;
    m_lastMousePos = wxPoint(0, 0);
}

void PaneManager::OnLeftDown(wxMouseEvent& event)
{
    s_sashIndex = -1;
    LayoutPart* part = HitTest(event.GetX(), event.GetY());
    if (!part) {
        event.Skip();
        return;
    }
    switch (part->kind) {
    case LayoutPart::Caption:
    case LayoutPart::Gripper: {
        PaneInfo* pane = part->pane;
        if (!pane)
            return;
        if (pane->window) {
            if (auto* frame = dynamic_cast<PaneFloatingFrame*>(m_frame)) {
                if (PaneManager* owner = frame->GetOwnerManager())
                    owner->BeginFloatingDrag(pane->window, event.GetPosition() - part->rect.GetTopLeft());
                return;
            }
        }
        if ((m_flags & AllowActivePane) && pane->window && pane->window->AcceptsFocus()) {
            SetActivePane(m_panes, pane->window);
            Repaint();
        }
        if (!(pane->state & (PaneInfo::Caption | PaneInfo::Gripper)))
            return;
        m_action = ActionClickCaption;
        m_actionPart = part;
        m_actionStart = event.GetPosition();
        m_actionOffset = event.GetPosition() - part->rect.GetTopLeft();
        if (m_frame && !m_frame->HasCapture())
            m_frame->CaptureMouse();
        return;
    }
    case LayoutPart::DockSash:
    case LayoutPart::PaneSash:
        if (part->kind == LayoutPart::DockSash && part->dock && part->dock->panes.size() == 1
            && !(part->dock->panes.front()->state & PaneInfo::Resizable))
            return;
        if (part->pane && !(part->pane->state & PaneInfo::Resizable))
            return;
        m_action = ActionResize;
        m_actionPart = part;
        m_actionStart = event.GetPosition();
        m_actionOffset = event.GetPosition() - part->rect.GetTopLeft();
        if (m_frame && !m_frame->HasCapture())
            m_frame->CaptureMouse();
        return;
    case LayoutPart::PaneButton:
        m_action = ActionClickButton;
        m_actionPart = part;
        m_actionStart = event.GetPosition();
        if (m_frame && !m_frame->HasCapture())
            m_frame->CaptureMouse();
        DrawButtonState(part, event);
        return;
    default:
        event.Skip();
        return;
    }
}

void PaneManager::OnLeftUp(wxMouseEvent& event)
{
    switch (m_action) {
    case ActionResize:
        if (s_sashIndex >= 0 && size_t(s_sashIndex) < m_parts.size())
            m_actionPart = m_parts[size_t(s_sashIndex)];
        if (m_actionPart)
            ApplyResize(event);
        s_sashIndex = -1;
        break;
    case ActionClickButton: {
        ClearHoverButton();
        LayoutPart* part = m_actionPart;
        if (part) {
            DrawButtonState(part, event);
            if (HitTest(event.GetX(), event.GetY()) == part && part->pane) {
                PaneManagerEvent button(PANE_EVT_BUTTON);
                button.SetManager(this);
                button.SetPane(part->pane);
                button.SetButton(part->button);
                // The button's handler lays out again, which deletes the part.
                m_actionPart = nullptr;
                SendEvent(button);
            }
        }
        break;
    }
    case ActionClickCaption:
        break;
    case ActionDragToolbar:
        if (PaneInfo* pane = FindPane(m_actionWindow)) {
            // The toolbar keeps the pixel positions its dock showed while it was dragged.
            std::vector<PaneDock*> docks = CollectDocks(m_docks, pane->direction, pane->layer, pane->row);
            if (docks.size() == 1) {
                std::vector<int> positions, sizes;
                MeasureDockPanes(*docks.front(), positions, sizes);
                for (size_t i = 0; i < docks.front()->panes.size(); ++i)
                    docks.front()->panes[i]->position = positions[i];
            }
            pane->state &= ~PaneInfo::ActionPane;
            Update();
        }
        break;
    case ActionDragFloatingPane:
        if ((m_flags & TransparentDrag) && m_actionWindow && m_actionWindow->CanSetTransparent())
            m_actionWindow->SetTransparent(255);
        break;
    case ActionNone:
        event.Skip();
        break;
    default:
        break;
    }
    EndAction();
}

void PaneManager::OnMotion(wxMouseEvent& event)
{
    if (m_action != ActionNone && !event.LeftIsDown()) {
        OnLeftUp(event);
        return;
    }
    if (event.GetPosition() == m_lastMousePos)
        return;
    m_lastMousePos = event.GetPosition();
    const wxPoint screen = m_frame ? m_frame->ClientToScreen(event.GetPosition()) : event.GetPosition();

    switch (m_action) {
    case ActionResize: {
        if (s_sashIndex == -1) {
            auto it = std::find(m_parts.begin(), m_parts.end(), m_actionPart);
            s_sashIndex = it == m_parts.end() ? -1 : int(it - m_parts.begin());
        } else {
            m_actionPart = size_t(s_sashIndex) < m_parts.size() ? m_parts[size_t(s_sashIndex)] : nullptr;
        }
        if (!m_actionPart)
            return;
        if (m_frame && m_frame->HasCapture())
            m_frame->ReleaseMouse();
        ApplyResize(event);
        if (m_frame && !m_frame->HasCapture())
            m_frame->CaptureMouse();
        return;
    }
    case ActionClickCaption: {
        const int dragX = wxSystemSettings::GetMetric(wxSYS_DRAG_X, m_frame);
        const int dragY = wxSystemSettings::GetMetric(wxSYS_DRAG_Y, m_frame);
        const wxPoint moved = event.GetPosition() - m_actionStart;
        if (std::abs(moved.x) <= 2 * dragX && std::abs(moved.y) <= dragY)
            return;
        PaneInfo* pane = m_actionPart ? m_actionPart->pane : nullptr;
        if (!pane)
            return;
        if (pane->state & PaneInfo::Toolbar) {
            m_action = ActionDragToolbar;
            m_actionWindow = pane->window;
        } else if ((pane->state & PaneInfo::Floatable) && (m_flags & AllowFloating)) {
            m_action = ActionDragFloatingPane;
            pane->floating_position = screen - m_actionOffset;
            if (pane->state & PaneInfo::Maximized)
                RestorePane(*pane);
            pane->state &= ~PaneInfo::ReservedBits;
            pane->state |= PaneInfo::Floating;
            Update();
            m_actionWindow = pane->frame;
            if (pane->frame && m_actionOffset.x >= pane->frame->GetSize().x)
                m_actionOffset.x = 30;
        }
        return;
    }
    case ActionDragToolbar: {
        PaneInfo* pane = FindPane(m_actionWindow);
        if (!pane)
            return;
        pane->state |= PaneInfo::ActionPane;
        ComputeDrop(m_docks, m_panes, *pane, event.GetPosition(), m_actionOffset);
        if (!(pane->state & PaneInfo::Floating)) {
            Update();
            return;
        }
        pane->floating_position = screen - m_actionOffset;
        Update();
        pane->state &= ~PaneInfo::ActionPane;
        m_action = ActionDragFloatingPane;
        m_actionWindow = pane->frame;
        return;
    }
    case ActionDragFloatingPane:
        if (m_actionWindow)
            m_actionWindow->Move(screen - m_actionOffset);
        return;
    default:
        UpdateButtonHover(event);
        return;
    }
}

void PaneManager::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    wxMouseEvent released;
    OnLeftUp(released);
}

void PaneManager::OnSetCursor(wxSetCursorEvent& event)
{
    wxCursor cursor;
    if (LayoutPart* part = HitTest(event.GetX(), event.GetY())) {
        if (part->kind == LayoutPart::Gripper) {
            cursor = wxCursor(wxCURSOR_SIZING);
        } else if (part->kind == LayoutPart::DockSash || part->kind == LayoutPart::PaneSash) {
            const bool lonePaneFixed = part->kind == LayoutPart::DockSash && part->dock
                && part->dock->panes.size() == 1 && !(part->dock->panes.front()->state & PaneInfo::Resizable);
            const bool paneFixed = part->pane && !(part->pane->state & PaneInfo::Resizable);
            if (!lonePaneFixed && !paneFixed)
                cursor = wxCursor(part->orientation == wxHORIZONTAL ? wxCURSOR_SIZENS : wxCURSOR_SIZEWE);
        }
    }
    event.SetCursor(cursor);
}

bool PaneManager::ApplyResize(wxMouseEvent& event)
{
    LayoutPart* part = m_actionPart;
    if (!part)
        return true;

    if (part->kind == LayoutPart::PaneSash && part->dock && part->pane) {
        const int captionSize = Metric(PaneArtCaptionSize);
        const int borderSize = Metric(PaneArtBorderSize);
        const wxPoint moved = event.GetPosition() - m_actionStart;
        m_actionStart = event.GetPosition();
        PaneDock& dock = *part->dock;
        const bool horizontal = dock.IsHorizontal();
        const int64_t movement = horizontal ? moved.x : moved.y;
        if (movement == 0)
            return true;

        // Proportion times movement does not fit in 32 bits: all of this is 64-bit.
        int64_t totalProportion = 0;
        int64_t totalLength = 0;
        PaneInfo* next = nullptr;
        bool afterSash = false;
        for (PaneInfo* pane : dock.panes) {
            if (pane == part->pane) {
                afterSash = true;
            }
            if (!(pane->state & PaneInfo::Resizable))
                continue;
            totalProportion += pane->proportion;
            totalLength += horizontal ? pane->rect.width : pane->rect.height;
            if (afterSash && pane != part->pane && !next)
                next = pane;
        }
        if (!next || totalProportion == 0 || totalLength == 0) {
            m_action = ActionNone;
            return false;
        }

        PaneInfo& pane = *part->pane;
        bool vertical = !horizontal;
        for (const LayoutPart* other : m_parts)
            if (other->kind == LayoutPart::Pane && other->pane == &pane)
                vertical = other->orientation == wxVERTICAL;
        int64_t minLength = 0;
        if (vertical) {
            if (pane.state & PaneInfo::Caption)
                minLength += captionSize;
            minLength += PaneInfo::IsSet(pane.min_size) ? pane.min_size.y + 1 : 1;
        } else {
            minLength += PaneInfo::IsSet(pane.min_size) ? pane.min_size.x + 1 : 1;
        }
        if (pane.state & PaneInfo::PaneBorder)
            minLength += 2 * borderSize;

        const int64_t change = movement * totalProportion / totalLength;
        const int64_t minProportion = (minLength * totalProportion / totalLength) / 4;
        const int64_t oldProportion = pane.proportion;
        const int64_t newProportion = std::max(oldProportion + change, minProportion);
        next->proportion = int32_t(next->proportion + (oldProportion - newProportion));
        pane.proportion = int32_t(newProportion);
        // The layout pass ends with the repaint.
        Update();
        return true;
    }

    if (part->kind == LayoutPart::DockSash && part->dock) {
        PaneDock& dock = *part->dock;
        const wxPoint sash = event.GetPosition() - m_actionOffset;
        const wxRect& rect = dock.rect;
        switch (dock.direction) {
        case PaneDirectionTop:
            dock.size = sash.y - rect.y;
            break;
        case PaneDirectionBottom:
            dock.size = rect.y + rect.height - (sash.y + part->rect.height);
            break;
        case PaneDirectionLeft:
            dock.size = sash.x - rect.x;
            break;
        case PaneDirectionRight:
            dock.size = rect.x + rect.width - (sash.x + part->rect.width);
            break;
        default:
            break;
        }
        Update();
        return true;
    }
    return true;
}
