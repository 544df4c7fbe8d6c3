// The level-meter mode of the whole process ("MeterMode": 0 "Digital QPPM", 1 "BBC PPM", 2 "Peak",
// 3 "VU", 4 "EBU R128") and the three flags that the mixer and the input capture read on every
// block. Exactly one mode is in force; until a mode is applied the meters are ballistic. The UI
// thread writes the flags, audio threads read them; a block may see the old or the new mode.
#pragma once

#include <atomic>

struct MeterModeFlags {
    std::atomic<bool> ballistic { true }; // "Digital QPPM" and "BBC PPM": peak-programme ballistics
    std::atomic<bool> vu { false }; // "VU": the filtered average level
    std::atomic<bool> loudness { false }; // "EBU R128": loudness figures
};
MeterModeFlags& GetMeterModeFlags();

// Sets the flags for the mode; a mode outside 0..4 is taken as "Peak" (no flag).
void ApplyMeterMode(int mode);
// The mode last applied (0 until one is).
int GetMeterMode();
