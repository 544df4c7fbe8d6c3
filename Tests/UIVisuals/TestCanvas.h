// A white 64 x 64 bitmap drawn through a graphics context for the drawing tests; Finish ends the
// drawing and Pixel reads a pixel back as "rrggbb".
#pragma once

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <memory>

struct TestCanvas {
    wxBitmap bitmap { 64, 64, 24 };
    std::unique_ptr<wxMemoryDC> dc { new wxMemoryDC(bitmap) };
    std::unique_ptr<wxGraphicsContext> gc { wxGraphicsContext::Create(*dc) };
    wxImage image;
    TestCanvas()
    {
        dc->SetBackground(*wxWHITE_BRUSH);
        dc->Clear();
    }
    void Finish()
    {
        gc.reset();
        dc.reset();
        image = bitmap.ConvertToImage();
    }
    wxString Pixel(int x, int y) const
    {
        return wxString::Format("%02x%02x%02x", image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }
};
