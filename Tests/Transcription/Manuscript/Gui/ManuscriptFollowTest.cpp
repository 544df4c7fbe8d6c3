// The manuscript following the transport: the words of a row found by time (with forward and
// backward windows and the end rule), text positions turned into times, the current word and row
// marked while the position moves (and no search inside a word or its pause), the mark points
// shown as a selection, and a jump far below scrolling the word into view.
#include "Transcription/Export/ExportTestSupport.h"
#include "Panes/ViewTestSupport.h"

#include "Engine/Transport/CommandCenter.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/Transcription/Transcription.h"
#include "Transcription/Manuscript/Manuscript.h"
#include "UI/Controls/Animation/Storyboard.h"
#include "UI/Controls/Presenters/ScrollViewer.h"
#include "UI/Text/Controls/RichTextBox.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Document/FlowDocument.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Input/Keyboard.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <string>
#include <vector>

using N::Property;

namespace {

class ManuscriptFollow : public ExportTest::ExportFixture {
protected:
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        PumpUntil([] { return false; }, 50);
    }

    void Open(int height = 500)
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Manuscript", wxPoint(50, 50), wxSize(900, height));
        pane = new Manuscript(frame, wxSize(900, height));
        pane->SetSize(0, 0, 900, height);
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen() && !pane->IsRepaintPending(); }));
        pane->Reload();
        ASSERT_TRUE(PumpUntil([&] { return !pane->IsRepaintPending(); }));
    }

    // One row of Anna: one 1000-1400, a pause, two 2600-3000 touching three 3000-3400, and after
    // a pause long enough for a paragraph of its own four 5000-5500; a chapter at 8000; then Bob
    // on the second track from 9000.
    void Fill()
    {
        using RegionTest::MakeFileTranscript;
        using RegionTest::SetFileTranscript;
        AudioFile* anna = AddFile(1, "/audio/anna.wav", 20000);
        SetFileTranscript(anna,
            MakeFileTranscript(
                { { "one", 1.0, 0.4, "Anna" }, { "two", 2.6, 0.4 }, { "three", 3.0, 0.4 }, { "four", 5.0, 0.5 } }, 1));
        Place(0, anna, 0);
        AudioFile* bob = AddFile(2, "/audio/bob.wav", 20000);
        SetFileTranscript(bob, MakeFileTranscript({ { "five", 0.0, 0.5, "Bob" }, { "six", 1.0, 0.5 } }, 1));
        Place(1, bob, 9000);
        Markers::Get()->Add(8000, -1, "Break", true);
    }

    N::Element* Row(size_t i) { return dynamic_cast<N::Element*>(pane->GetScript()->GetChildren()->Item(i)); }
    static std::string Text(N::Element* word) { return word ? TextElement::GetText(word).c_str() : "(none)"; }

    CommandCenter hub;
    wxFrame* frame = nullptr;
    Manuscript* pane = nullptr;
};

} // namespace

TEST_F(ManuscriptFollow, WordsOfARowAreFoundByTimeWithAndWithoutAWindow)
{
    Fill();
    Open();
    // Rows: Anna, the chapter, Bob.
    ASSERT_EQ(pane->GetScript()->GetChildren()->GetCount(), 3u);
    auto* row = dynamic_cast<UIElement*>(Row(0));
    struct Case {
        int t, limit;
        bool endCounts;
        const char* word;
        int start, end, next;
    };
    const Case cases[] = {
        { 1200, 0, false, "one", 1000, 1400, 2600 },
        { 1400, 0, false, nullptr, 0, 0, -1 }, // ends there: not inside, and two starts later
        { 1400, 0, true, "one", 1000, 1400, 2600 },
        { 3000, 0, false, "three", 3000, 3400, -1 }, // four lies in the next paragraph
        { 3000, 0, true, "two", 2600, 3000, 3000 },
        { 2000, 0, false, nullptr, 0, 0, -1 }, // the pause
        { 2000, 4000, false, "two", 2600, 3000, -1 }, // forward: the first word from t on
        { 4000, 4500, false, nullptr, 0, 0, -1 }, // forward: four starts beyond the window
        { 2000, -8000, false, "one", 1000, 1400, 2600 }, // backward: the last word before t
        { 4500, 1500, false, "three", 3000, 3400, -1 },
        { 4500, 3500, false, nullptr, 0, 0, -1 }, // backward: three ends before the window
        { 5200, 0, false, "four", 5000, 5500, -1 }, // the last word: no next
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.t) + " limit " + std::to_string(c.limit) + (c.endCounts ? " end counts" : ""));
        int start = 0, end = 0, next = 0;
        TextBlock* block = nullptr;
        N::Element* word = pane->FindWordInBlock(row, c.t, c.limit, &start, &end, &next, c.endCounts, &block);
        EXPECT_EQ(Text(word), c.word ? c.word : "(none)");
        EXPECT_EQ(next, c.next);
        if (!word)
            continue;
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(block, pane->GetParagraphBlock(block->GetContentPointer()->GetElement()));
    }
    // The rows by time: before and inside Anna's row, the chapter's time, Bob's, beyond the end.
    EXPECT_EQ(pane->FindBlockAtTime(0), Row(0));
    EXPECT_EQ(pane->FindBlockAtTime(5500), Row(0));
    EXPECT_EQ(pane->FindBlockAtTime(8000), Row(1));
    EXPECT_EQ(pane->FindBlockAtTime(9100), Row(2));
    EXPECT_EQ(pane->FindBlockAtTime(60000), Row(2));
}

TEST_F(ManuscriptFollow, TextPositionsGiveTheTimeOfTheirWord)
{
    Fill();
    Open();
    N::Element* paragraph = dynamic_cast<N::Element*>(pane->GetDocument()->GetChildren()->Item(0));
    ASSERT_EQ(std::string(TextElement::GetText(paragraph).c_str()), "one two three ");
    struct Case {
        int32_t offset; // in the paragraph's text
        int time;
        const char* word;
        bool afterStart;
    };
    const Case cases[] = {
        { 0, 1000, "one", false }, // at a word's start
        { 5, 2600, "two", true }, // inside it
        { 7, 2999, "two", false }, // the blank after it: the word's end - 1
        { 10, 3000, "three", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        N::Ref<TextPointer> position = pane->GetContainer()->CreatePointer(paragraph, c.offset);
        Manuscript::WordRecord record;
        EXPECT_EQ(pane->TimeAtPosition(position.get(), record), c.time);
        EXPECT_EQ(Text(record.word), c.word);
        EXPECT_EQ(record.afterStart, c.afterStart);
        ASSERT_TRUE(record.pointer);
        EXPECT_EQ(record.pointer->GetElement(), record.word);
    }
}

TEST_F(ManuscriptFollow, PlayingMarksTheWordAndItsRowAndSearchesOnlyWhenItLeavesThem)
{
    Fill();
    Open();
    auto highlighted = [&](const char* text) {
        N::Element* word = pane->GetCurrentWord();
        return Text(word) == text && word->GetLocalValue(UString("Foreground")) == pane->GetHighlightBrush();
    };
    pane->OnTime(1000);
    EXPECT_TRUE(highlighted("one"));
    EXPECT_EQ(pane->GetCurrentBlock(), Row(0));
    EXPECT_EQ(Row(0)->GetValue(UString("Background")), Manuscript::CurrentBlockBackground());
    // Through the word and the pause after it, every 25 ms: no search.
    const int searches = pane->GetSearchCount();
    N::Element* one = pane->GetCurrentWord();
    for (int t = 1025; t < 2600; t += 25)
        pane->OnTime(t);
    EXPECT_EQ(pane->GetSearchCount(), searches);
    EXPECT_TRUE(highlighted("one"));
    pane->OnTime(2600);
    EXPECT_TRUE(highlighted("two"));
    EXPECT_EQ(one->GetLocalValue(UString("Foreground")), nullptr) << "the old word lost the highlight";

    // A chapter's time marks its row and no word.
    pane->OnTime(8000);
    EXPECT_EQ(pane->GetCurrentWord(), nullptr);
    EXPECT_EQ(pane->GetCurrentBlock(), Row(1));
    EXPECT_EQ(Row(0)->GetValue(UString("Background")), Manuscript::BlockBackground());

    // At mark-out the word that ends there is shown, not the one that starts there.
    pane->OnMarkPoint(3000, true, false, 0);
    pane->OnTime(3000);
    EXPECT_TRUE(highlighted("two"));
    pane->OnTime(3100);
    EXPECT_TRUE(highlighted("three"));

    // A jump into Bob's row marks his word.
    pane->OnTime(10200);
    EXPECT_TRUE(highlighted("six"));
    EXPECT_EQ(pane->GetCurrentBlock(), Row(2));

    // A rebuild marks the word at the transport's time again.
    pane->Reload();
    EXPECT_TRUE(highlighted("six"));
}

TEST_F(ManuscriptFollow, TheMarkPointsSelectFromTheWordAtMarkInToTheWordAtMarkOut)
{
    Fill();
    Open();
    TextSelection* selection = pane->GetScript()->GetSelection();
    ASSERT_NE(selection, nullptr);
    // The selection's ends as words and character offsets in them.
    auto ends = [&] {
        auto at = [&](TextPointer* p) {
            if (!p)
                return std::string("-");
            // The ends are positions in the row's paragraph: the leaf after them, or at the
            // paragraph's end the one before.
            int32_t offset = p->GetOffset();
            auto* leaf = dynamic_cast<FrameworkContentElement*>(p->FindLeaf(offset, LogicalDirection::Forward, true));
            if (leaf && size_t(offset) > TextElement::GetTextLength(leaf)) {
                offset = p->GetOffset();
                leaf = dynamic_cast<FrameworkContentElement*>(
                    p->FindLeaf(offset, LogicalDirection::Backward, true));
            }
            N::Element* word = leaf ? leaf->GetParent() : nullptr;
            return (dynamic_cast<Word*>(word) ? Text(word) : std::string("blank")) + ":" + std::to_string(offset);
        };
        return at(selection->GetAnchor()) + " " + at(selection->GetActiveEnd());
    };
    // In the pause before two and in the pause after three: from two to the character after
    // three.
    pane->OnMarkPoint(2000, false, false, 0);
    pane->OnMarkPoint(4500, true, false, 0);
    EXPECT_EQ(ends(), "two:0 blank:1");
    // The out point inside four: up to its end, the active end.
    pane->OnMarkPoint(5200, true, false, 0);
    EXPECT_EQ(ends(), "two:0 four:4");
    // The ends point into the paragraph whose text lines draw the selection.
    EXPECT_EQ(dynamic_cast<FrameworkContentElement*>(pane->GetMarkRecord(true).word)->GetParent(),
        pane->GetMarkRecord(true).pointer->GetElement());
    // The in point moved into three: it is the active end now.
    pane->OnMarkPoint(3100, false, false, 0);
    EXPECT_EQ(ends(), "four:4 three:0");
    // A rebuild selects the same words again.
    pane->Reload();
    EXPECT_EQ(ends(), "three:0 four:4");
    // Clearing a mark collapses the selection and releases both pointers.
    pane->OnMarkPoint(-1, true, false, 0);
    EXPECT_TRUE(selection->IsEmpty());
    EXPECT_FALSE(pane->GetMarkRecord(false).pointer);
    EXPECT_FALSE(pane->GetMarkRecord(true).pointer);
}

TEST_F(ManuscriptFollow, AJumpFarBelowScrollsTheWordIntoView)
{
    // Forty rows of two speakers, ten words each, one word a second.
    using RegionTest::MakeFileTranscript;
    using RegionTest::SetFileTranscript;
    std::vector<RegionTest::TimedWord> words;
    static std::vector<std::string> texts;
    texts.clear();
    for (int i = 0; i < 400; ++i)
        texts.push_back("word" + std::to_string(i));
    for (int i = 0; i < 400; ++i)
        words.push_back({ texts[size_t(i)].c_str(), double(i), 0.5, i % 10 == 0 ? (i / 10 % 2 ? "Bob" : "Anna") : nullptr });
    AudioFile* file = AddFile(1, "/audio/long.wav", 500000);
    SetFileTranscript(file, MakeFileTranscript(words, 1));
    Place(0, file, 0);
    Open(400);
    auto* viewer = dynamic_cast<ScrollViewer*>(pane->GetScript()->FindAncestor(GetScrollViewerType()));
    ASSERT_NE(viewer, nullptr);
    pane->OnTime(350200);
    ASSERT_EQ(Text(pane->GetCurrentWord()), "word350");
    // The scroll runs from the idle queue (the program's idle handler; here the pump) as an
    // animation; once it ended the word is in view.
    EXPECT_TRUE(pane->IsScrollQueued());
    ASSERT_TRUE(PumpUntil([&] {
        Dispatcher::Get()->ProcessPending();
        return pane->GetScrollAnimation() != nullptr;
    }, 5000));
    ASSERT_TRUE(PumpUntil([&] {
        return !Storyboard::IsRunning(static_cast<Storyboard*>(pane->GetScrollAnimation())) && !pane->IsRepaintPending();
    }));
    HRect caret;
    TextBlock* block = pane->GetParagraphBlock(dynamic_cast<FrameworkContentElement*>(pane->GetCurrentWord())->GetParent());
    ASSERT_NE(block, nullptr);
    ASSERT_TRUE(block->GetRectFromPosition(pane->GetCurrentPointer(), caret, true));
    const HRect view = viewer->GetRootBounds();
    EXPECT_GE(caret.y, view.y);
    EXPECT_LE(caret.y + caret.height, view.y + view.height);
}

TEST_F(ManuscriptFollow, TheContextMenuLocatesToAnotherRowAndOffersAtMostThirtySpeakers)
{
    Fill();
    Open();
    pane->OnTime(1000);
    ASSERT_EQ(pane->GetCurrentBlock(), Row(0));
    auto labelOf = [&](size_t row) {
        auto* inner = dynamic_cast<N::Element*>(Row(row)->GetChildren()->Item(0));
        return dynamic_cast<UIElement*>(inner->GetChildren()->Item(0));
    };
    auto items = [](wxMenu& menu) {
        std::vector<std::string> out;
        for (wxMenuItem* item : menu.GetMenuItems())
            out.push_back(item->IsSeparator() ? "-" : std::to_string(item->GetId()) + " " + item->GetItemLabel().utf8_string());
        return out;
    };

    // A press in the current row does not move the transport; one in Bob's row moves it to the
    // row's start.
    ASSERT_TRUE(hub.Locate(1000));
    pane->SetHoverElement(labelOf(0));
    {
        wxMenu menu;
        pane->BuildContextMenu(menu);
        EXPECT_EQ(hub.GetPosition(), 1000);
        const std::vector<std::string> got = items(menu);
        ASSERT_EQ(got.size(), 7u);
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 4),
            (std::vector<std::string> { "5031 Cu&t\tCtrl+X", "5032 &Copy\tCtrl+C", "5033 &Paste\tCtrl+V", "-" }));
        wxMenuItem* speaker = menu.FindItemByPosition(4);
        ASSERT_TRUE(speaker->IsSubMenu());
        EXPECT_EQ(speaker->GetItemLabel(), "&Speaker");
        EXPECT_EQ(items(*speaker->GetSubMenu()),
            (std::vector<std::string> { "7000 Anna", "7001 Bob", "-", "7030 New Speaker" }));
        EXPECT_EQ(got[5], "-");
        EXPECT_EQ(got[6], "6005 &Export...\tCtrl+E");
    }
    pane->SetHoverElement(labelOf(2));
    {
        wxMenu menu;
        pane->BuildContextMenu(menu);
        EXPECT_EQ(hub.GetPosition(), 9000);
    }

    // With 32 speakers the submenu ends at the 30th, and New Speaker keeps its own id.
    for (int i = 0; i < 30; ++i)
        pane->BeginSpeaker(20000 + i, UString::Format("Guest %d", i));
    ASSERT_EQ(pane->GetSpeakers().GetCount(), 32u);
    pane->SetHoverElement(nullptr);
    wxMenu menu;
    pane->BuildContextMenu(menu);
    const std::vector<std::string> speakers = items(*menu.FindItemByPosition(4)->GetSubMenu());
    ASSERT_EQ(speakers.size(), 32u);
    EXPECT_EQ(speakers[29], "7029 Guest 27");
    EXPECT_EQ(speakers[30], "-");
    EXPECT_EQ(speakers[31], "7030 New Speaker");
}

TEST_F(ManuscriptFollow, ATranscriptOfUnknownSpeakersGivesNoSpeakerMenu)
{
    using RegionTest::MakeFileTranscript;
    using RegionTest::SetFileTranscript;
    AudioFile* file = AddFile(1, "/audio/unknown.wav", 20000);
    SetFileTranscript(file, MakeFileTranscript({ { "who", 1.0, 0.4, "UU" }, { "speaks", 1.5, 0.4 } }, 1));
    Place(0, file, 0);
    Open();
    pane->OnTime(1100);
    ASSERT_EQ(Text(pane->GetCurrentWord()), "who");
    wxMenu menu;
    pane->BuildContextMenu(menu);
    for (wxMenuItem* item : menu.GetMenuItems())
        EXPECT_FALSE(item->IsSubMenu()) << item->GetItemLabel();
    EXPECT_EQ(menu.GetMenuItemCount(), 5u); // cut, copy, paste, a separator, export
}

TEST_F(ManuscriptFollow, TheCaretFollowsTheWordsOnlyWhileTheScriptHasNoFocus)
{
    Fill();
    Open();
    TextSelection* selection = pane->GetScript()->GetSelection();
    ASSERT_NE(selection, nullptr);
    // Without focus the caret goes to the word being played.
    Keyboard::Focus(nullptr);
    pane->OnTime(1100);
    ASSERT_EQ(Text(pane->GetCurrentWord()), "one");
    ASSERT_NE(selection->GetActiveEnd(), nullptr);
    EXPECT_EQ(selection->GetActiveEnd()->GetElement(), pane->GetCurrentWord());

    // With the focus in the script (the user typing, no recording) the highlight moves on and
    // the caret stays where it was put.
    Keyboard::Focus(pane->GetScript());
    ASSERT_EQ(Keyboard::GetFocusedElement(), pane->GetScript());
    N::Element* paragraph = dynamic_cast<N::Element*>(pane->GetDocument()->GetChildren()->Item(0));
    N::Ref<TextPointer> typedAt = pane->GetContainer()->CreatePointer(paragraph, 2);
    selection->Select(typedAt.get());
    pane->OnTime(2700);
    EXPECT_EQ(Text(pane->GetCurrentWord()), "two");
    ASSERT_NE(selection->GetActiveEnd(), nullptr);
    EXPECT_EQ(TextPointer::Compare(selection->GetActiveEnd(), typedAt.get()), 0);
    EXPECT_EQ(selection->GetOwner(), pane->GetParagraphBlock(paragraph));
    Keyboard::Focus(nullptr);
}

// The mark selection is painted: the selection's fill shows behind the words between the marks,
// and goes when a mark is cleared.
TEST_F(ManuscriptFollow, TheMarkSelectionIsPaintedBehindItsWords)
{
    Fill();
    Open();
    auto filled = [&] {
        const wxImage image = DrawTree(pane->GetContent(), pane->GetClientSize());
        int count = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                count += Near(PixelAt(image, x, y), wxColour(211, 229, 255), 2);
        return count;
    };
    // A few pixels of the words' edges come near the fill's colour.
    EXPECT_LT(filled(), 20);
    pane->OnMarkPoint(2000, false, false, 0);
    pane->OnMarkPoint(5200, true, false, 0);
    EXPECT_GT(filled(), 200);
    pane->OnMarkPoint(-1, false, false, 0);
    EXPECT_LT(filled(), 20);
}
