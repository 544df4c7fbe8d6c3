#include "UI/Controls/Animation/MoveAnimation.h"

#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Animation/EasingFunction.h"
#include "UI/Visuals/Tree/UIElement.h"

namespace {

class MoveAnimationTypeImpl : public N::ElementTypeImpl {
public:
    MoveAnimationTypeImpl() : ElementTypeImpl(UString("MoveAnimation"), GetTimelineType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

} // namespace

MoveAnimation::MoveAnimation(const HRect& from, const HRect& to)
    : Timeline(GetMoveAnimationType()), m_from { from.x, from.y, from.width, from.height },
      m_to { to.x, to.y, to.width, to.height }
{
    static const bool declared = [] {
        for (const char* name : { "From", "To", "By" })
            new N::PropertyDescriptor(GetMoveAnimationType(), name, HRect::GetEmpty());
        return true;
    }();
    (void)declared;
}

bool MoveAnimation::Apply(N::Element*, double p)
{
    if (EasingFunctionBase* easing = GetEasingFunction())
        p = easing->Ease(p);
    auto* target = dynamic_cast<UIElement*>(GetExplicitTarget());
    if (!target)
        return false;
    double at[4];
    for (int i = 0; i < 4; ++i)
        at[i] = m_from[i] + (m_to[i] - m_from[i]) * p;
    target->ArrangeCore(HRect(at[0], at[1], at[2], at[3]));
    UIElement::SetFlag(target, UIElement::kFlagRenderInvalid, true);
    return true;
}

N::PropertyType* GetMoveAnimationType()
{
    static N::PropertyType* type = new MoveAnimationTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetMoveAnimationType(), true);
}
