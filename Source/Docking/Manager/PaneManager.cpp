// The pane manager's life, its layout pass and its drawing. The layout is a tree of box sizers:
// one vertical container per layer that holds docks, each wrapping the container of the layer
// inside it, with the centre docks (or a background spacer) innermost. Every visible piece is
// recorded as a layout part, whose rectangle ApplyLayout copies from its sizer item.
#include "Docking/Manager/PaneManager.h"

#include "Docking/PaneDockArt.h"
#include "Docking/Manager/PaneFloatingFrame.h"
#include "Docking/Manager/PaneManagerEvent.h"

#include <wx/dcclient.h>
#include <wx/minifram.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <algorithm>
#include <map>
#include <set>

wxBEGIN_EVENT_TABLE(PaneManager, wxEvtHandler)
    EVT_PANE_BUTTON(PaneManager::OnPaneButton)
    EVT_PANE_RENDER(PaneManager::OnRender)
    EVT_PAINT(PaneManager::OnPaint)
    EVT_ERASE_BACKGROUND(PaneManager::OnEraseBackground)
    EVT_SIZE(PaneManager::OnSize)
    EVT_LEFT_DOWN(PaneManager::OnLeftDown)
    EVT_LEFT_UP(PaneManager::OnLeftUp)
    EVT_MOTION(PaneManager::OnMotion)
    EVT_ENTER_WINDOW(PaneManager::OnEnterWindow)
    EVT_LEAVE_WINDOW(PaneManager::OnLeaveWindow)
    EVT_MOUSE_CAPTURE_LOST(PaneManager::OnCaptureLost)
    EVT_SET_CURSOR(PaneManager::OnSetCursor)
    EVT_CHILD_FOCUS(PaneManager::OnChildFocus)
    EVT_PANE_FIND_MANAGER(PaneManager::OnFindManager)
    EVT_TIMER(PaneManager::kHintFadeTimerId, PaneManager::OnHintFadeTimer)
wxEND_EVENT_TABLE()

namespace {

bool IsHorizontal(int direction)
{
    return direction == PaneDirectionTop || direction == PaneDirectionBottom;
}

bool IsSet(const wxSize& size)
{
    return size.x != -1 || size.y != -1;
}

// A sizer item works out a sizer's minimum afresh at every layout, so a nested sizer keeps its
// minimum itself.
void SetItemMinSize(wxSizerItem* item, const wxSize& size)
{
    if (item->IsSizer())
        item->GetSizer()->SetMinSize(size);
    else
        item->SetMinSize(size);
}

void DeleteAll(LayoutPartArray& parts)
{
    for (LayoutPart* part : parts)
        delete part;
    parts.clear();
}

LayoutPart* AddPart(LayoutPartArray& parts, int kind, int orientation, PaneDock* dock, PaneInfo* pane,
    wxSizer* container, wxSizerItem* item)
{
    auto* part = new LayoutPart;
    part->kind = kind;
    part->orientation = orientation;
    part->dock = dock;
    part->pane = pane;
    part->container = container;
    part->sizer_item = item;
    parts.push_back(part);
    return part;
}

// A part's rectangle is its item's, widened by the item's border on each side that has one.
void CopyPartRects(LayoutPartArray& parts)
{
    for (LayoutPart* part : parts) {
        if (!part->sizer_item)
            continue;
        wxRect rect = part->sizer_item->GetRect();
        const int flag = part->sizer_item->GetFlag();
        const int border = part->sizer_item->GetBorder();
        if (flag & wxTOP) {
            rect.y -= border;
            rect.height += border;
        }
        if (flag & wxLEFT) {
            rect.x -= border;
            rect.width += border;
        }
        if (flag & wxBOTTOM)
            rect.height += border;
        if (flag & wxRIGHT)
            rect.width += border;
        part->rect = rect;
        if (part->kind == LayoutPart::Dock && part->dock)
            part->dock->rect = rect;
        else if (part->kind == LayoutPart::Pane && part->pane)
            part->pane->rect = rect;
    }
}

void DeleteClones(PaneInfoArray& panes, PaneDockArray& docks)
{
    for (PaneDock* dock : docks)
        delete dock;
    for (PaneInfo* pane : panes)
        delete pane;
    panes.clear();
    docks.clear();
}

} // namespace

void PaneManager::CloneLayoutState(const PaneInfoArray& panes, const PaneDockArray& docks, PaneInfoArray& panesOut,
    PaneDockArray& docksOut)
{
    std::map<const PaneInfo*, PaneInfo*> copies;
    for (const PaneInfo* pane : panes) {
        auto* copy = new PaneInfo(*pane);
        copies[pane] = copy;
        panesOut.push_back(copy);
    }
    for (const PaneDock* dock : docks) {
        auto* copy = new PaneDock(*dock);
        for (PaneInfo*& pane : copy->panes) {
            auto found = copies.find(pane);
            pane = found == copies.end() ? nullptr : found->second;
        }
        copy->panes.erase(std::remove(copy->panes.begin(), copy->panes.end(), nullptr), copy->panes.end());
        docksOut.push_back(copy);
    }
}

PaneManager::PaneManager(wxWindow* managedWindow, unsigned flags)
    : m_flags(flags)
    , m_hintFadeTimer(this, kHintFadeTimerId)
{
    if (managedWindow)
        Attach(managedWindow);
}

PaneManager::~PaneManager()
{
    m_hintFadeTimer.Stop();
    // Frames still alive (or waiting for their deferred deletion) must not call back into us.
    for (PaneFloatingFrame* frame : m_floatingFrames)
        frame->ForgetOwnerManager();
    DeleteAll(m_parts);
    for (PaneDock* dock : m_docks)
        delete dock;
    for (PaneInfo* pane : m_panes)
        delete pane;
}

void PaneManager::Attach(wxWindow* window)
{
    m_frame = window;
    m_frame->PushEventHandler(this);
    UpdateHintWindowConfig();
}

void PaneManager::UnInit()
{
    if (m_frame)
        m_frame->RemoveEventHandler(this);
    m_frame = nullptr;
}

void PaneManager::SetFlags(unsigned flags)
{
    const unsigned old = m_flags;
    m_flags = flags;
    if ((old ^ flags) & HintStyleFlags)
        UpdateHintWindowConfig();
}

void PaneManager::SetArtProvider(PaneDockArt* art)
{
    delete m_art;
    m_art = art;
}

PaneDockArt* PaneManager::GetArtProvider() const
{
    return m_artOwner ? m_artOwner->GetArtProvider() : m_art;
}

int PaneManager::Metric(int id) const
{
    PaneDockArt* art = GetArtProvider();
    return art ? art->GetMetric(id) : 0;
}

void PaneManager::ClearLayoutState()
{
    m_hoverButton = nullptr;
    m_actionPart = nullptr;
    DeleteAll(m_parts);
    for (PaneDock* dock : m_docks)
        delete dock;
    m_docks.clear();
}

bool PaneManager::SendEvent(PaneManagerEvent& event, bool chainOnly)
{
    if (m_frame && m_frame->GetEventHandler()->ProcessEvent(event))
        return true;
    if (chainOnly)
        return false;
    // On the manager alone: not on to the window after it in the chain, nor to the application.
    wxEvtHandler* next = GetNextHandler();
    SetNextHandler(nullptr);
    const bool handled = ProcessEventLocally(event);
    SetNextHandler(next);
    return handled;
}

void PaneManager::Update()
{
    m_hoverButton = nullptr;
    m_actionPart = nullptr;

    // By index: the create-pane handler adds panes.
    for (size_t i = 0; i < m_panes.size(); ++i) {
        PaneInfo* pane = m_panes[i];
        if (!(pane->state & PaneInfo::Hidden) && !pane->window) {
            // The handler may replace panes: the pane is looked up again by its name.
            const wxString name = pane->name;
            PaneManagerEvent event(PANE_EVT_CREATE);
            event.SetPane(pane);
            event.SetEventObject(m_frame);
            SendEvent(event, true);
            if (i >= m_panes.size())
                break;
            PaneInfo& found = GetPane(name);
            if (!found.name.empty()) {
                if (found.window) {
                    const wxSize least = found.window->GetMinSize();
                    found.best_size.x = std::max(found.best_size.x, least.x);
                    found.best_size.y = std::max(found.best_size.y, least.y);
                } else {
                    found.state |= PaneInfo::Hidden;
                }
            }
            pane = m_panes[i];
        }
        if (!(pane->state & PaneInfo::Floating) && pane->frame)
            ReleaseFloatingFrame(*pane);
    }

    // The old parts refer to items of the sizer that goes now.
    DeleteAll(m_parts);
    if (m_frame)
        m_frame->SetSizer(nullptr);
    wxSizer* sizer = BuildLayout(m_panes, m_docks, m_parts, false);

    for (PaneInfo* pane : m_panes) {
        if (!pane->window)
            continue;
        const bool hidden = pane->state & PaneInfo::Hidden;
        if (pane->state & PaneInfo::Floating) {
            if (!pane->frame) {
                if (!m_frame)
                    continue;
                PaneFloatingFrame* frame = CreateFloatingFrame(m_frame, *pane);
                // Only where the display can show it: elsewhere the frame would stay dimmed,
                // since the release's return to opaque asks the same question.
                if (m_action == ActionDragFloatingPane && (m_flags & TransparentDrag) && frame->CanSetTransparent())
                    frame->SetTransparent(150);
                frame->SetPaneWindow(*pane);
                pane->frame = frame;
                if (!hidden && !frame->IsShown()) {
                    frame->Show();
                    if ((pane->state & PaneInfo::Maximized) && !(pane->state & PaneInfo::FullScreen))
                        frame->Maximize();
                }
            } else {
                PaneFloatingFrame* frame = pane->frame;
                if ((frame->GetPosition() != pane->floating_position || frame->GetSize() != pane->floating_size)
                    && !frame->IsFullScreen() && !frame->IsMaximized())
                    frame->SetSize(pane->floating_position.x, pane->floating_position.y, pane->floating_size.x,
                        pane->floating_size.y, wxSIZE_USE_EXISTING);
                frame->Show(!hidden);
            }
        } else if (pane->window->IsShown() == hidden) {
            if (hidden) {
                pane->window->Hide();
                if (pane->state & PaneInfo::DestroyOnClose) {
                    if (pane->window == m_activeWindow)
                        m_activeWindow = nullptr;
                    if (pane->window == m_mainWindow)
                        m_mainWindow = nullptr;
                    pane->window->Destroy();
                    pane->window = nullptr;
                }
            } else {
                pane->window->Show();
            }
        }
    }

    std::vector<wxRect> oldRects;
    oldRects.reserve(m_panes.size());
    for (const PaneInfo* pane : m_panes)
        oldRects.push_back(pane->window && !(pane->state & (PaneInfo::Floating | PaneInfo::Hidden)) ? pane->rect
                                                                                                  : wxRect());

    if (m_frame) {
        m_frame->SetSizer(sizer);
        m_frame->SetAutoLayout(false);
        ApplyLayout();
    } else {
        delete sizer;
        DeleteAll(m_parts);
    }

    // Only invalidated: the event loop paints once for all of it. Painting here at once would
    // wait on the display for every changed window, several milliseconds a pass, which a live
    // sash drag pays at every motion event.
    for (size_t i = 0; i < m_panes.size(); ++i) {
        PaneInfo* pane = m_panes[i];
        if (pane->window && pane->window->IsShown() && !(pane->state & PaneInfo::Floating)
            && pane->rect != oldRects[i])
            pane->window->Refresh(false);
    }
    RequestRepaint();
}

std::vector<PaneDock*> PaneManager::CollectDocks(PaneDockArray& docks, int direction, int layer, int row)
{
    std::vector<PaneDock*> result;
    for (PaneDock* dock : docks)
        if ((direction == -1 || dock->direction == direction) && (layer == -1 || dock->layer == layer)
            && (row == -1 || dock->row == row))
            result.push_back(dock);
    std::stable_sort(result.begin(), result.end(), [](const PaneDock* a, const PaneDock* b) {
        return a->layer != b->layer ? a->layer < b->layer : a->row < b->row;
    });
    return result;
}

void PaneManager::DetachFromDocks(PaneDockArray& docks, PaneInfo& pane, PaneDock* except)
{
    for (PaneDock* dock : docks) {
        if (dock == except)
            continue;
        for (auto it = dock->panes.begin(); it != dock->panes.end(); ++it) {
            if ((*it)->window == pane.window) {
                dock->panes.erase(it);
                break;
            }
        }
    }
}

wxSizer* PaneManager::BuildLayout(PaneInfoArray& panes, PaneDockArray& docks, LayoutPartArray& parts,
    bool spacerOnly)
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    const int borderSize = Metric(PaneArtBorderSize);
    const int captionSize = Metric(PaneArtCaptionSize);
    const wxSize client = m_frame ? m_frame->GetClientSize() : wxSize(0, 0);

    for (PaneDock* dock : docks) {
        dock->panes.clear();
        if (dock->fixed)
            dock->size = 0;
    }

    for (PaneInfo* pane : panes) {
        std::vector<PaneDock*> found = CollectDocks(docks, pane->direction, pane->layer, pane->row);
        PaneDock* dock = nullptr;
        if (found.empty()) {
            dock = new PaneDock;
            dock->direction = pane->direction;
            dock->layer = pane->layer;
            dock->row = pane->row;
            dock->resizable = true;
            docks.push_back(dock);
        } else {
            dock = found.front();
        }
        if (!(pane->state & (PaneInfo::Floating | PaneInfo::Hidden))) {
            DetachFromDocks(docks, *pane, dock);
            const bool already = std::any_of(dock->panes.begin(), dock->panes.end(),
                [pane](const PaneInfo* other) { return other->window == pane->window; });
            if (!already)
                dock->panes.push_back(pane);
        } else {
            DetachFromDocks(docks, *pane, nullptr);
        }
    }

    for (size_t i = docks.size(); i-- > 0;) {
        if (docks[i]->panes.empty()) {
            delete docks[i];
            docks.erase(docks.begin() + long(i));
        }
    }

    for (PaneDock* dock : docks) {
        const bool horizontal = IsHorizontal(dock->direction);
        std::stable_sort(dock->panes.begin(), dock->panes.end(),
            [](const PaneInfo* a, const PaneInfo* b) { return a->position < b->position; });

        if (dock->size == 0) {
            int size = 0;
            bool anyCaption = false;
            for (const PaneInfo* pane : dock->panes) {
                wxSize paneSize = pane->best_size;
                if (paneSize == wxSize(-1, -1))
                    paneSize = pane->min_size;
                if (paneSize == wxSize(-1, -1) && pane->window)
                    paneSize = pane->window->GetSize();
                size = std::max(size, horizontal ? paneSize.y : paneSize.x);
                anyCaption = anyCaption || (pane->state & PaneInfo::Caption);
            }
            if (horizontal && anyCaption)
                size += captionSize;
            const int limit = int((horizontal ? m_dockConstraintY * client.y : m_dockConstraintX * client.x));
            size = std::min(size, limit);
            dock->size = std::max(size, 10);
        }

        int minSize = 0;
        bool minBorder = false;
        bool minCaption = false;
        for (const PaneInfo* pane : dock->panes) {
            if (!IsSet(pane->min_size))
                continue;
            minSize = std::max(minSize, horizontal ? pane->min_size.y : pane->min_size.x);
            minBorder = minBorder || (pane->state & PaneInfo::PaneBorder);
            minCaption = minCaption || (pane->state & PaneInfo::Caption);
        }
        if (minBorder)
            minSize += 2 * borderSize;
        if (horizontal && minCaption)
            minSize += captionSize;
        dock->min_size = minSize;
        dock->size = std::max(dock->size, minSize);

        dock->toolbar = true;
        dock->fixed = true;
        bool actionPane = false;
        for (const PaneInfo* pane : dock->panes) {
            if (pane->state & PaneInfo::Resizable)
                dock->fixed = false;
            if (!(pane->state & PaneInfo::Toolbar))
                dock->toolbar = false;
            if (pane->state & PaneInfo::DockFixed)
                dock->fixed = true;
            actionPane = actionPane || (pane->state & PaneInfo::ActionPane);
        }

        if (!dock->fixed) {
            int position = 0;
            for (PaneInfo* pane : dock->panes)
                pane->position = position++;
        } else if (!actionPane) {
            std::vector<int> positions, sizes;
            MeasureDockPanes(*dock, positions, sizes);
            int offset = 0;
            for (size_t i = 0; i < dock->panes.size(); ++i) {
                const int position = std::max(positions[i], offset);
                dock->panes[i]->position = position;
                offset = position + sizes[i];
            }
        }
    }

    DeleteAll(parts);

    // Only the layers that hold docks are visited.
    std::set<int> layers;
    for (const PaneDock* dock : docks)
        layers.insert(dock->layer);

    wxSizer* inner = nullptr;
    for (const int layer : layers) {
        auto* container = new wxBoxSizer(wxVERTICAL);
        for (PaneDock* dock : CollectDocks(docks, PaneDirectionTop, layer, -1))
            AddDockToLayout(container, *dock, parts, spacerOnly);

        auto* middle = new wxBoxSizer(wxHORIZONTAL);
        for (PaneDock* dock : CollectDocks(docks, PaneDirectionLeft, layer, -1))
            AddDockToLayout(middle, *dock, parts, spacerOnly);
        if (inner) {
            middle->Add(inner, 1, wxEXPAND);
        } else {
            std::vector<PaneDock*> centre = CollectDocks(docks, PaneDirectionCentre, -1, -1);
            for (PaneDock* dock : centre)
                AddDockToLayout(middle, *dock, parts, spacerOnly);
            if (centre.empty() && !m_hasMaximized) {
                wxSizerItem* item = middle->Add(1, 1, 1, wxEXPAND);
                AddPart(parts, LayoutPart::Background, wxHORIZONTAL, nullptr, nullptr, middle, item);
            }
        }
        std::vector<PaneDock*> right = CollectDocks(docks, PaneDirectionRight, layer, -1);
        for (auto it = right.rbegin(); it != right.rend(); ++it)
            AddDockToLayout(middle, **it, parts, spacerOnly);

        if (!middle->IsEmpty())
            container->Add(middle, 1, wxEXPAND);
        else
            delete middle;

        std::vector<PaneDock*> bottom = CollectDocks(docks, PaneDirectionBottom, layer, -1);
        for (auto it = bottom.rbegin(); it != bottom.rend(); ++it)
            AddDockToLayout(container, **it, parts, spacerOnly);
        inner = container;
    }

    if (!inner) {
        inner = new wxBoxSizer(wxVERTICAL);
        wxSizerItem* item = inner->Add(1, 1, 1, wxEXPAND);
        AddPart(parts, LayoutPart::Background, wxHORIZONTAL, nullptr, nullptr, inner, item);
    }
    outer->Add(inner, 1, wxEXPAND);
    return outer;
}

void PaneManager::AddDockToLayout(wxSizer* container, PaneDock& dock, LayoutPartArray& parts, bool spacerOnly)
{
    const int sashSize = Metric(PaneArtSashSize);
    const int orientation = IsHorizontal(dock.direction) ? wxHORIZONTAL : wxVERTICAL;
    const int opposite = orientation == wxHORIZONTAL ? wxVERTICAL : wxHORIZONTAL;

    if ((dock.direction == PaneDirectionRight || dock.direction == PaneDirectionBottom) && !dock.fixed
        && !m_hasMaximized) {
        wxSizerItem* item = container->Add(sashSize, sashSize, 0, wxEXPAND);
        AddPart(parts, LayoutPart::DockSash, orientation, &dock, nullptr, container, item);
    }

    auto* dockSizer = new wxBoxSizer(orientation);
    if (!dock.fixed) {
        PaneInfo* previous = nullptr;
        for (PaneInfo* pane : dock.panes) {
            if (previous && !m_hasMaximized) {
                wxSizerItem* item = dockSizer->Add(sashSize, sashSize, 0, wxEXPAND);
                AddPart(parts, LayoutPart::PaneSash, opposite, &dock, previous, dockSizer, item);
            }
            AddPaneToLayout(dockSizer, dock, *pane, parts, spacerOnly);
            previous = pane;
        }
    } else {
        std::vector<int> positions, sizes;
        MeasureDockPanes(dock, positions, sizes);
        int offset = 0;
        for (size_t i = 0; i < dock.panes.size(); ++i) {
            const int position = positions[i];
            if (position > offset) {
                const int gap = position - offset;
                const bool vertical = dock.direction == PaneDirectionRight
                    || dock.direction == PaneDirectionLeft || dock.direction == PaneDirectionCentre;
                wxSizerItem* item = vertical ? dockSizer->Add(1, gap, 0, wxEXPAND) : dockSizer->Add(gap, 1, 0, wxEXPAND);
                AddPart(parts, LayoutPart::Background, opposite, &dock, nullptr, dockSizer, item);
                offset = position;
            }
            AddPaneToLayout(dockSizer, dock, *dock.panes[i], parts, spacerOnly);
            offset += sizes[i];
        }
        wxSizerItem* item = dockSizer->Add(0, 0, 1, wxEXPAND);
        AddPart(parts, LayoutPart::Background, orientation, &dock, nullptr, dockSizer, item);
    }

    const bool holdsMaximized = std::any_of(dock.panes.begin(), dock.panes.end(),
        [](const PaneInfo* pane) { return pane->state & PaneInfo::Maximized; });
    const int proportion = dock.direction == PaneDirectionCentre || holdsMaximized ? 1 : 0;
    wxSizerItem* dockItem = container->Add(dockSizer, proportion, wxEXPAND);
    AddPart(parts, LayoutPart::Dock, orientation, &dock, nullptr, container, dockItem);
    SetItemMinSize(dockItem, orientation == wxHORIZONTAL ? wxSize(0, dock.size) : wxSize(dock.size, 0));

    if ((dock.direction == PaneDirectionLeft || dock.direction == PaneDirectionTop) && !dock.fixed
        && !m_hasMaximized) {
        wxSizerItem* item = container->Add(sashSize, sashSize, 0, wxEXPAND);
        AddPart(parts, LayoutPart::DockSash, orientation, &dock, nullptr, container, item);
    }
}

void PaneManager::AddPaneToLayout(wxSizer* container, PaneDock& dock, PaneInfo& pane, LayoutPartArray& parts,
    bool spacerOnly)
{
    const int captionSize = Metric(PaneArtCaptionSize);
    const int gripperSize = Metric(PaneArtGripperSize);
    const int borderSize = Metric(PaneArtBorderSize);
    const int buttonSize = Metric(PaneArtButtonSize);
    const int orientation = IsHorizontal(dock.direction) ? wxHORIZONTAL : wxVERTICAL;
    int proportion = pane.proportion;

    auto* horizontal = new wxBoxSizer(wxHORIZONTAL);
    auto* vertical = new wxBoxSizer(wxVERTICAL);

    if (pane.state & PaneInfo::Gripper) {
        wxSizerItem* item = (pane.state & PaneInfo::GripperTop) ? vertical->Add(1, gripperSize, 0, wxEXPAND)
                                                                : horizontal->Add(gripperSize, 1, 0, wxEXPAND);
        AddPart(parts, LayoutPart::Gripper, orientation, &dock, &pane, horizontal, item);
    }

    if (pane.state & PaneInfo::Caption) {
        auto* caption = new wxBoxSizer(wxHORIZONTAL);
        wxSizerItem* textItem = caption->Add(1, captionSize, 1, wxEXPAND);
        LayoutPart* captionPart = AddPart(parts, LayoutPart::Caption, orientation, &dock, &pane, vertical, textItem);
        for (const int button : pane.buttons) {
            wxSizerItem* item = caption->Add(buttonSize + 1, captionSize, 0, wxEXPAND);
            AddPart(parts, LayoutPart::PaneButton, orientation, &dock, &pane, caption, item)->button = button;
        }
        captionPart->sizer_item = vertical->Add(caption, 0, wxEXPAND);
    }

    wxSizerItem* content = nullptr;
    if (spacerOnly || !pane.window) {
        content = vertical->Add(1, 1, 1, wxEXPAND);
    } else {
        content = vertical->Add(pane.window, 1, wxEXPAND);
        content->SetMinSize(1, 1);
    }
    AddPart(parts, LayoutPart::Pane, orientation, &dock, &pane, vertical, content);

    wxSize minSize = pane.min_size;
    if (!(pane.state & PaneInfo::Resizable) && !IsSet(minSize)) {
        minSize = pane.best_size;
        proportion = 0;
    }
    if (IsSet(minSize))
        content->SetMinSize(minSize);

    horizontal->Add(vertical, 1, wxEXPAND);

    // The bordered pane is not held at its best size: that would override its dock's size and the
    // limit of a computed dock size; the dock's size and the content's minimum govern.
    if ((pane.state & PaneInfo::PaneBorder) && !(pane.state & PaneInfo::Toolbar)) {
        wxSizerItem* item = container->Add(horizontal, proportion, wxEXPAND | wxALL, borderSize);
        AddPart(parts, LayoutPart::PaneBorder, orientation, &dock, &pane, container, item);
    } else {
        container->Add(horizontal, proportion, wxEXPAND);
    }
}

void PaneManager::MeasureDockPanes(const PaneDock& dock, std::vector<int>& positions, std::vector<int>& sizes)
{
    const int captionSize = Metric(PaneArtCaptionSize);
    const int gripperSize = Metric(PaneArtGripperSize);
    const int border = 2 * Metric(PaneArtBorderSize);
    const bool horizontal = IsHorizontal(dock.direction);

    positions.clear();
    sizes.clear();
    int actionIndex = -1;
    for (size_t i = 0; i < dock.panes.size(); ++i) {
        const PaneInfo& pane = *dock.panes[i];
        if (pane.state & PaneInfo::ActionPane)
            actionIndex = int(i);
        int length = (pane.state & PaneInfo::PaneBorder) ? border : 0;
        if (horizontal) {
            if ((pane.state & PaneInfo::Gripper) && !(pane.state & PaneInfo::GripperTop))
                length += gripperSize;
            length += pane.best_size.x;
        } else {
            if (pane.state & PaneInfo::Caption)
                length += captionSize;
            if ((pane.state & PaneInfo::Gripper) && (pane.state & PaneInfo::GripperTop))
                length += gripperSize;
            length += pane.best_size.y;
        }
        positions.push_back(pane.position);
        sizes.push_back(length);
    }
    if (actionIndex < 0)
        return;

    for (int i = actionIndex - 1; i >= 0; --i)
        positions[i] = std::min(positions[i], positions[i + 1] - sizes[i]);
    positions[actionIndex] = std::max(positions[actionIndex], 0);
    for (size_t i = size_t(actionIndex) + 1; i < positions.size(); ++i)
        positions[i] = std::max(positions[i], positions[i - 1] + sizes[i - 1]);
}

void PaneManager::ApplyLayout()
{
    if (!m_frame)
        return;
    m_frame->Layout();
    CopyPartRects(m_parts);
}

int PaneManager::GetDockOffset(const PaneInfo& pane)
{
    PaneInfoArray panes;
    PaneDockArray docks;
    LayoutPartArray parts;
    CloneLayoutState(m_panes, m_docks, panes, docks);
    panes.push_back(new PaneInfo(pane));

    wxSizer* sizer = BuildLayout(panes, docks, parts, true);
    const wxSize client = m_frame ? m_frame->GetClientSize() : wxSize(0, 0);
    sizer->SetDimension(0, 0, client.x, client.y);
    CopyPartRects(parts);

    int offset = 0;
    for (const PaneDock* dock : docks) {
        if (dock->direction == pane.direction && dock->layer == pane.layer && dock->row == pane.row) {
            const bool vertical = dock->direction == PaneDirectionRight
                || dock->direction == PaneDirectionLeft || dock->direction == PaneDirectionCentre;
            offset = vertical ? dock->rect.y : dock->rect.x;
        }
    }
    DeleteAll(parts);
    delete sizer;
    DeleteClones(panes, docks);
    return offset;
}

wxRect PaneManager::ComputeHintRect(wxWindow* paneWindow, const wxPoint& point, const wxPoint& offset)
{
    PaneInfo* dragged = FindPane(paneWindow);
    if (!dragged || !m_frame)
        return wxRect();
    PaneInfo hint(*dragged);
    hint.name = "__HINT__";
    hint.state &= ~PaneInfo::Hidden;
    hint.state |= PaneInfo::PaneBorder;

    // A trial on copies without the dragged pane: where would the hint pane land?
    PaneInfoArray panes;
    PaneDockArray docks;
    CloneLayoutState(m_panes, m_docks, panes, docks);
    for (auto it = panes.begin(); it != panes.end(); ++it) {
        if ((*it)->window == paneWindow) {
            PaneInfo* copy = *it;
            for (PaneDock* dock : docks)
                dock->panes.erase(std::remove(dock->panes.begin(), dock->panes.end(), copy), dock->panes.end());
            delete copy;
            panes.erase(it);
            break;
        }
    }
    wxRect rect;
    if (ComputeDrop(docks, panes, hint, point, offset)) {
        panes.push_back(new PaneInfo(hint));
        LayoutPartArray parts;
        wxSizer* sizer = BuildLayout(panes, docks, parts, true);
        const wxSize client = m_frame->GetClientSize();
        sizer->SetDimension(0, 0, client.x, client.y);
        CopyPartRects(parts);
        for (const LayoutPart* part : parts) {
            if (part->kind == LayoutPart::PaneBorder && part->pane && part->pane->name == "__HINT__") {
                rect = part->rect;
                break;
            }
        }
        DeleteAll(parts);
        delete sizer;
    }
    DeleteClones(panes, docks);

    if (rect.width < 1 || rect.height < 1)
        return rect;
    rect.SetPosition(m_frame->ClientToScreen(rect.GetPosition()));
    if (m_frame->GetLayoutDirection() == wxLayout_RightToLeft)
        rect.x -= rect.width;
    return rect;
}

LayoutPart* PaneManager::HitTest(int x, int y)
{
    LayoutPart* hit = nullptr;
    for (LayoutPart* part : m_parts) {
        if (part->kind == LayoutPart::Dock)
            continue;
        if ((part->kind == LayoutPart::Pane || part->kind == LayoutPart::PaneBorder) && hit)
            continue;
        if (part->rect.Contains(x, y))
            hit = part;
    }
    return hit;
}

LayoutPart* PaneManager::FindPanePart(wxWindow* window)
{
    for (LayoutPart* part : m_parts)
        if (part->kind == LayoutPart::PaneBorder && part->pane && part->pane->window == window)
            return part;
    for (LayoutPart* part : m_parts)
        if (part->kind == LayoutPart::Pane && part->pane && part->pane->window == window)
            return part;
    return nullptr;
}

void PaneManager::Repaint(wxDC* dc)
{
    if (!m_frame)
        return;
    if (!dc) {
        RequestRepaint();
        m_frame->Update();
        return;
    }
    const wxPoint origin = m_frame->GetClientAreaOrigin();
    if (origin != wxPoint(0, 0))
        dc->SetDeviceOrigin(origin.x, origin.y);
    Render(dc);
}

void PaneManager::RequestRepaint()
{
    if (m_frame && !m_repaintPending) {
        m_frame->Refresh(false);
        m_repaintPending = true;
    }
}

void PaneManager::Render(wxDC* dc)
{
    PaneManagerEvent event(PANE_EVT_RENDER);
    event.SetManager(this);
    event.SetDC(dc);
    SendEvent(event);
}

void PaneManager::OnRender(PaneManagerEvent& event)
{
    PaneDockArt* art = GetArtProvider();
    wxDC* dc = event.GetDC();
    if (!m_frame || m_frame->IsBeingDeleted() || !art || !dc)
        return;
    // Each art draws inside its part's rectangle.
    for (LayoutPart* part : m_parts) {
        if (!part->sizer_item || !part->sizer_item->IsShown())
            continue;
        if (!m_paintBox.IsEmpty() && !part->rect.Intersects(m_paintBox))
            continue;
        switch (part->kind) {
        case LayoutPart::Caption:
            if (part->pane)
                art->DrawCaption(*dc, m_frame, part->pane->caption, part->rect, *part->pane);
            break;
        case LayoutPart::Gripper:
            if (part->pane)
                art->DrawGripper(*dc, m_frame, part->rect, *part->pane);
            break;
        case LayoutPart::DockSash:
        case LayoutPart::PaneSash:
            art->DrawSash(*dc, m_frame, part->orientation, part->rect);
            break;
        case LayoutPart::Background:
            art->DrawBackground(*dc, m_frame, part->orientation, part->rect);
            break;
        case LayoutPart::PaneBorder:
            if (part->pane)
                art->DrawBorder(*dc, m_frame, part->rect, *part->pane);
            break;
        case LayoutPart::PaneButton:
            if (part->pane)
                art->DrawPaneButton(*dc, m_frame, part->button, 0, part->rect, *part->pane);
            break;
        default:
            break;
        }
    }
}

void PaneManager::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(m_frame);
    const wxSize client = m_frame->GetClientSize();
    if (client.x <= 0 || client.y <= 0)
        return;
    m_repaintPending = false;
    // The paint is clipped to its update region: a child's repaint (the toolkit paints the
    // frame beneath it first) fills and draws only what lies there.
    const wxRect update = m_frame->GetUpdateRegion().GetBox().Intersect(wxRect(client));
    if (update.IsEmpty())
        return;
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(update);
    m_paintBox = update;
    m_paintBox.Offset(-m_frame->GetClientAreaOrigin());
    Repaint(&dc);
    m_paintBox = wxRect();
}

void PaneManager::OnEraseBackground(wxEraseEvent&)
{
}

void PaneManager::OnSize(wxSizeEvent& event)
{
    if (m_frame && m_frame->IsShown()) {
        ApplyLayout();
        Repaint();
    }
    event.Skip();
}

void PaneManager::UpdateHintWindowConfig()
{
    if (m_hintWindow) {
        m_hintWindow->Destroy();
        m_hintWindow = nullptr;
    }
    m_hintFadeMax = 100;
    if ((m_flags & TransparentHint) && m_frame) {
        m_hintWindow = new wxMiniFrame(m_frame, wxID_ANY, wxString(), wxDefaultPosition, wxSize(1, 1),
            wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW, "frame");
        auto* panel = new wxPanel(m_hintWindow, wxID_ANY, wxDefaultPosition, wxSize(100, 100),
            wxNO_BORDER | wxTAB_TRAVERSAL, "panel");
        panel->SetBackgroundColour(wxColour(0, 0, 255));
    }
}
