/*
 * Keeps a rectangle and a bitmap and draws the bitmap at the rectangle's origin. The DC form first
 * tries a copy kept converted for the DC's graphics renderer and falls back to the DC's own
 * drawing; the graphics context form hands over the unconverted bitmap each time.
 */
#include "UI/Controls/Widgets/SimpleControl.h"

#include <wx/dc.h>
#include <wx/graphics.h>

#include <cmath>

SimpleControl::SimpleControl(wxWindow* parent) : m_parent(parent) { }

SimpleControl::~SimpleControl() = default;

void SimpleControl::Draw(wxDC& dc, int dx, int dy)
{
    if (m_bitmap.IsOk() && !DrawConverted(dc.GetGraphicsContext(), m_x + dx, m_y + dy))
        dc.DrawBitmap(m_bitmap, m_x + dx, m_y + dy, true);
}

bool SimpleControl::DrawConverted(wxGraphicsContext* gc, int x, int y)
{
    if (!gc || m_bitmap.GetDepth() == 1)
        return false;
    const double width = m_bitmap.GetLogicalWidth(), height = m_bitmap.GetLogicalHeight();
    // A picture 25 pixels wide at scale 2 is 12.5 logical units wide, so the DC draws it.
    if (width != std::floor(width) || height != std::floor(height))
        return false;
    // The kept source shares the bitmap's data and so keeps it alive; new data can't appear at the
    // same address and pass for the old picture.
    if (!m_converted || m_convertedRenderer != gc->GetRenderer() || !m_convertedSource.IsSameAs(m_bitmap)) {
        m_convertedSource = m_bitmap;
        m_convertedRenderer = gc->GetRenderer();
        m_converted = std::make_unique<wxGraphicsBitmap>(gc->CreateBitmap(m_bitmap));
    }
    gc->DrawBitmap(*m_converted, x, y, width, height);
    return true;
}

void SimpleControl::Draw(wxGraphicsContext* gc, int dx, int dy)
{
    if (!gc || !m_bitmap.IsOk())
        return;
    const double scale = m_bitmap.GetScaleFactor();
    const int width = int(m_bitmap.GetWidth() / scale);
    const int height = int(m_bitmap.GetHeight() / scale);
    gc->DrawBitmap(m_bitmap, m_x + dx, m_y + dy, width, height);
}

void SimpleControl::Paint(wxDC& dc, const wxRect& update)
{
    if (GetRect().Intersects(update))
        Draw(dc, 0, 0);
}

bool SimpleControl::HitTest(wxPoint, int) { return false; }

void SimpleControl::SetRect(const wxRect& rect)
{
    m_x = rect.x;
    m_y = rect.y;
    m_width = rect.width;
    m_height = rect.height;
}

void SimpleControl::SetPosition(const wxPoint& point)
{
    m_x = point.x;
    m_y = point.y;
}
