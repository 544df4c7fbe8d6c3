// The build's own resource package against the manifest it was packed from: one entry per
// manifest line, in order, each decoding through Resources at the manifest's size. The test
// writes a contact sheet of every entry on a dark and a light background,
// "ResourcesContactSheet.png" in its working folder, for a reviewer to look at.
#include "Foundation/Files/ResourceFile.h"
#include "Foundation/Files/Resources.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ManifestLine {
    int line, type, id, width, height;
    std::string source;
};

// The manifest's entries (none when there is no manifest yet).
std::vector<ManifestLine> ReadManifest(const std::string& path)
{
    std::vector<ManifestLine> lines;
    std::ifstream in(path);
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        const size_t first = text.find_first_not_of(" \t\r");
        if (first == std::string::npos || text[first] == '#')
            continue;
        std::istringstream fields(text);
        ManifestLine line { number, -1, -1, 0, 0, {} };
        std::string size;
        fields >> line.type >> line.id >> line.source >> size;
        const size_t x = size.find('x');
        if (x != std::string::npos) {
            line.width = atoi(size.c_str());
            line.height = atoi(size.c_str() + x + 1);
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST(ContactSheet, EveryManifestEntryDecodesAtItsSize)
{
    const char* source = getenv("QS_SOURCE_DIR");
    const char* resources = getenv("QUILLSTONE_RESOURCES");
    ASSERT_TRUE(source && resources) << "run by ctest, which names the source and resources folders";
    const std::vector<ManifestLine> manifest = ReadManifest(std::string(source) + "/Resources/Resources.txt");
    Resources::LoadFrom(GetResourcesFolder() + "/Quillstone.res");
    const auto& index = Resources::Get().GetIndex();
    ASSERT_EQ(index.size(), manifest.size()) << "the package is older or newer than the manifest";

    constexpr int kCell = 140, kColumns = 8;
    const int rows = int((manifest.size() + kColumns - 1) / kColumns);
    wxBitmap sheet(std::max(1, kColumns * kCell * 2), std::max(1, rows * kCell));
    wxMemoryDC dc(sheet);
    dc.SetBackground(wxBrush(wxColour(128, 128, 128)));
    dc.Clear();
    dc.SetFont(wxFont(wxFontInfo(8).FaceName("DejaVu Sans")));
    for (size_t i = 0; i < manifest.size(); ++i) {
        const ManifestLine& line = manifest[i];
        const std::string where = "line " + std::to_string(line.line) + " (" + line.source + ")";
        EXPECT_EQ(index[i]->type, line.type) << where;
        EXPECT_EQ(index[i]->id, line.id) << where;
        Resources::Entry* entry = Resources::Find(line.type, line.id, -1, -1);
        ASSERT_NE(entry, nullptr) << where;
        ASSERT_NE(entry->object, nullptr) << where << " does not decode";
        EXPECT_EQ(entry->object->GetSize(), wxSize(line.width, line.height)) << where;

        // Each entry, scaled to fit its cell, on dark (left half) and light (right half).
        wxImage picture = entry->object->ConvertToImage();
        const double fit
            = std::min(1.0, double(kCell - 24) / std::max(picture.GetWidth(), picture.GetHeight()));
        if (fit < 1.0)
            picture.Rescale(std::max(1, int(picture.GetWidth() * fit)),
                std::max(1, int(picture.GetHeight() * fit)), wxIMAGE_QUALITY_HIGH);
        const int column = int(i % kColumns), row = int(i / kColumns);
        for (int half = 0; half < 2; ++half) {
            wxRect cell((half * kColumns + column) * kCell, row * kCell, kCell, kCell);
            dc.SetBrush(wxBrush(half == 0 ? wxColour(38, 38, 38) : wxColour(236, 236, 236)));
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(cell.Deflate(1));
            dc.DrawBitmap(wxBitmap(picture), cell.x + (kCell - picture.GetWidth()) / 2, cell.y + 4, true);
            dc.SetTextForeground(half == 0 ? *wxWHITE : *wxBLACK);
            dc.DrawText(wxString::Format("%d/%d %dx%d", line.type, line.id, line.width, line.height),
                cell.x + 4, cell.y + kCell - 16);
        }
    }
    dc.SelectObject(wxNullBitmap);
    const std::string out = (std::filesystem::current_path() / "ResourcesContactSheet.png").string();
    EXPECT_TRUE(sheet.SaveFile(wxString::FromUTF8(out), wxBITMAP_TYPE_PNG));
    printf("contact sheet of %zu entries: %s\n", manifest.size(), out.c_str());
}
