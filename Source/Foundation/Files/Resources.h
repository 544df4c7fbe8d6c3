// Resources: the program's packed artwork, "Quillstone.res" in the resources folder. The package
// is "QS", two reserved bytes and then entries one after another (u32 data length, u16 type,
// u16 id, little-endian, then the data). Loading only indexes the entries; an entry becomes a
// bitmap on first use: binary markup (first byte "1") is rendered by the visual tree through
// ResourceHooks, anything else is decoded as JPEG (types 0, 1 and 60) or PNG. The same index
// caches the bitmaps the program makes itself: level-meter scales (types 18, 30 and 68) and
// horizontally stretched variants of package images. It also hands out the standard fonts.
//
// It lives in Foundation because the audio files, the prompts and the effects all draw from it;
// what it needs of the visual tree it reaches through ResourceHooks. UI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/ffile.h>
#include <wx/font.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>

class wxInputStream;

// What the resource package needs of the visual tree, which fills it when it starts.
struct ResourceHooks {
    // Renders a drawing entry (binary markup, positioned at its first byte) into a new bitmap
    // that the caller owns, or null when it cannot: at pixelWidth x pixelHeight, or, when
    // pixelWidth is -1, at the drawing's natural size times scale (truncated). The bitmap's scale
    // factor is scale. A background colour (ARGB) whose alpha is not 0 fills the picture first.
    wxBitmap* (*RenderDrawing)(
        wxInputStream& stream, int pixelWidth, int pixelHeight, double scale, uint32_t background)
        = nullptr;
    // The colour filter a view has installed while it paints (alpha in bits 24-31, blue 16-23,
    // green 8-15, red 0-7, both ways), or null. PNG entries decoded while one is installed pass
    // their pixels through it, keeping their own alpha.
    using ColorFilterFunction = uint32_t (*)(uint32_t);
    ColorFilterFunction (*GetColorFilter)() = nullptr;
};
ResourceHooks& GetResourceHooks();

class Resources {
public:
    // One record of the index: a package entry (width and height -1, its data in the file) or a
    // bitmap made by the program (width and height as requested, no data).
    struct Entry {
        int type = 0;
        int id = 0;
        int width = -1;
        int height = -1;
        uint32_t offset = 0; // the file offset of the entry's data; 0 for a generated entry
        uint32_t length = 0; // the entry's data length
        wxBitmap* object = nullptr; // owned; null until first use, or while decoding fails
    };

    // The process's instance; the package of the resources folder is loaded on the first call.
    static Resources& Get();
    // Replaces the package with the one at the path (every cached and generated bitmap goes).
    // Used by tests and tools; the program itself always reads the resources folder's.
    static void LoadFrom(const wxString& path);

    // The bitmap of (type, id) at a size: -1 x -1 for the natural size, a width with height -1
    // for a horizontally stretched variant. Never invalid: a 1 x 1 bitmap when there is none.
    static wxBitmap GetBitmap(int type, int id, int width, int height);
    // The index record for the request, its object loaded or generated (still null when the
    // data does not decode); null when there is nothing to return.
    static Entry* Find(int type, int id, int width, int height);
    // Frees the objects of every record of the type and removes its generated records, or every
    // record of the type when all is true.
    static void ReleaseCached(int type, bool all);
    // The colour (ARGB) that drawings get as their background; alpha 0 for none.
    static void SetImageColour(uint32_t argb);
    static uint32_t GetImageColour();
    // The standard interface font of a number from 1 to 17 (10 and others give a null font);
    // number 8 writes its vertical text offset (2 pixels) to offset.
    static wxFont GetFont(int number, int* offset = nullptr);

    // Renders the unlit track (id) and the lit bar (id + 1) of a level meter W x H pixels large
    // on the current meter scale, records both under that size and returns the one for id.
    // Types 18, 30 and 68; a horizontal meter 39 or more high draws on the display panel.
    Entry* RenderMeterScale(int type, int id, int width, int height);

    ~Resources();
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    // The records in index order (tests, the contact sheet).
    const std::vector<std::unique_ptr<Entry>>& GetIndex() const { return m_index; }

private:
    Resources() = default;
    // Indexes the package at the path; logs the one warning when it is missing or not a package.
    void Load(const wxString& path);
    void Clear();
    Entry* FindEntry(int type, int id, int width, int height);
    void LoadObject(Entry& entry, int width, int height);
    Entry* MakeStretched(int type, int id, int width, int height);
    Entry* AddGenerated(int type, int id, int width, int height, wxBitmap* bitmap);

    wxFFile m_file;
    std::vector<std::unique_ptr<Entry>> m_index;
};
