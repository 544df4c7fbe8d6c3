// Drawing tests of the docking library: draw into a wxMemoryDC over a 24-bit bitmap, then read
// the pixels back at named points, so that a failure says which point of the picture is wrong.
#pragma once

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/imagpng.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>

namespace DockTest {

struct NamedPixel {
    const char* name;
    int x, y;
    wxColour colour;
};

class PixelProbe {
public:
    // A canvas of the size, filled with the background colour.
    PixelProbe(int width, int height, const wxColour& background = wxColour(255, 0, 255))
        : m_bitmap(width, height, 24), m_background(background)
    {
        wxMemoryDC dc(m_bitmap);
        dc.SetBackground(wxBrush(background));
        dc.Clear();
        dc.SelectObject(wxNullBitmap);
        m_image = m_bitmap.ConvertToImage();
    }

    // Draws onto the canvas (over what is there) and takes the pixels back.
    void Draw(const std::function<void(wxDC&)>& draw)
    {
        {
            wxMemoryDC dc(m_bitmap);
            draw(dc);
            dc.SelectObject(wxNullBitmap);
        }
        m_image = m_bitmap.ConvertToImage();
    }

    // Writes the canvas as a PNG file, for looking at a failure.
    bool Save(const wxString& path) const
    {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        return m_image.SaveFile(path, wxBITMAP_TYPE_PNG);
    }

    const wxColour& GetBackground() const { return m_background; }
    int GetWidth() const { return m_image.GetWidth(); }
    int GetHeight() const { return m_image.GetHeight(); }

    wxColour At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_image.GetWidth() || y >= m_image.GetHeight())
            return wxColour();
        return wxColour(m_image.GetRed(x, y), m_image.GetGreen(x, y), m_image.GetBlue(x, y));
    }

    // The number of pixels in the rectangle within tolerance of the colour (per component).
    int Count(const wxRect& rect, const wxColour& colour, int tolerance = 0) const
    {
        int count = 0;
        for (int y = rect.y; y < rect.GetBottom() + 1; ++y)
            for (int x = rect.x; x < rect.GetRight() + 1; ++x)
                count += Near(At(x, y), colour, tolerance) ? 1 : 0;
        return count;
    }

    static bool Near(const wxColour& a, const wxColour& b, int tolerance)
    {
        return a.IsOk() && b.IsOk() && std::abs(a.Red() - b.Red()) <= tolerance
            && std::abs(a.Green() - b.Green()) <= tolerance && std::abs(a.Blue() - b.Blue()) <= tolerance;
    }

    static std::string Describe(const wxColour& c)
    {
        if (!c.IsOk())
            return "(outside)";
        return "(" + std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," + std::to_string(c.Blue()) + ")";
    }

    // Success when every named point has its colour exactly; else one line per wrong point.
    testing::AssertionResult Has(std::initializer_list<NamedPixel> points) const
    {
        std::string wrong;
        for (const NamedPixel& p : points) {
            wxColour seen = At(p.x, p.y);
            if (!Near(seen, p.colour, 0))
                wrong += std::string("\n  ") + p.name + " at (" + std::to_string(p.x) + "," + std::to_string(p.y)
                    + ") is " + Describe(seen) + ", expected " + Describe(p.colour);
        }
        if (wrong.empty())
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "pixels differ:" << wrong;
    }

private:
    wxBitmap m_bitmap;
    wxImage m_image;
    wxColour m_background;
};

} // namespace DockTest
