// Transcription: the transcript of an audio file (what the transcription service recognised,
// and what the manuscript changed), a flow-text element of words with times in seconds, and the
// transcripts that regions derive from it. A pool file keeps its one authoritative transcript as
// its "Transcription" value; a region derives its own by extracting its span from the file's, a
// virtual region assembles its own from its sub-regions' transcripts, and manuscript edits are
// carried back into the file's transcript. "Revision" counts changes so that derived transcripts
// know when they are stale. UI thread only.
//
// Items of a transcript, in reading order: Words, Runs holding " " between words, punctuation
// Runs, and whatever the manuscript put there. A transcript made from a service result holds
// one Paragraph whose children are the items; the operations below look through it.
#pragma once

#include "ObjectModel/Text/TextElement.h"

class wxXmlNode;

namespace N {
class Collection;
class TextUndoUnit;
}

// What carrying edits back needs of the text undo code, which lives above the session; filled
// at start-up, by tests with fakes. Without the hook, changes are made without being recorded.
struct TranscriptionHooks {
    // Records the element's current value of the property in the undo unit and sets the new one.
    void (*RecordChange)(N::TextUndoUnit* undo, N::Element* element, const UString& name, N::Property* value)
        = nullptr;
};
TranscriptionHooks& GetTranscriptionHooks();

// One recognised word: "s" (start) and "l" (length) in seconds, "sp" the speaker label on the
// first word of a speaker's turn, "tags" the service's tags; its text is its Run child.
class Word : public Span {
public:
    Word();
    // A word holding one Run with the text; no times.
    explicit Word(const UString& text);
};

class Transcription : public TextElement {
public:
    // A transcript derived from a source transcript (not counted: it does not keep its source
    // alive), or an empty one without a source.
    explicit Transcription(Transcription* source = nullptr);
    ~Transcription() override;

    Transcription* GetSource() const { return m_source; }
    void SetSource(Transcription* source) { m_source = source; }

    // The transcript as plain text: a line break before a word that starts more than a second
    // after the previous word ended. Computed once and kept until an operation below changes
    // the transcript.
    const UString& GetText();

    // Fills this derived transcript from its source with the words whose middle lies strictly
    // inside (from, from + length), in milliseconds of the source. False (nothing changed)
    // without a source or when the source has no items.
    bool Extract(int from, int length);
    // Replaces the items that overlap (start, end] (milliseconds of this transcript) with the
    // timed items of the other transcript that fall into the window, a time t of the other
    // being t + shift here. False (nothing changed) when the other has no items.
    bool Splice(const Transcription* other, int start, int shift, int end);
    // Carries the words of this derived transcript back into its source for [from, to] seconds
    // of the source's time, a time t here being t + shift there. The undo unit may be null.
    // True when the source changed; its revision (and this one's) then goes up by one.
    bool MergeEdits(N::TextUndoUnit* undo, double shift, double from, double to);
    // Whether speaker labels are usable: the first item has none (a separated speaker turn
    // always names its first word) or one other than "UU". False without items.
    bool HasSpeakers() const;
    // Renames a speaker throughout the root transcript (the one at the end of the sources),
    // every change and the root's raised revision recorded in the undo unit. False when no
    // label changed.
    bool RenameSpeaker(N::TextUndoUnit* undo, const UString& oldName, const UString& newName);

    // Fills this new, empty transcript with one Paragraph of the words of a transcription
    // service's JSON result (TranscriptionResult.cpp). diarized: the job asked for speaker
    // separation. False, and nothing added, when the text is no result of a known form.
    bool ParseResult(const UString& json, bool diarized);

    // Rewrites the "s" and "l" attributes of the words of `node`, the stored form of
    // `transcript`, with three decimals where the object model's six significant digits would
    // change their millisecond (times from 1000 s on). Other attributes stay as written.
    static void KeepWordTimes(wxXmlNode* node, const Transcription* transcript);

    // The items: the children of the first child when that is a Paragraph, else the own
    // children; null when there are none.
    static N::Collection* GetItems(const N::Element* transcript);

    static const UString& RevisionName(); // "Revision": Int32, absent reads as 0
    static const UString& LengthName(); // "Length": Int32, a virtual region's length

private:
    void ForgetText() { m_text.Clear(); }

    Transcription* m_source;
    UString m_text;
};

N::PropertyType* GetTranscriptionType(); // "Transcription", base "TextElement"
N::PropertyType* GetWordType(); // "Word", base "Span"
