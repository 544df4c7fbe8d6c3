#include "Docking/Manager/PaneFloatingFrame.h"

#include "Docking/PaneDockArt.h"
#include "Docking/Manager/PaneInputState.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstdlib>

wxIMPLEMENT_CLASS(PaneFloatingFrame, wxMiniFrame);

wxBEGIN_EVENT_TABLE(PaneFloatingFrame, wxMiniFrame)
    EVT_SIZE(PaneFloatingFrame::OnSize)
    EVT_MOVE(PaneFloatingFrame::OnMoveEvent)
    EVT_MOVING(PaneFloatingFrame::OnMoveEvent)
    EVT_IDLE(PaneFloatingFrame::OnIdle)
    EVT_CLOSE(PaneFloatingFrame::OnClose)
    EVT_ACTIVATE(PaneFloatingFrame::OnActivate)
    EVT_DISPLAY_CHANGED(PaneFloatingFrame::OnDisplayChanged)
wxEND_EVENT_TABLE()

namespace {

bool IsSet(const wxSize& size)
{
    return size.x != -1 || size.y != -1;
}

} // namespace

PaneFloatingFrame::PaneFloatingFrame(wxWindow* parent, PaneManager* ownerManager, const PaneInfo& pane,
    wxWindowID id, long style)
    : m_ownerManager(ownerManager)
    , m_ownManager(nullptr, 201)
{
    if (pane.state & PaneInfo::Resizable)
        style |= wxRESIZE_BORDER;
    if (pane.state & PaneInfo::MaximizeButton)
        style |= wxMAXIMIZE_BOX;
    if (pane.state & PaneInfo::CloseButton)
        style |= wxCLOSE_BOX;
    Create(parent, id, wxString(), pane.floating_position, pane.floating_size, style, "frame");

    // The own manager draws with the owner's art, asked for at every use.
    m_ownManager.m_artOwner = ownerManager;
    m_ownManager.Attach(this);
    if (m_ownerManager)
        m_ownerManager->m_floatingFrames.push_back(this);

    SetMinSize(pane.min_size);
    SetMaxSize(pane.max_size);
    SetExtraStyle(wxWS_EX_PROCESS_IDLE);
}

PaneFloatingFrame::~PaneFloatingFrame()
{
    if (m_ownerManager) {
        if (m_ownerManager->m_actionWindow == this)
            m_ownerManager->m_actionWindow = nullptr;
        auto& frames = m_ownerManager->m_floatingFrames;
        frames.erase(std::remove(frames.begin(), frames.end(), this), frames.end());
    }
    m_ownManager.UnInit();
}

void PaneFloatingFrame::ForgetOwnerManager()
{
    m_ownerManager = nullptr;
    m_ownManager.m_artOwner = nullptr;
}

void PaneFloatingFrame::SetPaneWindow(const PaneInfo& pane)
{
    m_paneWindow = pane.window;
    m_paneWindow->Reparent(this);

    PaneInfo contained(pane);
    contained.state &= ~(PaneInfo::Floating | PaneInfo::Hidden | PaneInfo::Caption | PaneInfo::PaneBorder);
    contained.direction = PaneDirectionCentre;
    contained.layer = 0;
    contained.row = 0;
    contained.position = 0;

    const wxSize maxSize = GetMaxSize();
    if (IsSet(maxSize) && (maxSize.x < pane.min_size.x || maxSize.y < pane.min_size.y))
        SetMaxSize(m_paneWindow->GetMinSize());
    SetMinSize(m_paneWindow->GetMinSize());

    m_ownManager.AddPane(m_paneWindow, contained);
    m_ownManager.Update();

    if (IsSet(pane.min_size) && GetSizer()) {
        const wxSize size = GetSize();
        GetSizer()->SetSizeHints(this);
        SetSize(size);
    }
    SetTitle(pane.caption);

    if (!IsSet(pane.floating_size)) {
        wxSize size = pane.best_size;
        if (!IsSet(size))
            size = pane.min_size;
        if (!IsSet(size))
            size = m_paneWindow->GetSize();
        if (pane.state & PaneInfo::Gripper) {
            PaneDockArt* art = m_ownerManager ? m_ownerManager->GetArtProvider() : nullptr;
            const int gripper = art ? art->GetMetric(PaneArtGripperSize) : 0;
            if (pane.state & PaneInfo::GripperTop)
                size.y += gripper;
            else
                size.x += gripper;
        }
        SetClientSize(size);
    } else {
        SetSize(pane.floating_size);
    }
    KeepOnDisplay();
    // The pane is laid out again at the frame's final size: a frame that is shown at the size it
    // was given gets no size event, and would show its background until resized.
    m_ownManager.Update();
}

void PaneFloatingFrame::KeepOnDisplay()
{
    int index = wxDisplay::GetFromWindow(this);
    if (index == wxNOT_FOUND)
        index = wxDisplay::GetFromPoint(GetPosition());
    if (index == wxNOT_FOUND)
        index = wxDisplay::GetFromPoint(wxGetMousePosition());
    if (index == wxNOT_FOUND)
        index = 0;
    const wxRect area = wxDisplay(unsigned(index)).GetClientArea();
    if (area.IsEmpty())
        return;
    wxRect rect = GetRect();
    rect.width = std::min(rect.width, area.width);
    rect.height = std::min(rect.height, area.height);
    rect.x = std::clamp(rect.x, area.x, area.GetRight() + 1 - rect.width);
    rect.y = std::clamp(rect.y, area.y, area.GetBottom() + 1 - rect.height);
    if (rect != GetRect())
        SetSize(rect);
}

void PaneFloatingFrame::ReleasePaneWindow()
{
    if (m_paneWindow)
        m_ownManager.DetachPane(m_paneWindow);
    m_ownManager.ClearLayoutState();
    SetSizer(nullptr);
    m_paneWindow = nullptr;
}

void PaneFloatingFrame::OnSize(wxSizeEvent& event)
{
    if (m_ownerManager && m_paneWindow)
        m_ownerManager->FloatingResized(m_paneWindow, event.GetSize());
    event.Skip();
}

void PaneFloatingFrame::OnMoveEvent(wxMoveEvent& event)
{
    event.Skip();
    const wxRect rect = GetScreenRect();
    if (rect == m_lastRect)
        return;
    if (m_lastRect.IsEmpty()) {
        m_lastRect = rect;
        return;
    }
    if (rect.GetSize() != m_lastRect.GetSize()) {
        // A resize, not a move.
        m_lastRect3 = m_lastRect2;
        m_lastRect2 = m_lastRect;
        m_lastRect = rect;
        return;
    }

    const int dx = rect.x - m_lastRect3.x;
    const int dy = rect.y - m_lastRect3.y;
    int direction = 0;
    if (std::abs(dy) >= std::abs(dx))
        direction = dy >= 0 ? wxDOWN : wxUP;
    else
        direction = dx >= 0 ? wxRIGHT : wxLEFT;
    m_lastRect3 = m_lastRect2;
    m_lastRect2 = m_lastRect;
    m_lastRect = rect;

    if (!m_moving) {
        OnMoveStart();
        m_moving = true;
    }
    if (!m_lastRect3.IsEmpty())
        OnMoving(rect, direction);
}

void PaneFloatingFrame::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (!m_moving)
        return;
    if (GetPaneInputState().GetMouseState().LeftIsDown()) {
        event.RequestMore();
        return;
    }
    m_moving = false;
    OnMoveFinished();
}

void PaneFloatingFrame::OnMoveStart()
{
    if (m_ownerManager && m_paneWindow)
        m_ownerManager->FloatingMoveStarted(m_paneWindow);
}

void PaneFloatingFrame::OnMoving(const wxRect&, int direction)
{
    if (m_ownerManager && m_paneWindow)
        m_ownerManager->FloatingMoving(m_paneWindow, direction);
    m_lastDirection = direction;
}

void PaneFloatingFrame::OnMoveFinished()
{
    // A frame put down partly off the display comes back onto it.
    KeepOnDisplay();
    if (m_ownerManager && m_paneWindow)
        m_ownerManager->FloatingMoved(m_paneWindow, m_lastDirection);
}

void PaneFloatingFrame::OnClose(wxCloseEvent& event)
{
    if (m_ownerManager && m_paneWindow)
        m_ownerManager->FloatingClosed(m_paneWindow, event);
    if (event.CanVeto() && event.GetVeto())
        return;
    if (m_paneWindow)
        m_ownManager.DetachPane(m_paneWindow);
    if (!wxTheApp || !wxTheApp->IsScheduledForDestruction(this))
        Destroy();
}

void PaneFloatingFrame::OnActivate(wxActivateEvent& event)
{
    if (m_paneWindow) {
        wxFocusEvent focus(event.GetActive() ? wxEVT_SET_FOCUS : wxEVT_KILL_FOCUS, m_paneWindow->GetId());
        focus.SetEventObject(m_paneWindow);
        m_paneWindow->GetEventHandler()->ProcessEvent(focus);
        if (event.GetActive() && m_ownerManager)
            m_ownerManager->FloatingActivated(m_paneWindow);
    }
    event.Skip();
}

void PaneFloatingFrame::OnDisplayChanged(wxDisplayChangedEvent&)
{
}
