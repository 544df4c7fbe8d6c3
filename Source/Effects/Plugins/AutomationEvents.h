// Automation of a plug-in: a time-ordered list of events kept in the plug-in's "Children", each
// a set of property values (parameter keys, "Bypass", "EvtLabel", ...) that the plug-in takes
// when playback passes the event's "EvtTime". The events are read and written with the rest of
// the session's element tree; the chain applies them as the play position moves
// (PluginCollection::ApplyAutomation), on the UI thread.
//
// Also here: the "WaveTransform" type of the plug-in property of that name, a transient type
// whose values are never written, enumerated or copied.
#pragma once

#include "ObjectModel/Elements/Collection.h"

#include <climits>
#include <cstdint>

class Plugin;

// One event: "EvtTime" (a Time, milliseconds, declared with the default 0) and the values to set.
class AutomationEvent : public N::Element {
public:
    AutomationEvent();
};

// The events of one plug-in, in ascending "EvtTime" order (not sorted here: the walk assumes it).
// The walk's position is kept between applications and is neither saved nor copied.
class AutomationEvents : public N::Collection {
public:
    static constexpr int32_t kNotStarted = INT32_MIN;

    AutomationEvents();

    // Applies the events between the previous application and `time` (ms) to the plug-in:
    // forward, every event up to and including the time, once; backward, the events passed down
    // to and including the first one earlier than the time, whose values win; back before the
    // first event, "EvtLabel" is cleared as well. False when there was nothing to do.
    bool Apply(int32_t time, Plugin* plugin);

    int32_t GetCursor() const { return m_cursor; }
    int32_t GetLastTime() const { return m_lastTime; }
    int32_t GetNextTime() const { return m_nextTime; }

private:
    int32_t m_cursor = kNotStarted; // index of the last event taken
    int32_t m_lastTime = 0; // time of the last event applied forward or passed below backward
    int32_t m_nextTime = -1; // beyond this time the next application has work to do
};

N::PropertyType* GetAutomationEventType(); // "AutomationEvent"
N::PropertyType* GetAutomationEventsType(); // "AutomationEvents"
// The empty events made at start-up: the declared default of a plug-in's "Children". Never add
// to it.
AutomationEvents* GetEmptyAutomationEvents();
// "WaveTransform": base the element type, transient (flag 64).
N::PropertyType* GetWaveTransformType();
