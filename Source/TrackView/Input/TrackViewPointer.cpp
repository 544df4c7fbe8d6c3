// The pointer's bookkeeping: whether it is inside the view (the set-cursor handler does nothing
// while it is outside). Motion is a gesture step (TrackViewGestures.cpp).
#include "TrackView/State/TrackView.h"

void TrackView::OnEnterWindow(wxMouseEvent&) { m_pointerInside = true; }

void TrackView::OnLeaveWindow(wxMouseEvent&) { m_pointerInside = false; }
