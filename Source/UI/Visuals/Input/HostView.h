// What a window that hosts a markup element tree needs of wx: the program's background styles
// (1 and 4 ask for custom drawing, 2 is paint, 3 transparent), painting through a graphics
// context over the paint DC, and invalidating part of the window so that only that part is
// drawn again (the update region's box is the clip of the next paint).
#pragma once

class wxGraphicsContext;
class wxPaintDC;
class wxRect;
class wxWindow;

namespace HostView {

// The wx background style for a style number of the program's: 1, 2 and 4 paint everything
// themselves (wxBG_STYLE_PAINT; 4 is never handed to wx), 3 is transparent, anything else the
// wx default.
int ToWxBackgroundStyle(int style);
void SetBackgroundStyle(wxWindow* window, int style);
// A graphics context over the paint DC (the caller deletes it), or null.
wxGraphicsContext* CreatePaintContext(wxPaintDC& dc);
// The bounding box of the part of the window the current paint must draw.
wxRect GetUpdateBox(const wxWindow* window);
// Repaints the rectangle, or the whole window for a null one.
void Invalidate(wxWindow* window, const wxRect* rect);

} // namespace HostView
