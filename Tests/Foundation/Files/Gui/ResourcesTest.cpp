#include "Foundation/Files/Resources.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "ResourcePackage.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/stream.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

const char* kWarning = "Could not load resources. Please reinstall Quillstone";

// Loads a package made of the items and counts the warnings the load logged.
int LoadPackage(const TempDir& dir, const std::vector<TestPackage::Item>& items, const std::string& tail = "")
{
    const std::string path = dir.File("Quillstone.res");
    TestPackage::Write(path, items, tail);
    Resources::Get(); // the resources folder's package, loaded before the count starts
    LogCapture log;
    Resources::LoadFrom(wxString::FromUTF8(path));
    return int(log.Texts(wxLOG_Warning).size());
}

std::vector<std::pair<int, int>> IndexKeys()
{
    std::vector<std::pair<int, int>> keys;
    for (const auto& entry : Resources::Get().GetIndex())
        keys.emplace_back(entry->type, entry->id);
    return keys;
}

// A drawing renderer that records what it was asked for and paints the whole picture in the
// background colour it was given (or grey).
struct DrawingCalls {
    static inline int count = 0;
    static inline int width = 0, height = 0;
    static inline double scale = 0;
    static inline uint32_t background = 0;
    static inline std::string markup;
    static wxBitmap* Render(wxInputStream& stream, int pixelWidth, int pixelHeight, double s, uint32_t colour)
    {
        ++count;
        markup.clear();
        char c;
        while (stream.Read(&c, 1).LastRead() == 1)
            markup += c;
        width = pixelWidth, height = pixelHeight, scale = s, background = colour;
        if (pixelWidth == -1)
            pixelWidth = pixelHeight = int(10 * s);
        wxImage image(pixelWidth, pixelHeight);
        image.SetRGB(wxRect(0, 0, pixelWidth, pixelHeight), uint8_t(colour >> 16), uint8_t(colour >> 8),
            uint8_t(colour));
        return new wxBitmap(image);
    }
};

struct DrawingHook {
    DrawingHook()
    {
        DrawingCalls::count = 0;
        GetResourceHooks().RenderDrawing = &DrawingCalls::Render;
    }
    ~DrawingHook()
    {
        GetResourceHooks().RenderDrawing = nullptr;
        SetDisplayScale(2.0);
        Resources::SetImageColour(0);
    }
};

wxColour PixelOf(const wxBitmap& bitmap, int x, int y)
{
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

} // namespace

TEST(Resources, EmptyMissingAndDamagedPackages)
{
    TempDir dir;
    // The header alone: a package without entries, and no warning.
    EXPECT_EQ(LoadPackage(dir, {}), 0);
    EXPECT_TRUE(Resources::Get().GetIndex().empty());

    const struct {
        const char* name;
        std::string bytes; // none: the file is missing
    } cases[] = {
        { "missing", "" },
        { "bad magic", std::string("QX\0\0", 4) + TestPackage::EntryBytes(3, 0, "x") },
        { "one byte", "Q" },
    };
    for (const auto& c : cases) {
        const std::string path = dir.File(std::string(c.name) + ".res");
        if (!c.bytes.empty())
            std::ofstream(path, std::ios::binary) << c.bytes;
        Resources::Get();
        LogCapture log;
        Resources::LoadFrom(wxString::FromUTF8(path));
        EXPECT_EQ(log.Texts(wxLOG_Warning), std::vector<std::string> { kWarning }) << c.name;
        EXPECT_TRUE(Resources::Get().GetIndex().empty()) << c.name;
        // Every later request gives a 1 x 1 bitmap and no further warning.
        for (int type : { 3, 6, 29 }) {
            const wxBitmap bitmap = Resources::GetBitmap(type, 0, 20, 20);
            ASSERT_TRUE(bitmap.IsOk()) << c.name;
            EXPECT_EQ(bitmap.GetSize(), wxSize(1, 1)) << c.name;
        }
        EXPECT_EQ(Resources::Find(3, 0, -1, -1), nullptr) << c.name;
        EXPECT_EQ(log.Texts(wxLOG_Warning).size(), 1u) << c.name;
    }
}

TEST(Resources, IndexKeepsFileOrderAndStopsAtATruncatedEntry)
{
    TempDir dir;
    const std::string red = TestPackage::Encode(TestPackage::Solid(4, 2, 255, 0, 0));
    const std::string blue = TestPackage::Encode(TestPackage::Solid(6, 3, 0, 0, 255));
    // The last entry claims 100 bytes but the file ends after 3 of them.
    const std::string truncated = TestPackage::EntryBytes(9, 9, "abc").replace(0, 1, 1, char(100));
    EXPECT_EQ(LoadPackage(dir, { { 5, 1, red }, { 5, 1, blue }, { 7, 2, blue } }, truncated), 0);
    EXPECT_EQ(IndexKeys(), (std::vector<std::pair<int, int>> { { 5, 1 }, { 5, 1 }, { 7, 2 } }));

    // Of two equal keys the first in the file wins.
    const wxBitmap first = Resources::GetBitmap(5, 1, -1, -1);
    EXPECT_EQ(first.GetSize(), wxSize(4, 2));
    EXPECT_EQ(PixelOf(first, 1, 1), wxColour(255, 0, 0));
    EXPECT_EQ(Resources::GetBitmap(7, 2, -1, -1).GetSize(), wxSize(6, 3));
    EXPECT_EQ(Resources::GetBitmap(9, 9, -1, -1).GetSize(), wxSize(1, 1));
    // Type 0 is never looked up.
    EXPECT_EQ(LoadPackage(dir, { { 0, 0, red } }), 0);
    EXPECT_EQ(Resources::GetBitmap(0, 0, -1, -1).GetSize(), wxSize(1, 1));

    // A header cut short and a length that would wrap a 32-bit offset end the walk too.
    EXPECT_EQ(LoadPackage(dir, { { 5, 1, red } }, std::string("\x01\x00\x00", 3)), 0);
    EXPECT_EQ(IndexKeys().size(), 1u);
    EXPECT_EQ(LoadPackage(dir, { { 5, 1, red } },
                  TestPackage::EntryBytes(6, 0, "").replace(0, 4, "\xFF\xFF\xFF\xFF")),
        0);
    EXPECT_EQ(IndexKeys().size(), 1u);
}

TEST(Resources, DecodersFollowTheType)
{
    TempDir dir;
    const wxImage green = TestPackage::Solid(8, 8, 0, 200, 0);
    const std::string png = TestPackage::Encode(green);
    const std::string jpeg = TestPackage::Encode(green, wxBITMAP_TYPE_JPEG);
    LoadPackage(dir,
        { { 1, 0, jpeg }, { 60, 0, jpeg }, { 0, 1, jpeg }, { 1, 1, png }, { 3, 0, png }, { 3, 1, jpeg },
            { 3, 2, "junk" } });
    const struct {
        int type, id;
        bool decodes;
    } cases[] = { { 1, 0, true }, { 60, 0, true }, { 1, 1, false }, { 3, 0, true }, { 3, 1, false },
        { 3, 2, false } };
    for (const auto& c : cases) {
        Resources::Entry* entry = Resources::Find(c.type, c.id, -1, -1);
        ASSERT_NE(entry, nullptr) << c.type << "/" << c.id;
        EXPECT_EQ(entry->object != nullptr, c.decodes) << c.type << "/" << c.id;
        EXPECT_EQ(Resources::GetBitmap(c.type, c.id, -1, -1).GetWidth(), c.decodes ? 8 : 1)
            << c.type << "/" << c.id;
    }
    // A sized request of a package image gets the natural size; at an interface scale the
    // picture is rescaled once, on its first sized request.
    EXPECT_EQ(Resources::GetBitmap(3, 0, 30, 30).GetSize(), wxSize(8, 8));
    SetInterfaceScale(1.5);
    LoadPackage(dir, { { 3, 0, png }, { 3, 1, png } });
    EXPECT_EQ(Resources::GetBitmap(3, 0, 8, 8).GetSize(), wxSize(12, 12));
    EXPECT_EQ(Resources::GetBitmap(3, 0, -1, -1).GetSize(), wxSize(12, 12));
    EXPECT_EQ(Resources::GetBitmap(3, 1, -1, -1).GetSize(), wxSize(8, 8));
    SetInterfaceScale(1.0);
}

TEST(Resources, ColourFilterRecoloursPngEntriesOnly)
{
    TempDir dir;
    wxImage picture = wxImage(2, 1);
    picture.InitAlpha();
    picture.SetRGB(0, 0, 10, 20, 30);
    picture.SetAlpha(0, 0, 40);
    picture.SetRGB(1, 0, 200, 100, 50);
    picture.SetAlpha(1, 0, 255);
    const std::string png = TestPackage::Encode(picture);
    const std::string jpeg = TestPackage::Encode(TestPackage::Solid(8, 8, 0, 200, 0), wxBITMAP_TYPE_JPEG);
    LoadPackage(dir, { { 3, 0, png }, { 1, 0, jpeg } });
    // Swaps red and blue and makes every colour opaque; the picture's alpha must stay.
    static auto swap = [](uint32_t c) -> uint32_t {
        return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
    };
    GetResourceHooks().GetColorFilter = [] { return ResourceHooks::ColorFilterFunction(+swap); };
    const wxImage filtered = Resources::GetBitmap(3, 0, -1, -1).ConvertToImage();
    const wxImage jpegImage = Resources::GetBitmap(1, 0, -1, -1).ConvertToImage();
    GetResourceHooks().GetColorFilter = nullptr;
    ASSERT_TRUE(filtered.HasAlpha());
    EXPECT_EQ(wxColour(filtered.GetRed(0, 0), filtered.GetGreen(0, 0), filtered.GetBlue(0, 0)),
        wxColour(30, 20, 10));
    EXPECT_EQ(filtered.GetAlpha(0, 0), 40);
    EXPECT_EQ(wxColour(filtered.GetRed(1, 0), filtered.GetGreen(1, 0), filtered.GetBlue(1, 0)),
        wxColour(50, 100, 200));
    EXPECT_NEAR(jpegImage.GetGreen(4, 4), 200, 4);
    EXPECT_LT(jpegImage.GetBlue(4, 4), 10);
}

TEST(Resources, StretchedVariantsKeepTheirEdges)
{
    TempDir dir;
    LoadPackage(dir,
        { { 6, 0, TestPackage::Encode(TestPackage::Numbered(40, 3)) },
            { 6, 1, TestPackage::Encode(TestPackage::Numbered(40, 3, true)) },
            { 6, 2, TestPackage::Encode(TestPackage::Numbered(6, 2)) } });
    const wxBitmap wide = Resources::GetBitmap(6, 0, 120, -1);
    ASSERT_EQ(wide.GetSize(), wxSize(120, 3));
    const wxImage image = wide.ConvertToImage();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 120; ++x) {
            const int column = x < 15 ? x : x >= 105 ? x - 80 : 15;
            ASSERT_EQ(image.GetRed(x, y), column) << x << "," << y;
            ASSERT_EQ(image.GetGreen(x, y), y) << x << "," << y;
        }
    // The same request returns the same generated record; the package record stays natural.
    Resources::Entry* entry = Resources::Find(6, 0, 120, -1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->offset, 0u);
    EXPECT_EQ(Resources::Find(6, 0, 120, -1), entry);
    EXPECT_EQ(Resources::GetBitmap(6, 0, -1, -1).GetWidth(), 40);

    // Alpha is kept, narrowing works, and a source of fewer than ten columns repeats column 0.
    const wxImage alpha = Resources::GetBitmap(6, 1, 20, -1).ConvertToImage();
    ASSERT_TRUE(alpha.HasAlpha());
    EXPECT_EQ(alpha.GetAlpha(19, 0), 139);
    EXPECT_EQ(alpha.GetRed(19, 0), 39);
    EXPECT_EQ(alpha.GetRed(9, 0), 9);
    EXPECT_EQ(alpha.GetRed(10, 0), 30);
    const wxImage narrow = Resources::GetBitmap(6, 2, 12, -1).ConvertToImage();
    ASSERT_EQ(narrow.GetSize(), wxSize(12, 2));
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(narrow.GetRed(x, 1), 0) << x;
    // Without a package picture there is nothing to stretch.
    EXPECT_EQ(Resources::Find(6, 9, 120, -1), nullptr);
    EXPECT_EQ(Resources::Find(6, 0, 0, -1), nullptr);

    // Releasing the type keeps the package records unless all are asked for.
    Resources::ReleaseCached(6, false);
    EXPECT_EQ(IndexKeys().size(), 3u);
    EXPECT_EQ(Resources::GetBitmap(6, 0, -1, -1).GetWidth(), 40);
    Resources::ReleaseCached(6, true);
    EXPECT_TRUE(IndexKeys().empty());
}

TEST(Resources, DrawingsRenderAtTheDisplayScaleOnce)
{
    TempDir dir;
    DrawingHook hook;
    LoadPackage(dir, { { 3, 4, "1drawing" }, { 3, 5, "1other" } });
    SetDisplayScale(2.0);
    Resources::SetImageColour(0x80102030);
    const wxBitmap first = Resources::GetBitmap(3, 4, 16, 16);
    EXPECT_EQ(DrawingCalls::count, 1);
    EXPECT_EQ(DrawingCalls::markup, "1drawing");
    EXPECT_EQ(DrawingCalls::width, 32);
    EXPECT_EQ(DrawingCalls::height, 32);
    EXPECT_EQ(DrawingCalls::scale, 2.0);
    EXPECT_EQ(DrawingCalls::background, 0x80102030u);
    EXPECT_EQ(first.GetSize(), wxSize(32, 32));
    EXPECT_EQ(PixelOf(first, 5, 5), wxColour(0x10, 0x20, 0x30));
    // A later size gets the same bitmap until the type is released.
    EXPECT_EQ(Resources::GetBitmap(3, 4, 24, 24).GetSize(), wxSize(32, 32));
    EXPECT_EQ(DrawingCalls::count, 1);
    Resources::ReleaseCached(3, false);
    EXPECT_EQ(Resources::GetBitmap(3, 4, 24, 24).GetSize(), wxSize(48, 48));
    EXPECT_EQ(DrawingCalls::count, 2);
    // The natural size is the renderer's to find.
    SetDisplayScale(1.5);
    Resources::GetBitmap(3, 5, -1, -1);
    EXPECT_EQ(DrawingCalls::width, -1);
    EXPECT_EQ(DrawingCalls::scale, 1.5);

    // Without a renderer a drawing stays without an object and is tried again later.
    GetResourceHooks().RenderDrawing = nullptr;
    LoadPackage(dir, { { 3, 4, "1drawing" } });
    EXPECT_EQ(Resources::GetBitmap(3, 4, 16, 16).GetSize(), wxSize(1, 1));
    GetResourceHooks().RenderDrawing = &DrawingCalls::Render;
    SetDisplayScale(2.0);
    EXPECT_EQ(Resources::GetBitmap(3, 4, 16, 16).GetSize(), wxSize(32, 32));
}

TEST(Resources, StandardFonts)
{
    EXPECT_FALSE(Resources::GetFont(10).IsOk());
    EXPECT_FALSE(Resources::GetFont(0).IsOk());
    EXPECT_FALSE(Resources::GetFont(18).IsOk());
    const struct {
        int number, size;
        wxFontWeight weight;
    } cases[] = { { 1, 10, wxFONTWEIGHT_NORMAL }, { 4, 9, wxFONTWEIGHT_LIGHT }, { 7, 11, wxFONTWEIGHT_BOLD },
        { 11, 8, wxFONTWEIGHT_NORMAL }, { 13, 20, wxFONTWEIGHT_NORMAL }, { 15, 13, wxFONTWEIGHT_BOLD },
        { 17, 8, wxFONTWEIGHT_NORMAL } };
    for (const auto& c : cases) {
        const wxFont font = Resources::GetFont(c.number);
        ASSERT_TRUE(font.IsOk()) << c.number;
        EXPECT_EQ(font.GetPointSize(), c.size) << c.number;
        EXPECT_EQ(font.GetWeight(), c.weight) << c.number;
    }
    int offset = 0;
    Resources::GetFont(9, &offset);
    EXPECT_EQ(offset, 0);
    Resources::GetFont(8, &offset);
    EXPECT_EQ(offset, 2);

    // Font 3 asks for "Arial"; fontconfig sets Liberation Sans in its place, so its text has
    // Liberation Sans' width and not the default face's.
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    auto width = [&](const wxFont& font) {
        dc.SetFont(font);
        return dc.GetTextExtent("Quillstone Systems 0123456789").x;
    };
    const wxFont font3 = Resources::GetFont(3);
    EXPECT_EQ(font3.GetFaceName(), "Arial");
    EXPECT_EQ(width(font3), width(wxFont(wxFontInfo(12).FaceName("Liberation Sans"))));
    EXPECT_NE(width(font3), width(wxFont(wxFontInfo(12).FaceName("DejaVu Sans"))));
}
