// Writes resource packages for tests: "QS", two zero bytes, then each entry's length, type and
// id (little-endian) and its data.
#pragma once

#include <wx/image.h>
#include <wx/mstream.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace TestPackage {

struct Item {
    int type;
    int id;
    std::string data;
};

inline std::string EntryBytes(int type, int id, const std::string& data)
{
    std::string bytes;
    const uint32_t n = uint32_t(data.size());
    for (int shift : { 0, 8, 16, 24 })
        bytes += char((n >> shift) & 0xFF);
    bytes += char(type & 0xFF);
    bytes += char((type >> 8) & 0xFF);
    bytes += char(id & 0xFF);
    bytes += char((id >> 8) & 0xFF);
    return bytes + data;
}

inline void Write(
    const std::string& path, const std::vector<Item>& items, const std::string& tail = std::string())
{
    std::ofstream out(path, std::ios::binary);
    out.write("QS\0\0", 4);
    for (const Item& item : items) {
        const std::string bytes = EntryBytes(item.type, item.id, item.data);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    out.write(tail.data(), std::streamsize(tail.size()));
}

// The image encoded as PNG or JPEG.
inline std::string Encode(const wxImage& image, wxBitmapType type = wxBITMAP_TYPE_PNG)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
    wxMemoryOutputStream out;
    image.SaveFile(out, type);
    std::string bytes(out.GetLength(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

inline wxImage Solid(int width, int height, uint8_t red, uint8_t green, uint8_t blue)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), red, green, blue);
    return image;
}

// A picture whose column x has the colour (x, y, 7) at row y, so every copied pixel shows
// where it came from.
inline wxImage Numbered(int width, int height, bool alpha = false)
{
    wxImage image(width, height);
    if (alpha)
        image.InitAlpha();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            image.SetRGB(x, y, uint8_t(x), uint8_t(y), 7);
            if (alpha)
                image.SetAlpha(x, y, uint8_t(100 + x));
        }
    return image;
}

} // namespace TestPackage
