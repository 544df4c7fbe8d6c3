/*
 * Shows the picture named by an element's "Source": a bitmap, a drawing, or a child element.
 * Loading picks one of these by the kind of value, and text may lead to markup or to an encoded
 * picture file. Measuring loads the source if needed and records the natural size, arranging turns
 * that into a scale and offset, and rendering uses both, loading late where measuring did not.
 * Bitmaps from text belong to a process-wide cache and images merely point at them, while raw
 * pixel data becomes a bitmap the image owns. Offscreen rendering, type creation and drag handlers
 * are here too.
 */
#include "UI/Visuals/Graphics/Image.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Files/ResourceFile.h"
#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Events/EventManager.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "ObjectModel/Values/QualifiedDouble.h"
#include "ObjectModel/Xml/XmlBinary.h"
#include "ObjectModel/Xml/XmlElementParser.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Color.h"
#include "UI/Visuals/Graphics/ImageDrawing.h"
#include "UI/Visuals/Graphics/SVGElement.h"
#include "UI/Visuals/Input/DataObject.h"
#include "UI/Visuals/Input/DragDrop.h"
#include "UI/Visuals/Layout/Viewbox.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/wfstream.h>

using N::FrameworkPropertyMetadata;
using N::Property;
using N::PropertyType;
using N::Ref;

namespace {

QS_NAME(SourceName, "Source")
QS_NAME(StretchName, "Stretch")
QS_NAME(StretchDirectionName, "StretchDirection")
QS_NAME(WidthName, "Width")
QS_NAME(HeightName, "Height")
QS_NAME(TextAlignmentName, "TextAlignment")
QS_NAME(BaseUriName, "BaseUri")
QS_NAME(BackgroundName, "Background")
QS_NAME(DrawingName, "Drawing")

// Raw pixel data larger than this is refused (64 megapixels, 32768 on a side).
constexpr int64_t kMaxRawSide = 32768;
// At three colour bytes a pixel this caps the colour buffer at 192 MiB. The offscreen renderers
// below use the same limit.
constexpr int64_t kMaxRawPixels = int64_t(1) << 26;

// Holds one text, shared by all images: the last whose bytes could not be decoded. LoadText skips
// it, so layout and painting do not decode a bad file over and over.
UString& LastFailedText()
{
    static UString* text = new UString;
    return *text;
}

template <class T> class ImageTypeImpl : public FrameworkElementTypeImpl {
public:
    ImageTypeImpl() : FrameworkElementTypeImpl(UString("Image"), GetFrameworkElementType()) { }
    Property* CreateInstance() const override { return new T; }
};

class ImageSourceTypeImpl : public N::ElementTypeImpl {
public:
    ImageSourceTypeImpl(const char* name, const PropertyType* base, bool creates)
        : ElementTypeImpl(UString(name), base), m_creates(creates)
    {
    }
    // Makes a DrawingImage whatever name the type carries, so the flag may be true just for that
    // type.
    Property* CreateInstance() const override { return m_creates ? new DrawingImage : nullptr; }
    // Only values of this type or one derived from it; anything else is released.
    Property* Convert(Property* value) const override
    {
        if (value && PropertyType::IsKindOf(value->GetType(), this))
            return value;
        return nullptr;
    }

private:
    bool m_creates;
};

// A size value that counts as explicit: a quantity, or a plain number other than the unset one.
bool IsExplicit(const Property* value)
{
    if (!value)
        return false;
    // A quantity counts as explicit whatever its number or unit; SideSize sorts out percentages.
    if (dynamic_cast<const QualifiedDouble*>(value))
        return true;
    return PropertyType::IsKindOf(value->GetType(), N::GetDoubleType()) || value->GetType() == N::GetInt32Type()
        ? Property::ToDouble(value) != FrameworkElement::kUnset
        : false;
}

// The explicit size of a side, or the available one (a percentage keeps the available size:
// the layout has applied the fraction already).
double SideSize(const Property* value, double available)
{
    if (const auto* quantity = dynamic_cast<const QualifiedDouble*>(value))
        return quantity->GetUnit() == QualifiedDouble::kPercent ? available : quantity->GetConverted();
    return Property::ToDouble(value);
}

// Unlike SideSize it has no available size to fall back on. LoadRawPixels uses it to get pixel
// counts.
double NumberOf(const Property* value)
{
    if (const auto* quantity = dynamic_cast<const QualifiedDouble*>(value))
        return quantity->GetConverted();
    return Property::ToDouble(value);
}

void SetSize(Size& target, const Size& value)
{
    target.width = value.width;
    target.height = value.height;
}

// Cut to 32 bits, so it wraps after about 49.7 days. Compare times by unsigned subtraction: from
// 4294967290 to 10 is 16 ms.
uint32_t NowMs()
{
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// Goes by the extension alone, ignoring case. "photo.JPG" gives JPEG, while "photo.jpeg" or a name
// without a dot gives the ANY type.
wxBitmapType DecoderFor(const UString& text)
{
    const long dot = text.Find('.', true);
    const UString extension = dot < 0 ? UString() : text.Mid(size_t(dot) + 1).Lower();
    if (extension == "jpg")
        return wxBITMAP_TYPE_JPEG;
    if (extension == "png")
        return wxBITMAP_TYPE_PNG;
    if (extension == "bmp")
        return wxBITMAP_TYPE_BMP;
    if (extension == "gif")
        return wxBITMAP_TYPE_GIF;
    return wxBITMAP_TYPE_ANY;
}

// Images hold plain pointers to the wxBitmap in here. The object must therefore stay in place; its
// content may be replaced or emptied, which users detect with IsOk.
struct CacheEntry {
    std::unique_ptr<wxBitmap> bitmap;
    uint32_t lastUse = 0;
    uint32_t pixels = 0;
};

std::map<std::string, CacheEntry>& Cache()
{
    // Map nodes do not move, so an entry's address stays good while others are inserted.
    static auto* cache = new std::map<std::string, CacheEntry>;
    return *cache;
}

// Counted in pixels and compared with "greater than": 800 by 800 is just not large.
constexpr uint32_t kLargeBitmap = 640000;
constexpr uint32_t kUnusedMs = 60000;

} // namespace

Image::Image(const PropertyType* type) : FrameworkElement(type ? type : GetImageType())
{
    // Runs once, with the first image. The source has a callback besides, since a change must also
    // drop the loaded picture.
    static const bool declared = [] {
        PropertyType* image = GetImageType();
        new N::PropertyDescriptor(image, "Source", Uri::GetEmpty(),
            new FrameworkPropertyMetadata(FrameworkPropertyMetadata::kAffectsMeasure,
                static_cast<N::PropertyChangedCallback>(&Image::OnSourceChanged)));
        new N::PropertyDescriptor(image, "Stretch", GetStretchType()->Find("Uniform"),
            new FrameworkPropertyMetadata(FrameworkPropertyMetadata::kAffectsMeasure));
        new N::PropertyDescriptor(image, "StretchDirection", GetStretchDirectionType()->Find("Both"),
            new FrameworkPropertyMetadata(FrameworkPropertyMetadata::kAffectsMeasure));
        return true;
    }();
    (void)declared;
}

Image::~Image()
{
    // The content is counted and may outlive the image, so its parent pointer must not be left
    // aimed at a destroyed object.
    if (m_content)
        Visual::SetVisualParent(m_content.get(), nullptr);
}

// Lets a text that failed to decode be tried again, for example after its file has changed.
void Image::ForgetFailedSource() { LastFailedText().Clear(); }

bool Image::HasPicture() const { return m_bitmap || m_drawing || m_content; }

void Image::OnSourceChanged(const N::PropertyChangeRecord*)
{
    // Cleared before m_ownBitmap because it may point at that object. A cached bitmap is merely
    // let go and stays in the cache.
    m_bitmap = nullptr;
    m_ownBitmap.reset();
    m_drawing.Reset();
    SetFlags(this, GetStateFlags() | kFlagMeasureInvalid | kFlagArrangeInvalid);
}

namespace {

// True implies that drag is not null, which lets the handlers below use it without a further test.
bool CarriesBitmap(const DragEventArgs* drag)
{
    DataObject* data = drag ? drag->GetData() : nullptr;
    return data && data->ContainsBitmap();
}

} // namespace

void Image::OnClassDragEnter(N::Element*, RoutedEventArgs* args)
{
    if (!args)
        return;
    auto* drag = dynamic_cast<DragEventArgs*>(args);
    if (CarriesBitmap(drag))
        drag->SetEffects(DragDropEffects::kCopy);
    // Marked handled even when no bitmap is carried.
    args->SetHandled(true);
}

// Only proposes the copy; a drop still counts as taken only when a handler marks it handled.
void Image::OnClassDragOverOrDrop(N::Element*, RoutedEventArgs* args)
{
    // The cast of null args gives null, which CarriesBitmap answers with false, so no separate
    // test is needed.
    auto* drag = dynamic_cast<DragEventArgs*>(args);
    if (CarriesBitmap(drag))
        drag->SetEffects(DragDropEffects::kCopy);
}

// Sets one of m_bitmap, m_drawing and m_content according to the type of the value and returns
// whether a picture resulted. Values of no special type end up in LoadText, read as a path.
bool Image::LoadSource(Property* value)
{
    if (!value)
        return false;
    if (auto* source = dynamic_cast<DrawingImage*>(value)) {
        // A DrawingImage without a drawing leaves m_drawing null and counts as not loaded.
        m_drawing = Ref<Drawing>::Share(dynamic_cast<Drawing*>(source->GetValue(DrawingName())));
        return bool(m_drawing);
    }
    if (auto* drawing = dynamic_cast<Drawing*>(value)) {
        m_drawing = Ref<Drawing>::Share(drawing);
        return true;
    }
    if (auto* svg = dynamic_cast<SVGElement*>(value)) {
        m_drawing = Ref<Drawing>(new ImageDrawing(svg));
        return true;
    }
    if (auto* element = dynamic_cast<FrameworkElement*>(value)) {
        m_content = Ref<FrameworkElement>::Share(element);
        Visual::SetVisualParent(element, this);
        return true;
    }
    // A number would be the address of a stream: markup must never reach one that way.
    if (value->GetType() == N::GetUInt64Type())
        return false;
    // This test is what permits the static_cast in LoadRawPixels.
    if (dynamic_cast<const N::ByteArray*>(value))
        return LoadRawPixels(value);
    return LoadText(value);
}

// Raw bytes carry no dimensions, so the image's own "Width" and "Height" supply them and the byte
// count decides the pixel format.
bool Image::LoadRawPixels(const Property* value)
{
    const auto* bytes = static_cast<const N::ByteArray*>(value);
    const double w = NumberOf(GetValue(WidthName())), h = NumberOf(GetValue(HeightName()));
    // The negated form also refuses NaN, and the limits keep the product below well inside 64
    // bits.
    if (!(w >= 1 && h >= 1 && w <= kMaxRawSide && h <= kMaxRawSide))
        return false;
    const int64_t width = int64_t(w), height = int64_t(h), pixels = width * height;
    if (pixels > kMaxRawPixels)
        return false;
    const int64_t size = int64_t(bytes->GetSize());
    const uint8_t* data = bytes->GetData();
    // Accepts one byte a pixel, four bytes a pixel, or at least three with any surplus ignored. A
    // 10 by 10 picture may have 100, 400, or 300 and more bytes; 200 is refused.
    if (size < pixels || (size != pixels && size != pixels * 4 && size < pixels * 3))
        return false;
    // Allocated with malloc because wxImage takes the buffers over and releases them with free.
    auto* rgb = static_cast<unsigned char*>(malloc(size_t(pixels) * 3));
    // Three-byte data has no alpha, and the null pointer tells wxImage so.
    unsigned char* alpha = size == pixels * 3 || (size > pixels * 3 && size != pixels * 4)
        ? nullptr
        : static_cast<unsigned char*>(malloc(size_t(pixels)));
    for (int64_t i = 0; i < pixels; ++i) {
        // Two bits a channel, red highest and alpha lowest; times 85 spreads 0..3 over 0..255. The
        // byte 0xE4 gives red 255, green 170, blue 85 and alpha 0.
        if (size == pixels) {
            const uint8_t b = data[i];
            rgb[i * 3] = uint8_t((b >> 6 & 3) * 85);
            rgb[i * 3 + 1] = uint8_t((b >> 4 & 3) * 85);
            rgb[i * 3 + 2] = uint8_t((b >> 2 & 3) * 85);
            alpha[i] = uint8_t((b & 3) * 85);
        } else if (size == pixels * 4) {
            // Red, green, blue and alpha bytes.
            memcpy(rgb + i * 3, data + i * 4, 3);
            alpha[i] = data[i * 4 + 3];
        } else {
            memcpy(rgb + i * 3, data + i * 3, 3);
        }
    }
    // From here the image owns rgb and alpha; they must not be freed here.
    wxImage image(int(width), int(height), rgb, alpha);
    m_ownBitmap = std::make_unique<wxBitmap>(image, -1, 1.0);
    if (!m_ownBitmap->IsOk()) {
        m_ownBitmap.reset();
        return false;
    }
    if (alpha)
        m_ownBitmap->UseAlpha();
    m_bitmap = m_ownBitmap.get();
    return true;
}

// Tries the cheap answers first: the remembered failure, then the cache. After that it opens the
// source, tries it as markup, and finally decodes it as a picture that goes into the cache.
bool Image::LoadText(Property* value)
{
    UString text = Property::ToString(value).Trimmed(3);
    if (text.IsEmpty())
        return false;
    const long percent = text.Find('%');
    // A percent sign in first place does not trigger decoding. The decoded text is the cache key
    // from here on.
    if (percent > 0)
        text = UrlDecode(text);
    if (text == LastFailedText())
        return false;
    if (wxBitmap* cached = BitmapCache::Get(text)) {
        if (cached->HasAlpha())
            cached->UseAlpha();
        m_bitmap = cached;
        return true;
    }
    // Package references and paths under an absolute base have no reader yet.
    const UString base = Property::ToString(GetValue(BaseUriName()));
    if ((text.Length() >= 6 && text.StartsWith("r://")) || (!base.IsEmpty() && base.StartsWith("/")))
        return false;
    wxString path = text.ToWxString(), baseFolder;
    // A Uri supplies its own absolute path and base folder; other values are opened by their text
    // with an empty base.
    if (const auto* uri = dynamic_cast<const Uri*>(value)) {
        path = uri->GetAbsolutePath().ToWxString();
        if (const Uri* uriBase = uri->GetBase())
            baseFolder = uriBase->GetText().ToWxString();
    }
    std::unique_ptr<wxInputStream> stream(ResourceFile::OpenSource(path, baseFolder));
    if (!stream)
        return false;
    const int first = stream->Peek();
    // LastRead confirms that a byte was really there, as an empty stream gives Peek nothing to
    // return. '<' suggests XML and '1' binary markup.
    if (stream->LastRead() == 1 && (first == '<' || first == '1')) {
        if (LoadMarkup(*stream))
            return true;
        // The markup attempt has consumed bytes, so the picture reader must start again from the
        // beginning.
        stream->SeekI(0);
    }
    // The picture may come from outside (a dropped or linked file): its bytes are checked before
    // any decoder sees them.
    constexpr size_t kMaxPictureBytes = size_t(512) << 20;
    // Zero means nothing to decode; a negative length means unknown and passes on to the bounded
    // loop.
    const wxFileOffset length = stream->GetLength();
    if (length == 0 || (length > 0 && uint64_t(length) > kMaxPictureBytes))
        return false;
    // A stream of unknown length is read to its end.
    std::vector<char> bytes;
    char chunk[65536];
    // Checking the size before each read means an endless stream overshoots the 512 MiB limit by
    // at most one chunk, and is then refused below.
    while (bytes.size() <= kMaxPictureBytes) {
        stream->Read(chunk, sizeof chunk);
        const size_t got = stream->LastRead();
        if (got == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (bytes.size() > kMaxPictureBytes)
        return false;
    wxImage image;
    if (!LoadImageFromBytes(bytes.data(), bytes.size(), image, DecoderFor(text))) {
        // Just undecodable bytes are remembered. A source that could not be opened is tried again
        // next time.
        LastFailedText() = text;
        return false;
    }
    // The cache takes the new bitmap over and may delete it after copying it into an existing
    // entry, so just the returned pointer may be used.
    wxBitmap* bitmap = BitmapCache::Add(text, new wxBitmap(image, -1, 1.0));
    if (!bitmap || !bitmap->IsOk())
        return false;
    if (bitmap->HasAlpha())
        bitmap->UseAlpha();
    m_bitmap = bitmap;
    return true;
}

// Returns false for a root that is neither SVG nor an element, and LoadText then treats the stream
// as a picture.
bool Image::LoadMarkup(wxInputStream& stream)
{
    Ref<Property> root;
    if (stream.Peek() == '1') {
        // Binary markup without a dictionary: its names and texts are inline.
        XML::XmlBinaryReader reader(&stream, nullptr);
        // The extra reference keeps the root alive after the reader is gone at the end of this
        // block; the parser branch does the same.
        root = Ref<Property>::Share(reader.GetRoot());
    } else {
        XmlElementParser parser;
        if (!parser.ParseStream(stream) || !parser.GetRoot())
            return false;
        root = Ref<Property>::Share(parser.GetRoot());
    }
    if (auto* svg = dynamic_cast<SVGElement*>(root.get())) {
        m_drawing = Ref<Drawing>(new ImageDrawing(svg));
        return true;
    }
    if (auto* element = dynamic_cast<FrameworkElement*>(root.get())) {
        m_content = Ref<FrameworkElement>::Share(element);
        Visual::SetVisualParent(element, this);
        return true;
    }
    return false;
}

// Reloads when the bitmap is missing or the cache has emptied it. Returns null for a drawing or
// child element, although the load itself may have succeeded.
wxBitmap* Image::GetBitmap()
{
    if (m_bitmap && m_bitmap->IsOk())
        return m_bitmap;
    m_bitmap = nullptr;
    m_ownBitmap.reset();
    LoadSource(GetValue(SourceName()));
    return m_bitmap && m_bitmap->IsOk() ? m_bitmap : nullptr;
}

// Answers for drawings; a bitmap or child element gives 0 by 0 here, and layout uses m_natural
// instead.
Size Image::GetNaturalSize() { return m_drawing ? m_drawing->GetNaturalSize() : Size(0, 0); }

Property* Image::GetStretchFor() const { return GetValue(StretchName()); }

Property* Image::GetDirectionFor() const
{
    // A child element may be shrunk to fit but not enlarged, whatever "StretchDirection" says.
    return m_content ? GetStretchDirectionType()->Find("DownOnly") : GetValue(StretchDirectionName());
}

// The bitmap has priority, then the drawing, then the child element. With none of them m_natural
// keeps its earlier value.
void Image::TakeNaturalSize(wxGraphicsContext* gc, bool incremental)
{
    if (m_bitmap && m_bitmap->IsOk()) {
        SetSize(m_natural, Size(m_bitmap->GetWidth(), m_bitmap->GetHeight()));
    } else if (m_drawing) {
        SetSize(m_natural, m_drawing->GetBounds(gc));
    } else if (m_content) {
        const Size& render = GetRenderSize();
        SetSize(m_natural, m_content->MeasureCore(gc, Size(render.width, render.height), incremental));
    }
}

Size Image::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    const Property* widthValue = GetLocalValue(nullptr, WidthName());
    const Property* heightValue = GetLocalValue(nullptr, HeightName());
    const bool explicitWidth = IsExplicit(widthValue), explicitHeight = IsExplicit(heightValue);
    // With both sides explicit the picture is not needed for layout, so loading is left to
    // OnRender.
    if (!(explicitWidth && explicitHeight)) {
        if (!HasPicture()) {
            Property* source = GetValue(SourceName());
            if (source && source != Uri::GetEmpty())
                LoadSource(source);
        }
        TakeNaturalSize(gc, incremental);
        // Nothing could be loaded: a sky blue background marks the spot.
        if (!HasPicture()) {
            Ref<SolidColorBrush> placeholder(new SolidColorBrush(Color::FromName(UString("SkyBlue"))));
            SetValue(BackgroundName(), placeholder.get());
        }
    }
    const double w = explicitWidth ? SideSize(widthValue, available.width) : available.width;
    const double h = explicitHeight ? SideSize(heightValue, available.height) : available.height;
    // Without a natural size there is no ratio to keep, and dividing by it would fail, so the
    // explicit or available size is taken.
    if (m_natural.width == 0 || m_natural.height == 0)
        return Size(w, h);
    // A picture that fits is not enlarged to fill the space when neither side is explicit.
    if (!explicitWidth && !explicitHeight && w >= m_natural.width && h >= m_natural.height)
        return Size(m_natural.width, m_natural.height);
    const Size scale = Viewbox::ComputeScale(Size(w, h), m_natural, GetStretchFor(), GetDirectionFor());
    // An explicit side stands and the other follows the scale. With a natural size of 400 by 200,
    // an explicit width of 100 and a scale of 0.25, the result is 100 by 50.
    return Size(explicitWidth ? w : m_natural.width * scale.width, explicitHeight ? h : m_natural.height * scale.height);
}

Size Image::ArrangeOverride(const HRect& rect)
{
    // Skipped while the natural size is unknown; OnRender places the picture once it has loaded
    // it.
    if (m_natural.width > 0 && m_natural.height > 0)
        UpdatePlacement(rect);
    return Size(rect.width, rect.height);
}

// Computes the scale and offset that OnRender applies. It needs m_natural, so TakeNaturalSize or
// an equivalent must come first.
void Image::UpdatePlacement(const HRect& rect)
{
    m_scaleX = m_scaleY = 1;
    m_offsetX = rect.x;
    m_offsetY = rect.y;
    const Size scale
        = Viewbox::ComputeScale(Size(rect.width, rect.height), m_natural, GetStretchFor(), GetDirectionFor());
    m_scaleX = scale.width;
    m_scaleY = scale.height;
    const double scaledWidth = m_natural.width * m_scaleX, scaledHeight = m_natural.height * m_scaleY;
    if (rect.width > scaledWidth) {
        const double extra = rect.width - scaledWidth;
        const UString alignment = Property::ToString(GetValue(TextAlignmentName()));
        // Bitmaps and drawings are centred; a child element follows "TextAlignment". With 300
        // available and 200 used the shift is 50 for Center, 100 for Right and 0 otherwise.
        if (!m_content || alignment == "Center")
            m_offsetX += extra / 2;
        else if (alignment == "Right")
            m_offsetX += extra;
    }
    if (rect.height > scaledHeight)
        m_offsetY += (rect.height - scaledHeight) / 2;
    // Arranged at the origin because OnRender has already moved the context by the offset.
    if (m_content)
        m_content->ArrangeCore(HRect(0, 0, scaledWidth, scaledHeight));
}

void Image::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    FrameworkElement::OnRender(gc, clip);
    // The cache may have emptied the bitmap since the last paint; this loads it again or clears
    // the pointer.
    if (m_bitmap && !m_bitmap->IsOk())
        GetBitmap();
    if (!HasPicture()) {
        // Reached when measuring did not load the source, as with two explicit sides. Natural size
        // and placement must then be made up before drawing.
        if (!LoadSource(GetValue(SourceName())))
            return;
        TakeNaturalSize(gc, false);
        const Size& render = GetRenderSize();
        UpdatePlacement(HRect(m_offsetX, m_offsetY, render.width, render.height));
    }
    if (m_bitmap && m_bitmap->IsOk()) {
        gc->DrawBitmap(*m_bitmap, m_offsetX, 0, m_natural.width * m_scaleX, m_natural.height * m_scaleY);
        return;
    }
    if (!m_drawing && !m_content)
        return;
    // The scales are divided by below, so zero, negative and NaN values must stop here.
    if (!(m_scaleX > 0) || !(m_scaleY > 0))
        return;
    gc->Translate(m_offsetX, m_offsetY);
    gc->Scale(m_scaleX, m_scaleY);
    if (m_drawing)
        m_drawing->Draw(gc);
    else
        m_content->Render(gc, clip);
    // Undoes the two steps above in reverse order, so the caller's context gets its coordinates
    // back.
    gc->Scale(1 / m_scaleX, 1 / m_scaleY);
    gc->Translate(-m_offsetX, -m_offsetY);
}

// Draws the drawing into a new bitmap that the caller owns; null without a drawing or for a size
// out of range. It overwrites m_natural, and possibly the placement that OnRender uses.
wxBitmap* Image::RenderBitmap(int width, int height)
{
    if (!m_drawing || width <= 0 || height <= 0 || int64_t(width) * height > kMaxRawPixels)
        return nullptr;
    const size_t pixels = size_t(width) * size_t(height);
    // Zero bytes make a transparent black start, which matters where neither background nor
    // drawing paints. wxImage takes both buffers over.
    auto* rgb = static_cast<unsigned char*>(calloc(pixels, 3));
    auto* alpha = static_cast<unsigned char*>(calloc(pixels, 1));
    if (const auto* brush = dynamic_cast<const SolidColorBrush*>(GetValue(BackgroundName())))
        if (const Color* color = brush->GetColor(); color && color->GetAlpha() != 0)
            for (size_t i = 0; i < pixels; ++i) {
                rgb[i * 3] = color->GetRed();
                rgb[i * 3 + 1] = color->GetGreen();
                rgb[i * 3 + 2] = color->GetBlue();
                alpha[i] = color->GetAlpha();
            }
    const double scale = GetDisplayScale() > 0 ? GetDisplayScale() : 1.0;
    wxImage image(width, height, rgb, alpha);
    auto* bitmap = new wxBitmap(image, 32, scale);
    {
        wxMemoryDC dc(*bitmap);
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (gc) {
            gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
            // Cancels the bitmap's own scale, so that one unit is one pixel: at scale 2 the factor
            // is 0.5.
            gc->Scale(1 / scale, 1 / scale);
            SetSize(m_natural, m_drawing->GetBounds(gc.get()));
            if (height > m_natural.height || width != m_natural.width) {
                UpdatePlacement(HRect(0, 0, width, height));
                gc->Translate(m_offsetX, m_offsetY);
                gc->Scale(m_scaleX, m_scaleY);
            }
            m_drawing->Draw(gc.get());
        }
        // The context draws through the DC, so it must end first. Then the bitmap is deselected
        // before it is used further.
        gc.reset();
        dc.SelectObject(wxNullBitmap);
    }
    bitmap->UseAlpha();
    return bitmap;
}

ImageSource::ImageSource(const PropertyType* type) : N::Element(type) { }

DrawingImage::DrawingImage() : ImageSource(GetDrawingImageType())
{
    static const bool declared = [] {
        new N::PropertyDescriptor(GetDrawingImageType(), "Drawing", GetDrawingType());
        return true;
    }();
    (void)declared;
}

RenderTargetBitmap::RenderTargetBitmap() : ImageSource(GetRenderTargetBitmapType()) { }

RenderTargetBitmap::~RenderTargetBitmap() = default;

// Leaves any earlier bitmap in place when the element is null, has no area or would be too large.
void RenderTargetBitmap::Render(UIElement* element)
{
    if (!element)
        return;
    const HRect layout = element->GetLayoutBounds();
    const HRect root = element->GetRootBounds();
    const double width = std::trunc(root.width), height = std::trunc(root.height);
    // Comparisons are negated so that NaN sizes are refused as well.
    if (!(width >= 1 && height >= 1 && width * height <= double(kMaxRawPixels)) || !(layout.width > 0)
        || !(layout.height > 0))
        return;
    m_bitmap = std::make_unique<wxBitmap>(int(width), int(height), 24);
    wxMemoryDC dc(*m_bitmap);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (gc) {
        // The 24-bit bitmap has no alpha, so an opaque background in the theme's colour is painted
        // first.
        const wxColour background = IsDarkTheme() ? wxColour(32, 32, 32) : *wxWHITE;
        gc->SetBrush(wxBrush(background));
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->DrawRectangle(0, 0, root.width, root.height);
        gc->SetBrush(wxNullGraphicsBrush);
        gc->SetPen(wxNullGraphicsPen);
        // Maps the layout bounds onto the whole bitmap. For a layout at (10, 20) of 100 by 50 and
        // a root size of 200 by 100, the scale is 2, (10, 20) lands on (0, 0) and (110, 70) on
        // (200, 100).
        gc->Scale(root.width / layout.width, root.height / layout.height);
        gc->Translate(-layout.x, -layout.y);
        element->Render(gc.get(), layout);
    }
    gc.reset();
    dc.SelectObject(wxNullBitmap);
}

// Takes ownership of the bitmap. For a known text the content is assigned into the existing
// object, so images already pointing at it stay valid and show the new picture.
wxBitmap* BitmapCache::Add(const UString& text, wxBitmap* bitmap)
{
    CacheEntry& entry = Cache()[std::string(text.c_str())];
    if (entry.bitmap) {
        *entry.bitmap = *bitmap;
        delete bitmap;
    } else {
        entry.bitmap.reset(bitmap);
    }
    const uint32_t now = NowMs();
    entry.lastUse = now;
    // Limited to what 32 bits hold; an invalid bitmap counts as 0 and so is not a large one.
    entry.pixels = entry.bitmap->IsOk()
        ? uint32_t(std::min<int64_t>(int64_t(entry.bitmap->GetWidth()) * entry.bitmap->GetHeight(), UINT32_MAX))
        : 0;
    // Adding a large bitmap empties other large ones not fetched for over a minute. The objects
    // remain, so pointers to them hold, and GetBitmap or OnRender reloads the picture on demand.
    if (entry.pixels > kLargeBitmap)
        for (auto& [key, other] : Cache())
            if (&other != &entry && other.bitmap->IsOk() && other.pixels > kLargeBitmap
                && uint32_t(now - other.lastUse) > kUnusedMs)
                *other.bitmap = wxNullBitmap;
    return entry.bitmap.get();
}

wxBitmap* BitmapCache::Get(const UString& text)
{
    auto found = Cache().find(std::string(text.c_str()));
    // An emptied entry counts as a miss, which makes LoadText read the source again and refill it.
    if (found == Cache().end() || !found->second.bitmap->IsOk())
        return nullptr;
    found->second.lastUse = NowMs();
    return found->second.bitmap.get();
}

void BitmapCache::SetLastUse(const UString& text, uint32_t ms)
{
    // Uses find rather than operator[], so an unknown text does not create an entry without a
    // bitmap.
    auto found = Cache().find(std::string(text.c_str()));
    if (found != Cache().end())
        found->second.lastUse = ms;
}

PropertyType* GetImageType()
{
    static PropertyType* type = new ImageTypeImpl<Image>;
    return type;
}

PropertyType* GetImageSourceType()
{
    static PropertyType* type = new ImageSourceTypeImpl("ImageSource", N::GetElementType(), false);
    return type;
}

PropertyType* GetDrawingImageType()
{
    // The one source type here that creates instances; the other two pass false.
    static PropertyType* type = new ImageSourceTypeImpl("DrawingImage", GetImageSourceType(), true);
    return type;
}

PropertyType* GetRenderTargetBitmapType()
{
    static PropertyType* type = new ImageSourceTypeImpl("RenderTargetBitmap", GetImageSourceType(), false);
    return type;
}

namespace {

bool RegisterTypes()
{
    // Creates the types during start-up, before handlers are attached to the image type.
    GetImageType(), GetImageSourceType(), GetDrawingImageType(), GetRenderTargetBitmapType();
    EventManager::RegisterClassHandler(
        GetImageType(), &DragDrop::DragEnterEvent, ToRoutedEventHandler(&Image::OnClassDragEnter));
    EventManager::RegisterClassHandler(
        GetImageType(), &DragDrop::DragOverEvent, ToRoutedEventHandler(&Image::OnClassDragOverOrDrop));
    // Drop shares the handler of DragOver, which proposes the effect without marking the event
    // handled.
    EventManager::RegisterClassHandler(
        GetImageType(), &DragDrop::DropEvent, ToRoutedEventHandler(&Image::OnClassDragOverOrDrop));
    return true;
}

const bool s_registered = RegisterTypes();

} // namespace
