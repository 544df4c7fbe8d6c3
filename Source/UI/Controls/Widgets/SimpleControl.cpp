#include "UI/Controls/Widgets/SimpleControl.h"

#include <wx/dc.h>
#include <wx/graphics.h>

SimpleControl::SimpleControl(wxWindow* parent) : m_parent(parent) { }

SimpleControl::~SimpleControl() = default;

void SimpleControl::Draw(wxDC& dc, int dx, int dy)
{
    if (m_bitmap.IsOk())
        dc.DrawBitmap(m_bitmap, m_x + dx, m_y + dy, true);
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
