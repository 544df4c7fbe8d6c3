// AnimationClock: one run of a timeline. It turns the time since its start into the timeline's
// progress (speed, begin delay, acceleration and deceleration, auto-reverse, repetition) and
// hands it to the timeline.
// Root clocks with a duration join one running list, which AnimationTimerImpl, a wxTimer,
// ticks every 15 ms on the UI thread while any clock runs.
//
// Animation time is monotonic milliseconds truncated to 32 bits (differences are unsigned), so
// a step of the system clock neither ends running animations nor stalls them.
#pragma once

#include "ObjectModel/Elements/Element.h"

#include <wx/timer.h>

#include <cstdint>

class Timeline;

class AnimationClock : public N::Element {
public:
    // Counts the timeline and the root element; the parent is not counted.
    AnimationClock(Timeline* timeline, N::Element* root, AnimationClock* parent);
    ~AnimationClock() override;

    void Begin();
    // Advances the clock to the time (milliseconds); false once it and its children are done.
    bool Tick(uint32_t now);
    // Ticks every running clock with the present time and drops the finished ones; false when
    // none runs any more.
    static bool TickAll();
    // The running root clocks.
    static N::Collection* GetRunning();

    // The time source of the clocks; null restores the monotonic milliseconds.
    using TimeSource = uint32_t (*)();
    static void SetTimeSource(TimeSource source);
    static uint32_t Now();

    int GetState() const { return m_state; }
    int GetIteration() const { return m_iteration; }
    Timeline* GetTimeline() const { return m_timeline; }

private:
    enum { kCreated, kWaiting, kRunning, kPassEnded, kStopped };

    void ApplyProgress(double progress);

    Timeline* m_timeline;
    N::Element* m_root;
    AnimationClock* m_parent;
    uint32_t m_start = 0xFFFFFFFFu, m_begin = 0, m_localTime = 0, m_duration = 0;
    int32_t m_iteration = 0;
    double m_speed = 1, m_acceleration = 0, m_deceleration = 0;
    bool m_autoReverse = false;
    int m_state = kCreated;
};

// The one timer of all animations.
class AnimationTimerImpl : public wxTimer {
public:
    // Ticks the running clocks and stops once none runs.
    void Notify() override;

    // Starts (or restarts) the repeating timer, made on first use.
    static void Start(int interval);
    // Stops the timer and drops every running clock.
    static void Shutdown();
    static bool IsRunning();
    // The timer, null before its first start.
    static AnimationTimerImpl* Get();
};

N::PropertyType* GetAnimationClockType(); // "AnimationClock", creates nothing
