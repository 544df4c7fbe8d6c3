/*
 * Turns a snapshot of the main window's state into a plan for one timer tick, and holds the two
 * steps behind the folder cleaning. PlanTick touches no device or file itself; its one outside
 * call is the update poll passed in. Nothing is remembered here between calls, so the tick count
 * travels in with the state and back out with the plan. IsCleaningDue decides by date,
 * CleanDefaultAudioFolder does the deleting.
 */
#include "App/MainFrame/Housekeeping.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace Housekeeping {

HousekeepingPlan PlanTick(const HousekeepingState& state, const std::function<bool()>& isCheckDue)
{
    using Path = HousekeepingPlan::Path;
    using End = HousekeepingPlan::End;
    HousekeepingPlan plan;
    plan.normalTicks = state.normalTicks;
    const int retry = state.active ? kAudioRetryActive : kAudioRetryInactive;
    const bool holding = state.transportState == kHoldingState;

    // A waiting close outranks all other paths. With idle tasks the interval stays 0, so no
    // further tick is armed behind the queued close.
    if (state.closePending) {
        if (state.tasksIdle) {
            plan.path = Path::kClose;
            plan.queueClose = true;
        } else {
            plan.path = Path::kCloseWait;
            plan.interval = kCloseRetry;
        }
    } else if (holding || state.punchIn > 0) {
        plan.path = Path::kTransportGuard;
        plan.interval = kBusyTick;
    } else {
        plan.housekeeping = true;
        if (state.audioState == 2) {
            plan.path = Path::kAudioRestart;
            plan.offlineAgain = true;
            if (holding) {
                plan.interval = retry;
            } else {
                plan.restartAudio = true;
                plan.interval = kAudioRetryActive;
            }
        } else if (state.audioState == 0 && state.midiChanged == 0) {
            plan.path = Path::kNormal;
            // The count advances on this path alone, so ticks spent waiting or guarded do not use
            // up the first-tick cleaning. Counts 0 and 1 give 60 s without a poll; count 2 is the
            // first that may poll.
            const int32_t n = plan.normalTicks++;
            if (n < 2)
                plan.interval = kIdleTick;
            else if (state.modal)
                plan.interval = kBusyTick;
            else
                plan.interval = isCheckDue && isCheckDue() ? kBusyTick : kIdleTick;
            plan.cleanFolder = plan.normalTicks == 1;
        } else {
            plan.path = Path::kAudioWait;
            plan.offlineAgain = true;
            if (state.transportState > 3) {
                plan.interval = retry;
            } else if ((!state.modal && state.active) || state.setupDialogModal) {
                // With audioState 0 only the MIDI change brought the tick here, so the audio is
                // left running.
                plan.restartAudio = state.audioState != 0;
                plan.clearMidi = true;
                plan.interval = kAudioRetryActive;
            } else {
                plan.interval = retry;
            }
        }
    }

    // Chosen apart from the path above; plug-in loading goes first, and an export holds back a
    // publish.
    if (state.pluginsToLoad)
        plan.end = End::kLoadPlugins;
    else if (state.exportRequested && !state.modal)
        plan.end = state.exportedOnce ? End::kExportDone : End::kExport;
    else if (state.publishRequested && !state.modal)
        plan.end = End::kPublish;
    return plan;
}

bool IsCleaningDue(const wxString& lastClean, const wxDateTime& now)
{
    if (lastClean == "-")
        return false;
    wxDateTime date;
    wxString::const_iterator end;
    if (!date.ParseFormat(lastClean, "%Y-%m-%d", wxDateTime(time_t(0)), &end) || end != lastClean.end())
        return true;
    // Division truncates towards zero: 47 hours back gives 1 and is not due, 48 gives 2 and is. A
    // date less than a day ahead gives 0, also not due.
    const long long days = (now - date).GetMilliseconds().GetValue() / 60000 / 1440;
    return days != 0 && days != 1;
}

int CleanDefaultAudioFolder(const wxString& folder, const std::set<wxString>& referencedNames, time_t now)
{
    const std::string root(folder.utf8_str());
    if (root.empty())
        return 0;
    DIR* dir = opendir(root.c_str());
    if (!dir)
        return 0;
    constexpr time_t kAge = time_t(14) * 86400;
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The length test comes before the subtraction, which would wrap on shorter names. The
        // suffix match is case-sensitive, so "A.WAV" stays.
        if (name.empty() || name[0] == '.' || name.size() <= 4 || name.compare(name.size() - 4, 4, ".wav") != 0)
            continue;
        // Entries must be bare file names; one with a folder in it would match nothing here.
        if (referencedNames.count(wxString::FromUTF8(name.c_str())))
            continue;
        const std::string path = root + "/" + name;
        struct stat st;
        // A link is no recording of ours, whatever it points to.
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // A file exactly 14 days old stays, and a failed deletion is not counted.
        if (st.st_mtime < now - kAge && unlink(path.c_str()) == 0)
            ++removed;
    }
    closedir(dir);
    return removed;
}

} // namespace Housekeeping
