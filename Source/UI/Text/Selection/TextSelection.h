// TextSelection: the user's selection in a text, a range between the anchor (where selecting
// began) and the active end (where the caret is), shown by its owner element. After every change
// the range runs from the earlier to the later of the two; when they are at one place the start
// is the active end. A change tells the range's listeners (with the active end) and the
// "Selection" property listeners, and queues a caret update.
//
// The caret is placed from the dispatcher queue at priority 7, which a markup host runs during
// its layout. An owner that cannot place it yet is asked again, up to nine times in a row; each
// selection counts its own failures, so one view that cannot place its caret never stops another
// from retrying. A text block owner queues the update again whenever it formats new lines.
#pragma once

#include "UI/Text/Document/TextRange.h"

class CaretElement;
class FrameworkElement;

class TextSelection : public TextRange {
public:
    static constexpr int kMaxCaretRetries = 9;

    explicit TextSelection(FrameworkElement* owner = nullptr);
    ~TextSelection() override;

    TextPointer* GetAnchor() const { return m_anchor; }
    TextPointer* GetActiveEnd() const { return m_active; }
    FrameworkElement* GetOwner() const { return m_owner; }
    CaretElement* GetCaret() const { return m_caret; }
    bool IsCaretUpdatePending() const { return m_pending; }
    // The failed caret updates since the last one that placed the caret.
    int GetCaretRetries() const { return m_retries; }

    // Selects from anchor to active end (either may be null). False, and nobody is told, when
    // both are at the places they are already (directions aside).
    bool Select(TextPointer* anchor, TextPointer* active);
    // Collapses the selection at a position.
    bool Select(TextPointer* position) { return Select(position, position); }
    // Moves the active end and keeps the anchor (the position itself without one). A selection
    // that becomes non-empty while a caret shows loses its owner, and so the caret.
    bool ExtendTo(TextPointer* position);
    // The word at a position: from its start (the position itself when a word starts there) to
    // the next word boundary.
    bool SelectWord(TextPointer* position);
    // The whole element of a position.
    bool SelectParagraph(TextPointer* position);
    // Removes the caret and forgets both ends.
    void Clear();
    // Types at the anchor; false without one.
    bool InsertText(const UString& text);
    // Without a selection, deletes `count` positions at the anchor; otherwise deletes the
    // selected range and collapses the selection at its start. The deletion's result.
    int32_t Delete(int32_t count);

    // A new owner gets a caret update; the old owner's caret is removed.
    void SetOwner(FrameworkElement* owner);
    // Forgets the owner (which is going away) without touching it or its caret.
    void ClearOwner();
    void RemoveCaret();
    // Places the caret at the active end through the owner; true when the owner could (always
    // true without an owner).
    bool UpdateCaret();
    // Queues one caret update unless one is pending or there is no owner.
    void ScheduleCaretUpdate();
    // The queued update: retried while the owner cannot place the caret, up to the limit.
    void OnCaretUpdate(const N::Property* argument);

private:
    void QueueCaretUpdate();

    TextPointer* m_anchor = nullptr; // counted
    TextPointer* m_active = nullptr; // counted
    FrameworkElement* m_owner = nullptr; // not counted
    CaretElement* m_caret = nullptr; // counted
    int32_t m_retries = 0;
    bool m_pending = false;
};

N::PropertyType* GetTextSelectionType(); // "TextSelection", base "TextRange", not by name
