// Marker pieces that need the toolkit: the tag menu and chapter image drawing.
#include "AudioFiles/Markers/Markers.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/menu.h>

#include <string>
#include <vector>

namespace {

// A menu entry reduced to plain values. The defaulted comparison lets a whole menu be checked
// against a literal list in one expectation.
struct Item {
    int id;
    std::string label;
    bool enabled;
    bool checkable;
    bool operator==(const Item&) const = default;
};

std::vector<Item> Items(const wxMenu& menu)
{
    std::vector<Item> items;
    for (const wxMenuItem* item : menu.GetMenuItems())
        items.push_back({ item->GetId(), item->GetItemLabelText().ToStdString(), item->IsEnabled(),
            item->IsCheckable() });
    return items;
}

TEST(MarkerMenu, OneItemPerTagOrPair)
{
    Markers* markers = Markers::Get();
    markers->Clear();
    // The pair is addressed by the index of its start tag, the same numbering the menu ids follow.
    markers->SetTagPair(2, 1000, 2000); // INTs and INTe
    markers->Add(3000, -1, "SEC", false);

    // An item's id is the base id plus the tag's index, so SEC gets 100 + 6 = 106. A tag that
    // already has a marker comes out disabled, which here are 102, 103 and 106.
    wxMenu single;
    markers->AppendTagMenu(&single, 100, false);
    EXPECT_EQ(Items(single),
        (std::vector<Item> { { 100, "AUDs", true, true }, { 101, "AUDe", true, true },
            { 102, "INTs", false, true }, { 103, "INTe", false, true }, { 104, "SEGs", true, true },
            { 105, "SEGe", true, true }, { 106, "SEC", false, true }, { 107, "TER", true, true } }));

    // With pairs the ids go up in steps of two, as the end tag's index is skipped. SEC/TER is
    // disabled although TER has no marker: one half in use is enough.
    wxMenu pairs;
    markers->AppendTagMenu(&pairs, 200, true);
    EXPECT_EQ(Items(pairs),
        (std::vector<Item> { { 200, "AUDs/AUDe", true, true }, { 202, "INTs/INTe", false, true },
            { 204, "SEGs/SEGe", true, true }, { 206, "SEC/TER", false, true } }));
    markers->Clear();
}

TEST(MarkerImage, DrawsTheCroppedImage)
{
    Marker marker(0, "Chapter", 3);
    wxBitmap bitmap;
    // Without an image there is nothing to draw, and the call reports that by returning false.
    EXPECT_FALSE(marker.DrawImage(bitmap, 32, 1.0));

    auto* image = new wxImage(200, 100);
    image->SetRGB(wxRect(0, 0, 100, 100), 255, 0, 0);
    image->SetRGB(wxRect(100, 0, 100, 100), 0, 0, 255);
    marker.SetImageData(image);
    ASSERT_TRUE(marker.DrawImage(bitmap, 50, 1.0));
    // The box is square although the image is 200 by 100, so the drawing crops rather than
    // squeezes.
    EXPECT_EQ(bitmap.GetHeight(), 50);
    EXPECT_EQ(bitmap.GetWidth(), 50);

    // Cropped from the right half, the box shows blue only.
    marker.SetImageOffset(wxPoint(100, 0));
    ASSERT_TRUE(marker.DrawImage(bitmap, 50, 1.0));
    wxImage drawn = bitmap.ConvertToImage();
    // The pixel in the middle of the 50 by 50 box is well away from its borders and from any
    // blending of the two colours there.
    EXPECT_EQ(drawn.GetRed(25, 25), 0);
    EXPECT_EQ(drawn.GetBlue(25, 25), 255);
    // Going back to the first offset shows that the crop is taken from the full image again, not
    // from the earlier crop.
    marker.SetImageOffset(wxPoint(0, 0));
    ASSERT_TRUE(marker.DrawImage(bitmap, 50, 1.0));
    drawn = bitmap.ConvertToImage();
    EXPECT_EQ(drawn.GetRed(25, 25), 255);
}

} // namespace
