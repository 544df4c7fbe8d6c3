// TextPointer: a position in a tree of text elements. A position is relative to one element
// (usually a paragraph, list item or span) and counts character positions over that element's
// leaves in document order: a run holds as many positions as its text has code points, every
// other leaf (a line break, an image, an empty span) one. At a boundary between two leaves the
// direction decides where the position belongs: Backward to the end of the leaf before it,
// Forward to the start of the leaf after it, so typed text continues the formatting on that side.
//
// Pointers are counted values that never move: an operation that moves makes a new pointer, and
// a pointer keeps its element alive after the element left its tree. Operations that give a
// pointer return one reference for the caller; some give this same pointer back.
#pragma once

#include "ObjectModel/Elements/Element.h"

#include <cstdint>
#include <initializer_list>

class TextContainer;

enum class LogicalDirection : int {
    Backward = -1,
    Forward = 1,
};

class TextPointer : public N::Property {
public:
    // The offset that stands for the end of the element at construction.
    static constexpr int32_t kEnd = 0x7FFFFFFF;

    // A position in `element` (counted) of `container` (not counted, may be null); kEnd is
    // replaced by the element's position count.
    TextPointer(TextContainer* container, N::Element* element, int32_t offset, LogicalDirection direction);
    TextPointer(const TextPointer&) = delete;
    ~TextPointer() override;

    TextContainer* GetContainer() const { return m_container; }
    N::Element* GetElement() const { return m_element; }
    int32_t GetOffset() const { return m_offset; }
    LogicalDirection GetDirection() const { return m_direction; }

    // The position count of the element when it is a paragraph, list item or span (or derives
    // from one), else 0.
    int32_t GetElementLength() const;
    // The text from this position to the end of the element, and in `count` the positions it
    // spans: the rest of the run at the position, every later run, "\n" for each line break;
    // other leaves add a position but no text.
    UString GetTextInRun(int32_t& count) const;

    // The position `delta` further in the same element with the given direction (kEnd: up to
    // the end). A delta of 0 in this pointer's own direction gives this pointer. Going before the
    // start gives the end of the previous block or inline (no distance carried into it), or null
    // at the start of the document.
    N::Ref<TextPointer> GetPositionAtOffset(int32_t delta, LogicalDirection direction) const;
    // One position further, as a Backward position. Backward at the start: this pointer when the
    // element is the first child of its logical parent, else the end of the previous sibling;
    // null without a logical parent or when the element is not among its parent's children.
    // Forward at the end: the next context position.
    N::Ref<TextPointer> GetNextPosition(LogicalDirection direction) const;
    // The start (Forward) or end (Backward) of the neighbouring block or inline: a sibling of the
    // element, or else a sibling of its logical parent; a section or list stands for its first
    // (last) paragraph, or for a paragraph first (last) inside one of its children. Null when
    // there is none.
    N::Ref<TextPointer> GetNextContextPosition(LogicalDirection direction) const;
    // The next word boundary; words are separated by spaces (0x20) only. Forward skips the rest
    // of the word and the spaces after it, continuing into the next run while no space was seen;
    // Backward goes to the start of the word within the run at the position. With nothing to
    // move over, the next context position, or this position at the document's edge.
    N::Ref<TextPointer> GetWordBoundary(LogicalDirection direction) const;
    // True when the character before the position within its run is a space, or when the
    // position starts its run or lies in none.
    bool IsAtWordStart() const;

    // The leaf holding position `offset` of the element (which must be a paragraph, list item,
    // span or section), with the offset inside it in `offset`; not counted. With `runsOnly` only
    // runs are taken. When no leaf qualifies, the last leaf walked with `offset` unchanged (a
    // position at or beyond its end); null for an element without leaves.
    N::Property* FindLeaf(int32_t& offset, LogicalDirection direction, bool runsOnly) const;
    N::Property* FindRun(int32_t& offset, LogicalDirection direction) const
    {
        return FindLeaf(offset, direction, true);
    }
    // A pointer on this pointer's element at `offset` inside `leaf`. A leaf given as a container
    // stands for its first leaf; one not found in the element stands for the end.
    N::Ref<TextPointer> CreatePointerAtElement(N::Element* leaf, int32_t offset, LogicalDirection direction) const;

    // -1, 0 or 1. Positions in one element compare by offset, others by the document order of
    // their elements; directions play no part, and any pointer is after a missing one.
    int CompareTo(const TextPointer* other) const { return Compare(this, other); }
    static int Compare(const TextPointer* a, const TextPointer* b);
    // The document order of two elements along logical parents: an ancestor comes first;
    // elements without a common ancestor (or a missing `a`) give -1, a missing `b` 1.
    static int CompareElements(const N::Element* a, const N::Element* b);
    bool IsAtSamePosition(const TextPointer* other) const;
    bool IsInSameElement(const TextPointer* other) const;

    // The plain text from this position to `end` (null: the end of this element): the element's
    // characters, "\r\n" for a line break and one space for other leaves, then "\r\n" and the
    // text of each next context element up to the one holding `end`.
    UString GetTextTo(const TextPointer* end) const;

    // Edits at this position, made by the pointer's container (Insert: false without one,
    // the deletions 0): the container's InsertText, DeleteText and DeleteRange to `end`.
    bool InsertText(const UString& text);
    int32_t DeleteText(int32_t count);
    int32_t DeleteTo(TextPointer* end);

    // The positions of one leaf: the code points of a run's text, 1 for anything else.
    static int32_t GetLeafLength(const N::Property* leaf);
    // The positions of all leaves of an element (cached for the last element asked).
    static int32_t CountPositions(const N::Element* element);
    // Raised by every edit of text elements (edits, undo and redo, replacing a whole text): a
    // cached element length counted before it is walked again. With an element, the edit is
    // recorded for the tree holding it (its topmost logical ancestor) alone; without one (or a
    // null one) the tree is unknown and every tree counts as edited.
    static void NoteTextEdited();
    static void NoteTextEdited(const N::Element* element);
    // How often NoteTextEdited was raised, for any tree.
    static uint64_t GetTextEditCount();
    // The edit stamp of the tree holding the element: it moves with every edit recorded for
    // that tree and every edit of unknown tree, and stays for edits of other trees. What was
    // read of the tree is stale when the stamp changed since.
    static uint64_t GetTextEditStamp(const N::Element* element);
    // The topmost logical ancestor of the element (the element itself without a parent).
    static const N::Element* GetTextRoot(const N::Element* element);
    // Drops the cached element length and the element it keeps alive.
    static void ClearLengthCache();

private:
    TextContainer* m_container;
    N::Element* m_element; // counted
    int32_t m_offset;
    LogicalDirection m_direction;
};

N::PropertyType* GetTextPointerType(); // "TextPointer", no base, creates nothing by name

// Whether a value is an element of one of the types or their kinds, and whether it is a run: the
// checks the container's and the positions' walks over the tree share.
namespace TextKinds {
bool IsKind(const N::Property* value, std::initializer_list<const N::PropertyType*> types);
bool IsRun(const N::Property* value);
} // namespace TextKinds
