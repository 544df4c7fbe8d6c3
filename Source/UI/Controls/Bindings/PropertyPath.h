// PropertyPath: a property reached from a start element through other elements, written as a
// single name ("Value"), a name and a property of its value ("Background.Color") or an attached
// name in parentheses ("(Grid.Row)"). The text is parsed once into steps; resolving walks them
// from a start element to the element that owns the last step and that step's property name.
// Bindings read through paths, animations and visual-state setters write through them.
//
// A path is a value, not an element: its type "PropertyPath" derives from "String", so a path
// counts as text and is written as its text. Copies share the steps.
#pragma once

#include "ObjectModel/Elements/Element.h"

namespace N {
class Collection;
}

class PropertyPath : public N::Property {
public:
    // Parses the text into steps and keeps it untrimmed.
    explicit PropertyPath(const UString& text);
    // Copies the text and shares the steps.
    PropertyPath(const PropertyPath& other);
    PropertyPath& operator=(const PropertyPath& other);
    ~PropertyPath() override;

    const UString& GetText() const { return m_text; }
    bool IsEmpty() const { return m_text.IsEmpty(); }
    // The steps, String values in order (a step of an attached name keeps its "(" and loses its
    // ")"); created empty on first use.
    N::Collection* GetSteps() const;

    // The element that owns the last step, starting at the root, with that step's property name
    // in `name`; null when the walk breaks off.
    N::Element* Resolve(N::Element* root, UString& name) const;
    // The value of the last step on the element Resolve finds (not counted), or null.
    N::Property* GetValue(N::Element* root) const;
    // Sets the last step on the element Resolve finds; true when the stored value changed.
    bool SetValue(N::Element* root, const N::Property* value) const;
    // Walks the steps like Resolve, without the "x:Name" fallback, leaving the last step's text
    // in `name`. Only elements reached through steps that are type objects are reported, so a
    // path made from text always gives null.
    N::Element* FindOwnerElement(N::Element* root, UString& name) const;

    // The process-wide empty path (no text, no steps): the path of bindings without one.
    static const PropertyPath* GetEmpty();

private:
    void Parse();
    void AddStep(const UString& step);

    UString m_text;
    mutable N::Collection* m_steps = nullptr; // counted, shared with copies
};

N::PropertyType* GetPropertyPathType(); // "PropertyPath", base "String"
