/*
 * Combines loads measured in different places into one record. The device thread feeds the
 * callback load through NoteAudioCallback, while ReadEngineMonitor takes the slower processor and
 * volume samples itself and caches them in one SlowLoads object. That object has no lock, so calls
 * to ReadEngineMonitor must stay on one thread. The atomics are read one by one, so a record is
 * not a snapshot of a single instant.
 */
#include "Engine/Core/EngineMonitor.h"

#include "Engine/Core/EngineGlobals.h"
#include "Platform/SystemLoad.h"
#include "Session/Document/Session.h"
#include "Session/Pool/AudioPool.h"

#include <chrono>

std::atomic<double>& AudioCallbackLoad()
{
    static std::atomic<double> load{0.0};
    return load;
}

std::atomic<uint32_t>& DropoutCount()
{
    static std::atomic<uint32_t> count{0};
    return count;
}

void NoteAudioCallback(double busySeconds, double blockSeconds)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // durations.
    if (!(blockSeconds > 0))
        return;
    const double load = busySeconds / blockSeconds;
    const double was = AudioCallbackLoad().load(std::memory_order_relaxed);
    // A peak shows at once and then fades: after 0.8, a block at 0.3 stores 0.72 + 0.03 = 0.75.
    // The separate load and store lose no update as long as one thread writes.
    AudioCallbackLoad().store(load > was ? load : 0.9 * was + 0.1 * load, std::memory_order_relaxed);
}

namespace {

// The sampled loads 3 and 4; UI thread only.
struct SlowLoads {
    ProcessorLoadMeter meter;
    std::chrono::steady_clock::time_point last;
    bool sampled = false;
    std::string folder;
    double processor = 0, volume = 0;
    bool hasProcessor = false, hasVolume = false;
};

SlowLoads& Slow()
{
    static SlowLoads loads;
    return loads;
}

std::string CurrentAudioFolder()
{
    Session* session = Session::GetCurrent();
    AudioPool* pool = session ? session->GetAudioPool() : nullptr;
    if (!pool)
        return {};
    bool usedDefault = false;
    return pool->GetAudioPath(false, &usedDefault).utf8_string();
}

} // namespace

EngineMonitorRecord ReadEngineMonitor(const std::string& audioFolder)
{
    SlowLoads& slow = Slow();
    const auto now = std::chrono::steady_clock::now();
    if (!slow.sampled || now - slow.last >= std::chrono::milliseconds(100)) {
        slow.sampled = true;
        slow.last = now;
        slow.hasProcessor = slow.meter.Sample(slow.processor);
        slow.folder = audioFolder;
        slow.hasVolume = ReadVolumeFill(audioFolder, slow.volume);
    } else if (audioFolder != slow.folder) {
        // Another folder (a session opened): its volume at once.
        slow.folder = audioFolder;
        // The sampling time stays as it was, so a folder change does not delay the next processor
        // sample.
        slow.hasVolume = ReadVolumeFill(audioFolder, slow.volume);
    }
    EngineMonitorRecord record;
    record.loads[0] = PlaybackBufferLoad().load(std::memory_order_relaxed);
    record.loads[1] = RecordBufferLoad().load(std::memory_order_relaxed);
    record.loads[2] = slow.hasProcessor ? slow.processor : 0;
    record.loads[3] = slow.hasVolume ? slow.volume : 0;
    record.loads[4] = AudioCallbackLoad().load(std::memory_order_relaxed);
    record.hasProcessorLoad = slow.hasProcessor;
    record.hasVolumeFill = slow.hasVolume;
    record.dropouts = DropoutCount().load(std::memory_order_relaxed);
    return record;
}

EngineMonitorRecord ReadEngineMonitor()
{
    return ReadEngineMonitor(CurrentAudioFolder());
}
