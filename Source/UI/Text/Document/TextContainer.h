// TextContainer: the text store of one editable text. It owns the selection, the highlights and
// an undo manager, hands out the start and end positions, and makes every edit of the element
// tree (insert text, delete characters, delete a range, split a paragraph) as one undoable
// change: BeginChange opens a text undo unit, nested edits share the outermost one, and
// EndChange hands it to the undo manager, so one user action is one undo step.
//
// Character counts are UTF-8 code points; byte indexes into a run's text are derived from them
// where a text is split, so an edit never cuts a character in two.
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Elements/EventHandler.h"
#include "UI/Text/Document/TextPointer.h"

#include <cstddef>
#include <cstdint>

class Highlights;
class TextSelection;
class UndoManager;
namespace N {
class Collection;
class TextUndoUnit;
}

class TextContainer : public N::Element {
public:
    TextContainer();
    ~TextContainer() override;

    // Called with the container as sender and no argument when an outermost edit ends.
    N::EventHandler Changed;

    Highlights* GetHighlights() const { return m_highlights; }
    TextSelection* GetSelection() const { return m_selection; }
    UndoManager* GetUndoManager() const { return m_undoManager; }
    N::TextUndoUnit* GetOpenUnit() const { return m_unit; }
    uint32_t GetChangeDepth() const { return m_depth; }

    // Replaces the content, without undo, by a paragraph holding one run with the text; the
    // selection collapses at its end. Returns the start pointer (the container's).
    TextPointer* SetText(const UString& text);
    // Offset 0 of the root of the tree that holds the selection's start (cached).
    TextPointer* GetStart();
    // The end of the root's last block (or of the root, when it has none or holds inlines),
    // recomputed on every call; null without a selection start.
    TextPointer* GetEnd();
    UString GetText();
    // Forgets the start and end pointers, an open edit and the pending inline, without undo.
    void Reset();
    N::Ref<TextPointer> CreatePointer(N::Element* element, int32_t offset);
    N::Ref<TextPointer> CreatePointerWithDirection(N::Element* element, int32_t offset, LogicalDirection direction);
    // The new selection takes the old one's anchor and active end and becomes the highlights'
    // selection layer.
    void SetSelection(TextSelection* selection);

    // Edit bracketing. The description is translated when the outermost edit begins.
    void BeginChange(const char* description);
    // Makes the unit the open one at depth 1, taking over the caller's reference.
    void SetUndoUnit(N::TextUndoUnit* unit);
    void EndChange();
    // Undoes what the open edit did and drops it (at the outermost level only).
    void CancelChange();

    // Inserts text at a position; a lone "\r" splits the paragraph, a newline makes a line break.
    // Typed over a selection, the selection goes first. The caret ends after the text.
    bool InsertText(const UString& text, TextPointer* position);
    // Deletes `count` positions forward (> 0) or backward (< 0): the signed number deleted, -1 or
    // 1 when a backward or forward deletion at an element's edge joined two blocks, 0 for nothing.
    int32_t DeleteText(int32_t count, TextPointer* position);
    // Deletes everything between two positions.
    int32_t DeleteRange(TextPointer* start, TextPointer* end);
    // Splits the paragraph or list item at the position into two; the caret goes to the start
    // of the new one. False for other elements and for one without a parent.
    virtual bool InsertParagraphBreak(TextPointer* position, const UString& text);

    // Takes a leaf out together with the containers it leaves empty, up to `stop`; the topmost
    // element taken out, or null.
    N::Ref<N::Element> RemoveLeaf(N::Element* leaf, N::Element* stop);
    // Moves the source's children (without empty runs) to the end of the target, then removes
    // the source and the ancestors that become empty.
    void JoinElements(N::Element* target, N::Element* source);

    // The element the last deletion took out because it became empty, re-inserted when typing
    // resumes at the same place, and that place.
    N::Element* GetPendingInline() const { return m_pendingInline; }
    TextPointer* GetPendingPosition() const { return m_pendingPosition; }

    // The number of UTF-8 code points of a text: every byte that is not a continuation byte
    // (0x80 to 0xBF) counts.
    static size_t CountCharacters(const UString& text);
    static size_t CountCharacters(const char* bytes, size_t length);
    // The byte index at which code point `index` of the text starts. An index at or beyond the
    // text's byte length, compared unsigned so that a negative index is too, gives the byte
    // length; so does an index past the last code point.
    static size_t CodePointToByteIndex(const UString& text, int64_t index);

private:
    // Records the collection before a change (when an edit is open).
    void RecordChildren(N::Element* element);
    // Sets a value through the open unit, or directly without one.
    void SetRecorded(N::Element* element, const UString& name, const N::Property* value);
    void InsertChild(N::Element* parent, N::Element* child, long index);
    void RemoveChild(N::Element* parent, N::Element* child);
    void SetPending(N::Element* element, TextPointer* position);

    TextPointer* m_start = nullptr; // counted
    TextPointer* m_end = nullptr; // counted
    Highlights* m_highlights = nullptr; // counted
    TextSelection* m_selection = nullptr; // counted
    UndoManager* m_undoManager = nullptr; // counted
    N::TextUndoUnit* m_unit = nullptr; // counted
    uint32_t m_depth = 0;
    N::Element* m_pendingInline = nullptr; // counted, so an undo that drops its record cannot free it
    TextPointer* m_pendingPosition = nullptr; // counted
};

N::PropertyType* GetTextContainerType(); // "TextContainer", no base, not by name
