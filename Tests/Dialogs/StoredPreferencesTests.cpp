/*
 * Applies station profiles and stored preferences, then reads back the process-wide settings they
 * change. Some settings are first put to the opposite value, so that what is found afterwards must
 * come from the call under test. The steps inside a test run in a set order, because later checks
 * rely on what earlier calls left.
 */
#include "Dialogs/StoredPreferences.h"

#include "AudioFiles/Export/ExportFormats.h"
#include "Effects/EffectGlobals.h"
#include "Engine/Core/EngineGlobals.h"
#include "Engine/Transport/TransportGlobals.h"
#include "ObjectModel/Data/Config.h"
#include "Panes/Monitor/ClockView.h"
#include "TrackView/State/TrackViewGlobals.h"

#include <gtest/gtest.h>

TEST(StationProfile, EachProfileSetsItsValuesAndAnUnknownNameNothing)
{
    const struct {
        const char* name;
        float target, correction, offset;
        bool us, clock;
    } cases[] = {
        { "UK Mode", -26.0f, 2.0f, 0.0f, false, true },
        { "US Mode", -24.0f, 1.0f, -0.0f, true, true },
        { "EU Mode", -23.0f, 2.0f, 0.0f, false, true },
        // Not a profile (names compare exactly): the EU values stay.
        { "eu mode", -23.0f, 2.0f, 0.0f, false, true },
    };
    ClockDisplayMode() = false;
    // Order matters: the unknown name comes straight after EU Mode, so the values it must leave
    // alone are known.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ApplyStationProfile(UString(c.name));
        EXPECT_EQ(LoudnessTarget().load(), c.target);
        EXPECT_EQ(DynamicsCorrection().load(), c.correction);
        // Float equality treats -0.0 and 0.0 as equal, so the sign in the US row is not checked.
        EXPECT_EQ(MeterOffset(), c.offset);
        EXPECT_EQ(USLoudnessScale().load(), c.us);
        EXPECT_EQ(ClockDisplayMode(), c.clock);
    }
    EXPECT_EQ(StationProfileName(), UString("EU Mode"));
    size_t count = 0;
    const StationProfile* profiles = GetStationProfiles(&count);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(profiles[1].meterMode, 1u);
}

TEST(StoredPreferences, TheStoredDefaultsReachTheirValuesAndMissingKeysReadFalse)
{
    N::Config* config = N::Config::Get(true);
    ASSERT_NE(config, nullptr);
    N::Element* audio = config->GetGroup(UString("Audio"), UString("Defaults"));
    N::Element* interface = config->GetGroup(UString("Interface"), UString("Defaults"));
    auto set = [](N::Element* group, const char* key, int value) {
        N::Property number(value);
        group->SetValue(UString(key), &number);
    };
    set(audio, "LoopPlay", 0);
    set(audio, "RecPreroll", 1);
    set(audio, "RewindOnStop", 1);
    set(audio, "Default24bit", 1);
    set(audio, "Default32bit", 1);
    set(interface, "AutoTrackHeight", 1);
    // The stored 0 must switch this off, which shows only if it starts on.
    LoopPlay() = true;
    ApplyStoredPreferences(config);
    EXPECT_FALSE(LoopPlay());
    EXPECT_TRUE(RecPreroll());
    EXPECT_TRUE(RewindOnStop());
    EXPECT_TRUE(IsDefault24Bit());
    EXPECT_TRUE(Default32Bit());
    EXPECT_TRUE(AutoTrackHeight());

    // A null value stands for a missing key here. Apart from LoopPlay these flags are true at this
    // point, so reading false below proves that the second call resets them.
    for (const char* key : { "LoopPlay", "RecPreroll", "RewindOnStop", "Default24bit", "Default32bit" })
        audio->SetValue(UString(key), N::GetNull());
    interface->SetValue(UString("AutoTrackHeight"), N::GetNull());
    ApplyStoredPreferences(config);
    EXPECT_FALSE(LoopPlay());
    EXPECT_FALSE(RecPreroll());
    EXPECT_FALSE(RewindOnStop());
    EXPECT_FALSE(IsDefault24Bit());
    EXPECT_FALSE(Default32Bit());
    // Only a stored AutoTrackHeight changes the flag.
    EXPECT_TRUE(AutoTrackHeight());
    // The second call left this flag on, so it is turned off by hand for whatever runs next.
    AutoTrackHeight() = false;
    config->SetModified(false);
}
