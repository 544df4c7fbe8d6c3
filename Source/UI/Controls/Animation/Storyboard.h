// Storyboard: a timeline whose children are animations that run together on one root
// element. Each Begin builds a new clock tree; the running list keeps it while it runs.
#pragma once

#include "UI/Controls/Animation/Timeline.h"

class Storyboard : public Timeline {
public:
    Storyboard();

    // Starts the children on the root; nothing for a null storyboard or one without children.
    static void Begin(Storyboard* storyboard, N::Element* root);
    static void Stop(Storyboard* storyboard, N::Element* root);
};

N::PropertyType* GetStoryboardType(); // "Storyboard"
