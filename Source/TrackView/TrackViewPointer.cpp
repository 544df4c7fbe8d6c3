// The pointer's bookkeeping: whether it is inside the view, and the last point and modifiers of
// a motion without a button, which the set-cursor handler reads.
#include "TrackView/TrackView.h"

void TrackView::OnEnterWindow(wxMouseEvent&) { m_pointerInside = true; }

void TrackView::OnLeaveWindow(wxMouseEvent&) { m_pointerInside = false; }

void TrackView::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    if (!event.LeftIsDown()) {
        m_lastPointer = event.GetPosition();
        m_modifiers = event.GetModifiers();
    }
}
