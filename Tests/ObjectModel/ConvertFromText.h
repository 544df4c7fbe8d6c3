// Converting a String value with a type's Convert, as SetValue does for declared properties.
#pragma once

#include "ObjectModel/Values/PropertyType.h"

// Convert takes the input on success and leaves it to the caller on failure; the result (null
// when the text does not convert) is the caller's reference.
inline N::Ref<N::Property> ConvertFromText(const N::PropertyType* type, const char* text)
{
    N::Ref<N::Property> input(new N::Property(text));
    N::Property* result = type->Convert(input.get());
    if (result)
        input.Detach();
    return N::Ref<N::Property>(result);
}
