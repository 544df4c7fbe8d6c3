// HTMLWriter: the HTML export ("HTML"): a fragment without document frame, a <cite> with the
// speaker's name ("Speakers") and a <time> per speaker turn, and a <p> per paragraph, all text
// escaped.
#pragma once

#include "Transcription/Export/ManuscriptWriter.h"

class HTMLWriter : public ManuscriptWriter {
public:
    explicit HTMLWriter(const UString& path);

    void BeginSpeaker(int time, const UString& name) override;
    void EndSpeaker(int time) override;
    void BeginParagraph(int time) override;
    void EndParagraph(int time) override;
    void WriteWord(int start, int end, N::Element* element) override;

private:
    UString m_paragraph;
};
