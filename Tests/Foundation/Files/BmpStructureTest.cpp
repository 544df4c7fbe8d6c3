// The BMP structure check in front of the toolkit's decoder: sound BMPs of every kind it decodes
// pass and decode, every cut of them and every damaged header (the picture of no width the fuzzer
// found among them) is refused before the decoder sees it.
#include "Foundation/Files/BmpStructure.h"
#include "Foundation/Files/FileHelpers.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A BMP with a 40-byte header: bits a pixel, compression, the palette's entries and the pixel
// data as given.
Bytes Bmp(int width, int height, int bits, uint32_t compression, uint32_t colours, const Bytes& pixels)
{
    const uint32_t palette = bits <= 8 ? (colours ? colours : 1u << bits) : 0;
    Bytes b(54 + palette * 4 + (compression == 3 ? 12 : 0), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, uint32_t(b.size()));
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(width));
    Put32(b, 22, uint32_t(height));
    Put16(b, 26, 1);
    Put16(b, 28, uint32_t(bits));
    Put32(b, 30, compression);
    Put32(b, 46, colours);
    for (uint32_t i = 0; i < palette; ++i)
        b[54 + i * 4] = uint8_t(i * 40);
    if (compression == 3) {
        Put32(b, 54, 0xF800);
        Put32(b, 58, 0x07E0);
        Put32(b, 62, 0x001F);
    }
    b.insert(b.end(), pixels.begin(), pixels.end());
    Put32(b, 2, uint32_t(b.size()));
    return b;
}

// The bytes the fuzzer found: "BM", a 12-byte core header of width 0 and height 12.
const Bytes kFound = { 0x42, 0x4d, 0x00, 0x00, 0x00, 0x00, 0x00, 0x37, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x0c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x61, 0x00, 0x40, 0x00, 0x00, 0x06, 0x00,
    0x00, 0x00 };

} // namespace

TEST(BmpStructure, SoundPicturesPassAndDecode)
{
    wxImage saved(3, 2);
    saved.SetRGB(wxRect(0, 0, 3, 2), 200, 30, 10);
    struct Case {
        const char* name;
        Bytes bytes;
        wxSize size;
    };
    const Case sound[] = {
        { "24 bits", Bmp(3, 2, 24, 0, 0, Bytes(2 * 12, 7)), { 3, 2 } },
        { "24 bits top-down", Bmp(3, -2, 24, 0, 0, Bytes(2 * 12, 7)), { 3, 2 } },
        { "32 bits", Bmp(2, 2, 32, 0, 0, Bytes(16, 9)), { 2, 2 } },
        { "16 bits", Bmp(2, 1, 16, 0, 0, Bytes(4, 0x55)), { 2, 1 } },
        { "8 bits, a palette of 4", Bmp(3, 1, 8, 0, 4, { 0, 1, 2, 0 }), { 3, 1 } },
        { "1 bit", Bmp(9, 1, 1, 0, 0, Bytes(4, 0xAA)), { 9, 1 } },
        // Runs of 2 and 1, an absolute block of 3 (padded), end of line, end of bitmap.
        { "RLE8", Bmp(6, 2, 8, 1, 4, { 2, 1, 1, 2, 0, 3, 1, 2, 3, 0, 0, 0, 6, 3, 0, 1 }), { 6, 2 } },
        { "RLE4", Bmp(4, 1, 4, 2, 16, { 4, 0x12, 0, 1 }), { 4, 1 } },
    };
    for (const Case& c : sound) {
        EXPECT_TRUE(IsSoundBmp(c.bytes.data(), c.bytes.size())) << c.name;
        wxImage image;
        ASSERT_TRUE(LoadImageFromBytes(c.bytes.data(), c.bytes.size(), image)) << c.name;
        EXPECT_EQ(image.GetSize(), c.size) << c.name;
    }
}

TEST(BmpStructure, DamagedPicturesAreRefusedBeforeTheDecoder)
{
    const Bytes plain = Bmp(3, 2, 24, 0, 0, Bytes(2 * 12, 7));
    const auto changed = [](Bytes b, size_t at, uint32_t v, int width = 4) {
        if (width == 2)
            Put16(b, at, v);
        else
            Put32(b, at, v);
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case damaged[] = {
        { "found by the fuzzer: a core header of no width", kFound },
        { "no width", changed(plain, 18, 0) },
        { "no height", changed(plain, 22, 0) },
        { "negative width", changed(plain, 18, uint32_t(-3)) },
        { "wider than the toolkit reads", changed(plain, 18, 40000) },
        { "an unknown header size", changed(plain, 14, 44) },
        { "two planes", changed(plain, 26, 2, 2) },
        { "7 bits a pixel", changed(plain, 28, 7, 2) },
        { "RLE8 on 24 bits", changed(plain, 30, 1) },
        { "JPEG inside", changed(plain, 30, 4) },
        { "pixel data past the end", changed(plain, 10, 5000) },
        { "pixel data inside the header", changed(plain, 10, 20) },
        { "a row short", Bytes(plain.begin(), plain.end() - 12) },
        { "a palette larger than the bits allow", Bmp(3, 1, 8, 0, 300, { 0, 1, 2, 0 }) },
        { "a palette cut short",
            [] {
                Bytes b = Bmp(3, 1, 8, 0, 4, {});
                b.resize(60);
                return b;
            }() },
        { "RLE8 without its end", Bmp(6, 1, 8, 1, 4, { 2, 1, 0, 0 }) },
        { "RLE8 running past the row", Bmp(2, 1, 8, 1, 4, { 3, 1, 0, 1 }) },
        { "RLE8 below the last row", Bmp(2, 1, 8, 1, 4, { 0, 0, 2, 1, 0, 1 }) },
        { "RLE8 absolute block cut", Bmp(6, 1, 8, 1, 4, { 0, 6, 1, 2 }) },
        { "RLE8 delta past the picture", Bmp(2, 2, 8, 1, 4, { 0, 2, 0, 5, 0, 1 }) },
        { "RLE top-down", Bmp(6, -2, 8, 1, 4, { 0, 1 }) },
        { "a header cut short", Bytes(plain.begin(), plain.begin() + 30) },
    };
    for (const Case& c : damaged) {
        EXPECT_FALSE(IsSoundBmp(c.bytes.data(), c.bytes.size())) << c.name;
        wxImage refused;
        EXPECT_FALSE(LoadImageFromBytes(c.bytes.data(), c.bytes.size(), refused)) << c.name;
        EXPECT_FALSE(LoadImageFromBytes(c.bytes.data(), c.bytes.size(), refused, wxBITMAP_TYPE_BMP))
            << c.name;
    }
    // Every cut of a sound picture.
    for (size_t cut = 0; cut < plain.size(); ++cut)
        EXPECT_FALSE(IsSoundBmp(plain.data(), cut)) << cut;
}

// The fuzzer's second find: an RLE8 picture of 4 x 1 with a palette of 4 whose pixel offset points
// back into the palette. The toolkit's decoder reads on from the palette's end, and its walk of
// the codes there corrupted the heap.
const Bytes kFoundRle = {
    0x42, 0x4d, 0x42, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x37, 0x00, 0x00, 0x00, 0x28, 0x00,
    0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x01, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x39, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x04, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x61,
    0x60, 0x00, 0x4a, 0x58, 0x89, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x47, 0x49, 0xb8, 0xc7, 0x37, 0x61, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x23, 0x01, 0x00, 0x08,
    0x00, 0x01, 0x00, 0x24, 0x00, 0x0c, 0x00, 0x01, 0x00, 0x89, 0x00, 0x00, 0x00, 0xf7, 0x00, 0x1f,
    0x31,
};

TEST(BmpStructure, PalettePicturesDecodeHereToTheirColours)
{
    // Palette entry i is blue i * 40; "." is an index outside the palette (black).
    const auto blue = [](const char* indices) {
        Bytes rgb;
        for (const char* c = indices; *c; ++c)
            rgb.insert(rgb.end(), { 0, 0, uint8_t(*c == '.' ? 0 : (*c - '0') * 40) });
        return rgb;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        int width, height;
        const char* pixels; // top row first
    };
    const Case cases[] = {
        { "8 bits, two rows bottom-up", Bmp(3, 2, 8, 0, 4, { 1, 2, 3, 0, 0, 1, 2, 0 }), 3, 2, "012123" },
        { "8 bits top-down", Bmp(3, -2, 8, 0, 4, { 1, 2, 3, 0, 0, 1, 2, 0 }), 3, 2, "123012" },
        { "8 bits, an index past the palette", Bmp(2, 1, 8, 0, 4, { 3, 200, 0, 0 }), 2, 1, "3." },
        { "4 bits", Bmp(3, 1, 4, 0, 0, { 0x12, 0x30, 0, 0 }), 3, 1, "123" },
        { "1 bit", Bmp(9, 1, 1, 0, 0, { 0xA0, 0x80, 0, 0 }), 9, 1, "101000001" },
        // A run of 2, an absolute block of 3, end of line; the next row's delta skips a pixel.
        { "RLE8 with a delta", Bmp(5, 2, 8, 1, 4, { 2, 1, 0, 3, 3, 2, 1, 0, 0, 0, 0, 2, 1, 0, 1, 3, 0, 1 }), 5, 2,
            "03000"
            "11321" },
        { "RLE8, an index past the palette", Bmp(2, 1, 8, 1, 4, { 2, 9, 0, 1 }), 2, 1, ".." },
        { "RLE4 run and absolute block", Bmp(5, 1, 4, 2, 16, { 2, 0x12, 0, 3, 0x34, 0x50, 0, 1 }), 5, 1, "12345" },
        { "an offset back into the palette: read from its end",
            [] {
                Bytes b = Bmp(2, 1, 8, 0, 4, { 2, 3, 0, 0 });
                Put32(b, 10, 54 + 8);
                return b;
            }(),
            2, 1, "23" },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(IsIndexedBmp(c.bytes.data(), c.bytes.size())) << c.name;
        wxImage image;
        ASSERT_TRUE(LoadImageFromBytes(c.bytes.data(), c.bytes.size(), image)) << c.name;
        ASSERT_EQ(image.GetSize(), wxSize(c.width, c.height)) << c.name;
        const Bytes got(image.GetData(), image.GetData() + size_t(c.width) * size_t(c.height) * 3);
        EXPECT_EQ(got, blue(c.pixels)) << c.name;
    }
    // Deeper pictures are not decoded here.
    const Bytes deep = Bmp(3, 2, 24, 0, 0, Bytes(2 * 12, 7));
    EXPECT_FALSE(IsIndexedBmp(deep.data(), deep.size()));
    // The fuzzer's RLE picture is refused where the decoder would read it.
    EXPECT_FALSE(IsSoundBmp(kFoundRle.data(), kFoundRle.size()));
    wxImage refused;
    EXPECT_FALSE(LoadImageFromBytes(kFoundRle.data(), kFoundRle.size(), refused));
    std::vector<uint8_t> rgb(12, 0xEE);
    EXPECT_FALSE(DecodeIndexedBmp(kFoundRle.data(), kFoundRle.size(), rgb.data()));
    EXPECT_EQ(rgb, std::vector<uint8_t>(12, 0xEE));
}

TEST(BmpStructure, IconsAndCursorsReachNoDecoder)
{
    // An icon directory of one 1 x 1 BMP entry: no picture kind the program decodes.
    Bytes icon = { 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 22, 0, 0, 0 };
    wxImage image;
    EXPECT_FALSE(LoadImageFromBytes(icon.data(), icon.size(), image));
    icon[2] = 2; // a cursor
    EXPECT_FALSE(LoadImageFromBytes(icon.data(), icon.size(), image));
}
