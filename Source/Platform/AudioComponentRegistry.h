// The catalogue of Audio Unit components. This platform has no Audio Units: the catalogue lists
// none, and no component can be instantiated. Tests install a list of their own through
// GetAudioComponentHooks, so that the registry code above (vendor split, variants, lookups) runs
// over components as the platform would report them.
#pragma once

#include "Foundation/Text/UString.h"

#include <cstdint>
#include <vector>

// The five words that describe a component; in a search, a zero type, subtype or manufacturer
// matches any, and only the flags selected by the mask are compared.
struct AudioComponentDescription {
    uint32_t componentType = 0;
    uint32_t componentSubType = 0;
    uint32_t componentManufacturer = 0;
    uint32_t componentFlags = 0;
    uint32_t componentFlagsMask = 0;
};

// One listed component: its description and its full name ("Vendor: Name" by convention).
struct AudioComponentInfo {
    AudioComponentDescription description;
    UString name;
};

// A listed component; valid while the list it came from is installed.
using AudioComponent = const AudioComponentInfo*;

// Component types of effects.
constexpr uint32_t kAudioUnitType_Effect = 0x61756678; // 'aufx'
constexpr uint32_t kAudioUnitType_MusicEffect = 0x61756d66; // 'aumf'
// The component can only be instantiated asynchronously.
constexpr uint32_t kAudioComponentFlag_RequiresAsyncInstantiation = 8;
// The status of every instantiation here: no unit can be opened on this platform.
constexpr int32_t kAudioComponentErr_Unavailable = -66748;

struct AudioComponentHooks {
    // The components to list, in the order the platform reports them; null lists none.
    const std::vector<AudioComponentInfo>* (*ListComponents)() = nullptr;
};
AudioComponentHooks& GetAudioComponentHooks();

// The next component after `previous` (null: the first) that matches the description; null
// when there is none.
AudioComponent AudioComponentFindNext(AudioComponent previous, const AudioComponentDescription& description);
// False (and nothing filled) for a null component.
bool AudioComponentGetDescription(AudioComponent component, AudioComponentDescription& description);
// The component's name; empty for a null component.
UString AudioComponentGetName(AudioComponent component);
// Creates an instance of the component. Always fails here: `instance` is set to null and the
// status kAudioComponentErr_Unavailable returned.
int32_t AudioComponentInstanceNew(AudioComponent component, void** instance);
