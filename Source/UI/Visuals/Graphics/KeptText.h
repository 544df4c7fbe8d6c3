// Single lines of text drawn at the cost of the drawing alone: a text drawn again in a font is
// not shaped again. For views and buttons that draw the same labels at every paint.
#pragma once

class wxDC;
class wxString;

// A single line at (x, y) in the device context's font and text colour, with the pixels of its
// DrawText: on a graphics context from the text's kept layout (shaped when first drawn in the
// font), and without the measuring wxGCDC does for its bounding box, which the callers never
// read. UI thread only.
void DrawKeptLine(wxDC& dc, const wxString& text, int x, int y);
