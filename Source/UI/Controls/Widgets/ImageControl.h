// ImageControl: a picture box showing one bitmap, either as given (at the top-left corner) or
// made from an image scaled to cover the box and centred, the overflow cut off by the edges. The
// publishing and properties dialogs show target pictures in it.
#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/image.h>

class ImageControl : public wxControl {
public:
    ImageControl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size);

    // Scales the image to cover the box and centres it; an invalid image clears the control and
    // answers false.
    bool SetImage(const wxImage& image);
    // Shows the bitmap unscaled at (0, 0). Always true.
    bool SetBitmap(const wxBitmap& bitmap);

    const wxBitmap& GetBitmap() const { return m_bitmap; }
    wxPoint GetOffset() const { return wxPoint(m_offsetX, m_offsetY); }
    // What a paint draws: the background colour, then the bitmap at the offset with its mask.
    void Draw(wxDC& dc) const;

protected:
    wxSize DoGetBestSize() const override { return m_boxSize; }

private:
    void OnPaint(wxPaintEvent& event);

    int m_fitMode = 2; // cover
    wxBitmap m_bitmap;
    int m_offsetX = 0;
    int m_offsetY = 0;
    wxSize m_boxSize;

    wxDECLARE_EVENT_TABLE();
};
