// The docking hint: where a floating frame being moved would dock. With a hint window it is a
// blue window over that place that fades in; without one, with RectangleHint, a stippled frame
// drawn over the managed window.
#include "Docking/Manager/PaneManager.h"

#include "Docking/Manager/PaneFloatingFrame.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/minifram.h>
#include <wx/region.h>

namespace {

constexpr int kFadeInterval = 15; // ms
constexpr int kFadeStep = 4;
constexpr int kBarThickness = 5;

// Black and light grey in a 2x2 checkerboard.
wxBrush StippleBrush()
{
    wxBitmap stipple(2, 2, 24);
    {
        wxMemoryDC dc(stipple);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxColour(192, 192, 192)));
        dc.DrawRectangle(0, 0, 2, 2);
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.DrawRectangle(0, 0, 1, 1);
        dc.DrawRectangle(1, 1, 1, 1);
    }
    return wxBrush(stipple);
}

} // namespace

void PaneManager::UpdateHint(wxWindow* paneWindow, const wxPoint& point, const wxPoint& offset)
{
    const wxRect rect = ComputeHintRect(paneWindow, point, offset);
    if (rect.width < 1 || rect.height < 1)
        HideHint();
    else
        ShowHint(rect);
}

void PaneManager::ShowHint(const wxRect& rect)
{
    if (m_hintWindow) {
        if (rect == m_lastHintRect)
            return;
        m_lastHintRect = rect;
        m_hintFadeAmount = 0;
        m_hintWindow->SetSize(rect);
        // Without a compositor no window can be translucent: the hint is then shown opaque,
        // since only a shown hint docks the frame on release. The fade still counts.
        if (m_hintWindow->CanSetTransparent())
            m_hintWindow->SetTransparent(0);
        if (!m_hintWindow->IsShown())
            m_hintWindow->ShowWithoutActivating();
        if (m_hintFadeAmount != m_hintFadeMax)
            m_hintFadeTimer.Start(kFadeInterval, wxTIMER_CONTINUOUS);
        return;
    }
    if (!(m_flags & RectangleHint) || !m_frame)
        return;
    if (rect != m_lastHintRect) {
        m_lastHintRect = rect;
        // The frame drawn last goes with a fresh paint.
        if (m_hintOverlay)
            m_hintOverlay->Reset();
        Repaint();
    }
    DrawRectangleHint(rect);
}

// GTK 3 cannot draw on the root window: the frame is drawn in an overlay of the managed window,
// clipped to it and to what floating frames do not cover.
void PaneManager::DrawRectangleHint(const wxRect& screenRect)
{
    wxRegion clip(screenRect.Intersect(wxRect(1, 1, 10000, 10000)));
    for (const PaneInfo* pane : m_panes)
        if (pane->frame && pane->frame->IsShown())
            clip.Subtract(pane->frame->GetScreenRect());
    const wxPoint origin = m_frame->ClientToScreen(wxPoint(0, 0));
    clip.Intersect(wxRect(origin, m_frame->GetClientSize()));
    clip.Offset(-origin.x, -origin.y);
    if (clip.IsEmpty())
        return;

    const wxRect rect(screenRect.GetPosition() - origin, screenRect.GetSize());
    wxClientDC dc(m_frame);
    if (!m_hintOverlay)
        m_hintOverlay = std::make_unique<wxOverlay>();
    wxDCOverlay overlay(*m_hintOverlay, &dc);
    overlay.Clear();
    dc.SetDeviceClippingRegion(clip);
    dc.SetBrush(StippleBrush());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rect.x, rect.y, kBarThickness, rect.height);
    dc.DrawRectangle(rect.x + kBarThickness, rect.y, rect.width - 2 * kBarThickness, kBarThickness);
    dc.DrawRectangle(rect.x + rect.width - kBarThickness, rect.y, kBarThickness, rect.height);
    dc.DrawRectangle(rect.x + kBarThickness, rect.y + rect.height - kBarThickness, rect.width - 2 * kBarThickness,
        kBarThickness);
}

void PaneManager::OnHintFadeTimer(wxTimerEvent&)
{
    if (!m_hintWindow || m_hintFadeAmount >= m_hintFadeMax) {
        m_hintFadeTimer.Stop();
        return;
    }
    m_hintFadeAmount += kFadeStep;
    if (m_hintWindow->CanSetTransparent())
        m_hintWindow->SetTransparent(m_hintFadeAmount);
}

void PaneManager::HideHint()
{
    if (m_hintWindow) {
        if (m_hintWindow->IsShown())
            m_hintWindow->Show(false);
        if (m_hintWindow->CanSetTransparent())
            m_hintWindow->SetTransparent(0);
        m_hintFadeTimer.Stop();
    } else if (m_lastHintRect.width >= 1 && m_lastHintRect.height >= 1 && m_frame) {
        if (m_hintOverlay)
            m_hintOverlay->Reset();
        Repaint();
    }
    m_lastHintRect = wxRect();
}
