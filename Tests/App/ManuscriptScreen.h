// Reading the manuscript pane from screenshots of the real program: the screen grabbed with
// ImageMagick, boxes of pixels of one colour, the band of the pane's rows (the light theme's
// block background), words read with tesseract, and two grabs compared over an area.
#pragma once

#include "ProgramRun.h"

#include <wx/image.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace ManuscriptScreen {

// The screen as a picture (kept where QS_SCREENSHOT_DIR names a folder).
inline wxImage Shot(ProgramRun& run, const std::string& name)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const std::string file = run.Folder().File(name + ".png");
    run.Tool("import -window root '" + file + "' 2>/dev/null");
    wxImage image(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
    if (const char* keep = getenv("QS_SCREENSHOT_DIR"); keep && image.IsOk())
        std::filesystem::copy_file(
            file, std::string(keep) + "/" + name + ".png", std::filesystem::copy_options::overwrite_existing);
    return image;
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
    void Add(int x, int y)
    {
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
        ++count;
    }
    bool Empty() const { return count == 0; }
};

inline bool Is(const wxImage& image, int x, int y, int r, int g, int b, int tolerance = 0)
{
    return std::abs(image.GetRed(x, y) - r) <= tolerance && std::abs(image.GetGreen(x, y) - g) <= tolerance
        && std::abs(image.GetBlue(x, y) - b) <= tolerance;
}

// The pixels of a colour inside a box (the whole image without one).
inline Box Find(const wxImage& image, int r, int g, int b, int tolerance, const Box* inside = nullptr)
{
    Box found;
    if (!image.IsOk())
        return found;
    const int x0 = inside ? std::max(0, inside->left) : 0, y0 = inside ? std::max(0, inside->top) : 0;
    const int x1 = inside ? std::min(image.GetWidth() - 1, inside->right) : image.GetWidth() - 1;
    const int y1 = inside ? std::min(image.GetHeight() - 1, inside->bottom) : image.GetHeight() - 1;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (Is(image, x, y, r, g, b, tolerance))
                found.Add(x, y);
    return found;
}

// The pane's rows: the lowest band of lines that are mostly the block background (250 grey),
// with the gaps of text and borders inside it, grown upwards over a white current block.
inline Box Rows(const wxImage& image)
{
    Box band;
    if (!image.IsOk())
        return band;
    auto count = [&](int y, bool white) {
        int n = 0;
        for (int x = 0; x < image.GetWidth(); ++x)
            n += Is(image, x, y, 250, 250, 250) || (white && Is(image, x, y, 255, 255, 255));
        return n;
    };
    int bottom = image.GetHeight() - 1;
    while (bottom >= 0 && count(bottom, false) <= 500)
        --bottom;
    if (bottom < 0)
        return band;
    int top = bottom, gap = 0;
    for (int y = bottom - 1; y >= 0 && gap < 40; --y) {
        if (count(y, false) > 500)
            top = y, gap = 0;
        else
            ++gap;
    }
    for (int y = top - 1, gapUp = 0; y >= 0 && gapUp < 3; --y) {
        if (count(y, true) > 500)
            top = y, gapUp = 0;
        else
            ++gapUp;
    }
    int left = image.GetWidth(), right = -1;
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (Is(image, x, y, 250, 250, 250))
                left = std::min(left, x), right = std::max(right, x), ++band.count;
    band.left = left, band.right = right, band.top = top, band.bottom = bottom;
    return band;
}

// The words tesseract reads in a part of a screenshot (scaled up), lower case, letters only.
inline std::vector<std::string> Ocr(
    ProgramRun& run, const wxImage& screen, const Box& box, const std::string& name, const char* mode = "")
{
    std::vector<std::string> words;
    const wxRect part(box.left, box.top, box.right - box.left + 1, box.bottom - box.top + 1);
    if (!screen.IsOk() || part.width <= 0 || part.height <= 0)
        return words;
    const wxImage cut = screen.GetSubImage(part);
    const std::string file = run.Folder().File(name + ".png");
    cut.Scale(cut.GetWidth() * 3, cut.GetHeight() * 3, wxIMAGE_QUALITY_BICUBIC).SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
    if (const char* keep = getenv("QS_SCREENSHOT_DIR"))
        std::filesystem::copy_file(file, std::string(keep) + "/" + name + ".png", std::filesystem::copy_options::overwrite_existing);
    std::istringstream text(run.Tool("tesseract '" + file + "' - " + mode + " 2>/dev/null"));
    std::string word;
    while (text >> word) {
        std::string clean;
        for (char c : word)
            if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'')
                clean += char(std::tolower(static_cast<unsigned char>(c)));
        if (!clean.empty())
            words.push_back(clean);
    }
    return words;
}

// A word tesseract read and where it lies on the screen.
struct ReadWord {
    std::string text; // as read, case and punctuation kept
    Box box;
};

// The words tesseract reads in a part of the screen, with their places (its TSV output, read
// from the part scaled up three times).
inline std::vector<ReadWord> OcrPlaces(ProgramRun& run, const wxImage& screen, const Box& box, const std::string& name)
{
    std::vector<ReadWord> words;
    const wxRect part(box.left, box.top, box.right - box.left + 1, box.bottom - box.top + 1);
    if (!screen.IsOk() || part.width <= 0 || part.height <= 0)
        return words;
    const wxImage cut = screen.GetSubImage(part);
    const std::string file = run.Folder().File(name + ".png");
    cut.Scale(cut.GetWidth() * 3, cut.GetHeight() * 3, wxIMAGE_QUALITY_BICUBIC).SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
    if (const char* keep = getenv("QS_SCREENSHOT_DIR"))
        std::filesystem::copy_file(file, std::string(keep) + "/" + name + ".png", std::filesystem::copy_options::overwrite_existing);
    std::istringstream tsv(run.Tool("tesseract '" + file + "' - tsv 2>/dev/null"));
    std::string line;
    std::getline(tsv, line); // the header
    while (std::getline(tsv, line)) {
        std::istringstream fields(line);
        std::vector<std::string> cells;
        std::string cell;
        while (std::getline(fields, cell, '\t'))
            cells.push_back(cell);
        if (cells.size() < 12 || cells[11].empty() || cells[0] != "5")
            continue;
        ReadWord word;
        word.text = cells[11];
        const int x = std::atoi(cells[6].c_str()) / 3, y = std::atoi(cells[7].c_str()) / 3;
        const int w = std::atoi(cells[8].c_str()) / 3, h = std::atoi(cells[9].c_str()) / 3;
        word.box.Add(box.left + x, box.top + y);
        word.box.Add(box.left + x + w, box.top + y + h);
        words.push_back(word);
    }
    return words;
}

// The first word read that starts with the text, or null.
inline const ReadWord* FindWord(const std::vector<ReadWord>& words, const std::string& prefix)
{
    for (const ReadWord& word : words)
        if (word.text.compare(0, prefix.size(), prefix) == 0)
            return &word;
    return nullptr;
}

// The same part of two grabs of the screen is the same.
inline bool SameArea(const wxImage& a, const wxImage& b, int x, int y, int width, int height)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return false;
    for (int row = std::max(0, y); row < std::min(a.GetHeight(), y + height); ++row) {
        const int from = std::max(0, x), to = std::min(a.GetWidth(), x + width);
        if (to > from
            && std::memcmp(a.GetData() + (size_t(row) * a.GetWidth() + from) * 3,
                   b.GetData() + (size_t(row) * b.GetWidth() + from) * 3, size_t(to - from) * 3)
                != 0)
            return false;
    }
    return true;
}

} // namespace ManuscriptScreen
