#include "UI/Controls/Content/Window.h"

#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Visuals/Input/KeyboardNavigation.h"

namespace {

class WindowTypeImpl : public ControlTypeImpl {
public:
    WindowTypeImpl() : ControlTypeImpl(UString("Window"), GetContentControlType()) { }
    N::Property* CreateInstance() const override { return new Window; }
};

void DeclareProperties()
{
    N::PropertyType* type = GetWindowType();
    const N::Property* cycle = KeyboardNavigationMode::Get(KeyboardNavigationMode::kCycle);
    new N::PropertyDescriptor(type, "KeyboardNavigation.ControlTabNavigation", cycle);
    new N::PropertyDescriptor(type, "KeyboardNavigation.DirectionalNavigation", cycle);
    new N::PropertyDescriptor(type, "IsFocusScope", N::GetTrue());
    new N::PropertyDescriptor(type, "KeyboardNavigation.TabNavigation", cycle);
}

} // namespace

Window::Window(const N::PropertyType* type)
    : ContentControl(type ? type : GetWindowType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

N::PropertyType* GetWindowType()
{
    static N::PropertyType* type = new WindowTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetWindowType(), true);
}
