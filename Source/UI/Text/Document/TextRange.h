// TextRange: a pair of text positions, the base of the selection and of the highlight layers.
// The owner keeps the start at or before the end; either may be missing.
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Elements/EventHandler.h"

class TextPointer;

class TextRange : public N::Element {
public:
    explicit TextRange(const N::PropertyType* type = nullptr);
    ~TextRange() override;

    // Called by the owner with the range as sender when its positions changed.
    N::EventHandler Changed;

    TextPointer* GetStart() const { return m_start; }
    TextPointer* GetEnd() const { return m_end; }
    // Replace a position (counted; null allowed); true when the pointer object changed.
    bool SetStart(TextPointer* start);
    bool SetEnd(TextPointer* end);

    // True without a start, or when start and end are the same pointer object.
    bool IsEmpty() const;
    static bool IsEmpty(const TextRange* range) { return !range || range->IsEmpty(); }
    // Whether start <= position < end. False for an empty range, and for a position in another
    // element than a range that lies within one element.
    bool Contains(const TextPointer* position) const;
    static bool Contains(const TextRange* range, const TextPointer* position)
    {
        return range && range->Contains(position);
    }
    // The plain text from start to end; empty for an empty range.
    UString GetText() const;

private:
    TextPointer* m_start = nullptr; // counted
    TextPointer* m_end = nullptr; // counted
};

N::PropertyType* GetTextRangeType(); // "TextRange", no base, creates nothing by name
