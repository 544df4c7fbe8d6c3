/*
 * Gives three element base classes their type objects and hooks markup extensions into the element
 * code. Each getter builds its type on the first call and returns the same one afterwards. A
 * static initializer calls all three at start-up and fills the hook table with the extension type
 * and the local ProvideValue function.
 */
#include "ObjectModel/Elements/MarkupExtension.h"
#include "ObjectModel/Values/ValueCast.h"

#include <type_traits>

using N::Element;
using N::Property;
using N::PropertyType;

namespace {

// An element type that makes instances of one class, or none.
template <class T> class BaseClassTypeImpl : public N::ElementTypeImpl {
public:
    BaseClassTypeImpl(const char* name)
        : ElementTypeImpl(name, N::GetElementType())
    {
    }
    Property* CreateInstance() const override
    {
        // Chosen at compile time: MarkupExtension has a pure virtual ProvideValue, so new T would
        // not compile for it and its type gives null.
        if constexpr (std::is_abstract_v<T>)
            return nullptr;
        else
            return new T(this);
    }
};

Property* ProvideValue(Property* extension, Element* target, const UString& name)
{
    // A value that is not a markup extension comes back unchanged.
    auto* markup = N::ValueCast<MarkupExtension>(extension);
    return markup ? markup->ProvideValue(target, name) : extension;
}

} // namespace

PropertyType* GetMarkupExtensionType()
{
    static PropertyType* type = new BaseClassTypeImpl<MarkupExtension>("MarkupExtension");
    return type;
}

PropertyType* GetFreezableType()
{
    static PropertyType* type = new BaseClassTypeImpl<Freezable>("Freezable");
    return type;
}

PropertyType* GetAutomationPeerType()
{
    static PropertyType* type = new BaseClassTypeImpl<AutomationPeer>("AutomationPeer");
    return type;
}

static const bool s_registered = [] {
    N::MarkupExtensionHooks& hooks = N::GetMarkupExtensionHooks();
    hooks.type = GetMarkupExtensionType();
    hooks.ProvideValue = &ProvideValue;
    GetFreezableType();
    GetAutomationPeerType();
    return true;
}();

MarkupExtension::MarkupExtension(const PropertyType* type)
    : Element(type)
{
}

Freezable::Freezable(const PropertyType* type)
    : Element(type)
{
}

AutomationPeer::AutomationPeer(const PropertyType* type)
    : Element(type)
{
}
