#include "UI/Controls/Animation/ObjectAnimationUsingKeyFrames.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "ObjectModel/Values/PropertyDescriptor.h"

#include <algorithm>

namespace {

class ObjectAnimationTypeImpl : public N::ElementTypeImpl {
public:
    ObjectAnimationTypeImpl() : ElementTypeImpl(UString("ObjectAnimationUsingKeyFrames"), GetTimelineType()) { }
    N::Property* CreateInstance() const override { return new ObjectAnimationUsingKeyFrames; }
};

// A key frame: a plain element of its type. The first one made registers "KeyTime" and
// "Value" on the discrete object key frame's type.
class KeyFrameTypeImpl : public N::ElementTypeImpl {
public:
    explicit KeyFrameTypeImpl(const char* name) : ElementTypeImpl(UString(name), N::GetElementType()) { }
    N::Property* CreateInstance() const override;
};

QS_NAME(KeyTimeName, "KeyTime")
QS_NAME(ValueName, "Value")

N::PropertyType* KeyFrameType(const char* name)
{
    return new KeyFrameTypeImpl(name);
}

N::Property* KeyFrameTypeImpl::CreateInstance() const
{
    if (this == GetDiscreteObjectKeyFrameType()) {
        static const bool declared = [] {
            const Time zero(0);
            new N::PropertyDescriptor(GetDiscreteObjectKeyFrameType(), "KeyTime", &zero);
            new N::PropertyDescriptor(GetDiscreteObjectKeyFrameType(), "Value", N::GetNull());
            return true;
        }();
        (void)declared;
    }
    return new N::Element(this);
}

} // namespace

ObjectAnimationUsingKeyFrames::ObjectAnimationUsingKeyFrames() : Timeline(GetObjectAnimationUsingKeyFramesType())
{
    m_discrete = true;
    static const bool declared = [] {
        const N::Property unset(-65432.1);
        for (const char* name : { "From", "To", "By" })
            new N::PropertyDescriptor(GetObjectAnimationUsingKeyFramesType(), name, &unset);
        return true;
    }();
    (void)declared;
}

ObjectAnimationUsingKeyFrames* ObjectAnimationUsingKeyFrames::Create(
    const UString& target, const UString& path, const N::Property* value)
{
    auto* animation = new ObjectAnimationUsingKeyFrames;
    const N::Property name { target };
    const N::Ref<PropertyPath> property(new PropertyPath(path));
    animation->SetValue(UString("Storyboard.TargetName"), &name);
    animation->SetValue(UString("Storyboard.TargetProperty"), property.get());
    N::Ref<N::Element> frame(N::TakeAs<N::Element>(GetDiscreteObjectKeyFrameType()->CreateInstance()));
    frame->SetValue(ValueName(), value);
    animation->GetChildren(true)->Add(frame.get());
    return animation;
}

int ObjectAnimationUsingKeyFrames::GetDuration()
{
    if (m_duration >= 0)
        return m_duration;
    // Without key frames the duration is 0, so such an animation never keeps a clock running.
    int longest = 0;
    N::Collection* frames = GetChildren();
    for (size_t i = 0; frames && i < frames->GetCount(); ++i)
        if (auto* frame = dynamic_cast<N::Element*>(frames->Item(i)))
            longest = std::max(longest, N::Property::ToInt(frame->GetValue(KeyTimeName())));
    m_duration = longest;
    return m_duration;
}

N::Property* ObjectAnimationUsingKeyFrames::GetCurrentValue(const N::Property*, const N::Property*, double)
{
    N::Collection* frames = GetChildren();
    auto* first = frames && frames->GetCount() > 0 ? dynamic_cast<N::Element*>(frames->Item(0)) : nullptr;
    N::Property* value = first ? first->GetLocalValue(ValueName()) : nullptr;
    if (value)
        value->AddRef();
    return value;
}

N::PropertyType* GetObjectAnimationUsingKeyFramesType()
{
    static N::PropertyType* type = new ObjectAnimationTypeImpl;
    return type;
}

N::PropertyType* GetDiscreteObjectKeyFrameType()
{
    static N::PropertyType* type = KeyFrameType("DiscreteObjectKeyFrame");
    return type;
}

namespace {
const bool s_registered = (GetObjectAnimationUsingKeyFramesType(), GetDiscreteObjectKeyFrameType(),
    KeyFrameType("DiscreteDoubleKeyFrame"), KeyFrameType("LinearDoubleKeyFrame"), KeyFrameType("EasingDoubleKeyFrame"),
    KeyFrameType("SplineDoubleKeyFrame"), KeyFrameType("LinearColorKeyFrame"), true);
}
