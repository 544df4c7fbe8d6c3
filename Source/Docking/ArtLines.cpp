/*
 * Draws horizontal and vertical lines as filled rectangles one pixel thick and leaves slanted ones
 * to the pen.
 */
#include "Docking/ArtLines.h"

#include <wx/dc.h>

void DrawStraightLine(wxDC& dc, const wxColour& colour, int x1, int y1, int x2, int y2)
{
    if (x1 != x2 && y1 != y2) {
        dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
        dc.DrawLine(x1, y1, x2, y2);
        return;
    }
    if (x1 == x2 && y1 == y2)
        return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
    if (y1 == y2) {
        // Running leftward from 10 to 4 fills 5 to 10, which keeps the start and omits the end.
        int left = x1 < x2 ? x1 : x2 + 1;
        dc.DrawRectangle(left, y1, x1 < x2 ? x2 - x1 : x1 - x2, 1);
    } else {
        int top = y1 < y2 ? y1 : y2 + 1;
        dc.DrawRectangle(x1, top, 1, y1 < y2 ? y2 - y1 : y1 - y2);
    }
}
