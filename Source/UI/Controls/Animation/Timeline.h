// Timeline: the base of storyboards and animations. It carries the timing values a clock reads
// ("Duration" and "BeginTime" in milliseconds, "SpeedRatio", "RepeatBehavior", and, read by name,
// "AutoReverse", "AccelerationRatio" and "DecelerationRatio"), finds the element and property an
// animation drives, fixes the start and end values when it begins, writes the animated value on
// every tick and puts values back when it stops.
//
// The target element is found under the root the timeline is begun on by "Storyboard.TargetName",
// else it is the root, else the explicit target that code set. The property is reached through
// the path "Storyboard.TargetProperty". Values are written as ordinary local values; the start,
// end and last written values are shared through AnimationStorage, so a second animation of a
// property starts where the first one is.
//
// Once a timeline has taken a target name, a path, a "From" or a "To" at a begin it keeps them;
// its duration and easing function are fixed by its first GetDuration.
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Enum.h"
#include "UI/Controls/Bindings/PropertyPath.h"

class AnimationClock;
class EasingFunctionBase;

class Timeline : public N::Element {
public:
    ~Timeline() override;

    // Makes the element the explicit target (counted) and the path its animated property.
    static void SetTarget(Timeline* timeline, N::Element* element, const UString& path);

    // Milliseconds of one pass: "Duration", or when that is 0 the longest child's begin plus
    // its repeated (and reversed) duration, at most INT32_MAX. Cached on first use, also when 0,
    // with the "EasingFunction" value.
    virtual int GetDuration();
    virtual int GetBeginTime() const;
    // Fixes the start and end values in the target's storage record; false when there is no
    // target, no path or no end value.
    virtual bool Prepare(N::Element* root);
    // Writes the value at the progress (0 to 1); false when there is no target or path.
    virtual bool Apply(N::Element* root, double progress);
    // Ends the run: children of a container stop in turn; a "HoldEnd" animation with a duration
    // keeps its value, a discrete or zero-length one restores the base value, "Stop" removes
    // the local value.
    virtual void Stop(N::Element* root);
    // A new root clock (one reference) with a child clock for every timeline child.
    AnimationClock* CreateClock(N::Element* root);

    N::Element* GetExplicitTarget() const { return m_target.get(); }
    const PropertyPath& GetTargetPath() const { return m_path; }
    const UString& GetTargetName() const { return m_targetName; }
    bool IsApplied() const { return m_applied; }
    bool IsDiscrete() const { return m_discrete; }
    EasingFunctionBase* GetEasingFunction() const { return m_easing; }
    // Code that builds an animation may give it a shared easing function directly.
    void SetEasingFunction(EasingFunctionBase* easing) { m_easing = easing; }

    // The animated value for the base and end values at the progress (one reference), or null.
    virtual N::Property* GetCurrentValue(const N::Property* base, const N::Property* target, double progress);
    // The value that marks "From", "To" and "By" as not set, or null.
    virtual const N::Property* GetUnsetValue() const { return nullptr; }

protected:
    explicit Timeline(const N::PropertyType* type);

    int m_duration = -1;
    bool m_discrete = false;

private:
    // The element named by the cached target name under the root, or null.
    N::Element* FindNamed(N::Element* root) const;

    bool m_applied = false;
    N::Ref<N::Element> m_target;
    UString m_targetName;
    PropertyPath m_path;
    N::Ref<N::Property> m_from, m_to;
    EasingFunctionBase* m_easing = nullptr;
};

// The number of passes of a timeline; 2147483647 is written "Forever".
class RepeatBehavior : public N::Property {
public:
    static constexpr int kForever = 2147483647;
    explicit RepeatBehavior(int count);
    int GetCount() const { return GetInt32(); }
};

N::PropertyType* GetTimelineType(); // "Timeline", creates nothing
N::PropertyType* GetTimelineGroupType(); // "TimelineGroup", a name only
N::EnumTypeImpl* GetFillBehaviorType(); // "HoldEnd" 0, "Stop" 1
N::PropertyType* GetRepeatBehaviorType(); // "RepeatBehavior", base "Int32"
