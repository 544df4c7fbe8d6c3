#include "UI/Text/Controls/TextBlock.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Color.h"
#include "UI/Visuals/Graphics/FontCache.h"

#include <wx/graphics.h>

#include <cmath>
#include <memory>

using N::FrameworkPropertyMetadata;
using N::Property;

namespace {

class TextBlockTypeImpl : public FrameworkElementTypeImpl {
public:
    TextBlockTypeImpl() : FrameworkElementTypeImpl(UString("TextBlock"), GetFrameworkElementType()) { }
    Property* CreateInstance() const override { return new TextBlock; }
};

QS_NAME(TextName, "Text")
QS_NAME(InlinesName, "Inlines")
QS_NAME(FontFamilyName, "FontFamily")
QS_NAME(FontSizeName, "FontSize")
QS_NAME(ForegroundName, "Foreground")

constexpr double kDefaultFontSize = 12.0;

void DeclareProperties()
{
    N::PropertyType* type = GetTextBlockType();
    const int layout = FrameworkPropertyMetadata::kAffectsMeasure | FrameworkPropertyMetadata::kAffectsRender;
    const Property empty(""), family("HelveticaNeue"), size(kDefaultFontSize);
    new N::PropertyDescriptor(type, "Text", &empty, new FrameworkPropertyMetadata(layout));
    new N::PropertyDescriptor(type, "Inlines", N::GetEmptyCollection(), new FrameworkPropertyMetadata(layout));
    new N::PropertyDescriptor(type, "FontFamily", &family, new FrameworkPropertyMetadata(layout));
    new N::PropertyDescriptor(type, "FontSize", &size, new FrameworkPropertyMetadata(layout));
    new N::PropertyDescriptor(type, "TextWrapping", GetTextWrappingType()->Find("NoWrap"));
    new N::PropertyDescriptor(type, "TextTrimming", GetTextTrimmingType()->Find("None"));
}

// The text of text elements in order: each one's own "Text", then that of its children.
void AppendText(const Property* value, UString& out)
{
    auto* element = dynamic_cast<const N::Element*>(value);
    if (!element || !N::PropertyType::IsKindOf(element->GetType(), GetTextElementType()))
        return;
    // Read through GetValue, so a bound "Text" gives what its binding yields.
    if (element->GetLocalValue(nullptr, TextName()))
        out += Property::ToString(element->GetValue(TextName()));
    if (N::Collection* children = element->GetChildren())
        for (size_t i = 0; i < children->GetCount(); ++i)
            AppendText(children->Item(i), out);
}

// A "Foreground" that gives a colour: present, not the shared transparent brush.
const Color* ForegroundColor(const N::Element* element)
{
    auto* brush = dynamic_cast<SolidColorBrush*>(element->GetValue(ForegroundName()));
    if (!brush || SolidColorBrush::IsSharedTransparent(brush))
        return nullptr;
    return brush->GetColor();
}

// The block's own colour, else the first one up its visual parents (the icon or the control
// around it), else black.
wxColour TextColour(const TextBlock* block)
{
    for (const Visual* visual = block; visual; visual = visual->GetVisualParent())
        if (const Color* color = ForegroundColor(visual))
            return color->ToWxColour();
    return *wxBLACK;
}

double FontSize(const N::Element* element)
{
    const double size = Property::ToDouble(element->GetValue(FontSizeName()));
    return size > 0 ? size : kDefaultFontSize;
}

} // namespace

TextBlock::TextBlock(const N::PropertyType* type)
    : FrameworkElement(type ? type : GetTextBlockType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

UString TextBlock::GetShownText() const
{
    auto* inlines = dynamic_cast<N::Collection*>(GetValue(InlinesName()));
    if (inlines && inlines->GetCount() > 0) {
        UString text;
        for (size_t i = 0; i < inlines->GetCount(); ++i)
            AppendText(inlines->Item(i), text);
        return text;
    }
    return Property::ToString(GetValue(TextName()));
}

Size TextBlock::MeasureOverride(wxGraphicsContext* gc, const Size&, bool)
{
    const UString text = GetShownText();
    std::unique_ptr<wxGraphicsContext> measuring;
    if (!gc) {
        measuring.reset(wxGraphicsRenderer::GetDefaultRenderer()->CreateMeasuringContext());
        gc = measuring.get();
    }
    if (!gc)
        return Size(0, 0);
    wxGraphicsFont* font = FontCache::GetFont(
        gc, Property::ToString(GetValue(FontFamilyName())), 0, TextColour(this), FontSize(this));
    if (!font)
        return Size(0, 0);
    gc->SetFont(*font);
    double width = 0, height = 0, descent = 0, leading = 0;
    // An empty line still has the font's height.
    gc->GetTextExtent(text.IsEmpty() ? wxString("Hg") : text.ToWxString(), &width, &height, &descent, &leading);
    if (text.IsEmpty())
        width = 0;
    return Size(std::ceil(width), std::ceil(height));
}

void TextBlock::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    FrameworkElement::OnRender(gc, clip);
    const UString text = GetShownText();
    if (!gc || text.IsEmpty())
        return;
    wxGraphicsFont* font = FontCache::GetFont(
        gc, Property::ToString(GetValue(FontFamilyName())), 0, TextColour(this), FontSize(this));
    if (!font)
        return;
    gc->SetFont(*font);
    gc->DrawText(text.ToWxString(), 0, 0);
}

N::PropertyType* GetTextBlockType()
{
    static N::PropertyType* type = new TextBlockTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetTextBlockType(), true);
}
