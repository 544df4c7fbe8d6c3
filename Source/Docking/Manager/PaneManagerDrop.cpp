// Where a dragged pane lands: the edge zones of the managed window, toolbar docks, and the
// panes it is dropped on (a new row along a pane's outer edge, or a place beside it), and the
// shifting of rows and positions that makes room for it.
#include "Docking/Manager/PaneManager.h"

#include <algorithm>

namespace {

constexpr int kEdgeZoneDepth = 40;
constexpr int kToolbarLayer = 10;
constexpr int kDockRectGrowth = 15;
constexpr int kNewRowBand = 10;

} // namespace

LayoutPart* PaneManager::FindDropPart(const PaneInfo* pane)
{
    if (!pane)
        return nullptr;
    for (LayoutPart* part : m_parts)
        if (part->kind == LayoutPart::PaneBorder && part->pane == pane)
            return part;
    for (LayoutPart* part : m_parts)
        if (part->kind == LayoutPart::Pane && part->pane == pane)
            return part;
    return nullptr;
}

int PaneManager::MaxLayer(const PaneDockArray& docks, int direction)
{
    int layer = 0;
    for (const PaneDock* dock : docks)
        if (dock->direction == direction && !dock->fixed)
            layer = std::max(layer, int(dock->layer));
    return layer;
}

void PaneManager::ShiftPanePositions(PaneInfoArray& panes, int direction, int layer, int row, int position)
{
    for (PaneInfo* pane : panes)
        if (!(pane->state & PaneInfo::Floating) && pane->direction == direction && pane->layer == layer
            && pane->row == row && pane->position >= position)
            ++pane->position;
}

void PaneManager::ShiftDockRows(PaneInfoArray& panes, int direction, int layer, int row)
{
    for (PaneInfo* pane : panes)
        if (!(pane->state & PaneInfo::Floating) && pane->direction == direction && pane->layer == layer
            && pane->row >= row)
            ++pane->row;
}

bool PaneManager::AcceptDrop(PaneInfo& target, const PaneInfo& result)
{
    bool allowed = false;
    switch (result.direction) {
    case PaneDirectionTop:
        allowed = target.state & PaneInfo::TopDockable;
        break;
    case PaneDirectionRight:
        allowed = target.state & PaneInfo::RightDockable;
        break;
    case PaneDirectionBottom:
        allowed = target.state & PaneInfo::BottomDockable;
        break;
    case PaneDirectionLeft:
        allowed = (target.state & PaneInfo::LeftDockable) && !(target.state & PaneInfo::Toolbar);
        break;
    default:
        break;
    }
    if (!allowed)
        return false;
    target = result;
    if (!(target.state & PaneInfo::Caption))
        target.state |= PaneInfo::Gripper;
    return true;
}

bool PaneManager::ComputeDrop(PaneDockArray& docks, PaneInfoArray& panes, PaneInfo& target, const wxPoint& point,
    const wxPoint& offset)
{
    const wxSize client = m_frame ? m_frame->GetClientSize() : wxSize(0, 0);
    PaneInfo drop(target);
    drop.state &= ~PaneInfo::Hidden;
    const bool toolbar = target.state & PaneInfo::Toolbar;
    const int x = point.x;
    const int y = point.y;

    // The edge zones: a new outer layer along a side of the window.
    const int insert = toolbar ? 0 : 5;
    int edge = 0;
    int layer = 0;
    if (x > insert - kEdgeZoneDepth && x < insert) {
        edge = PaneDirectionLeft;
        layer = std::max({ MaxLayer(docks, PaneDirectionLeft), MaxLayer(docks, PaneDirectionBottom),
                    MaxLayer(docks, PaneDirectionTop) }) + 1;
    } else if (y > insert - kEdgeZoneDepth && y < insert && x >= 0 && x <= client.x) {
        edge = PaneDirectionTop;
        layer = std::max({ MaxLayer(docks, PaneDirectionTop), MaxLayer(docks, PaneDirectionLeft),
                    MaxLayer(docks, PaneDirectionRight) }) + 1;
    } else if (x >= client.x - insert && x < client.x - insert + kEdgeZoneDepth) {
        edge = PaneDirectionRight;
        layer = std::max({ MaxLayer(docks, PaneDirectionRight), MaxLayer(docks, PaneDirectionTop),
                    MaxLayer(docks, PaneDirectionBottom) }) + 1;
    } else if (y >= client.y - insert && y < client.y - insert + kEdgeZoneDepth) {
        edge = PaneDirectionBottom;
        layer = std::max({ MaxLayer(docks, PaneDirectionBottom), MaxLayer(docks, PaneDirectionLeft),
                    MaxLayer(docks, PaneDirectionRight) }) + 1;
    }
    if (edge) {
        drop.direction = edge;
        drop.layer = toolbar ? kToolbarLayer : layer;
        drop.row = 0;
        drop.state &= ~(PaneInfo::Floating | PaneInfo::Hidden);
        const bool alongY = edge == PaneDirectionLeft || edge == PaneDirectionRight;
        drop.position = (alongY ? y : x) - GetDockOffset(drop) - (alongY ? offset.y : offset.x);
        return AcceptDrop(target, drop);
    }

    LayoutPart* part = HitTest(x, y);

    if (toolbar) {
        if (!part || !part->dock)
            return false;
        PaneDock& dock = *part->dock;
        if (dock.fixed && dock.direction != PaneDirectionCentre) {
            m_lastDockRect = dock.rect;
            m_lastDockRect.Inflate(kDockRectGrowth, kDockRectGrowth);
            const bool horizontal = dock.IsHorizontal();
            const bool topOrLeft = dock.direction == PaneDirectionTop || dock.direction == PaneDirectionLeft;
            drop.direction = dock.direction;
            drop.layer = dock.layer;
            drop.row = dock.row;
            drop.state &= ~(PaneInfo::Floating | PaneInfo::Hidden);
            drop.position = horizontal ? x - dock.rect.x - offset.x : y - dock.rect.y - offset.y;
            const int across = horizontal ? y : x;
            const int start = horizontal ? dock.rect.y : dock.rect.x;
            const int extent = horizontal ? dock.rect.height : dock.rect.width;
            if (dock.panes.size() >= 2 && across <= start) {
                // A new row before the dock.
                if (topOrLeft) {
                    ShiftDockRows(panes, dock.direction, dock.layer, dock.row);
                } else {
                    ShiftDockRows(panes, dock.direction, dock.layer, dock.row + 1);
                    drop.row = dock.row + 1;
                }
            }
            if (dock.panes.size() >= 2 && across > start + extent - 2) {
                // A new row after the dock.
                if (topOrLeft) {
                    ShiftDockRows(panes, dock.direction, dock.layer, dock.row + 1);
                    drop.row = dock.row + 1;
                } else {
                    ShiftDockRows(panes, dock.direction, dock.layer, dock.row);
                }
            }
            return AcceptDrop(target, drop);
        }
        if (!m_lastDockRect.IsEmpty() && !m_lastDockRect.Contains(x, y)) {
            if ((m_flags & AllowFloating) && (drop.state & PaneInfo::Floatable))
                drop.state |= PaneInfo::Floating;
            return AcceptDrop(target, drop);
        }
        drop.position = x - GetDockOffset(drop) - offset.x;
        return AcceptDrop(target, drop);
    }

    if (!part || part->kind == LayoutPart::Dock)
        return false;
    if (part->kind == LayoutPart::DockSash) {
        if (!part->dock || part->dock->panes.size() != 1)
            return false;
        part = FindDropPart(part->dock->panes.front());
        if (!part)
            return false;
    }

    if (part->dock && part->dock->toolbar) {
        const int direction = part->dock->direction;
        int neighbours[2] = { 0, 0 };
        switch (direction) {
        case PaneDirectionTop:
        case PaneDirectionBottom:
            neighbours[0] = PaneDirectionLeft;
            neighbours[1] = PaneDirectionRight;
            break;
        case PaneDirectionRight:
            neighbours[0] = PaneDirectionTop;
            neighbours[1] = PaneDirectionBottom;
            break;
        case PaneDirectionLeft:
            neighbours[0] = PaneDirectionBottom;
            neighbours[1] = PaneDirectionTop;
            break;
        default:
            break;
        }
        int dockLayer = 0;
        if (direction != PaneDirectionCentre)
            dockLayer = std::max({ MaxLayer(docks, direction), MaxLayer(docks, neighbours[0]),
                MaxLayer(docks, neighbours[1]) });
        ShiftDockRows(panes, direction, dockLayer, 0);
        drop.direction = direction;
        drop.layer = dockLayer;
        drop.row = 0;
        drop.position = 0;
        drop.state &= ~(PaneInfo::Floating | PaneInfo::Hidden);
        return AcceptDrop(target, drop);
    }

    const PaneInfo* pane = part->pane;
    LayoutPart* panePart = FindDropPart(pane);
    if (!panePart)
        return false;
    const wxRect& r = panePart->rect;

    bool newRow = false;
    int insertDirection = pane->direction;
    int insertLayer = pane->layer;
    int insertRow = pane->row;
    switch (pane->direction) {
    case PaneDirectionTop:
        newRow = y >= r.y && y < r.y + kNewRowBand;
        break;
    case PaneDirectionLeft:
        newRow = x >= r.x && x < r.x + kNewRowBand;
        break;
    case PaneDirectionRight:
        newRow = x > r.x + r.width - kNewRowBand && x <= r.x + r.width;
        break;
    case PaneDirectionBottom:
        newRow = y > r.y + r.height - kNewRowBand && y <= r.y + r.height;
        break;
    case PaneDirectionCentre: {
        const int bandX = std::min(40, r.width / 5);
        const int bandY = std::min(40, r.height / 5);
        if (x < r.x + bandX)
            insertDirection = PaneDirectionLeft;
        else if (y < r.y + bandY)
            insertDirection = PaneDirectionTop;
        else if (x >= r.x + r.width - bandX)
            insertDirection = PaneDirectionRight;
        else if (y >= r.y + r.height - bandY)
            insertDirection = PaneDirectionBottom;
        else
            return false;
        insertLayer = 0;
        int highest = 0;
        for (const PaneInfo* other : panes)
            if (other->direction == insertDirection && other->layer == 0)
                highest = std::max(highest, int(other->row));
        insertRow = highest + 1;
        newRow = true;
        break;
    }
    default:
        break;
    }

    if (newRow) {
        ShiftDockRows(panes, insertDirection, insertLayer, insertRow);
        drop.direction = insertDirection;
        drop.layer = insertLayer;
        drop.row = insertRow;
        drop.position = 0;
        drop.state &= ~(PaneInfo::Floating | PaneInfo::Hidden);
        return AcceptDrop(target, drop);
    }

    // Beside the pane: before it in the first half of its length, after it in the second.
    const bool horizontal = panePart->orientation == wxHORIZONTAL;
    const int along = horizontal ? x - r.x : y - r.y;
    const int half = (horizontal ? r.width : r.height) / 2;
    const int position = along <= half ? pane->position : pane->position + 1;
    ShiftPanePositions(panes, pane->direction, pane->layer, pane->row, position);
    drop.direction = pane->direction;
    drop.layer = pane->layer;
    drop.row = pane->row;
    drop.position = position;
    drop.state &= ~(PaneInfo::Floating | PaneInfo::Hidden);
    return AcceptDrop(target, drop);
}
