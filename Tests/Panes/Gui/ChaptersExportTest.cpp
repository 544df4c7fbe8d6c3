// Export Selection of the chapters pane: which chapters become files and how long, the names
// the pattern gives them, and the one question about other files that exist already.
#include "Panes/Chapters/ChaptersView.h"
#include "ViewTestSupport.h"

#include "Foundation/Prompts/InfoDialog.h"
#include "Support/TempDir.h"
#include "TrackView/Commands/TrackViewDialogs.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <fstream>

namespace {

Markers& GlobalMarkers()
{
    static Markers* list = Markers::Get() ? Markers::Get() : new Markers;
    return *list;
}

wxString g_exportPath;
wxString g_proposed;
int g_questions = 0;
int g_answer = wxNO;
int ExportScripted(wxWindow*, const wxString& name, int, wxString*, int, TrackViewExportChoice& choice)
{
    g_proposed = name;
    choice.path = g_exportPath;
    return wxID_OK;
}
int AnswerScripted(const wxString&, const wxString&, long)
{
    ++g_questions;
    return g_answer;
}

class ChapterExport : public testing::Test {
protected:
    void SetUp() override
    {
        GlobalMarkers().Clear();
        ChaptersView::ChapterFileNamePattern().clear();
        frame = new wxFrame(nullptr, wxID_ANY, "Chapter export", wxPoint(100, 100), wxSize(400, 400));
        pane = new ChaptersView(frame, wxID_ANY, wxDefaultPosition, wxSize(400, 400), wxBORDER_NONE);
        frame->Show();
    }
    void TearDown() override
    {
        GetTrackViewDialogHooks().RunExport = nullptr;
        GetPromptHooks().AskQuestion = nullptr;
        ChaptersView::ChapterFileNamePattern().clear();
        delete frame;
        GlobalMarkers().Clear();
    }
    Marker* AddChapter(int ms, const char* name)
    {
        Marker* marker = GlobalMarkers().Add(ms, -1, name, true);
        GlobalMarkers().Move(marker, ms);
        return marker;
    }
    wxFrame* frame = nullptr;
    ChaptersView* pane = nullptr;
};

} // namespace

TEST_F(ChapterExport, SegmentsRunToTheNextCountedChapterAndSkipTheDashedOnes)
{
    AddChapter(0, "Intro");
    AddChapter(60000, "-Ad");
    AddChapter(90000, "News");
    AddChapter(150000, "Weather");
    pane->SelectRow(0, 0, false);
    std::vector<ChaptersView::Segment> segments = pane->CollectSegments();
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].name, "Intro");
    EXPECT_EQ(segments[0].number, 0);
    EXPECT_EQ(segments[0].length, 90000);
    // News is number 1 (the dashed chapter has none); Control-selected rows give several.
    pane->SelectRow(2, wxMOD_CONTROL, false);
    pane->SelectRow(3, wxMOD_CONTROL, false);
    pane->SelectRow(0, wxMOD_CONTROL, false);
    segments = pane->CollectSegments();
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].name, "News");
    EXPECT_EQ(segments[0].number, 1);
    EXPECT_EQ(segments[0].length, 60000);
    EXPECT_EQ(segments[1].name, "Weather");
    EXPECT_EQ(segments[1].number, 2);
    // The last segment ends at the session's end (empty here: 0), or at an ordinary marker up
    // to 5 s after it.
    EXPECT_EQ(segments[1].length, 0);
    GlobalMarkers().Add(180000, -1, "End", false);
    EXPECT_EQ(pane->CollectSegments()[1].length, 0);
    // A dashed chapter selected alone gives nothing.
    pane->SelectRow(1, 0, false);
    EXPECT_TRUE(pane->CollectSegments().empty());
}

TEST_F(ChapterExport, TheChosenNameTeachesThePatternOfTheOtherFiles)
{
    const struct {
        const char* chosen;
        const char* session;
        int number;
        const char* chapter;
        bool learnt;
        int nextNumber;
        const char* next;
        const char* expected;
    } cases[] = {
        { "Show-1 Intro", "Show", 0, "Intro", true, 1, "News", "Show-2 News" },
        { "1 - Intro (Show)", "Show", 0, "Intro", true, 1, "News", "2 - News (Show)" },
        // The chapter's name holds its number: the literal stays.
        { "Show-1 Part 1", "Show", 0, "Part 1", true, 1, "News", "Show-1 News" },
        // Neither name nor number: the old (default) pattern stays.
        { "Something", "Show", 0, "Intro", false, 1, "News", "Show-2 News" },
        // Without a session name the default pattern loses its dash; names are cleaned whole.
        { "x", "", 0, "Intro", false, 2, "Sport", "3 Sport" },
        { "x", "a/b", 0, "Intro", false, 0, "News", "a b-1 News" },
        { "x", "", 0, "Intro", false, 4, "..", "5" },
        // A learnt pattern that does not begin with the session's name keeps its first character.
        { "1 Intro", "", 0, "Intro", true, 1, "News", "2 News" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        ChaptersView::ChapterFileNamePattern().clear();
        EXPECT_EQ(ChaptersView::LearnChapterFileNamePattern(c.chosen, c.session, c.number, c.chapter), c.learnt);
        EXPECT_EQ(ChaptersView::FormatChapterFileName(c.session, c.nextNumber, c.next), c.expected);
    }
}

TEST_F(ChapterExport, OtherFilesThatExistAreAskedAboutOnceAndNoWritesNothing)
{
    TempDir dir;
    AddChapter(0, "Intro");
    AddChapter(10000, "News");
    AddChapter(20000, "Sport");
    // The current row and two Control-clicked ones.
    pane->SelectRow(0, 0, false);
    pane->SelectRow(1, wxMOD_CONTROL, false);
    pane->SelectRow(2, wxMOD_CONTROL, false);
    ASSERT_EQ(pane->CollectSegments().size(), 3u);
    std::ofstream(dir.File("2 News.wav")) << "old";
    std::ofstream(dir.File("3 Sport.wav")) << "old";
    GetTrackViewDialogHooks().RunExport = ExportScripted;
    GetPromptHooks().AskQuestion = AnswerScripted;
    g_exportPath = wxString(dir.File("1 Intro"));
    g_questions = 0;
    g_answer = wxNO;
    EXPECT_FALSE(pane->ExportSelection());
    EXPECT_EQ(g_proposed, "1 Intro");
    EXPECT_EQ(g_questions, 1);
    std::ifstream kept(dir.File("2 News.wav"));
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "old");
    EXPECT_FALSE(wxFileExists(dir.File("1 Intro.wav")));
}
