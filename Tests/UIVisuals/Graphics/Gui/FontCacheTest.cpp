/*
 * Draws one fixed text with fonts from FontCache and with plain wxFont faces, compares the two
 * pixel for pixel, and checks which face a family list resolves to. TextPixels does the drawing
 * with whatever font its callable makes; CachePixels and FacePixels pass in the two kinds. The
 * cache is static state shared by the tests, so the fixture clears it after each one. The expected
 * faces have to be available on the machine.
 */
#include "Platform/PrivateFonts.h"
#include "UI/Visuals/Graphics/FontCache.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dir.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/wfstream.h>

#include <memory>
#include <string>

namespace {

const char* const kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The pixels of a text drawn with a font made by `make` for the context.
template <class Make> std::string TextPixels(Make make)
{
    wxBitmap bitmap(160, 32, 24);
    {
        // The inner scope destroys the graphics context and then the DC before the bitmap is read,
        // because a bitmap should not be converted while it is still selected into a DC.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        gc->SetFont(make(gc.get()));
        gc->DrawText("Hamburgefonts 0Ol", 2, 2);
    }
    const wxImage image = bitmap.ConvertToImage();
    // The length is passed explicitly because pixel data may hold zero bytes, which would
    // otherwise end the string early.
    return std::string(reinterpret_cast<const char*>(image.GetData()), size_t(160 * 32 * 3));
}

std::string CachePixels(const char* family, uint32_t flags = 0)
{
    // GetFont returns a pointer to an entry that the cache keeps, so the lambda hands back a copy.
    return TextPixels([&](wxGraphicsContext* gc) { return *FontCache::GetFont(gc, UString(family), flags, *wxBLACK, 16); });
}

std::string FacePixels(const char* face, int weight = 400)
{
    return TextPixels([&](wxGraphicsContext* gc) {
        // A width of 0 lets the font choose it; the pixel height of 16 matches the size
        // CachePixels asks for.
        wxFont font(wxFontInfo(wxSize(0, 16)).FaceName(face));
        font.SetNumericWeight(weight);
        return gc->CreateFont(font, *wxBLACK);
    });
}

class FontCacheTest : public ::testing::Test {
protected:
    void TearDown() override { FontCache::Clear(); }
};

TEST_F(FontCacheTest, FamiliesResolveAsTheCacheSays)
{
    // Names are tried from the left: "serif, Arial" stops at the first, "NoSuchFace, monospace"
    // goes on to the second. Generic names match in any case and with spaces around them. With no
    // match the result is Arial, or Times New Roman for a name such as "NoSuchTimesFace". In
    // "NoSuchFace,, serif" the empty entry keeps the search from reaching serif.
    const struct {
        const char* family;
        const char* face;
    } cases[] = {
        { "XamlAutoFontFamily", "Arial" },
        { "sans-serif", "Arial" },
        { "SERIF", "Times New Roman" },
        { "serif, Arial", "Times New Roman" },
        { "NoSuchFace, monospace", "Courier New" },
        { " courier ", "Courier New" },
        { "times", "Times New Roman" },
        { "dejavu sans", "dejavu sans" },
        { "NoSuchFace", "Arial" },
        { "NoSuchTimesFace", "Times New Roman" },
        { "NoSuchFace,, serif", "Arial" },
        // The alias is exact in case; in another case it is looked up as a face name.
        { "xamlautofontfamily", "Arial" },
    };
    for (const auto& c : cases) {
        // Each case starts with an empty cache, so the face name read below comes from its own
        // lookup.
        FontCache::Clear();
        TextPixels([&](wxGraphicsContext* gc) { return *FontCache::GetFont(gc, UString(c.family), 0, *wxBLACK, 16); });
        EXPECT_EQ(std::string(FontCache::GetLastFaceName().c_str()), c.face) << c.family;
    }
    // Text drawn through the cache is the expected face's.
    EXPECT_EQ(CachePixels("serif, Arial"), FacePixels("Times New Roman"));
    EXPECT_EQ(CachePixels("monospace"), FacePixels("Courier New"));
    EXPECT_EQ(CachePixels("NoSuchFace"), FacePixels("Arial"));
    // Backs up the equalities above, which would prove little if different faces drew the same
    // pixels.
    EXPECT_NE(CachePixels("serif"), CachePixels("sans-serif"));
}

TEST_F(FontCacheTest, EntriesAndTheMemo)
{
    wxBitmap bitmap(8, 8, 24);
    wxMemoryDC dc(bitmap);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    wxGraphicsFont* black = FontCache::GetFont(gc.get(), UString("serif"), 0, *wxBLACK, 12);
    EXPECT_EQ(FontCache::GetFont(gc.get(), UString("serif"), 0, *wxBLACK, 12), black);
    wxGraphicsFont* red = FontCache::GetFont(gc.get(), UString("serif"), 0, *wxRED, 12);
    EXPECT_NE(red, black);
    EXPECT_EQ(FontCache::GetFont(gc.get(), UString("serif"), 0, *wxBLACK, 12), black);
    FontCache::GetFont(gc.get(), UString("Serif"), 0, *wxBLACK, 12);
    FontCache::GetFont(gc.get(), UString("serif"), FontCache::kBold, *wxBLACK, 12);
    // The four entries are serif in black, serif in red, "Serif" and bold serif. The spelling of
    // the family is part of the key, and the repeated requests add nothing.
    EXPECT_EQ(FontCache::GetCount(), 4u);
}

TEST_F(FontCacheTest, RegisteredFontsAreFoundByTheirQuotedName)
{
    FontCache::RegisterResourceFont(UString("\"Icons\""), UString(kDejaVuBold), UString("normal"), UString("normal"));
    wxArrayString files;
    wxDir::GetAllFiles(PrivateFonts::GetFontFolder(), &files);
    // Registering puts one file into the private font folder; the count relies on the folder being
    // empty before.
    EXPECT_EQ(files.size(), 1u);
    // The registered file holds the bold face, so the comparison asks the plain family for weight
    // 700.
    const std::string bold = FacePixels("DejaVu Sans", 700);
    EXPECT_EQ(CachePixels("\"Icons\""), bold);
    EXPECT_EQ(std::string(FontCache::GetLastFaceName().c_str()), "DejaVu Sans Bold");
    EXPECT_EQ(CachePixels("Icons"), bold);
    // Registered with no flags: a bold request finds neither key and falls back.
    CachePixels("\"Icons\"", FontCache::kBold);
    EXPECT_EQ(std::string(FontCache::GetLastFaceName().c_str()), "Arial");

    // A missing file or data that is no font registers nothing.
    FontCache::RegisterResourceFont(UString("\"Gone\""), UString("/no/such/font.ttf"), UString("bold"), UString("italic"));
    auto* notAFont = new wxFileInputStream("/etc/hostname");
    EXPECT_FALSE(FontCache::RegisterFont(UString("\"Text\""), 0, notAFont));
    // After a refused registration the stream still belongs to the caller.
    delete notAFont;
    CachePixels("\"Text\"");
    EXPECT_EQ(std::string(FontCache::GetLastFaceName().c_str()), "Arial");
}

} // namespace
