// The session properties' Tracks and Defaults pages on a real display: the track list's buttons
// and their enabling, the in-place renaming, the list applied to the session at OK (names
// renumbered, positions, regions, deleted and new tracks), info-only mode, and "Default.xml".
#include "Dialogs/PropertiesDialog.h"

#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginCollection.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "ObjectModel/Data/Config.h"
#include "ObjectModel/Values/Property.h"
#include "Session/Document/Session.h"
#include "Session/Library/Clipboard.h"
#include "Session/Tracks/Track.h"
#include "Support/TempDir.h"
#include "UI/Controls/Widgets/InlineEdit.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/xml/xml.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The answer the AskQuestion hook returns. It is global because the hook is a lambda without
// captures; SetUp puts it back to wxYES, so a test that wants a refusal sets wxNO itself.
int g_answer = wxYES;
// The questions asked since SetUp, in order, each as "caption: text". A count that stays the same
// shows that an action went through without asking.
std::vector<std::string> g_questions;

// The session and the configuration are shared by the whole process, so both ends of a test reset
// them. The user data folder is moved to a temporary one through XDG_DATA_HOME, which keeps the
// saved "Default.xml" away from the real one.
class PropertiesTracksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* home = getenv("XDG_DATA_HOME");
        // Copied into a string because the pointer from getenv may not outlive the setenv that
        // follows. An unset variable is remembered as empty, and TearDown then sets it to empty.
        m_oldHome = home ? home : "";
        setenv("XDG_DATA_HOME", m_dir.Path().c_str(), 1);
        N::Config::ReleaseAll();
        Session::GetCurrent()->Reset(true);
        Session::GetCurrent()->SetModified(false);
        g_answer = wxYES;
        g_questions.clear();
        // Messages are swallowed, since a modal box would wait for a user and hang the test.
        GetPromptHooks().ShowMessage = [](const wxString&, const wxString&) {};
        GetPromptHooks().AskQuestion = [](const wxString& text, const wxString& caption, long) {
            g_questions.push_back((caption + ": " + text).utf8_string());
            return g_answer;
        };
    }
    void TearDown() override
    {
        // Default hooks replace the lambdas, so nothing set here reaches tests outside this
        // fixture.
        GetPromptHooks() = PromptHooks();
        N::Config::ReleaseAll();
        setenv("XDG_DATA_HOME", m_oldHome.c_str(), 1);
        Session::GetCurrent()->Reset(true);
        Session::GetCurrent()->SetModified(false);
    }
    static Session::TrackArray& Tracks() { return Session::GetCurrent()->GetTracks(); }
    // Gives the session's track the name and a region named after it.
    static void Name(size_t index, const char* name, bool withRegion = true)
    {
        // The index counts from 0, as does the track number the region gets, while the rows of the
        // dialog count from 1. The region's name records where it started, which Layout prints
        // after a move.
        Track* track = Tracks()[index];
        track->SetName(UString(name));
        if (withRegion)
            track->push_back(new Region(int32_t(index), UString(name), 1000, 0));
    }
    static void Press(PropertiesDialog& dialog, int id)
    {
        // The event is handled before this returns, and it reaches the handler even when the
        // button is disabled. A test can therefore check that a handler refuses on its own. The id
        // must belong to an existing window.
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(dialog.FindWindow(id));
        dialog.FindWindow(id)->GetEventHandler()->ProcessEvent(event);
    }
    static bool Enabled(PropertiesDialog& dialog, int id)
    {
        // Asks the update handler directly instead of waiting for idle time. The answer is read
        // from the event, so it is the handler's decision and not the button's last drawn state.
        wxUpdateUIEvent event(id);
        event.SetEventObject(dialog.FindWindow(id));
        dialog.FindWindow(id)->GetEventHandler()->ProcessEvent(event);
        return event.GetEnabled();
    }
    static void SelectRow(PropertiesDialog& dialog, int row)
    {
        // Clears the whole selection first, so at most one row is selected afterwards; a row of -1
        // leaves none. GetNextSelected searches after the given row, so deselecting that row does
        // not disturb the walk.
        wxListView* list = dialog.GetTrackList();
        for (long s = list->GetFirstSelected(); s >= 0; s = list->GetNextSelected(s))
            list->Select(s, false);
        if (row >= 0)
            list->Select(row);
    }
    static std::vector<std::string> Rows(PropertiesDialog& dialog)
    {
        // Joins the number column and the name column with a blank: number "2" and name "Track 1"
        // give "2 Track 1". The two need not agree, because moving a row rewrites only its number.
        std::vector<std::string> rows;
        wxListView* list = dialog.GetTrackList();
        for (int r = 0; r < list->GetItemCount(); ++r)
            rows.push_back((list->GetItemText(r, 0) + " " + list->GetItemText(r, 1)).utf8_string());
        return rows;
    }
    // Each track as "number name regions" (the regions' names and the track they name).
    static std::vector<std::string> Layout()
    {
        std::vector<std::string> tracks;
        for (const Track* track : Tracks()) {
            std::string line = std::to_string(track->GetNumber()) + " " + track->GetName().c_str();
            for (const Region* region : *track)
                line += " [" + std::string(region->GetName().c_str()) + "@"
                    + std::to_string(region->GetTrack()) + "]";
            tracks.push_back(line);
        }
        return tracks;
    }
    static InlineEdit* OpenEditor(PropertiesDialog& dialog)
    {
        // The in-place editors are children of the list. One that has ended can still be among
        // them, so IsEnded decides whether an editor counts as open.
        for (wxWindow* child : dialog.GetTrackList()->GetChildren())
            if (auto* edit = dynamic_cast<InlineEdit*>(child); edit && !edit->IsEnded())
                return edit;
        return nullptr;
    }
    static void Finish(PropertiesDialog& dialog, const wxString& text, int key)
    {
        // Reports an edit as done with the given text and the key that ended it, straight to the
        // dialog. The editor window takes no part in this and stays open, so the tests close it
        // themselves.
        wxCommandEvent done(InlineEditDoneEvent, 0);
        done.SetString(text);
        done.SetExtraLong(key);
        dialog.GetEventHandler()->ProcessEvent(done);
    }
    std::string DefaultsFile() const { return m_dir.File("Quillstone/Default.xml"); }

    // As a member it exists before SetUp and outlives TearDown, so the folder is there for as long
    // as XDG_DATA_HOME points to it.
    TempDir m_dir;
    std::string m_oldHome;
};

using Lines = std::vector<std::string>;

} // namespace

TEST_F(PropertiesTracksTest, MovingAndOkRenumberThePrefixNamesAndRegionsFollowTheirTracks)
{
    Name(0, "Track 1");
    Name(1, "Track 2");
    Name(2, "Interview");
    Name(3, "Track 4");
    PropertiesDialog dialog(nullptr, false);
    EXPECT_EQ(Rows(dialog), (Lines { "1 Track 1", "2 Track 2", "3 Interview", "4 Track 4" }));
    // Three presses carry row 3 to row 0 only if the selection follows the moved row each time;
    // otherwise the second press would move another row.
    SelectRow(dialog, 3);
    for (int i = 0; i < 3; ++i)
        Press(dialog, PropertiesDialog::kUpId);
    EXPECT_EQ(Rows(dialog), (Lines { "1 Track 4", "2 Track 1", "3 Track 2", "4 Interview" }));
    EXPECT_EQ(dialog.GetTrackList()->GetFirstSelected(), 0) << "the moved row stays selected";
    SelectRow(dialog, 1);
    Press(dialog, PropertiesDialog::kDownId);
    EXPECT_EQ(Rows(dialog), (Lines { "1 Track 4", "2 Track 2", "3 Track 1", "4 Interview" }));
    ASSERT_TRUE(dialog.m_changed && dialog.m_tracksChanged);

    // A name starting with "Track " takes the number of its new row, so "Track 4" in the first row
    // becomes "Track 1", while "Interview" stays. Region names are not touched: "[Track 4@0]" is
    // the region that came from the fourth track and now names track 0.
    dialog.ApplyTracks();
    EXPECT_EQ(Layout(),
        (Lines { "0 Track 1 [Track 4@0]", "1 Track 2 [Track 2@1]", "2 Track 3 [Track 1@2]",
            "3 Interview [Interview@3]" }));
}

TEST_F(PropertiesTracksTest, AddedRowsAreRenamedInPlaceAndBecomeNewTracks)
{
    PropertiesDialog dialog(nullptr, false);
    wxListView* list = dialog.GetTrackList();
    SelectRow(dialog, -1);
    Press(dialog, PropertiesDialog::kAddId);
    EXPECT_EQ(Rows(dialog).back(), "5 Track ...") << "appended without a selection";
    EXPECT_EQ(list->GetFirstSelected(), 4);
    InlineEdit* edit = OpenEditor(dialog);
    ASSERT_NE(edit, nullptr) << "the editor opens on the new row";
    EXPECT_EQ(edit->GetValue(), "Track ...");
    wxRect cell;
    list->GetSubItemRect(4, 1, cell);
    // The cell moved 4 left and 2 up; the editor lifts itself 2 more.
    EXPECT_EQ(edit->GetPosition(), wxPoint(cell.x - 4, cell.y - 4));
    EXPECT_EQ(edit->GetSize().y, cell.height + 4);
    // Closed by hand so that the next OpenEditor finds the editor of the next step and not this
    // one.
    edit->Close();

    // Inserted under the selected row; its numbers below are rewritten.
    SelectRow(dialog, 0);
    Press(dialog, PropertiesDialog::kAddId);
    EXPECT_EQ(Rows(dialog),
        (Lines { "1 Track 1", "2 Track ...", "3 Track 2", "4 Track 3", "5 Track 4", "6 Track ..." }));
    if (InlineEdit* second = OpenEditor(dialog))
        second->Close();

    // Down in the editor goes on with the next row; an empty text keeps the name.
    Finish(dialog, "Jingles", WXK_DOWN);
    EXPECT_EQ(list->GetItemText(1, 1), "Jingles");
    EXPECT_EQ(list->GetFirstSelected(), 2);
    // The next editor is opened by a pending event, not within the done event, so the queue has to
    // be run. The limit of 20 rounds turns a missing editor into a failed check instead of an
    // endless loop.
    for (int i = 0; i < 20 && !OpenEditor(dialog); ++i)
        wxTheApp->ProcessPendingEvents();
    ASSERT_NE(OpenEditor(dialog), nullptr) << "renaming goes on on the next row";
    EXPECT_EQ(OpenEditor(dialog)->GetValue(), "Track 2");
    Finish(dialog, "", WXK_RETURN);
    EXPECT_EQ(list->GetItemText(2, 1), "Track 2");
    OpenEditor(dialog)->Close();
    // Up from the first row renames it and goes nowhere.
    SelectRow(dialog, 0);
    dialog.GetTrackList()->Select(0);
    // A double click on the list starts the renaming of the selected row.
    wxCommandEvent start(wxEVT_COMMAND_LEFT_DCLICK, PropertiesDialog::kTrackListId);
    dialog.GetEventHandler()->ProcessEvent(start);
    // The trailing blanks are dropped: the track is called "Host" after OK.
    Finish(dialog, "Host  ", WXK_UP);
    EXPECT_EQ(list->GetFirstSelected(), 0);
    OpenEditor(dialog)->Close();

    // "Track 2" stands in the third row by now and becomes "Track 3", and the untouched "Track
    // ..." in the sixth row becomes "Track 6". The renamed rows keep their texts.
    dialog.ApplyTracks();
    EXPECT_EQ(
        Layout(), (Lines { "0 Host", "1 Jingles", "2 Track 3", "3 Track 4", "4 Track 5", "5 Track 6" }));
}

TEST_F(PropertiesTracksTest, ATrackWithRegionsIsRemovedOnlyWithYesAndKeptByARowOfItsName)
{
    // Two tracks share a name, so matching rows to tracks by name alone would be ambiguous. Only
    // "Empty" has no region, which makes it the one that may go without a question.
    Name(0, "Music");
    Name(1, "Music");
    Name(2, "Talk");
    Name(3, "Empty", false);
    PropertiesDialog dialog(nullptr, false);

    // No keeps the row; an empty track goes without a question.
    g_answer = wxNO;
    SelectRow(dialog, 2);
    Press(dialog, PropertiesDialog::kRemoveId);
    ASSERT_EQ(g_questions.size(), 1u);
    EXPECT_EQ(g_questions[0],
        "Quillstone: You are about to delete a track that contains regions. Do you want to continue?");
    EXPECT_EQ(Rows(dialog).size(), 4u);
    // The answer is still wxNO here, so the row can only disappear if no question is asked.
    SelectRow(dialog, 3);
    Press(dialog, PropertiesDialog::kRemoveId);
    EXPECT_EQ(g_questions.size(), 1u);
    EXPECT_EQ(Rows(dialog), (Lines { "1 Music", "2 Music", "3 Talk" }));
    EXPECT_EQ(dialog.GetTrackList()->GetFirstSelected(), 2) << "the row above is selected";

    // The first "Music" deleted and a row of that name added: the track is kept at the new row,
    // and the other "Music" keeps its own.
    g_answer = wxYES;
    SelectRow(dialog, 0);
    Press(dialog, PropertiesDialog::kRemoveId);
    EXPECT_EQ(Rows(dialog), (Lines { "1 Music", "2 Talk" }));
    // Selecting the last row makes the new one go below it, to row 2, away from where the deleted
    // "Music" stood.
    SelectRow(dialog, 1);
    Press(dialog, PropertiesDialog::kAddId);
    if (InlineEdit* edit = OpenEditor(dialog))
        edit->Close();
    Finish(dialog, "Music", WXK_RETURN);
    EXPECT_EQ(Rows(dialog), (Lines { "1 Music", "2 Talk", "3 Music" }));
    // The pointers are taken before the list is applied, because that reorders the array. The
    // layout alone could not tell the two tracks apart, since name and region read the same for
    // both.
    Track* first = Tracks()[0];
    Track* second = Tracks()[1];
    dialog.ApplyTracks();
    ASSERT_EQ(Tracks().size(), 3u);
    EXPECT_EQ(Tracks()[0], second);
    EXPECT_EQ(Tracks()[2], first) << "the deleted track comes back at its new row";
    EXPECT_EQ(Layout(), (Lines { "0 Music [Music@0]", "1 Talk [Talk@1]", "2 Music [Music@2]" }));
}

TEST_F(PropertiesTracksTest, DeletedTracksLeaveTheLinksAndGroups)
{
    Name(0, "A");
    Name(1, "B");
    Name(2, "C");
    auto& links = Session::GetCurrent()->GetTrackLinks();
    // The first link loses B and keeps only A, so it is dropped. The second does not contain B and
    // has to survive unchanged, in its order.
    links.push_back(std::make_unique<Track::List>(Track::List { Tracks()[0], Tracks()[1] }));
    links.push_back(std::make_unique<Track::List>(Track::List { Tracks()[0], Tracks()[2], Tracks()[3] }));
    N::Ref<RegionGroup> group(new RegionGroup);
    // One region of B and one of C: deleting B leaves a single region in the group.
    group->GetRegions() = { Tracks()[1]->front(), Tracks()[2]->front() };
    Session::GetCurrent()->GetRegionGroups().push_back(group);
    // Kept as pointers because the indexes shift when B goes: C moves from 2 to 1 and D from 3 to
    // 2.
    Track* c = Tracks()[2];
    Track* d = Tracks()[3];

    PropertiesDialog dialog(nullptr, false);
    SelectRow(dialog, 1);
    // B holds a region, so this asks first; the wxYES from SetUp lets it through.
    Press(dialog, PropertiesDialog::kRemoveId);
    dialog.ApplyTracks();
    ASSERT_EQ(links.size(), 1u) << "a link left with one track goes";
    EXPECT_EQ(*links[0], (Track::List { Tracks()[0], c, d }));
    EXPECT_TRUE(Session::GetCurrent()->GetRegionGroups().empty()) << "a group left with one region goes";
}

TEST_F(PropertiesTracksTest, TheButtonsAreEnabledByTheRowsAndTheSelection)
{
    PropertiesDialog dialog(nullptr, false);
    wxListView* list = dialog.GetTrackList();
    SelectRow(dialog, -1);
    EXPECT_TRUE(Enabled(dialog, PropertiesDialog::kAddId));
    EXPECT_FALSE(Enabled(dialog, PropertiesDialog::kRemoveId)) << "nothing selected";
    EXPECT_FALSE(Enabled(dialog, PropertiesDialog::kUpId));
    EXPECT_FALSE(Enabled(dialog, PropertiesDialog::kDownId));
    SelectRow(dialog, 0);
    EXPECT_TRUE(Enabled(dialog, PropertiesDialog::kRemoveId));
    EXPECT_FALSE(Enabled(dialog, PropertiesDialog::kUpId));
    EXPECT_TRUE(Enabled(dialog, PropertiesDialog::kDownId));
    SelectRow(dialog, 3);
    EXPECT_TRUE(Enabled(dialog, PropertiesDialog::kUpId));
    EXPECT_FALSE(Enabled(dialog, PropertiesDialog::kDownId));

    // Removing row 0 three times takes the four rows down to one. The tracks have no regions, so
    // no question comes up.
    for (int i = 0; i < 3; ++i) {
        SelectRow(dialog, 0);
        Press(dialog, PropertiesDialog::kRemoveId);
    }
    ASSERT_EQ(list->GetItemCount(), 1);
    SelectRow(dialog, 0);
    EXPECT_FALSE(Enabled(dialog, PropertiesDialog::kRemoveId)) << "the last row stays";
    // Press gets past the disabled button, so this checks that the handler itself keeps the last
    // row.
    Press(dialog, PropertiesDialog::kRemoveId);
    EXPECT_EQ(list->GetItemCount(), 1);

    // The rows go straight into the control, without the Add handler and its editor. The loop
    // stops one short of the limit, where adding is still allowed; the next insertion reaches it.
    while (list->GetItemCount() < PropertiesDialog::kMaxTrackRows - 1)
        list->InsertItem(list->GetItemCount(), "x");
    EXPECT_TRUE(Enabled(dialog, PropertiesDialog::kAddId));
    list->InsertItem(list->GetItemCount(), "x");
    EXPECT_FALSE(Enabled(dialog, PropertiesDialog::kAddId)) << "1969 rows";
}

TEST_F(PropertiesTracksTest, InfoOnlyHasNoTrackPagesAndCancelForgetsTheEdits)
{
    {
        PropertiesDialog dialog(nullptr, true);
        EXPECT_EQ(dialog.GetBookCtrl()->GetPageCount(), 1u);
        // There is no list in this mode, so the helpers that go through GetTrackList must not be
        // used on such a dialog.
        EXPECT_EQ(dialog.GetTrackList(), nullptr);
        EXPECT_EQ(dialog.FindWindow(PropertiesDialog::kSaveDefaultId), nullptr);
    }
    PropertiesDialog dialog(nullptr, false);
    ASSERT_EQ(dialog.GetBookCtrl()->GetPageCount(), 3u);
    EXPECT_EQ(dialog.GetBookCtrl()->GetPageText(1), "Tracks");
    EXPECT_EQ(dialog.GetBookCtrl()->GetPageText(2), "Defaults");
    SelectRow(dialog, 0);
    Press(dialog, PropertiesDialog::kRemoveId);
    ASSERT_TRUE(dialog.m_changed);
    // Sent to the dialog itself, as the button would pass it on. Clearing m_changed is what makes
    // the removed row count as no edit.
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    dialog.GetEventHandler()->ProcessEvent(cancel);
    EXPECT_FALSE(dialog.m_changed);
}

namespace {

std::string Attribute(const wxXmlNode* node, const char* name)
{
    // The default text tells a missing attribute from an empty one; the writer is expected to
    // leave out an empty input.
    return node->GetAttribute(name, "(none)").utf8_string();
}

std::vector<const wxXmlNode*> Children(const wxXmlNode* node)
{
    std::vector<const wxXmlNode*> children;
    // Text and comment nodes are skipped, so the counts do not depend on the file's indentation. A
    // null node gives an empty list.
    for (const wxXmlNode* child = node ? node->GetChildren() : nullptr; child; child = child->GetNext())
        if (child->GetType() == wxXML_ELEMENT_NODE)
            children.push_back(child);
    return children;
}

} // namespace

TEST_F(PropertiesTracksTest, SaveWritesTheDefaultSessionAndResetRemovesIt)
{
    Tracks()[0]->SetName(UString("Master"));
    Tracks()[0]->SetInput(UString("Mic 1"));
    Tracks()[1]->SetInput(UString(""));
    N::Ref<PluginCollection> chain(new PluginCollection);
    N::Ref<Plugin> plugin(new Plugin);
    N::Property name("Echo");
    plugin->SetValue(N::Names::Name(), &name);
    chain->Add(plugin.get());
    Tracks()[1]->SetEffects(chain.get());
    auto& links = Session::GetCurrent()->GetTrackLinks();
    // A link of a single track connects nothing and must not produce a TrackLinks element.
    links.push_back(std::make_unique<Track::List>(Track::List { Tracks()[3] }));
    Clipboard::Get()->Reset();
    N::Ref<Clipboard::Group> beds(new Clipboard::Group(UString("Beds")));
    Clipboard::Get()->GetGroups()->Add(beds.get());

    PropertiesDialog dialog(nullptr, false);
    SelectRow(dialog, 3);
    // The row is added in the dialog only and never applied. The saved file must have five tracks
    // although the session has four, which shows that saving takes the rows of the list.
    Press(dialog, PropertiesDialog::kAddId);
    if (InlineEdit* edit = OpenEditor(dialog))
        edit->Close();
    Press(dialog, PropertiesDialog::kSaveDefaultId);
    EXPECT_EQ(dialog.GetStatusText()->GetLabel(), "Default session sucessfully saved.");
    struct stat folder;
    ASSERT_EQ(stat(m_dir.File("Quillstone").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u) << "the user data folder is private";

    wxXmlDocument document;
    ASSERT_TRUE(document.Load(DefaultsFile()));
    const wxXmlNode* root = document.GetRoot();
    ASSERT_EQ(root->GetName(), "Session");
    std::vector<const wxXmlNode*> parts = Children(root);
    ASSERT_EQ(parts.size(), 2u) << "no TrackLinks for a link of one track";
    EXPECT_EQ(parts[0]->GetName(), "Tracks");
    EXPECT_EQ(parts[1]->GetName(), "Clipboard");
    std::vector<const wxXmlNode*> tracks = Children(parts[0]);
    ASSERT_EQ(tracks.size(), 5u);
    EXPECT_EQ(Attribute(tracks[0], "Name"), "Master");
    EXPECT_EQ(Attribute(tracks[0], "Input"), "Mic 1");
    EXPECT_EQ(Attribute(tracks[1], "Input"), "(none)");
    ASSERT_EQ(Children(tracks[1]).size(), 1u);
    EXPECT_EQ(Children(tracks[1])[0]->GetName(), "Plugins") << "the chain as element XML";
    // The placeholder name is saved as it stands in the row; the renumbering belongs to applying
    // the list.
    EXPECT_EQ(Attribute(tracks[4], "Name"), "Track ...");
    EXPECT_TRUE(Children(tracks[4]).empty());
    std::vector<const wxXmlNode*> groups = Children(parts[1]);
    // Compared with the library's own count, not a fixed number, as the library may hold other
    // groups after its reset. "Beds" was added last and is therefore looked for at the end.
    ASSERT_EQ(groups.size(), Clipboard::Get()->GetGroupCount()) << "one per library group";
    EXPECT_EQ(groups.back()->GetName(), "Group");
    EXPECT_EQ(Attribute(groups.back(), "Caption"), "Beds");
    EXPECT_TRUE(Children(groups.back()).empty());
    std::ostringstream read;
    // Read as plain text because the indentation and the XML declaration cannot be checked on the
    // loaded nodes.
    read << std::ifstream(DefaultsFile()).rdbuf();
    const std::string text = read.str();
    EXPECT_NE(text.find("\n <Tracks>"), std::string::npos) << "one blank of indent: " << text;
    // With a start of 0, rfind can match only at the very beginning, so this tests that the file
    // starts with the declaration.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);

    // A link of two tracks is written by their track numbers, as sessions read them.
    links.push_back(std::make_unique<Track::List>(Track::List { Tracks()[0], Tracks()[2] }));
    Press(dialog, PropertiesDialog::kSaveDefaultId);
    ASSERT_TRUE(document.Load(DefaultsFile()));
    parts = Children(document.GetRoot());
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[2]->GetName(), "TrackLinks");
    ASSERT_EQ(Children(parts[2]).size(), 1u);
    EXPECT_EQ(Attribute(Children(parts[2])[0], "Tracks"), "1, 3");
    // The session is emptied first, so the link found after opening can only come from the file.
    Session::GetCurrent()->Reset(true);
    ASSERT_TRUE(
        Session::GetCurrent()->Open(UString(DefaultsFile().c_str()), UString(m_dir.Path().c_str()), true));
    ASSERT_EQ(Session::GetCurrent()->GetTrackLinks().size(), 1u);
    EXPECT_EQ(Session::GetCurrent()->GetTrackLinks()[0]->size(), 2u) << "the link survives a new session";

    // Cleared so that the next check sees a text set by this press and not one left from before.
    dialog.GetStatusText()->SetLabel("");
    Press(dialog, PropertiesDialog::kResetDefaultId);
    EXPECT_EQ(dialog.GetStatusText()->GetLabel(), "Default session sucessfully removed.");
    EXPECT_FALSE(std::filesystem::exists(DefaultsFile()));
    // The clipboard belongs to the process and TearDown does not reset it, so "Beds" is removed
    // here.
    Clipboard::Get()->Reset();
    dialog.GetStatusText()->SetLabel("");
    // Nothing is stored any more, and that counts as success: the wanted state is already there.
    Press(dialog, PropertiesDialog::kResetDefaultId);
    EXPECT_EQ(dialog.GetStatusText()->GetLabel(), "Default session sucessfully removed.") << "none stored";
}

namespace {

// Keeps the error texts logged while it lives.
class LoggedErrors : public wxLog {
public:
    LoggedErrors()
        : m_old(wxLog::SetActiveTarget(this))
    {
    }
    ~LoggedErrors() override { wxLog::SetActiveTarget(m_old); }
    std::vector<std::string> texts;

protected:
    // Overridden at the record level, so the text arrives without a time stamp or prefix. Warnings
    // and lower levels are dropped, and nothing is passed on to the previous target.
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&) override
    {
        if (level == wxLOG_Error)
            texts.push_back(text.utf8_string());
    }

private:
    // Only remembered for putting it back, not owned.
    wxLog* m_old;
};

} // namespace

TEST_F(PropertiesTracksTest, AFailedSaveOrRemovalKeepsTheFileAndSaysSo)
{
    PropertiesDialog dialog(nullptr, false);
    Press(dialog, PropertiesDialog::kSaveDefaultId);
    std::ostringstream saved;
    saved << std::ifstream(DefaultsFile()).rdbuf();
    ASSERT_FALSE(saved.str().empty());

    // A folder where the temporary file goes makes the write fail, for root too.
    std::filesystem::create_directory(DefaultsFile() + "~");
    // Removing a row makes the list differ from the saved file. Without that, a save that did go
    // through would write the same text and the comparison would prove nothing.
    SelectRow(dialog, 0);
    Press(dialog, PropertiesDialog::kRemoveId);
    Press(dialog, PropertiesDialog::kSaveDefaultId);
    EXPECT_EQ(dialog.GetStatusText()->GetLabel(), "The default session could not be saved.");
    std::ostringstream after;
    after << std::ifstream(DefaultsFile()).rdbuf();
    EXPECT_EQ(after.str(), saved.str()) << "the old file stays as it was";
    // Taken away so that the next steps fail only for their own reasons.
    std::filesystem::remove(DefaultsFile() + "~");

    // What stands at the path and cannot be removed is reported.
    std::filesystem::remove(DefaultsFile());
    // A folder with something in it cannot be deleted by a plain file removal, whatever the user's
    // rights.
    std::filesystem::create_directories(DefaultsFile() + "/inside");
    Press(dialog, PropertiesDialog::kResetDefaultId);
    EXPECT_EQ(dialog.GetStatusText()->GetLabel(), "The default session could not be removed.");
    std::filesystem::remove_all(DefaultsFile());

    // A user data folder that cannot be made is logged, and nothing is saved.
    std::ofstream(m_dir.File("file")) << "x";
    setenv("XDG_DATA_HOME", m_dir.File("file").c_str(), 1);
    // Installed only now, so errors logged by the earlier steps are not counted.
    LoggedErrors errors;
    Press(dialog, PropertiesDialog::kSaveDefaultId);
    ASSERT_EQ(errors.texts.size(), 1u);
    EXPECT_EQ(errors.texts[0], "Failed to create: \"" + m_dir.File("file") + "/Quillstone\"");
    EXPECT_EQ(dialog.GetStatusText()->GetLabel(), "The default session could not be saved.");
}

TEST_F(PropertiesTracksTest, OkOfTheInfoOnlySheetLeavesTheTracksAlone)
{
    // A copy, since Tracks() returns a reference and a reference would be compared with itself.
    const Session::TrackArray before = Tracks();
    PropertiesDialog dialog(nullptr, true);
    // Set by hand because this mode has no list whose edits could set them. With both flags on, OK
    // would have every reason to apply the tracks, so only the info-only mode can hold it back.
    dialog.m_changed = dialog.m_tracksChanged = true;
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog.GetEventHandler()->ProcessEvent(ok);
    EXPECT_EQ(Tracks(), before);
}
