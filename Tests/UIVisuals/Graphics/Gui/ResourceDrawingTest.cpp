// The resource package's drawing entries rendered by the visual tree, and its PNG pictures
// passed through the colour filter of a painting view.
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"
#include "Foundation/ResourcePackage.h"
#include "Support/TempDir.h"
#include "UI/Visuals/Graphics/Drawing.h"
#include "UI/Visuals/Graphics/Image.h"
#include "UI/Visuals/Graphics/SVGElement.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/stream.h>

#include <string>

namespace {

// Stands in for the binary markup reader: the document after the "1" is SVG text.
N::Property* ReadSvgAfterOne(wxInputStream& stream)
{
    std::string text;
    char c;
    while (stream.Read(&c, 1).LastRead() == 1)
        text += c;
    if (text.empty() || text[0] != '1')
        return nullptr;
    return SVGElement::Read(text.data() + 1, text.size() - 1);
}

struct MarkupReader {
    MarkupReader() { GetImageHooks().ReadBinaryMarkup = &ReadSvgAfterOne; }
    ~MarkupReader()
    {
        GetImageHooks().ReadBinaryMarkup = nullptr;
        SetDisplayScale(2.0);
        Resources::SetImageColour(0);
    }
};

const char* kHalfRed = "1<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                       "<rect width='5' height='10' fill='#ff0000'/></svg>";

wxColour At(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y),
        image.HasAlpha() ? image.GetAlpha(x, y) : 255);
}

} // namespace

TEST(ResourceDrawing, DrawingEntriesRenderAtTheDisplayScale)
{
    ASSERT_NE(GetResourceHooks().RenderDrawing, nullptr);
    TempDir dir;
    TestPackage::Write(
        dir.File("Quillstone.res"), { { 3, 0, kHalfRed }, { 3, 1, kHalfRed }, { 3, 2, "1<svg" } });
    Resources::LoadFrom(wxString::FromUTF8(dir.File("Quillstone.res")));
    MarkupReader reader;
    SetDisplayScale(2.0);
    const wxBitmap sized = Resources::GetBitmap(3, 0, 16, 16);
    ASSERT_EQ(sized.ConvertToImage().GetSize(), wxSize(32, 32));
    EXPECT_EQ(sized.GetScaleFactor(), 2.0);
    const wxImage image = sized.ConvertToImage();
    EXPECT_EQ(At(image, 4, 16), wxColour(255, 0, 0, 255));
    EXPECT_EQ(image.GetAlpha(28, 16), 0);
    // The same bitmap for a later size.
    EXPECT_EQ(Resources::GetBitmap(3, 0, 24, 24).ConvertToImage().GetSize(), wxSize(32, 32));

    // The natural size at scale 1, over the image colour.
    SetDisplayScale(1.0);
    Resources::SetImageColour(0xFF00FF00);
    const wxImage natural = Resources::GetBitmap(3, 1, -1, -1).ConvertToImage();
    ASSERT_EQ(natural.GetSize(), wxSize(10, 10));
    EXPECT_EQ(At(natural, 2, 5), wxColour(255, 0, 0, 255));
    EXPECT_EQ(At(natural, 8, 5), wxColour(0, 255, 0, 255));
    // Damaged markup gives no bitmap, and no crash.
    EXPECT_EQ(Resources::GetBitmap(3, 2, 16, 16).GetSize(), wxSize(1, 1));
}

TEST(ResourceDrawing, WithoutAReaderDrawingsWaitAndTryAgain)
{
    TempDir dir;
    TestPackage::Write(dir.File("Quillstone.res"), { { 3, 0, kHalfRed } });
    Resources::LoadFrom(wxString::FromUTF8(dir.File("Quillstone.res")));
    ASSERT_EQ(GetImageHooks().ReadBinaryMarkup, nullptr);
    EXPECT_EQ(Resources::GetBitmap(3, 0, 16, 16).GetSize(), wxSize(1, 1));
    MarkupReader reader;
    EXPECT_EQ(Resources::GetBitmap(3, 0, 16, 16).ConvertToImage().GetSize(), wxSize(32, 32));
}

TEST(ResourceDrawing, PicturesDecodedWhileAFilterPaintsAreRecoloured)
{
    TempDir dir;
    wxImage grey = TestPackage::Solid(4, 4, 100, 100, 100);
    grey.InitAlpha();
    grey.SetAlpha(0, 0, 50);
    TestPackage::Write(dir.File("Quillstone.res"),
        { { 9, 0, TestPackage::Encode(grey) }, { 9, 1, TestPackage::Encode(grey) } });
    Resources::LoadFrom(wxString::FromUTF8(dir.File("Quillstone.res")));
    // A light theme's map: this grey becomes a blue (packing: alpha, blue, green, red).
    Drawing::ColorFilter = [](uint32_t c) -> uint32_t { return (c & 0xFFFFFF) == 0x646464 ? 0xFFC08040 : c; };
    const wxImage filtered = Resources::GetBitmap(9, 0, -1, -1).ConvertToImage();
    Drawing::ColorFilter = nullptr;
    const wxImage plain = Resources::GetBitmap(9, 1, -1, -1).ConvertToImage();
    EXPECT_EQ(At(filtered, 2, 2), wxColour(0x40, 0x80, 0xC0, 255));
    EXPECT_EQ(At(filtered, 0, 0), wxColour(0x40, 0x80, 0xC0, 50));
    EXPECT_EQ(At(plain, 2, 2), wxColour(100, 100, 100, 255));
}
