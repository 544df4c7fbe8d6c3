// The main window's housekeeping tick as decisions apart from their effects: from the frame's
// state (a close waiting, the transport, the audio and MIDI restart state, the active flag, a
// modal dialog, the count of normal ticks, the start-up plug-in load and the command-line
// export and publish) what one tick does and when the next one comes. MainFrame::OnTimer carries
// the plan out. Also the cleaning of the default audio folder that the first normal tick runs.
#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <set>

struct HousekeepingState {
    bool closePending = false;
    bool tasksIdle = true;
    int32_t transportState = 0;
    int32_t punchIn = -1;
    // 0 running, 1 restart once the transport rests, 2 restart at once, 32767 not set up.
    int32_t audioState = 32767;
    int32_t midiChanged = 32767;
    bool active = true;
    bool modal = false;
    // The modal dialog is the audio device-change dialog.
    bool setupDialogModal = false;
    int32_t normalTicks = 0;
    bool pluginsToLoad = true;
    bool exportRequested = false;
    bool exportedOnce = false;
    bool publishRequested = false;
};

struct HousekeepingPlan {
    enum class Path { kClose, kCloseWait, kTransportGuard, kAudioRestart, kAudioWait, kNormal };
    enum class End { kNone, kLoadPlugins, kExport, kExportDone, kPublish };
    Path path = Path::kNormal;
    // The next tick, one-shot; 0 when the timer is not armed again.
    int interval = 0;
    bool queueClose = false;
    // The offline files, pool copies, analysis cache, settings and backup.
    bool housekeeping = false;
    bool restartAudio = false;
    bool clearMidi = false;
    // The offline-file worker is woken once more after the audio step.
    bool offlineAgain = false;
    bool cleanFolder = false;
    End end = End::kNone;
    int32_t normalTicks = 0;
};

namespace Housekeeping {
constexpr int kCloseRetry = 1000;
constexpr int kAudioRetryActive = 5000;
constexpr int kAudioRetryInactive = 30000;
constexpr int kBusyTick = 10000;
constexpr int kIdleTick = 60000;
// The device-event ticks (repeating until a tick re-arms one-shot).
constexpr int kDefaultDeviceTick = 200;
constexpr int kDeviceTick = 3000;
// The transport state that holds every restart and close back.
constexpr int32_t kHoldingState = 15;

// isCheckDue is the update poll, asked only from the third normal tick on while no modal
// dialog runs; null counts as not due.
HousekeepingPlan PlanTick(const HousekeepingState& state, const std::function<bool()>& isCheckDue);

// Whether the first normal tick cleans, from "LastClean": never for "-", else unless the text is
// a "%Y-%m-%d" date 0 or 1 whole days before now (a date in the future or unreadable cleans).
bool IsCleaningDue(const wxString& lastClean, const wxDateTime& now);

// Deletes from the default audio folder (not its subfolders) the recordings the program left
// there: regular files named as record files are (".wav", not hidden) whose last modification
// lies more than 14 days before now and whose name no referenced file has. Returns how many went.
int CleanDefaultAudioFolder(const wxString& folder, const std::set<wxString>& referencedNames, time_t now);
} // namespace Housekeeping
