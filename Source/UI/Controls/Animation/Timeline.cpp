#include "UI/Controls/Animation/Timeline.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/MarkupExtension.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Animation/AnimationClock.h"
#include "UI/Controls/Animation/AnimationStorage.h"
#include "UI/Controls/Animation/EasingFunction.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

class TimelineTypeImpl : public N::ElementTypeImpl {
public:
    TimelineTypeImpl() : ElementTypeImpl(UString("Timeline"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

class TimelineGroupTypeImpl : public N::ElementTypeImpl {
public:
    TimelineGroupTypeImpl() : ElementTypeImpl(UString("TimelineGroup"), GetTimelineType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

class RepeatBehaviorTypeImpl : public N::PropertyType {
public:
    RepeatBehaviorTypeImpl() : PropertyType(UString("RepeatBehavior"), N::GetInt32Type()) { }

    UString ToString(const N::Property* value) const override
    {
        const int count = N::Property::ToInt(value);
        return count == RepeatBehavior::kForever ? UString("Forever") : UString::Format("%d", count);
    }
    N::Property* CreateInstance() const override { return new RepeatBehavior(0); }
    N::Property* Clone(const N::Property* value, const N::PropertyType*) const override
    {
        return new RepeatBehavior(N::Property::ToInt(value));
    }
    N::Property* Convert(N::Property* value) const override
    {
        if (!value)
            return nullptr;
        if (N::PropertyType::IsKindOf(value->GetType(), this))
            return value;
        int count;
        if (value->GetType() == N::GetInt32Type()) {
            count = value->GetInt32();
        } else {
            const UString text = N::Property::ToString(value);
            count = text == UString("Forever") ? RepeatBehavior::kForever : int(std::strtol(text.c_str(), nullptr, 10));
        }
        value->Release();
        return new RepeatBehavior(count);
    }
};

QS_NAME(FillBehaviorName, "FillBehavior")
QS_NAME(DurationName, "Duration")
QS_NAME(BeginTimeName, "BeginTime")
QS_NAME(EasingFunctionName, "EasingFunction")
QS_NAME(RepeatBehaviorName, "RepeatBehavior")
QS_NAME(AutoReverseName, "AutoReverse")
QS_NAME(TargetNameName, "Storyboard.TargetName")
QS_NAME(TargetPropertyName, "Storyboard.TargetProperty")
QS_NAME(XNameName, "x:Name")
QS_NAME(FromName, "From")
QS_NAME(ToName, "To")
QS_NAME(ByName, "By")

bool IsSet(const N::Property* value, const N::Property* unset)
{
    return value && unset && !N::Property::Equals(value, unset);
}

} // namespace

Timeline::Timeline(const N::PropertyType* type) : Element(type), m_path(UString())
{
    static const bool declared = [] {
        N::PropertyType* timeline = GetTimelineType();
        Time zero(0);
        RepeatBehavior once(0);
        N::Property one(1.0);
        N::Property noName { UString() };
        new N::PropertyDescriptor(timeline, "FillBehavior", GetFillBehaviorType()->Find("HoldEnd"));
        new N::PropertyDescriptor(timeline, "BeginTime", &zero);
        new N::PropertyDescriptor(timeline, "Duration", &zero);
        new N::PropertyDescriptor(timeline, "EasingFunction", GetEasingFunctionBaseType());
        new N::PropertyDescriptor(timeline, "RepeatBehavior", &once);
        new N::PropertyDescriptor(timeline, "SpeedRatio", &one);
        new N::PropertyDescriptor(timeline, "Storyboard.TargetName", &noName);
        new N::PropertyDescriptor(timeline, "Storyboard.TargetProperty", PropertyPath::GetEmpty());
        return true;
    }();
    (void)declared;
}

Timeline::~Timeline() = default;

void Timeline::SetTarget(Timeline* timeline, N::Element* element, const UString& path)
{
    if (!timeline)
        return;
    timeline->m_target = N::Ref<N::Element>::Share(element);
    timeline->m_path = PropertyPath(path);
}

int Timeline::GetDuration()
{
    if (m_duration >= 0)
        return m_duration;
    m_duration = N::Property::ToInt(GetValue(DurationName()));
    if (m_duration == 0) {
        // 64-bit sums saturated at INT32_MAX, which the clock reads as running forever, so a
        // child that repeats "Forever" cannot overflow.
        int64_t longest = 0;
        N::Collection* children = GetChildren();
        for (size_t i = 0; children && i < children->GetCount(); ++i)
            if (auto* child = dynamic_cast<Timeline*>(children->Item(i))) {
                int64_t pass = child->GetDuration();
                if (N::Property::ToBool(child->GetValue(AutoReverseName())))
                    pass *= 2;
                int64_t count = N::Property::ToInt(child->GetValue(RepeatBehaviorName()));
                if (count == 0)
                    count = 1;
                longest = std::max(longest, int64_t(child->GetBeginTime()) + count * pass);
            }
        m_duration = int(std::min<int64_t>(longest, INT_MAX));
        if (m_duration == 0)
            return 0;
    }
    if (!m_easing)
        m_easing = dynamic_cast<EasingFunctionBase*>(GetValue(EasingFunctionName()));
    return m_duration;
}

int Timeline::GetBeginTime() const { return N::Property::ToInt(GetValue(BeginTimeName())); }

N::Element* Timeline::FindNamed(N::Element* root) const
{
    if (!root)
        return nullptr;
    if (auto* framework = dynamic_cast<FrameworkElement*>(root))
        return framework->FindName(m_targetName);
    return N::Property::ToString(root->GetValue(XNameName())) == m_targetName ? root : nullptr;
}

bool Timeline::Prepare(N::Element* root)
{
    if (m_targetName.IsEmpty())
        m_targetName = N::Property::ToString(GetValue(TargetNameName()));
    N::Element* target = nullptr;
    if (root) {
        target = m_targetName.IsEmpty() ? root : FindNamed(root);
        if (!target)
            return false;
    }
    if (m_path.IsEmpty()) {
        const N::Property* path = GetValue(TargetPropertyName());
        if (auto* own = dynamic_cast<const PropertyPath*>(path))
            m_path = *own;
        else
            m_path = PropertyPath(N::Property::ToString(path));
        if (m_path.IsEmpty())
            return false;
    }
    if (!target)
        target = m_target.get();
    // Without any target there is no record to fill and nothing to animate.
    AnimationStorage* record = AnimationStorage::Get(target, m_path.GetText());
    if (!record)
        return false;

    const N::Property* unset = GetUnsetValue();
    if (m_from) {
        AnimationStorage::SetBaseValue(record, m_from.get());
    } else if (N::Property* from = GetValue(FromName()); IsSet(from, unset)) {
        m_from = N::Ref<N::Property>(N::Property::Acquire(from));
        AnimationStorage::SetBaseValue(record, m_from.get());
    } else if (record->GetCurrentValue()) {
        AnimationStorage::SetBaseValue(record, record->GetCurrentValue());
    } else {
        AnimationStorage::SetBaseValue(record, m_path.GetValue(target));
    }

    if (!m_discrete) {
        if (m_to) {
            AnimationStorage::SetTargetValue(record, m_to.get());
        } else if (N::Property* to = GetValue(ToName()); IsSet(to, unset)) {
            m_to = N::Ref<N::Property>(N::Property::Acquire(to));
            AnimationStorage::SetTargetValue(record, m_to.get());
        } else {
            N::Property* by = GetValue(ByName());
            if (!IsSet(by, unset) || N::Property::ToDouble(by) == 0)
                return false;
            const double step = N::Property::ToDouble(by);
            if (m_from) {
                m_to = N::Ref<N::Property>(new N::Property(N::Property::ToDouble(m_from.get()) + step));
                AnimationStorage::SetTargetValue(record, m_to.get());
            } else if (record->GetBaseValue()) {
                // Not cached: at every begin the end lies By beyond the value found.
                N::Ref<N::Property> end(new N::Property(N::Property::ToDouble(record->GetBaseValue()) + step));
                AnimationStorage::SetTargetValue(record, end.get());
            }
        }
    }
    m_applied = true;
    return true;
}

bool Timeline::Apply(N::Element* root, double progress)
{
    if (m_path.IsEmpty())
        return false;
    N::Element* target = !m_targetName.IsEmpty() ? FindNamed(root) : m_target ? m_target.get() : root;
    if (!target)
        return false;
    if (progress == 0 && m_discrete && GetDuration() == 0)
        progress = 1.0;
    AnimationStorage* record = AnimationStorage::Get(target, m_path.GetText());
    N::Property* value = GetCurrentValue(record->GetBaseValue(), record->GetTargetValue(), progress);
    if (auto* extension = dynamic_cast<MarkupExtension*>(value)) {
        N::Property* provided = extension->ProvideValue(target, UString());
        if (provided)
            provided->AddRef();
        extension->Release();
        value = provided;
    }
    AnimationStorage::SetCurrentValue(record, value);
    if (!value)
        return true;
    const bool changed = m_path.SetValue(target, value);
    if (changed && m_path.GetSteps()->GetCount() >= 2)
        if (auto* framework = dynamic_cast<FrameworkElement*>(target))
            UIElement::SetFlag(framework, UIElement::kFlagRenderInvalid, true);
    return true;
}

void Timeline::Stop(N::Element* root)
{
    if (!m_target && !m_discrete && m_targetName.IsEmpty())
        if (N::Collection* children = GetChildren()) {
            for (size_t i = 0; i < children->GetCount(); ++i)
                if (auto* child = dynamic_cast<Timeline*>(children->Item(i)))
                    child->Stop(root);
            return;
        }
    if (!m_discrete && m_duration != 0 && GetValue(FillBehaviorName()) == GetFillBehaviorType()->Find("HoldEnd"))
        return;
    N::Element* target = m_target ? m_target.get() : !m_targetName.IsEmpty() ? FindNamed(root) : root;
    if (target && !m_path.IsEmpty()) {
        if (m_discrete || m_duration == 0) {
            AnimationStorage* record = AnimationStorage::Get(target, m_path.GetText());
            N::Ref<N::Property> base = N::Ref<N::Property>::Share(record->GetBaseValue());
            m_path.SetValue(target, base ? base.get() : N::GetNull());
            AnimationStorage::SetCurrentValue(record, nullptr);
        } else {
            m_path.SetValue(target, N::GetNull());
        }
    }
    m_applied = false;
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

RepeatBehavior::RepeatBehavior(int count) : Property(GetRepeatBehaviorType(), 0) { SetInt32(count); }

N::PropertyType* GetTimelineType()
{
    static N::PropertyType* type = new TimelineTypeImpl;
    return type;
}

N::PropertyType* GetTimelineGroupType()
{
    static N::PropertyType* type = new TimelineGroupTypeImpl;
    return type;
}

N::EnumTypeImpl* GetFillBehaviorType()
{
    static N::EnumTypeImpl* type = N::EnumTypeImpl::Create("FillBehavior", { { "HoldEnd", 0 }, { "Stop", 1 } });
    return type;
}

N::PropertyType* GetRepeatBehaviorType()
{
    static N::PropertyType* type = new RepeatBehaviorTypeImpl;
    return type;
}

namespace {
const bool s_registered
    = (GetTimelineType(), GetTimelineGroupType(), GetFillBehaviorType(), GetRepeatBehaviorType(), true);
}
