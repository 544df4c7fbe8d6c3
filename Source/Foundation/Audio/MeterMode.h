// The level-meter mode of the whole process ("MeterMode": 0 "Digital QPPM", 1 "BBC PPM", 2 "Peak",
// 3 "VU", 4 "EBU R128"; 5 keeps the previous scale), its scale values, and the three switches
// that the mixer and the input capture read on every block. The UI thread writes them, audio
// threads read the switches; a block may see the old or the new mode. Until a mode is applied
// the scale is mode 0's and every switch is off.
//
// The meter bitmaps themselves (the unlit track and the lit bar) are generated on demand by
// Resources::RenderMeterScale under resource types 18, 30 and 68 and cached by the resource
// package until the next ApplyMeterMode.
#pragma once

#include <atomic>

struct MeterModeFlags {
    std::atomic<bool> ballistic { false }; // "Digital QPPM" and "BBC PPM": peak-programme ballistics
    std::atomic<bool> vu { false }; // "VU": the filtered average level
    std::atomic<bool> loudness { false }; // "EBU R128": loudness figures
};
MeterModeFlags& GetMeterModeFlags();

// The scale of the mode in force, in dB.
struct MeterScale {
    int mode = 0;
    int range = 54; // below full scale, where the meter starts
    int yellowStart = -15;
    int redStart = -9;
    int levelOffset = 0; // subtracted from every level before it is placed
    int labelOffset = 0; // added to the scale marks when they are placed
    double fallStep = 0.75; // how far a shown level may drop per meter update
};
MeterScale GetMeterScale();

// Sets the mode (a number above 5, or below 0, selects 0), its scale and switches, and drops
// the cached meter bitmaps.
void ApplyMeterMode(int mode);
// The mode last applied (0 until one is).
int GetMeterMode();

// The position in pixels from the low end of a meter of the length for a level in dB, on the
// current scale; not clamped to the meter (callers clamp), but always within int.
int DbToMeterPosition(int length, double level);
