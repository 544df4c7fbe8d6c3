// Transcription::ParseResult: the transcription service's JSON result as the items of a new
// transcript. Four result forms, told apart by the root: an object with "results" (words with
// speakers and tags, punctuation as items of its own), with "transcription" (sub-word tokens
// with hundredth-second times), with "segments" (words with start and end), or an array of
// items with "timestamps" (word, start, end, punctuation attached to the word).
#include "Session/Transcription/Transcription.h"

#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Data/Json.h"
#include "ObjectModel/Elements/Collection.h"

#include <algorithm>
#include <cstdint>

using N::Collection;
using N::Element;
using N::Property;

namespace {

// An object member (null when the value is no object or lacks it).
Property* Member(const Property* object, const char* name)
{
    auto* element = dynamic_cast<const Element*>(object);
    // A Collection is refused, so a JSON array at the root fails each member test in ParseResult
    // and reaches its array case. A null object gives null too, which lets lookups be chained.
    if (!element || dynamic_cast<const Collection*>(object))
        return nullptr;
    return element->GetLocalValue(UString(name));
}

Collection* Array(const Property* object, const char* name)
{
    return dynamic_cast<Collection*>(Member(object, name));
}

// Scalar array members arrive wrapped in an element's "Value".
Property* Scalar(Property* item)
{
    if (auto* element = dynamic_cast<Element*>(item); element && !dynamic_cast<Collection*>(item))
        return element->GetLocalValue(UString("Value"));
    return item;
}

UString TextOf(const Property* object, const char* name) { return Property::ToString(Member(object, name)); }
double NumberOf(const Property* object, const char* name) { return Property::ToDouble(Member(object, name)); }

void SetNumber(Element* element, const UString& name, double value)
{
    Property number(value);
    element->SetValue(name, &number);
}

void SetText(Element* element, const char* name, const UString& value)
{
    Property text(value);
    element->SetValue(UString(name), &text);
}

const UString& S()
{
    static const UString name("s");
    return name;
}

const UString& L()
{
    static const UString name("l");
    return name;
}

void AddRun(Paragraph* paragraph, const UString& text) { paragraph->AddChild(new Run(text)); }

void AddSpacer(Paragraph* paragraph) { AddRun(paragraph, UString(" ")); }

// A word with start and length where they are known (not negative).
Word* AddTimedWord(Paragraph* paragraph, const UString& text, double start, double end)
{
    auto* word = new Word(text);
    // The length is stored instead of the end: 1.5 to 2.0 gives s 1.5 and l 0.5.
    if (start >= 0)
        SetNumber(word, S(), start);
    if (end >= 0)
        SetNumber(word, L(), end - start);
    paragraph->AddChild(word);
    return word;
}

void ReadResults(Paragraph* paragraph, const Collection* results, bool diarized)
{
    UString lastSpeaker;
    for (size_t i = 0; results && i < results->GetCount(); ++i) {
        Property* item = results->Item(i);
        Collection* alternatives = Array(item, "alternatives");
        if (!alternatives || alternatives->IsEmpty())
            continue;
        Property* alternative = alternatives->Item(0);
        const UString text = TextOf(alternative, "content");
        if (TextOf(item, "type") != "word") {
            if (!text.IsEmpty())
                AddRun(paragraph, text + " ");
            continue;
        }
        auto* word = new Word(text);
        const double start = NumberOf(item, "start_time");
        SetNumber(word, S(), start);
        SetNumber(word, L(), NumberOf(item, "end_time") - start);
        const UString speaker = TextOf(alternative, "speaker");
        // The label goes on the first word of a turn. The comparison uses the service's own label,
        // not the replaced one, so a row of "UU" words gets a single "S0". With speaker separation
        // on, the replacement keeps HasSpeakers from judging the labels unusable when such a word
        // comes first.
        if (speaker != lastSpeaker) {
            lastSpeaker = speaker;
            SetText(word, "sp", diarized && speaker == "UU" ? UString("S0") : speaker);
        }
        // The tags "a" and "b" are stored as "a; b". An empty list still sets the attribute, to an
        // empty text.
        if (Member(alternative, "tags")) {
            UString joined;
            if (Collection* tags = Array(alternative, "tags"))
                for (size_t t = 0; t < tags->GetCount(); ++t) {
                    if (t > 0)
                        joined += "; ";
                    joined += Property::ToString(Scalar(tags->Item(t)));
                }
            SetText(word, "tags", joined);
        }
        paragraph->AddChild(word);
    }
}

void ReadTokens(Paragraph* paragraph, const Collection* segments)
{
    // Outlives the segment, unlike the pointer to the previous word: punctuation that opens the
    // next segment can still follow the last word of this one.
    bool wordOpen = false;
    for (size_t i = 0; segments && i < segments->GetCount(); ++i) {
        Collection* tokens = Array(segments->Item(i), "tokens");
        if (!tokens || tokens->IsEmpty())
            continue;
        Word* previous = nullptr;
        for (size_t k = 0; k < tokens->GetCount(); ++k) {
            Property* token = tokens->Item(k);
            UString text = TextOf(token, "text");
            if (text.IsEmpty())
                continue;
            // The token's time in milliseconds; it also ends the word before it.
            Property* dtw = Member(token, "t_dtw");
            // Minus one stands for no known time. Otherwise the hundredths become milliseconds and
            // are moved 25 earlier, stopping at 0: 100 gives 975, and 1 gives 0.
            int64_t ms = -1;
            if (dtw) {
                const int64_t t = Property::ToInt(dtw);
                if (t >= 0)
                    ms = std::max<int64_t>(10 * t, 25) - 25;
            }
            // Tokens that continue the word set its length as well, and the token that starts the
            // next word has the last say: a word at 0.975 s followed by one at 1.475 s gets 0.5 s.
            if (ms >= 0 && previous)
                SetNumber(previous, L(), double(ms) / 1000.0 - Property::ToDouble(previous->GetValue(S())));
            // Bracketed tokens stay out of the transcript but still end the word before them,
            // which is why the length is set first. Clearing the pointer keeps later tokens from
            // changing that word.
            if (text.GetChar(0) == '[') {
                previous = nullptr;
                continue;
            }
            int64_t start = ms;
            int64_t end = -1;
            // Without t_dtw the times are the token's offsets in milliseconds, and the word gets
            // its length at once instead of from the next token.
            if (!dtw) {
                Property* offsets = Member(token, "offsets");
                start = Property::ToInt(Member(offsets, "from"));
                end = Property::ToInt(Member(offsets, "to"));
            }
            bool newWord = false;
            // A leading space marks a new word and is cut off. Without one, a single character
            // other than an apostrophe becomes a Run after an open word ("," is stored as ", "),
            // other text is joined to the previous word, and longer text with no word to join
            // starts a new one. A single character with no word open is dropped.
            if (text.GetChar(0) == ' ') {
                text = text.Mid(1);
                newWord = true;
            } else if (wordOpen && text.Length() == 1 && text.GetChar(0) != '\'') {
                AddRun(paragraph, text + " ");
                wordOpen = false;
            } else if (wordOpen && previous) {
                const UString joined = TextElement::GetText(previous) + text;
                // The children are cleared first so that the word keeps one Run: "trans" and
                // "cript" become a single "transcript".
                previous->SetValue(N::Names::Children(), N::GetNull());
                previous->AddChild(new Run(joined));
            } else if (text.Length() > 1) {
                newWord = true;
            }
            if (!newWord)
                continue;
            auto* word = new Word(text);
            if (start >= 0)
                SetNumber(word, S(), double(float(start) / 1000.0f));
            if (end >= 0)
                SetNumber(word, L(), double(float(end - start) / 1000.0f));
            paragraph->AddChild(word);
            previous = word;
            wordOpen = true;
        }
    }
}

void ReadSegments(Paragraph* paragraph, const Collection* segments)
{
    // Carried across segments, so a spacer also stands between the last word of one segment and
    // the first of the next, but none at the start or end of the paragraph.
    bool first = true;
    for (size_t i = 0; segments && i < segments->GetCount(); ++i) {
        Collection* words = Array(segments->Item(i), "words");
        for (size_t k = 0; words && k < words->GetCount(); ++k) {
            Property* item = words->Item(k);
            const UString text = TextOf(item, "text");
            if (text.IsEmpty())
                continue;
            if (!first)
                AddSpacer(paragraph);
            AddTimedWord(paragraph, text, NumberOf(item, "start"), NumberOf(item, "end"));
            first = false;
        }
    }
}

void ReadTimestamps(Paragraph* paragraph, const Collection* items)
{
    // True after a word without a closing mark, across items as well. A mark's Run already ends in
    // a space, so the word after it needs no spacer.
    bool wordOpen = false;
    for (size_t i = 0; items && i < items->GetCount(); ++i) {
        Collection* stamps = Array(items->Item(i), "timestamps");
        for (size_t k = 0; stamps && k < stamps->GetCount(); ++k) {
            auto* entry = dynamic_cast<Collection*>(stamps->Item(k));
            if (!entry || entry->GetCount() < 3)
                continue;
            UString text = Property::ToString(Scalar(entry->Item(0)));
            if (text.IsEmpty())
                continue;
            const double start = Property::ToDouble(Scalar(entry->Item(1)));
            const double end = Property::ToDouble(Scalar(entry->Item(2)));
            UString mark;
            const char last = text.GetChar(text.Length() - 1);
            // Splits off one closing mark: "done." becomes the word "done" and the Run ". ", while
            // "what?!" keeps its question mark. The length test leaves a lone "." as a word, since
            // cutting it would leave an empty one.
            if (text.Length() >= 2 && (last == '!' || last == ',' || last == '.' || last == '?')) {
                mark = text.Right(1);
                text = text.Left(text.Length() - 1);
            }
            if (wordOpen)
                AddSpacer(paragraph);
            AddTimedWord(paragraph, text, start, end);
            if (!mark.IsEmpty()) {
                AddRun(paragraph, mark + " ");
                wordOpen = false;
            } else {
                wordOpen = true;
            }
        }
    }
}

} // namespace

bool Transcription::ParseResult(const UString& json, bool diarized)
{
    CLocaleScope numbers;
    N::Ref<Property> root(ParseJson(json));
    if (!root)
        return false;
    enum class Form { Results, Tokens, Segments, Timestamps } form;
    // The tests look for the member's presence, not its type. A "results" that is no array still
    // selects its form and ends in true with an empty Paragraph, so true does not promise words.
    if (Member(root.get(), "results"))
        form = Form::Results;
    else if (Member(root.get(), "transcription"))
        form = Form::Tokens;
    else if (Member(root.get(), "segments"))
        form = Form::Segments;
    else if (dynamic_cast<Collection*>(root.get()))
        form = Form::Timestamps;
    else
        return false;

    // From here on the transcript changes, so the kept text is dropped; the failures above leave
    // everything as it was.
    ForgetText();
    auto* paragraph = new Paragraph();
    AddChild(paragraph);
    switch (form) {
    case Form::Results:
        ReadResults(paragraph, Array(root.get(), "results"), diarized);
        break;
    case Form::Tokens:
        ReadTokens(paragraph, Array(root.get(), "transcription"));
        break;
    case Form::Segments:
        ReadSegments(paragraph, Array(root.get(), "segments"));
        break;
    case Form::Timestamps:
        // The cast holds because this form is chosen just when the root is a Collection.
        ReadTimestamps(paragraph, static_cast<Collection*>(root.get()));
        break;
    }
    return true;
}
