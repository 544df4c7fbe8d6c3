// N::TextUndoUnit: the undo step of one text edit. Before an edit changes an element it records
// what the element held: the property's old value, or for a collection (its children) a copy of
// the collection as it was. Undoing swaps the recorded values back and restores the selection
// of the time before the edit; the swap leaves the replaced values recorded, so doing it again
// redoes the edit. The transcript editor derives its own units from this class.
//
// The elements changed, in the order first touched, are the unit's "Modified" collection and
// one snapshot per element its "Copy" collection, at the same index.
#pragma once

#include "ObjectModel/Undo/UndoManager.h"

class TextPointer;
class TextSelection;

namespace N {

class TextUndoUnit : public UndoUnit {
public:
    // Remembers the selection (may be null) and its anchor and active end as they are now. A
    // merged unit joins the unit before it.
    TextUndoUnit(const UString& description, TextSelection* selection, bool merge = false,
        const PropertyType* type = nullptr);
    ~TextUndoUnit() override;

    // Records the element's current value of the property, once per unit, then sets the new
    // value and returns whether it changed. For a collection ("Children", or any collection
    // value) only a copy is recorded, and false comes back when one was already: the caller
    // changes the collection itself.
    bool RecordChange(Element* element, const UString& name, const Property* value);

    bool Redo() override;
    bool Undo() override;
    // Calls the change listeners of each block (or outermost inline) the edit touched, once.
    void NotifyModified();

    TextSelection* GetSelection() const { return m_selection; }
    Collection* GetModified() const;
    Collection* GetCopies() const;

    // Recorded for a property the element did not hold; distinct from the Null value.
    static const Property* GetAbsent();

private:
    bool Swap();

    TextSelection* m_selection = nullptr; // counted
    TextPointer* m_anchor = nullptr; // counted
    TextPointer* m_active = nullptr; // counted
};

} // namespace N

N::PropertyType* GetTextUndoUnitType(); // "TextUndoUnit", no base, not by name
