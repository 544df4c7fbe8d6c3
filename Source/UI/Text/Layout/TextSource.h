// The text of a paragraph as the line formatter reads it: a sequence of runs addressed by
// character position (one wide character per code point), each with its font, background
// brush and border pen. GenericTextSource walks the leaves of a tree of inlines in document
// order and resolves font and decoration values along each leaf's ancestors, falling back to
// the element being laid out. One source serves one measure pass: positions only move forward.
#pragma once

#include "ObjectModel/Text/TreeIterator.h"

#include <cstdint>
#include <string>
#include <string_view>

class TextPointer;
class wxGraphicsBrush;
class wxGraphicsContext;
class wxGraphicsFont;
class wxGraphicsPen;

// Run kinds: text, an image as one space, a line break as one space, the end of the content, and
// (from a peek) a next leaf that is no Run.
enum : uint32_t { kTextRunText = 0, kTextRunImage = 1, kTextRunLineBreak = 2, kTextRunEnd = 3, kTextRunOther = 5 };

class TextRun {
public:
    // The text not yet taken by the formatter, valid until the source moves on.
    virtual std::wstring_view GetText() const = 0;
    virtual N::Element* GetElement() const = 0;
    virtual int GetLength() const = 0;
    // The source's answers for its current element: the font belongs to the font cache, the
    // brush and pen are new objects the caller owns.
    virtual wxGraphicsFont* GetFont(wxGraphicsContext* gc) = 0;
    virtual wxGraphicsBrush* GetBackgroundBrush(wxGraphicsContext* gc) = 0;
    virtual wxGraphicsPen* GetBorderPen(wxGraphicsContext* gc, uint32_t* sides) = 0;
    virtual uint32_t GetKind() const = 0;

protected:
    ~TextRun() = default;
};

class TextSource {
public:
    virtual ~TextSource() = default;
    // The run holding the position; positions never decrease between calls.
    virtual TextRun* GetTextRun(int position) = 0;
    // A look at the next leaf without consuming it.
    virtual TextRun* PeekNextRun() = 0;
    virtual wxGraphicsFont* GetFont(wxGraphicsContext* gc) = 0;
    virtual wxGraphicsBrush* GetBackgroundBrush(wxGraphicsContext* gc) = 0;
    // Sides: 0 for the whole outline, else bits 1 left, 2 top, 4 right, 8 bottom.
    virtual wxGraphicsPen* GetBorderPen(wxGraphicsContext* gc, uint32_t* sides) = 0;
};

class GenericTextSource;

class GenericTextRun final : public TextRun {
public:
    std::wstring_view GetText() const override;
    N::Element* GetElement() const override;
    int GetLength() const override { return int(text.size()) - offset; }
    wxGraphicsFont* GetFont(wxGraphicsContext* gc) override;
    wxGraphicsBrush* GetBackgroundBrush(wxGraphicsContext* gc) override;
    wxGraphicsPen* GetBorderPen(wxGraphicsContext* gc, uint32_t* sides) override;
    uint32_t GetKind() const override { return kind; }

    uint32_t kind = kTextRunText;
    GenericTextSource* source = nullptr;
    int offset = 0;
    std::wstring text;
};

class GenericTextSource final : public TextSource {
public:
    // A source over the inlines of root (a collection), falling back to owner's values; the
    // content pointer stands for the content's start (both not owned, may be null).
    static GenericTextSource* Create(N::Element* owner, N::Collection* root, TextPointer* contentPointer);
    GenericTextSource(N::Element* owner, N::Collection* root, TextPointer* contentPointer);
    ~GenericTextSource() override = default;

    TextRun* GetTextRun(int position) override;
    TextRun* PeekNextRun() override;
    wxGraphicsFont* GetFont(wxGraphicsContext* gc) override;
    wxGraphicsBrush* GetBackgroundBrush(wxGraphicsContext* gc) override;
    wxGraphicsPen* GetBorderPen(wxGraphicsContext* gc, uint32_t* sides) override;

    // The value of name on element or the nearest ancestor that has one (20 elements looked
    // at with fallback, else 3), the owner's own value when the walk ends without one and
    // fallback is set. With stopAtSpan a span ends the walk; without fallback a block does
    // (unless its "Tag" is "span"); "Background" and "BorderThickness" never come from a block
    // parent. A value not of the given type is converted, a local one stored back converted.
    N::Property* GetInheritedValue(N::Element* element, const UString& name, const N::PropertyType* type,
        bool fallback, bool stopAtSpan);

    N::Element* GetCurrentElement() const { return m_current; }
    N::Element* GetFoundElement() const { return m_found; }

private:
    void NextRun();
    N::Property* OwnerValue(const UString& name, const N::PropertyType* type, bool fallback);
    N::Property* Typed(N::Element* element, N::Property* value, const UString& name, const N::PropertyType* type);

    N::Element* m_owner;
    TextPointer* m_contentPointer;
    N::Ref<TreeIterator> m_iterator;
    int m_runStart = 0;
    N::Element* m_current = nullptr;
    N::Property* m_peeked = nullptr;
    bool m_hasPeeked = false;
    N::Element* m_found = nullptr;
    GenericTextRun m_run;
    GenericTextRun m_peekRun;
    N::Ref<N::Property> m_converted; // a converted value that lives on no element
};
