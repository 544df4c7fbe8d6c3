#include "Foundation/Files/Resources.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Files/PackageStream.h"
#include "Foundation/Files/ResourceFile.h"
#include "Foundation/Text/TimeText.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>

namespace {

uint32_t s_imageColour = 0;

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool IsJpegType(int type) { return type == 0 || type == 1 || type == 60; }

// Passes every pixel's colour through the filter; the image's own alpha stays.
void FilterPixels(wxImage& image, ResourceHooks::ColorFilterFunction filter)
{
    unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    const size_t pixels = size_t(image.GetWidth()) * size_t(image.GetHeight());
    for (size_t i = 0; i < pixels; ++i, rgb += 3) {
        const uint32_t a = alpha ? alpha[i] : 255;
        const uint32_t mapped = filter(a << 24 | uint32_t(rgb[2]) << 16 | uint32_t(rgb[1]) << 8 | rgb[0]);
        rgb[0] = uint8_t(mapped);
        rgb[1] = uint8_t(mapped >> 8);
        rgb[2] = uint8_t(mapped >> 16);
    }
}

} // namespace

ResourceHooks& GetResourceHooks()
{
    static ResourceHooks hooks;
    return hooks;
}

Resources& Resources::Get()
{
    static Resources* instance = [] {
        auto* resources = new Resources;
        resources->Load(GetResourcesFolder() + "/Quillstone.res");
        return resources;
    }();
    return *instance;
}

void Resources::LoadFrom(const wxString& path) { Get().Load(path); }

Resources::~Resources() { Clear(); }

void Resources::Clear()
{
    for (auto& entry : m_index)
        delete entry->object;
    m_index.clear();
    if (m_file.IsOpened())
        m_file.Close();
}

void Resources::Load(const wxString& path)
{
    Clear();
    const char* warning = "Could not load resources. Please reinstall Quillstone";
    if (!wxFileName::FileExists(path)) {
        wxLogWarning(warning);
        return;
    }
    {
        wxLogNull quiet;
        m_file.Open(path, "rb");
    }
    uint8_t header[8];
    if (!m_file.IsOpened() || m_file.Read(header, 4) < 2 || header[0] != 'Q' || header[1] != 'S') {
        wxLogWarning(warning);
        if (m_file.IsOpened())
            m_file.Close();
        return;
    }
    const wxFileOffset fileLength = m_file.Length();
    const uint64_t length = fileLength > 0 ? uint64_t(fileLength) : 0;
    // The walk is 64-bit, so no length can wrap an offset; an entry whose header or data runs
    // past the end of the file ends the index there.
    uint64_t offset = 4;
    while (offset < length) {
        if (length - offset < 8 || offset + 8 > UINT32_MAX || !m_file.Seek(wxFileOffset(offset))
            || m_file.Read(header, 8) != 8)
            break;
        const uint64_t dataLength = Le32(header);
        if (dataLength > length - offset - 8)
            break;
        auto entry = std::make_unique<Entry>();
        entry->type = Le16(header + 4);
        entry->id = Le16(header + 6);
        entry->offset = uint32_t(offset + 8);
        entry->length = uint32_t(dataLength);
        m_index.push_back(std::move(entry));
        offset += 8 + dataLength;
    }
}

Resources::Entry* Resources::FindEntry(int type, int id, int width, int height)
{
    for (auto& entry : m_index)
        if (entry->type == type && entry->id == id
            && ((entry->width == width && entry->height == height)
                || (entry->width == -1 && entry->height == -1 && height >= 1)))
            return entry.get();
    return nullptr;
}

Resources::Entry* Resources::Find(int type, int id, int width, int height)
{
    Resources& self = Get();
    if (Entry* entry = self.FindEntry(type, id, width, height)) {
        if (entry->object)
            return entry;
        if (type == 18)
            return self.RenderMeterScale(type, id, width, height);
        self.LoadObject(*entry, width, height);
        return entry;
    }
    if ((type == 30 && height >= 1) || ((type == 18 || type == 68) && width >= 1))
        return self.RenderMeterScale(type, id, width, height);
    if (width > 0 || height >= 2)
        return self.MakeStretched(type, id, width, height);
    return nullptr;
}

void Resources::LoadObject(Entry& entry, int width, int height)
{
    if (!m_file.IsOpened() || entry.offset == 0 || entry.length == 0)
        return;
    PackageStream stream(&m_file, entry.offset, entry.length);
    const int first = stream.Peek();
    if (stream.LastRead() != 1)
        return;
    if (first == '1') {
        // A drawing: rendered by the visual tree at the requested size times the display
        // scale; without a renderer it stays without an object and is tried again next time.
        ResourceHooks& hooks = GetResourceHooks();
        if (!hooks.RenderDrawing)
            return;
        const double scale = GetDisplayScale();
        const int pixelWidth = width == -1 ? -1 : int(width * scale);
        const int pixelHeight = width == -1 ? -1 : int(height * scale);
        CLocaleScope numbers;
        entry.object = hooks.RenderDrawing(stream, pixelWidth, pixelHeight, scale, s_imageColour);
        if (entry.object && !entry.object->IsOk()) {
            delete entry.object;
            entry.object = nullptr;
        }
        return;
    }
    std::vector<uint8_t> bytes(entry.length);
    if (stream.Read(bytes.data(), bytes.size()).LastRead() != bytes.size())
        return;
    const bool jpeg = IsJpegType(entry.type);
    wxImage image;
    if (!LoadImageFromBytes(bytes.data(), bytes.size(), image, jpeg ? wxBITMAP_TYPE_JPEG : wxBITMAP_TYPE_PNG))
        return;
    const double interfaceScale = GetInterfaceScale();
    if (height > 0 && interfaceScale != 1.0) {
        const int w = int(image.GetWidth() * interfaceScale), h = int(image.GetHeight() * interfaceScale);
        if (w < 1 || h < 1)
            return;
        image.Rescale(w, h, wxIMAGE_QUALITY_HIGH);
    }
    if (!jpeg)
        if (ResourceHooks::ColorFilterFunction filter
            = GetResourceHooks().GetColorFilter ? GetResourceHooks().GetColorFilter() : nullptr)
            FilterPixels(image, filter);
    auto* bitmap = new wxBitmap(image);
    if (!bitmap->IsOk()) {
        delete bitmap;
        return;
    }
    entry.object = bitmap;
}

Resources::Entry* Resources::AddGenerated(int type, int id, int width, int height, wxBitmap* bitmap)
{
    // A record of the same size whose object was released is filled again rather than
    // shadowed by a new one.
    for (auto& entry : m_index)
        if (entry->type == type && entry->id == id && entry->width == width && entry->height == height
            && entry->offset == 0) {
            delete entry->object;
            entry->object = bitmap;
            return entry.get();
        }
    auto entry = std::make_unique<Entry>();
    entry->type = type;
    entry->id = id;
    entry->width = width;
    entry->height = height;
    entry->object = bitmap;
    m_index.push_back(std::move(entry));
    return m_index.back().get();
}

Resources::Entry* Resources::MakeStretched(int type, int id, int width, int height)
{
    if (width <= 0)
        return nullptr;
    Entry* source = FindEntry(type, id, -1, -1);
    if (source && !source->object)
        LoadObject(*source, -1, -1);
    if (!source || !source->object || !source->object->IsOk())
        return nullptr;
    wxImage image = source->object->ConvertToImage();
    int w = width;
    const double interfaceScale = GetInterfaceScale();
    if (interfaceScale != 1.0) {
        const int sw = int(image.GetWidth() * interfaceScale), sh = int(image.GetHeight() * interfaceScale);
        if (sw < 1 || sh < 1)
            return nullptr;
        image.Rescale(sw, sh, wxIMAGE_QUALITY_HIGH);
        w = int(w * interfaceScale);
        if (w < 1)
            return nullptr;
    }
    const int s = image.GetWidth(), rows = image.GetHeight();
    const bool alpha = image.HasAlpha();
    // The edges keep L columns each and the middle repeats column L; a source narrower than ten
    // pixels keeps no edge and repeats its first column.
    const int edge = std::max(0, std::min(w / 2, s / 2 - 5));
    const int repeat = std::min(edge, s - 1);
    wxImage stretched(w, rows, false);
    if (alpha)
        stretched.InitAlpha();
    const unsigned char* from = image.GetData();
    const unsigned char* fromAlpha = alpha ? image.GetAlpha() : nullptr;
    unsigned char* to = stretched.GetData();
    unsigned char* toAlpha = alpha ? stretched.GetAlpha() : nullptr;
    for (int y = 0; y < rows; ++y) {
        const size_t rowFrom = size_t(y) * size_t(s), rowTo = size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            const int column = x < edge ? x : x >= w - edge ? s - (w - x) : repeat;
            const size_t a = rowFrom + size_t(column), b = rowTo + size_t(x);
            std::copy_n(from + a * 3, 3, to + b * 3);
            if (alpha)
                toAlpha[b] = fromAlpha[a];
        }
    }
    auto* bitmap = new wxBitmap(stretched, alpha ? 32 : 24);
    if (!bitmap->IsOk()) {
        delete bitmap;
        return nullptr;
    }
    return AddGenerated(type, id, width, height, bitmap);
}

wxBitmap Resources::GetBitmap(int type, int id, int width, int height)
{
    wxBitmap bitmap(1, 1, 24);
    if (type != 0)
        if (Entry* entry = Find(type, id, width, height); entry && entry->object && entry->object->IsOk())
            bitmap = *entry->object;
    return bitmap;
}

void Resources::ReleaseCached(int type, bool all)
{
    auto& index = Get().m_index;
    for (auto& entry : index)
        if (entry->type == type) {
            delete entry->object;
            entry->object = nullptr;
        }
    index.erase(std::remove_if(index.begin(), index.end(),
                    [&](const std::unique_ptr<Entry>& entry) {
                        return entry->type == type && (all || entry->offset == 0);
                    }),
        index.end());
}

void Resources::SetImageColour(uint32_t argb) { s_imageColour = argb; }

uint32_t Resources::GetImageColour() { return s_imageColour; }

wxFont Resources::GetFont(int number, int* offset)
{
    struct Row {
        int size;
        wxFontFamily family;
        wxFontWeight weight;
        const char* face;
    };
    static const Row rows[17] = {
        { 10, wxFONTFAMILY_DEFAULT, wxFONTWEIGHT_NORMAL, "Lucida Grande" },
        { 10, wxFONTFAMILY_DEFAULT, wxFONTWEIGHT_NORMAL, "" },
        { 12, wxFONTFAMILY_DEFAULT, wxFONTWEIGHT_NORMAL, "Arial" },
        { 9, wxFONTFAMILY_DEFAULT, wxFONTWEIGHT_LIGHT, "" },
        { 12, wxFONTFAMILY_DEFAULT, wxFONTWEIGHT_NORMAL, "Helvetica Neue" },
        { 12, wxFONTFAMILY_SWISS, wxFONTWEIGHT_LIGHT, "" },
        { 11, wxFONTFAMILY_SWISS, wxFONTWEIGHT_BOLD, "" },
        { 11, wxFONTFAMILY_SWISS, wxFONTWEIGHT_LIGHT, "" },
        { 11, wxFONTFAMILY_SWISS, wxFONTWEIGHT_LIGHT, "" },
        { 0, wxFONTFAMILY_DEFAULT, wxFONTWEIGHT_NORMAL, nullptr }, // 10: none
        { 8, wxFONTFAMILY_SWISS, wxFONTWEIGHT_NORMAL, "" },
        { 10, wxFONTFAMILY_DEFAULT, wxFONTWEIGHT_NORMAL, "" },
        { 20, wxFONTFAMILY_DEFAULT, wxFONTWEIGHT_NORMAL, "" },
        { 16, wxFONTFAMILY_DEFAULT, wxFONTWEIGHT_NORMAL, "" },
        { 13, wxFONTFAMILY_DEFAULT, wxFONTWEIGHT_BOLD, "" },
        { 10, wxFONTFAMILY_DEFAULT, wxFONTWEIGHT_NORMAL, "" },
        { 8, wxFONTFAMILY_DEFAULT, wxFONTWEIGHT_NORMAL, "" },
    };
    if (number < 1 || number > 17 || !rows[number - 1].face)
        return wxFont();
    if (number == 8 && offset)
        *offset = 2;
    const Row& row = rows[number - 1];
    return wxFont(row.size, row.family, wxFONTSTYLE_NORMAL, row.weight, false, row.face);
}
