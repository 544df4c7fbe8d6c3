/*
 * Makes and starts the storyboard for an animated arrange pass, with a single reference travelling
 * from the first function to the second.
 */
#include "UI/Visuals/Layout/ArrangeStoryboard.h"

#include "ObjectModel/Values/PropertyType.h"
#include "UI/Visuals/Tree/ControlHooks.h"

using N::Property;
using N::Ref;

N::Element* NewArrangeStoryboard(int duration, double decelerationRatio)
{
    static const UString storyboardName("Storyboard");
    Property* made = N::PropertyType::CreateByName(storyboardName);
    auto* storyboard = dynamic_cast<N::Element*>(made);
    if (!storyboard) {
        // An object of the wrong class still carries a reference, which has to be given back
        // before returning null.
        if (made)
            made->Release();
        return nullptr;
    }
    static const UString durationName("Duration"), decelerationName("DecelerationRatio");
    storyboard->SetValue(durationName, Ref<Property>(new Property(duration)).get());
    // A ratio of 0 leaves the property unset.
    if (decelerationRatio != 0)
        storyboard->SetValue(decelerationName, Ref<Property>(new Property(decelerationRatio)).get());
    return storyboard;
}

void BeginArrangeStoryboard(N::Element* storyboard, N::Element* panel)
{
    if (!storyboard)
        return;
    if (auto begin = GetControlHooks().BeginStoryboard)
        begin(storyboard, panel);
    // Released even when no hook is installed, so a hook that needs the storyboard after it
    // returns must hold its own reference.
    storyboard->Release();
}
