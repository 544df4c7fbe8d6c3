#include "LayoutTestElements.h"

#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Grid.h"
#include "UI/Visuals/Layout/GridLength.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <memory>

using N::Ref;

namespace {

// Lays out a grid in a white 64 x 64 bitmap through a graphics context and reads it back.
wxImage Draw(Grid* grid)
{
    wxBitmap bitmap(64, 64, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        FrameworkElement::UpdateLayout(grid, gc.get(), wxRect(0, 0, 64, 64), false);
        FrameworkElement::RenderRoot(grid, gc.get(), wxRect(0, 0, 64, 64));
    }
    return bitmap.ConvertToImage();
}

wxString Pixel(const wxImage& image, int x, int y)
{
    return wxString::Format("%02x%02x%02x", image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

Ref<Border> Cell(Grid* grid, uint32_t column, const char* background)
{
    Ref<Border> cell(new Border);
    Set(cell.get(), "Background", background);
    grid->AddChild(cell.get(), column, 0);
    return cell;
}

} // namespace

TEST(GridRender, ChildrenWithAZIndexAreDrawnInThatOrder)
{
    for (bool ordered : { false, true }) {
        Ref<Grid> grid(new Grid);
        Ref<GridLength> left(new GridLength(20, GridLength::kPixel));
        grid->AddColumnDefinition(left.get());
        grid->AddColumnDefinition(GridLength::GetStar());
        Ref<Border> red = Cell(grid.get(), 1, "#FF0000");
        Ref<Border> blue = Cell(grid.get(), 1, "#0000FF");
        Ref<Border> green = Cell(grid.get(), 0, "#00FF00");
        if (ordered) {
            Set(red.get(), "Canvas.ZIndex", 2.0);
            Set(blue.get(), "Canvas.ZIndex", 1.0);
        }
        const wxImage image = Draw(grid.get());
        // Both fill the star column; without a ZIndex the later child covers the earlier.
        EXPECT_EQ(Pixel(image, 40, 30), ordered ? "ff0000" : "0000ff") << ordered;
        EXPECT_EQ(Pixel(image, 21, 2), ordered ? "ff0000" : "0000ff") << ordered;
        EXPECT_EQ(Pixel(image, 10, 30), "00ff00") << ordered;
    }
}
