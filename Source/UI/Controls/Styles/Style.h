// Style: property values for elements, given without setting them on the elements: an element
// consults its explicit style, then its default style, whenever it reads a property it does
// not hold itself. The setters are the style's children; "BasedOn" names a style consulted
// after this one.
#pragma once

#include "ObjectModel/Elements/Element.h"

class Style : public N::Element {
public:
    Style();

    // Appends a setter for the name and value.
    void AddSetter(const UString& name, const N::Property* value);
    // The value the first setter of the name gives (a Null-type value lets the search go on),
    // else the BasedOn chain's; not counted, null when none.
    N::Property* FindSetterValue(const UString& name) const;
    // Applies the style's triggers to the element, the BasedOn styles first (no trigger
    // classes exist yet, so this does nothing).
    void Apply(N::Element* element);
    // Converts the setters' values to the types of the properties they set on "TargetType"
    // (the setters' "Value" keeps the text as written). Nothing without a target type.
    void ResolveSetters();
    // The "BasedOn" value when it is a style.
    Style* GetBasedOn() const;
};

N::PropertyType* GetStyleType(); // "Style"
