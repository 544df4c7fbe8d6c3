/*
 * Reuses the SRT cue building with numbering off and one line per cue, and replaces the speaker
 * handling and the time format.
 */
#include "Transcription/Export/VTTWriter.h"

VTTWriter::VTTWriter(const UString& path)
    : SRTWriter(2, path)
{
    m_cueNumber = -1;
    m_linesPerCue = 1;
    if (IsOpen())
        Write(UString("WEBVTT\n\n"));
}

void VTTWriter::BeginSpeaker(int time, const UString& name)
{
    if (IsIgnoredSpeaker(name))
        return;
    FlushCue();
    m_cueStart = time;
    // FlushCue leaves the voice alone, so later cues keep it until another name arrives.
    if (HasSpeakers())
        m_voice = name;
}

UString VTTWriter::FormatTime(int ms)
{
    if (ms < 0)
        ms = 0;
    if (ms < 3600000)
        return UString::Format("%02d:%02d.%03d", ms / 60000, ms / 1000 % 60, ms % 1000);
    return UString::Format("%02d:%02d:%02d.%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}
