// What the preferences dialog keeps in process-wide values and start-up applies from the stored
// settings: the station profiles (loudness target, correction, meter mode and offset of a
// broadcaster's house rules) and the stored "Audio"/"Defaults" and "Interface"/"Defaults" values.
#pragma once

#include "Foundation/Text/UString.h"

namespace N {
class Config;
}

struct StationProfile {
    const char* name;
    float loudnessTarget; // LUFS
    float loudnessCorrection; // dB taken off the loudness of dynamic material
    unsigned meterMode;
    float meterOffset;
};
// The three profiles, in the order the preferences list them.
const StationProfile* GetStationProfiles(size_t* count);

// The name of the profile in force; empty until one is applied.
UString& StationProfileName();
// The meter offset of the profile in force, used when the meter mode is applied (0).
float& MeterOffset();
// "US Mode" sets USLoudnessScale of Effects/EffectGlobals.h.
// The clock pane's face switch ("UK Mode" sets it) is ClockDisplayMode of
// Panes/Monitor/ClockView.h.
// "Default32bit" of "Audio"/"Defaults" is Default32Bit of AudioFiles/Export/ExportFormats.h.

// Applies the profile of that exact name: its loudness target and correction, its meter offset,
// its name, the clock's display mode for "UK Mode" and the US flag exactly for "US Mode". An
// unknown name changes nothing. The meter mode of the row is the caller's to apply.
void ApplyStationProfile(const UString& name);

// Copies "LoopPlay", "RecPreroll", "RewindOnStop", "Default24bit" and "Default32bit" of
// "Audio"/"Defaults" (a missing key reads false) and, when it is stored, "AutoTrackHeight" of
// "Interface"/"Defaults" into their process-wide values. Nothing happens without settings.
void ApplyStoredPreferences(N::Config* settings);
