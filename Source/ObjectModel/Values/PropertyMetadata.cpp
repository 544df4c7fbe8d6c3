#include "ObjectModel/Values/PropertyMetadata.h"

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/PropertyType.h"

namespace N {

PropertyMetadata::PropertyMetadata(int flags, PropertyChangedCallback callback)
    : Property(GetInt32Type(), 0)
    , m_callback(callback)
{
    SetInt32(flags);
}

void PropertyMetadata::OnPropertyChanged(
    Element* element, const UString& name, Property* newValue, Property* oldValue)
{
    if (!m_callback || !element)
        return;
    const PropertyChangeRecord record { name, oldValue, newValue, this };
    (element->*m_callback)(&record);
}

} // namespace N
