// N::PropertyMetadata: what a declared property adds to change handling: a flags word (its Int32
// value, read by the framework metadata and the binding code) and an optional callback, a member
// function of the element's class that runs on the element whose property changed.
#pragma once

#include "ObjectModel/Values/Property.h"

namespace N {

class Element;
class PropertyMetadata;

// What a metadata callback receives; it lives only during the call.
struct PropertyChangeRecord {
    UString name;
    Property* oldValue;
    Property* newValue;
    const PropertyMetadata* metadata;
};

// A member function of an element class, given as
// static_cast<N::PropertyChangedCallback>(&MyElement::OnSomethingChanged).
using PropertyChangedCallback = void (Element::*)(const PropertyChangeRecord*);

class PropertyMetadata : public Property {
public:
    explicit PropertyMetadata(int flags, PropertyChangedCallback callback = nullptr);

    // Runs the callback, when one is set, on the element with a record of the change.
    virtual void OnPropertyChanged(
        Element* element, const UString& name, Property* newValue, Property* oldValue);

    PropertyChangedCallback GetCallback() const { return m_callback; }
    // The flags word; 0 for a null metadata.
    static int GetFlags(const PropertyMetadata* metadata) { return metadata ? metadata->GetInt32() : 0; }

private:
    PropertyChangedCallback m_callback;
};

} // namespace N
