/*
 * Implements the flow-text element classes: their type objects, the parent links between them,
 * their styles, the raising of events along their ancestors and the extraction of plain text. Type
 * objects are created during static initialisation, while tags and default values are declared
 * when a class is first constructed. Parent links are uncounted pointers kept beside the counted
 * Children collections, so code that changes one has to keep the other in step. RaiseEvent climbs
 * those links to build its route, and GetText descends through Children.
 */
#include "ObjectModel/Text/TextElement.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Events/EventManager.h"
#include "ObjectModel/Events/RoutedEventArgs.h"
#include "ObjectModel/Values/Enum.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "ObjectModel/Xml/XmlElementParser.h"

using N::Collection;
using N::Element;
using N::Property;
using N::PropertyType;

namespace {

// The type object of every flow-text class: it creates instances through the class's
// constructor, writes text elements as their plain text, and from FrameworkContentElement down
// lets a style lookup climb to FrameworkContentElement, which answers from the element's style.
class ContentTypeImpl : public N::ElementTypeImpl {
public:
    using Factory = Element* (*)(const PropertyType* type);

    ContentTypeImpl(const char* name, const PropertyType* base, Factory factory, bool isText, uint32_t flags)
        : ElementTypeImpl(name, base)
        , m_factory(factory)
        , m_isText(isText)
    {
        // Zero leaves the flags as the base constructor set them.
        if (flags)
            SetFlags(flags);
    }

    // The factory receives this type object, so the new instance reports exactly this type.
    // ContentElement has no factory and yields null.
    Property* CreateInstance() const override { return m_factory ? m_factory(this) : nullptr; }

    UString ToString(const Property* value) const override
    {
        // A null value, or one that is not an Element, becomes a null pointer here, for which
        // GetText returns an empty string.
        if (m_isText)
            return TextElement::GetText(dynamic_cast<const Element*>(value));
        return ElementTypeImpl::ToString(value);
    }

    Property* GetStyleValue(const Element* element, const UString& name) const override
    {
        // A lookup on Bold climbs through Span, Inline and TextElement by way of the style flag,
        // and is answered once it reaches FrameworkContentElement.
        if (this == GetFrameworkContentElementType())
            return FrameworkContentElement::GetStyleValue(element, name);
        return PropertyType::GetStyleValue(element, name);
    }

private:
    Factory m_factory;
    bool m_isText;
};

template <class T> Element* Make(const PropertyType* type) { return new T(type); }

constexpr uint32_t kStyle = PropertyType::kStyleFromBase;

// Callers may pass a temporary, as DeclareTag does, so the value's address is good only until the
// calling statement ends.
void Declare(PropertyType* owner, const char* name, const Property& value)
{
    new N::PropertyDescriptor(owner, name, &value);
}

void DeclareTag(PropertyType* owner, const char* tag) { Declare(owner, "Tag", Property(tag)); }

void DeclareChildren(PropertyType* owner) { Declare(owner, "DefaultProperty", Property("Children")); }

// Null gives false, which lets GetText treat a null child like any other non-text child.
bool IsTextElement(const Property* value)
{
    return value && PropertyType::IsKindOf(value->GetType(), GetTextElementType());
}

UString RunText(const Element* run) { return Property::ToString(run->GetValue(N::Names::Text())); }

} // namespace

// Base is an accessor call evaluated before the new type is built, so asking for a derived type
// first creates its whole chain of bases. The order in which the accessors are called therefore
// does not matter.
#define QS_CONTENT_TYPE(Accessor, Name, Base, Factory, IsText, Flags)                                        \
    PropertyType* Accessor()                                                                                 \
    {                                                                                                        \
        static PropertyType* type = new ContentTypeImpl(Name, Base, Factory, IsText, Flags);                  \
        return type;                                                                                         \
    }

QS_CONTENT_TYPE(GetContentElementType, "ContentElement", N::GetElementType(), nullptr, false, 0)
QS_CONTENT_TYPE(GetFrameworkContentElementType, "FrameworkContentElement", GetContentElementType(),
    &Make<FrameworkContentElement>, false, kStyle)
QS_CONTENT_TYPE(GetTextElementType, "TextElement", GetFrameworkContentElementType(), &Make<TextElement>, true, kStyle)
QS_CONTENT_TYPE(GetInlineType, "Inline", GetTextElementType(), &Make<Inline>, true, kStyle)
QS_CONTENT_TYPE(GetBlockType, "Block", GetTextElementType(), &Make<Block>, true, kStyle)
QS_CONTENT_TYPE(GetRunType, "Run", GetInlineType(), &Make<Run>, true, kStyle)
QS_CONTENT_TYPE(GetSpanType, "Span", GetInlineType(), &Make<Span>, true, kStyle)
QS_CONTENT_TYPE(GetBoldType, "Bold", GetSpanType(), &Make<Bold>, true, kStyle)
QS_CONTENT_TYPE(GetItalicType, "Italic", GetSpanType(), &Make<Italic>, true, kStyle)
QS_CONTENT_TYPE(GetUnderlineType, "Underline", GetSpanType(), &Make<Underline>, true, kStyle)
QS_CONTENT_TYPE(GetHyperlinkType, "Hyperlink", GetSpanType(), &Make<Hyperlink>, true, kStyle)
QS_CONTENT_TYPE(GetLineBreakType, "LineBreak", GetInlineType(), &Make<LineBreak>, true, kStyle)
QS_CONTENT_TYPE(GetInlineUIContainerType, "InlineUIContainer", GetInlineType(), &Make<InlineUIContainer>, true, kStyle)
QS_CONTENT_TYPE(GetParagraphType, "Paragraph", GetBlockType(), &Make<Paragraph>, true, kStyle)
QS_CONTENT_TYPE(GetSectionType, "Section", GetBlockType(), &Make<Section>, true, kStyle)
QS_CONTENT_TYPE(GetListType, "List", GetBlockType(), &Make<N::List>, true, kStyle)
QS_CONTENT_TYPE(GetListItemType, "ListItem", GetBlockType(), &Make<ListItem>, true, kStyle)
QS_CONTENT_TYPE(GetImageElementType, "ImageElement", GetBlockType(), &Make<ImageElement>, true, kStyle)

PropertyType* GetBaselineAlignmentType()
{
    static PropertyType* type = N::EnumTypeImpl::Create("BaselineAlignment",
        { { "Baseline", 0 }, { "Bottom", 1 }, { "Center", 2 }, { "Subscript", 3 }, { "Superscript", 4 },
            { "TextBottom", 5 }, { "TextTop", 6 }, { "Top", 7 } });
    return type;
}

namespace {

// The XML reader records logical parents through its hook.
bool InstallParserHooks()
{
    // SetParent is overloaded; the cast selects the static form with two elements, the one that
    // fits a plain function pointer.
    GetTextElementHooks().SetParent = static_cast<void (*)(Element*, Element*)>(&FrameworkContentElement::SetParent);
    return true;
}

// The comma expression runs at static initialisation, so the types exist and the parser hook is
// set without an instance having been made.
const bool s_registered = (GetContentElementType(), GetFrameworkContentElementType(), GetTextElementType(),
    GetInlineType(), GetBlockType(), GetRunType(), GetSpanType(), GetBoldType(), GetItalicType(), GetUnderlineType(),
    GetHyperlinkType(), GetLineBreakType(), GetInlineUIContainerType(), GetParagraphType(), GetSectionType(),
    GetListType(), GetListItemType(), GetImageElementType(), GetBaselineAlignmentType(), InstallParserHooks(), true);

// By the registered type: a dynamic_cast across the libraries compares type names, which a
// document's release and re-parenting would pay for at every word.
FrameworkContentElement* AsContent(Property* value)
{
    // The static_cast relies on the type object telling the truth: an element must not be given a
    // framework content type unless it is a FrameworkContentElement.
    return value && PropertyType::IsKindOf(value->GetType(), GetFrameworkContentElementType())
        ? static_cast<FrameworkContentElement*>(value)
        : nullptr;
}

} // namespace

// As a tunnelling event it reaches the outermost ancestor's handlers first and the source's last.
// Class handlers have to be registered with the address of this object.
const RoutedEvent FrameworkContentElement::LoadedEvent
    = EventManager::RegisterRoutedEvent(UString("Loaded"), RoutingStrategy::Tunnel(), GetFrameworkContentElementType());

ContentElement::ContentElement(const PropertyType* type)
    : Element(type)
{
}

FrameworkContentElement::FrameworkContentElement(const PropertyType* type)
    : ContentElement(type)
{
}

FrameworkContentElement::~FrameworkContentElement()
{
    // Children can outlive their parent when something else holds them, so their uncounted back
    // pointers are cleared. The comparison spares a child that has since been given another
    // parent.
    if (auto* children = dynamic_cast<Collection*>(GetLocalValue(nullptr, N::Names::Children())))
        for (size_t i = 0; i < children->GetCount(); ++i)
            if (auto* child = AsContent(children->Item(i)))
                if (child->m_parent == this)
                    child->m_parent = nullptr;
    if (m_style)
        m_style->Release();
}

void FrameworkContentElement::SetParent(Element* parent)
{
    // A parent that is not framework content becomes null, so an event route climbing from here
    // ends at this element.
    m_parent = dynamic_cast<FrameworkContentElement*>(parent);
}

void FrameworkContentElement::SetParent(Element* element, Element* parent)
{
    if (auto* content = dynamic_cast<FrameworkContentElement*>(element))
        content->SetParent(parent);
}

// Rebuilds the parent links of a whole subtree from its Children collections. A child that is not
// framework content is skipped together with everything below it.
void FrameworkContentElement::UpdateChildParents(Element* element)
{
    Collection* children = Element::GetChildren(element);
    if (!children)
        return;
    // Null when the element is not framework content; its direct children then become the tops of
    // their own parent chains.
    auto* parent = AsContent(element);
    for (size_t i = 0; i < children->GetCount(); ++i)
        if (auto* child = AsContent(children->Item(i))) {
            child->m_parent = parent;
            UpdateChildParents(child);
        }
}

// Takes over the caller's reference. A child that is not framework content is dropped and that
// reference released; an accepted child lives on through the collection.
void FrameworkContentElement::AddChild(Element* child)
{
    if (!child)
        return;
    N::Ref<Element> held(child);
    auto* content = dynamic_cast<FrameworkContentElement*>(child);
    if (!content)
        return;
    content->m_parent = this;
    GetChildren(true)->Add(child);
}

void FrameworkContentElement::SetStyle(Property* style)
{
    // The new style is counted before the old one is released. If the same style is set again
    // while its count is 1, the count goes 1, 2, 1 instead of reaching zero and destroying the
    // object about to be stored.
    if (style)
        style->AddRef();
    if (m_style)
        m_style->Release();
    m_style = style;
}

Property* FrameworkContentElement::GetStyleValue(const UString& name) const
{
    // Without a style, or before the hook is installed, the answer is null, meaning no style
    // value.
    auto find = N::GetFrameworkHooks().FindSetterValue;
    return m_style && find ? find(m_style, name) : nullptr;
}

Property* FrameworkContentElement::GetStyleValue(const Element* element, const UString& name)
{
    // Every value read from a text element without a local value comes here: the type check
    // stands in for a dynamic_cast, which compares type names across the libraries. Only these
    // classes' constructors give an element a framework content type.
    if (!element || !PropertyType::IsKindOf(element->GetType(), GetFrameworkContentElementType()))
        return nullptr;
    return static_cast<const FrameworkContentElement*>(element)->GetStyleValue(name);
}

// Takes over the caller's reference to the arguments, so they must not be used afterwards unless
// the caller holds another. The return value tells whether a handler marked them handled.
bool FrameworkContentElement::RaiseEvent(RoutedEventArgs* args)
{
    if (!args)
        return false;
    // Owned before the event is checked, so arguments without an event are released too.
    N::Ref<RoutedEventArgs> owned(args);
    const RoutedEvent* event = args->GetRoutedEvent();
    if (!event)
        return false;
    // A source named by the caller is kept; otherwise it is this element.
    if (!args->GetSource())
        args->SetSource(this);
    // The source stays alive while the handlers run.
    N::Ref<Element> keep = N::Ref<Element>::Share(this);
    // The whole route is gathered before a handler runs, so a handler that re-parents elements
    // does not change this raising. For a Run inside a Bold inside a Paragraph the walk visits
    // them in that order, and a tunnelling event then runs the Paragraph's handlers first.
    EventRoute route(event);
    for (FrameworkContentElement* element = this; element; element = element->m_parent)
        EventManager::AddClassHandlersToRoute(event, element, route);
    route.Invoke(this, args);
    // The flag is read before the local references are released, while the arguments still exist.
    return args->IsHandled();
}

bool FrameworkContentElement::CopyProperties(Element* target, const Element* source, bool deep)
{
    // The style is a member rather than a property value, so it is handed over separately below.
    // It is shared, not cloned, even for a deep copy, and a source without a style clears the
    // target's. The result reports only what the base copy changed.
    const bool changed = Element::CopyProperties(target, source, deep);
    auto* from = dynamic_cast<const FrameworkContentElement*>(source);
    auto* to = dynamic_cast<FrameworkContentElement*>(target);
    if (from && to && from != to)
        to->SetStyle(from->m_style);
    return changed;
}

TextElement::TextElement(const PropertyType* type)
    : FrameworkContentElement(type)
{
}

// Joins the text of the subtree in document order. A paragraph holding Run "a", a LineBreak and a
// Bold around Run "b" gives "a b": the first run is added directly, the break becomes a space, and
// the Bold is resolved by a nested call.
UString TextElement::GetText(const Element* element)
{
    const PropertyType* runType = GetRunType();
    while (element) {
        auto* children = dynamic_cast<Collection*>(element->GetValue(N::Names::Children()));
        // An element without a collection has text only if it is a Run or derives from one.
        if (!children)
            return PropertyType::IsKindOf(element->GetType(), runType) ? RunText(element) : UString();
        // A single child is followed by looping instead of recursing, so a chain of wrappers with
        // one child each uses no extra stack.
        if (children->GetCount() == 1) {
            Property* child = children->Item(0);
            // A quick test for exactly Run. A class derived from Run fails it but still gives its
            // text through the general path.
            if (child && child->GetType() == runType)
                return RunText(static_cast<Element*>(child));
            // Anything that is not text, such as an embedded control or a null entry, stands for
            // one space.
            if (!IsTextElement(child))
                return UString(" ");
            element = static_cast<Element*>(child);
            continue;
        }
        UString text;
        // An empty collection skips this loop and gives an empty string. In the second test a null
        // child already fails IsTextElement, so its type is not read.
        for (size_t i = 0; i < children->GetCount(); ++i) {
            Property* child = children->Item(i);
            if (child && child->GetType() == runType)
                text += RunText(static_cast<Element*>(child));
            else if (!IsTextElement(child) || PropertyType::IsKindOf(child->GetType(), GetLineBreakType()))
                text += ' ';
            else
                text += GetText(static_cast<Element*>(child));
        }
        return text;
    }
    return UString();
}

// Counts UTF-8 code points, not bytes, by skipping continuation bytes, whose top two bits are 10.
// For "aé", the bytes 61 C3 A9, the masked values are 40, C0 and 80, so the result is 2. A
// combining mark counts as a character of its own.
size_t TextElement::GetTextLength(const Element* element)
{
    const UString text = GetText(element);
    size_t count = 0;
    for (size_t i = 0; i < text.Length(); ++i)
        if ((static_cast<unsigned char>(text.GetChar(i)) & 0xC0) != 0x80)
            ++count;
    return count;
}

Inline::Inline(const PropertyType* type)
    : TextElement(type)
{
}

Block::Block(const PropertyType* type)
    : TextElement(type)
{
}

Run::Run(const PropertyType* type)
    : Inline(type)
{
}

// Stores the text under the property that RunText reads, and fixes the type to exactly Run, which
// the quick test in TextElement::GetText looks for.
Run::Run(const UString& text)
    : Inline(GetRunType())
{
    Property value(text);
    SetValue(N::Names::Text(), &value);
}

UString Run::GetText() const { return RunText(this); }

Span::Span(const PropertyType* type)
    : Inline(type)
{
    // Runs once, at the first construction of a Span or a class derived from it. It names
    // GetSpanType rather than the type passed in, because that may be a derived type: if a Bold is
    // built first, "span" must still go to Span.
    static const bool declared = (DeclareTag(GetSpanType(), "span"), true);
    (void)declared;
}

Bold::Bold(const PropertyType* type)
    : Span(type)
{
    // The Span constructor has already run, so Span's tag is declared before Bold's. Find must
    // return an entry here, since its result is dereferenced at once.
    static const bool declared = [] {
        Declare(GetBoldType(), "FontWeight", *GetFontWeightType()->Find("Bold"));
        DeclareTag(GetBoldType(), "b");
        return true;
    }();
    (void)declared;
}

Italic::Italic(const PropertyType* type)
    : Span(type)
{
    // Declared on the type, not set on the instance, so the italic style is a default and not a
    // local value of the element.
    static const bool declared = [] {
        Declare(GetItalicType(), "FontStyle", *GetFontStyleType()->Find("Italic"));
        DeclareTag(GetItalicType(), "i");
        return true;
    }();
    (void)declared;
}

Underline::Underline(const PropertyType* type)
    : Span(type)
{
    static const bool declared = [] {
        Declare(GetUnderlineType(), "TextDecorations", Property(8));
        DeclareTag(GetUnderlineType(), "u");
        return true;
    }();
    (void)declared;
}

Hyperlink::Hyperlink(const PropertyType* type)
    : Span(type)
{
    static const bool declared = (DeclareTag(GetHyperlinkType(), "a"), true);
    (void)declared;
}

LineBreak::LineBreak(const PropertyType* type)
    : Inline(type)
{
    // The tag serves markup; in plain text a break among siblings becomes a space.
    static const bool declared = (DeclareTag(GetLineBreakType(), "br"), true);
    (void)declared;
}

InlineUIContainer::InlineUIContainer(const PropertyType* type)
    : Inline(type)
{
}

InlineUIContainer::~InlineUIContainer()
{
    // Gives up the one reference the container holds; an empty container has nothing to release.
    if (m_child)
        m_child->Release();
}

Paragraph::Paragraph(const PropertyType* type)
    : Block(type)
{
    // Makes Children the default property as well as declaring the tag, once for the class.
    static const bool declared = [] {
        DeclareChildren(GetParagraphType());
        DeclareTag(GetParagraphType(), "p");
        return true;
    }();
    (void)declared;
    // Requested for each instance, outside the one-time block, so a new paragraph starts with a
    // collection and GetText takes the path through children even when it is empty.
    GetChildren(true);
}

Section::Section(const PropertyType* type)
    : Block(type)
{
    static const bool declared = [] {
        DeclareChildren(GetSectionType());
        DeclareTag(GetSectionType(), "div");
        return true;
    }();
    (void)declared;
    // As in Paragraph, the collection is requested at construction and not left to the first
    // AddChild.
    GetChildren(true);
}

N::List::List(const PropertyType* type)
    : Block(type)
{
    // Unlike Paragraph and Section, this constructor does not request a collection; AddChild does
    // so when the first item arrives.
    static const bool declared = (DeclareTag(GetListType(), "ul"), true);
    (void)declared;
}

ListItem::ListItem(const PropertyType* type)
    : Block(type)
{
    static const bool declared = (DeclareTag(GetListItemType(), "li"), true);
    (void)declared;
}

ImageElement::ImageElement(const PropertyType* type)
    : Block(type)
{
    // An image is a text element by type, so among siblings it is asked for its text instead of
    // standing for a space; without children it contributes nothing.
    static const bool declared = (DeclareTag(GetImageElementType(), "img"), true);
    (void)declared;
}
