/*
 * Turns an SVG document, or a bitmap named by text, into a drawing that can be measured and
 * painted. The SVG side keeps its state in properties: GetBounds reads "SVG" once, stores the
 * result in "Drawing", and from then on sizes and painting come from there. GetBounds therefore
 * has to run before Draw, which paints nothing while "Drawing" is empty. The bitmap side has no
 * such order, because its methods all go through GetNaturalSize, which prepares the inner image.
 */
#include "UI/Visuals/Graphics/ImageDrawing.h"

#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Visuals/Graphics/Image.h"
#include "UI/Visuals/Graphics/SVGElement.h"
#include "UI/Visuals/Graphics/SvgReader.h"

#include <wx/graphics.h>

using N::Property;
using N::PropertyType;
using N::Ref;

namespace {

QS_NAME(DrawingName, "Drawing")
QS_NAME(SvgName, "SVG")
QS_NAME(WidthName, "Width")
QS_NAME(HeightName, "Height")
QS_NAME(SourceName, "Source")
QS_NAME(SvgWidthName, "width")
QS_NAME(SvgHeightName, "height")
QS_NAME(ViewBoxName, "viewBox")

template <class T> class ImageDrawingTypeImpl : public N::ElementTypeImpl {
public:
    ImageDrawingTypeImpl(const char* name) : ElementTypeImpl(UString(name), GetDrawingType()) { }
    Property* CreateInstance() const override
    {
        // With void as T the type can be looked up, but creating an instance by name yields null.
        if constexpr (std::is_same_v<T, void>)
            return nullptr;
        else
            return new T;
    }
};

// The width and height of a view box text, through the rectangle conversion.
bool ViewBoxSize(const N::Element* svg, Size& size)
{
    Property* text = svg->GetLocalValue(nullptr, ViewBoxName());
    if (!text)
        return false;
    // The conversion gets a reference of its own; when it returns null, that reference is still
    // held here and must be released.
    text->AddRef();
    Property* converted = GetRectType()->Convert(text);
    if (!converted) {
        text->Release();
        return false;
    }
    Ref<Property> rect(converted);
    const auto* box = dynamic_cast<const HRect*>(rect.get());
    if (!box)
        return false;
    size.width = box->width;
    size.height = box->height;
    return true;
}

} // namespace

ImageDrawing::ImageDrawing() : Drawing(GetImageDrawingType())
{
    // Runs once, with the first instance; the other constructor delegates here, so the descriptors
    // exist before it sets "SVG".
    static const bool declared = [] {
        Property content("Drawing");
        new N::PropertyDescriptor(GetImageDrawingType(), "DefaultProperty", &content);
        new N::PropertyDescriptor(GetImageDrawingType(), "Drawing", GetDrawingType());
        return true;
    }();
    (void)declared;
}

ImageDrawing::ImageDrawing(SVGElement* document) : ImageDrawing() { SetValue(SvgName(), document); }

ImageDrawing::~ImageDrawing() = default;

Size ImageDrawing::GetNaturalSize()
{
    if (auto* built = dynamic_cast<Drawing*>(GetValue(DrawingName())))
        return Size(Property::ToDouble(built->GetValue(WidthName())), Property::ToDouble(built->GetValue(HeightName())));
    const auto* svg = dynamic_cast<const SVGElement*>(GetValue(SvgName()));
    if (!svg)
        return Size(0, 0);
    Size size(Property::ToDouble(svg->GetLocalValue(nullptr, SvgWidthName())),
        Property::ToDouble(svg->GetLocalValue(nullptr, SvgHeightName())));
    Size box;
    // Only a zero width brings in the view box, and then both sides come from it: width 0, height
    // 50 and a 24 x 16 box give 24 x 16.
    if (size.width == 0 && ViewBoxSize(svg, box))
        return Size(box.width, box.height);
    return size;
}

Size ImageDrawing::GetBounds(wxGraphicsContext* gc)
{
    auto* built = dynamic_cast<Drawing*>(GetValue(DrawingName()));
    if (!built) {
        auto* svg = dynamic_cast<SVGElement*>(GetValue(SvgName()));
        if (!svg)
            return Size(0, 0);
        Ref<Drawing> read(ReadSvgDocument(svg, gc));
        // Nothing is stored after a failed read, so the next call tries again.
        if (!read)
            return Size(0, 0);
        SetValue(DrawingName(), read.get());
        built = read.get();
        const Property* width = svg->GetLocalValue(nullptr, SvgWidthName());
        const Property* height = svg->GetLocalValue(nullptr, SvgHeightName());
        // A percentage has no absolute size here, so it is not turned into a number.
        if (width && !Property::ToString(width).Contains('%')) {
            Property number(Property::ToDouble(width));
            built->SetValue(WidthName(), &number);
        }
        Size box;
        if (height && !Property::ToString(height).Contains('%')) {
            Property number(Property::ToDouble(height));
            built->SetValue(HeightName(), &number);
        } else if (ViewBoxSize(svg, box)) {
            // Without a usable height the box sets both sides, replacing a width set just above:
            // width 200 with a 24 x 16 box ends as 24 x 16.
            Property boxWidth(box.width), boxHeight(box.height);
            built->SetValue(WidthName(), &boxWidth);
            built->SetValue(HeightName(), &boxHeight);
        }
    }
    const double width = Property::ToDouble(built->GetValue(WidthName()));
    const double height = Property::ToDouble(built->GetValue(HeightName()));
    // Both sides must be positive; otherwise the drawing's own bounds decide.
    if (width > 0 && height > 0)
        return Size(width, height);
    return built->GetBounds(gc);
}

void ImageDrawing::Draw(wxGraphicsContext* gc)
{
    if (auto* built = dynamic_cast<Drawing*>(GetValue(DrawingName())))
        built->Draw(gc);
}

BitmapDrawing::BitmapDrawing(const UString& source) : Drawing(GetBitmapDrawingType()), m_source(source) { }

// Defined here because the header only forward-declares Image, whose full type is needed to
// release m_image.
BitmapDrawing::~BitmapDrawing() = default;

Size BitmapDrawing::GetNaturalSize()
{
    if (m_source.IsEmpty())
        return Size(0, 0);
    if (!m_image) {
        m_image = Ref<Image>(new Image);
        Property source(m_source);
        m_image->SetValue(SourceName(), &source);
        m_image->LoadSource(m_image->GetValue(SourceName()));
        // The huge available size keeps the measure from being limited by space; no graphics
        // context is needed yet.
        m_image->MeasureCore(nullptr, Size(1e6, 1e6), false);
        const Size& desired = m_image->GetDesiredSize();
        m_image->ArrangeCore(HRect(0, 0, desired.width, desired.height));
    }
    return m_image->GetDesiredSize();
}

Size BitmapDrawing::GetBounds(wxGraphicsContext*) { return GetNaturalSize(); }

void BitmapDrawing::Draw(wxGraphicsContext* gc)
{
    // Called before the test because it creates m_image, which stays null only for an empty
    // source.
    const Size size = GetNaturalSize();
    if (!m_image)
        return;
    ApplyTransform(gc, true);
    m_image->Render(gc, HRect(0, 0, size.width, size.height));
    ApplyTransform(gc, false);
}

PropertyType* GetImageDrawingType()
{
    static PropertyType* type = new ImageDrawingTypeImpl<ImageDrawing>("ImageDrawing");
    return type;
}

PropertyType* GetBitmapDrawingType()
{
    static PropertyType* type = new ImageDrawingTypeImpl<void>("BitmapDrawing");
    return type;
}

namespace {
// The comma expression calls both getters during static initialization, so the types are created
// before any drawing is.
const bool s_registered = (GetImageDrawingType(), GetBitmapDrawingType(), true);
}
