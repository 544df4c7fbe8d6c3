#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Styles/Setter.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/Control.h"
#include "UI/Controls/Templates/ControlTemplate.h"
#include "UI/Controls/Triggers/Trigger.h"
#include "UI/Controls/Triggers/TriggerAction.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Grid.h"
#include "UI/Visuals/Layout/StackPanel.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

using N::Property;
using N::Ref;

namespace {

const UString kBackground("Background");
const UString kIsMouseOver("IsMouseOver");
const UString kTag("Tag");

Ref<SolidColorBrush> MakeBrush(uint8_t red, uint8_t green, uint8_t blue)
{
    return Ref<SolidColorBrush>(new SolidColorBrush(red, green, blue, 255));
}

// A trigger on "IsMouseOver" True that sets the background.
Ref<Trigger> HoverTrigger(Property* background)
{
    Ref<Trigger> trigger(new Trigger(kIsMouseOver, N::GetTrue()));
    trigger->AddSetter(kBackground, background);
    return trigger;
}

Ref<Style> StyleWith(std::initializer_list<N::Element*> triggers)
{
    Ref<Style> style(new Style);
    Ref<N::Collection> items(new N::Collection(N::GetCollectionType()));
    for (N::Element* trigger : triggers)
        items->Add(trigger);
    style->SetValue(UString("Triggers"), items.get());
    return style;
}

void Hover(Control* control, bool over) { control->SetValue(kIsMouseOver, over ? N::GetTrue() : N::GetFalse()); }

void SetText(N::Element* element, const UString& name, const char* text)
{
    const Property value(text);
    element->SetValue(name, &value);
}

// An action that notes the elements it ran for.
class NotingAction : public TriggerAction {
public:
    NotingAction() : TriggerAction(nullptr) { }
    void Invoke(N::Element* element) override { seen.push_back(element); }
    std::vector<N::Element*> seen;
};

} // namespace

TEST(Trigger, TypesAreRegisteredAsInTheTable)
{
    const struct {
        const char* name;
        const char* base;
        bool creates;
    } cases[] = {
        { "TriggerBase", "Element", false }, { "Trigger", "TriggerBase", true },
        { "DataTrigger", "TriggerBase", true }, { "EventTrigger", "TriggerBase", true },
        { "TriggerAction", "Element", false }, { "StateTriggerBase", "Element", false },
    };
    for (const auto& c : cases) {
        N::PropertyType* type = N::PropertyType::FindType(UString(c.name));
        ASSERT_TRUE(type) << c.name;
        EXPECT_EQ(N::PropertyType::GetName(type->GetBase()), c.base) << c.name;
        Ref<Property> made(N::PropertyType::CreateByName(UString(c.name)));
        EXPECT_EQ(bool(made), c.creates) << c.name;
        if (made) {
            EXPECT_EQ(made->GetType(), type) << c.name;
        }
    }
    EXPECT_TRUE(dynamic_cast<DataTrigger*>(Ref<Property>(N::PropertyType::CreateByName(UString("DataTrigger"))).get()));
}

TEST(Trigger, LeavingPutsBackTheValueFromBeforeEntering)
{
    Ref<SolidColorBrush> red = MakeBrush(255, 0, 0), green = MakeBrush(0, 255, 0), blue = MakeBrush(0, 0, 255);
    Ref<Trigger> trigger = HoverTrigger(red.get());

    // A local value comes back.
    Ref<Border> local(new Border);
    local->SetValue(kBackground, green.get());
    EXPECT_TRUE(trigger->Enter(local.get(), false));
    EXPECT_EQ(local->GetValue(kBackground), red.get());
    EXPECT_TRUE(trigger->Exit(local.get(), false));
    EXPECT_EQ(local->GetLocalValue(nullptr, kBackground), green.get());

    // Without a local value the style's value shows again.
    Ref<Border> styled(new Border);
    Ref<Style> style(new Style);
    style->AddSetter(kBackground, blue.get());
    styled->SetStyle(style.get());
    trigger->Enter(styled.get(), false);
    EXPECT_EQ(styled->GetValue(kBackground), red.get());
    EXPECT_TRUE(trigger->Exit(styled.get(), false));
    EXPECT_EQ(styled->GetLocalValue(nullptr, kBackground), nullptr);
    EXPECT_EQ(styled->GetValue(kBackground), blue.get());

    // A value set meanwhile stays, and nothing is reported restored.
    Ref<Border> changed(new Border);
    changed->SetValue(kBackground, green.get());
    trigger->Enter(changed.get(), false);
    changed->SetValue(kBackground, blue.get());
    EXPECT_FALSE(trigger->Exit(changed.get(), false));
    EXPECT_EQ(changed->GetValue(kBackground), blue.get());

    // Entered again without leaving, the first backup stays.
    Ref<Border> twice(new Border);
    twice->SetValue(kBackground, green.get());
    for (int i = 0; i < 3; ++i)
        trigger->Enter(twice.get(), false);
    EXPECT_TRUE(trigger->Exit(twice.get(), false));
    EXPECT_EQ(twice->GetValue(kBackground), green.get());

    // A local value at the first entering but none at a later one: the first comes back.
    trigger->Enter(twice.get(), false);
    trigger->Exit(twice.get(), false);
    twice->SetValue(kBackground, N::GetNull());
    trigger->Enter(twice.get(), false);
    trigger->Exit(twice.get(), false);
    EXPECT_EQ(twice->GetValue(kBackground), green.get());
}

TEST(Trigger, BackupsAreKeptPerElementAndProperty)
{
    Ref<SolidColorBrush> red = MakeBrush(255, 0, 0);
    Ref<Trigger> trigger = HoverTrigger(red.get());
    Ref<Border> one(new Border), two(new Border);
    EXPECT_EQ(trigger->FindBackup(one.get(), kBackground, false), nullptr);
    PropertyValue* record = trigger->FindBackup(one.get(), kBackground, true);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value, nullptr);
    EXPECT_EQ(trigger->FindBackup(one.get(), kBackground, true), record);
    EXPECT_EQ(trigger->FindBackup(one.get(), kBackground, false), record);
    EXPECT_NE(trigger->FindBackup(two.get(), kBackground, true), record);
    EXPECT_NE(trigger->FindBackup(one.get(), kTag, true), record);

    // A record outlives its element but is not taken for another element at the same address.
    Ref<Border> gone(new Border);
    gone->SetValue(kBackground, MakeBrush(0, 255, 0).get());
    trigger->Enter(gone.get(), false);
    N::Element* address = gone.get();
    ASSERT_TRUE(trigger->FindBackup(address, kBackground, false));
    gone.Reset();
    EXPECT_EQ(trigger->FindBackup(address, kBackground, false), nullptr);
}

TEST(Trigger, SettersReachNamedTemplatePartsAndActionsRunWhenAsked)
{
    Ref<SolidColorBrush> red = MakeBrush(255, 0, 0);
    Ref<ControlTemplate> tmpl(new ControlTemplate);
    Ref<Grid> grid(new Grid);
    Ref<Border> chrome(new Border);
    SetText(chrome.get(), N::Names::xName(), "chrome");
    grid->GetChildren(true)->Add(chrome.get());
    tmpl->SetValue(UString("VisualTreeRootNode"), grid.get());
    Ref<Control> control(new Control);
    control->SetValue(UString("Template"), tmpl.get());
    ASSERT_TRUE(control->ApplyTemplate());
    N::Element* part = control->GetTemplateChild(UString("chrome"));
    ASSERT_TRUE(part);

    Ref<Trigger> trigger(new Trigger(kIsMouseOver, N::GetTrue()));
    Ref<Setter> named(new Setter(UString("chrome"), kBackground, red.get()));
    Ref<Setter> missing(new Setter(UString("nowhere"), kBackground, red.get()));
    trigger->GetChildren(true)->Add(missing.get());
    trigger->GetChildren(true)->Add(named.get());
    Ref<NotingAction> onEnter(new NotingAction), onExit(new NotingAction);
    for (auto [name, action] : { std::pair<const char*, NotingAction*>("EnterActions", onEnter.get()),
             { "ExitActions", onExit.get() } }) {
        Ref<N::Collection> actions(new N::Collection(N::GetCollectionType()));
        actions->Add(action);
        trigger->SetValue(UString(name), actions.get());
    }

    trigger->Enter(control.get(), false);
    EXPECT_EQ(part->GetValue(kBackground), red.get());
    EXPECT_EQ(control->GetLocalValue(nullptr, kBackground), nullptr);
    EXPECT_TRUE(onEnter->seen.empty());
    trigger->Enter(control.get(), true);
    EXPECT_EQ(onEnter->seen, std::vector<N::Element*> { control.get() });
    EXPECT_TRUE(trigger->Exit(control.get(), true));
    EXPECT_EQ(part->GetLocalValue(nullptr, kBackground), nullptr);
    EXPECT_EQ(onExit->seen, std::vector<N::Element*> { control.get() });
    // Actions run even when nothing was restored.
    EXPECT_FALSE(trigger->Exit(control.get(), true));
    EXPECT_EQ(onExit->seen.size(), 2u);
}

TEST(Trigger, ToggledThroughTheStyleTheOriginalValueComesBack)
{
    Ref<SolidColorBrush> red = MakeBrush(255, 0, 0), green = MakeBrush(0, 255, 0), blue = MakeBrush(0, 0, 255);
    Ref<Trigger> trigger = HoverTrigger(red.get());
    Ref<Style> style = StyleWith({ trigger.get() });
    style->AddSetter(kBackground, blue.get());

    Ref<Control> local(new Control), plain(new Control);
    local->SetValue(kBackground, green.get());
    local->SetStyle(style.get());
    plain->SetStyle(style.get());
    for (int round = 0; round < 20; ++round) {
        Hover(local.get(), true);
        Hover(plain.get(), true);
        ASSERT_EQ(local->GetValue(kBackground), red.get()) << round;
        ASSERT_EQ(plain->GetValue(kBackground), red.get()) << round;
        Hover(local.get(), false);
        Hover(plain.get(), false);
        ASSERT_EQ(local->GetValue(kBackground), green.get()) << round;
        ASSERT_EQ(plain->GetValue(kBackground), blue.get()) << round;
    }
    // Applying the style while the pointer is over the element enters the trigger.
    Ref<Control> late(new Control);
    Hover(late.get(), true);
    late->SetStyle(style.get());
    EXPECT_EQ(late->GetValue(kBackground), red.get());
}

TEST(Trigger, OfTwoTriggersOnAPropertyTheOneForTheNewValueIsInForce)
{
    Ref<SolidColorBrush> red = MakeBrush(255, 0, 0), blue = MakeBrush(0, 0, 255);
    const struct {
        const char* property; // "Opacity" has framework metadata; "Mode" is only listened to
        const char* first;
        const char* second;
        Property* shownAtSecond;
    } cases[] = {
        { "Opacity", "0.5", "0.25", blue.get() },
        // On the listener path only the first trigger on the name reacts: it leaves, and the
        // second is not entered.
        { "Mode", "A", "B", SolidColorBrush::GetTransparent() },
    };
    for (const auto& c : cases) {
        const UString name(c.property);
        Ref<Property> first(c.property == std::string("Opacity") ? new Property(0.5) : new Property(c.first));
        Ref<Property> second(c.property == std::string("Opacity") ? new Property(0.25) : new Property(c.second));
        Ref<Trigger> one(new Trigger(name, first.get())), two(new Trigger(name, second.get()));
        one->AddSetter(kBackground, red.get());
        two->AddSetter(kBackground, blue.get());
        Ref<Control> control(new Control);
        control->SetStyle(StyleWith({ one.get(), two.get() }).get());
        control->SetValue(name, first.get());
        EXPECT_EQ(control->GetValue(kBackground), red.get()) << c.property;
        control->SetValue(name, second.get());
        EXPECT_EQ(control->GetValue(kBackground), c.shownAtSecond) << c.property;
    }
}

TEST(Trigger, InvokeTriggersEntersEveryMatchingTriggerAndTheBasedOnChain)
{
    Ref<Trigger> own(new Trigger(kIsMouseOver, N::GetTrue())), again(new Trigger(kIsMouseOver, N::GetTrue()));
    Ref<Trigger> base(new Trigger(kIsMouseOver, N::GetTrue())), valueless(new Trigger);
    SetText(valueless.get(), UString("Property"), "IsMouseOver");
    Ref<NotingAction> ownAction(new NotingAction), againAction(new NotingAction), baseAction(new NotingAction);
    for (auto [trigger, action] : { std::pair<Trigger*, NotingAction*>(own.get(), ownAction.get()),
             { again.get(), againAction.get() }, { base.get(), baseAction.get() } }) {
        Ref<N::Collection> actions(new N::Collection(N::GetCollectionType()));
        actions->Add(action);
        trigger->SetValue(UString("EnterActions"), actions.get());
    }
    Ref<Style> baseStyle = StyleWith({ base.get() });
    Ref<Style> style = StyleWith({ valueless.get(), own.get(), again.get() });
    style->SetValue(UString("BasedOn"), baseStyle.get());
    Ref<Control> control(new Control);
    EXPECT_TRUE(style->InvokeTriggers(control.get(), kIsMouseOver, N::GetTrue()));
    EXPECT_EQ(ownAction->seen.size(), 1u);
    EXPECT_EQ(againAction->seen.size(), 1u);
    EXPECT_EQ(baseAction->seen.size(), 1u);
    EXPECT_FALSE(style->InvokeTriggers(control.get(), kIsMouseOver, N::GetFalse()));
    EXPECT_FALSE(style->InvokeTriggers(control.get(), kIsMouseOver, nullptr));
    EXPECT_FALSE(style->InvokeTriggers(control.get(), kTag, N::GetTrue()));
    EXPECT_EQ(ownAction->seen.size(), 1u);
}

TEST(Trigger, TheDefaultStyleRunsOnlyWhenTheExplicitStyleEnteredNothing)
{
    Ref<SolidColorBrush> red = MakeBrush(255, 0, 0), blue = MakeBrush(0, 0, 255);
    Ref<Style> fallback = StyleWith({ HoverTrigger(blue.get()).get() });
    Ref<Control> control(new Control);
    control->SetDefaultStyle(fallback.get());
    Hover(control.get(), true);
    EXPECT_EQ(control->GetValue(kBackground), blue.get());
    Hover(control.get(), false);

    Ref<Style> own = StyleWith({ HoverTrigger(red.get()).get() });
    control->SetStyle(own.get());
    Hover(control.get(), true);
    EXPECT_EQ(control->GetValue(kBackground), red.get());
    Hover(control.get(), false);
    control->SetStyle(nullptr);
}

// A control with a template, whose explicit style holds the trigger.
Ref<Control> TemplatedControl(N::Element* trigger)
{
    Ref<ControlTemplate> tmpl(new ControlTemplate);
    tmpl->SetValue(UString("VisualTreeRootNode"), Ref<Border>(new Border).get());
    Ref<Control> control(new Control);
    control->SetValue(UString("Template"), tmpl.get());
    control->SetStyle(StyleWith({ trigger }).get());
    return control;
}

TEST(Trigger, DataTriggersCompareTheDataContextWhenTheTemplateIsApplied)
{
    Ref<SolidColorBrush> red = MakeBrush(255, 0, 0);
    Ref<Border> declaring(new Border);
    Ref<Property> on(new Property("on"));
    // Data contexts: a Border, a StackPanel, or a Border whose "Tag" is "on".
    enum Context { kBorder, kStackPanel, kTagged };
    const struct {
        const char* binding;
        Property* value;
        Context context;
        bool enters;
    } cases[] = {
        { "ObjectType", GetBorderType(), kBorder, true },
        { "ObjectType", GetBorderType(), kStackPanel, false },
        // Exactly the type: a derived type does not count.
        { "ObjectType", GetPanelType(), kStackPanel, false },
        { "Tag", on.get(), kTagged, true },
        { "Tag", on.get(), kBorder, false },
        // An empty binding or an absent value skips the trigger.
        { "", GetBorderType(), kBorder, false },
        { "ObjectType", nullptr, kBorder, false },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        Ref<FrameworkElement> context;
        if (c.context == kStackPanel)
            context.Reset(new StackPanel);
        else
            context.Reset(new Border);
        if (c.context == kTagged)
            context->SetValue(kTag, on.get());
        Ref<DataTrigger> trigger(new DataTrigger);
        SetText(trigger.get(), UString("Binding"), c.binding);
        if (c.value)
            trigger->SetValue(N::Names::Value(), c.value);
        trigger->AddSetter(kBackground, red.get());
        Ref<NotingAction> action(new NotingAction);
        Ref<N::Collection> actions(new N::Collection(N::GetCollectionType()));
        actions->Add(action.get());
        trigger->SetValue(UString("EnterActions"), actions.get());

        Ref<Control> control = TemplatedControl(trigger.get());
        control->SetDataContext(context.get());
        EXPECT_EQ(control->GetValue(kBackground), SolidColorBrush::GetTransparent()) << i;
        ASSERT_TRUE(control->ApplyTemplate()) << i;
        EXPECT_EQ(control->GetValue(kBackground) == red.get(), c.enters) << i;
        EXPECT_EQ(action->seen.size(), c.enters ? 1u : 0u) << i;

        // Not evaluated again when the data context changes afterwards.
        Ref<Border> other(new Border);
        Ref<Grid> grid(new Grid);
        control->SetDataContext(c.enters ? static_cast<N::Element*>(grid.get()) : other.get());
        control->ApplyTemplate();
        EXPECT_EQ(control->GetValue(kBackground) == red.get(), c.enters) << i;
        EXPECT_EQ(action->seen.size(), c.enters ? 1u : 0u) << i;
    }

    // Without a data context the data triggers do not run.
    Ref<DataTrigger> trigger(new DataTrigger);
    SetText(trigger.get(), UString("Binding"), "ObjectType");
    trigger->SetValue(N::Names::Value(), N::GetElementType());
    trigger->AddSetter(kBackground, red.get());
    Ref<Control> control = TemplatedControl(trigger.get());
    ASSERT_TRUE(control->ApplyTemplate());
    EXPECT_EQ(control->GetValue(kBackground), SolidColorBrush::GetTransparent());
}

TEST(Trigger, EventTriggersAndDataTriggersTakeNoPartInPropertyTriggering)
{
    Ref<SolidColorBrush> red = MakeBrush(255, 0, 0);
    Ref<EventTrigger> event(N::TakeAs<EventTrigger>(N::PropertyType::CreateByName(UString("EventTrigger"))));
    ASSERT_TRUE(event);
    SetText(event.get(), UString("Property"), "IsMouseOver");
    event->SetValue(N::Names::Value(), N::GetTrue());
    Ref<Setter> setter(new Setter(kBackground, red.get()));
    event->GetChildren(true)->Add(setter.get());
    Ref<DataTrigger> data(new DataTrigger);
    SetText(data.get(), UString("Property"), "IsMouseOver");
    SetText(data.get(), UString("Binding"), "ObjectType");
    data->SetValue(N::Names::Value(), GetControlType());
    data->AddSetter(kBackground, red.get());

    Ref<Style> style = StyleWith({ event.get(), data.get() });
    Ref<Control> control(new Control);
    Hover(control.get(), true);
    control->SetStyle(style.get());
    Hover(control.get(), false);
    Hover(control.get(), true);
    EXPECT_FALSE(style->InvokeTriggers(control.get(), kIsMouseOver, N::GetTrue()));
    EXPECT_EQ(control->GetLocalValue(nullptr, kBackground), nullptr);
    // The data trigger enters only on its own path.
    EXPECT_TRUE(style->ApplyDataTriggers(control.get(), Ref<Control>(new Control).get()));
    EXPECT_EQ(control->GetValue(kBackground), red.get());
}

TEST(Trigger, AReplacedStyleStopsReactingAndTheNewOneReacts)
{
    Ref<SolidColorBrush> red = MakeBrush(255, 0, 0), blue = MakeBrush(0, 0, 255);
    // The template's triggers go to a new style that the control alone holds.
    Ref<N::Collection> triggers(new N::Collection(N::GetCollectionType()));
    triggers->Add(HoverTrigger(red.get()).get());
    Ref<ControlTemplate> tmpl(new ControlTemplate);
    tmpl->SetValue(UString("VisualTreeRootNode"), Ref<Border>(new Border).get());
    tmpl->SetValue(UString("Triggers"), triggers.get());
    Ref<Control> control(new Control);
    control->SetValue(UString("Template"), tmpl.get());
    ASSERT_TRUE(control->ApplyTemplate());
    ASSERT_TRUE(control->GetStyle());
    Hover(control.get(), true);
    EXPECT_EQ(control->GetValue(kBackground), red.get());
    Hover(control.get(), false);

    // Replaced, the template's style is freed; changes reach only the new style.
    Ref<Style> next = StyleWith({ HoverTrigger(blue.get()).get() });
    control->SetStyle(next.get());
    for (bool over : { true, false, true }) {
        Hover(control.get(), over);
        EXPECT_EQ(control->GetValue(kBackground), over ? blue.get() : SolidColorBrush::GetTransparent());
    }
    Hover(control.get(), false);

    // A replaced style that lives on does not react on either path.
    Ref<Trigger> tagging(new Trigger(kIsMouseOver, N::GetTrue()));
    Ref<Property> tag(new Property("old"));
    tagging->AddSetter(kTag, tag.get());
    Ref<Style> old = StyleWith({ tagging.get() });
    control->SetStyle(old.get());
    control->SetStyle(next.get());
    Hover(control.get(), true);
    EXPECT_EQ(control->GetLocalValue(nullptr, kTag), nullptr);
    EXPECT_EQ(control->GetValue(kBackground), blue.get());
    Hover(control.get(), false);
    control->SetStyle(nullptr);
    Hover(control.get(), true);
    EXPECT_EQ(control->GetValue(kBackground), SolidColorBrush::GetTransparent());
}

TEST(Trigger, AStyleStillAppliedKeepsListening)
{
    // "Mode" has no metadata, so only the styles' listeners see its changes.
    const UString mode("Mode");
    Ref<Property> on(new Property("on")), tag(new Property("seen"));
    Ref<Trigger> trigger(new Trigger(mode, on.get()));
    trigger->AddSetter(kTag, tag.get());
    Ref<Style> fallback = StyleWith({ trigger.get() });
    Ref<Style> derived = StyleWith({});
    derived->SetValue(UString("BasedOn"), fallback.get());

    Ref<Control> control(new Control);
    control->SetDefaultStyle(fallback.get());
    control->SetStyle(derived.get());
    control->SetStyle(Ref<Style>(new Style).get()); // the default style is still applied
    control->SetValue(mode, on.get());
    EXPECT_EQ(Property::ToString(control->GetValue(kTag)), "seen");
    control->SetValue(mode, N::GetNull());
    EXPECT_EQ(control->GetLocalValue(nullptr, kTag), nullptr);

    // Dropped by an explicit style that overrides it, the default style stops listening.
    Ref<Style> overriding(new Style);
    overriding->AddSetter(UString("OverridesDefaultStyle"), N::GetTrue());
    control->SetStyle(overriding.get());
    EXPECT_EQ(control->GetDefaultStyle(), nullptr);
    control->SetValue(mode, on.get());
    EXPECT_EQ(control->GetLocalValue(nullptr, kTag), nullptr);
}
