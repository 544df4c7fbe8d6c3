#include "UI/Controls/Animation/Storyboard.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Animation/AnimationClock.h"

namespace {

class StoryboardTypeImpl : public N::ElementTypeImpl {
public:
    StoryboardTypeImpl() : ElementTypeImpl(UString("Storyboard"), GetTimelineType()) { }
    N::Property* CreateInstance() const override { return new Storyboard; }
};

class BeginStoryboardTypeImpl : public N::ElementTypeImpl {
public:
    BeginStoryboardTypeImpl() : ElementTypeImpl(UString("BeginStoryboard"), GetTriggerActionType()) { }
    N::Property* CreateInstance() const override { return new BeginStoryboard; }
};

} // namespace

Storyboard::Storyboard() : Timeline(GetStoryboardType()) { }

void Storyboard::Begin(Storyboard* storyboard, N::Element* root)
{
    N::Collection* children = storyboard ? storyboard->GetChildren() : nullptr;
    if (!children || children->IsEmpty())
        return;
    N::Ref<AnimationClock> clock(storyboard->CreateClock(root));
    storyboard->m_clock = clock.get();
    clock->Begin();
    storyboard->m_clock = nullptr;
}

bool Storyboard::IsRunning(const Storyboard* storyboard)
{
    N::Collection* running = AnimationClock::GetRunning();
    for (size_t i = 0; storyboard && i < running->GetCount(); ++i) {
        auto* clock = dynamic_cast<AnimationClock*>(running->Item(i));
        if (clock && clock->GetTimeline() == storyboard)
            return true;
    }
    return false;
}

BeginStoryboard::BeginStoryboard() : TriggerAction(GetBeginStoryboardType())
{
    static const bool declared = [] {
        N::PropertyType* owner = GetBeginStoryboardType();
        const N::Property content("Storyboard");
        new N::PropertyDescriptor(owner, "DefaultProperty", &content);
        new N::PropertyDescriptor(owner, "Storyboard", N::GetNull());
        return true;
    }();
    (void)declared;
}

void BeginStoryboard::Invoke(N::Element* element)
{
    Storyboard::Begin(dynamic_cast<Storyboard*>(GetValue(UString("Storyboard"))), element);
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

N::PropertyType* GetBeginStoryboardType()
{
    static N::PropertyType* type = new BeginStoryboardTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetStoryboardType(), GetBeginStoryboardType(), true);
}
