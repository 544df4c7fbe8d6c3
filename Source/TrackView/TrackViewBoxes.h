#pragma once
// Rounded boxes as a wxGCDC draws them (DrawRoundedRectangle with its pen and brush), from
// coverage masks kept per size, radius and pen width: a header row draws several at every
// paint, each a fill and a stroke of a curved path. The masks are drawn once by the DC's own
// rounded rectangle on an image of their own, so that a box has the pixels the DC would give
// it. A context that is not at whole pixels without scale, or a pen or brush that is neither
// solid nor transparent, draws through the DC. UI thread only.
#include <wx/gdicmn.h>

class wxGCDC;

namespace TrackViewBoxes {

void DrawRounded(wxGCDC& dc, const wxRect& box, double radius);

} // namespace TrackViewBoxes
