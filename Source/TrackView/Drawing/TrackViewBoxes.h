#pragma once
// Rounded boxes and lines as a wxGCDC draws them (DrawRoundedRectangle with its pen and brush,
// DrawLine with its pen), from coverage masks kept per shape and pen: a header row draws several
// at every paint, each a fill or stroke of a path. The masks are drawn once by the DC's own
// rounded rectangle or line on an image of their own, so that a shape has the pixels the DC
// would give it. A context that is not at whole pixels without scale, or a pen or brush that is
// neither solid nor transparent, draws through the DC. UI thread only.
#include <wx/gdicmn.h>

class wxGCDC;

namespace TrackViewBoxes {

void DrawRounded(wxGCDC& dc, const wxRect& box, double radius);
// A line from (x1, y1) to (x2, y2) as the DC's DrawLine strokes it with its pen, from a mask
// kept per length and direction, pen width and cap, drawn once by the DC's own DrawLine.
void DrawLine(wxGCDC& dc, int x1, int y1, int x2, int y2);

} // namespace TrackViewBoxes
