// JSONWriter: the JSON export ("JSON"): one object with "version" and "segments", one segment
// per word with its speaker ("Speakers"), start and end in seconds and its text, punctuation
// that follows a word joined to it. The closing text is written when the writer is deleted.
#pragma once

#include "Transcription/Export/ManuscriptWriter.h"

class JSONWriter : public ManuscriptWriter {
public:
    explicit JSONWriter(const UString& path);
    ~JSONWriter() override;

    void BeginSpeaker(int time, const UString& name) override;
    void EndSpeaker(int time) override;
    void BeginParagraph(int time) override;
    void EndParagraph(int time) override;
    void WriteWord(int start, int end, N::Element* element) override;

    // The text as a JSON string, quotes included.
    static UString Quote(const UString& text);
    // Milliseconds as seconds: "%g", or three decimals where "%g" would lose the millisecond.
    static UString Seconds(int ms);

private:
    void WriteSegment();

    static constexpr const char* kIndent[3] = { "  ", "    ", "       " };
    UString m_speaker;
    UString m_segmentSpeaker;
    UString m_body;
    int32_t m_segments = 0;
    int32_t m_start = kNoTime;
    int32_t m_end = kNoTime;
};
