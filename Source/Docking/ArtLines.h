// Straight one-pixel lines drawn as wxDC::DrawLine promises (the end point is not part of the
// line) and without antialiasing, on every DC: the GTK DCs draw through cairo, whose round caps
// would blend half pixels into both ends of every caption line.
#pragma once

class wxColour;
class wxDC;

// A horizontal or vertical line from (x1, y1) up to, not including, (x2, y2). Leaves the DC's
// pen transparent and its brush in the colour.
void DrawStraightLine(wxDC& dc, const wxColour& colour, int x1, int y1, int x2, int y2);
