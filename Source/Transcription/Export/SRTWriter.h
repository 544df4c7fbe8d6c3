// SRTWriter: the SubRip export ("SRT"): numbered cues of at most two lines of "MaxChars" bytes
// each (32 by default), a speaker's name before the first line of a turn ("Speakers"). The
// WebVTT writer is built on it.
#pragma once

#include "Transcription/Export/ManuscriptWriter.h"

class SRTWriter : public ManuscriptWriter {
public:
    explicit SRTWriter(const UString& path);

    void BeginSpeaker(int time, const UString& name) override;
    void EndSpeaker(int time) override;
    void BeginParagraph(int time) override;
    void EndParagraph(int time) override;
    void WriteWord(int start, int end, N::Element* element) override;
    // A cue time: "00:01:02,500", hours counted on past 24.
    virtual UString FormatTime(int ms);

    // Names too short to be a speaker's (below 3 bytes) and automatic labels ("F" and a digit)
    // start no cue.
    static bool IsIgnoredSpeaker(const UString& name);

protected:
    // For the WebVTT writer, whose options live in its own group.
    SRTWriter(int format, const UString& path);
    // Writes the cue when it has text and starts an empty one.
    void FlushCue();

    int32_t m_maxChars;
    int32_t m_cueNumber = 0; // -1: cues are not numbered
    int32_t m_linesPerCue = 2;
    int32_t m_cueStart = kNoTime;
    int32_t m_cueEnd = kNoTime;
    UString m_line1;
    UString m_line2;
    UString m_voice; // the WebVTT voice of the cue; never set for SubRip
};
