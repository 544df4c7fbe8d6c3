#include "UI/Controls/States/VisualState.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Animation/DoubleAnimation.h"
#include "UI/Controls/Animation/ObjectAnimationUsingKeyFrames.h"
#include "UI/Controls/Animation/Storyboard.h"
#include "UI/Controls/Styles/Setter.h"

namespace {

QS_NAME(SettersName, "Setters")
QS_NAME(StoryboardName, "Storyboard")

class VisualStateTypeImpl : public N::ElementTypeImpl {
public:
    VisualStateTypeImpl() : ElementTypeImpl(UString("VisualState"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return new VisualState; }
};

class VisualTransitionTypeImpl : public N::ElementTypeImpl {
public:
    VisualTransitionTypeImpl() : ElementTypeImpl(UString("VisualTransition"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return new N::Element(GetVisualTransitionType()); }
};

} // namespace

VisualState::VisualState(const UString& name) : Element(GetVisualStateType())
{
    static const bool declared = [] {
        N::PropertyType* owner = GetVisualStateType();
        const N::Property content("Storyboard");
        new N::PropertyDescriptor(owner, "DefaultProperty", &content);
        new N::PropertyDescriptor(owner, "Setters", N::GetEmptyCollection());
        new N::PropertyDescriptor(owner, "StateTriggers", N::GetEmptyCollection());
        new N::PropertyDescriptor(owner, "Storyboard", static_cast<const N::PropertyType*>(GetStoryboardType()));
        return true;
    }();
    (void)declared;
    if (!name.IsEmpty())
        SetValue(N::Names::xName(), N::Ref<N::Property>(new N::Property(name)).get());
}

Storyboard* VisualState::GetStoryboard()
{
    if (auto* own = dynamic_cast<Storyboard*>(GetValue(StoryboardName())))
        return own;
    static Storyboard* empty = new Storyboard;
    return empty;
}

void VisualState::AddSetter(const UString& targetName, const UString& property, const N::Property* value)
{
    auto* setters = dynamic_cast<N::Collection*>(GetValue(SettersName()));
    if (!setters || setters == N::GetEmptyCollection()) {
        N::Ref<N::Collection> own(new N::Collection);
        SetValue(SettersName(), own.get());
        setters = own.get();
    }
    N::Ref<Setter> setter(new Setter(targetName, property, value));
    setters->Add(setter.get());
}

void VisualState::AddAnimation(const UString& targetName, const UString& path, const N::Property* value, int duration)
{
    auto* storyboard = dynamic_cast<Storyboard*>(GetValue(StoryboardName()));
    if (!storyboard) {
        N::Ref<Storyboard> own(new Storyboard);
        SetValue(StoryboardName(), own.get());
        storyboard = own.get();
    }
    N::Ref<Timeline> animation(duration != 0
            ? static_cast<Timeline*>(DoubleAnimation::Create(targetName, path, N::Property::ToDouble(value), duration))
            : static_cast<Timeline*>(ObjectAnimationUsingKeyFrames::Create(targetName, path, value)));
    storyboard->GetChildren(true)->Add(animation.get());
}

N::PropertyType* GetVisualStateType()
{
    static N::PropertyType* type = new VisualStateTypeImpl;
    return type;
}

N::PropertyType* GetVisualTransitionType()
{
    static N::PropertyType* type = new VisualTransitionTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetVisualStateType(), GetVisualTransitionType(), true);
}
