/*
 * Searches the component list that the ListComponents hook supplies; without a hook the list is
 * empty and every search ends at once. A component is a pointer into that list, so a caller walks
 * the matches by passing each result back as the previous one until null comes. The list must stay
 * in place and unchanged during the walk.
 */
#include "Platform/AudioComponentRegistry.h"

AudioComponentHooks& GetAudioComponentHooks()
{
    static AudioComponentHooks hooks;
    return hooks;
}

namespace {

bool Matches(const AudioComponentDescription& have, const AudioComponentDescription& want)
{
    // A zero mask accepts any flags. With mask 8 and wanted flags 0, only components without bit 8
    // match.
    return (!want.componentType || want.componentType == have.componentType)
        && (!want.componentSubType || want.componentSubType == have.componentSubType)
        && (!want.componentManufacturer || want.componentManufacturer == have.componentManufacturer)
        && (have.componentFlags & want.componentFlagsMask) == (want.componentFlags & want.componentFlagsMask);
}

} // namespace

AudioComponent AudioComponentFindNext(AudioComponent previous, const AudioComponentDescription& description)
{
    const auto list = GetAudioComponentHooks().ListComponents;
    const std::vector<AudioComponentInfo>* components = list ? list() : nullptr;
    if (!components || components->empty())
        return nullptr;
    const AudioComponentInfo* begin = components->data();
    const AudioComponentInfo* end = begin + components->size();
    const AudioComponentInfo* at = begin;
    if (previous) {
        // A component of another list (or of a list since replaced) ends the walk.
        if (previous < begin || previous >= end)
            return nullptr;
        // After the last component this equals the end, so the loop does not run and the walk
        // finishes with null.
        at = previous + 1;
    }
    for (; at < end; ++at) {
        if (Matches(at->description, description))
            return at;
    }
    return nullptr;
}

bool AudioComponentGetDescription(AudioComponent component, AudioComponentDescription& description)
{
    if (!component)
        return false;
    description = component->description;
    return true;
}

UString AudioComponentGetName(AudioComponent component)
{
    return component ? component->name : UString();
}

int32_t AudioComponentInstanceNew(AudioComponent, void** instance)
{
    // Cleared so that a caller who ignores the status does not use a stale pointer.
    if (instance)
        *instance = nullptr;
    return kAudioComponentErr_Unavailable;
}
