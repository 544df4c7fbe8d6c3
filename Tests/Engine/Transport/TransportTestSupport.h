// The transport tests' fixture: the real hub over the real engine on the engine tests' device
// stream, a listener that logs every call with its arguments in order, and a scripted recorder
// in place of the engine's record half (the hub reaches it through EngineRecordCalls).
#pragma once

#include "EngineTestSupport.h"
#include "MixerTestSupport.h"

#include "Engine/Core/AudioEngine.h"
#include "Engine/Core/EngineGlobals.h"
#include "Engine/Transport/CommandCenter.h"
#include "Engine/Transport/EngineRecordCalls.h"
#include "Engine/Transport/TransportGlobals.h"
#include "Foundation/Text/TimeText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TransportTest {

// Logs every listener call as one text ("command 32 324 1", "time 100", ...). Ticks and positions
// are logged only when asked for, so that the tests read the announcements in order.
class LoggingListener : public CommandCenter::Listener {
public:
    // A name goes in front of each entry, so two listeners can be told apart: with the name "a" an
    // entry reads "a command 32 324 1".
    explicit LoggingListener(const char* name = "") : m_name(name) { }
    ~LoggingListener() = default;

    void OnCommand(int code, int key, bool flag) override { Add("command %d %d %d", code, key, int(flag)); }
    void OnTime(int ms) override
    {
        // The hook runs whatever logTimes says, and before the entry is written, so anything it
        // causes to be logged stands ahead of this time.
        if (onTime)
            onTime(ms);
        if (logTimes)
            Add("time %d", ms);
    }
    void OnTimer() override
    {
        // Counted even when ticks are not logged.
        ++ticks;
        if (logTicks)
            Add("tick");
    }
    void OnMarkPoint(int ms, bool isOut, bool flag, int extra) override
    {
        Add("mark %d %d %d %d", ms, int(isOut), int(flag), extra);
    }
    bool OnRecordPrepare(int ms, int channels, int track, UString* takeName) override
    {
        // Logs the name as it came in, before this listener may fill it. A name that is already
        // set is kept, and an empty prepareName leaves the caller's name empty; the answer is
        // prepareResult either way.
        Add("prepare %d %d %d %s", ms, channels, track, takeName->c_str());
        if (!takeName->IsEmpty() || prepareName.empty())
            return prepareResult;
        *takeName = UString(prepareName.c_str());
        return prepareResult;
    }
    void OnRecordDone(int ms) override
    {
        // Logged before the hook runs, the other way round from OnTime, so entries made by the
        // hook follow "done".
        Add("done %d", ms);
        if (onRecordDone)
            onRecordDone(ms);
    }
    void OnSoloPlay(bool on) override { Add("solo %d", int(on)); }
    void OnInputArmed() override { Add("armed"); }
    void OnVariSpeed(bool on, double factor) override { Add("varispeed %d %.1f", int(on), factor); }
    void OnRecordArm(bool armed) override { Add("record arm %d", int(armed)); }

    // The log so far; emptied.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }

    std::vector<std::string> log;
    bool logTimes = false;
    bool logTicks = false;
    int ticks = 0;
    bool prepareResult = true;
    std::string prepareName;
    std::function<void(int)> onTime;
    std::function<void(int)> onRecordDone;

private:
    // The arguments must match the format by hand, since it is passed on at run time; this is why
    // the callers turn flags into int.
    template <typename... Args>
    void Add(const char* format, Args... args)
    {
        // Longer texts are cut to 159 characters. The name is added afterwards and does not count
        // towards this.
        char text[160];
        std::snprintf(text, sizeof text, format, args...);
        log.push_back(m_name.empty() ? std::string(text) : m_name + " " + text);
    }
    std::string m_name;
};

// What the scripted recorder was asked and answers.
struct Recorder {
    bool canRecord = true;
    bool startResult = true;
    int chosenMode = -2; // -2: the hub's mode, automatic taken as stereo
    bool enableResult = true;
    std::vector<std::string> calls;
};
// The engine calls below capture nothing and look the recorder up here each time they run. The
// static in an inline function is one pointer for the whole test program, and the returned
// reference lets the fixture set and clear it.
inline Recorder*& CurrentRecorder()
{
    static Recorder* current = nullptr;
    return current;
}

// The recorder is not owned and must outlive every call made through the table, as the calls use
// the pointer without testing it.
inline void InstallRecorder(Recorder* recorder)
{
    CurrentRecorder() = recorder;
    EngineRecordCalls& calls = GetEngineRecordCalls();
    calls.CanRecord = [](AudioEngine&) {
        CurrentRecorder()->calls.push_back("can record");
        return CurrentRecorder()->canRecord;
    };
    calls.StartRecord = [](AudioEngine&, int startMs, int mode) {
        CurrentRecorder()->calls.push_back("start " + std::to_string(startMs) + " " + std::to_string(mode));
        // A successful start also counts as input just now; a refused one leaves the time alone.
        if (CurrentRecorder()->startResult)
            LastInputTime() = GetTimeMs();
        return CurrentRecorder()->startResult;
    };
    // With chosenMode at -2, mode -1 becomes 0 and any other mode comes back unchanged; another
    // chosenMode wins over the mode asked for. This call leaves no entry in the list.
    calls.ChooseRecordMode = [](AudioEngine&, int mode) {
        const int chosen = CurrentRecorder()->chosenMode;
        return chosen != -2 ? chosen : mode == -1 ? 0 : mode;
    };
    calls.SetRecordMode = [](AudioEngine&, int mode) {
        CurrentRecorder()->calls.push_back("record mode " + std::to_string(mode));
    };
    // Enabling track 0 in mode 1 is listed as "enable 0 1 1", switching it off as "enable 0 0 1".
    calls.EnableTrackStream = [](AudioEngine&, int track, bool enable, int mode) {
        CurrentRecorder()->calls.push_back("enable " + std::to_string(track) + " " + std::to_string(int(enable)) + " "
            + std::to_string(mode));
        return CurrentRecorder()->enableResult;
    };
}

class TransportFixture : public MixerTest::MixerFixture {
protected:
    void SetUp() override
    {
        MixerFixture::SetUp();
        // These settings belong to the whole process, so each test sets them anew instead of
        // relying on what the last one left. The stream factory and the recorder are in place
        // before the hub is made.
        TestAudioStream::Next() = {};
        AudioEngine::SetStreamFactory(&TestAudioStream::Make);
        RunAudioAlways() = false;
        LoopPlay() = true;
        PreRollTime() = 3000;
        RecPreroll() = false;
        RewindOnStop() = false;
        LastInputTime() = GetTimeMs();
        InstallRecorder(&recorder);
        hub = std::make_unique<CommandCenter>();
        listener = std::make_unique<LoggingListener>();
    }
    void TearDown() override
    {
        // The listener goes while the hub still exists. The hub is then stopped and destroyed
        // before the record calls are reset and the recorder pointer is cleared, because stopping
        // may still reach them. A test may already have dropped the hub itself.
        listener.reset();
        if (hub)
            hub->Stop();
        hub.reset();
        ResetEngineRecordCalls();
        CurrentRecorder() = nullptr;
        AudioEngine::SetStreamFactory(nullptr);
        LoopPlay() = true;
        PreRollTime() = 3000;
        RecPreroll() = false;
        RewindOnStop() = false;
        MixerFixture::TearDown();
    }

    // A session of one track with a region of lengthMs from 0.
    void MakeSession(int lengthMs)
    {
        Track* track = AddTrack();
        // The length is widened before multiplying: 60000 ms * 44100 is 2,646,000,000, too large
        // for a 32-bit int. Divided by 1000 it gives 2,646,000 samples.
        AddRegion(track, Constant("tone.wav", uint64_t(lengthMs) * 44100 / 1000, 1000), 0);
    }
    void OpenEngine() { hub->OpenAudio(wxString(), false); }
    AudioEngine* Engine() { return hub->GetEngine(); }

    bool Press(int key, int modifiers = 0) { return hub->OnKey(key, true, modifiers); }
    bool Release(int key, int modifiers = 0) { return hub->OnKey(key, false, modifiers); }
    // One listener tick and one position tick.
    void Ticks(int pairs = 1)
    {
        // The two kinds of tick alternate, so a pair takes two timer calls; Ticks(2) makes four.
        for (int i = 0; i < 2 * pairs; ++i)
            hub->OnTimer();
    }

    // Declared before the hub, so it is also destroyed after it.
    Recorder recorder;
    std::unique_ptr<CommandCenter> hub;
    std::unique_ptr<LoggingListener> listener;
};

} // namespace TransportTest
