#include "UI/Controls/Buttons/FlyoutBase.h"

#include "UI/Visuals/Input/Keyboard.h"

namespace {

constexpr uint32_t kEscape = 27;

class FlyoutBaseTypeImpl : public FrameworkElementTypeImpl {
public:
    FlyoutBaseTypeImpl() : FrameworkElementTypeImpl(UString("FlyoutBase"), GetFrameworkElementType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

bool RegisterClassHandlers()
{
    EventManager::RegisterClassHandler(
        GetFlyoutBaseType(), &Keyboard::KeyDownEvent, ToRoutedEventHandler(&FlyoutBase::OnClassKeyDown));
    return true;
}

} // namespace

FlyoutBase::FlyoutBase(const N::PropertyType* type) : FrameworkElement(type ? type : GetFlyoutBaseType()) { }

void FlyoutBase::ShowAt(UIElement*) { }

void FlyoutBase::Hide() { }

void FlyoutBase::OnClassKeyDown(N::Element*, RoutedEventArgs* args)
{
    auto* key = dynamic_cast<KeyEventArgs*>(args);
    if (!key || key->IsHandled() || key->GetKeyCode() != kEscape)
        return;
    key->SetHandled(true);
    Hide();
}

N::PropertyType* GetFlyoutBaseType()
{
    static N::PropertyType* type = new FlyoutBaseTypeImpl;
    return type;
}

N::EnumTypeImpl* FlyoutPlacementMode::GetType()
{
    static N::EnumTypeImpl* type = N::EnumTypeImpl::Create(
        "FlyoutPlacementMode", { { "Bottom", 0 }, { "Full", 1 }, { "Left", 2 }, { "Right", 3 }, { "Top", 4 } });
    return type;
}

namespace {
const bool s_registered = (GetFlyoutBaseType(), FlyoutPlacementMode::GetType(), RegisterClassHandlers());
}
