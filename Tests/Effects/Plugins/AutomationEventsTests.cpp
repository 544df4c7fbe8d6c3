/*
 * Tests timed events that set a plug-in's properties as the play position moves. Apply takes a
 * time and a target, moves a cursor over the event list, sets what the passed events hold on the
 * plug-in, and the plug-in forwards parameters and bypass to its effect. The test effect writes
 * each call into a log shared with the fixture, which is how the tests see what really arrived.
 * The other tests cover the declared types, reading and writing events as XML, and cloning.
 */
#include "Effects/Plugins/AutomationEvents.h"
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginCollection.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "PluginXml.h"
#include "TestEffects.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace TestEffects;
using namespace PluginXml;
using N::Property;

namespace {

void Set(N::Element* element, const char* name, const Property& value)
{
    element->SetValue(UString(name), &value);
}

// Gives "null" for a missing value, so a cleared property can be compared like any text. The
// returned string is built before the temporary behind c_str() goes away.
std::string Text(const N::Element* element, const char* name)
{
    const Property* value = element->GetValue(UString(name));
    return value ? Property::ToString(value).c_str() : "null";
}

// An event at a time with values given as name/text pairs.
N::Ref<AutomationEvent> Event(int ms, std::vector<std::pair<const char*, const char*>> values)
{
    // The time is set as a Time, but the other values go in as plain text, as they would stand in
    // a session file. They still have to reach the effect as numbers, as in "param 0 0.2".
    N::Ref<AutomationEvent> event(new AutomationEvent);
    Set(event.get(), "EvtTime", Time(ms));
    for (const auto& [name, text] : values)
        Set(event.get(), name, Property(text));
    return event;
}

// Counts every property notification of an element.
class Changes : public N::PropertyListener {
public:
    void OnPropertyChanged(N::Element*, const UString& name, N::Property*) override { names.push_back(name.c_str()); }
    std::vector<std::string> names;
};

// Gives each test a dispatcher of its own and one log, shared by all the effects it makes.
class AutomationTest : public testing::Test {
protected:
    void SetUp() override
    {
        Dispatcher::SetWakeUp([] { });
        Dispatcher::Get();
    }
    void TearDown() override
    {
        // The hook is global, so it is cleared here to keep a factory installed by one test from
        // making effects in the next.
        GetPluginHooks().CreateEffect = nullptr;
        Dispatcher::Destroy();
    }

    // A gain effect with the parameters "Gain" and "Offset", its keys learnt at construction.
    N::Ref<Plugin> MakePlugin()
    {
        // Every plug-in made here writes to the same log without naming itself, so a test with two
        // of them can tell only how many calls arrived, not from which.
        return N::Ref<Plugin>(new Plugin(TestEffect::Create(EffectSpec(), log), uint32_t(EffectSpec().uniqueID), UString()));
    }

    std::shared_ptr<EffectLog> log = std::make_shared<EffectLog>();
};

} // namespace

TEST_F(AutomationTest, TypesAndDeclarations)
{
    N::Ref<Property> event(N::PropertyType::CreateByName(UString("AutomationEvent")));
    ASSERT_NE(dynamic_cast<AutomationEvent*>(event.get()), nullptr);
    const N::PropertyDescriptor* time
        = N::PropertyType::FindPropertyDescriptor(GetAutomationEventType(), UString("EvtTime"));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetPropertyType(), GetTimeType());
    EXPECT_EQ(Property::ToInt(time->GetDefaultValue()), 0);
    // A time read as text becomes a Time.
    auto* element = dynamic_cast<N::Element*>(event.get());
    Set(element, "EvtTime", Property("1:02.500"));
    EXPECT_EQ(element->GetValue(UString("EvtTime"))->GetType(), GetTimeType());
    // One minute and 2.5 seconds are 62500 ms, so the conversion keeps the fraction.
    EXPECT_EQ(Property::ToInt(element->GetValue(UString("EvtTime"))), 62500);

    N::Ref<Property> events(N::PropertyType::CreateByName(UString("AutomationEvents")));
    ASSERT_NE(dynamic_cast<AutomationEvents*>(events.get()), nullptr);
    EXPECT_EQ(dynamic_cast<AutomationEvents*>(events.get())->GetCursor(), AutomationEvents::kNotStarted);

    N::PropertyType* wave = GetWaveTransformType();
    EXPECT_EQ(N::PropertyType::FindType(UString("WaveTransform")), wave);
    EXPECT_EQ(wave->GetBase(), N::GetElementType());
    // The exact flags are compared: transient and nothing else. The last test shows what this
    // means for saving and cloning.
    EXPECT_EQ(wave->GetStoredFlags(), uint32_t(N::PropertyType::kTransient));

    // The plug-in's "Children" defaults to the one empty set of events; "WaveTransform" is
    // declared with its type.
    N::Ref<Plugin> plugin(new Plugin);
    // Order matters here. GetValue answers with the shared default while GetChildren(false) still
    // finds no children of the plug-in's own; GetChildren(true) further down creates them and
    // would spoil both checks.
    EXPECT_EQ(plugin->GetValue(UString("Children")), GetEmptyAutomationEvents());
    EXPECT_EQ(plugin->GetChildren(false), nullptr);
    EXPECT_EQ(plugin->GetPropertyType(UString("WaveTransform")), wave);
    // Children made on demand are events.
    EXPECT_NE(dynamic_cast<AutomationEvents*>(plugin->GetChildren(true)), nullptr);
    // The default is one object shared by all plug-ins without events, so making children on
    // demand must not put anything into it.
    EXPECT_TRUE(GetEmptyAutomationEvents()->IsEmpty());
}

TEST_F(AutomationTest, AppliedForwardBackwardAndBeforeTheFirstEvent)
{
    N::Ref<Plugin> plugin = MakePlugin();
    auto* events = dynamic_cast<AutomationEvents*>(plugin->GetChildren(true));
    ASSERT_NE(events, nullptr);
    events->Add(Event(1000, { { "Gain", "0.2" }, { "EvtLabel", "Verse" } }).get());
    events->Add(Event(2000, { { "Gain", "0.4" } }).get());
    events->Add(Event(3000, { { "Gain", "0.8" }, { "Offset", "0.5" } }).get());
    // A label is set beforehand so that the first step, which lies before any event, has something
    // to clear.
    Set(plugin.get(), "EvtLabel", Property("Before"));
    // Drops whatever setting up the plug-in sent to the effect.
    log->calls.clear();

    using Calls = std::vector<std::string>;
    // Each row starts from the state the previous one left, so rows cannot be reordered or removed
    // alone. The result tells whether the cursor moved, even when no call reaches the effect. The
    // last and next times enclose the position, with 0 and INT_MAX standing in where there is no
    // event on that side.
    const struct {
        int32_t time;
        bool result;
        Calls calls; // what reached the effect
        const char* label;
        int32_t lastTime, nextTime;
    } steps[] = {
        // Before the first event: the label is cleared, nothing else is set.
        { 500, true, {}, "null", 0, 1000 },
        { 1200, true, { "param 0 0.2" }, "Verse", 1000, 2000 },
        { 1500, false, {}, "Verse", 1000, 2000 },
        // Two events at once: the later value of a name wins and is set once.
        { 3500, true, { "param 0 0.8", "param 1 0.5" }, "Verse", 3000, INT_MAX },
        { 4000, false, {}, "Verse", 3000, INT_MAX },
        // Back: the events passed are taken down to the first one earlier than the time.
        { 1500, true, { "param 0 0.2" }, "Verse", 1000, 2000 },
        { 1800, false, {}, "Verse", 1000, 2000 },
        // Back before the first event.
        { 0, true, {}, "null", 0, 1000 },
        { 2500, true, { "param 0 0.4" }, "Verse", 2000, 3000 },
        { 3000, true, { "param 0 0.8" }, "Verse", 3000, INT_MAX }, // the offset is 0.5 already
    };
    // From 1500 to 3500 the events at 2000 and 3000 are passed: Gain 0.4 gives way to 0.8 and is
    // sent once, with Offset 0.5. Going back to 1500 sends Gain 0.2 from the event at 1000 but
    // leaves Offset at 0.5, since that event does not name it. So the final step, at exactly 3000,
    // sends Gain alone. The label stays "Verse" throughout because later events carry none.
    for (const auto& step : steps) {
        log->calls.clear();
        EXPECT_EQ(events->Apply(step.time, plugin.get()), step.result) << step.time;
        EXPECT_EQ(log->calls, step.calls) << step.time;
        EXPECT_EQ(Text(plugin.get(), "EvtLabel"), step.label) << step.time;
        EXPECT_EQ(events->GetLastTime(), step.lastTime) << step.time;
        EXPECT_EQ(events->GetNextTime(), step.nextTime) << step.time;
    }
    // The property on the plug-in follows the automation too, not just the effect.
    EXPECT_EQ(Property::ToDouble(plugin->GetValue(UString("Gain"))), 0.8);
}

TEST_F(AutomationTest, WhatIsNoEventIsPassedOverAndEmptyEventsChangeNothing)
{
    N::Ref<Plugin> plugin = MakePlugin();
    // Creates the empty events first, so that the following GetChildren(false) has something to
    // find.
    plugin->GetChildren(true);
    auto* events = dynamic_cast<AutomationEvents*>(plugin->GetChildren(false));
    ASSERT_NE(events, nullptr);
    Changes changes;
    // The name "*" subscribes to every property, so even a change that never reaches the effect
    // would be noticed.
    plugin->AddListener(UString("*"), &changes);

    // Empty events: false, and the plug-in hears nothing.
    log->calls.clear();
    // Forward, backward, negative and repeated times must all leave an empty list without effect.
    for (int32_t time : { 0, 500, -20, 100000, 0 })
        EXPECT_FALSE(events->Apply(time, plugin.get())) << time;
    EXPECT_EQ(events->GetNextTime(), INT_MAX);
    EXPECT_TRUE(changes.names.empty());
    EXPECT_TRUE(log->calls.empty());

    // A plain element and a list among the events are not read as events.
    N::Ref<AutomationEvents> mixed(new AutomationEvents);
    // It has the same properties as a real event, time 0 and Gain 0.9, and differs only in type.
    // If it were taken for one, the log would show a "param 0" call.
    N::Ref<N::Element> stranger(new N::Element(N::GetElementType()));
    Set(stranger.get(), "EvtTime", Property(0));
    Set(stranger.get(), "Gain", Property(0.9));
    mixed->Add(stranger.get());
    mixed->Add(Event(1000, { { "Offset", "0.25" } }).get());
    N::Ref<N::Collection> list(new N::Collection);
    mixed->Add(list.get());
    // These events do not belong to the plug-in; Apply works on whatever target it is given.
    EXPECT_TRUE(mixed->Apply(5000, plugin.get()));
    EXPECT_EQ(log->calls, std::vector<std::string> { "param 1 0.25" });
    // The list behind the last event does not count as an upcoming one.
    EXPECT_EQ(mixed->GetNextTime(), INT_MAX);
    log->calls.clear();
    // Time 10 is later than the stranger's 0 but earlier than the event at 1000. The cursor
    // therefore has to go back past the stranger to -1, and the call returns true although the
    // effect hears nothing.
    EXPECT_TRUE(mixed->Apply(10, plugin.get()));
    EXPECT_TRUE(log->calls.empty());
    EXPECT_EQ(mixed->GetCursor(), -1);
    // The listener is declared after the plug-in and so destroyed before it; it must be removed
    // while both exist.
    plugin->RemoveListener(UString("*"), &changes);
}

TEST_F(AutomationTest, TheChainAndTheTrackApplyEveryPluginsEvents)
{
    N::Ref<PluginCollection> chain(new PluginCollection);
    N::Ref<Plugin> automated = MakePlugin();
    N::Ref<Plugin> plain = MakePlugin();
    Set(automated.get(), "Id", Property(0));
    Set(plain.get(), "Id", Property(1));
    chain->Add(automated.get());
    chain->Add(plain.get());
    // Without events of its own a plug-in is not asked.
    EXPECT_FALSE(chain->ApplyAutomation(1000));

    // Bypass is automated like any other property but arrives at the effect as a bypass call, not
    // a parameter.
    automated->GetChildren(true)->Add(Event(1000, { { "Bypass", "true" } }).get());
    log->calls.clear();
    // One changed plug-in is enough for the chain to return true. The single log entry shows that
    // the other one was left alone.
    EXPECT_TRUE(chain->ApplyAutomation(1500));
    EXPECT_EQ(log->calls, std::vector<std::string> { "bypass 1" });
    EXPECT_TRUE(automated->IsBypassed());
    // Applying automation must not create an event list on a plug-in that has none.
    EXPECT_EQ(plain->GetChildren(false), nullptr);
    // At 1600 the event at 1000 is still the current one, so nothing changes and the chain returns
    // false.
    EXPECT_FALSE(chain->ApplyAutomation(1600));
}

TEST_F(AutomationTest, EventsAreReadAndWrittenWithTheirPlugin)
{
    // A plug-in's events around its state text, as a session file may give them.
    N::Ref<Plugin> source(new Plugin);
    // The state text is taken from a plug-in that holds these bytes, so the test does not depend
    // on how they are encoded.
    const std::vector<uint8_t> bytes { 9, 8, 7, 6, 5 };
    source->SetStateData(bytes.data(), bytes.size());
    const std::string state = Text(source.get(), "cdata");
    const std::string stored = "<Track><Plugins><Plugin Id=\"0\" Name=\"Test Gain\" UID=\"tgan\" Gain=\"0.5\">"
                               "<AutomationEvent EvtTime=\"0:01\" Gain=\"0.25\" EvtLabel=\"Intro\"/>"
                               "<![CDATA["
        + state
        + "]]>"
          "<AutomationEvent EvtTime=\"0:03\" Gain=\"0.75\"/>"
          "</Plugin></Plugins></Track>";
    for (bool lenient : { false, true }) {
        N::Ref<PluginCollection> loaded = Load(stored, lenient);
        ASSERT_TRUE(loaded);
        auto* plugin = dynamic_cast<Plugin*>(loaded->Item(0));
        ASSERT_NE(plugin, nullptr);
        auto* events = dynamic_cast<AutomationEvents*>(plugin->GetChildren(false));
        ASSERT_NE(events, nullptr) << lenient;
        // The state text between the two events is not counted as a child.
        ASSERT_EQ(events->GetCount(), 2u);
        auto* first = dynamic_cast<AutomationEvent*>(events->Item(0));
        auto* second = dynamic_cast<AutomationEvent*>(events->Item(1));
        ASSERT_TRUE(first && second);
        // Times in the file are minutes and seconds, so "0:01" becomes 1000 ms.
        EXPECT_EQ(Property::ToInt(first->GetValue(UString("EvtTime"))), 1000);
        EXPECT_EQ(Property::ToInt(second->GetValue(UString("EvtTime"))), 3000);
        EXPECT_EQ(Text(plugin, "cdata"), state);
        EXPECT_EQ(plugin->GetStateData(), bytes);

        // Written back: the events as they were, with the state text after them.
        const std::string saved = Save(loaded.get());
        // Saving, loading and saving again must give the same document, so repeated saves do not
        // drift.
        EXPECT_EQ(Canonical(saved), Canonical(Save(Load(saved, lenient).get())));
        // The same document with the state text moved from between the events to behind them,
        // which is where saving puts it.
        const std::string reordered = "<Track><Plugins><Plugin Id=\"0\" Name=\"Test Gain\" UID=\"tgan\" Gain=\"0.5\">"
                                      "<AutomationEvent EvtTime=\"0:01\" Gain=\"0.25\" EvtLabel=\"Intro\"/>"
                                      "<AutomationEvent EvtTime=\"0:03\" Gain=\"0.75\"/><![CDATA["
            + state + "]]></Plugin></Plugins></Track>";
        EXPECT_EQ(Canonical(saved), Canonical(reordered)) << saved;

        // A copy of the plug-in carries copies of the events, not yet applied.
        N::Ref<N::Element> copy(N::Element::Clone(plugin));
        auto* copied = dynamic_cast<AutomationEvents*>(copy->GetChildren(false));
        ASSERT_NE(copied, nullptr);
        // The copy must own a separate list, or moving one plug-in's cursor would move the
        // other's.
        EXPECT_NE(copied, events);
        EXPECT_EQ(copied->GetCount(), 2u);
        EXPECT_NE(dynamic_cast<AutomationEvent*>(copied->Item(0)), nullptr);

        // Instantiated, the chain applies the events to the effect.
        static std::shared_ptr<EffectLog> s_log;
        // The factory lambda captures nothing and reaches the log through a static. It is assigned
        // on each pass because a static's initializer runs only once and the end of the loop
        // resets it.
        s_log = log;
        // Makes an effect for the UID "tgan" given in the XML and returns null for any other.
        GetPluginHooks().CreateEffect = [](const UString&, uint32_t& uid) -> AEffect* {
            return uid == uint32_t(VstFourCC('t', 'g', 'a', 'n')) ? TestEffect::Create(EffectSpec(), s_log) : nullptr;
        };
        ASSERT_TRUE(loaded->InstantiateAll());
        // Instantiating may already have sent values to the effect; only the calls made by
        // automation are of interest below.
        log->calls.clear();
        EXPECT_TRUE(loaded->ApplyAutomation(1500));
        EXPECT_EQ(log->calls, std::vector<std::string> { "param 0 0.25" });
        EXPECT_EQ(Text(plugin, "EvtLabel"), "Intro");
        // Time 2000 is still between the events at 1000 and 3000, so there is nothing new to set.
        EXPECT_FALSE(loaded->ApplyAutomation(2000));
        // An event takes effect at exactly its own time.
        EXPECT_TRUE(loaded->ApplyAutomation(3000));
        EXPECT_EQ(Property::ToDouble(plugin->GetValue(UString("Gain"))), 0.75);
        // Lets go of the chain before the log. The plugin, events, first and second pointers lead
        // into the chain and must not be used after this.
        loaded.Reset();
        // Otherwise the static would keep this test's log alive after the fixture is gone.
        s_log.reset();
    }
}

TEST_F(AutomationTest, AWaveTransformIsNeitherWrittenNorCopied)
{
    N::Ref<PluginCollection> chain(new PluginCollection);
    N::Ref<Plugin> plugin(new Plugin);
    Set(plugin.get(), "Id", Property(0));
    Set(plugin.get(), "Name", Property("Test Gain"));
    chain->Add(plugin.get());
    // Saved before the transform is set, as the text that the later save has to match.
    const std::string before = Save(chain.get());

    N::Ref<N::Element> transform(new N::Element(GetWaveTransformType()));
    Set(plugin.get(), "WaveTransform", *transform);
    // The plug-in holds the very object it was given. This also proves that the property is really
    // set, without which the checks below would pass for nothing.
    EXPECT_EQ(plugin->GetLocalValue(UString("WaveTransform")), transform.get());
    EXPECT_EQ(Save(chain.get()), before);

    N::Ref<N::Element> copy(N::Element::Clone(plugin.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetLocalValue(UString("WaveTransform")), nullptr);
    // An ordinary property does come across, so the missing transform is not just the sign of an
    // empty copy.
    EXPECT_EQ(Text(copy.get(), "Name"), "Test Gain");
    // The caller owns the iterator, hence the unique_ptr.
    std::unique_ptr<N::Element::PropertyIterator> properties(plugin->GetProperties());
    UString name;
    // Walking the properties passes over the transform as well, although GetLocalValue still finds
    // it by name.
    for (properties->First(name); !properties->AtEnd(); properties->Next(name))
        EXPECT_NE(std::string(name.c_str()), "WaveTransform");
}
