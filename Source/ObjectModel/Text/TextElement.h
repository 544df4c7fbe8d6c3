// The flow-text element classes: a tree of elements in which blocks (paragraphs, sections,
// lists) hold inlines (runs of text, spans with formatting, line breaks). Markup, imported HTML
// and the XML readers make these trees; the text framework of the UI lays them out and edits
// them. Every class is registered by its name; a class's declared defaults (its "Tag" among
// them, which doubles as its HTML tag) exist once its first element was constructed.
//
// Children live in the "Children" collection; the logical parent is a plain pointer back to
// the content element that holds a child. Reading a property an element does not hold asks the
// element's style first, then the declared default.
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Elements/EventHandler.h"
#include "ObjectModel/Events/RoutedEvent.h"

#include <cstddef>

class FrameworkContentElement;
class RoutedEventArgs;

N::PropertyType* GetContentElementType(); // "ContentElement", creates nothing by name
N::PropertyType* GetFrameworkContentElementType(); // "FrameworkContentElement"
N::PropertyType* GetTextElementType(); // "TextElement"
N::PropertyType* GetInlineType(); // "Inline"
N::PropertyType* GetBlockType(); // "Block"
N::PropertyType* GetRunType(); // "Run"
N::PropertyType* GetSpanType(); // "Span"
N::PropertyType* GetBoldType(); // "Bold"
N::PropertyType* GetItalicType(); // "Italic"
N::PropertyType* GetUnderlineType(); // "Underline"
N::PropertyType* GetHyperlinkType(); // "Hyperlink"
N::PropertyType* GetLineBreakType(); // "LineBreak"
N::PropertyType* GetInlineUIContainerType(); // "InlineUIContainer"
N::PropertyType* GetParagraphType(); // "Paragraph"
N::PropertyType* GetSectionType(); // "Section"
N::PropertyType* GetListType(); // "List"
N::PropertyType* GetListItemType(); // "ListItem"
N::PropertyType* GetImageElementType(); // "ImageElement"
// "BaselineAlignment": Baseline, Bottom, Center, Subscript, Superscript, TextBottom, TextTop, Top.
N::PropertyType* GetBaselineAlignmentType();

class ContentElement : public N::Element {
public:
    explicit ContentElement(const N::PropertyType* type);
};

class FrameworkContentElement : public ContentElement {
public:
    explicit FrameworkContentElement(const N::PropertyType* type = GetFrameworkContentElementType());
    // Children that still name this element as their logical parent lose it; the style is
    // released.
    ~FrameworkContentElement() override;

    FrameworkContentElement* GetParent() const { return m_parent; }
    // Keeps the parent only when it is a framework content element; anything else stores null.
    void SetParent(N::Element* parent);
    // The same for any element: nothing happens unless `element` is a framework content element.
    static void SetParent(N::Element* element, N::Element* parent);
    // Points every content child at its container, all the way down.
    static void UpdateChildParents(N::Element* element);
    // Takes over one reference of the child. A child that is no framework content element is
    // released and not added; otherwise it gets this element as its parent and goes to the end
    // of "Children" (created when missing).
    void AddChild(N::Element* child);

    // The style (counted; null allowed).
    N::Property* GetStyle() const { return m_style; }
    void SetStyle(N::Property* style);
    // The value the style sets for the property, not counted, or null without a style.
    N::Property* GetStyleValue(const UString& name) const;
    static N::Property* GetStyleValue(const N::Element* element, const UString& name);
    // The object model's property copy; a content element also shares the source's style.
    static bool CopyProperties(N::Element* target, const N::Element* source, bool deep);

    // Raises a routed event from this element along its logical parents: the class handlers of
    // each element's type and base types run, the outermost first for a tunnelling event (content
    // elements are no visuals, and only class handlers are reached). Takes over one reference of
    // the arguments; true when a handler marked the event handled.
    bool RaiseEvent(RoutedEventArgs* args);

    // "Loaded" (Tunnel): raised on a content element that a data provider has just loaded as the
    // root of its document.
    static const RoutedEvent LoadedEvent;

private:
    FrameworkContentElement* m_parent = nullptr;
    N::Property* m_style = nullptr;
};

class TextElement : public FrameworkContentElement {
public:
    explicit TextElement(const N::PropertyType* type = GetTextElementType());

    // Called with the element as sender and no argument when an edit or an undo touched the
    // element or its inline content.
    N::EventHandler Changed;

    // The plain text of a subtree: runs give their text; a line break, and anything that is no
    // text element, gives one blank between other content; blocks add no separator.
    static UString GetText(const N::Element* element);
    // The number of characters (UTF-8 code points) of GetText.
    static size_t GetTextLength(const N::Element* element);
    // A new element of the flow-text class that an HTML, SVG or MathML tag maps to, or null
    // when the tag is in neither table or its class is not registered.
    static N::Element* TypeForTag(const UString& tag);
    static N::Element* CreateElementForTag(const UString& tag) { return TypeForTag(tag); }
};

class Inline : public TextElement {
public:
    explicit Inline(const N::PropertyType* type = GetInlineType());
};

class Block : public TextElement {
public:
    explicit Block(const N::PropertyType* type = GetBlockType());
};

class Run : public Inline {
public:
    explicit Run(const N::PropertyType* type = GetRunType());
    explicit Run(const UString& text);
    // A copy of "Text".
    UString GetText() const;
};

class Span : public Inline {
public:
    explicit Span(const N::PropertyType* type = GetSpanType());
};

class Bold : public Span {
public:
    explicit Bold(const N::PropertyType* type = GetBoldType());
};

class Italic : public Span {
public:
    explicit Italic(const N::PropertyType* type = GetItalicType());
};

class Underline : public Span {
public:
    explicit Underline(const N::PropertyType* type = GetUnderlineType());
};

// A link: its target in "NavigateUri".
class Hyperlink : public Span {
public:
    explicit Hyperlink(const N::PropertyType* type = GetHyperlinkType());
};

class LineBreak : public Inline {
public:
    explicit LineBreak(const N::PropertyType* type = GetLineBreakType());
};

// Hosts one element inside text; the container owns it.
class InlineUIContainer : public Inline {
public:
    explicit InlineUIContainer(const N::PropertyType* type = GetInlineUIContainerType());
    ~InlineUIContainer() override;

private:
    N::Property* m_child = nullptr;
};

class Paragraph : public Block {
public:
    // Starts with an empty "Children" collection.
    explicit Paragraph(const N::PropertyType* type = GetParagraphType());
};

class Section : public Block {
public:
    // Starts with an empty "Children" collection.
    explicit Section(const N::PropertyType* type = GetSectionType());
};

namespace N {
class List : public ::Block {
public:
    explicit List(const N::PropertyType* type = GetListType());
};
} // namespace N

class ListItem : public Block {
public:
    explicit ListItem(const N::PropertyType* type = GetListItemType());
};

// An image leaf inside text.
class ImageElement : public Block {
public:
    explicit ImageElement(const N::PropertyType* type = GetImageElementType());
};
