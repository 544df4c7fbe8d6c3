#include "UI/Controls/Animation/Storyboard.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Animation/AnimationClock.h"

namespace {

class StoryboardTypeImpl : public N::ElementTypeImpl {
public:
    StoryboardTypeImpl() : ElementTypeImpl(UString("Storyboard"), GetTimelineType()) { }
    N::Property* CreateInstance() const override { return new Storyboard; }
};

} // namespace

Storyboard::Storyboard() : Timeline(GetStoryboardType()) { }

void Storyboard::Begin(Storyboard* storyboard, N::Element* root)
{
    N::Collection* children = storyboard ? storyboard->GetChildren() : nullptr;
    if (!children || children->IsEmpty())
        return;
    N::Ref<AnimationClock> clock(storyboard->CreateClock(root));
    clock->Begin();
}

void Storyboard::Stop(Storyboard* storyboard, N::Element* root)
{
    if (storyboard)
        storyboard->Timeline::Stop(root);
}

N::PropertyType* GetStoryboardType()
{
    static N::PropertyType* type = new StoryboardTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetStoryboardType(), true);
}
