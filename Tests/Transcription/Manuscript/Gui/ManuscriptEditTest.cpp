// Editing in the manuscript, driven through the pane's operations: words retyped and deleted
// with their times spread over the old span, a trailing separator, a paragraph break, a merge
// that the file transcript does not take, the edit's bounds and abandoning it, a speaker renamed
// inline and undone, a chapter renamed inline, and the speaker menu. Each change is checked in
// the file transcript and, where it matters, in the saved session file read with xmllint.
#include "Panes/ViewTestSupport.h"
#include "Support/TempDir.h"
#include "Transcription/Export/ExportTestSupport.h"

#include "Docking/PaneView.h"
#include "Engine/Transport/CommandCenter.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Undo/UndoManager.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "Session/Transcription/Transcription.h"
#include "Transcription/Manuscript/Manuscript.h"
#include "UI/Text/Controls/RichTextBox.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Controls/TextBox.h"
#include "UI/Text/Document/FlowDocument.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Document/TextUndoUnit.h"
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Color.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/TextCompositionManager.h"

#include <gtest/gtest.h>
#include <wx/cmdproc.h>
#include <wx/frame.h>

#include <cstdio>
#include <functional>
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
            out += RegionTest::Text(item) + "@" + Fixed(Property::ToDouble(item->GetValue(UString("s"))))
                + "+" + Fixed(Property::ToDouble(item->GetValue(UString("l"))));
            if (const std::string sp = Property::ToString(item->GetLocalValue(UString("sp"))).c_str();
                !sp.empty())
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

    N::Element* Row(size_t i) { return dynamic_cast<N::Element*>(pane->GetScript()->GetChildren()->Item(i)); }
    size_t RowCount() { return pane->GetScript()->GetChildren()->GetCount(); }
    // A speaker row's label.
    TextBlock* Label(size_t row)
    {
        N::Element* inner = dynamic_cast<N::Element*>(Row(row)->GetChildren()->Item(0));
        N::Collection* parts = inner->GetChildren();
        for (size_t i = 0; i < parts->GetCount(); ++i)
            if (auto* label = dynamic_cast<TextBlock*>(parts->Item(i));
                label && label->GetLocalValue(UString("Speaker")))
                return label;
        return nullptr;
    }
    // The rows' labels (speakers) or titles (chapters), joined by "|".
    std::string Labels()
    {
        std::string out;
        for (size_t i = 0; i < RowCount(); ++i) {
            TextBlock* label = Label(i);
            out += (i ? "|" : "") + std::string(label ? label->GetText().c_str() : "-");
        }
        return out;
    }

    // Undo in the shared history, as the track view does it.
    void Undo()
    {
        ASSERT_TRUE(Shared()->Undo());
        ASSERT_TRUE(PumpUntil([&] { return !TranscriptsChanged(); }));
    }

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
    // The steps that undo can take back: the history up to its current command.
    size_t Steps()
    {
        wxCommand* current = Shared() ? Shared()->GetCurrentCommand() : nullptr;
        size_t steps = 0;
        for (wxList::compatibility_iterator node = current ? Shared()->GetCommands().GetFirst() : nullptr;
             node; node = node->GetNext()) {
            ++steps;
            if (node->GetData() == current)
                break;
        }
        return steps;
    }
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
        std::string out = Output("xmllint --xpath '" + xpath + "' '" + path + "' 2>/dev/null");
        if (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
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
        // The typed separator takes the place of the spacer that followed the word.
        { "a trailing separator replaces the one that followed", nullptr, nullptr, "morning,",
            "good@0.000+0.400#S1 ' ' morning@0.500+0.500 ', ' everyone@1.100+0.300 ' ' here@1.600+0.200" },
        { "a leading separator is dropped", "morning", "everyone", ", hello world",
            "good@0.000+0.400#S1 ' ' hello@0.500+0.500 ' ' world@1.100+0.300 ' ' here@1.600+0.200" },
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

TEST_F(ManuscriptEdit, AWordDeletedWholeLeavesTheShorterSeparatorAndItsSpeakerToTheNextWord)
{
    Open();
    struct Case {
        const char* name;
        std::vector<Item> items;
        const char* expected;
        const char* saved;
    };
    const Case cases[] = {
        { "the separator after it is shorter",
            { { "well", 0.0, 0.3, "S1" }, { ". " }, { "so", 0.5, 0.2, "S2" }, { " " },
                { "anyway", 0.8, 0.4 } },
            "well@0.000+0.300#S1 '. ' anyway@0.800+0.400#S2", "well. anyway" },
        { "the separator before it is shorter",
            { { "well", 0.0, 0.3, "S1" }, { " " }, { "so", 0.5, 0.2, "S2" }, { ", " },
                { "anyway", 0.8, 0.4 } },
            "well@0.000+0.300#S1 ', ' anyway@0.800+0.400#S2", "well, anyway" },
    };
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clean();
        AudioFile* file = Use(id++, c.items);
        pane->Reload();
        Select(550, nullptr, nullptr);
        ASSERT_EQ(RegionTest::Text(pane->GetCurrentWord()), "so");
        ASSERT_TRUE(pane->BeginTextEdit());
        // The edit element holds the whole word, selected: one deletion empties it.
        EXPECT_TRUE(pane->EditText(UString(), -1));
        const int reloads = pane->GetReloadCount();
        ASSERT_TRUE(pane->EndTextEdit(false));
        WaitForReload(reloads);
        EXPECT_EQ(Dump(FileTranscript(file)), c.expected);
        EXPECT_EQ(LastStep(), "Delete text");
        // The next word begins a turn of its own: a block of its own.
        EXPECT_EQ(Document(), std::string(c.saved).replace(6, 0, "\n") + "\n");

        const std::string path = Save();
        EXPECT_EQ(Query(path, "count(//Transcription/p/w)"), "2");
        EXPECT_EQ(Query(path, "string(//Transcription/p/w[2]/@sp)"), "S2");
        EXPECT_EQ(Query(path, "normalize-space(//Transcription/p)"), c.saved);
    }
}

TEST_F(ManuscriptEdit, ABreakGoesIntoTheSavedTranscriptBeforeTheWord)
{
    AudioFile* file = Use(1,
        { { "good", 0.0, 0.4, "S1" }, { " " }, { "morning", 0.5, 0.5 }, { " " }, { "everyone", 1.1, 0.3 } });
    Open();
    // The first word has nothing to break from.
    Select(100, nullptr, nullptr);
    const size_t steps = Steps();
    EXPECT_TRUE(pane->BreakText());
    EXPECT_EQ(Steps(), steps);

    Select(1200, nullptr, nullptr);
    ASSERT_EQ(RegionTest::Text(pane->GetCurrentWord()), "everyone");
    const int reloads = pane->GetReloadCount();
    EXPECT_TRUE(pane->BreakText());
    WaitForReload(reloads);
    // The break takes the place of the spacer before the word.
    EXPECT_EQ(
        Dump(FileTranscript(file)), "good@0.000+0.400#S1 ' ' morning@0.500+0.500 <br> everyone@1.100+0.300");
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(LastStep(), "Break text");
    EXPECT_EQ(Document(), "good morning \neveryone\n");
    const std::string path = Save();
    EXPECT_EQ(Query(path, "name(//Transcription/p/w[3]/preceding-sibling::*[1])"), "br");
    EXPECT_EQ(Query(path, "count(//Transcription/p/br)"), "1");
}

TEST_F(ManuscriptEdit, ACommitTheFileTranscriptDoesNotTakeAddsNoUndoStep)
{
    AudioFile* file = Use(1, { { "good", 0.0, 0.4, "S1" }, { " " }, { "morning", 0.5, 0.5 } });
    Open();
    Select(600, nullptr, nullptr);
    // The word went from the file behind the region's back: the merge finds nothing to change.
    N::Collection* items = Transcription::GetItems(FileTranscript(file));
    items->Remove(nullptr, long(items->GetCount() - 1));
    const std::string before = Dump(FileTranscript(file));
    const size_t steps = Steps();
    Retype("evening");
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Dump(FileTranscript(file)), before);
    // The region takes its words from the file again: the typed word is not shown.
    EXPECT_EQ(Document(), "good \n");
}

TEST_F(ManuscriptEdit, TheEditsBoundsHoldAndAnAbandonedEditLeavesNoTrace)
{
    AudioFile* file = Use(1,
        { { "good", 0.0, 0.4, "S1" }, { " " }, { "morning", 0.5, 0.5 }, { " " }, { "everyone", 1.1, 0.3 } });
    Open();
    const std::string before = Dump(FileTranscript(file));
    Select(600, nullptr, nullptr);
    const size_t steps = Steps();
    ASSERT_TRUE(pane->BeginTextEdit());
    EXPECT_FALSE(pane->BeginTextEdit());
    N::Element* edit = pane->GetEditElement();
    ASSERT_TRUE(edit);
    EXPECT_EQ(RegionTest::Text(edit), "morning");
    EXPECT_EQ(pane->GetCurrentWord(), edit);
    auto* pink = dynamic_cast<SolidColorBrush*>(edit->GetValue(UString("Foreground")));
    ASSERT_TRUE(pink && pink->GetColor());
    EXPECT_EQ(pink->GetColor()->ToWxColour(), wxColour(255, 24, 165));

    // Backspace at the start and Delete at the end do nothing.
    Selection()->Select(pane->GetEditStart());
    EXPECT_FALSE(pane->EditText(UString(), -1));
    Selection()->Select(pane->GetEditEnd());
    EXPECT_FALSE(pane->EditText(UString(), 1));
    EXPECT_EQ(RegionTest::Text(edit), "morning");
    // Typing at the end moves the end along; deleting inside works.
    EXPECT_TRUE(pane->EditText(UString("s!"), 0));
    EXPECT_EQ(pane->GetEditEnd()->GetOffset(), 9);
    EXPECT_TRUE(pane->EditText(UString(), -1));
    EXPECT_EQ(RegionTest::Text(edit), "mornings");
    EXPECT_EQ(pane->GetEditEnd()->GetOffset(), 8);
    EXPECT_GT(Steps(), steps);

    // Abandoned: the keystrokes leave the history and the old words come back.
    const int reloads = pane->GetReloadCount();
    EXPECT_TRUE(pane->EndTextEdit(true));
    EXPECT_FALSE(pane->EndTextEdit(true));
    WaitForReload(reloads);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Document(), "good morning everyone\n");
    EXPECT_EQ(Dump(FileTranscript(file)), before);

    // Moving the play position on commits an open edit.
    Select(600, nullptr, nullptr);
    ASSERT_TRUE(pane->BeginTextEdit());
    pane->EditText(UString("evening"), 0);
    hub.Locate(1200);
    EXPECT_FALSE(pane->IsEditing());
    EXPECT_EQ(
        Dump(FileTranscript(file)), "good@0.000+0.400#S1 ' ' evening@0.500+0.500 ' ' everyone@1.100+0.300");
    EXPECT_EQ(Steps(), steps + 1);
}

TEST_F(ManuscriptEdit, AnAutomaticSpeakerLabelRenamedInlineRenamesTheSpeakerInTheFileAndUndoes)
{
    AudioFile* file = Use(12,
        { { "hello", 0.0, 0.4, "S1" }, { " " }, { "there", 0.5, 0.3 }, { " " }, { "yes", 1.0, 0.3, "S2" },
            { " " }, { "again", 1.5, 0.3, "S1" } });
    Open();
    ASSERT_EQ(Labels(), "F12 S1|F12 S2|F12 S1");
    const std::string before = Dump(FileTranscript(file));
    hub.Locate(100);
    const size_t steps = Steps();

    // The last block is not the current one: the play position goes to its start.
    TextBlock* label = Label(2);
    ASSERT_TRUE(pane->BeginInlineEdit(label, nullptr, UString()));
    EXPECT_FALSE(pane->BeginInlineEdit(label, nullptr, UString()));
    EXPECT_EQ(hub.GetPosition(), 1500);
    TextBox* box = pane->GetInlineEditor();
    ASSERT_TRUE(box);
    EXPECT_EQ(Property::ToString(box->GetValue(UString("Text"))), "F12 S1");
    EXPECT_EQ(Property::ToDouble(box->GetValue(UString("Width"))), 2.0 * pane->GetFontSize() + 120);
    EXPECT_EQ(box->GetValue(UString("Background")), Manuscript::BlockBackground());
    EXPECT_EQ(label->GetValue(UString("Visibility")), GetVisibilityType()->Find("Collapsed"));
    box->SetValue(UString("Text"), N::Ref<Property>(new Property("  Anna ")).get());
    ASSERT_TRUE(pane->EndInlineEdit(false));
    EXPECT_FALSE(pane->EndInlineEdit(false));
    EXPECT_EQ(pane->GetInlineEditor(), nullptr);
    EXPECT_EQ(label->GetValue(UString("Visibility")), GetVisibilityType()->Find("Visible"));

    // Every S1 of the file is Anna now, in one step.
    EXPECT_EQ(Dump(FileTranscript(file)),
        "hello@0.000+0.400#Anna ' ' there@0.500+0.300 ' ' yes@1.000+0.300#S2 ' ' again@1.500+0.300#Anna");
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(LastStep(), "Change speaker");
    ASSERT_TRUE(PumpUntil([&] { return !TranscriptsChanged(); }));
    EXPECT_EQ(Labels(), "Anna|F12 S2|Anna");
    EXPECT_GE(pane->GetSpeakers().Index(UString("Anna")), 0);

    // Undo brings the labels back and the play position to where the rename was made.
    hub.Locate(300);
    Undo();
    EXPECT_EQ(Dump(FileTranscript(file)), before);
    EXPECT_EQ(hub.GetPosition(), 1500);
    EXPECT_EQ(Labels(), "F12 S1|F12 S2|F12 S1");

    // Nothing, the same name, or a cancelled rename change nothing.
    struct Case {
        const char* text;
        bool cancel;
    };
    for (const Case& c : { Case { "   ", false }, Case { "F12 S1", false }, Case { "Bob", true } }) {
        SCOPED_TRACE(c.text);
        const size_t now = Steps();
        ASSERT_TRUE(pane->BeginInlineEdit(Label(0), nullptr, UString()));
        pane->GetInlineEditor()->SetValue(UString("Text"), N::Ref<Property>(new Property(c.text)).get());
        ASSERT_TRUE(pane->EndInlineEdit(c.cancel));
        EXPECT_EQ(Steps(), now);
        EXPECT_EQ(Dump(FileTranscript(file)), before);
        EXPECT_EQ(Label(0)->GetText(), "F12 S1");
    }
}

TEST_F(ManuscriptEdit, AChapterTitleRenamedInlineRenamesItsMarker)
{
    Use(1, { { "good", 0.0, 0.4, "S1" }, { " " }, { "morning", 3.0, 0.5 } });
    Marker* chapter = Markers::Get()->Add(2000, -1, "Opening", true);
    Open();
    N::Element* row = nullptr;
    for (size_t i = 0; i < RowCount() && !row; ++i)
        if (Row(i)->GetValue(UString("DataContext")) == chapter)
            row = Row(i);
    ASSERT_TRUE(row);
    auto* title = dynamic_cast<TextBlock*>(
        row->FindElement(UString("x:Name"), N::Ref<Property>(new Property("Title")).get(), true));
    ASSERT_TRUE(title);
    ASSERT_TRUE(pane->BeginInlineEdit(title, chapter, UString("Name")));
    TextBox* box = pane->GetInlineEditor();
    ASSERT_TRUE(box);
    EXPECT_EQ(Property::ToDouble(box->GetValue(UString("MinWidth"))), 2.0 * pane->GetFontSize() + 200);
    EXPECT_EQ(Property::ToString(box->GetValue(UString("Text"))), "Opening");
    box->SetValue(UString("Text"), N::Ref<Property>(new Property("Intro")).get());
    // The session is marked as changed, so that closing asks to save the new name.
    static int unsaved = 0;
    unsaved = 0;
    MarkersHooks saved = GetMarkersHooks();
    GetMarkersHooks().SetUnsavedChanges = [] { ++unsaved; };
    ASSERT_TRUE(pane->EndInlineEdit(false));
    GetMarkersHooks() = saved;
    EXPECT_EQ(unsaved, 1);
    EXPECT_EQ(chapter->GetName(), "Intro");
    EXPECT_EQ(title->GetText(), "Intro");
    std::vector<std::string> names;
    for (Marker* marker : Markers::Get()->GetList())
        names.emplace_back(marker->GetName().c_str());
    EXPECT_EQ(names, std::vector<std::string> { "Intro" });

    const std::string path = Save();
    EXPECT_EQ(Query(path, "count(//Markers//*[@Name=\"Intro\"])"), "1") << ExportTest::ReadFile(path);
    EXPECT_EQ(Query(path, "count(//Markers//*[@Name=\"Opening\"])"), "0");

    // Another target takes the text as the value of the property, in a box of the label width.
    N::Ref<TextBlock> other(new TextBlock);
    ASSERT_TRUE(pane->BeginInlineEdit(title, other.get(), UString("Caption")));
    EXPECT_EQ(Property::ToDouble(pane->GetInlineEditor()->GetValue(UString("Width"))),
        2.0 * pane->GetFontSize() + 120);
    pane->GetInlineEditor()->SetValue(UString("Text"), N::Ref<Property>(new Property(" Part two ")).get());
    ASSERT_TRUE(pane->EndInlineEdit(false));
    EXPECT_EQ(Property::ToString(other->GetValue(UString("Caption"))), "Part two");
    EXPECT_EQ(chapter->GetName(), "Intro");
}

TEST_F(ManuscriptEdit, TheSpeakerMenuNamesTheBlockOrTheSelectedPassage)
{
    AudioFile* file = Use(1,
        { { "hello", 0.0, 0.3, "Anna" }, { " " }, { "there", 0.4, 0.3 }, { " " }, { "yes", 1.0, 0.3, "Bob" },
            { " " }, { "indeed", 1.4, 0.3 }, { " " }, { "ok", 1.8, 0.2 }, { " " },
            { "fine", 2.5, 0.3, "Anna" } });
    Open();
    ASSERT_EQ(Labels(), "Anna|Bob|Anna");
    ASSERT_EQ(pane->GetSpeakers().GetCount(), 2u);
    const std::string before = Dump(FileTranscript(file));
    struct Case {
        const char* name;
        const char* first; // the selection, or none
        const char* last;
        int command;
        const char* labels;
        const char* expected;
    };
    const Case cases[] = {
        // Past the known speakers; no selection: the whole block.
        { "the whole block becomes a new speaker", nullptr, nullptr, Manuscript::kFirstSpeakerCommand + 2,
            "Anna|New Speaker|Anna",
            "hello@0.000+0.300#Anna ' ' there@0.400+0.300 ' ' yes@1.000+0.300#New Speaker ' ' "
            "indeed@1.400+0.300 ' ' "
            "ok@1.800+0.200 ' ' fine@2.500+0.300#Anna" },
        { "the last item is always a new speaker", nullptr, nullptr, Manuscript::kNewSpeakerCommand,
            "Anna|New Speaker|Anna",
            "hello@0.000+0.300#Anna ' ' there@0.400+0.300 ' ' yes@1.000+0.300#New Speaker ' ' "
            "indeed@1.400+0.300 ' ' "
            "ok@1.800+0.200 ' ' fine@2.500+0.300#Anna" },
        // A passage inside the block: the words after it go on as the old speaker.
        { "a selected word becomes a known speaker", "indeed", "indeed", Manuscript::kFirstSpeakerCommand,
            "Anna|Bob|Anna|Bob|Anna",
            "hello@0.000+0.300#Anna ' ' there@0.400+0.300 ' ' yes@1.000+0.300#Bob ' ' "
            "indeed@1.400+0.300#Anna ' ' "
            "ok@1.800+0.200#Bob ' ' fine@2.500+0.300#Anna" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(1500, c.first, c.last);
        ASSERT_EQ(pane->GetCurrentBlock(), Row(1));
        const size_t steps = Steps();
        wxCommandEvent choose(wxEVT_MENU, c.command);
        pane->GetEventHandler()->ProcessEvent(choose);
        EXPECT_EQ(Dump(FileTranscript(file)), c.expected);
        EXPECT_EQ(Labels(), c.labels);
        EXPECT_EQ(Steps(), steps + 1);
        EXPECT_EQ(LastStep(), "Change speaker");
        // Undone, the labels are the old ones again.
        Undo();
        EXPECT_EQ(Dump(FileTranscript(file)), before);
        EXPECT_EQ(Labels(), "Anna|Bob|Anna");
    }

    // After a merge the region and the file share their words: undoing a second change still
    // gives the word its previous speaker back.
    Select(1500, nullptr, nullptr);
    wxCommandEvent renamed(wxEVT_MENU, Manuscript::kNewSpeakerCommand);
    pane->GetEventHandler()->ProcessEvent(renamed);
    const std::string once = Dump(FileTranscript(file));
    ASSERT_EQ(Labels(), "Anna|New Speaker|Anna");
    Select(1500, nullptr, nullptr);
    ASSERT_EQ(pane->GetSpeakers()[0], "Anna");
    wxCommandEvent anna(wxEVT_MENU, Manuscript::kFirstSpeakerCommand);
    pane->GetEventHandler()->ProcessEvent(anna);
    EXPECT_EQ(Labels(), "Anna");
    Undo();
    EXPECT_EQ(Dump(FileTranscript(file)), once);
    EXPECT_EQ(Labels(), "Anna|New Speaker|Anna");

    const std::string path = Save();
    EXPECT_EQ(Query(path, "count(//Transcription/p/w[@sp])"), "3");
    EXPECT_EQ(Query(path, "string(//Transcription/p/w[3]/@sp)"), "New Speaker");
}

TEST_F(ManuscriptEdit, ASeparatorRetypedStaysASeparatorWithATrailingSpace)
{
    Open();
    struct Case {
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        { "; ", "good@0.000+0.400#S1 '; ' morning@0.500+0.500" },
        { "!", "good@0.000+0.400#S1 '! ' morning@0.500+0.500" },
    };
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Clean();
        AudioFile* file = Use(id++, { { "good", 0.0, 0.4, "S1" }, { ", " }, { "morning", 0.5, 0.5 } });
        pane->Reload();
        Select(100, nullptr, nullptr);
        // The selection starts on the separator: only it is lifted, into a run.
        N::Element* good = Shown("good");
        ASSERT_TRUE(good);
        Selection()->Select(At(good, 4).get(), At(good, 6).get());
        ASSERT_TRUE(pane->BeginTextEdit());
        ASSERT_TRUE(dynamic_cast<::Run*>(pane->GetEditElement()));
        EXPECT_EQ(RegionTest::Text(pane->GetEditElement()), ", ");
        EXPECT_TRUE(pane->EditText(UString(c.typed), 0));
        EXPECT_EQ(RegionTest::Text(pane->GetEditElement()), c.typed);
        const int reloads = pane->GetReloadCount();
        ASSERT_TRUE(pane->EndTextEdit(false));
        WaitForReload(reloads);
        EXPECT_EQ(Dump(FileTranscript(file)), c.expected);
        EXPECT_EQ(LastStep(), "Edit text");
    }
}

TEST_F(ManuscriptEdit, ASpeakerRenamedInAVirtualRegionIsRenamedInTheFileBehindIt)
{
    AudioFile* file = AddFile(7, "/audio/f7.wav", 60000);
    RegionTest::SetFileTranscript(file,
        MakeTranscript({ { "hello", 0.0, 0.4, "S1" }, { " " }, { "there", 0.5, 0.3 }, { " " },
            { "yes", 1.0, 0.3, "S2" } }));
    auto* part = new Region(0, file, 0);
    part->SetLength(3000);
    auto* merged = new VRegion(0, UString("Merged"), 3000, 0);
    merged->AddRegion(part);
    Session::GetCurrent()->GetTracks()[0]->push_back(merged);
    Open();
    ASSERT_EQ(RowCount(), 2u) << Labels();
    const std::string before = Labels();
    ASSERT_TRUE(pane->BeginInlineEdit(Label(0), nullptr, UString()));
    pane->GetInlineEditor()->SetValue(UString("Text"), N::Ref<Property>(new Property("Zoe")).get());
    ASSERT_TRUE(pane->EndInlineEdit(false));
    EXPECT_EQ(
        Dump(FileTranscript(file)), "hello@0.000+0.400#Zoe ' ' there@0.500+0.300 ' ' yes@1.000+0.300#S2");
    EXPECT_EQ(LastStep(), "Change speaker");
    ASSERT_TRUE(PumpUntil([&] { return !TranscriptsChanged(); }));
    EXPECT_EQ(Label(0)->GetText(), "Zoe") << before;
}

TEST_F(ManuscriptEdit, TheSpeakerMenuHandsTheOldSpeakerOnToTheNextRegionOfTheFile)
{
    // One file in two regions, one speaker turn: the block's second paragraph is the second
    // region's, whose first word names the turn only in the region's copy of the words.
    AudioFile* file = AddFile(1, "/audio/f1.wav", 60000);
    RegionTest::SetFileTranscript(file,
        MakeTranscript({ { "hello", 0.0, 0.3, "Bob" }, { " " }, { "there", 0.5, 0.3 }, { " " },
            { "later", 3.0, 0.3 }, { " " }, { "more", 3.5, 0.3 } }));
    auto* first = new Region(0, file, 0);
    first->SetLength(2500);
    auto* second = new Region(0, file, 2500);
    second->SetOffset(2500, false);
    second->SetLength(2500);
    Session::GetCurrent()->GetTracks()[0]->push_back(first);
    Session::GetCurrent()->GetTracks()[0]->push_back(second);
    Open();
    ASSERT_EQ(Labels(), "Bob");
    ASSERT_EQ(Document(), "hello there \nlater more\n");

    // The whole first paragraph becomes a new speaker's; the second region goes on as Bob.
    Select(100, "hello", "there");
    wxCommandEvent choose(wxEVT_MENU, Manuscript::kNewSpeakerCommand);
    pane->GetEventHandler()->ProcessEvent(choose);
    EXPECT_EQ(Dump(FileTranscript(file)),
        "hello@0.000+0.300#New Speaker ' ' there@0.500+0.300 ' ' later@3.000+0.300#Bob ' ' more@3.500+0.300");
    EXPECT_EQ(Labels(), "New Speaker|Bob");
    EXPECT_EQ(LastStep(), "Change speaker");
}

TEST_F(ManuscriptEdit, TheFirstWordOfALaterRegionIsEditedWithoutTheSeparatorBeforeIt)
{
    // The second region starts inside the file: the spacer before its first word is the file's
    // and lies outside the region.
    AudioFile* file = AddFile(1, "/audio/f1.wav", 60000);
    RegionTest::SetFileTranscript(file,
        MakeTranscript({ { "hello", 0.0, 0.3, "Bob" }, { " " }, { "there", 0.5, 0.3 }, { " " },
            { "later", 3.0, 0.3 }, { " " }, { "more", 3.5, 0.3 }, { " " }, { "still", 4.0, 0.3 } }));
    auto* first = new Region(0, file, 0);
    first->SetLength(2500);
    Session::GetCurrent()->GetTracks()[0]->push_back(first);
    auto* second = new Region(1, file, 10000);
    second->SetOffset(2500, false);
    second->SetLength(2500);
    Session::GetCurrent()->GetTracks()[1]->push_back(second);
    Open();
    struct Case {
        const char* name;
        const char* typed; // retyping "later"
        const char* expected;
    };
    const Case cases[] = {
        { "retyped", "after",
            "hello@0.000+0.300#Bob ' ' there@0.500+0.300 ' ' after@3.000+0.300#Bob ' ' more@3.500+0.300 ' ' "
            "still@4.000+0.300" },
        { "deleted", "",
            "hello@0.000+0.300#Bob ' ' there@0.500+0.300 ' ' more@3.500+0.300#Bob ' ' still@4.000+0.300" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(10600, nullptr, nullptr);
        ASSERT_TRUE(pane->GetCurrentWord());
        ASSERT_TRUE(RegionTest::Text(pane->GetCurrentWord()) == "later"
            || RegionTest::Text(pane->GetCurrentWord()) == "after");
        ASSERT_TRUE(pane->BeginTextEdit());
        EXPECT_TRUE(pane->EditText(UString(c.typed), *c.typed ? 0 : -1));
        const int reloads = pane->GetReloadCount();
        ASSERT_TRUE(pane->EndTextEdit(false));
        WaitForReload(reloads);
        EXPECT_EQ(Dump(FileTranscript(file)), c.expected);
    }
}

TEST_F(ManuscriptEdit, TheSearchIndexKeptOverEditsAnswersAsAWalkOfTheWholeDocument)
{
    // Two speakers, the first with two paragraphs (a pause of more than two seconds).
    Use(1,
        { { "Good", 0.0, 0.4, "Anna" }, { " " }, { "morning", 0.5, 0.5 }, { ", " }, { "everyone", 1.1, 0.3 },
            { " " }, { "here", 1.6, 0.2 }, { " " }, { "we", 4.0, 0.2 }, { " " }, { "go", 4.3, 0.3 }, { ". " },
            { "Thanks", 5.0, 0.4, "Bob" }, { " " }, { "Anna", 5.5, 0.3 } });
    Open();
    ASSERT_EQ(Document(), "Good morning, everyone here \nwe go. \nThanks Anna\n");
    struct Step {
        const char* name;
        std::function<void()> edit;
        bool kept; // the index followed the change without walking the whole document
    };
    int reloads = 0; // before a step that ends in a rebuild
    const Step steps[] = {
        { "a rebuild", [&] { pane->Reload(); }, true },
        { "an edit begins on a word",
            [&] {
                Select(600, nullptr, nullptr);
                ASSERT_TRUE(pane->BeginTextEdit());
            },
            true },
        { "typing replaces the selected word", [&] { EXPECT_TRUE(pane->EditText(UString("evening"), 0)); },
            true },
        { "typing goes on", [&] { EXPECT_TRUE(pane->EditText(UString(" all"), 0)); }, true },
        { "a deletion", [&] { EXPECT_TRUE(pane->EditText(UString(), -1)); }, true },
        { "a keystroke undone in the shared history", [&] { ASSERT_TRUE(Shared()->Undo()); }, false },
        { "the commit and its rebuild",
            [&] {
                reloads = pane->GetReloadCount();
                ASSERT_TRUE(pane->EndTextEdit(false));
                WaitForReload(reloads);
            },
            true },
        { "a separator's edit begins",
            [&] {
                Select(100, nullptr, nullptr);
                N::Element* good = Shown("Good");
                ASSERT_NE(good, nullptr);
                Selection()->Select(At(good, 4).get(), At(good, 5).get());
                ASSERT_TRUE(pane->BeginTextEdit());
            },
            true },
        { "the separator retyped", [&] { EXPECT_TRUE(pane->EditText(UString("; "), 0)); }, true },
        { "the separator's edit abandoned",
            [&] {
                reloads = pane->GetReloadCount();
                ASSERT_TRUE(pane->EndTextEdit(true));
                WaitForReload(reloads);
            },
            true },
        { "a break",
            [&] {
                Select(1200, nullptr, nullptr);
                reloads = pane->GetReloadCount();
                ASSERT_TRUE(pane->BreakText());
                WaitForReload(reloads);
            },
            true },
        { "a speaker change",
            [&] {
                Select(5100, nullptr, nullptr);
                reloads = pane->GetReloadCount();
                wxCommandEvent choose(wxEVT_MENU, Manuscript::kNewSpeakerCommand);
                pane->GetEventHandler()->ProcessEvent(choose);
                WaitForReload(reloads);
            },
            true },
        { "a block added", [&] { pane->OnAdd(nullptr, nullptr); }, true },
        { "an undo", [&] { Undo(); }, true },
        { "a keystroke in another text box (the search box)",
            [&] {
                const Property name("Search");
                auto* box = dynamic_cast<UIElement*>(
                    pane->GetContent()->FindElement(UString("x:Name"), &name, true));
                ASSERT_NE(box, nullptr);
                Keyboard::Focus(box);
                const uint64_t edits = TextPointer::GetTextEditCount();
                Keyboard::ProcessKeyEvent(new TextCompositionEventArgs(UString("x")));
                EXPECT_EQ(std::string(Property::ToString(box->GetValue(UString("QueryText"))).c_str()), "x");
                EXPECT_GT(TextPointer::GetTextEditCount(), edits); // the box's own text was edited
                Keyboard::Focus(nullptr);
            },
            true },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        pane->DescribeSearchIndex(); // current before the step
        const int walks = pane->GetSearchIndexWalks();
        step.edit();
        const std::string kept = pane->DescribeSearchIndex();
        EXPECT_EQ(pane->GetSearchIndexWalks() == walks, step.kept);
        // Any text edit the pane is not told of has the index walk the whole document again.
        TextPointer::NoteTextEdited();
        EXPECT_EQ(pane->DescribeSearchIndex(), kept);
        EXPECT_EQ(pane->GetSearchIndexWalks(), walks + (step.kept ? 1 : 2));
    }
    // The retyped words (the deletion undone), the break before "everyone"; the last undo took
    // back the speaker change, and its rebuild the added block.
    EXPECT_EQ(Document(), "Good evening all\neveryone here \nwe go. \nThanks Anna\n");
}
