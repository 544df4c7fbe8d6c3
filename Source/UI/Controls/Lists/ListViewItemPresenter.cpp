#include "UI/Controls/Lists/ListViewItemPresenter.h"

#include "ObjectModel/Values/Enum.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Input/FocusManager.h"

using N::Property;

namespace {

QS_NAME(IsSelectedName, "IsSelected")
QS_NAME(IsPressedName, "IsPressed")
QS_NAME(IsMouseOverName, "IsMouseOver")
QS_NAME(BackgroundName, "Background")
QS_NAME(ForegroundName, "Foreground")

class ListViewItemPresenterTypeImpl : public FrameworkElementTypeImpl {
public:
    ListViewItemPresenterTypeImpl()
        : FrameworkElementTypeImpl(UString("ListViewItemPresenter"), GetContentPresenterType())
    {
    }
    Property* CreateInstance() const override { return new ListViewItemPresenter; }
};

void DeclareProperties()
{
    N::PropertyType* type = GetListViewItemPresenterType();
    new N::PropertyDescriptor(type, "CheckMode", ListViewItemPresenterCheckMode::GetType()->Find("Inline"));
    static SolidColorBrush* black = new SolidColorBrush(0, 0, 0, 255);
    new N::PropertyDescriptor(type, "CheckBoxBrush", black);
    new N::PropertyDescriptor(type, "Focusable", N::GetFalse());
}

} // namespace

ListViewItemPresenter::ListViewItemPresenter(const N::PropertyType* type)
    : ContentPresenter(type ? type : GetListViewItemPresenterType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

void ListViewItemPresenter::SwitchBrushes(N::Element* item)
{
    if (!item)
        return;
    const bool selected = Property::ToBool(item->GetValue(IsSelectedName()));
    const char* background;
    const char* foreground;
    if (selected && FocusManager::IsActiveScope(this)) {
        if (Property::ToBool(item->GetValue(IsPressedName())))
            background = "SelectedPressedBackground", foreground = "SelectedPressedForeground";
        else if (Property::ToBool(item->GetValue(IsMouseOverName())))
            background = "SelectedPointerOverBackground", foreground = "SelectedPointerOverForeground";
        else
            background = "SelectedBackground", foreground = "SelectedForeground";
    } else if (selected) {
        background = "SelectedDisabledBackground", foreground = "SelectedDisabledForeground";
    } else if (Property::ToBool(item->GetValue(IsMouseOverName()))) {
        background = "PointerOverBackground", foreground = "PointerOverForeground";
    } else {
        background = "Background", foreground = "Foreground";
    }

    N::Ref<ListViewItemPresenter> keep = N::Ref<ListViewItemPresenter>::Share(this);
    if (m_backgroundName != background) {
        m_backgroundName = UString(background);
        if (m_backgroundName == BackgroundName())
            SetValue(BackgroundName(), N::GetNull());
        else
            SetValue(BackgroundName(), GetValue(m_backgroundName));
    }
    if (m_foregroundName != foreground) {
        m_foregroundName = UString(foreground);
        if (UIElement* child = EnsureChild()) {
            // The presenter's own "Foreground" is a template binding: the child takes the value
            // it gives, not the binding.
            Property* value = m_foregroundName == ForegroundName() ? GetValue(ForegroundName())
                                                                    : GetLocalValue(nullptr, m_foregroundName);
            child->SetValue(ForegroundName(), value ? value : N::GetNull());
        }
    }
}

N::EnumTypeImpl* ListViewItemPresenterCheckMode::GetType()
{
    static N::EnumTypeImpl* type
        = N::EnumTypeImpl::Create("ListViewItemPresenterCheckMode", { { "Inline", 0 }, { "Overlay", 1 } });
    return type;
}

N::PropertyType* GetListViewItemPresenterType()
{
    static N::PropertyType* type = new ListViewItemPresenterTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetListViewItemPresenterType(), ListViewItemPresenterCheckMode::GetType(), true);
}
