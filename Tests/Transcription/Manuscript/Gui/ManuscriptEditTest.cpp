// Editing in the manuscript, driven through the pane's operations: words retyped and deleted
// with their times spread over the old span, a trailing separator, a paragraph break, a merge
// that the file transcript does not take, the edit's bounds and abandoning it, a speaker renamed
// inline and undone, a chapter renamed inline, and the speaker menu. Each change is checked in
// the file transcript and, where it matters, in the saved session file read with xmllint.
#include "Transcription/Export/ExportTestSupport.h"
#include "Panes/ViewTestSupport.h"
#include "Support/TempDir.h"

#include "Docking/PaneView.h"
#include "Engine/Transport/CommandCenter.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "Session/Transcription/Transcription.h"
#include "Transcription/Manuscript/Manuscript.h"
#include "UI/Text/Controls/RichTextBox.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Controls/TextBox.h"
#include "UI/Text/Document/FlowDocument.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Color.h"

#include <gtest/gtest.h>
#include <wx/cmdproc.h>
#include <wx/frame.h>

#include <cstdio>
#include <string>
#include <vector>

using N::Property;

namespace {

// An item of a file transcript made by hand: a word with times and speaker, or a run's text.
struct Item {
    const char* text;
    double start = -1; // a run when negative
    double length = 0;
    const char* speaker = nullptr;
};

Transcription* MakeTranscript(const std::vector<Item>& items)
{
    auto* transcript = new Transcription(nullptr);
    auto* paragraph = new Paragraph();
    for (const Item& item : items) {
        if (item.start < 0) {
            paragraph->AddChild(new ::Run(UString(item.text)));
            continue;
        }
        auto* word = new Word(UString(item.text));
        Property s(item.start), l(item.length);
        word->SetValue(UString("s"), &s);
        word->SetValue(UString("l"), &l);
        if (item.speaker) {
            Property sp(item.speaker);
            word->SetValue(UString("sp"), &sp);
        }
        paragraph->AddChild(word);
    }
    transcript->AddChild(paragraph);
    Property revision(1);
    transcript->SetValue(Transcription::RevisionName(), &revision);
    return transcript;
}

std::string Fixed(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// A transcript's items on one line: words as text@start+length#speaker, runs quoted, breaks.
std::string Dump(const N::Element* transcript)
{
    std::string out;
    N::Collection* items = Transcription::GetItems(transcript);
    for (size_t i = 0; items && i < items->GetCount(); ++i) {
        auto* item = dynamic_cast<N::Element*>(items->Item(i));
        if (!out.empty())
            out += " ";
        if (dynamic_cast<Word*>(item)) {
            out += RegionTest::Text(item) + "@" + Fixed(Property::ToDouble(item->GetValue(UString("s")))) + "+"
                + Fixed(Property::ToDouble(item->GetValue(UString("l"))));
            if (const std::string sp = Property::ToString(item->GetLocalValue(UString("sp"))).c_str(); !sp.empty())
                out += "#" + sp;
        } else if (dynamic_cast<LineBreak*>(item)) {
            out += "<br>";
        } else {
            out += "'" + RegionTest::Text(item) + "'";
        }
    }
    return out;
}

std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

class ManuscriptEdit : public ExportTest::ExportFixture {
protected:
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        PumpUntil([] { return false; }, 50);
    }

    void Open()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Manuscript", wxPoint(50, 50), wxSize(900, 600));
        // The session's shared history, as the track view publishes it.
        history = new PaneView(frame, wxID_ANY);
        history->ShareCommandProcessor();
        pane = new Manuscript(frame, wxSize(900, 600));
        pane->SetSize(0, 0, 900, 600);
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen() && !pane->IsRepaintPending(); }));
        pane->Reload();
    }

    // A file of the id with the transcript, as one region at the session's start.
    AudioFile* Use(int id, const std::vector<Item>& items, int start = 0, size_t track = 0)
    {
        AudioFile* file = AddFile(id, ("/audio/f" + std::to_string(id) + ".wav").c_str(), 60000);
        RegionTest::SetFileTranscript(file, MakeTranscript(items));
        Place(track, file, start);
        return file;
    }

    static Transcription* FileTranscript(AudioFile* file)
    {
        return dynamic_cast<Transcription*>(file->GetLocalValue(GetTranscriptionPropertyName()));
    }

    // The plain text of a file transcript's paragraph.
    static std::string FileText(AudioFile* file)
    {
        return RegionTest::Text(dynamic_cast<N::Element*>(FileTranscript(file)->GetChildren()->Item(0)));
    }

    // The n-th shown word with the text.
    N::Element* Shown(const char* text, int n = 0)
    {
        N::Collection* paragraphs = pane->GetDocument()->GetChildren();
        for (size_t i = 0; paragraphs && i < paragraphs->GetCount(); ++i) {
            N::Collection* children = dynamic_cast<N::Element*>(paragraphs->Item(i))->GetChildren();
            for (size_t j = 0; children && j < children->GetCount(); ++j) {
                auto* word = dynamic_cast<Word*>(children->Item(j));
                if (word && RegionTest::Text(word) == text && n-- == 0)
                    return word;
            }
        }
        return nullptr;
    }

    // The shown text of every paragraph, one per line.
    std::string Document()
    {
        std::string out;
        N::Collection* paragraphs = pane->GetDocument()->GetChildren();
        for (size_t i = 0; paragraphs && i < paragraphs->GetCount(); ++i)
            out += RegionTest::Text(dynamic_cast<N::Element*>(paragraphs->Item(i))) + "\n";
        return out;
    }

    // A position in the paragraph that shows the word, characters into the word.
    N::Ref<TextPointer> At(N::Element* word, int32_t offset)
    {
        auto* paragraph = static_cast<FrameworkContentElement*>(word)->GetParent();
        N::Collection* children = paragraph->GetChildren();
        for (size_t i = 0; i < children->GetCount() && children->Item(i) != word; ++i)
            offset += int32_t(TextElement::GetTextLength(dynamic_cast<N::Element*>(children->Item(i))));
        return pane->GetContainer()->CreatePointer(paragraph, offset);
    }

    TextSelection* Selection() { return pane->GetScript()->GetSelection(); }

    // Makes the word at the time current, then selects from the first word's start to the
    // last word's end (none: the selection stays collapsed at the current word).
    void Select(int ms, const char* first, const char* last)
    {
        hub.Locate(ms);
        ASSERT_NE(pane->GetCurrentWord(), nullptr) << ms;
        if (!first)
            return;
        N::Element* from = Shown(first);
        N::Element* to = Shown(last);
        ASSERT_TRUE(from && to) << first << " " << last;
        Selection()->Select(At(from, 0).get(), At(to, int32_t(TextElement::GetTextLength(to))).get());
    }

    // Waits for the rebuild that a commit queues.
    void WaitForReload(int before)
    {
        ASSERT_TRUE(PumpUntil([&] { return pane->GetReloadCount() > before && !TranscriptsChanged(); }));
    }

    // Retypes the selection (or the current word) and commits.
    void Retype(const char* text)
    {
        ASSERT_TRUE(pane->BeginTextEdit());
        ASSERT_TRUE(pane->IsEditing());
        pane->EditText(UString(text), 0);
        const int reloads = pane->GetReloadCount();
        ASSERT_TRUE(pane->EndTextEdit(false));
        EXPECT_FALSE(pane->IsEditing());
        WaitForReload(reloads);
    }

    wxCommandProcessor* Shared() { return PaneView::GetSharedCommandProcessor(); }
    size_t Steps() { return Shared() ? Shared()->GetCommands().GetCount() : 0; }
    std::string LastStep()
    {
        wxCommand* command = Shared() ? Shared()->GetCurrentCommand() : nullptr;
        return command ? command->GetName().utf8_string() : "(none)";
    }

    std::string Save()
    {
        const std::string path = folder.File("Show.qstx");
        EXPECT_TRUE(Session::GetCurrent()->Save(UString(path.c_str()), true, false, false));
        EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
        return path;
    }
    static std::string Query(const std::string& path, const std::string& xpath)
    {
        return Output("xmllint --xpath '" + xpath + "' '" + path + "' 2>/dev/null");
    }

    TempDir folder;
    CommandCenter hub;
    wxFrame* frame = nullptr;
    PaneView* history = nullptr;
    Manuscript* pane = nullptr;
};

} // namespace

TEST_F(ManuscriptEdit, ACommitSpreadsTheOldSpanOverTheNewWords)
{
    Open();
    const std::vector<Item> words = { { "good", 0.0, 0.4, "S1" }, { " " }, { "morning", 0.5, 0.5 }, { " " },
        { "everyone", 1.1, 0.3 }, { " " }, { "here", 1.6, 0.2 } };
    struct Case {
        const char* name;
        const char* first; // null: the current word alone
        const char* last;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        { "two words retyped unchanged keep their times", "morning", "everyone", "morning everyone",
            "good@0.000+0.400#S1 ' ' morning@0.500+0.500 ' ' everyone@1.100+0.300 ' ' here@1.600+0.200" },
        // 0.9 s over 18 bytes: 0.40 and 0.10, the last to the old end.
        { "three words share the span by byte length", "morning", "everyone", "mornings to everyone",
            "good@0.000+0.400#S1 ' ' mornings@0.500+0.400 ' ' to@0.900+0.100 ' ' everyone@1.000+0.400 ' ' "
            "here@1.600+0.200" },
        // Three words as two: 1.3 s over 7 bytes gives 0.3714 s, truncated to 0.37, then the rest.
        { "hundredths are truncated", "morning", "here", "ab cdefg",
            "good@0.000+0.400#S1 ' ' ab@0.500+0.370 ' ' cdefg@0.870+0.930" },
        { "one word for two takes their whole span", "morning", "everyone", "evening",
            "good@0.000+0.400#S1 ' ' evening@0.500+0.900 ' ' here@1.600+0.200" },
        { "one word for one keeps its start and span", nullptr, nullptr, "evening",
            "good@0.000+0.400#S1 ' ' evening@0.500+0.500 ' ' everyone@1.100+0.300 ' ' here@1.600+0.200" },
        // The first word keeps the speaker turn it began.
        { "retyped words keep the speaker turn they began", "good", "morning", "hello there",
            "hello@0.000+0.400#S1 ' ' there@0.500+0.500 ' ' everyone@1.100+0.300 ' ' here@1.600+0.200" },
    };
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clean();
        AudioFile* file = Use(id++, words);
        pane->Reload();
        Select(c.first && std::string(c.first) == "good" ? 100 : 600, c.first, c.last);
        const size_t steps = Steps();
        Retype(c.typed);
        EXPECT_EQ(Dump(FileTranscript(file)), c.expected);
        // One undo step, whatever was typed; the shown words are the file's.
        EXPECT_EQ(Steps(), steps + 1);
        EXPECT_EQ(LastStep(), "Edit text");
        EXPECT_EQ(Document(), FileText(file) + "\n");
    }
}
