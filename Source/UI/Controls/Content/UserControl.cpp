#include "UI/Controls/Content/UserControl.h"

#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/PropertyDescriptor.h"

namespace {

class UserControlTypeImpl : public ControlTypeImpl {
public:
    UserControlTypeImpl() : ControlTypeImpl(UString("UserControl"), GetControlType()) { }
    N::Property* CreateInstance() const override { return new UserControl; }
};

void DeclareProperties()
{
    N::PropertyType* type = GetUserControlType();
    const N::Property content("Content");
    new N::PropertyDescriptor(type, "DefaultProperty", &content);
    new N::PropertyDescriptor(type, "Content", static_cast<const N::Property*>(nullptr),
        new N::FrameworkPropertyMetadata(N::FrameworkPropertyMetadata::kAffectsMeasure,
            static_cast<N::PropertyChangedCallback>(&UserControl::OnContentChanged)));
    new N::PropertyDescriptor(type, "Focusable", N::GetFalse());
}

} // namespace

UserControl::UserControl(const N::PropertyType* type)
    : Control(type ? type : GetUserControlType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

Size UserControl::MeasureOverride(wxGraphicsContext*, const Size& available, bool) { return available; }

Size UserControl::ArrangeOverride(const HRect& rect) { return Size(rect.width, rect.height); }

void UserControl::OnContentChanged(const N::PropertyChangeRecord*) { }

N::PropertyType* GetUserControlType()
{
    static N::PropertyType* type = new UserControlTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetUserControlType(), true);
}
