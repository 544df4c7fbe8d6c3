// MP4 tags: the session's metadata as iTunes-style ilst items, its cover and its chapter markers
// as QuickTime chapter tracks, written into a finished MP4 file (WriteMP4Tags), and read back
// from MP4 files that the pool imports (MP4File::ReadTags, ReadMP4Tags).
//
// An export runs off the UI thread, so what it writes comes from an MP4TagSource that the UI
// thread fills before the export starts: plain copies of the metadata values, the chapter
// markers with their images already rendered, and the cover already brought to size. The
// "LongLat" that the writer computes goes back to the session's metadata through the Dispatcher.
#pragma once

#include "Foundation/Text/UString.h"
#include "ObjectModel/Values/Property.h"

#include <cstdint>
#include <memory>
#include <vector>

class Markers;
class wxImage;
namespace N {
class Element;
}

// What the reader needs of the session; filled at start-up, by tests with fakes. Without a hook
// its step is left out.
struct MP4TagHooks {
    // Makes the picture the current session's cover (on the UI thread).
    void (*SetSessionImage)(const wxImage& image) = nullptr;
};
MP4TagHooks& GetMP4TagHooks();

struct MP4TagSource {
    struct Chapter {
        int32_t time = 0;
        UString name;
        UString url;
        UString linkTitle;
        std::shared_ptr<const wxImage> image; // rendered at the chapter size, or null
    };

    // Copies what the writer reads of the session (on the UI thread). sessionMetaData is the
    // session's element (kept to receive "LongLat"); markers the session's list; cover the
    // session's cover (null or invalid for none); fallbackImage the image chapters without one
    // get when no cover is there (null for none).
    static std::unique_ptr<MP4TagSource> Collect(N::Element* sessionMetaData, const Markers* markers,
        const wxImage* cover, int32_t lengthMs, const wxImage* fallbackImage);

    // Session metadata values by key.
    UString GetText(const char* key) const;
    std::vector<std::pair<UString, UString>> texts;
    double longitude = 0;
    double latitude = 0;
    int32_t length = 0;
    bool hiRes = false;
    // Chapter markers below the length, by time.
    std::vector<Chapter> chapters;
    // The image of chapters without one, when any chapter has an image.
    std::shared_ptr<const wxImage> defaultImage;
    // The cover at most 320 pixels, or null.
    std::shared_ptr<const wxImage> cover;
    N::Ref<N::Element> sessionMetaData;
};

// Writes the items and, with chapters, the chapter tracks into the MP4 file at path. metadata is
// the export's own element ("Name" and "Track" come first); the rest comes from source. True.
bool WriteMP4Tags(const UString& path, const MP4TagSource& source, const N::Element* metadata, bool withChapters);

// The registry's tag reader: the items as metadata (a new reference or null) and the duration.
N::Element* ReadMP4Tags(const UString& path, int* durationMs);
