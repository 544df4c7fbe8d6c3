/*
 * Feeds the line formatter with runs cut from a tree of inlines and answers which font, background
 * brush and border pen apply to the current run. GetTextRun stays on the current run while the
 * position falls inside it and otherwise lets NextRun take the following leaf, a peeked one first.
 * The two runs handed out are members of the source and are overwritten by later calls. Questions
 * about looks go back from the run to the source, which searches upwards from its current element
 * through GetInheritedValue, so they must be asked before the source moves on.
 */
#include "UI/Text/Layout/TextSource.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/Geometry.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/QualifiedDouble.h"
#include "UI/Controls/Resources/SystemColors.h"
#include "UI/Text/Document/TextPointer.h"
#include "UI/Text/Layout/WideText.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Color.h"
#include "UI/Visuals/Graphics/FontCache.h"
#include "UI/Visuals/Tree/Visual.h"

#include <wx/graphics.h>

using N::Element;
using N::Property;
using N::PropertyType;

namespace {

QS_NAME(CommentText, "Comment")
QS_NAME(SpanTag, "span")
QS_NAME(BackgroundName, "Background")
QS_NAME(BorderThicknessName, "BorderThickness")
QS_NAME(BorderBrushName, "BorderBrush")
QS_NAME(FontFamilyName, "FontFamily")
QS_NAME(FontSizeName, "FontSize")
QS_NAME(TextDecorationsName, "TextDecorations")
QS_NAME(ForegroundName, "Foreground")

constexpr double kDefaultSize = 14.0;
// GetFont sets bold from 700 up and light from 300 down; a weight between them, such as 400, sets
// neither flag.
constexpr int kBoldWeight = 700;
constexpr int kLightWeight = 300;
constexpr int kItalicStyle = 1;
constexpr int kUnderlineDecoration = 8;

bool IsKind(const Property* value, const PropertyType* type)
{
    return value && PropertyType::IsKindOf(value->GetType(), type);
}

// Type checks by the registered types: a dynamic_cast across the libraries compares type names,
// which the formatter would pay for at every run.
Element* ParentOf(const Element* element)
{
    // An element of another kind gives no parent, which ends a walk up the ancestors there.
    if (!element || !PropertyType::IsKindOf(element->GetType(), GetFrameworkContentElementType()))
        return nullptr;
    return static_cast<const FrameworkContentElement*>(element)->GetParent();
}

Element* AsElement(Property* value)
{
    return value && PropertyType::IsKindOf(value->GetType(), N::GetElementType()) ? static_cast<Element*>(value) : nullptr;
}

// The colour of a brush that gives one: a solid brush, not the shared transparent one.
const Color* ColourOf(const Property* value)
{
    // The shared transparent brush counts as no colour, so that GetFont goes on to the next place
    // to look for one.
    if (!value || SolidColorBrush::IsSharedTransparent(value))
        return nullptr;
    if (!PropertyType::IsKindOf(value->GetType(), GetSolidColorBrushType()))
        return nullptr;
    return static_cast<const SolidColorBrush*>(value)->GetColor();
}

// A size value read as pixels: a number with a unit gives its converted value.
double ReadSize(const Property* value)
{
    if (auto* quantity = dynamic_cast<const QualifiedDouble*>(value))
        return quantity->GetConverted();
    return Property::ToDouble(value);
}

} // namespace

std::wstring_view GenericTextRun::GetText() const
{
    // The view points into the run's own string, so loading the next run invalidates it. An offset
    // at or past the end gives an empty view; substr would throw for a start beyond the end.
    std::wstring_view all(text);
    return offset <= 0 ? all : offset >= int(all.size()) ? std::wstring_view() : all.substr(size_t(offset));
}

N::Element* GenericTextRun::GetElement() const { return source ? source->GetCurrentElement() : nullptr; }

wxGraphicsFont* GenericTextRun::GetFont(wxGraphicsContext* gc) { return source->GetFont(gc); }

wxGraphicsBrush* GenericTextRun::GetBackgroundBrush(wxGraphicsContext* gc) { return source->GetBackgroundBrush(gc); }

wxGraphicsPen* GenericTextRun::GetBorderPen(wxGraphicsContext* gc, uint32_t* sides)
{
    return source->GetBorderPen(gc, sides);
}

GenericTextSource* GenericTextSource::Create(N::Element* owner, N::Collection* root, TextPointer* contentPointer)
{
    return new GenericTextSource(owner, root, contentPointer);
}

GenericTextSource::GenericTextSource(N::Element* owner, N::Collection* root, TextPointer* contentPointer)
    : m_owner(owner)
    , m_contentPointer(contentPointer)
    , m_iterator(root ? new TreeIterator(root, nullptr) : nullptr)
{
    // Both runs point back to this source and hold no element of their own, so even the peeked
    // run's GetElement and GetFont answer for m_current and not for the peeked leaf.
    m_run.source = this;
    m_peekRun.source = this;
}

// Loads the next leaf that yields text into m_run and m_current, passing over elements tagged
// "Comment" and Runs without text. When the leaves are used up the text is left empty.
void GenericTextSource::NextRun()
{
    Element* lastEmptyRun = nullptr;
    for (;;) {
        Property* leaf = nullptr;
        // A peeked leaf has already been taken from the iterator, so it is used up first;
        // otherwise its text would be missing.
        if (m_hasPeeked) {
            leaf = m_peeked;
            m_peeked = nullptr;
            m_hasPeeked = false;
        } else if (m_iterator) {
            leaf = TreeIterator::Next(m_iterator);
        }
        if (!leaf) {
            m_run.text.clear();
            m_run.offset = 0;
            // With no text left, the last empty Run passed on the way becomes the current element,
            // so GetFont can still take a font from it. Without such a Run this is null.
            m_current = lastEmptyRun;
            return;
        }
        Element* element = AsElement(leaf);
        if (element && Property::ToString(element->GetValue(N::Names::Tag())) == CommentText())
            continue;
        if (element && element->GetType() == GetRunType()) {
            const Property* text = element->GetValue(N::Names::Text());
            if (!text || Property::ToString(text).IsEmpty()) {
                lastEmptyRun = element;
                continue;
            }
        }
        m_current = element;
        m_run.offset = 0;
        // A line break or an image is given one space as text, so that it takes up exactly one
        // character position and the run start moves past it.
        if (element && element->GetType() == GetLineBreakType()) {
            m_run.kind = kTextRunLineBreak;
            m_run.text = L" ";
        } else if (element && PropertyType::IsKindOf(element->GetType(), GetImageElementType())) {
            m_run.kind = kTextRunImage;
            m_run.text = L" ";
        } else {
            m_run.kind = kTextRunText;
            const Property* text = element ? element->GetValue(N::Names::Text()) : nullptr;
            m_run.text = text ? WideText::FromUtf8(Property::ToString(text)) : std::wstring(L" ");
        }
        return;
    }
}

// Run bounds are m_runStart and the text length. With the runs "abc" and "de", position 2 stays in
// the first run with offset 2 and leaves "c"; position 3 equals its end, so "de" is loaded with
// start 3.
TextRun* GenericTextSource::GetTextRun(int position)
{
    const int end = m_runStart + int(m_run.text.size());
    // At most one run is loaded per call, and it is read from its first character, so a caller
    // should step no further than the end of the current run.
    if (end <= position) {
        m_runStart = end;
        NextRun();
    } else {
        m_run.offset = position - m_runStart;
    }
    // A trailing empty Run still counts as a current element, so the end kind is not reported in
    // the same call that delivers it.
    if (!m_current)
        m_run.kind = kTextRunEnd;
    return &m_run;
}

TextRun* GenericTextSource::PeekNextRun()
{
    // The flag is kept apart from the pointer because a null leaf is a valid answer too: it
    // records that the end was seen, and repeated peeks do not advance the iterator again.
    if (!m_hasPeeked) {
        m_peeked = m_iterator ? TreeIterator::Next(m_iterator) : nullptr;
        m_hasPeeked = true;
    }
    if (IsKind(m_peeked, GetRunType())) {
        m_peekRun.kind = kTextRunText;
        const Property* text = static_cast<Element*>(m_peeked)->GetValue(N::Names::Text());
        m_peekRun.text = WideText::FromUtf8(Property::ToString(text));
    } else {
        m_peekRun.kind = kTextRunOther;
    }
    m_peekRun.offset = 0;
    return &m_peekRun;
}

N::Property* GenericTextSource::Typed(
    N::Element* element, N::Property* value, const UString& name, const N::PropertyType* type)
{
    // Without a type the value passes through as it is; GetFont relies on this to read units and
    // numbers itself.
    if (!type || !value || IsKind(value, type))
        return value;
    // A local value is converted and stored back, so the next lookup finds it converted.
    if (element && element->GetLocalValue(nullptr, name) == value)
        return element->GetTypedValue(type, name);
    // Convert gets a reference of its own, which is given back here when it yields nothing.
    value->AddRef();
    Property* converted = type->Convert(value);
    if (!converted) {
        value->Release();
        return nullptr;
    }
    // This member keeps the converted value alive for the caller, but only until the next
    // conversion replaces it. Use the result before asking for another typed value.
    m_converted = N::Ref<Property>(converted);
    return IsKind(converted, type) ? converted : nullptr;
}

N::Property* GenericTextSource::OwnerValue(const UString& name, const N::PropertyType* type, bool fallback)
{
    if (!fallback || !m_owner)
        return nullptr;
    // The null element keeps Typed from storing a conversion back on the owner; the result lives
    // in m_converted instead.
    return Typed(nullptr, m_owner->GetValue(name), name, type);
}

N::Property* GenericTextSource::GetInheritedValue(
    N::Element* element, const UString& name, const N::PropertyType* type, bool fallback, bool stopAtSpan)
{
    const int limit = fallback ? 20 : 3;
    const bool blockStops = name == BackgroundName() || name == BorderThicknessName();
    for (int examined = 0; element && examined < limit; ++examined) {
        // An element's own value is looked at before any stop rule, so a span or block where the
        // walk ends can still supply it. m_found changes only on such a hit and otherwise keeps
        // its earlier content.
        if (Property* value = element->GetValue(name)) {
            m_found = element;
            return Typed(element, value, name, type);
        }
        const PropertyType* kind = element->GetType();
        if (stopAtSpan && PropertyType::IsKindOf(kind, GetSpanType()))
            return OwnerValue(name, type, fallback);
        if (!fallback && PropertyType::IsKindOf(kind, GetBlockType())
            && Property::ToString(element->GetValue(N::Names::Tag())) != SpanTag())
            return nullptr;
        Element* parent = ParentOf(element);
        // The parent is tested before stepping to it, so a background set on a block is not taken
        // over by the inlines inside it, whatever the block's tag.
        if (!parent || (blockStops && PropertyType::IsKindOf(parent->GetType(), GetBlockType())))
            return OwnerValue(name, type, fallback);
        element = parent;
    }
    return OwnerValue(name, type, fallback);
}

wxGraphicsFont* GenericTextSource::GetFont(wxGraphicsContext* gc)
{
    // A run has one font, so it is given only at the run's start; further inside the answer is
    // null.
    if (m_run.offset != 0)
        return nullptr;
    // With no current element, as in an empty paragraph, the element at the content pointer
    // decides the font.
    Element* element = m_current ? m_current : m_contentPointer ? m_contentPointer->GetElement() : nullptr;

    const Property* family = GetInheritedValue(element, FontFamilyName(), nullptr, true, false);
    const Property* weight = GetInheritedValue(element, UINames::FontWeight(), nullptr, true, false);
    const Property* decorations = GetInheritedValue(element, TextDecorationsName(), nullptr, true, false);
    const Property* style = GetInheritedValue(element, UINames::FontStyle(), nullptr, true, false);
    // The size's "%" refers to the element it was found on; the owner's value has none.
    m_found = nullptr;
    const Property* sizeValue = GetInheritedValue(element, FontSizeName(), nullptr, true, false);
    // Saved at once, because the lookup of the parent's size below overwrites m_found. It is null
    // when the size came from the owner.
    Element* sizeFound = m_found;

    double size = 0;
    if (auto* quantity = dynamic_cast<const QualifiedDouble*>(sizeValue)) {
        const double number = quantity->GetNumber();
        switch (quantity->GetUnit()) {
        case QualifiedDouble::kEm:
        case QualifiedDouble::kEx:
            size = number * kEmFontSize;
            break;
        case QualifiedDouble::kPt:
            // Points become pixels at 96 per inch: 12 pt gives 16.
            size = number * 4.0 / 3.0;
            break;
        case QualifiedDouble::kPercent: {
            double parentSize = 0;
            if (Element* parent = sizeFound ? ParentOf(sizeFound) : nullptr)
                parentSize = ReadSize(GetInheritedValue(parent, FontSizeName(), nullptr, true, false));
            // 80 % of a parent size of 20 gives 16. Without a usable parent size 100 % stands for
            // 16, so 80 % gives 12.8.
            size = parentSize > 1.0 ? number * parentSize / 100.0 : number * 0.16;
            break;
        }
        default:
            size = number;
            break;
        }
    } else {
        size = Property::ToDouble(sizeValue);
    }
    // Written as a negated comparison so that NaN gets the default size as well as zero and
    // negative values.
    if (!(size > 0))
        size = kDefaultSize;

    uint32_t flags = 0;
    const int weightValue = Property::ToInt(weight);
    if (weightValue >= kBoldWeight)
        flags |= FontCache::kBold;
    else if (weightValue <= kLightWeight)
        flags |= FontCache::kLight;
    if (Property::ToInt(style) == kItalicStyle)
        flags |= FontCache::kItalic;
    if (Property::ToInt(decorations) == kUnderlineDecoration)
        flags |= FontCache::kUnderline;

    const Color* colour = ColourOf(GetInheritedValue(element, ForegroundName(), GetBrushType(), true, false));
    // The owner's own value was already tried as the fallback above, so this search starts at its
    // visual parent. After it come the system text colour and finally black.
    if (!colour)
        if (auto* visual = dynamic_cast<const Visual*>(m_owner))
            for (const Visual* up = visual->GetVisualParent(); up && !colour; up = up->GetVisualParent())
                colour = ColourOf(up->GetValue(ForegroundName()));
    if (!colour)
        colour = SystemColors::GetTextColor();
    const wxColour textColour = colour ? colour->ToWxColour() : *wxBLACK;
    return FontCache::GetFont(gc, Property::ToString(family), flags, textColour, size);
}

wxGraphicsBrush* GenericTextSource::GetBackgroundBrush(wxGraphicsContext* gc)
{
    if (!m_current || !gc)
        return nullptr;
    // Without fallback the search covers at most three elements and leaves out the owner's own
    // background.
    const Property* value = GetInheritedValue(m_current, BackgroundName(), GetBrushType(), false, false);
    const Color* colour = value ? dynamic_cast<const SolidColorBrush*>(value) ? static_cast<const SolidColorBrush*>(value)->GetColor() : nullptr : nullptr;
    if (!colour)
        return nullptr;
    return new wxGraphicsBrush(gc->CreateBrush(wxBrush(colour->ToWxColour(), wxBRUSHSTYLE_SOLID)));
}

wxGraphicsPen* GenericTextSource::GetBorderPen(wxGraphicsContext* gc, uint32_t* sides)
{
    if (!m_current || !gc)
        return nullptr;
    // A span ends this search, but a thickness set on that span itself still counts.
    const Property* value = GetInheritedValue(m_current, BorderThicknessName(), nullptr, false, true);
    if (!value)
        return nullptr;
    double left = 0, top = 0, right = 0, bottom = 0;
    if (auto* thickness = dynamic_cast<const Thickness*>(value)) {
        left = thickness->GetLeft(), top = thickness->GetTop();
        right = thickness->GetRight(), bottom = thickness->GetBottom();
    } else {
        left = top = right = bottom = Property::ToDouble(value);
    }
    // Equal edges mean the whole outline, and sides is then not written: the caller must set it to
    // 0 beforehand. A uniform thickness below 0.2 draws nothing.
    if (left == top && left == right && left == bottom) {
        if (left < 0.2)
            return nullptr;
    } else {
        // Unequal edges are chosen one by one: left and right of 1 with top and bottom of 0 give 1
        // + 4 = 5. If no edge exceeds 0.5 there is no pen.
        uint32_t chosen = 0;
        if (left > 0.5)
            chosen |= 1;
        if (top > 0.5)
            chosen |= 2;
        if (right > 0.5)
            chosen |= 4;
        if (bottom > 0.5)
            chosen |= 8;
        if (!chosen)
            return nullptr;
        if (sides)
            *sides = chosen;
    }
    const Property* brush = GetInheritedValue(m_current, BorderBrushName(), nullptr, false, false);
    const Color* colour = nullptr;
    if (auto* solid = dynamic_cast<const SolidColorBrush*>(brush))
        colour = solid->GetColor();
    const wxColour penColour = colour ? colour->ToWxColour() : *wxBLACK;
    // The pen is 1 wide whatever the thickness, which only decides whether and where a border is
    // drawn.
    return new wxGraphicsPen(gc->CreatePen(wxGraphicsPenInfo(penColour, 1, wxPENSTYLE_SOLID)));
}
