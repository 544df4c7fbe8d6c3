// Storyboard: a timeline whose children are animations that run together on one root
// element. Each Begin builds a new clock tree; the running list keeps it while it runs.
#pragma once

#include "UI/Controls/Animation/Timeline.h"
#include "UI/Controls/Triggers/TriggerAction.h"

class Storyboard : public Timeline {
public:
    Storyboard();

    // Starts the children on the root; nothing for a null storyboard or one without children.
    static void Begin(Storyboard* storyboard, N::Element* root);
    // Every child stops at once (Timeline::Stop); running clocks go on until they run out.
    static void Stop(Storyboard* storyboard, N::Element* root);
    // True while a root clock of the storyboard is in the running list.
    static bool IsRunning(const Storyboard* storyboard);

private:
    // The clock of the last begin while Begin runs; the running list owns it afterwards.
    AnimationClock* m_clock = nullptr;
};

// BeginStoryboard: the trigger action that begins its "Storyboard" on the element it acts on.
class BeginStoryboard : public TriggerAction {
public:
    BeginStoryboard();
    void Invoke(N::Element* element) override;
};

N::PropertyType* GetStoryboardType(); // "Storyboard"
N::PropertyType* GetBeginStoryboardType(); // "BeginStoryboard"
