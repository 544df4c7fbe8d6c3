// The set-cursor handler: the pointer's shape from the running gesture or, when none runs, from
// the zone under the pointer.
#include "TrackView/State/TrackView.h"

#include "TrackView/Input/TrackViewHitZones.h"

#include <wx/utils.h>

namespace {

// Drag modes that are no hit zones (the gestures set them).
enum : int {
    kDragTimeSelection = 9,
    kDragRulerSelection = 10,
    kDragStretch = 14,
    kDragLongPress = 26,
    kDragRubberBand = 29,
    kDragClipGain = 31,
};

// The toolkit's cursors, made once.
const wxCursor& StockCursor(wxStockCursor id)
{
    static const wxCursor arrow(wxCURSOR_ARROW), cross(wxCURSOR_CROSS), hand(wxCURSOR_HAND),
        sizeNS(wxCURSOR_SIZENS), sizeWE(wxCURSOR_SIZEWE);
    switch (id) {
    case wxCURSOR_CROSS:
        return cross;
    case wxCURSOR_HAND:
        return hand;
    case wxCURSOR_SIZENS:
        return sizeNS;
    case wxCURSOR_SIZEWE:
        return sizeWE;
    default:
        return arrow;
    }
}

} // namespace

void TrackView::OnSetCursor(wxSetCursorEvent& event)
{
    // 1. The view's own drag-and-drop, or a pointer outside the view: leave it alone.
    if (m_dragOut || !m_pointerInside)
        return;
    const wxPoint point(event.GetX(), event.GetY());
    // 2. Inside an open effects panel.
    if (m_panel.effectsTrack >= 0 && m_panel.effectsRect.Contains(point)) {
        event.SetCursor(StockCursor(wxCURSOR_ARROW));
        return;
    }
    // 3. Scrubbing.
    if (m_commandCenter && m_commandCenter->GetState() == CommandCenter::kScrub) {
        event.SetCursor(StockCursor(wxCURSOR_SIZEWE));
        return;
    }
    // 4. The gesture, else the zone under the pointer.
    int code = m_gesture.dragMode;
    if (code == 0) {
        code = HitTest(point.x, point.y, wxGetKeyState(WXK_SHIFT), nullptr);
        m_gesture.hoverZone = code;
    }
    // 5. Shapes that hold everywhere.
    const wxCursor* cursor = nullptr;
    if (code == HitRegion && m_gesture.dragMode == 0)
        cursor = &StockCursor(wxCURSOR_ARROW);
    else if (code == HitNone || code == HitRuler || code == kDragTimeSelection || code == kDragRulerSelection)
        cursor = &m_cursors.ibeam;
    else if (code == HitTrimEnd && m_modifiers == (wxMOD_ALT | wxMOD_CONTROL))
        cursor = &m_cursors.stretch;
    else if (m_gesture.dragMode == kDragStretch || m_gesture.hoverZone == kDragStretch)
        cursor = &m_cursors.stretch;
    // 6. The arrow, the border's arrows, and over the track area the edit shapes.
    if (!cursor) {
        cursor = &StockCursor(wxCURSOR_ARROW);
        const wxSize client = GetClientSize();
        if (code == HitTrackBorder) {
            cursor = &StockCursor(wxCURSOR_SIZENS);
        } else if (point.x > s_metrics.headerWidth && point.x < client.x && point.y >= 0 && point.y < client.y) {
            switch (code) {
            case HitTrimStart:
            case HitTrimEnd:
            case HitFadeSlide:
                cursor = &StockCursor(wxCURSOR_SIZEWE);
                break;
            case HitGain:
            case HitFadeLevel:
            case HitFadeRampLevel:
                cursor = &StockCursor(wxCURSOR_SIZENS);
                break;
            case HitRegion:
                cursor = &m_cursors.closedHand;
                break;
            case kDragClipGain:
                cursor = &m_cursors.sizeNS;
                break;
            case kDragRubberBand:
                cursor = &StockCursor(wxCURSOR_CROSS);
                break;
            case kDragLongPress:
                cursor = &m_cursors.openHand;
                break;
            default:
                cursor = &StockCursor(wxCURSOR_HAND);
                break;
            }
        }
    }
    // 7.
    event.SetCursor(*cursor);
}
