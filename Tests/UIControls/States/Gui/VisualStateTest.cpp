#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/PropertyType.h"
#include "UI/Controls/Animation/AnimationClock.h"
#include "UI/Controls/Animation/Storyboard.h"
#include "UI/Controls/Bindings/PropertyPath.h"
#include "UI/Controls/States/VisualState.h"
#include "UI/Controls/States/VisualStateGroup.h"
#include "UI/Controls/States/VisualStateManager.h"
#include "UI/Controls/Triggers/TriggerAction.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Panel.h"

#include <gtest/gtest.h>

using N::Property;
using N::Ref;

namespace {

uint32_t g_now = 0;
uint32_t FakeNow() { return g_now; }

// Counts the writes of one property.
class WriteCounter : public N::PropertyListener {
public:
    void OnPropertyChanged(N::Element*, const UString&, Property*) override { ++writes; }
    int writes = 0;
};

// A panel root with a child named "part" and two groups: "CommonStates" (Normal, PointerOver,
// Disabled) and "FocusStates" (Focused, Unfocused, Disabled).
class VisualStates : public testing::Test {
protected:
    void SetUp() override
    {
        AnimationTimerImpl::Shutdown();
        AnimationClock::SetTimeSource(FakeNow);
        g_now = 5000;
        m_root = Ref<Panel>(new Panel);
        m_part = Ref<Border>(new Border);
        m_part->SetValue(N::Names::xName(), Ref<Property>(new Property("part")).get());
        m_root->GetChildren(true)->Add(m_part.get());
        Visual::SetVisualParent(m_part.get(), m_root.get());

        m_common = Ref<VisualStateGroup>(new VisualStateGroup(UString("CommonStates")));
        m_normal = m_common->AddState(VisualStateNames::Get(VisualStateNames::Normal));
        m_over = m_common->AddState(VisualStateNames::Get(VisualStateNames::PointerOver));
        m_over->AddSetter(UString("part"), UString("Opacity"), Ref<Property>(new Property(0.5)).get());
        m_over->AddSetter(UString("missing"), UString("Opacity"), Ref<Property>(new Property(0.1)).get());
        m_over->AddSetter(UString(), UString("Tag"), Ref<Property>(new Property("over")).get());
        m_common->AddState(UString("Disabled"))
            ->AddSetter(UString("part"), UString("Width"), Ref<Property>(new Property(7.0)).get());
        m_focus = Ref<VisualStateGroup>(new VisualStateGroup(UString("FocusStates")));
        m_focus->AddState(UString("Focused"));
        m_focus->AddState(UString("Unfocused"));
        m_focus->AddState(UString("Disabled"))
            ->AddSetter(UString("part"), UString("Height"), Ref<Property>(new Property(9.0)).get());
        Ref<N::Collection> groups(dynamic_cast<N::Collection*>(N::PropertyType::CreateByName(UString("VisualStateGroups"))));
        ASSERT_TRUE(groups);
        groups->Add(m_common.get());
        groups->Add(m_focus.get());
        m_root->SetValue(UString("VisualStateGroups"), groups.get());
    }
    void TearDown() override
    {
        AnimationTimerImpl::Shutdown();
        AnimationClock::SetTimeSource(nullptr);
    }
    bool Go(const char* name) { return VisualStateManager::GoToState(m_root.get(), UString(name), false); }
    double Number(N::Element* element, const char* name) const
    {
        return Property::ToDouble(element->GetLocalValue(UString(name)));
    }

    Ref<Panel> m_root;
    Ref<Border> m_part;
    Ref<VisualStateGroup> m_common, m_focus;
    VisualState* m_normal = nullptr;
    VisualState* m_over = nullptr;
};

} // namespace

TEST_F(VisualStates, GoingToTheCurrentStateIsTrueAndWritesNothing)
{
    ASSERT_TRUE(Go("PointerOver"));
    EXPECT_EQ(m_common->GetCurrentState(), m_over);
    EXPECT_DOUBLE_EQ(Number(m_part.get(), "Opacity"), 0.5);
    WriteCounter counter;
    m_part->AddListener(UString("Opacity"), &counter);
    EXPECT_TRUE(Go("PointerOver"));
    EXPECT_EQ(counter.writes, 0);
    m_part->RemoveListener(UString("Opacity"), &counter);
}

TEST_F(VisualStates, AnUnknownNameIsFalseAndChangesNothing)
{
    ASSERT_TRUE(Go("Normal"));
    EXPECT_FALSE(Go("Pressed"));
    EXPECT_EQ(m_common->GetCurrentState(), m_normal);
    EXPECT_FALSE(m_focus->GetCurrentState());
    EXPECT_FALSE(VisualStateManager::GoToState(nullptr, UString("Normal"), false));
    Ref<Border> bare(new Border);
    EXPECT_FALSE(VisualStateManager::GoToState(bare.get(), UString("Normal"), false));
}

TEST_F(VisualStates, ANameInTwoGroupsSwitchesBoth)
{
    ASSERT_TRUE(Go("Focused"));
    ASSERT_TRUE(Go("Disabled"));
    EXPECT_EQ(m_common->GetCurrentState(), m_common->FindState(UString("Disabled")));
    EXPECT_EQ(m_focus->GetCurrentState(), m_focus->FindState(UString("Disabled")));
    EXPECT_DOUBLE_EQ(Number(m_part.get(), "Width"), 7.0);
    EXPECT_DOUBLE_EQ(Number(m_part.get(), "Height"), 9.0);
}

TEST_F(VisualStates, LeavingAStateRestoresALocalValueAndRemovesItsOwn)
{
    m_part->SetValue(UString("Opacity"), Ref<Property>(new Property(0.8)).get());
    ASSERT_TRUE(Go("PointerOver"));
    EXPECT_DOUBLE_EQ(Number(m_part.get(), "Opacity"), 0.5);
    EXPECT_EQ(Property::ToString(m_root->GetLocalValue(UString("Tag"))), UString("over"));
    ASSERT_TRUE(Go("Normal"));
    EXPECT_DOUBLE_EQ(Number(m_part.get(), "Opacity"), 0.8); // the earlier local value is back
    EXPECT_FALSE(m_root->GetLocalValue(UString("Tag"))); // the state's own value is removed
}

TEST_F(VisualStates, AValueChangedWhileTheStateHoldsItStays)
{
    m_part->SetValue(UString("Opacity"), Ref<Property>(new Property(0.8)).get());
    ASSERT_TRUE(Go("PointerOver"));
    m_part->SetValue(UString("Opacity"), Ref<Property>(new Property(0.3)).get());
    ASSERT_TRUE(Go("Normal"));
    EXPECT_DOUBLE_EQ(Number(m_part.get(), "Opacity"), 0.3);
    ASSERT_TRUE(Go("PointerOver"));
    ASSERT_TRUE(Go("Normal"));
    EXPECT_DOUBLE_EQ(Number(m_part.get(), "Opacity"), 0.3); // no stale backup came back
}

TEST_F(VisualStates, AStateStoryboardRunsToItsValueOnTheClock)
{
    VisualState* pressed = m_common->AddState(VisualStateNames::Get(VisualStateNames::Pressed));
    pressed->AddAnimation(UString("part"), UString("MinWidth"), Ref<Property>(new Property(30.0)).get(), 300);
    pressed->AddAnimation(UString("part"), UString("MinHeight"), Ref<Property>(new Property(4.0)).get(), 0);
    const uint32_t begun = g_now;
    ASSERT_TRUE(Go("Pressed"));
    EXPECT_TRUE(Storyboard::IsRunning(pressed->GetStoryboard()));
    for (uint32_t ms = 15; ms <= 330; ms += 15) {
        g_now = begun + ms;
        AnimationClock::TickAll();
        if (ms == 15) { // the zero-length animation sets its value as the storyboard's children begin
            EXPECT_DOUBLE_EQ(Property::ToDouble(m_part->GetValue(UString("MinHeight"))), 4.0);
        }
    }
    EXPECT_DOUBLE_EQ(Property::ToDouble(m_part->GetValue(UString("MinWidth"))), 30.0);
    // The storyboard's end stops its children: the key-frame value gives way to the earlier one.
    EXPECT_DOUBLE_EQ(Property::ToDouble(m_part->GetValue(UString("MinHeight"))), 0.0);
    EXPECT_FALSE(Storyboard::IsRunning(pressed->GetStoryboard()));
    // A state without a storyboard of its own still has one.
    EXPECT_TRUE(m_normal->GetStoryboard());
    EXPECT_FALSE(m_normal->GetStoryboard()->GetChildren());
}

TEST_F(VisualStates, TypesAndNamesAreRegistered)
{
    for (const char* name : { "VisualStateGroups", "VisualStateGroup", "VisualState", "VisualTransition",
             "BeginStoryboard" })
        EXPECT_TRUE(Ref<Property>(N::PropertyType::CreateByName(UString(name)))) << name;
    EXPECT_TRUE(N::PropertyType::FindType(UString("VisualStateManager")));
    EXPECT_EQ(VisualStateNames::Get(VisualStateNames::Checked), UString("Checked"));
    EXPECT_EQ(VisualStateNames::Get(VisualStateNames::Collapsed), UString("Collapsed"));
    EXPECT_EQ(&VisualStateNames::Get(VisualStateNames::Normal), &VisualStateNames::Get(VisualStateNames::Normal));
}

namespace {

// A state trigger that records the element it was attached to; "IsActive" is set by the test.
class TestStateTrigger : public StateTriggerBase {
public:
    TestStateTrigger();
    void Attach(N::Element* element) override
    {
        attached = element;
        ++attaches;
    }
    void SetActive(bool active) { SetValue(UString("IsActive"), N::GetBoolean(active)); }
    N::Element* attached = nullptr;
    int attaches = 0;
};

class TestStateTriggerType : public N::ElementTypeImpl {
public:
    TestStateTriggerType() : ElementTypeImpl(UString("VisualStateTestTrigger"), GetStateTriggerBaseType()) { }
};

N::PropertyType* GetTestStateTriggerType()
{
    static N::PropertyType* type = new TestStateTriggerType;
    return type;
}

TestStateTrigger::TestStateTrigger() : StateTriggerBase(GetTestStateTriggerType()) { }

// Gives the state a trigger of its own ("StateTriggers" starts as the shared empty collection).
Ref<TestStateTrigger> AddTrigger(VisualState* state)
{
    auto* list = dynamic_cast<N::Collection*>(state->GetValue(UString("StateTriggers")));
    if (!list || list == N::GetEmptyCollection()) {
        Ref<N::Collection> own(new N::Collection);
        state->SetValue(UString("StateTriggers"), own.get());
        list = own.get();
    }
    Ref<TestStateTrigger> trigger(new TestStateTrigger);
    list->Add(trigger.get());
    return trigger;
}

} // namespace

TEST_F(VisualStates, AttachingHandsTheElementToTheTriggersAndEntersTheFirstActiveState)
{
    Ref<TestStateTrigger> overTrigger = AddTrigger(m_over);
    Ref<TestStateTrigger> normalTrigger = AddTrigger(m_normal);
    overTrigger->SetActive(true);
    normalTrigger->SetActive(true);
    EXPECT_FALSE(m_common->GetCurrentState()); // nothing happens before the group is attached

    VisualStateManager::AttachGroups(m_root.get());
    EXPECT_EQ(m_common->GetAttachedElement(), m_root.get());
    EXPECT_EQ(m_focus->GetAttachedElement(), m_root.get());
    EXPECT_EQ(overTrigger->attached, m_root.get());
    EXPECT_EQ(normalTrigger->attached, m_root.get());
    // States are scanned in order: Normal comes before PointerOver.
    EXPECT_EQ(m_common->GetCurrentState(), m_normal);
    EXPECT_FALSE(m_focus->GetCurrentState()); // a group without triggers enters nothing

    // A trigger that becomes inactive leaves the state in place; the next active one moves it,
    // with the attached element as the root of the setters.
    normalTrigger->SetActive(false);
    EXPECT_EQ(m_common->GetCurrentState(), m_over);
    EXPECT_DOUBLE_EQ(Number(m_part.get(), "Opacity"), 0.5);
    overTrigger->SetActive(false);
    EXPECT_EQ(m_common->GetCurrentState(), m_over);
    EXPECT_FALSE(m_common->EvaluateStateTriggers());

    // Attaching again to the same element does nothing; another element takes the group over.
    m_common->Attach(m_root.get());
    EXPECT_EQ(overTrigger->attaches, 1);
    Ref<Panel> other(new Panel);
    m_common->Attach(other.get());
    EXPECT_EQ(overTrigger->attached, other.get());
    EXPECT_EQ(m_common->GetAttachedElement(), other.get());
    normalTrigger->SetActive(true);
    EXPECT_EQ(m_common->GetCurrentState(), m_normal);
    EXPECT_TRUE(m_common->EvaluateStateTriggers());
}

TEST_F(VisualStates, AGroupThatDiesNoLongerListensToATriggerThatLivesOn)
{
    Ref<TestStateTrigger> trigger;
    {
        Ref<VisualStateGroup> group(new VisualStateGroup(UString("Short")));
        trigger = AddTrigger(group->AddState(UString("On")));
        group->Attach(m_root.get());
    }
    trigger->SetActive(true); // would reach the dead group
    EXPECT_TRUE(Property::ToBool(trigger->GetValue(UString("IsActive"))));
}

TEST_F(VisualStates, TheFirstMeasureAttachesTheGroups)
{
    m_root->MeasureCore(nullptr, Size(100, 100), false);
    EXPECT_EQ(m_common->GetAttachedElement(), m_root.get());
    EXPECT_EQ(m_focus->GetAttachedElement(), m_root.get());
}

TEST_F(VisualStates, ATargetPathIsWrittenFromTheRootWithoutBackup)
{
    m_part->SetValue(UString("Label"), Ref<Property>(new Property("own")).get());
    VisualState* pressed = m_common->AddState(UString("Pressed"));
    // "part.Label" walks from the root to the part by its name; "TargetName" only has to exist.
    pressed->AddSetter(UString("part"), UString(), Ref<Property>(new Property("pressed")).get());
    pressed->AddSetter(UString("missing"), UString(), Ref<Property>(new Property("lost")).get());
    auto* setters = dynamic_cast<N::Collection*>(pressed->GetValue(UString("Setters")));
    ASSERT_TRUE(setters && setters->GetCount() == 2);
    const PropertyPath path(UString("part.Label")), rootPath(UString("Tag"));
    static_cast<N::Element*>(setters->Item(0))->SetValue(UString("Target"), &path);
    static_cast<N::Element*>(setters->Item(1))->SetValue(UString("Target"), &rootPath);

    ASSERT_TRUE(Go("Pressed"));
    EXPECT_EQ(Property::ToString(m_part->GetLocalValue(UString("Label"))), UString("pressed"));
    EXPECT_FALSE(m_root->GetLocalValue(UString("Tag"))); // its TargetName is missing: skipped
    EXPECT_FALSE(static_cast<N::Element*>(setters->Item(0))->GetLocalValue(UString("BackupVal")));
    ASSERT_TRUE(Go("Normal"));
    EXPECT_FALSE(m_part->GetLocalValue(UString("Label"))); // taken back by Null: the own value is gone
}
