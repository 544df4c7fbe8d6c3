/*
 * Stores one child under the "Child" name and leaves all layout and drawing of it to derived
 * classes.
 */
#include "UI/Visuals/Layout/Decorator.h"

#include "ObjectModel/Values/PropertyDescriptor.h"

namespace {

class DecoratorTypeImpl : public FrameworkElementTypeImpl {
public:
    DecoratorTypeImpl() : FrameworkElementTypeImpl(UString("Decorator"), GetFrameworkElementType()) { }
    N::Property* CreateInstance() const override { return new Decorator; }
};

} // namespace

// Derived classes pass their own type; null selects the plain decorator's.
Decorator::Decorator(const N::PropertyType* type) : FrameworkElement(type ? type : GetDecoratorType())
{
    static const bool declared = [] {
        N::Property child("Child");
        new N::PropertyDescriptor(GetDecoratorType(), "DefaultProperty", &child);
        return true;
    }();
    (void)declared;
}

// The value may be any property, so the cast turns non-elements into null.
UIElement* Decorator::GetChild() const { return dynamic_cast<UIElement*>(GetValue(N::Names::Child())); }

// A null pointer is stored as the shared null value, which GetChild again reports as null.
void Decorator::SetChild(N::Property* child) { SetValue(N::Names::Child(), child ? child : N::GetNull()); }

N::PropertyType* GetDecoratorType()
{
    static N::PropertyType* type = new DecoratorTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetDecoratorType(), true);
}
