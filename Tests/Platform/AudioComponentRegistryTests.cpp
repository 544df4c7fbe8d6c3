/*
 * Checks the search for audio components over a list supplied through a hook: nothing is found
 * without the hook, and with it the descriptions filter a fixed list of three. The hook is shared
 * by the whole process, so each test sets it before searching. Making an instance fails in both
 * cases.
 */
#include "Platform/AudioComponentRegistry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The hook hands out a pointer to this list, so it has to outlive the searches made through it.
std::vector<AudioComponentInfo> g_list;

AudioComponentInfo Make(uint32_t type, uint32_t subtype, uint32_t maker, uint32_t flags, const char* name)
{
    AudioComponentInfo info;
    info.description = { type, subtype, maker, flags, 0 };
    info.name = UString(name);
    return info;
}

} // namespace

TEST(AudioComponentRegistry, ListsNothingOnThisPlatform)
{
    GetAudioComponentHooks().ListComponents = nullptr;
    AudioComponentDescription any;
    EXPECT_EQ(AudioComponentFindNext(nullptr, any), nullptr);
    AudioComponentDescription description;
    EXPECT_FALSE(AudioComponentGetDescription(nullptr, description));
    EXPECT_TRUE(AudioComponentGetName(nullptr).IsEmpty());
    // Starts as non-null, so the check below proves that the failing call clears it.
    void* instance = &description;
    EXPECT_EQ(AudioComponentInstanceNew(nullptr, &instance), kAudioComponentErr_Unavailable);
    EXPECT_EQ(instance, nullptr);
}

TEST(AudioComponentRegistry, FindsInstalledComponentsByDescription)
{
    g_list = {
        Make(kAudioUnitType_Effect, 1, 10, 0, "A: One"),
        Make(kAudioUnitType_MusicEffect, 2, 10, 8, "A: Two"),
        Make(kAudioUnitType_Effect, 3, 11, 8, "B: Three"),
    };
    GetAudioComponentHooks().ListComponents = []() -> const std::vector<AudioComponentInfo>* { return &g_list; };

    // Continues from each handle found until null; the subtypes 1, 2 and 3 tell the components
    // apart.
    const auto walk = [](const AudioComponentDescription& search) {
        std::vector<uint32_t> found;
        for (AudioComponent c = AudioComponentFindNext(nullptr, search); c; c = AudioComponentFindNext(c, search))
            found.push_back(c->description.componentSubType);
        return found;
    };
    // A zero type, subtype or maker matches anything, and the fields given must all match. Flags
    // count only under the mask: with mask 8, flags 8 find 2 and 3, while flags 0 find only 1.
    const struct {
        AudioComponentDescription search;
        std::vector<uint32_t> found;
    } cases[] = {
        { { 0, 0, 0, 0, 0 }, { 1, 2, 3 } },
        { { kAudioUnitType_Effect, 0, 0, 0, 0 }, { 1, 3 } },
        { { 0, 0, 10, 0, 0 }, { 1, 2 } },
        { { kAudioUnitType_Effect, 3, 11, 0, 0 }, { 3 } },
        { { 0, 0, 0, 8, 8 }, { 2, 3 } }, // the flags selected by the mask
        { { 0, 0, 0, 0, 8 }, { 1 } },
        { { kAudioUnitType_MusicEffect, 1, 0, 0, 0 }, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(walk(c.search), c.found);

    // The inner call gives the first component, and searching on from it gives "A: Two".
    AudioComponent second = AudioComponentFindNext(AudioComponentFindNext(nullptr, {}), {});
    AudioComponentDescription description;
    ASSERT_TRUE(AudioComponentGetDescription(second, description));
    EXPECT_EQ(description.componentType, kAudioUnitType_MusicEffect);
    EXPECT_EQ(AudioComponentGetName(second), "A: Two");
    // A handle that is not of the installed list ends a walk.
    AudioComponentInfo stray = Make(kAudioUnitType_Effect, 9, 9, 0, "Stray");
    EXPECT_EQ(AudioComponentFindNext(&stray, {}), nullptr);
    void* instance = nullptr;
    // Even a component that is in the list cannot be instantiated.
    EXPECT_EQ(AudioComponentInstanceNew(second, &instance), kAudioComponentErr_Unavailable);
    EXPECT_EQ(instance, nullptr);
    // Leaves no list behind for tests that run later in the process.
    GetAudioComponentHooks().ListComponents = nullptr;
}
