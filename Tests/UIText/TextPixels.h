// What the drawing tests of the text library share: pictures painted through a graphics
// context on a background, a tree laid out and drawn in a picture, and a test suite that has the
// program's icon font registered as the main window registers it.
#pragma once

#include "UI/Visuals/Graphics/FontCache.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <memory>

namespace TextPixels {

template <class Paint> wxImage PaintImage(int width, int height, const wxColour& background, Paint paint)
{
    wxBitmap bitmap(width, height, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(background));
        dc.Clear();
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        paint(gc.get());
    }
    return bitmap.ConvertToImage();
}

// The root laid out in the whole picture and drawn on white.
inline wxImage Draw(FrameworkElement* root, int width, int height)
{
    return PaintImage(width, height, *wxWHITE, [&](wxGraphicsContext* gc) {
        FrameworkElement::UpdateLayout(root, gc, wxRect(0, 0, width, height), false);
        FrameworkElement::RenderRoot(root, gc, wxRect(0, 0, width, height));
    });
}

class WithIconFont : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FontCache::RegisterResourceFont(
            UString("\"Quilly-Icons-10\""), UString("Quilly-Icons-10.ttf"), UString("normal"), UString("normal"));
    }
    static void TearDownTestSuite() { FontCache::Clear(); }
};

} // namespace TextPixels
