// Process-wide values of the transport that the application sets at start-up from the stored
// preferences and the options dialog changes: the pre-roll time ("PreRoll"), "RecPreroll" and
// "RewindOnStop". "LoopPlay" and the engine's copy of the punch-in are in Core/EngineGlobals.h,
// since the engine reads them too. Read and written on the UI thread only.
#pragma once

#include <cstdint>

// Milliseconds played before a punch-in and skipped back by the pre-roll keys (3000).
int32_t& PreRollTime();
// The options dialog's rule for a stored pre-roll time: 500 to 20000, anything else 3000.
int32_t ValidPreRollTime(int64_t ms);
// The record key plays a pre-roll first (off).
bool& RecPreroll();
// Stop and stop-and-return swap their keys (off).
bool& RewindOnStop();
