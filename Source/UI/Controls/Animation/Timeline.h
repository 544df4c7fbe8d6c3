// Timeline: the base of storyboards and animations. It carries the timing values a clock reads
// ("Duration" and "BeginTime" in milliseconds, "SpeedRatio", and, read by name,
// "AccelerationRatio" and "DecelerationRatio"), finds the element an animation drives (its
// explicit target, else the root element it was begun on), fixes the start and end values
// when it begins and writes the animated value on every tick.
//
// The target property is one property of the target element, named by the path text; values
// are written as ordinary local values.
#pragma once

#include "ObjectModel/Elements/Element.h"

class AnimationClock;
class EasingFunctionBase;

class Timeline : public N::Element {
public:
    ~Timeline() override;

    // Makes the element the explicit target (counted) and the path its animated property.
    static void SetTarget(Timeline* timeline, N::Element* element, const UString& path);

    // Milliseconds of one pass: "Duration", or when that is 0 the longest child's begin plus
    // duration. Cached on first use, with the "EasingFunction" value.
    virtual int GetDuration();
    int GetBeginTime() const;
    // Fixes the start and end values on the target; false when there is nothing to animate.
    virtual bool Prepare(N::Element* root);
    // Writes the value at the progress (0 to 1); false when there is no target.
    virtual bool Apply(N::Element* root, double progress);
    // Ends the run: children of a container stop in turn; the last value stays.
    virtual void Stop(N::Element* root);
    // A new root clock (one reference) with a child clock for every timeline child.
    AnimationClock* CreateClock(N::Element* root);

    N::Element* GetExplicitTarget() const { return m_target; }
    const UString& GetTargetPath() const { return m_path; }
    EasingFunctionBase* GetEasingFunction() const { return m_easing; }
    // Code that builds an animation may give it a shared easing function directly.
    void SetEasingFunction(EasingFunctionBase* easing) { m_easing = easing; }

protected:
    explicit Timeline(const N::PropertyType* type);
    // The animated value for the base and end values at the progress (one reference), or null.
    virtual N::Property* GetCurrentValue(const N::Property* base, const N::Property* target, double progress);
    // The value that marks "From" and "To" as not set, or null.
    virtual const N::Property* GetUnsetValue() const { return nullptr; }
    N::Element* FindTarget(N::Element* root) const;

private:
    int m_duration = -1;
    N::Element* m_target = nullptr;
    UString m_path;
    N::Ref<N::Property> m_base, m_end;
    EasingFunctionBase* m_easing = nullptr;
};

N::PropertyType* GetTimelineType(); // "Timeline", creates nothing
