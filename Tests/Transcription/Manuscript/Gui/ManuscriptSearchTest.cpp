// The manuscript's search: a table of queries over one paragraph (partial first and last words,
// spaces pinning word starts and ends, whole middle words, the tag search), the caret and the
// transport moved to the match at or before the caret, the steps between matches stopping at
// the ends, the two highlight layers' answers to the text lines, and matches found again after
// a rebuild and dropped with an empty query.
#include "Transcription/Export/ExportTestSupport.h"
#include "Panes/ViewTestSupport.h"

#include "Engine/Transport/CommandCenter.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "Session/Transcription/Transcription.h"
#include "Transcription/Manuscript/Manuscript.h"
#include "UI/Text/Controls/RichTextBox.h"
#include "UI/Text/Document/FlowDocument.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Selection/Highlights.h"
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Visuals/Input/Command.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/graphics.h>

#include <memory>

#include <string>
#include <vector>

using N::Property;

namespace {

// The fixture's words, one a second from 1 s; the tagged ones carry a service tag.
const char* const kWords[] = { "The", "cat", "sat", "Concatenate", "the", "good", "morning", "goodness", "morningside",
    "cat", "scat", "catalog" };
bool Tagged(const std::string& word) { return word == "sat" || word == "morning"; }

class ManuscriptSearch : public ExportTest::ExportFixture {
protected:
    void SetUp() override
    {
        std::vector<RegionTest::TimedWord> words;
        double start = 1;
        for (const char* text : kWords) {
            words.push_back({ text, start, 0.5, words.empty() ? "Anna" : nullptr });
            start += 1;
        }
        Transcription* transcript = RegionTest::MakeFileTranscript(words, 1);
        N::Collection* items = Transcription::GetItems(transcript);
        for (size_t i = 0; items && i < items->GetCount(); ++i)
            if (auto* word = dynamic_cast<Word*>(items->Item(i)); word && Tagged(TextElement::GetText(word).c_str())) {
                const Property tags("laughter");
                word->SetValue(UString("tags"), &tags);
            }
        AudioFile* file = AddFile(1, "/audio/anna.wav", 20000);
        RegionTest::SetFileTranscript(file, transcript);
        Place(0, file, 0);

        frame = new wxFrame(nullptr, wxID_ANY, "Manuscript", wxPoint(50, 50), wxSize(900, 500));
        pane = new Manuscript(frame, wxSize(900, 500));
        pane->SetSize(0, 0, 900, 500);
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen() && !pane->IsRepaintPending(); }));
        pane->Reload();
        ASSERT_TRUE(PumpUntil([&] { return !pane->IsRepaintPending(); }));
        paragraph = dynamic_cast<N::Element*>(pane->GetDocument()->GetChildren()->Item(0));
        ASSERT_NE(paragraph, nullptr);
    }

    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        PumpUntil([] { return false; }, 50);
    }

    // The text of every match, joined by "|".
    std::string Matches()
    {
        std::string out;
        N::Collection* starts = pane->GetMatchStarts();
        N::Collection* ends = pane->GetMatchEnds();
        EXPECT_EQ(starts->GetCount(), ends->GetCount());
        for (size_t i = 0; i < starts->GetCount() && i < ends->GetCount(); ++i) {
            auto* start = static_cast<TextPointer*>(starts->Item(i));
            auto* end = static_cast<TextPointer*>(ends->Item(i));
            out += (i ? "|" : "") + std::string(start->GetTextTo(end).c_str());
        }
        return out;
    }

    N::Ref<TextPointer> At(int32_t offset) { return pane->GetContainer()->CreatePointer(paragraph, offset); }
    // The paragraph offset where the fixture's word starts ("cat" twice: the second with n 2).
    int32_t OffsetOf(const std::string& word, int n = 1)
    {
        const std::string text = " " + std::string(TextElement::GetText(paragraph).c_str()) + " ";
        size_t at = 0;
        for (int i = 0; i < n; ++i) {
            at = text.find(" " + word + " ", i ? at + 1 : 0);
            if (at == std::string::npos)
                return -1;
        }
        return int32_t(at);
    }
    // Types into the pane's search box; the next tick searches.
    void Type(const char* query)
    {
        const Property name("Search");
        N::Element* box = pane->GetContent()->FindElement(UString("x:Name"), &name, true);
        ASSERT_NE(box, nullptr);
        const Property text(query);
        box->SetValue(UString("QueryText"), &text);
        pane->OnSearchText(box, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return !pane->IsSearchPending(); }));
    }
    int32_t CaretOffset()
    {
        TextSelection* selection = pane->GetScript()->GetSelection();
        TextPointer* caret = selection ? selection->GetActiveEnd() : nullptr;
        return caret && caret->GetElement() == paragraph ? caret->GetOffset() : -1;
    }

    CommandCenter hub;
    wxFrame* frame = nullptr;
    Manuscript* pane = nullptr;
    N::Element* paragraph = nullptr;
};

} // namespace

TEST_F(ManuscriptSearch, QueriesMatchWholeWordsWithPartialEndsAndTheTagSearch)
{
    ASSERT_EQ(std::string(TextElement::GetText(paragraph).c_str()),
        "The cat sat Concatenate the good morning goodness morningside cat scat catalog");
    struct Case {
        const char* query;
        const char* matches;
    };
    const Case cases[] = {
        { "cat", "cat|Concatenate|cat|scat|catalog" }, // contained anywhere, any case
        { "CAT", "cat|Concatenate|cat|scat|catalog" },
        { " cat", "cat|cat|catalog" }, // a leading space: word starts
        { "cat ", "cat|cat|scat" }, // a trailing space: word ends
        { " cat ", "cat|cat" }, // both: the word itself
        { "good morning", "good morning|goodness morningside" }, // both whole words, over the blank
        { "ood morn", "good morning|goodness morningside" }, // the last word only at a word's start
        { "good morning ", "good morning" },
        { "cat sat", "cat sat" },
        { "sat concatenate th", "sat Concatenate the" }, // a whole middle word
        { "sat concat the", "" }, // the middle word must be whole
        { "cat catalog", "scat catalog" }, // a failed second word is tried as a first one
        { "...", "sat|morning" }, // the tagged words
        { " ... ", "sat|morning" },
        { "... cat", "" }, // words beside the tag search find nothing
        { "cat ...", "" },
        { ". ,", "" }, // separators only
        { "", "" },
        { "dog", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("query '") + c.query + "'");
        const int count = pane->Search(UString(c.query));
        EXPECT_EQ(Matches(), c.matches);
        EXPECT_EQ(count, pane->GetMatchCount());
        EXPECT_EQ(pane->GetFindLayer() != nullptr, count > 0) << "the find layer exists exactly while there are matches";
    }
}

TEST_F(ManuscriptSearch, TypingMovesCaretAndTransportAndTheStepsStopAtTheEnds)
{
    // The caret in "goodness": the last match at or before it is the "good" of "good".
    pane->MoveCaret(At(OffsetOf("goodness") + 2).get(), true, Manuscript::kLocateNever, false);
    Type("good");
    EXPECT_EQ(Matches(), "good|goodness");
    EXPECT_EQ(pane->GetCurrentMatch(), 1);
    EXPECT_EQ(CaretOffset(), OffsetOf("goodness"));
    EXPECT_EQ(hub.GetPosition(), 8000) << "the transport is at the word's start";
    EXPECT_EQ(TextElement::GetText(pane->GetCurrentWord()), "goodness");

    // No caret in the text before: the first match.
    Type("");
    pane->GetScript()->GetSelection()->Select(At(0).get());
    Type("cat");
    EXPECT_EQ(pane->GetCurrentMatch(), 0);
    EXPECT_EQ(CaretOffset(), OffsetOf("cat"));
    EXPECT_EQ(hub.GetPosition(), 2000);

    // Forward to the end, then back to the start; each end disables its command.
    RoutedCommand* next = Manuscript::FindNextCommand();
    RoutedCommand* previous = Manuscript::FindPrevCommand();
    EXPECT_EQ(next->GetName(), "FindNext");
    EXPECT_EQ(previous->GetName(), "FindPrev");
    EXPECT_FALSE(pane->CanFindPrev());
    const int32_t starts[] = { OffsetOf("cat"), OffsetOf("Concatenate"), OffsetOf("cat", 2), OffsetOf("scat"),
        OffsetOf("catalog") };
    const int times[] = { 2000, 4000, 10000, 11000, 12000 };
    for (int i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(pane->CanFindNext());
        pane->OnFindNext();
        EXPECT_EQ(CaretOffset(), starts[i]);
        EXPECT_EQ(hub.GetPosition(), times[i]);
        EXPECT_TRUE(pane->CanFindPrev());
    }
    EXPECT_FALSE(pane->CanFindNext()) << "the last match";
    EXPECT_FALSE(RoutedCommand::CanExecute(next, pane->GetScript()));
    EXPECT_TRUE(RoutedCommand::CanExecute(previous, pane->GetScript()));
    for (int i = 3; i >= 0; --i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(pane->CanFindPrev());
        pane->OnFindPrev();
        EXPECT_EQ(CaretOffset(), starts[i]);
        EXPECT_EQ(hub.GetPosition(), times[i]);
    }
    EXPECT_FALSE(pane->CanFindPrev()) << "the first match";
    EXPECT_FALSE(pane->GoToMatch(-1));
    EXPECT_FALSE(pane->GoToMatch(5));

    // A caret moved between two matches: the steps go to the ones around it.
    pane->MoveCaret(At(OffsetOf("good") + 1).get(), true, Manuscript::kLocateNever, false);
    EXPECT_EQ(pane->GetPreviousMatch(), 1);
    EXPECT_EQ(pane->GetNextMatch(), 2);
    // After the last one: back to it, nothing further.
    pane->MoveCaret(At(OffsetOf("catalog") + 3).get(), true, Manuscript::kLocateNever, false);
    EXPECT_EQ(pane->GetPreviousMatch(), 4);
    EXPECT_FALSE(pane->CanFindNext());
    // Before the first: nothing back.
    pane->MoveCaret(At(1).get(), true, Manuscript::kLocateNever, false);
    EXPECT_FALSE(pane->CanFindPrev());
    EXPECT_EQ(pane->GetNextMatch(), 0);
}

TEST_F(ManuscriptSearch, MovingTheCaretSetsTheWordAndTheTransportByTheLocateMode)
{
    struct Case {
        int locate;
        int state;
        bool moves;
    };
    const Case cases[] = {
        { Manuscript::kLocateNever, CommandCenter::kStopped, false },
        { Manuscript::kLocateUnlessRecording, CommandCenter::kStopped, true },
        { Manuscript::kLocateAlways, CommandCenter::kStopped, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locate);
        hub.Locate(0);
        pane->MoveCaret(At(0).get(), true, Manuscript::kLocateNever, false);
        pane->MoveCaret(At(OffsetOf("sat") + 1).get(), true, c.locate, false);
        EXPECT_EQ(TextElement::GetText(pane->GetCurrentWord()), "sat");
        EXPECT_EQ(CaretOffset(), OffsetOf("sat") + 1);
        EXPECT_EQ(hub.GetPosition(), c.moves ? 3000 : 0);
    }
    // Without reset or plain the selection is extended from its anchor.
    pane->MoveCaret(At(OffsetOf("cat")).get(), true, Manuscript::kLocateNever, false);
    pane->MoveCaret(At(OffsetOf("good")).get(), false, Manuscript::kLocateNever, false);
    TextSelection* selection = pane->GetScript()->GetSelection();
    EXPECT_EQ(selection->GetAnchor()->GetOffset(), OffsetOf("cat"));
    EXPECT_EQ(selection->GetActiveEnd()->GetOffset(), OffsetOf("good"));
    // A plain move collapses it; a reset clears the transport's marks too.
    hub.SetMarkPoint(2000, false, false, 0);
    hub.SetMarkPoint(5000, true, false, 0);
    pane->MoveCaret(At(OffsetOf("the")).get(), false, Manuscript::kLocateNever, true);
    EXPECT_TRUE(selection->IsEmpty());
    EXPECT_EQ(pane->GetMarkIn(), 2000);
    pane->MoveCaret(At(OffsetOf("sat")).get(), true, Manuscript::kLocateNever, false);
    EXPECT_EQ(pane->GetMarkIn(), -1);
    EXPECT_EQ(pane->GetMarkOut(), -1);
}

TEST_F(ManuscriptSearch, TheLayersAnswerTheTextLinesAndFollowRebuildsAndAnEmptyQuery)
{
    Highlights* highlights = pane->GetContainer()->GetHighlights();
    ASSERT_NE(pane->GetTagsLayer(), nullptr);
    ASSERT_TRUE(highlights->GetLayers()->Contains(pane->GetTagsLayer())) << "the tags layer stays attached";
    HighlightLayer* tags = pane->GetTagsLayer();
    const int32_t sat = OffsetOf("sat"), morning = OffsetOf("morning");
    // The tags layer: boundaries of the tagged words from any position before them.
    struct Boundary {
        int32_t position;
        int32_t change; // -1: none
        bool inside;
    };
    const Boundary tagged[] = {
        { 0, sat, false }, { sat, sat + 3, true }, { sat + 1, sat + 3, true }, { sat + 3, morning, false },
        { morning + 7, -1, false },
    };
    for (const Boundary& b : tagged) {
        SCOPED_TRACE(b.position);
        N::Ref<TextPointer> p = At(b.position);
        TextPointer* change = tags->GetNextChangePosition(p.get());
        EXPECT_EQ(change ? change->GetOffset() : -1, b.change);
        EXPECT_EQ(tags->Contains(p.get()), b.inside);
    }

    // The find layer: the fill's boundaries, with the drawing's forward queries and a jump back.
    Type("good");
    HighlightLayer* find = pane->GetFindLayer();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(highlights->GetLayers()->Contains(find));
    const int32_t good = OffsetOf("good"), goodness = OffsetOf("goodness");
    const Boundary filled[] = {
        { 0, good, false }, { good, good + 4, true }, { good + 2, good + 4, true }, { good + 4, goodness, false },
        { goodness + 8, -1, false }, { 1, good, false },
    };
    for (const Boundary& b : filled) {
        SCOPED_TRACE(b.position);
        N::Ref<TextPointer> p = At(b.position);
        TextPointer* change = find->GetNextChangePosition(p.get());
        EXPECT_EQ(change ? change->GetOffset() : -1, b.change);
        EXPECT_EQ(find->Contains(p.get()), b.inside);
    }
    // The decorations: a fill of kind 0 for matches, a pen of kind 16 for tags.
    wxBitmap bitmap(20, 20);
    wxMemoryDC dc(bitmap);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    TextDecoration* fill = find->GetBrush(At(good).get(), gc.get());
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->GetKind(), 0);
    EXPECT_NE(fill->GetBrush(), nullptr);
    TextDecoration* pen = tags->GetBrush(At(sat).get(), gc.get());
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pen->GetKind(), 16);
    EXPECT_EQ(pen->GetBrush(), nullptr);
    EXPECT_NE(pen->GetPen(), nullptr);

    // A rebuild finds the matches again in the new paragraph.
    pane->Reload();
    paragraph = dynamic_cast<N::Element*>(pane->GetDocument()->GetChildren()->Item(0));
    EXPECT_EQ(Matches(), "good|goodness");
    ASSERT_NE(pane->GetFindLayer(), nullptr);
    EXPECT_EQ(pane->GetFindLayer()->GetNextChangePosition(At(0).get())->GetOffset(), good);
    EXPECT_EQ(tags->GetNextChangePosition(At(0).get())->GetOffset(), sat);

    // Clearing the query removes the fill.
    Type("");
    EXPECT_EQ(pane->GetMatchCount(), 0);
    EXPECT_EQ(pane->GetFindLayer(), nullptr);
    EXPECT_EQ(highlights->GetLayers()->GetCount(), 2u) << "the selection and the tags";
}
