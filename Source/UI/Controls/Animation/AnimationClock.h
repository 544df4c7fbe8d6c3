// AnimationClock: one run of a timeline. It turns the time since its start into the timeline's
// progress (speed, begin delay, acceleration and deceleration) and hands it to the timeline.
// Root clocks with a duration join one running list, which AnimationTimerImpl, a wxTimer,
// ticks every 15 ms on the UI thread while any clock runs.
#pragma once

#include "ObjectModel/Elements/Element.h"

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

    int GetState() const { return m_state; }

private:
    enum { kCreated, kWaiting, kRunning, kPassEnded, kStopped };

    void ApplyProgress(double progress);

    Timeline* m_timeline;
    N::Element* m_root;
    AnimationClock* m_parent;
    uint32_t m_start = 0xFFFFFFFFu, m_begin = 0, m_localTime = 0, m_duration = 0;
    double m_speed = 1, m_acceleration = 0, m_deceleration = 0;
    int m_state = kCreated;
};

// The one timer of all animations.
class AnimationTimerImpl {
public:
    // Starts (or restarts) the repeating timer, made on first use.
    static void Start(int interval);
    // Stops the timer and drops every running clock.
    static void Shutdown();
    static bool IsRunning();
};

N::PropertyType* GetAnimationClockType(); // "AnimationClock", creates nothing
