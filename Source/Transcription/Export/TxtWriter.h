// TxtWriter: the plain-text export ("Text"): a byte order mark, the title block, chapter lines,
// a line per speaker turn with its time, and paragraphs separated by blank lines. Options
// "Speakers", "TimeStamps" and "MoreTimeStamps" (a time line before every later paragraph of a
// turn).
#pragma once

#include "Transcription/Export/ManuscriptWriter.h"

class TxtWriter : public ManuscriptWriter {
public:
    explicit TxtWriter(const UString& path);

    void WriteHeader(const UString& title, const UString& album, const UString& author) override;
    void WriteChapter(int time, const UString& name, Marker* chapter) override;
    void BeginSpeaker(int time, const UString& name) override;
    void EndSpeaker(int time) override;
    void BeginParagraph(int time) override;
    void EndParagraph(int time) override;
    void WriteWord(int start, int end, N::Element* element) override;

private:
    UString m_paragraph;
    bool m_timeStamps;
    bool m_moreTimeStamps;
    // A speaker line was just written: the paragraph after it needs no time line of its own.
    bool m_afterSpeakerLine = false;
};
