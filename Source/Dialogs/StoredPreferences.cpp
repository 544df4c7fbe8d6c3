/*
 * Copies a station profile or stored defaults into process-wide values. The profile path finds a
 * name in one constant table and writes the row through accessors that return references, two of
 * them backed by statics here. The settings path reads two groups of the configuration and turns
 * each property into a bool.
 */
#include "Dialogs/StoredPreferences.h"

#include "AudioFiles/Export/ExportFormats.h"
#include "Effects/EffectGlobals.h"
#include "Engine/Core/EngineGlobals.h"
#include "Engine/Transport/CommandCenter.h"
#include "Engine/Transport/TransportGlobals.h"
#include "ObjectModel/Data/Config.h"
#include "Panes/Monitor/ClockView.h"
#include "TrackView/State/TrackViewGlobals.h"

namespace {

const StationProfile kProfiles[] = {
    { "EU Mode", -23.0f, 2.0f, 0, 0.0f },
    { "UK Mode", -26.0f, 2.0f, 1, 0.0f },
    { "US Mode", -24.0f, 1.0f, 0, -0.0f },
};

} // namespace

const StationProfile* GetStationProfiles(size_t* count)
{
    *count = std::size(kProfiles);
    return kProfiles;
}

UString& StationProfileName()
{
    // Built on the first call, so code that runs during static initialisation can already use the
    // reference.
    static UString name;
    return name;
}

float& MeterOffset()
{
    static float offset = 0.0f;
    return offset;
}

void ApplyStationProfile(const UString& name)
{
    for (const StationProfile& profile : kProfiles) {
        if (name != UString(profile.name))
            continue;
        LoudnessTarget() = profile.loudnessTarget;
        DynamicsCorrection() = profile.loudnessCorrection;
        MeterOffset() = profile.meterOffset;
        StationProfileName() = name;
        // Another profile leaves the clock's mode as it was, while the US flag below is written on
        // every match.
        if (name == UString("UK Mode"))
            ClockDisplayMode() = true;
        USLoudnessScale() = name == UString("US Mode");
        return;
    }
}

void ApplyStoredPreferences(N::Config* settings)
{
    if (!settings)
        return;
    N::Element* audio = settings->FindElement(UString("Audio"), UString("Defaults"));
    auto flag = [](N::Element* group, const char* key) {
        return N::Property::ToBool(N::Element::GetValue(group, UString(key)));
    };
    LoopPlay() = flag(audio, "LoopPlay");
    const bool recPreroll = flag(audio, "RecPreroll");
    // An existing transport gets the value through its setter; the global is written directly only
    // when there is none.
    if (CommandCenter* transport = CommandCenter::Get())
        transport->SetRecPreroll(recPreroll);
    else
        RecPreroll() = recPreroll;
    RewindOnStop() = flag(audio, "RewindOnStop");
    SetDefault24Bit(flag(audio, "Default24bit"));
    Default32Bit() = flag(audio, "Default32bit");
    N::Element* interface = settings->FindElement(UString("Interface"), UString("Defaults"));
    // Unlike the flags above, a missing key keeps the current value.
    if (N::Property* value = N::Element::GetValue(interface, UString("AutoTrackHeight")))
        AutoTrackHeight() = N::Property::ToBool(value);
}
