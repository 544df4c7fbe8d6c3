/*
 * Implements a named time point that may carry a link and a picture. Name and link live in element
 * properties, the link also in plain fields, so both are changed through their setters. The
 * picture is loaded from its path on the first GetImage and then owned by the marker; rotation is
 * stored as degrees and applied to the pixels, either at loading or when it changes. The two
 * element types differ only in name and are created once.
 */
#include "AudioFiles/Markers/Marker.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/FileHelpers.h"

#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

#include <cstring>

namespace {

class MarkerTypeImpl : public N::ElementTypeImpl {
public:
    MarkerTypeImpl(const UString& name, const N::PropertyType* base)
        : ElementTypeImpl(name, base)
    {
    }
    N::Property* CreateInstance() const override { return new Marker(-1, UString(), -1, this); }
};

class CuePointTypeImpl : public N::ElementTypeImpl {
public:
    CuePointTypeImpl(const UString& name, const N::PropertyType* base)
        : ElementTypeImpl(name, base)
    {
    }
    N::Property* CreateInstance() const override { return new Marker(-1, UString(), -1, this); }
};

struct Names {
    UString mapsURL { "MapsURL" }, wikiURL { "WikiURL" }, image { "Image" }, url { "URL" }, title { "Title" };
};

// Made once and never destroyed: markers released by static destructors still use the names.
const Names& GetNames()
{
    static const Names* names = new Names();
    return *names;
}

// An angle brought into (-180, 180].
int NormalizeAngle(int degrees)
{
    // The remainder keeps the sign of the angle, so one correction is enough: 270 becomes -90,
    // -270 becomes 90, and -180 becomes 180.
    int r = degrees % 360;
    if (r <= -180)
        r += 360;
    else if (r > 180)
        r -= 360;
    return r;
}

// The quarter turns an angle stands for: 1 clockwise, -1 counter-clockwise, 2 a half turn;
// angles between the quarters count as the quarter below them.
int QuarterTurns(int degrees) { return NormalizeAngle(degrees) / 90; }

// Turns an image clockwise by the given number of quarter turns (negative: counter-clockwise).
void TurnImage(wxImage& image, int turns)
{
    // Brings negative counts into 0 to 3: -1 becomes 3, which is then done as one
    // counter-clockwise turn instead of three clockwise ones.
    turns = ((turns % 4) + 4) % 4;
    if (turns == 3)
        image = image.Rotate90(false);
    else
        for (int i = 0; i < turns; ++i)
            image = image.Rotate90(true);
}

void SetText(N::Element& element, const UString& name, const UString& value)
{
    if (value.IsEmpty()) {
        element.SetValue(name, N::GetNull());
    } else {
        N::Property text(value);
        element.SetValue(name, &text);
    }
}

} // namespace

N::PropertyType* GetMarkerType()
{
    static N::PropertyType* type = new MarkerTypeImpl("Marker", N::GetElementType());
    return type;
}

N::PropertyType* GetCuePointType()
{
    static N::PropertyType* type = new CuePointTypeImpl("CuePoint", N::GetElementType());
    return type;
}

// Calls both getters during static initialization, so the types exist even before the first marker
// is made.
static const bool s_markerTypesRegistered = (GetMarkerType(), GetCuePointType(), true);

namespace MarkerNames {
const UString& MapsURL() { return GetNames().mapsURL; }
const UString& WikiURL() { return GetNames().wikiURL; }
const UString& Image() { return GetNames().image; }
const UString& URL() { return GetNames().url; }
const UString& Title() { return GetNames().title; }
} // namespace MarkerNames

Marker::Marker(int time, const UString& name, int id, const N::PropertyType* type)
    : Element(type ? type : GetMarkerType())
    , m_time(time)
    , m_id(id)
{
    SetName(name);
}

Marker::~Marker() { delete m_image; }

Marker& Marker::operator=(const Marker& other)
{
    if (&other == this)
        return *this;
    SetName(other.GetName());
    SetLink(other.m_url, other.m_title);
    m_offset = other.m_offset;
    m_zoom = other.m_zoom;
    // A loaded image of our own is kept only when it shows the same file the same way; otherwise
    // the other's loaded image is shared (or the image is loaded again from the copied path).
    bool keep = !other.m_image && m_imagePath == other.m_imagePath && m_rotation == other.m_rotation;
    if (!keep) {
        delete m_image;
        m_image = other.m_image ? new wxImage(*other.m_image) : nullptr;
        m_rotation = other.m_rotation;
    }
    // Copied last, because the test above compares the old path with the new one.
    m_imagePath = other.m_imagePath;
    return *this;
}

UString Marker::GetName() const { return N::Property::ToString(GetValue(N::Names::Name())); }

void Marker::SetName(const UString& name)
{
    N::Property text(name);
    SetValue(N::Names::Name(), &text);
}

bool Marker::IsTag() const { return IsMarkerTag(GetName()); }

void Marker::SetLink(const UString& url, const UString& title)
{
    m_url = url;
    m_title = title;
    SetText(*this, MarkerNames::URL(), url);
    SetText(*this, MarkerNames::Title(), title);
}

void Marker::SetImage(const UString& path)
{
    m_imagePath = path;
    delete m_image;
    m_image = nullptr;
    m_offset = wxPoint(0, 0);
    m_zoom = 1.0f;
    m_rotation = 0;
}

void Marker::SetImageData(wxImage* image)
{
    // Handing in the image the marker already holds must not delete it.
    if (image != m_image)
        delete m_image;
    m_image = image;
    m_imagePath = "-";
    m_offset = wxPoint(0, 0);
    m_zoom = 1.0f;
    m_rotation = 0;
}

void Marker::SetImageRotation(int degrees)
{
    // Turns the pixels only by the difference: from 90 to 270 degrees the counts are 1 and -1, so
    // the image gets -2 turns, a half turn. Without a loaded image the angle is just stored, and
    // GetImage applies it after loading.
    if (m_image && degrees != m_rotation)
        TurnImage(*m_image, QuarterTurns(degrees) - QuarterTurns(m_rotation));
    m_rotation = degrees;
}

wxImage* Marker::GetImage()
{
    // An image held only in memory has no file to load, so its path "-" gives back whatever is
    // there.
    if (m_image || m_imagePath.IsEmpty() || m_imagePath == "-")
        return m_image;
    const wxString path = m_imagePath.ToWxString();
    if (!wxFileName::FileExists(path))
        return nullptr;
    auto* image = new wxImage();
    // A failure is not remembered: the path stays and the next call tries the file again.
    if (!LoadImageFromFile(path, *image)) {
        delete image;
        return nullptr;
    }
    // The file holds the unturned picture, so the whole rotation is applied here, once per load.
    TurnImage(*image, QuarterTurns(m_rotation));
    m_image = image;
    return m_image;
}

bool Marker::DrawImage(wxBitmap& bitmap, int box, double aspect)
{
    wxImage* image = GetImage();
    if (!image)
        return false;
    return ScaleImageToFitEx(*image, bitmap, box, m_offset, m_zoom, aspect);
}

bool IsMarkerTag(const UString& name)
{
    // Besides being part of the rule, the length check guarantees the three bytes that memcmp
    // reads. "SEGs" is a tag, "SECOND" is not.
    if (name.Length() != 3 && name.Length() != 4)
        return false;
    static const char* const prefixes[] = { "SEG", "AUD", "INT", "OUT", "SEC", "TER", "MRK" };
    for (const char* prefix : prefixes)
        if (std::memcmp(name.c_str(), prefix, 3) == 0)
            return true;
    return false;
}

int CompareMarkersById(const Marker* a, const Marker* b) { return a->GetId() > b->GetId() ? 1 : -1; }

int CompareMarkersByTime(const Marker* a, const Marker* b)
{
    // Compares instead of subtracting, since the difference of two far-apart times could overflow.
    if (a->GetTime() < b->GetTime())
        return -1;
    return a->GetTime() > b->GetTime() ? 1 : 0;
}
