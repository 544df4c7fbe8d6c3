// SimpleControl: a window-less control, a rectangle and a bitmap inside a wx window that hosts
// and draws it. It has no window, event table or focus of its own: the host keeps its controls
// in a list, calls Paint from its paint handler and HitTest from its mouse handlers, refreshes a
// control's rectangle after changing its state, and deletes the controls it made.
#pragma once

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include <memory>

class wxDC;
class wxGraphicsBitmap;
class wxGraphicsContext;
class wxGraphicsRenderer;
class wxWindow;

class SimpleControl {
public:
    explicit SimpleControl(wxWindow* parent);
    virtual ~SimpleControl();
    SimpleControl(const SimpleControl&) = delete;
    SimpleControl& operator=(const SimpleControl&) = delete;

    // Draws the bitmap at the rectangle's origin moved by (dx, dy): with its mask on a DC, at
    // its logical size (truncated) on a graphics context. An invalid bitmap draws nothing.
    virtual void Draw(wxDC& dc, int dx, int dy);
    virtual void Draw(wxGraphicsContext* gc, int dx, int dy);
    // The DC form of Draw, when the rectangle meets the update rectangle.
    virtual void Paint(wxDC& dc, const wxRect& update);
    // Bit 0 of flags marks a click; flags 0 only asks whether the point lies on the control.
    // The base control is never hit.
    virtual bool HitTest(wxPoint point, int flags);

    void SetRect(const wxRect& rect);
    void SetPosition(const wxPoint& point);

    wxWindow* GetParent() const { return m_parent; }
    wxRect GetRect() const { return wxRect(m_x, m_y, m_width, m_height); }
    const wxBitmap& GetBitmap() const { return m_bitmap; }

protected:
    wxWindow* m_parent;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    wxBitmap m_bitmap;

private:
    // Draws the bitmap at its logical size from its copy converted for the context's renderer,
    // which a DC's DrawBitmap would convert again at every call; false when the size is not
    // whole or the bitmap is a monochrome one (the DC draws those itself).
    bool DrawConverted(wxGraphicsContext* gc, int x, int y);

    wxBitmap m_convertedSource;
    wxGraphicsRenderer* m_convertedRenderer = nullptr;
    std::unique_ptr<wxGraphicsBitmap> m_converted;
};
