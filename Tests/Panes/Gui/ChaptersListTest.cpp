// The chapters pane's lists: the text for show notes byte for byte, the JSON document, saving
// either by the name's extension, reading a saved list back, and importing another session's
// chapters with pictures only from inside its folder.
#include "Panes/Chapters/ChaptersView.h"
#include "ViewTestSupport.h"

#include "AudioFiles/Metadata/MetaData.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "ObjectModel/Data/Json.h"
#include "ObjectModel/Elements/Collection.h"
#include "Panes/PaneHooks.h"
#include "Session/Document/Session.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/frame.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

Markers& GlobalMarkers()
{
    static Markers* list = Markers::Get() ? Markers::Get() : new Markers;
    return *list;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

wxString g_chosen;
int ChooseScripted(const FileRequest&, wxString& path)
{
    path = g_chosen;
    return wxID_OK;
}

class ChapterLists : public testing::Test {
protected:
    void SetUp() override
    {
        wxInitAllImageHandlers();
        GlobalMarkers().Clear();
        SetTitle("");
        frame = new wxFrame(nullptr, wxID_ANY, "Chapter lists", wxPoint(100, 100), wxSize(400, 400));
        pane = new ChaptersView(frame, wxID_ANY, wxDefaultPosition, wxSize(400, 400), wxBORDER_NONE);
        frame->Show();
        GetPromptHooks().RunFileDialog = ChooseScripted;
    }
    void TearDown() override
    {
        GetPromptHooks().RunFileDialog = nullptr;
        delete frame;
        GlobalMarkers().Clear();
        SetTitle("");
    }
    static void SetTitle(const char* title)
    {
        N::Property text(title);
        Session::GetCurrent()->GetMetaData()->SetValue(MetaDataNames::Title(), &text);
    }
    Marker* AddChapter(int ms, const char* name, const char* url = "", const char* title = "")
    {
        Marker* marker = GlobalMarkers().Add(ms, -1, name, true);
        marker->SetLink(UString(url), UString(title));
        GlobalMarkers().Move(marker, ms);
        return marker;
    }
    void Command(int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(pane);
        pane->ProcessWindowEvent(command);
    }

    TempDir dir;
    wxFrame* frame = nullptr;
    ChaptersView* pane = nullptr;
};

} // namespace

TEST_F(ChapterLists, TheTextListsEachChapterWithItsLinksAndEndsLinesWithCarriageReturns)
{
    EXPECT_EQ(pane->WriteText(), "");
    AddChapter(0, "Intro");
    AddChapter(75400, "News", "https://example.org/news", "Source");
    EXPECT_EQ(pane->WriteText(), "00:00 \tIntro\r01:15 \tNews \t\"Source\" \t<https://example.org/news>\r");

    const struct {
        int first;
        const char* name;
        int second;
        const char* title;
        std::string expected;
    } cases[] = {
        // Below an hour: minutes and seconds, milliseconds cut.
        { 0, "A", 59999, "", "00:00 \tA\r00:59 \tB\r" },
        // A first chapter at 999 ms starts the programme; at 1000 ms a start line comes first,
        // with the session's title.
        { 999, "A", 2000, "Morning Show", "00:00 \tA\r00:02 \tB\r" },
        { 1000, "A", 2000, "Morning Show", "00:00 \tMorning Show\r00:01 \tA\r00:02 \tB\r" },
        // One chapter past the hour switches every line to hours.
        { 0, "A", 3723456, "", "00:00:00 \tA\r01:02:03 \tB\r" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        GlobalMarkers().Clear();
        SetTitle(c.title);
        AddChapter(c.first, c.name);
        AddChapter(c.second, "B");
        EXPECT_EQ(pane->WriteText().ToStdString(), c.expected);
    }
    // An address without a title writes only the angle brackets, and nothing is escaped.
    GlobalMarkers().Clear();
    AddChapter(0, "Tab\"s <&>", "https://example.org/?a=1&b=2");
    EXPECT_EQ(pane->WriteText(), "00:00 \tTab\"s <&> \t<https://example.org/?a=1&b=2>\r");
}

TEST_F(ChapterLists, TheDocumentHasTheVersionFirstAndSecondsInItsShortNumberForm)
{
    AddChapter(60000, "One", "https://example.org/1", "Not written");
    AddChapter(1234567, "Two \"quoted\"");
    const std::string json = pane->WriteJson().c_str();
    EXPECT_LT(json.find("\"version\""), json.find("\"chapters\""));
    EXPECT_NE(json.find("\"startTime\":60"), std::string::npos) << json;
    EXPECT_NE(json.find("\"startTime\":1234.57"), std::string::npos) << json;
    EXPECT_EQ(json.find("Not written"), std::string::npos);
    N::Ref<N::Property> parsed(ParseJson(UString(json.c_str())));
    auto* document = dynamic_cast<N::Element*>(parsed.get());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(N::Property::ToString(document->GetValue(UString("version"))), UString("1.2.0"));
    auto* chapters = dynamic_cast<N::Collection*>(document->GetValue(UString("chapters")));
    ASSERT_NE(chapters, nullptr);
    ASSERT_EQ(chapters->GetCount(), 2u);
    auto* second = dynamic_cast<N::Element*>(chapters->Item(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(N::Property::ToString(second->GetValue(UString("title"))), UString("Two \"quoted\""));
    EXPECT_EQ(second->GetValue(UString("url")), nullptr);
}

TEST_F(ChapterLists, SavingChoosesTheFormByTheExtensionAndASavedListReadsBack)
{
    AddChapter(0, "Intro", "https://example.org/a", "Page A");
    AddChapter(75400, "News");
    AddChapter(3725000, "Late", "https://example.org/late");
    const struct {
        const char* name;
        bool json;
    } saves[] = { { "x.JSON", true }, { "y.json", true }, { "x", false }, { "z.txt", false } };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.name);
        g_chosen = dir.File(save.name);
        Command(6023);
        const std::string bytes = ReadBytes(dir.File(save.name));
        EXPECT_EQ(bytes, save.json ? std::string(pane->WriteJson().c_str()) : pane->WriteText().ToStdString());
    }
    // A failed write leaves the old file whole.
    g_chosen = dir.File("missing/folder/list.txt");
    Command(6023);
    EXPECT_FALSE(wxFileExists(g_chosen));

    // The saved text imported into an empty session gives every chapter back.
    GlobalMarkers().Clear();
    g_chosen = dir.File("z.txt");
    Command(6000);
    ASSERT_EQ(pane->GetRowCount(), 3u);
    const struct {
        int seconds;
        const char* name;
        const char* url;
        const char* title;
    } back[] = { { 0, "Intro", "https://example.org/a", "Page A" }, { 75, "News", "", "" },
        { 3725, "Late", "https://example.org/late", "" } };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(back[i].name);
        const Marker* marker = pane->GetRow(i).marker;
        EXPECT_TRUE(marker->IsChapter());
        EXPECT_EQ(marker->GetTime() / 1000, back[i].seconds);
        EXPECT_EQ(marker->GetName(), UString(back[i].name));
        EXPECT_EQ(marker->GetURL(), UString(back[i].url));
        EXPECT_EQ(marker->GetTitle(), UString(back[i].title));
    }
    // The import is no step of the pane's.
    EXPECT_FALSE(pane->GetCommandProcessor(true)->CanUndo());
}

TEST_F(ChapterLists, AnImportedSessionBringsPicturesOnlyFromInsideItsFolder)
{
    wxImage picture(8, 8);
    ASSERT_TRUE(picture.SaveFile(dir.File("beside.png"), wxBITMAP_TYPE_PNG));
    std::ofstream(dir.File("Other.qstx")) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                             "<Session><Markers>"
                                             "<Marker Id=\"3\" Name=\"Abs\" Time=\"00.000\" Type=\"Chapter\" Image=\"/etc/passwd.png\"/>"
                                             "<Marker Id=\"4\" Name=\"Up\" Time=\"01.000\" Type=\"Chapter\" Image=\"../x.png\"/>"
                                             "<Marker Id=\"5\" Name=\"Beside\" Time=\"02.000\" Type=\"Chapter\" Image=\"beside.png\"/>"
                                             "</Markers></Session>\n";
    std::ofstream(dir.File("Climb.qstx")) << "<Session><Markers Path=\"../elsewhere\">"
                                             "<Marker Id=\"3\" Name=\"Far\" Time=\"00.000\" Type=\"Chapter\" Image=\"beside.png\"/>"
                                             "</Markers></Session>\n";
    g_chosen = dir.File("Other.qstx");
    Command(6000);
    ASSERT_EQ(pane->GetRowCount(), 3u);
    EXPECT_TRUE(pane->GetRow(0).marker->GetImagePath().IsEmpty());
    EXPECT_TRUE(pane->GetRow(1).marker->GetImagePath().IsEmpty());
    EXPECT_EQ(pane->GetRow(2).marker->GetImagePath(), UString(dir.File("beside.png").c_str()));
    EXPECT_NE(pane->GetRow(2).marker->GetImage(), nullptr);
    g_chosen = dir.File("Climb.qstx");
    Command(6000);
    ASSERT_EQ(pane->GetRowCount(), 1u);
    EXPECT_TRUE(pane->GetRow(0).marker->GetImagePath().IsEmpty());
}
