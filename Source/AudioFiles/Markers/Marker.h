// Marker: a named time point of the session timeline (a plain marker, a chapter with an optional
// image and link, a RAD marker, or a tag marker set by the cart-marker commands), and the cue
// point of an audio file, which is a marker of the type "CuePoint". The name is the element
// property "Name"; "URL" and "Title" mirror the link while it is set; "MapsURL" and "WikiURL"
// are plain properties carried through the session file.
#pragma once

#include "ObjectModel/Elements/Element.h"

#include <wx/gdicmn.h>

#include <cstdint>
#include <vector>

class wxBitmap;
class wxImage;

class Marker : public N::Element {
public:
    // A list of markers holding one reference per marker.
    using List = std::vector<Marker*>;

    // Flag bits. Bit 1 is an older form of the chapter bit: it is written as a chapter.
    static constexpr uint32_t kChapter = 1;
    static constexpr uint32_t kChapterOld = 2;
    static constexpr uint32_t kRAD = 4;

    // A marker of the given type ("Marker" when null) with "Name" set to the name.
    Marker(int time, const UString& name, int id, const N::PropertyType* type = nullptr);
    ~Marker() override;
    // Copies the name, the link, the crop offset, the zoom and the image path; the time, the id
    // and the flags stay. The loaded image follows the copied path (see Marker.cpp).
    Marker& operator=(const Marker& other);

    int GetTime() const { return m_time; }
    void SetTime(int time) { m_time = time; }
    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    bool IsChapter() const { return (m_flags & kChapter) != 0; }

    UString GetName() const;
    void SetName(const UString& name);
    // True when the name is a tag name (IsMarkerTag).
    bool IsTag() const;

    // The link of a chapter; "URL" and "Title" are set to them, or removed when empty.
    void SetLink(const UString& url, const UString& title);
    const UString& GetURL() const { return m_url; }
    const UString& GetTitle() const { return m_title; }

    // The chapter image's file ("-" for an image held only in memory, empty for none).
    const UString& GetImagePath() const { return m_imagePath; }
    // A new image file: the loaded image goes, crop offset, zoom and rotation are reset.
    void SetImage(const UString& path);
    // An image without a file (path "-"); the marker owns the image from now on. Offset, zoom
    // and rotation are reset.
    void SetImageData(wxImage* image);
    // The image now lies in another file (it was written or copied there); the loaded image,
    // offset, zoom and rotation stay.
    void SetImageFile(const UString& path) { m_imagePath = path; }
    // Degrees, changed in steps of 90; a loaded image is turned with it.
    int GetImageRotation() const { return m_rotation; }
    void SetImageRotation(int degrees);
    // Where drawing crops the image from, in image pixels, and its scale factor.
    wxPoint GetImageOffset() const { return m_offset; }
    void SetImageOffset(const wxPoint& offset) { m_offset = offset; }
    float GetImageZoom() const { return m_zoom; }
    void SetImageZoom(float zoom) { m_zoom = zoom; }
    // The chapter image, loaded from its file (and turned by the rotation) on first use; null
    // when there is none or it cannot be read. The marker keeps it.
    wxImage* GetImage();
    // Draws the chapter image cropped and zoomed into a box |box| high and aspect times as wide
    // (a negative box allows enlarging); false without an image.
    bool DrawImage(wxBitmap& bitmap, int box, double aspect);

private:
    int32_t m_time;
    int32_t m_id;
    uint32_t m_flags = 0;
    UString m_imagePath;
    UString m_url;
    UString m_title;
    wxPoint m_offset { 0, 0 };
    float m_zoom = 1.0f;
    int32_t m_rotation = 0;
    wxImage* m_image = nullptr;
};

// A tag name is 3 or 4 bytes long and begins with "SEG", "AUD", "INT", "OUT", "SEC", "TER" or
// "MRK": the cart and scot timer names that audio files carry as cue points.
bool IsMarkerTag(const UString& name);

// The sort orders of marker lists: by id (1 when the first id is greater, else -1) and by time
// (-1, 0 or 1). Chapter views sort copies of a list by time.
int CompareMarkersById(const Marker* a, const Marker* b);
int CompareMarkersByTime(const Marker* a, const Marker* b);

// The property names markers use besides "Name".
namespace MarkerNames {
const UString& MapsURL();
const UString& WikiURL();
const UString& Image();
const UString& URL();
const UString& Title();
} // namespace MarkerNames

// "Marker" and "CuePoint" (both based on "Element"); an instance made by type has time -1,
// id -1 and no name.
N::PropertyType* GetMarkerType();
N::PropertyType* GetCuePointType();
