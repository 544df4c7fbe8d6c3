// TemplateValues: the values the built-in controls set on the parts of the templates they build
// in code: numbers, texts, shared values and the theme's resources by key.
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "UI/Controls/Resources/ThemeResourceHolder.h"

namespace TemplateValues {

// The built-in theme's holder of the key (the Null value when the dictionary lacks it).
inline const N::Property* Theme(const char* key) { return ThemeResourceHolder::Get(UString(key)); }

inline void Set(N::Element* element, const char* name, const N::Property* value)
{
    element->SetValue(UString(name), value);
}

inline void Set(N::Element* element, const char* name, double number)
{
    element->SetValue(UString(name), N::Ref<N::Property>(new N::Property(number)).get());
}

inline void Set(N::Element* element, const char* name, const UString& text)
{
    element->SetValue(UString(name), N::Ref<N::Property>(new N::Property(text)).get());
}

inline void Set(N::Element* element, const char* name, const char* text) { Set(element, name, UString(text)); }

} // namespace TemplateValues
