// AdlWriter: the session as an AES31-3 audio decision list (".adl"), the edit list other audio
// workstations read: the program and version that wrote it, the project's title, the sequence
// at the session's sample rate, the track list, a source index of the pool files the regions
// play and one event per region (source in, destination in and out, its fades). Times are in
// the time-code character format at 25 frames per second with the sample within the frame,
// counted at the session's rate.
#pragma once

#include "Foundation/Text/UString.h"

#include <cstdint>
#include <string>

class Session;

class AdlWriter {
public:
    explicit AdlWriter(Session* session) : m_session(session) { }

    // Writes the list to the path through a temporary file beside it, renamed over the path
    // only once it is whole; false (and the path untouched) when that failed.
    bool Write(const UString& path);
    // The list's text.
    std::string Format() const;

    // A time in milliseconds as "HH|MM|SS|FF.ssss" (or "/ssss" for the 44.1 kHz family).
    static std::string FormatTime(int64_t ms, int32_t sampleRate);

private:
    Session* m_session;
};
