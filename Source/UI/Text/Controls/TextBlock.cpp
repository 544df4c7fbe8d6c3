/*
 * Formats text into lines, keeps the lines, and draws and hit-tests from them. MeasureOverride
 * chooses between inline content and plain text, runs the formatter and fills m_lines;
 * ArrangeOverride then sets the origin and aligns the lines. Drawing and the lookups between
 * points and positions read those lines and that origin, so they have nothing to work on before a
 * measure. A change of text or content formats nothing itself: it sets m_linesStale and the
 * measure flag, and the next measure does the work.
 */
#include "UI/Text/Controls/TextBlock.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "ObjectModel/Values/QualifiedDouble.h"
#include "UI/Controls/Resources/SystemColors.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Document/TextPointer.h"
#include "UI/Text/Document/TextRange.h"
#include "UI/Text/Selection/HighlightLayer.h"
#include "UI/Text/Selection/Highlights.h"
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Text/Selection/TextSelectionHighlightLayer.h"
#include "UI/Text/Layout/TextFormatter.h"
#include "UI/Text/Layout/TextLine.h"
#include "UI/Text/Layout/TextMetrics.h"
#include "UI/Text/Layout/TextSource.h"
#include "UI/Text/Layout/WideText.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Color.h"
#include "UI/Visuals/Graphics/FontCache.h"

#include <wx/graphics.h>

#include <algorithm>
#include <cmath>
#include <memory>

using N::FrameworkPropertyMetadata;
using N::Property;

namespace {

template <bool Rich> class TextBlockTypeImpl : public FrameworkElementTypeImpl {
public:
    TextBlockTypeImpl()
        : FrameworkElementTypeImpl(UString(Rich ? "RichTextBlock" : "TextBlock"), GetFrameworkElementType())
    {
    }
    // Passes itself as the type, because the constructor falls back on "TextBlock" when given none
    // and a "RichTextBlock" would then carry the wrong type.
    Property* CreateInstance() const override { return new TextBlock(this); }
};

QS_NAME(TextName, "Text")
QS_NAME(InlinesName, "Inlines")
QS_NAME(FontFamilyName, "FontFamily")
QS_NAME(FontSizeName, "FontSize")
QS_NAME(FontWeightName, "FontWeight")
QS_NAME(FontStyleName, "FontStyle")
QS_NAME(ForegroundName, "Foreground")
QS_NAME(TextWrappingName, "TextWrapping")
QS_NAME(TextTrimmingName, "TextTrimming")
QS_NAME(TextAlignmentName, "TextAlignment")
QS_NAME(LineHeightName, "LineHeight")
QS_NAME(PaddingName, "Padding")
QS_NAME(ChildrenName, "Children")

// A block wraps and ends a text that does not fit in an ellipsis unless its maker says otherwise.
constexpr double kDefaultFontSize = 14.0;
constexpr const char* kDefaultTrimming = "CharacterEllipsis";
constexpr const char* kDefaultWrapping = "Wrap";

// These are compared with what Property::ToInt gives for the wrapping and alignment values, so
// they must stay equal to the numbers those enum values hold.
constexpr int kNoWrap = 1;
constexpr int kWrap = 2;
constexpr int kAlignLeft = 0;
constexpr int kAlignJustify = 3;

void DeclareOn(N::PropertyType* type)
{
    const int measure = FrameworkPropertyMetadata::kAffectsMeasure | FrameworkPropertyMetadata::kAffectsRender;
    const Property empty(""), family("HelveticaNeue"), size(kDefaultFontSize), inlines("Inlines");
    new N::PropertyDescriptor(type, "Inlines", N::GetEmptyCollection(), new FrameworkPropertyMetadata(measure));
    new N::PropertyDescriptor(type, "DefaultProperty", &inlines);
    new N::PropertyDescriptor(type, "IsColorFontEnabled", N::GetTrue());
    new N::PropertyDescriptor(type, "FontFamily", &family, new FrameworkPropertyMetadata(measure));
    new N::PropertyDescriptor(type, "FontSize", &size, new FrameworkPropertyMetadata(measure));
    new N::PropertyDescriptor(type, "FontWeight", GetFontWeightType()->Find("Normal"), new FrameworkPropertyMetadata(measure));
    new N::PropertyDescriptor(type, "FontStyle", GetFontStyleType()->Find("Normal"), new FrameworkPropertyMetadata(measure));
    // Alignment asks for arrange and render but not for measure: the line breaks do not depend on
    // it, and ArrangeOverride can shift the lines already formatted.
    new N::PropertyDescriptor(type, "TextAlignment", GetTextAlignmentType()->Find("Left"),
        new FrameworkPropertyMetadata(FrameworkPropertyMetadata::kAffectsArrange | FrameworkPropertyMetadata::kAffectsRender));
    new N::PropertyDescriptor(type, "Text", &empty,
        new FrameworkPropertyMetadata(measure, static_cast<N::PropertyChangedCallback>(&TextBlock::OnTextChanged)));
    new N::PropertyDescriptor(type, "TextTrimming", GetTextTrimmingType()->Find(kDefaultTrimming),
        new FrameworkPropertyMetadata(measure));
    new N::PropertyDescriptor(type, "TextWrapping", GetTextWrappingType()->Find(kDefaultWrapping), new FrameworkPropertyMetadata(measure));
}

// A "Foreground" that gives a colour: present, not a shared transparent brush.
const Color* ColourOf(const Property* value)
{
    if (!value || SolidColorBrush::IsSharedTransparent(value))
        return nullptr;
    // A brush of another kind gives null, which the caller treats as having no colour.
    auto* brush = dynamic_cast<const SolidColorBrush*>(value);
    return brush ? brush->GetColor() : nullptr;
}

void MapToRoot(const Visual* visual, HRect& rect)
{
    const HRect mapped = visual->TransformToRoot(HRect(rect.x, rect.y, rect.width, rect.height));
    rect.x = mapped.x, rect.y = mapped.y, rect.width = mapped.width, rect.height = mapped.height;
}

// Tests identity, not emptiness. The shared collection is the default of "Inlines", so a block
// that returns it has none of its own; an empty collection set on the block does not pass and is
// handled separately in MeasureOverride.
bool IsSharedEmpty(const Property* value) { return value == N::GetEmptyCollection(); }

} // namespace

N::PropertyType* GetTextBlockType()
{
    static N::PropertyType* type = new TextBlockTypeImpl<false>;
    return type;
}

N::PropertyType* GetRichTextBlockType()
{
    static N::PropertyType* type = new TextBlockTypeImpl<true>;
    return type;
}

namespace {
const bool s_registered = (GetTextBlockType(), GetRichTextBlockType(), true);
}

void TextBlock::Declare()
{
    // The first block of either type declares the properties on both types, and later blocks skip
    // this.
    static const bool declared = (DeclareOn(GetTextBlockType()), DeclareOn(GetRichTextBlockType()), true);
    (void)declared;
}

TextBlock::TextBlock(const N::PropertyType* type)
    : TextBlock(nullptr, nullptr, type)
{
}

// The host is kept as a plain pointer without a count, and GetEffectiveValue reads it at every
// measure that formats, so it has to outlive its use by the block.
TextBlock::TextBlock(TextPointer* contentPointer, FrameworkElement* host, const N::PropertyType* type)
    : FrameworkElement(type ? type : GetTextBlockType())
    , m_host(host)
{
    Declare();
    if (host)
        Visual::SetVisualParent(this, host);
    SetContentPointer(contentPointer);
}

// Clearing the pointer also takes the block's handler off the element, which may live on and would
// otherwise call a destroyed block.
TextBlock::~TextBlock() { SetContentPointer(nullptr); }

void TextBlock::DropLines() { m_lines.clear(); }

void TextBlock::SetContentPointer(TextPointer* pointer)
{
    // Compared before the member is overwritten. A null pointer given to a block that has none is
    // no change, so a plain block's constructor and destructor set no flags here.
    const bool changed = pointer != m_contentPointer.get();
    DropLines();
    // The old element can only be reached through the old pointer, so the handler comes off before
    // the pointer is replaced.
    if (m_contentPointer)
        if (auto* element = dynamic_cast<TextElement*>(m_contentPointer->GetElement()))
            element->Changed.Remove(N::EventHandler(this));
    m_contentPointer = N::Ref<TextPointer>::Share(pointer);
    m_container = pointer ? pointer->GetContainer() : nullptr;
    if (m_contentPointer)
        if (auto* element = dynamic_cast<TextElement*>(m_contentPointer->GetElement()))
            element->Changed.Add(N::EventHandler(this, &TextBlock::OnContentChanged));
    // The lines are gone: the next layout formats the new content.
    if (changed) {
        m_linesStale = true;
        SetFlag(this, kFlagMeasureInvalid, true);
    }
}

void TextBlock::OnContentChanged(N::Element*, N::Property*)
{
    // The lines are kept, so the block can still be drawn until the next measure, but
    // GetRectFromPosition stops using them at once.
    m_linesStale = true;
    SetFlag(this, kFlagMeasureInvalid, true);
}

void TextBlock::OnTextChanged(const N::PropertyChangeRecord* record)
{
    // The text is converted here once and measure reads the cached copy. A local "Inlines" is then
    // set to null, because measure looks for inline content before it turns to plain text.
    m_cachedText = WideText::FromUtf8(Property::ToString(record ? record->newValue : nullptr));
    m_linesStale = true;
    // The metadata marks the block for measure.
    if (GetLocalValue(nullptr, InlinesName()))
        SetValue(InlinesName(), N::GetNull());
}

void TextBlock::InvalidateText()
{
    // An empty cache makes the next measure of plain text read "Text" again.
    m_cachedText.clear();
    m_linesStale = true;
    SetFlag(this, kFlagMeasureInvalid, true);
}

N::Property* TextBlock::GetEffectiveValue(const UString& name) const
{
    // A block made by name (by an icon, a presenter, a grid cell) cannot be given its host: the
    // values its maker set on it come first, then the element it is the visual child of stands
    // for the host.
    const Visual* host = m_host;
    if (!host) {
        // The local value is only the test for whether the maker set something. The answer is what
        // GetValue gives, with the local value as the fallback when that is null.
        if (Property* local = GetLocalValue(nullptr, name))
            return GetValue(name) ? GetValue(name) : local;
        host = GetVisualParent();
    }
    if (host)
        if (Property* value = host->GetValue(name))
            return value;
    // The walk starts at the block itself and asks at most two templated parents: that of the
    // nearest visual that has one, then that of the next such visual above. Both can be the same
    // parent when the two visuals come from one template. If neither has the value, the block's
    // own is used.
    const FrameworkElement* templated = nullptr;
    for (const Visual* visual = this; visual; visual = visual->GetVisualParent()) {
        auto* element = dynamic_cast<const FrameworkElement*>(visual);
        N::Element* parent = element ? element->GetTemplatedParent() : nullptr;
        if (!parent)
            continue;
        if (!templated) {
            if (Property* value = parent->GetValue(name))
                return value;
            templated = element;
        } else if (element != templated) {
            if (Property* value = parent->GetValue(name))
                return value;
            break;
        }
    }
    return GetValue(name);
}

size_t TextBlock::GetLineCount() const { return m_lines.size(); }

TextLine* TextBlock::GetLine(size_t index) const { return index < m_lines.size() ? m_lines[index].get() : nullptr; }

Size TextBlock::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool)
{
    // Measuring needs no painting context: without one the measuring context serves.
    if (!gc)
        gc = TextMetrics::GetMeasureContext();
    // Without any context nothing can be measured: the block claims the space offered and keeps
    // its lines as they are.
    if (!gc)
        return available;
    double W = std::max(1.0, available.width);
    const double H = available.height;
    const uint32_t flags = GetStateFlags();
    // A slightly wider offer reuses the last result. With a last width of 100, an offer of 103
    // returns at once, while 100 or 105 formats again. Any change flag or stale content rules this
    // out, and so does a colour taken from an ancestor, which is looked up anew at each measure.
    if (!(flags & (kFlagNew | kFlagMeasureInvalid | kFlagLayoutPending)) && !m_linesStale && !m_colourFromParent
        && m_lastWidth > 20.0 && W > m_lastWidth && W < m_lastWidth + 5.0)
        return Size(m_lastWidth, m_lastHeight);

    DropLines();
    ++m_formatCount;
    // Content is sought in order: the block's own "Inlines", the children of the content pointer's
    // element, then "Children". If none serves, the block formats plain text.
    N::Collection* content = dynamic_cast<N::Collection*>(GetValue(InlinesName()));
    if ((!content || IsSharedEmpty(content)) && m_contentPointer && m_contentPointer->GetElement())
        content = m_contentPointer->GetElement()->GetChildren();
    if (!content || IsSharedEmpty(content)) {
        auto* children = dynamic_cast<N::Collection*>(GetValue(ChildrenName()));
        content = children && !IsSharedEmpty(children) ? children : nullptr;
    }
    // An empty collection counts as no content only without a content pointer; with one, the block
    // stays on the inline path and "Text" is not read.
    if (content && content->IsEmpty() && !m_contentPointer)
        content = nullptr;

    const int wrapping = Property::ToInt(GetEffectiveValue(TextWrappingName()));
    int trimming = 0;
    wxGraphicsFont* font = nullptr;
    std::unique_ptr<GenericTextSource> source;
    m_colourFromParent = false;
    if (content) {
        source.reset(GenericTextSource::Create(this, content, m_contentPointer.get()));
        // FormatLine is given no wrapping mode, so unwrapped inline content gets a width of 2000
        // whatever was offered, and the loop below stops after its first line.
        if (wrapping == kNoWrap)
            W = 2000;
    } else {
        const double size = Property::ToDouble(GetEffectiveValue(FontSizeName()));
        const UString family = Property::ToString(GetEffectiveValue(FontFamilyName()));
        const Property* foreground = GetEffectiveValue(ForegroundName());
        const Color* colour = nullptr;
        // With no usable foreground, the nearest visual ancestor that gives a solid colour
        // decides. A foreground that is present but not a solid brush skips this search and ends
        // at the system text colour.
        if (!foreground || SolidColorBrush::IsSharedTransparent(foreground)) {
            for (const Visual* up = GetVisualParent(); up && !colour; up = up->GetVisualParent())
                colour = ColourOf(up->GetValue(ForegroundName()));
            m_colourFromParent = colour != nullptr;
        } else {
            colour = ColourOf(foreground);
        }
        if (!colour)
            colour = SystemColors::GetTextColor();
        uint32_t fontFlags = 0;
        const Property* style = GetEffectiveValue(FontStyleName());
        if (style == GetFontStyleType()->Find("Italic"))
            fontFlags |= FontCache::kItalic;
        // The shared weight values by identity: "DemiBold" is not "SemiBold".
        const Property* weight = GetEffectiveValue(FontWeightName());
        if (weight == GetFontWeightType()->Find("Bold"))
            fontFlags |= FontCache::kBold;
        else if (weight == GetFontWeightType()->Find("Light"))
            fontFlags |= FontCache::kLight;
        else if (weight == GetFontWeightType()->Find("Medium"))
            fontFlags |= FontCache::kMedium;
        else if (weight == GetFontWeightType()->Find("SemiBold"))
            fontFlags |= FontCache::kSemiBold;
        font = FontCache::GetFont(gc, family, fontFlags, colour ? colour->ToWxColour() : *wxBLACK, size);
        if (font)
            gc->SetFont(*font);
        trimming = Property::ToInt(GetEffectiveValue(TextTrimmingName()));
    }

    double lineHeight = 0;
    bool relative = false;
    const Property* pointerLineHeight = m_contentPointer && m_contentPointer->GetElement()
        ? m_contentPointer->GetElement()->GetValue(LineHeightName())
        : nullptr;
    const auto* quantity = dynamic_cast<const QualifiedDouble*>(pointerLineHeight);
    const double pointerValue = quantity ? quantity->GetConverted() : Property::ToDouble(pointerLineHeight);
    // A value of 0.1 or less counts as unset and leaves the choice to the block's own lookup.
    // Otherwise the unit decides: a percent quantity converted to 1.5 becomes a relative 1.425, a
    // number of 1.2 with unit kUnknown a relative 1.2, and a plain 20 an absolute 20.
    if (pointerLineHeight && pointerValue > 0.1) {
        if (quantity && quantity->GetUnit() == QualifiedDouble::kPercent) {
            relative = true;
            lineHeight = pointerValue * 0.95;
        } else if (quantity && quantity->GetUnit() == QualifiedDouble::kUnknown) {
            relative = true;
            lineHeight = quantity->GetNumber();
        } else {
            lineHeight = pointerValue;
        }
    } else {
        lineHeight = Property::ToDouble(GetEffectiveValue(LineHeightName()));
    }

    if (content && !m_contentPointer) {
        // Inline content of its own gets a paragraph to point into.
        N::Element* holder = nullptr;
        // Inlines that already have a parent keep it as the holder; a new paragraph is made only
        // when the first one has none.
        if (content->GetCount() > 0)
            if (auto* first = dynamic_cast<FrameworkContentElement*>(content->Item(0)))
                holder = first->GetParent();
        N::Ref<N::Element> made;
        if (!holder) {
            made = N::Ref<N::Element>(new Paragraph);
            holder = made.get();
        }
        holder->SetValue(ChildrenName(), content);
        FrameworkContentElement::UpdateChildParents(holder);
        N::Ref<TextPointer> pointer(new TextPointer(nullptr, holder, 0, LogicalDirection::Forward));
        // This also subscribes to the holder, so later changes of it mark the block for measure.
        // It drops the lines, so it has to run before the loop fills them. Once the pointer is
        // set, later measures skip this step.
        SetContentPointer(pointer.get());
        content = holder->GetChildren();
        // The first source was made before there was a pointer, so it is replaced by one that has
        // it.
        source.reset(GenericTextSource::Create(this, content, m_contentPointer.get()));
    }

    N::Ref<TextFormatter> formatter(new TextFormatter(m_contentPointer.get(), relative, lineHeight));
    int position = 0;
    // Because widest starts at 2, a block without text still reports a width of 2.
    double total = 0, widest = 2.0;
    // Covers a "Text" that no change callback has cached, and a cache that InvalidateText emptied.
    if (!content && m_cachedText.empty() && !m_contentPointer)
        m_cachedText = WideText::FromUtf8(Property::ToString(GetValue(TextName())));
    // Each call moves position past the text it used, and a null line ends the loop. Plain lines
    // also get the height still left, H - total.
    for (;;) {
        N::Ref<TextLine> line = content
            ? formatter->FormatLine(gc, source.get(), &position, W)
            : formatter->FormatPlainLine(gc, m_cachedText, &position, font, wrapping, trimming, W, H - total);
        if (!line)
            break;
        const double width = line->GetWidth(), height = line->GetHeight();
        m_lines.push_back(line);
        widest = std::max(widest, width);
        total += height;
        // Wrapped text stops when another line as tall as this one would not fit. With H at 50 and
        // lines of 20, the second line makes 40 + 20 > 50 and ends the loop with two lines. The
        // first line is kept even if it is too tall. Unwrapped text stops after one line, and any
        // other mode runs to the end of the text.
        if (wrapping == kWrap ? total + height > H : wrapping == kNoWrap)
            break;
    }
    source.reset();

    const int alignment = Property::ToInt(GetEffectiveValue(TextAlignmentName()));
    if (alignment != kAlignLeft && alignment != kAlignJustify) {
        // The new lines are not aligned yet. If the width changed or the block has no size, an
        // arrange pass is requested; otherwise the lines are aligned here in the space the block
        // already has, with its origin unchanged. A render width of 200 with padding of 10 on both
        // sides gives 180. The comparison needs the previous width, so m_lastWidth is updated only
        // afterwards.
        if (m_lastWidth != widest || GetRenderSize().width <= 0) {
            SetFlag(this, kFlagArrangeInvalid, true);
        } else {
            const auto* padding = dynamic_cast<const Thickness*>(GetValue(PaddingName()));
            const double left = padding ? padding->GetLeft() : 0, top = padding ? padding->GetTop() : 0;
            const double right = padding ? padding->GetRight() : 0, bottom = padding ? padding->GetBottom() : 0;
            ArrangeOverride(HRect(m_originX, m_originY, GetRenderSize().width - left - right,
                GetRenderSize().height - top - bottom));
        }
    }
    m_lastWidth = widest;
    m_lastHeight = total;
    // Cleared last, since SetContentPointer may have set it again during this measure.
    m_linesStale = false;
    // A caret placed on this block was placed on the lines just dropped: place it again on the
    // new ones (the host runs the update right after its layout).
    if (TextSelection* selection = m_container ? m_container->GetSelection() : nullptr)
        if (selection->GetOwner() == this)
            selection->ScheduleCaretUpdate();
    return Size(widest, total);
}

Size TextBlock::ArrangeOverride(const HRect& rect)
{
    // Line offsets are relative to this origin, so moving the block needs no new formatting.
    m_originX = rect.x;
    m_originY = rect.y;
    const int alignment = Property::ToInt(GetValue(TextAlignmentName()));
    // The width used is never below the widest line: lines measured at 120 in a rectangle of 100
    // are aligned within 120.
    if (!m_lines.empty() && alignment != kAlignLeft && alignment != kAlignJustify)
        for (const auto& line : m_lines)
            line->ApplyAlignment(alignment, std::max(m_lastWidth, rect.width));
    return Size(rect.width, rect.height);
}

void TextBlock::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    FrameworkElement::OnRender(gc, clip);
    if (!gc || m_lines.empty())
        return;
    // The lines draw in their own space, so the clip is moved by the same origin. With an origin y
    // of 10, a clip from 50 to 80 becomes 40 to 70. The translation is undone at the end, which
    // leaves the context as it was for whatever draws next.
    gc->Translate(m_originX, m_originY);
    const double clipTop = clip.y - m_originY, clipBottom = clipTop + clip.height;
    const HRect moved(clip.x - m_originX, clipTop, clip.width, clip.height);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        TextLine* line = m_lines[i].get();
        const double top = line->GetOffsetY(), bottom = top + line->GetHeight();
        // Lines run from top to bottom, so the first one that starts below the clip ends the loop.
        // A line that only touches an edge of the clip is still drawn.
        if (i > 0 && top > clipBottom)
            break;
        if (bottom < clipTop || top > clipBottom)
            continue;
        line->OnRender(gc, moved);
    }
    gc->Translate(-m_originX, -m_originY);
}

int TextBlock::GetLineIndexAtPoint(const Point& point, bool clamp) const
{
    if (m_lines.empty())
        return -1;
    const double y = point.y - m_originY;
    if (y < m_lines[0]->GetOffsetY())
        return clamp ? 0 : -1;
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i]->GetOffsetY() + m_lines[i]->GetHeight() > y)
            return int(i);
    return clamp ? int(m_lines.size()) - 1 : -1;
}

N::Ref<TextPointer> TextBlock::GetPositionFromPoint(const Point& point, bool clamp) const
{
    const int index = GetLineIndexAtPoint(point, clamp);
    // No line means an empty reference, so callers have to test the result.
    if (index < 0)
        return N::Ref<TextPointer>();
    return m_lines[size_t(index)]->GetPositionFromPoint(Point(point.x - m_originX, point.y - m_originY));
}

bool TextBlock::GetRectFromPosition(const TextPointer* pointer, HRect& out, bool toRoot) const
{
    // Lines kept from before a change of the content no longer hold the position where it is
    // now: no line answers until the next measure has formatted them again.
    const TextLine* found = nullptr;
    // The last line that starts at or before the position wins. With starts at 0, 12 and 25,
    // position 14 belongs to the second line, and so does 12 itself. A line without a start
    // matches any position, and a null pointer matches every line, so the last one is taken.
    for (const auto& line : m_lines)
        if (!m_linesStale && (!line->GetStart() || !pointer || line->GetStart()->CompareTo(pointer) <= 0))
            found = line.get();
    if (found && found->GetRectFromPosition(pointer, out)) {
        out.x += m_originX;
        out.y += m_originY;
        if (toRoot)
            MapToRoot(this, out);
        return true;
    }
    out.x = m_originX, out.y = m_originY + 1.0, out.width = 1.0, out.height = 15.0;
    if (toRoot)
        MapToRoot(this, out);
    // True here means that a line was found but gave no rectangle, so out holds the substitute
    // even though the call succeeds.
    return found != nullptr;
}

UString TextBlock::GetText() const
{
    if (m_contentPointer) {
        // The position at offset 0 is preferred, and the pointer itself is read when there is
        // none. count is only there to satisfy the call.
        N::Ref<TextPointer> start = m_contentPointer->GetPositionAtOffset(0, LogicalDirection::Forward);
        int32_t count = 0;
        return (start ? start->GetTextInRun(count) : m_contentPointer->GetTextInRun(count)).Trimmed(3);
    }
    auto* inlines = dynamic_cast<N::Collection*>(GetValue(InlinesName()));
    if (inlines && !IsSharedEmpty(inlines) && inlines->GetCount() > 0) {
        // Inlines not yet measured: their text as a pointer would read it.
        UString text;
        for (size_t i = 0; i < inlines->GetCount(); ++i) {
            auto* element = dynamic_cast<const N::Element*>(inlines->Item(i));
            // The line break is recognised by its type object. Inlines "a", a break and "b" give
            // "a\nb"; items that are not elements are skipped.
            if (element && element->GetType() == GetLineBreakType())
                text += "\n";
            else if (element)
                text += TextElement::GetText(element);
        }
        return text.Trimmed(3);
    }
    return Property::ToString(GetValue(TextName())).Trimmed(3);
}
