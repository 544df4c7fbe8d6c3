#include "UI/Controls/Buttons/RepeatButton.h"

#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/PropertyDescriptor.h"

using N::FrameworkPropertyMetadata;
using N::Property;

namespace {

QS_NAME(IsCheckedName, "IsChecked")
QS_NAME(IsPressedName, "IsPressed")
QS_NAME(IsMouseOverName, "IsMouseOver")

class RepeatButtonTypeImpl : public ControlTypeImpl {
public:
    RepeatButtonTypeImpl() : ControlTypeImpl(UString("RepeatButton"), GetButtonBaseType()) { }
    Property* CreateInstance() const override { return new RepeatButton; }
};

void DeclareProperties()
{
    new N::PropertyDescriptor(GetRepeatButtonType(), "IsChecked", N::GetFalse(),
        new FrameworkPropertyMetadata(
            FrameworkPropertyMetadata::kAffectsRender | FrameworkPropertyMetadata::kBindsTwoWayByDefault));
}

} // namespace

RepeatButton::RepeatButton(const N::PropertyType* type) : ButtonBase(type ? type : GetRepeatButtonType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
    AddListener(IsPressedName(), this);
}

RepeatButton::~RepeatButton() { RemoveListener(IsPressedName(), this); }

void RepeatButton::OnPropertyChanged(N::Element*, const UString& name, Property* value)
{
    if (name != IsPressedName())
        return;
    if (value && Property::ToBool(value)) // a press begins
        return;
    if (!Property::ToBool(GetValue(IsMouseOverName())))
        return;
    SetValue(IsCheckedName(), Property::ToBool(GetValue(IsCheckedName())) ? N::GetFalse() : N::GetTrue());
}

N::PropertyType* GetRepeatButtonType()
{
    static N::PropertyType* type = new RepeatButtonTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetRepeatButtonType(), true);
}
