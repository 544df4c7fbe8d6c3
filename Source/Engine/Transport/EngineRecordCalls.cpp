#include "Engine/Transport/EngineRecordCalls.h"

#include "Engine/Core/AudioEngine.h"
#include "Engine/Devices/AudioDevices.h"


namespace {

bool CanRecord(AudioEngine& engine)
{
    return engine.CanRecord();
}

bool StartRecord(AudioEngine& engine, int startMs, int mode)
{
    engine.SetRecordMode(mode);
    return engine.StartRecord(startMs);
}

int ChooseRecordMode(AudioEngine& engine, int mode)
{
    // A single-channel default input, or the automatic mode, leaves the choice to the engine.
    const AudioDevices& catalogue = AudioDevices::Get();
    const int input = catalogue.GetInputIndex();
    const bool monoInput = input >= 0 && catalogue.GetChannelCount(input, 2) == 1;
    if (mode != -1 && !monoInput)
        return mode;
    return engine.DetectRecordMode();
}

void SetRecordMode(AudioEngine& engine, int mode)
{
    engine.SetRecordMode(mode);
}

bool EnableTrackStream(AudioEngine& engine, int track, bool enable, int mode)
{
    return engine.EnableTrackStream(track, enable, mode);
}

void OpenTrackStreams(AudioEngine& engine, bool open, bool deleteAll)
{
    engine.OpenTrackStreams(open, deleteAll);
}

double GetTrackInputVolume(AudioEngine& engine, int track)
{
    return engine.GetTrackInputVolume(track);
}

double SetTrackInputVolume(AudioEngine& engine, int track, double volume)
{
    return engine.SetTrackInputVolume(track, volume);
}

bool TrackHasInput(AudioEngine& engine, int track)
{
    return engine.TrackHasInput(track);
}

bool RouteTrackInput(AudioEngine& engine, int track, int mode)
{
    return engine.RouteTrackInput(track, mode);
}

EngineRecordCalls MakeEngineCalls()
{
    EngineRecordCalls calls;
    calls.CanRecord = &CanRecord;
    calls.StartRecord = &StartRecord;
    calls.ChooseRecordMode = &ChooseRecordMode;
    calls.SetRecordMode = &SetRecordMode;
    calls.EnableTrackStream = &EnableTrackStream;
    calls.OpenTrackStreams = &OpenTrackStreams;
    calls.GetTrackInputVolume = &GetTrackInputVolume;
    calls.SetTrackInputVolume = &SetTrackInputVolume;
    calls.TrackHasInput = &TrackHasInput;
    calls.RouteTrackInput = &RouteTrackInput;
    return calls;
}

} // namespace

EngineRecordCalls& GetEngineRecordCalls()
{
    static EngineRecordCalls calls = MakeEngineCalls();
    return calls;
}

void ResetEngineRecordCalls()
{
    GetEngineRecordCalls() = MakeEngineCalls();
}
