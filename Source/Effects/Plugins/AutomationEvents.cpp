/*
 * Registers the automation element types and replays a plug-in's events as the play position
 * moves. Apply keeps a cursor and the times on either side of it, so that most calls between two
 * events can end at once. When the position leaves that span, it walks forward or backward,
 * gathers one value per property name and only then sets them on the plug-in.
 */
#include "Effects/Plugins/AutomationEvents.h"

#include "Effects/Plugins/Plugin.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "ObjectModel/Values/PropertyDescriptor.h"

#include <memory>
#include <utility>
#include <vector>

using N::Property;

namespace {

class AutomationEventTypeImpl : public N::ElementTypeImpl {
public:
    AutomationEventTypeImpl()
        : ElementTypeImpl(UString("AutomationEvent"), N::GetElementType())
    {
    }
    Property* CreateInstance() const override { return new AutomationEvent; }
};

class AutomationEventsTypeImpl : public N::CollectionTypeImpl {
public:
    AutomationEventsTypeImpl()
        : CollectionTypeImpl(UString("AutomationEvents"), N::GetCollectionType())
    {
    }
    Property* CreateInstance() const override { return new AutomationEvents; }
    UString GetClassName() const override { return UString("AutomationEvents"); }
    // A plain collection stored as a plug-in's "Children" (the reader makes one for the first
    // child element) becomes events with the same items.
    Property* Convert(Property* value) const override
    {
        // Anything but a collection gives null and keeps its reference. A converted collection is
        // consumed: it is released once its properties and items have been taken over.
        auto* plain = dynamic_cast<N::Collection*>(value);
        if (!plain)
            return nullptr;
        auto* events = new AutomationEvents;
        N::Element::CopyProperties(events, plain, false);
        events->AddRange(plain);
        value->Release();
        return events;
    }
};

class WaveTransformType : public N::PropertyType {
public:
    WaveTransformType()
        : PropertyType(UString("WaveTransform"), N::GetElementType())
    {
        SetFlags(kTransient);
    }
};

const UString& EvtTimeName()
{
    // Built on first use, so the name is ready even for code that runs during static
    // initialisation.
    static const UString name("EvtTime");
    return name;
}

const UString& EvtLabelName()
{
    static const UString name("EvtLabel");
    return name;
}

} // namespace

N::PropertyType* GetAutomationEventType()
{
    static N::PropertyType* type = new AutomationEventTypeImpl;
    return type;
}

N::PropertyType* GetAutomationEventsType()
{
    static N::PropertyType* type = new AutomationEventsTypeImpl;
    return type;
}

AutomationEvents* GetEmptyAutomationEvents()
{
    static AutomationEvents* empty = new AutomationEvents;
    return empty;
}

N::PropertyType* GetWaveTransformType()
{
    static N::PropertyType* type = new WaveTransformType;
    return type;
}

namespace {
// Evaluated for its side effects: the comma operator runs the calls from left to right during
// static initialisation.
const bool s_automationTypesRegistered
    = (GetAutomationEventType(), GetAutomationEventsType(), GetWaveTransformType(), GetEmptyAutomationEvents(), true);
}

AutomationEvent::AutomationEvent()
    : Element(GetAutomationEventType())
{
    static const bool declared = [] {
        const Time zero(0);
        new N::PropertyDescriptor(GetAutomationEventType(), "EvtTime", &zero);
        return true;
    }();
    (void)declared;
}

AutomationEvents::AutomationEvents()
    : Collection(GetAutomationEventsType())
{
}

bool AutomationEvents::Apply(int32_t time, Plugin* plugin)
{
    const int32_t lastTime = m_lastTime;
    // With the last event at 1000 and the next at 5000, a call for 3000 ends here. The initial
    // next time of -1 lets the first application through.
    if (lastTime < time && m_nextTime > time)
        return false;
    if (m_cursor == kNotStarted) {
        if (IsEmpty()) {
            m_nextTime = INT32_MAX;
            return false;
        }
        // -1 stands before the first event, so the first forward step lands on index 0.
        m_cursor = -1;
    }
    const bool forward = lastTime <= time;
    // Going back, the last event taken lies ahead again. With events at 1000, 2000 and 3000, the
    // cursor on the third and a call for 1500, the next time becomes 3000, then 2000; the event at
    // 1000 ends the walk with the cursor on index 0.
    if (!forward)
        m_nextTime = lastTime;

    // The values to set, in the order of their first occurrence, each with the latest value taken.
    std::vector<std::pair<UString, N::Ref<Property>>> values;
    bool reset = false;
    const int32_t count = int32_t(GetCount());
    for (;;) {
        m_cursor += forward ? 1 : -1;
        if (m_cursor < 0) {
            reset = true;
            break;
        }
        if (m_cursor >= count) {
            // The cursor rests on the last item, so a later backward walk starts with the one
            // before it. INT32_MAX says that no event lies ahead.
            m_cursor = count - 1;
            m_nextTime = INT32_MAX;
            break;
        }
        // A file can put anything among the events: what is not an event is passed over.
        auto* event = dynamic_cast<AutomationEvent*>(Item(size_t(m_cursor)));
        if (!event)
            continue;
        const int32_t t = Property::ToInt(event->GetValue(EvtTimeName()));
        if (forward) {
            if (t > time) {
                // The event found is still to come, so the cursor steps back. If the first event
                // is at 5000 and the time is 1000, the cursor returns to -1 and the label is
                // cleared.
                --m_cursor;
                m_nextTime = t;
                reset = m_cursor < 0;
                break;
            }
            m_lastTime = t;
        } else if (t < time) {
            m_lastTime = t;
        } else {
            // An event exactly at the time also counts as ahead when going backward, and a later
            // forward walk takes it again.
            m_nextTime = t;
        }

        std::unique_ptr<N::Element::PropertyIterator> properties(event->GetProperties());
        UString name;
        for (Property* value = properties->First(name); !properties->AtEnd(); value = properties->Next(name)) {
            if (!value || name == EvtTimeName())
                continue;
            auto same = values.begin();
            while (same != values.end() && same->first != name)
                ++same;
            // A name met again keeps its place in the order but takes the newer value, so the
            // plug-in gets each name once however many events were crossed.
            if (same != values.end())
                same->second = N::Ref<Property>::Share(value);
            else
                values.emplace_back(name, N::Ref<Property>::Share(value));
        }

        // Tested after the values were gathered, because the earlier event's values have to
        // override those of the events passed on the way back.
        if (!forward && t < time)
            break;
    }

    if (reset) {
        m_lastTime = 0;
        plugin->SetValue(EvtLabelName(), N::GetNull());
    }
    for (const auto& [name, value] : values)
        plugin->SetValue(name, value.get());
    return true;
}
