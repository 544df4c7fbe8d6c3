// The hub's calls into the recording half of the engine: track streams, the record start, the
// record mode and the track inputs. The hub makes them through this table; its entries call the
// engine's members (answering as an engine without track streams does where a member is not
// there: nothing to record, no input) and tests replace them to script the recorder.
#pragma once

class AudioEngine;

struct EngineRecordCalls {
    bool (*CanRecord)(AudioEngine& engine) = nullptr;
    // startMs -1: the current position.
    bool (*StartRecord)(AudioEngine& engine, int startMs, int mode) = nullptr;
    // The record mode to use: the engine's own choice on a single-channel input or when the
    // mode is automatic (-1), else the mode.
    int (*ChooseRecordMode)(AudioEngine& engine, int mode) = nullptr;
    void (*SetRecordMode)(AudioEngine& engine, int mode) = nullptr;
    // Whether the track streams changed.
    bool (*EnableTrackStream)(AudioEngine& engine, int track, bool enable, int mode) = nullptr;
    void (*OpenTrackStreams)(AudioEngine& engine, bool open, bool deleteAll) = nullptr;
    double (*GetTrackInputVolume)(AudioEngine& engine, int track) = nullptr;
    double (*SetTrackInputVolume)(AudioEngine& engine, int track, double volume) = nullptr;
    bool (*TrackHasInput)(AudioEngine& engine, int track) = nullptr;
    bool (*RouteTrackInput)(AudioEngine& engine, int track, int mode) = nullptr;
};
// The table, filled with the engine's own calls.
EngineRecordCalls& GetEngineRecordCalls();
// Puts the engine's own calls back.
void ResetEngineRecordCalls();
