#include "UI/Controls/Widgets/ImageControl.h"

#include <wx/dcclient.h>

wxBEGIN_EVENT_TABLE(ImageControl, wxControl)
    EVT_PAINT(ImageControl::OnPaint)
wxEND_EVENT_TABLE()

ImageControl::ImageControl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxControl(parent, id, position, size, wxBORDER_SIMPLE, wxDefaultValidator, "control"),
      m_boxSize(size)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

bool ImageControl::SetImage(const wxImage& image)
{
    if (!image.IsOk()) {
        m_bitmap = wxNullBitmap;
        Refresh(true);
        return false;
    }
    wxImage copy = image.Copy();
    const int imageWidth = copy.GetWidth(), imageHeight = copy.GetHeight();
    const int boxWidth = m_boxSize.x, boxHeight = m_boxSize.y;
    const double sx = double(boxWidth) / imageWidth, sy = double(boxHeight) / imageHeight;
    int width, height;
    if (sx > sy) {
        width = boxWidth;
        height = int(imageHeight * sx);
    } else {
        height = boxHeight;
        width = int(imageWidth * sy);
    }
    if (width >= 1 && height >= 1)
        copy.Rescale(width, height, wxIMAGE_QUALITY_HIGH);
    m_bitmap = wxBitmap(copy, -1, 1.0);
    m_offsetX = boxWidth != width ? (boxWidth - width) / 2 : 0;
    m_offsetY = boxHeight != height ? (boxHeight - height) / 2 : 0;
    Refresh(true);
    return true;
}

bool ImageControl::SetBitmap(const wxBitmap& bitmap)
{
    m_offsetX = m_offsetY = 0;
    m_bitmap = bitmap;
    Refresh(true);
    return true;
}

void ImageControl::Draw(wxDC& dc) const
{
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    if (m_bitmap.IsOk())
        dc.DrawBitmap(m_bitmap, m_offsetX, m_offsetY, true);
}

void ImageControl::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    Draw(dc);
}
