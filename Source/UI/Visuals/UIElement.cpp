#include "UI/Visuals/UIElement.h"

#include "Foundation/TimeText.h"

namespace {

class UIElementTypeImpl : public N::ElementTypeImpl {
public:
    UIElementTypeImpl() : ElementTypeImpl(UString("UIElement"), GetVisualType()) { }
    N::Property* CreateInstance() const override { return new UIElement(this); }
};

class BackgroundFormatInfoTypeImpl : public N::ElementTypeImpl {
public:
    BackgroundFormatInfoTypeImpl() : ElementTypeImpl(UString("BackgroundFormatInfo"), GetUIElementType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

} // namespace

UIElement::UIElement(const N::PropertyType* type) : Visual(type ? type : GetUIElementType()) { }

BackgroundFormatInfo::BackgroundFormatInfo(uint32_t deadline)
    : UIElement(GetBackgroundFormatInfoType()), m_deadline(deadline)
{
}

bool BackgroundFormatInfo::CanContinue() const
{
    return m_complete || GetTimeMs() < m_deadline;
}

N::PropertyType* GetUIElementType()
{
    static N::PropertyType* type = new UIElementTypeImpl;
    return type;
}

N::PropertyType* GetBackgroundFormatInfoType()
{
    static N::PropertyType* type = new BackgroundFormatInfoTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetUIElementType(), GetBackgroundFormatInfoType(), true);
}
