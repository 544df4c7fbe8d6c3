#include "UI/Controls/Animation/Timeline.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Animation/AnimationClock.h"
#include "UI/Controls/Animation/EasingFunction.h"

namespace {

class TimelineTypeImpl : public N::ElementTypeImpl {
public:
    TimelineTypeImpl() : ElementTypeImpl(UString("Timeline"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

QS_NAME(DurationName, "Duration")
QS_NAME(BeginTimeName, "BeginTime")
QS_NAME(EasingFunctionName, "EasingFunction")
QS_NAME(FromName, "From")
QS_NAME(ToName, "To")

} // namespace

Timeline::Timeline(const N::PropertyType* type) : Element(type)
{
    static const bool declared = [] {
        N::PropertyType* timeline = GetTimelineType();
        Time zero(0);
        N::Property one(1.0);
        new N::PropertyDescriptor(timeline, "BeginTime", &zero);
        new N::PropertyDescriptor(timeline, "Duration", &zero);
        new N::PropertyDescriptor(timeline, "EasingFunction", GetEasingFunctionBaseType());
        new N::PropertyDescriptor(timeline, "SpeedRatio", &one);
        return true;
    }();
    (void)declared;
}

Timeline::~Timeline()
{
    if (m_target)
        m_target->Release();
}

void Timeline::SetTarget(Timeline* timeline, N::Element* element, const UString& path)
{
    if (!timeline)
        return;
    if (element)
        element->AddRef();
    if (timeline->m_target)
        timeline->m_target->Release();
    timeline->m_target = element;
    timeline->m_path = path;
}

int Timeline::GetDuration()
{
    if (m_duration >= 0)
        return m_duration;
    m_duration = N::Property::ToInt(GetValue(DurationName()));
    if (m_duration == 0) {
        int longest = 0;
        N::Collection* children = GetChildren();
        for (size_t i = 0; children && i < children->GetCount(); ++i)
            if (auto* child = dynamic_cast<Timeline*>(children->Item(i))) {
                const int length = child->GetBeginTime() + child->GetDuration();
                if (length > longest)
                    longest = length;
            }
        m_duration = longest;
        return m_duration;
    }
    if (!m_easing)
        m_easing = dynamic_cast<EasingFunctionBase*>(GetValue(EasingFunctionName()));
    return m_duration;
}

int Timeline::GetBeginTime() const { return N::Property::ToInt(GetValue(BeginTimeName())); }

N::Element* Timeline::FindTarget(N::Element* root) const { return m_target ? m_target : root; }

bool Timeline::Prepare(N::Element* root)
{
    N::Element* target = FindTarget(root);
    if (m_path.IsEmpty() || !target)
        return false;
    const N::Property* unset = GetUnsetValue();
    auto isSet = [&](const N::Property* value) { return value && unset && !N::Property::Equals(value, unset); };
    N::Property* from = GetValue(FromName());
    m_base = N::Ref<N::Property>::Share(isSet(from) ? from : target->GetValue(m_path));
    N::Property* to = GetValue(ToName());
    if (!isSet(to))
        return false;
    m_end = N::Ref<N::Property>::Share(to);
    return true;
}

bool Timeline::Apply(N::Element* root, double progress)
{
    N::Element* target = FindTarget(root);
    if (m_path.IsEmpty() || !target)
        return false;
    N::Ref<N::Property> value(GetCurrentValue(m_base.get(), m_end.get(), progress));
    if (value)
        target->SetValue(m_path, value.get());
    return true;
}

void Timeline::Stop(N::Element* root)
{
    if (m_target)
        return;
    N::Collection* children = GetChildren();
    for (size_t i = 0; children && i < children->GetCount(); ++i)
        if (auto* child = dynamic_cast<Timeline*>(children->Item(i)))
            child->Stop(root);
}

AnimationClock* Timeline::CreateClock(N::Element* root)
{
    auto* clock = new AnimationClock(this, root, nullptr);
    N::Collection* children = GetChildren();
    for (size_t i = 0; children && i < children->GetCount(); ++i)
        if (auto* child = dynamic_cast<Timeline*>(children->Item(i))) {
            N::Ref<AnimationClock> childClock(new AnimationClock(child, root, clock));
            clock->GetChildren(true)->Add(childClock.get());
        }
    return clock;
}

N::Property* Timeline::GetCurrentValue(const N::Property*, const N::Property*, double) { return nullptr; }

N::PropertyType* GetTimelineType()
{
    static N::PropertyType* type = new TimelineTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetTimelineType(), true);
}
