// The resource package's drawing entries rendered by the visual tree, and its PNG pictures
// passed through the colour filter of a painting view.
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"
#include "Foundation/ResourcePackage.h"
#include "Support/TempDir.h"
#include "UI/Visuals/Graphics/Drawing.h"
#include "UI/Visuals/Graphics/Image.h"
#include "ObjectModel/Xml/XmlBinary.h"
#include "UI/Visuals/Graphics/SVGElement.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/stream.h>

#include <cstring>

#include <string>

namespace {

// A drawing entry as the package holds it: the SVG document written as binary markup with
// inline names (the drawing readers use no dictionary).
std::string BinaryDrawing(const char* svg)
{
    N::Ref<N::Property> root(SVGElement::Read(svg, std::strlen(svg)));
    auto* element = dynamic_cast<N::Element*>(root.get());
    if (!element)
        return std::string();
    wxMemoryOutputStream out;
    XML::XmlBinaryWriter writer(&out, nullptr);
    if (!writer.WriteElement(element))
        return std::string();
    std::string data(size_t(out.GetLength()), '\0');
    out.CopyTo(data.data(), data.size());
    return data;
}

const char* kHalfRedSvg = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                          "<rect width='5' height='10' fill='#ff0000'/></svg>";

struct Restore {
    ~Restore()
    {
        SetDisplayScale(2.0);
        Resources::SetImageColour(0);
    }
};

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
    const std::string halfRed = BinaryDrawing(kHalfRedSvg);
    ASSERT_EQ(halfRed.substr(0, 4), "1lmb");
    // Cut short inside the root's name: nothing is read.
    TestPackage::Write(dir.File("Quillstone.res"),
        { { 3, 0, halfRed }, { 3, 1, halfRed }, { 3, 2, halfRed.substr(0, 6) }, { 3, 3, "1<svg" } });
    Resources::LoadFrom(wxString::FromUTF8(dir.File("Quillstone.res")));
    Restore restore;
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
    EXPECT_EQ(Resources::GetBitmap(3, 3, 16, 16).GetSize(), wxSize(1, 1));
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
