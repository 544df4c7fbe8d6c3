// The housekeeping tick's decisions against its intervals (a close waiting, the transport guard,
// the audio and MIDI restart states, the active flag, a modal dialog, the count of normal ticks,
// the end-of-tick work), the cleaning date rule and the cleaning of the default audio folder.
#include "App/MainFrame/Housekeeping.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Path = HousekeepingPlan::Path;
using End = HousekeepingPlan::End;

// One row of the tick table: the state and the poll's answer go in, and the remaining fields are
// the plan expected for them.
struct TickCase {
    const char* what;
    HousekeepingState state;
    // What the update poll would answer. It has no effect in rows where the poll is not asked.
    bool checkDue;
    Path path;
    // In milliseconds: 60000 is the minute tick of a quiet program, and 0 belongs to the close
    // that goes ahead at once.
    int interval;
    bool housekeeping;
    bool restartAudio;
    bool clearMidi;
    bool cleanFolder;
    // Only a normal tick adds one; the other paths hand the count back as it was.
    int32_t normalTicksAfter;
};

// A program past its start: audio and MIDI are set up and no plug-ins wait. A default
// HousekeepingState is still before all that, as the idle run below shows, so each row starts from
// here and names only what differs.
HousekeepingState Running()
{
    HousekeepingState state;
    state.audioState = 0;
    state.midiChanged = 0;
    state.pluginsToLoad = false;
    return state;
}

// Applies the row's change to a fresh Running() state and returns it by value, so rows cannot
// affect each other.
template <class Change> HousekeepingState With(Change change)
{
    HousekeepingState state = Running();
    change(state);
    return state;
}

} // namespace

TEST(HousekeepingTick, EachStateGivesItsStepsAndInterval)
{
    // The rows also fix which condition wins. A waiting close comes before the transport guard:
    // with transport state 15 it still closes. The guard comes before audio: state 15 holds back
    // even audio state 2. Audio state 1 waits for a modal dialog, unless it is the set-up dialog,
    // while state 2 restarts even with a dialog open and the window inactive.
    const TickCase cases[] = {
        { "first tick: audio not set up", With([](auto& s) { s.audioState = 32767; s.midiChanged = 32767; }), false,
            Path::kAudioWait, 5000, true, true, true, false, 0 },
        { "not set up, inactive", With([](auto& s) { s.audioState = 32767; s.active = false; }), false,
            Path::kAudioWait, 30000, true, false, false, false, 0 },
        { "not set up, modal dialog", With([](auto& s) { s.audioState = 32767; s.modal = true; }), false,
            Path::kAudioWait, 5000, true, false, false, false, 0 },
        { "restart wanted, the device dialog is the modal one",
            With([](auto& s) { s.audioState = 1; s.modal = true; s.setupDialogModal = true; s.active = false; }),
            false, Path::kAudioWait, 5000, true, true, true, false, 0 },
        { "restart wanted while winding", With([](auto& s) { s.audioState = 1; s.transportState = 7; }), false,
            Path::kAudioWait, 5000, true, false, false, false, 0 },
        { "restart wanted while winding, inactive",
            With([](auto& s) { s.audioState = 1; s.transportState = 7; s.active = false; }), false,
            Path::kAudioWait, 30000, true, false, false, false, 0 },
        { "MIDI changed only: no audio restart", With([](auto& s) { s.midiChanged = 1; }), false, Path::kAudioWait,
            5000, true, false, true, false, 0 },
        { "restart at once", With([](auto& s) { s.audioState = 2; }), false, Path::kAudioRestart, 5000, true, true,
            false, false, 0 },
        { "restart at once, inactive and modal",
            With([](auto& s) { s.audioState = 2; s.active = false; s.modal = true; }), false, Path::kAudioRestart,
            5000, true, true, false, false, 0 },
        { "recording holds everything", With([](auto& s) { s.transportState = 15; s.audioState = 2; }), false,
            Path::kTransportGuard, 10000, false, false, false, false, 0 },
        { "a punch-in holds everything", With([](auto& s) { s.punchIn = 1; }), false, Path::kTransportGuard, 10000,
            false, false, false, false, 0 },
        { "a punch-in at 0 does not", With([](auto& s) { s.punchIn = 0; }), false, Path::kNormal, 60000, true, false,
            false, true, 1 },
        { "playing is a normal tick", With([](auto& s) { s.transportState = 32; }), false, Path::kNormal, 60000,
            true, false, false, true, 1 },
        { "first normal tick cleans", Running(), true, Path::kNormal, 60000, true, false, false, true, 1 },
        { "second normal tick", With([](auto& s) { s.normalTicks = 1; }), true, Path::kNormal, 60000, true, false,
            false, false, 2 },
        { "third: update poll due", With([](auto& s) { s.normalTicks = 2; }), true, Path::kNormal, 10000, true,
            false, false, false, 3 },
        { "third: no poll due", With([](auto& s) { s.normalTicks = 2; }), false, Path::kNormal, 60000, true, false,
            false, false, 3 },
        { "third with a modal dialog", With([](auto& s) { s.normalTicks = 2; s.modal = true; }), false,
            Path::kNormal, 10000, true, false, false, false, 3 },
        { "close waiting, tasks idle", With([](auto& s) { s.closePending = true; s.transportState = 15; }), false,
            Path::kClose, 0, false, false, false, false, 0 },
        { "close waiting, tasks run", With([](auto& s) { s.closePending = true; s.tasksIdle = false; }), false,
            Path::kCloseWait, 1000, false, false, false, false, 0 },
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Counts the calls of the poll, because asking too often or too early would be wrong even
        // if the plan came out right.
        int asked = 0;
        const HousekeepingPlan plan = Housekeeping::PlanTick(c.state, [&] {
            ++asked;
            return c.checkDue;
        });
        EXPECT_EQ(plan.path, c.path);
        EXPECT_EQ(plan.interval, c.interval);
        EXPECT_EQ(plan.housekeeping, c.housekeeping);
        EXPECT_EQ(plan.restartAudio, c.restartAudio);
        EXPECT_EQ(plan.clearMidi, c.clearMidi);
        EXPECT_EQ(plan.cleanFolder, c.cleanFolder);
        EXPECT_EQ(plan.normalTicks, c.normalTicksAfter);
        // Only the close that can go ahead is queued. While tasks still run, the plan just comes
        // back in a second.
        EXPECT_EQ(plan.queueClose, c.path == Path::kClose);
        EXPECT_EQ(plan.offlineAgain, c.path == Path::kAudioWait || c.path == Path::kAudioRestart);
        // The poll is asked from the third normal tick on, never while a dialog is open.
        EXPECT_EQ(asked, c.path == Path::kNormal && c.state.normalTicks >= 2 && !c.state.modal ? 1 : 0);
    }
}

// Starts from a default state and plays the caller: after each plan it carries out what was asked
// and feeds the result into the next tick.
TEST(HousekeepingTick, AnIdleRunGoesFromSetUpToMinuteTicks)
{
    HousekeepingState state;
    std::vector<int> intervals;
    std::vector<End> ends;
    for (int tick = 0; tick < 5; ++tick) {
        // No poll is passed. From the fourth tick on the count has reached 2 and the poll would be
        // asked, so a null one must be accepted and count as nothing due: the interval stays
        // 60000.
        const HousekeepingPlan plan = Housekeeping::PlanTick(state, nullptr);
        intervals.push_back(plan.interval);
        ends.push_back(plan.end);
        // Stands for a restart that worked. If the state stayed as it was, the next tick would
        // wait for audio again and the minute ticks would not begin.
        if (plan.restartAudio)
            state.audioState = 0;
        if (plan.clearMidi)
            state.midiChanged = 0;
        if (plan.end == End::kLoadPlugins)
            state.pluginsToLoad = false;
        // The plan does not change the state it is given, so the count has to be carried over by
        // hand.
        state.normalTicks = plan.normalTicks;
    }
    EXPECT_EQ(intervals, (std::vector<int> { 5000, 60000, 60000, 60000, 60000 }));
    EXPECT_EQ(ends, (std::vector<End> { End::kLoadPlugins, End::kNone, End::kNone, End::kNone, End::kNone }));
}

TEST(HousekeepingTick, EndOfTickWorkComesAfterThePluginLoadAndWaitsForDialogs)
{
    // Plug-ins come before the export and the export before publishing; the first row wants all
    // three. An export that has already run once gives kExportDone instead of kExport. An open
    // dialog holds back the export and the publishing, which then wait for a later tick.
    struct Case {
        const char* what;
        bool plugins, exportRequested, exportedOnce, publish, modal;
        End end;
    } cases[] = {
        { "plug-ins first", true, true, false, true, false, End::kLoadPlugins },
        { "export", false, true, false, true, false, End::kExport },
        { "export once", false, true, true, true, false, End::kExportDone },
        { "no export while a dialog runs", false, true, false, false, true, End::kNone },
        { "publish", false, false, false, true, false, End::kPublish },
        { "no publish while a dialog runs", false, false, false, true, true, End::kNone },
        { "nothing", false, false, false, false, false, End::kNone },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HousekeepingState state = Running();
        state.pluginsToLoad = c.plugins;
        state.exportRequested = c.exportRequested;
        state.exportedOnce = c.exportedOnce;
        state.publishRequested = c.publish;
        state.modal = c.modal;
        EXPECT_EQ(Housekeeping::PlanTick(state, nullptr).end, c.end);
        // A waiting close and the transport guard reach it as well.
        state.closePending = true;
        EXPECT_EQ(Housekeeping::PlanTick(state, nullptr).end, c.end);
    }
}

TEST(HousekeepingCleaning, TheLastDateDecidesWhetherTheFolderIsCleaned)
{
    // A fixed date, so the table does not depend on the day the test runs.
    const wxDateTime now(29, wxDateTime::Dec, 2026, 10, 30);
    // Cleaning is due from the second day on: the 28th is one day back and too early, the 27th is
    // due. A date in the future is due as well, so a clock once set wrong does not block the
    // cleaning for long. Text that is not wholly a date counts as due, even with one extra letter,
    // but "-" means no cleaning.
    struct Case {
        const char* lastClean;
        bool due;
    } cases[] = {
        { "-", false },
        { "2026-12-29", false },
        { "2026-12-28", false },
        { "2026-12-27", true },
        { "2025-01-01", true },
        { "2027-01-02", true },
        { "", true },
        { "yesterday", true },
        { "2026-12-28x", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastClean);
        EXPECT_EQ(Housekeeping::IsCleaningDue(c.lastClean, now), c.due);
    }
}

TEST(HousekeepingCleaning, OnlyOldUnreferencedRecordingsGo)
{
    TempDir dir;
    // Read once and used both for the files' ages and for the cleaning, so the ages are exact.
    const time_t now = time(nullptr);
    auto make = [&](const std::string& name, int daysOld) {
        const std::string path = dir.File(name);
        // The temporary stream closes at the end of this statement. That must happen before utime,
        // or writing the content would set the time back to now.
        std::ofstream(path) << "RIFF";
        // The access time stays at now and only the modification time goes back, so the age has to
        // be judged by the latter.
        const utimbuf times { now, now - time_t(daysOld) * 86400 };
        utime(path.c_str(), &times);
        return path;
    };
    // The only file that may go. At 20 days it is past the limit, while Track 3 at 13 days is not.
    const std::string oldTake = make("Track 1.wav", 20);
    const std::string referenced = make("Track 2.wav", 20);
    const std::string recent = make("Track 3.wav", 13);
    const std::string userFile = make("Notes.txt", 200);
    const std::string hidden = make(".Track 4.wav", 200);
    // The folder must exist before make() writes into it, because a file stream does not create
    // folders.
    std::filesystem::create_directories(dir.File("Sub"));
    const std::string nested = make("Sub/Track 5.wav", 200);
    // A link to an old recording is left, and so is what it points to.
    const std::string target = make("Sub/Target.wav", 200);
    std::filesystem::create_symlink(target, dir.File("Link.wav"));

    // References are given as bare file names, without the folder. The result is the number of
    // files removed.
    EXPECT_EQ(Housekeeping::CleanDefaultAudioFolder(wxString::FromUTF8(dir.Path()), { "Track 2.wav" }, now), 1);
    EXPECT_FALSE(std::filesystem::exists(oldTake));
    for (const std::string& kept : { referenced, recent, userFile, hidden, nested, target })
        EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
    // Asks about the link itself; exists() would follow it and only speak for the target.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("Link.wav")));
    // No folder: nothing happens.
    EXPECT_EQ(Housekeeping::CleanDefaultAudioFolder(wxString(), {}, now), 0);
}
