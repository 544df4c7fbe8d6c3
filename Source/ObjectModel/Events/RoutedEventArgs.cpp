/*
 * Builds the argument object of a raised event, optionally with one or two named property values
 * set at construction.
 */
#include "ObjectModel/Events/RoutedEventArgs.h"

namespace {

class RoutedEventArgsTypeImpl : public N::ElementTypeImpl {
public:
    RoutedEventArgsTypeImpl() : ElementTypeImpl(UString("RoutedEventArgs"), N::GetElementType()) { }
    // Arguments made through the type carry no event, and FrameworkContentElement::RaiseEvent
    // returns false for such arguments without running a handler.
    N::Property* CreateInstance() const override { return new RoutedEventArgs(nullptr); }
};

} // namespace

RoutedEventArgs::RoutedEventArgs(const RoutedEvent* event, const N::PropertyType* type)
    : Element(type ? type : GetRoutedEventArgsType()), m_event(event)
{
}

RoutedEventArgs::RoutedEventArgs(const RoutedEvent* event, const UString& name1, const N::Property* value1,
    const UString& name2, const N::Property* value2)
    : RoutedEventArgs(event)
{
    SetValue(name1, value1);
    if (!name2.IsEmpty())
        SetValue(name2, value2);
}

N::PropertyType* GetRoutedEventArgsType()
{
    static N::PropertyType* type = new RoutedEventArgsTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetRoutedEventArgsType(), true);
}
