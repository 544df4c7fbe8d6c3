// Helpers of the region, virtual region and clip tests: XML text in and out, pool files that
// are never opened (their length is given), and transcripts of words with times.
#pragma once

#include "AudioFiles/Wave/AudioFile.h"
#include "ObjectModel/Elements/Collection.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Transcription/Transcription.h"
#include "Session/Tracks/VRegion.h"

#include <gtest/gtest.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <memory>
#include <string>
#include <vector>

namespace RegionTest {

// An element's markup on one line: attributes in document order, then the child elements.
inline std::string Dump(const wxXmlNode* node)
{
    std::string text = "<" + node->GetName().utf8_string();
    for (const wxXmlAttribute* a = node->GetAttributes(); a; a = a->GetNext())
        text += " " + a->GetName().utf8_string() + "=\"" + a->GetValue().utf8_string() + "\"";
    const wxXmlNode* child = node->GetChildren();
    if (!child)
        return text + "/>";
    text += ">";
    for (; child; child = child->GetNext())
        text += child->GetType() == wxXML_ELEMENT_NODE ? Dump(child) : child->GetContent().utf8_string();
    return text + "</" + node->GetName().utf8_string() + ">";
}

// A parsed document; the root is the element given as text.
inline std::unique_ptr<wxXmlDocument> Parse(const std::string& markup)
{
    auto document = std::make_unique<wxXmlDocument>();
    wxStringInputStream in(wxString::FromUTF8(markup.c_str()));
    EXPECT_TRUE(document->Load(in)) << markup;
    return document;
}

inline std::unique_ptr<wxXmlNode> NewElement(const char* name)
{
    return std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, name);
}

// Puts pool files into the current pool and empties it again; the shared sub-region table is
// reset at both ends so that each test numbers from 1.
class PoolFixture : public ::testing::Test {
protected:
    PoolFixture() { VRegion::ResetSharedRegions(); }
    ~PoolFixture() override
    {
        VRegion::ResetSharedRegions();
        AudioPool::Get()->ReleaseFiles();
        TranscriptsChanged() = false;
    }

    // A pool file with the id whose length is known, so it is never opened. The pool holds it.
    AudioFile* AddFile(int id, const char* path, int lengthMs)
    {
        auto* file = new AudioFile(UString(path), lengthMs, 2);
        file->SetId(id);
        AudioPool::Get()->AppendFile(file);
        return file;
    }
};

struct TimedWord {
    const char* text;
    double start; // seconds
    double length;
    const char* speaker = nullptr;
};

// A file transcript as the service gives it: one paragraph of words with spacers between them.
inline Transcription* MakeFileTranscript(const std::vector<TimedWord>& words, int revision)
{
    auto* transcript = new Transcription(nullptr);
    auto* paragraph = new Paragraph();
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            paragraph->AddChild(new ::Run(UString(" ")));
        auto* word = new Word(UString(words[i].text));
        N::Property start(words[i].start);
        word->SetValue(UString("s"), &start);
        N::Property length(words[i].length);
        word->SetValue(UString("l"), &length);
        if (words[i].speaker) {
            N::Property speaker(words[i].speaker);
            word->SetValue(UString("sp"), &speaker);
        }
        paragraph->AddChild(word);
    }
    transcript->AddChild(paragraph);
    if (revision) {
        N::Property value(revision);
        transcript->SetValue(Transcription::RevisionName(), &value);
    }
    return transcript;
}

// Gives a pool file its transcript (the file keeps a reference).
inline void SetFileTranscript(AudioFile* file, Transcription* transcript)
{
    file->SetValue(GetTranscriptionPropertyName(), transcript);
    transcript->Release();
}

inline std::string Text(const N::Element* element) { return TextElement::GetText(element).c_str(); }

// The texts and starts of the timed items of a transcript, as "text@ms" joined by blanks.
inline std::string Words(const N::Element* transcript)
{
    std::string out;
    N::Collection* items = Transcription::GetItems(transcript);
    for (size_t i = 0; items && i < items->GetCount(); ++i) {
        auto* item = dynamic_cast<N::Element*>(items->Item(i));
        if (!item || !item->GetLocalValue(UString("s")))
            continue;
        if (!out.empty())
            out += " ";
        out += Text(item) + "@"
            + std::to_string(int(N::Property::ToDouble(item->GetValue(UString("s"))) * 1000 + 0.5));
    }
    return out;
}

} // namespace RegionTest
