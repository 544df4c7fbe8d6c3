// The main window as its constructor builds it: the menu bar walked item by item against the
// table of its menus, the accelerators, the six panes with their descriptions, the toolbar's
// tools, the start-up argument's cases, the stored settings it applies and the New menu.
#include "App/MainFrame/MainFrame.h"
#include "GuiSupport.h"

#include "Docking/ToolBar/ToolBar.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/EngineTestSupport.h"
#include "Foundation/Audio/MeterMode.h"
#include "Foundation/Events/ProgramEvents.h"
#include "Foundation/Files/ResourceFile.h"
#include "Foundation/Files/Resources.h"
#include "Foundation/ResourcePackage.h"
#include "ObjectModel/Data/Config.h"
#include "Panes/ToolView.h"
#include "Session/Document/Session.h"
#include "Session/Document/SessionTemplates.h"
#include "Support/TempDir.h"
#include "TrackView/State/TrackView.h"
#include "Transcription/Manuscript/Manuscript.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

#include <filesystem>
#include <fstream>

namespace {

// One line per item: the path of submenu titles, then label, id, kind (N normal, C check, S
// separator, M submenu) and help text.
std::string Walk(wxMenu* menu, const std::string& path)
{
    std::string text;
    // Each item gives one line. A submenu's own line comes first and its items follow at once,
    // with the submenu's title added to the path, so nesting shows as "&File/&Export".
    for (wxMenuItem* item : menu->GetMenuItems()) {
        // A separator has no label, id or help worth comparing, so its line stops after the S.
        if (item->IsSeparator()) {
            text += path + " | S\n";
            continue;
        }
        const std::string label = item->GetItemLabel().utf8_string();
        const char* kind = item->IsSubMenu() ? "M" : item->IsCheckable() ? "C" : "N";
        // Items made without an id get a negative one from wx that depends on what was created
        // before. They are all written as -1, so the table does not change with the order of the
        // tests.
        text += path + " | " + label + " | " + std::to_string(item->GetId() < 0 ? -1 : item->GetId()) + " | " + kind;
        // wx gives the standard ids their stock help texts when the help is empty.
        if (!item->GetHelp().empty() && !wxIsStockID(item->GetId()))
            text += " | " + item->GetHelp().utf8_string();
        text += "\n";
        if (item->IsSubMenu())
            text += Walk(item->GetSubMenu(), path + "/" + label);
    }
    return text;
}

// Compared as one string with what the walk returns, so order, tabs between label and shortcut,
// and trailing blanks all count: Insert's label ends in two spaces. The final line break belongs
// to the text too, since the walk ends each line with one. Recent Sessions has no lines under it
// because a first start has no recent files.
const char* const kMenus = R"(&File | &New	Ctrl+N | 5002 | N
&File | &Open...	Ctrl+O | 5000 | N
&File | &Save	Ctrl+S | 5003 | N
&File | Save &As...	Ctrl+Shift+S | 5004 | N
&File | Save As &Template... | 6004 | N
&File | S
&File | &Recent Sessions | -1 | M
&File | &Import...	Ctrl+T | 6000 | N
&File | &Export | -1 | M
&File/&Export | &Export...	Ctrl+E | 6005 | N
&File/&Export | Ex&port Selection...	Ctrl+Shift+E | 6006 | N
&File/&Export | Ex&port &Tracks... | 6007 | N
&File | S
&File | P&ublish...	Ctrl+U | 6020 | N
&File | Music &Report... | 6022 | N
&File | S
&File | &Properties... | 6021 | N
&File | S
&File | E&xit	Alt+F4 | 5006 | N
&Edit | &Undo	Ctrl+Z | 5007 | N
&Edit | &Redo	Ctrl+Y | 5008 | N
&Edit | S
&Edit | Cu&t	Ctrl+X | 5031 | N
&Edit | &Copy	Ctrl+C | 5032 | N
&Edit | &Paste	Ctrl+V | 5033 | N
&Edit | Repl&ace	Ctrl+Shift+V | 5039 | N
&Edit | &Insert	Ctrl+I  | 6125 | N
&Edit | C&lear	Delete | 5038 | N
&Edit | S
&Edit | &Split	Ctrl+B | 6126 | N
&Edit | &Duplicate	Ctrl+D | 5036 | N
&Edit | &Fade	Ctrl+F | 6128 | N
&Edit | &Mute	Ctrl+M | 6339 | N
&Edit | Re&name	Enter | 6131 | N
&Edit | &Merge	Ctrl+Shift+M | 6135 | N
&Edit | S
&Edit | Proper&ties...	Alt+Enter | 5041 | N
&View | &Toolbars | -1 | M
&View/&Toolbars | T&ools | 6154 | C
&View/&Toolbars | &Transport | 6155 | C
&View/&Toolbars | &Clock | 6156 | C
&View/&Toolbars | Co&lours	Alt+C | 6157 | C
&View/&Toolbars | &System Monitor | 6158 | C
&View | &Clipboard	Ctrl+Alt+C | 6147 | N
&View | Mar&kers	Ctrl+Alt+M | 6148 | N
&View | &Favorites	Ctrl+Alt+F | 6149 | N
&View | C&hapters	Ctrl+Alt+H | 6150 | N
&View | &Video	Ctrl+Alt+V | 6152 | N
&View | &Sounds	Ctrl+Alt+U | 6153 | N
&View | &Manuscript	Ctrl+Alt+S | 6151 | N
&View | S
&View | &Zoom | -1 | M
&View/&Zoom | I&ncrease Height	Ctrl+Shift++ | 6160 | N
&View/&Zoom | &Decrease Height	Ctrl+Shift+- | 6161 | N
&View/&Zoom | Zoom &In	Ctrl++ | 5137 | N
&View/&Zoom | Zoom &Out	Ctrl+- | 5138 | N
&View/&Zoom | Zoom &Selection | 6159 | N
&View | Waveforms | -1 | M
&View/Waveforms | &Enabled | 6167 | C | Show waveforms
&View/Waveforms | &Peaks only | 6168 | C | Show only peaks
&View | Grid | -1 | M
&View/Grid | &Enabled | 6170 | C
&View/Grid | &Fine Grid | 6171 | C
&View | Regions | -1 | M
&View/Regions | Display Transcription | 6172 | C
&View | &Automatic Scroll | 6173 | C | Scroll view during playback
&Tools | &Split Stereo | 6179 | N
&Tools | Split by Speaker | 6180 | N
&Tools | &Auto Level	Ctrl+L | 6181 | N
&Tools | Doror Uveziv...	Ctrl+Shift+L | 6188 | N
&Tools | &Transcribe...	Ctrl+Shift+T | 6144 | N
&Tools | Preferences...	Ctrl+, | 5022 | N
&Window | &Minimize | 6189 | N
&Window | Zoom | 6190 | N
&Window | S
&Window | S
&Window | &Reset Layout | 6195 | N
&Help | &Contents | 5015 | N
&Help | S
&Help | Check for &Update... | 6198 | N
&Help | S
&Help | &About...	F1 | 5014 | N
)";

// Joins the walks of all menus in bar order. The titles keep their ampersands, as the item labels
// do, so a changed mnemonic also shows as a difference.
std::string WalkBar(wxMenuBar* bar)
{
    std::string text;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        text += Walk(bar->GetMenu(i), bar->GetMenuLabel(i).utf8_string());
    return text;
}

// Sets the application's command line for the next frame; restored with the object.
class CommandLine {
public:
    // The program's name is copied out of argv in the initializer list, before the body replaces
    // argv. A frame reads the argument only if it is constructed while this object lives.
    explicit CommandLine(const std::string& argument)
        : m_saved(wxTheApp->argc)
        , m_first(wxTheApp->argv[0].utf8_string())
        , m_argument(argument)
    {
        // Laid out as C passes arguments: the program's name, the argument, then a null that the
        // count of 2 leaves out.
        char* args[] = { m_first.data(), m_argument.data(), nullptr };
        wxTheApp->argv.Init(2, args);
        wxTheApp->argc = 2;
    }
    // Leaves the program's name as the sole entry, so a frame made afterwards sees no start-up
    // argument.
    ~CommandLine()
    {
        char* args[] = { m_first.data(), nullptr };
        wxTheApp->argv.Init(1, args);
        wxTheApp->argc = 1;
    }

private:
    int m_saved;
    std::string m_first;
    std::string m_argument;
};

// Gives each test a substitute audio stream and no settings file, as on a first start. The frame
// is not made here: a test first prepares what the constructor reads (resources, settings,
// templates, command line) and then calls Make.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stream's settings are shared by all tests in the process, so they go back to their
        // defaults before the factory can use them.
        TestAudioStream::Next() = {};
        AudioEngine::SetStreamFactory(&TestAudioStream::Make);
        // Removing a file that does not exist is no error, so the first test needs no special
        // case.
        std::filesystem::remove(TestSupport::GetTestHome() + "/config/Quillstone.conf");
    }
    // A test that deletes its frame early must also set the pointer to null, or the frame would be
    // deleted twice here. The frame goes while the stream factory is still in place.
    void TearDown() override
    {
        delete frame;
        frame = nullptr;
        AudioEngine::SetStreamFactory(nullptr);
    }
    // The fixture keeps just one frame. Before a second call the former frame has to be deleted,
    // or nothing would delete it any more.
    MainFrame* Make()
    {
        frame = new MainFrame;
        return frame;
    }
    // Returns the types of the open-file and open-URL events the frame posted to itself, in order
    // of arrival, and adds their texts to the strings member. It has to be called right after
    // Make: the handlers are bound once the constructor is done, and catch its events because
    // those stay queued until the pump below.
    std::vector<int> PostedEvents()
    {
        std::vector<int> types;
        for (wxEventType type : { wxEventType(OpenFileEvent), wxEventType(OpenURLEvent) })
            frame->Bind(wxEventTypeTag<wxCommandEvent>(type), [&types, this](wxCommandEvent& event) {
                // The event is not skipped, so handlers the frame bound earlier do not run and
                // nothing is really opened.
                types.push_back(event.GetEventType());
                strings.push_back(event.GetString().utf8_string());
            });
        AppTest::Pump(100);
        return types;
    }

    // Owned by the fixture; null while there is no frame.
    MainFrame* frame = nullptr;
    // Texts of the caught events, matching the returned types one to one. They add up over several
    // calls, so a test with more than one frame clears them in between.
    std::vector<std::string> strings;
};

} // namespace

// The table has New as a plain item, which holds only while no session templates are known; the
// last test of this group removes its template for that reason.
TEST_F(MainWindowTest, TheMenuBarFollowsTheTableOfItsMenus)
{
    Make();
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(WalkBar(bar), kMenus);
    // Split Stereo's Alt+T is attached to the item, not shown in its label.
    wxMenuItem* split = bar->FindItem(6179);
    ASSERT_NE(split, nullptr);
    ASSERT_EQ(split->GetExtraAccels().size(), 1u);
    EXPECT_EQ(split->GetExtraAccels()[0].ToString(), "Alt+T");
    // Separators count as positions: New, Open, Save, Save As, Save As Template and a separator
    // take 0 to 5, which puts Recent Sessions at 6.
    EXPECT_EQ(frame->GetRecentMenu(), bar->GetMenu(0)->FindItemByPosition(6)->GetSubMenu());
}

TEST_F(MainWindowTest, TheAcceleratorTableHoldsTheTenShortcutsAfterCtrlQ)
{
    Make();
    std::vector<std::string> entries;
    for (const wxAcceleratorEntry& entry : frame->GetAccelerators())
        entries.push_back(entry.ToString().utf8_string() + " " + std::to_string(entry.GetCommand()));
    // Several entries are second shortcuts for commands the menus already have: Redo (5008) shows
    // Ctrl+Y in its label and gets Ctrl+Shift+Z here, Cut (5031) gets Shift+Delete. Others, such
    // as 6140 with its two shortcuts, have no menu item in the table. The order is compared as
    // well.
    const std::vector<std::string> expected = { "Ctrl+Q 5006", "Ctrl+Shift+Z 5008", "Shift+Delete 5031",
        "Ctrl+Insert 5032", "Ctrl+Shift+X 6139", "Alt+Ctrl+X 6140", "Ctrl+Shift+N 6199", "Alt+X 6140", "Alt+G 6201",
        "Alt+M 6202", "Ctrl+F4 6194" };
    EXPECT_EQ(entries, expected);
}

TEST_F(MainWindowTest, TheSixPanesHaveTheirDescriptionsAndMarkersStartHidden)
{
    Make();
    PaneManager* manager = frame->GetPaneManager();
    // Listed in the order the manager returns the panes, since the loop pairs the two lists by
    // index.
    const struct {
        const char* name;
        const char* caption;
        int direction, layer, row, position;
        uint32_t state;
    } panes[] = {
        { "EditView", "", 5, 0, 0, 0, 0x300 },
        { "Manuscript", "Manuscript", 3, 0, 1, 0, 0x2017FC },
        { "Clipboard", "Clipboard", 2, 1, 0, 0, 0x2007FC },
        { "Markers", "Markers", 2, 0, 0, 1, 0x2007FE },
        { "Transport", "Transport bar", 3, 10, 1, 0, 0x202AFC },
        { "Toolbar", "Toolbar", 1, 10, 1, 0, 0x202AF0 },
    };
    PaneInfoArray& all = manager->GetAllPanes();
    // Has to stop the test on failure: the loop uses one index for both arrays and would read past
    // the end of the shorter one.
    ASSERT_EQ(all.size(), std::size(panes));
    for (size_t i = 0; i < all.size(); ++i) {
        const PaneInfo& pane = *all[i];
        SCOPED_TRACE(panes[i].name);
        EXPECT_EQ(pane.name, panes[i].name);
        EXPECT_EQ(pane.caption, panes[i].caption);
        EXPECT_EQ(pane.direction, panes[i].direction);
        EXPECT_EQ(pane.layer, panes[i].layer);
        EXPECT_EQ(pane.row, panes[i].row);
        EXPECT_EQ(pane.position, panes[i].position);
        // The layout may mark the active pane; every other bit is the description's.
        EXPECT_EQ(pane.state & ~uint32_t(PaneInfo::Active), panes[i].state);
        EXPECT_NE(pane.window, nullptr);
    }
    EXPECT_EQ(manager->GetPane("EditView").window, frame->GetTrackView());
    EXPECT_EQ(manager->GetPane("Manuscript").window, Manuscript::GetInstance());
    EXPECT_FALSE(manager->GetPane("Markers").window->IsShown());
    // At s = 1 the transport bar asks 1015 x 48 and the toolbar stops at 1600 x 48.
    EXPECT_EQ(manager->GetPane("Transport").best_size, wxSize(1015, 48));
    EXPECT_EQ(frame->GetTransportView()->GetMinSize(), wxSize(1015, 48));
    const wxRect toolbar = manager->GetPane("Toolbar").rect;
    EXPECT_LE(toolbar.width, 1600);
    EXPECT_EQ(toolbar.height, 48) << toolbar.width;
    // A first start: the default layout, nothing recent.
    // The layout adds the dock sizes once it has laid the panes out.
    EXPECT_TRUE(manager->SavePerspective().StartsWith(frame->GetDefaultLayout()));
    EXPECT_EQ(frame->GetFileHistory().GetCount(), 0u);
    EXPECT_EQ(frame->GetTitle(), "Untitled - Quillstone PRO");
    EXPECT_EQ(wxWindow::FindFocus(), frame->GetTrackView());
    // The housekeeping timer already runs when the constructor returns. Being one-shot, it fires
    // once per start and needs starting again for each further round.
    EXPECT_TRUE(frame->GetHousekeepingTimer().IsRunning());
    EXPECT_TRUE(frame->GetHousekeepingTimer().IsOneShot());
}

TEST_F(MainWindowTest, TheToolbarCarriesItsToolsWithTheirLabelsAndHelp)
{
    // The constructor fills the toolbar, and a tool without an icon is left out, so the resource
    // package has to be loaded before the frame is made.
    Resources::LoadFrom(GetResourcesFolder() + "/Quillstone.res");
    Make();
    ToolBar* toolbar = frame->GetMainToolBar();
    std::vector<std::string> tools;
    for (size_t i = 0; i < toolbar->GetToolCount(); ++i) {
        const PaneToolBarItem* item = toolbar->GetToolByIndex(i);
        if (item->kind == wxITEM_SEPARATOR)
            tools.push_back("|");
        else
            tools.push_back(std::to_string(item->id) + " " + item->label.utf8_string() + " / "
                + item->shortHelp.utf8_string() + " / " + std::to_string(item->userData));
    }
    // The last number is the tool's icon in the resource package: New has 19 and Publish 66. The
    // labels are the upper-case short forms, while the help keeps its normal spelling.
    const std::vector<std::string> expected = { "5002 NEW / New Session / 19", "5000 OPEN / Open Session / 20",
        "5003 SAVE / Save Session / 27", "6000 IMPORT / Import Files / 61", "6005 EXPORT / Export Session to Disk / 10",
        "6020 PUBLISH / Publish Session / 66", "|", "5031 CUT / Cut / 7", "5032 COPY / Copy / 5",
        "5033 PASTE / Paste / 21", "6125 INSERT / Insert / 13", "5038 CLEAR / Clear / 3", "6126 SPLIT / Split / 62",
        "|", "5007 UNDO / Undo / 37", "5008 REDO / Redo / 24", "|", "5138 OUT / Zoom Out / 39",
        "5137 IN / Zoom In / 38" };
    EXPECT_EQ(tools, expected);
}

TEST_F(MainWindowTest, AToolLabelDropsMenuCodesAndZoomWordsAndAMissingIconAddsNothing)
{
    Resources::LoadFrom(GetResourcesFolder() + "/Quillstone.res");
    Make();
    // A child of the frame, which destroys it along with its other children.
    auto* toolbar = new PaneToolBar(frame);
    // The first case traced: the shortcut after the tab and the ampersand go, leaving "Zoom In".
    // That is the short help, as none is given. The label also loses "Zoom" and is put in
    // capitals: "IN". The third case shows that a zoom word goes even when joined to another, and
    // that a given help text wins over the one made from the label.
    const struct {
        const char* label;
        const char* help;
        const char* toolLabel;
        const char* shortHelp;
    } cases[] = {
        { "Zoom &In\tCtrl++", "", "IN", "Zoom In" },
        { "&Undo\tCtrl+Z", "", "UNDO", "Undo" },
        { "Ein&zoomen...", "Hilfe", "EIN", "Hilfe" },
        { "Zoom Zoom &Out", "", "OUT", "Zoom Zoom Out" },
        { "&Export...\tCtrl+E", "Export Session to Disk", "EXPORT", "Export Session to Disk" },
    };
    int id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets an id of its own, from 101 on, so the search below finds the tool just
        // added and not an earlier one. Icon 19 serves for all, because only the texts differ.
        ASSERT_TRUE(frame->AddToolbarTool(toolbar, ++id, 19, wxString::FromUTF8(c.label), wxString::FromUTF8(c.help)));
        const PaneToolBarItem* item = toolbar->FindTool(id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->label, c.toolLabel);
        EXPECT_EQ(item->shortHelp, c.shortHelp);
        EXPECT_TRUE(item->bitmap.IsOk());
        EXPECT_EQ(item->bitmap.GetWidth(), 20);
    }
    const size_t count = toolbar->GetToolCount();
    // The package has no icon 9999. The refusal must show both in the result and in an unchanged
    // count, so no empty button is left behind.
    EXPECT_FALSE(frame->AddToolbarTool(toolbar, 200, 9999, "&Nothing", wxString()));
    EXPECT_EQ(toolbar->GetToolCount(), count);
}

TEST_F(MainWindowTest, WithoutThePublishIconThereIsNoPublishToolAndTheSeparatorStays)
{
    // The program's package without type 66.
    TempDir dir;
    {
        std::vector<TestPackage::Item> items;
        // The icon numbers of the full toolbar in tool order, with 66 left out between 10 and 7.
        for (int icon : { 19, 20, 27, 61, 10, 7, 5, 21, 13, 3, 62, 37, 24, 39, 38 })
            items.push_back({ icon, 0, TestPackage::Encode(TestPackage::Solid(20, 20, 200, 40, 40)) });
        TestPackage::Write(dir.File("Quillstone.res"), items);
    }
    Resources::LoadFrom(wxString::FromUTF8(dir.File("Quillstone.res")));
    Make();
    ToolBar* toolbar = frame->GetMainToolBar();
    EXPECT_EQ(toolbar->FindTool(6020), nullptr);
    // The full toolbar has 15 other tools, Publish and 3 separators, 19 entries in all; without
    // Publish 18 remain. Export keeps index 4, and the separator moves up to index 5, where
    // Publish would be.
    ASSERT_EQ(toolbar->GetToolCount(), 18u);
    EXPECT_EQ(toolbar->GetToolByIndex(4)->id, 6005);
    EXPECT_EQ(toolbar->GetToolByIndex(5)->kind, wxITEM_SEPARATOR);
    // The loaded package is shared by the whole process. The frame goes first, then the program's
    // own package is loaded again, before the folder with the reduced one is removed at the end of
    // the test.
    delete frame;
    frame = nullptr;
    Resources::LoadFrom(GetResourcesFolder() + "/Quillstone.res");
}

TEST_F(MainWindowTest, TheStartUpArgumentIsOpenedOrPostedByItsKind)
{
    TempDir dir;
    const std::string show = dir.File("Show.qttx");
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before a frame tries to open it.
    std::ofstream(show) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" "
                           "Samplerate=\"48000\"></Session>\n";
    {
        // A session file is opened at once, by its absolute path, and listed; nothing is posted.
        const std::string relative = std::filesystem::relative(show, std::filesystem::current_path()).string();
        // Given relative to the working folder with a leading "./", while the checks below expect
        // the plain absolute path: the frame has to resolve it, not just store it.
        CommandLine line("./" + relative);
        Make();
        EXPECT_TRUE(PostedEvents().empty());
        EXPECT_EQ(frame->GetDocumentPath(), show);
        ASSERT_EQ(frame->GetFileHistory().GetCount(), 1u);
        EXPECT_EQ(frame->GetFileHistory().GetHistoryFile(0), show);
        EXPECT_EQ(frame->GetRecentMenu()->GetMenuItemCount(), 1u);
        EXPECT_EQ(frame->GetTitle(), "Show - Quillstone PRO");
        // The rate stands in the file, so this shows that the session was really read and not only
        // its path noted.
        EXPECT_EQ(Session::GetCurrentSampleRate(), 48000u);
        delete frame;
        frame = nullptr;
    }
    // The wave file and Show.QSTX lead to the same event type, the address to the other one of the
    // two that are watched. An argument starting with a dash posts nothing.
    const struct {
        const char* argument;
        int posted; // 0: nothing
    } cases[] = {
        { "Take 1.wav", 0x10000998 },
        { "quillstone://open?x=1", 0x10000995 },
        { "Show.QSTX", 0x10000998 },
        { "-Export", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        CommandLine line(c.argument);
        // The texts of the case before would otherwise still be in the list and break the
        // comparison.
        strings.clear();
        Make();
        const std::vector<int> posted = PostedEvents();
        if (c.posted) {
            // Comparing whole lists also proves that exactly one event came. Its text is the
            // argument unchanged: unlike the session opened above, the path is not made absolute.
            EXPECT_EQ(posted, std::vector<int> { c.posted });
            EXPECT_EQ(strings, std::vector<std::string> { c.argument });
        } else {
            EXPECT_TRUE(posted.empty());
        }
        EXPECT_TRUE(frame->GetDocumentPath().empty());
        delete frame;
        frame = nullptr;
    }
}

TEST_F(MainWindowTest, TheSettingsStoresMeterModeWinsOverThePreference)
{
    N::Config* config = N::Config::Get(true);
    ASSERT_NE(config, nullptr);
    // The mode is global to the process. Starting from 0 makes sure that the 2 found later was set
    // by the frame and is no leftover.
    ApplyMeterMode(0);
    std::ofstream(TestSupport::GetTestHome() + "/config/Quillstone.conf") << "MeterMode=0\n";
    N::Property two(2);
    // The settings store now says 2 and the preferences file 0. Both must be in place before Make,
    // since the constructor applies the mode.
    config->GetGroup(UString("Audio"), UString("Defaults"))->SetValue(UString("MeterMode"), &two);
    Make();
    EXPECT_EQ(GetMeterMode(), 2);
    delete frame;
    frame = nullptr;
    // A null value takes the store's setting out of play, so the second frame falls back to the
    // preference. That is now 3, different from both earlier modes, which rules out a leftover
    // here too.
    config->GetGroup(UString("Audio"), UString("Defaults"))->SetValue(UString("MeterMode"), N::GetNull());
    std::ofstream(TestSupport::GetTestHome() + "/config/Quillstone.conf") << "MeterMode=3\n";
    Make();
    EXPECT_EQ(GetMeterMode(), 3);
    delete frame;
    frame = nullptr;
    // Puts the shared mode back to 0 for the tests that follow. The preferences file needs no
    // cleaning here, as SetUp removes it.
    ApplyMeterMode(0);
}

TEST_F(MainWindowTest, TheNewItemBecomesASubmenuWhenThereAreTemplates)
{
    SessionTemplates* templates = SessionTemplates::Get();
    // File names are appended directly below, so this path has to end with a separator.
    const std::string folder = templates->GetPath(true).c_str();
    // The list of templates changes only with a scan and the menu is built in the constructor.
    // Each change on disk therefore needs a scan and then a new frame, in that order.
    templates->Scan();
    Make();
    wxMenu* file = frame->GetMenuBar()->GetMenu(0);
    EXPECT_EQ(file->FindItemByPosition(0)->GetItemLabel(), "&New\tCtrl+N");
    EXPECT_EQ(file->FindItemByPosition(0)->GetId(), wxID_NEW);
    delete frame;
    frame = nullptr;

    std::ofstream(folder + "Interview.qttx") << "<Session/>\n";
    templates->Scan();
    Make();
    file = frame->GetMenuBar()->GetMenu(0);
    wxMenuItem* item = file->FindItemByPosition(0);
    ASSERT_TRUE(item->IsSubMenu());
    EXPECT_EQ(item->GetItemLabel(), "New");
    wxMenu* submenu = item->GetSubMenu();
    // The default entry and the one template. The id and the shortcut of New move to Default, so
    // Ctrl+N still makes a plain session, and the template gets 6024.
    ASSERT_EQ(submenu->GetMenuItemCount(), 2u);
    EXPECT_EQ(submenu->FindItemByPosition(0)->GetItemLabel(), "Default\tCtrl+N");
    EXPECT_EQ(submenu->FindItemByPosition(0)->GetId(), wxID_NEW);
    EXPECT_EQ(submenu->FindItemByPosition(1)->GetId(), 6024);
    // Open is still second: the submenu takes the place of the plain item and is not added beside
    // it.
    EXPECT_EQ(file->FindItemByPosition(1)->GetId(), wxID_OPEN);
    delete frame;
    frame = nullptr;
    // Without this second scan the shared list would keep the template, and later frames would
    // have a New submenu where the menu table expects a plain item.
    std::filesystem::remove(folder + "Interview.qttx");
    templates->Scan();
}
