/*
 * Fills a table of function pointers with adapters that forward to the recording members of
 * AudioEngine. Each adapter is a template that asks at compile time whether the engine has the
 * member, and otherwise gives a neutral answer or does nothing. Callers fetch the one shared table
 * by reference, so an entry replaced there takes effect for everyone until the table is reset.
 */
#include "Engine/Transport/EngineRecordCalls.h"

#include "Engine/Core/AudioEngine.h"
#include "Engine/Devices/AudioDevices.h"

#include <concepts>

namespace {

// Templates over the engine type, so that a member the engine does not have (yet) drops out of
// the build and the call answers as for no track streams.
template <typename Engine>
bool CanRecord(Engine& engine)
{
    // The test must depend on the template parameter: in a plain function the missing member would
    // be a compile error instead of a discarded branch.
    if constexpr (requires { { engine.CanRecord() } -> std::convertible_to<bool>; })
        return engine.CanRecord();
    else
        return false;
}

template <typename Engine>
bool StartRecord(Engine& engine, int startMs, int mode)
{
    // The two-argument form is preferred because it passes the mode along with the start.
    if constexpr (requires { { engine.StartRecord(startMs, mode) } -> std::convertible_to<bool>; })
        return engine.StartRecord(startMs, mode);
    else if constexpr (requires { { engine.StartRecord(startMs) } -> std::convertible_to<bool>; }) {
        // An engine with the one-argument start gets its mode beforehand, since the start call
        // itself cannot carry it.
        if constexpr (requires { engine.SetRecordMode(mode); })
            engine.SetRecordMode(mode);
        return engine.StartRecord(startMs);
    } else
        return false;
}

template <typename Engine>
int ChooseRecordMode(Engine& engine, int mode)
{
    // The default input has one channel: the engine records its left channel.
    const AudioDevices& catalogue = AudioDevices::Get();
    const int input = catalogue.GetInputIndex();
    const bool monoInput = input >= 0 && catalogue.GetChannelCount(input, 2) == 1;
    // A given mode stands only on an input that is not mono: mode 1 with two channels returns 1,
    // while mode 1 with one channel goes on to the detection below. A negative input index counts
    // as not mono.
    if (mode != -1 && !monoInput)
        return mode;
    if constexpr (requires { { engine.DetectRecordMode() } -> std::convertible_to<int>; })
        return engine.DetectRecordMode();
    else
        return monoInput ? 2 : 0;
}

template <typename Engine>
void SetRecordMode(Engine& engine, int mode)
{
    if constexpr (requires { engine.SetRecordMode(mode); })
        engine.SetRecordMode(mode);
}

template <typename Engine>
bool EnableTrackStream(Engine& engine, int track, bool enable, int mode)
{
    if constexpr (requires { { engine.EnableTrackStream(track, enable, mode) } -> std::convertible_to<bool>; })
        return engine.EnableTrackStream(track, enable, mode);
    else
        return false;
}

template <typename Engine>
void OpenTrackStreams(Engine& engine, bool open, bool deleteAll)
{
    if constexpr (requires { engine.OpenTrackStreams(open, deleteAll); })
        engine.OpenTrackStreams(open, deleteAll);
}

template <typename Engine>
double GetTrackInputVolume(Engine& engine, int track)
{
    if constexpr (requires { { engine.GetTrackInputVolume(track) } -> std::convertible_to<double>; })
        return engine.GetTrackInputVolume(track);
    else
        return -1.0;
}

template <typename Engine>
double SetTrackInputVolume(Engine& engine, int track, double volume)
{
    if constexpr (requires { { engine.SetTrackInputVolume(track, volume) } -> std::convertible_to<double>; })
        return engine.SetTrackInputVolume(track, volume);
    else
        return -1.0;
}

template <typename Engine>
bool TrackHasInput(Engine& engine, int track)
{
    if constexpr (requires { { engine.TrackHasInput(track) } -> std::convertible_to<bool>; })
        return engine.TrackHasInput(track);
    else
        return false;
}

template <typename Engine>
bool RouteTrackInput(Engine& engine, int track, int mode)
{
    if constexpr (requires { { engine.RouteTrackInput(track, mode) } -> std::convertible_to<bool>; })
        return engine.RouteTrackInput(track, mode);
    else
        return false;
}

EngineRecordCalls MakeEngineCalls()
{
    EngineRecordCalls calls;
    calls.CanRecord = &CanRecord<AudioEngine>;
    calls.StartRecord = &StartRecord<AudioEngine>;
    calls.ChooseRecordMode = &ChooseRecordMode<AudioEngine>;
    calls.SetRecordMode = &SetRecordMode<AudioEngine>;
    calls.EnableTrackStream = &EnableTrackStream<AudioEngine>;
    calls.OpenTrackStreams = &OpenTrackStreams<AudioEngine>;
    calls.GetTrackInputVolume = &GetTrackInputVolume<AudioEngine>;
    calls.SetTrackInputVolume = &SetTrackInputVolume<AudioEngine>;
    calls.TrackHasInput = &TrackHasInput<AudioEngine>;
    calls.RouteTrackInput = &RouteTrackInput<AudioEngine>;
    return calls;
}

} // namespace

EngineRecordCalls& GetEngineRecordCalls()
{
    // Built on the first call and then kept, so the returned reference stays valid for the rest of
    // the run.
    static EngineRecordCalls calls = MakeEngineCalls();
    return calls;
}

void ResetEngineRecordCalls()
{
    // Assigns into the existing table, so references obtained earlier see the restored entries
    // too.
    GetEngineRecordCalls() = MakeEngineCalls();
}
