/*
 * Lays out one plain string as a list of text lines and draws them at the arranged origin. A text
 * change caches the string and marks the measure invalid; MeasureOverride then builds the font and
 * the lines, ArrangeOverride stores the origin and aligns the lines, and OnRender draws them. The
 * lines depend on m_font, so they are dropped before the font is replaced or freed. The type is
 * registered at program start, its properties when the first box is constructed.
 */
#include "UI/Text/Controls/RichEditBox.h"

#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/Geometry.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Text/Layout/TextFormatter.h"
#include "UI/Text/Layout/TextLine.h"
#include "UI/Text/Layout/TextMetrics.h"
#include "UI/Text/Layout/WideText.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Color.h"

#include <wx/font.h>
#include <wx/graphics.h>

#include <algorithm>

using N::FrameworkPropertyMetadata;
using N::Property;
using N::Ref;

namespace {

QS_NAME(ChildrenName, "Children")
QS_NAME(FontFamilyName, "FontFamily")
QS_NAME(FontSizeName, "FontSize")
QS_NAME(FontWeightName, "FontWeight")
QS_NAME(FontStyleName, "FontStyle")
QS_NAME(ForegroundName, "Foreground")
QS_NAME(TextWrappingName, "TextWrapping")
QS_NAME(TextTrimmingName, "TextTrimming")
QS_NAME(TextAlignmentName, "TextAlignment")
QS_NAME(LineHeightName, "LineHeight")

constexpr int kNoWrap = 1;
constexpr int kAlignLeft = 0;
// Left and justified lines are never moved by the box; the other alignments depend on the arranged
// width and go through ApplyAlignment.
constexpr int kAlignJustify = 3;
constexpr int kBoldWeight = 700;

class RichEditBoxTypeImpl : public ControlTypeImpl {
public:
    RichEditBoxTypeImpl() : ControlTypeImpl(UString("RichEditBox"), GetControlType()) { }
    Property* CreateInstance() const override { return new RichEditBox; }
};

// Declares the properties on the box's own type with their defaults. Of these, "Text" is the one
// with a change callback and the flag that a change affects the measure.
void DeclareProperties()
{
    N::PropertyType* type = GetRichEditBoxType();
    const Property text("Text"), arial("Arial"), fourteen(14.0);
    new N::PropertyDescriptor(type, "Background", SolidColorBrush::GetWhite());
    new N::PropertyDescriptor(type, "BorderThickness", Ref<Thickness>(new Thickness(1.0)).get());
    new N::PropertyDescriptor(type, "DefaultProperty", &text);
    new N::PropertyDescriptor(type, "FontFamily", &arial);
    new N::PropertyDescriptor(type, "FontSize", &fourteen);
    new N::PropertyDescriptor(type, "FontWeight", GetFontWeightType()->Find("Normal"));
    new N::PropertyDescriptor(type, "FontStyle", GetFontStyleType()->Find("Normal"));
    new N::PropertyDescriptor(type, "Padding", Ref<Thickness>(new Thickness(5.0)).get());
    new N::PropertyDescriptor(type, "Text", N::GetNull(),
        new FrameworkPropertyMetadata(FrameworkPropertyMetadata::kAffectsMeasure,
            static_cast<N::PropertyChangedCallback>(&RichEditBox::OnTextChanged)));
}

// The colour a "Foreground" gives: none when missing, the shared transparent brush or no solid
// brush.
const Color* ColourOf(const Property* value)
{
    if (!value || SolidColorBrush::IsSharedTransparent(value))
        return nullptr;
    auto* brush = dynamic_cast<const SolidColorBrush*>(value);
    return brush ? brush->GetColor() : nullptr;
}

// The number of a value of an enumeration the box does not declare: markup keeps such a value as
// its text ("CharacterEllipsis", "Center"), having no declared type to convert it to.
int EnumNumber(const Property* value, const N::EnumTypeImpl* type)
{
    // Text is looked up by name in the given enumeration; text that names no entry falls through
    // to the plain number conversion below.
    if (value && value->GetType() == N::GetStringType())
        if (const Property* entry = type->Find(Property::ToString(value).Trimmed(3).c_str()))
            return Property::ToInt(entry);
    return Property::ToInt(value);
}

bool IsNoText(const Property* value) { return !value || value->GetType() == N::GetNullType(); }

} // namespace

RichEditBox::RichEditBox(const N::PropertyType* type) : Control(type ? type : GetRichEditBoxType())
{
    // A function static, so the declaration runs once, with the first box, however many follow and
    // whatever type they pass.
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

RichEditBox::~RichEditBox()
{
    // The lines refer to the font: they go first.
    DropLines();
    m_font.reset();
}

void RichEditBox::DropLines() { m_lines.clear(); }

// An index past the end gives null rather than an error.
TextLine* RichEditBox::GetLine(size_t index) const { return index < m_lines.size() ? m_lines[index].get() : nullptr; }

void RichEditBox::OnTextChanged(const N::PropertyChangeRecord* change)
{
    // No text at all (the Null default) lays out as an empty text, not as the word "Null".
    const Property* value = change ? change->newValue : nullptr;
    m_cachedText = IsNoText(value) ? std::wstring() : WideText::FromUtf8(Property::ToString(value));
    // The new text shows only after another measure; the flag set below also keeps MeasureOverride
    // from answering with the remembered size.
    SetValue(ChildrenName(), N::GetNull());
    SetFlag(this, kFlagMeasureInvalid, true);
}

Size RichEditBox::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool)
{
    // The formatter never gets a width below 1, even when nothing is available.
    const double W = std::max(1.0, available.width);
    // With nothing invalid, a width up to 5 above the last result is answered from memory and the
    // lines stay. After a result of 200, an offer of 203 returns the old size, while 200 or 205
    // formats again.
    if (!(GetStateFlags() & (kFlagNew | kFlagMeasureInvalid | kFlagLayoutPending)) && m_lastWidth > 20.0
        && W > m_lastWidth && W < m_lastWidth + 5.0)
        return Size(m_lastWidth, m_lastHeight);
    // Measuring needs no painting context: without one the measuring context serves.
    if (!gc)
        gc = TextMetrics::GetMeasureContext();
    // Checked before the lines are dropped, so without any context the previous lines and size
    // remain usable.
    if (!gc)
        return Size(m_lastWidth, m_lastHeight);

    DropLines();
    ++m_formatCount;
    const double size = Property::ToDouble(GetValue(FontSizeName()));
    const UString family = Property::ToString(GetValue(FontFamilyName()));

    const Color* colour = ColourOf(GetValue(ForegroundName()));
    // Only the direct visual parent is asked, not the ancestors above it; if that gives no colour
    // either, the text is black.
    if (!colour && GetVisualParent())
        colour = ColourOf(GetVisualParent()->GetValue(ForegroundName()));

    int flags = wxFONTFLAG_DEFAULT;
    if (GetValue(FontStyleName()) == GetFontStyleType()->Find("Italic"))
        flags |= wxFONTFLAG_ITALIC;
    // Heavier weights than Bold are not bold here.
    if (Property::ToInt(GetValue(FontWeightName())) == kBoldWeight)
        flags |= wxFONTFLAG_BOLD;
    // The old lines are gone, so the font they referred to may go as well.
    m_font = std::make_unique<wxGraphicsFont>(
        gc->CreateFont(size, family.ToWxString(), flags, colour ? colour->ToWxColour() : *wxBLACK));
    // Lines after the first are formatted without a font argument, so the context itself must
    // carry the font before the loop starts.
    gc->SetFont(*m_font);

    const int trimming = EnumNumber(GetStyleValue(this, TextTrimmingName()), GetTextTrimmingType());
    const int wrapping = EnumNumber(GetStyleValue(this, TextWrappingName()), GetTextWrappingType());

    Ref<TextFormatter> formatter(new TextFormatter(nullptr, false, Property::ToDouble(GetValue(LineHeightName()))));
    int position = 0;
    // The result is never narrower than 2, even for an empty text.
    double total = 0, widest = 2.0;
    for (;;) {
        // An available height that is never positive makes every line a possible last one, so a
        // trimming style trims each line that does not fit.
        Ref<TextLine> line = formatter->FormatPlainLine(gc, m_cachedText, &position,
            m_lines.empty() ? m_font.get() : nullptr, wrapping, trimming, W, 0 - total);
        // The formatter signals the end of the text with a null line; position carries the place
        // reached from one call to the next.
        if (!line)
            break;
        widest = std::max(widest, line->GetWidth());
        total += line->GetHeight();
        m_lines.push_back(line);
        // Without wrapping the box has a single line, and whatever text is left after it is not
        // laid out.
        if (wrapping == kNoWrap)
            break;
    }

    const int alignment = EnumNumber(GetValue(TextAlignmentName()), GetTextAlignmentType());
    // The new lines have not been aligned yet. If the width is the same as before and the box
    // already has a rendered size, they are aligned at once in the old rectangle; otherwise an
    // arrange pass is requested. This must run before m_lastWidth is overwritten, since it
    // compares the old width with the new one.
    if (alignment != kAlignLeft && alignment != kAlignJustify) {
        const Size rendered(GetRenderSize());
        if (m_lastWidth == widest && rendered.width != 0)
            ArrangeOverride(HRect(m_originX, m_originY, rendered.width, rendered.height));
        else
            SetFlag(this, kFlagArrangeInvalid, true);
    }
    m_lastWidth = widest;
    m_lastHeight = total;
    return Size(widest, total);
}

// Keeps the origin for OnRender and takes the whole rectangle as its size, whatever the text
// measured.
Size RichEditBox::ArrangeOverride(const HRect& rect)
{
    m_originX = rect.x;
    m_originY = rect.y;
    const int alignment = EnumNumber(GetValue(TextAlignmentName()), GetTextAlignmentType());
    if (alignment != kAlignLeft && alignment != kAlignJustify)
        for (const auto& line : m_lines)
            line->ApplyAlignment(alignment, std::max(m_lastWidth, rect.width));
    return Size(rect.width, rect.height);
}

void RichEditBox::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    FrameworkElement::OnRender(gc, clip);
    if (!gc || m_lines.empty())
        return;
    // The lines draw relative to the box's origin, so the clip is shifted to match: a clip at x 30
    // with the origin at 10 becomes 20. The opposite translation at the end must always be
    // reached, or whatever is drawn next in this context would be displaced.
    gc->Translate(m_originX, m_originY);
    const HRect moved(clip.x - m_originX, clip.y - m_originY, clip.width, clip.height);
    // The order matters: the first line brings the font that the later ones draw with.
    for (const auto& line : m_lines)
        line->OnRender(gc, moved);
    gc->Translate(-m_originX, -m_originY);
}

// Created on first call and kept for the life of the program, so it can be used during static
// initialisation whichever source is initialised first.
N::PropertyType* GetRichEditBoxType()
{
    static N::PropertyType* type = new RichEditBoxTypeImpl;
    return type;
}

namespace {
// Forces the type to be created at start-up, before any box is constructed through it.
const bool s_registered = (GetRichEditBoxType(), true);
}
