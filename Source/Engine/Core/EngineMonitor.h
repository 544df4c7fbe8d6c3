// The engine's monitor record, read by the system monitor ten times a second: five loads, whether
// the sources of the third and fourth exist, and the dropout count.
//   1 the playback buffer load and 2 the record buffer load (EngineGlobals);
//   3 the program's processor load (process time over wall time, per online processor);
//   4 the fill of the volume that holds the current session's audio folder;
//   5 the audio callback's load: time spent in the device callback over the block's duration.
// The device thread only stores the callback load and counts dropouts (atomics); loads 3 and 4
// are sampled on the reading (UI) thread, at most every 100 ms, since their file and volume calls
// must never run on the device thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

struct EngineMonitorRecord {
    double loads[5] = { 0, 0, 0, 0, 0 };
    bool hasProcessorLoad = false; // source of load 3
    bool hasVolumeFill = false; // source of load 4
    uint32_t dropouts = 0;
};

// Smoothed like the buffer loads: raised at once, else moved 10 % towards the new value.
std::atomic<double>& AudioCallbackLoad();
// Device callbacks whose status reported an output underflow or an input overflow.
std::atomic<uint32_t>& DropoutCount();

// Device thread: one callback took busySeconds for a block of blockSeconds.
void NoteAudioCallback(double busySeconds, double blockSeconds);
// Device thread: one dropout reported by the device.
inline void NoteDropout() { DropoutCount().fetch_add(1, std::memory_order_relaxed); }

// UI thread: the record now. Loads 3 and 4 are sampled again when 100 ms or more passed since
// the previous sampling, the volume also when the folder changed; the volume is that of the
// current session's audio folder.
EngineMonitorRecord ReadEngineMonitor();
// The same with the volume of the given folder (empty: none), for callers and tests that know it.
EngineMonitorRecord ReadEngineMonitor(const std::string& audioFolder);
