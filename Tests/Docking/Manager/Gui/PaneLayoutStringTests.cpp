// Panes and the layout string: adding and finding panes, writing one line of text and reading it
// back, and what damaged text does.
#include "PaneManagerFixture.h"

#include <climits>
#include <cstdlib>
#include <fstream>

using namespace DockTest;

namespace {

using LayoutString = PaneHostTest;

// Checks that a layout survives the trip from panes to one line of text and back, on a manager
// attached to a real host frame. Panes are registered by name, saved as a "layout2" header
// followed by pane entries and dock sizes, then loaded over a layout that has since changed.
// Single entries are also written and parsed on their own, to pin the exact keys and the limits on
// their values. Tests that depend on docks, parts or rectangles show the host and call Update()
// first, because those come from a layout pass.
PaneInfo Named(const wxString& name)
{
    PaneInfo info;
    info.name = name;
    return info;
}

} // namespace

// The expected text is exact, so a changed default or key order fails here. AddPane() fills in the
// proportion: a bare description carries 0, yet the added pane is saved with prop=100000. Sizes
// and floating coordinates left at -1 get no key.
TEST_F(LayoutString, AWindowlessPaneSavesItsDefaults)
{
    ASSERT_TRUE(Manager().AddPane(nullptr, Named("A")));
    EXPECT_EQ(Manager().SavePerspective(),
        "layout2|name=A;state=2099196;dir=4;layer=0;row=0;pos=0;prop=100000;|");
}

TEST_F(LayoutString, GetPaneIsCaseSensitiveAndTakesTheFirstMatch)
{
    Manager().AddPane(nullptr, Named("Markers"));
    // A miss returns the one shared null pane, so comparing addresses proves nothing was found.
    // Callers can also recognise it by its empty name.
    EXPECT_EQ(&Manager().GetPane("markers"), &Manager().GetNullPane());
    EXPECT_TRUE(Manager().GetPane("markers").name.empty());
    EXPECT_EQ(Manager().GetPane("Markers").name, "Markers");
    // The failed lookup must not have created an entry for "markers".
    ASSERT_EQ(Manager().GetAllPanes().size(), 1u);
}

// The pane is added twice under one name with conflicting values, so each later check shows which
// description won. The caption, minimum size and docking flags come from the second, while the
// direction, layer, position and best size stay with the first.
TEST_F(LayoutString, AddingAnExistingPaneTakesOnlyWhatItMay)
{
    PaneInfo first = Named("Clipboard");
    first.direction = PaneDirectionRight;
    first.layer = 2;
    first.position = 7;
    first.best_size = wxSize(150, 200);
    first.state |= PaneInfo::MaximizeButton;
    wxWindow* window = host->MakeWindow();
    ASSERT_TRUE(Manager().AddPane(window, first));
    EXPECT_EQ(Manager().GetPane("Clipboard").buttons, (std::vector<int32_t> { 102, 101 }));

    // Adding the same window with its own description again is refused.
    EXPECT_FALSE(Manager().AddPane(window, Manager().GetPane("Clipboard")));

    PaneInfo second = Named("Clipboard");
    second.caption = "Clips";
    second.min_size = wxSize(90, 80);
    second.direction = PaneDirectionBottom;
    second.best_size = wxSize(10, 10);
    // A plain assignment drops the default bits, so only these three flags can come from the
    // second description.
    second.state = PaneInfo::PinButton | PaneInfo::Resizable | PaneInfo::TopDockable;
    ASSERT_TRUE(Manager().AddPane(window, second));

    const PaneInfo& pane = Manager().GetPane("Clipboard");
    ASSERT_EQ(Manager().GetAllPanes().size(), 1u);
    EXPECT_EQ(pane.caption, "Clips");
    // The new caption has to reach the window's label as well as the stored pane.
    EXPECT_EQ(window->GetLabel(), "Clips");
    EXPECT_EQ(pane.min_size, wxSize(90, 80));
    EXPECT_EQ(pane.direction, PaneDirectionRight);
    EXPECT_EQ(pane.layer, 2);
    EXPECT_EQ(pane.position, 7);
    EXPECT_EQ(pane.best_size, wxSize(150, 200));
    // Sides, pin and resizing come from the new description; the buttons are built afresh.
    EXPECT_EQ(pane.state & PaneInfo::Dockable, uint32_t(PaneInfo::TopDockable));
    EXPECT_TRUE(pane.HasFlag(PaneInfo::PinButton));
    // 102 is still present although the second description has no MaximizeButton, so that flag
    // survives from the first. The pin flag adds 104, placed between 102 and 101.
    EXPECT_EQ(pane.buttons, (std::vector<int32_t> { 102, 104, 101 }));
}

// The second AddPane() has no window to match, so it finds the pane by name. With every docking
// side cleared no dock can hold the pane, and the merge has to set Floating itself.
TEST_F(LayoutString, APaneThatMayDockNowhereFloats)
{
    Manager().AddPane(nullptr, Named("Loose"));
    PaneInfo nowhere = Named("Loose");
    nowhere.state &= ~PaneInfo::Dockable;
    Manager().AddPane(nullptr, nowhere);
    EXPECT_TRUE(Manager().GetPane("Loose").HasFlag(PaneInfo::Floating));
}

TEST_F(LayoutString, AToolbarLosesMaximizingAndResizing)
{
    PaneInfo info = Named("Tools");
    info.state |= PaneInfo::Toolbar | PaneInfo::MaximizeButton;
    Manager().AddPane(nullptr, info);
    const PaneInfo& pane = Manager().GetPane("Tools");
    EXPECT_FALSE(pane.HasFlag(PaneInfo::MaximizeButton));
    EXPECT_FALSE(pane.HasFlag(PaneInfo::Resizable));
    // Without the toolbar rule the MaximizeButton flag would also put 102 in this list, as it does
    // for an ordinary pane.
    EXPECT_EQ(pane.buttons, (std::vector<int32_t> { 101 }));
}

TEST_F(LayoutString, KeysFollowTheirConditions)
{
    // Each coordinate is judged on its own: -1 means unset and gets no key, while 0 is a real
    // value. So (0, -1) writes only bestw=0, and (-1, 40) writes only floaty=40.
    PaneInfo resizable = Named("R");
    resizable.best_size = wxSize(0, -1);
    resizable.floating_position = wxPoint(-1, 40);
    resizable.floating_size = wxSize(-1, 300);
    resizable.proportion = 5;
    PaneInfo fixed = Named("F");
    // Clearing Resizable lowers the state by 256, from 2099196 to 2098940, and leaves out the size
    // keys even though both sizes are set.
    fixed.state &= ~PaneInfo::Resizable;
    fixed.best_size = wxSize(50, 60);
    fixed.floating_size = wxSize(200, 300);
    EXPECT_EQ(Manager().SavePaneInfo(resizable),
        "name=R;state=2099196;dir=4;layer=0;row=0;pos=0;prop=5;bestw=0;floaty=40;floath=300");
    EXPECT_EQ(Manager().SavePaneInfo(fixed), "name=F;state=2098940;dir=4;layer=0;row=0;pos=0;prop=0;");

    // A docked pane has no frame: its maximized bit is not written and is cleared in the pane.
    PaneInfo maximized = Named("M");
    maximized.state |= PaneInfo::Maximized | PaneInfo::FullScreen;
    // 2099196 is the default state, so neither of the two added bits reaches the text.
    EXPECT_TRUE(Manager().SavePaneInfo(maximized).StartsWith("name=M;state=2099196;"));
    EXPECT_FALSE(maximized.HasFlag(PaneInfo::Maximized));
}

TEST_F(LayoutString, ReadingAnEntry)
{
    // The fields are filled by position and five neighbouring ones are plain ints, so swapping two
    // values in a case still compiles. The state 0x2007FC is 2099196, the default, and is expected
    // wherever the text gives no state. A direction outside the accepted range falls back to 4:
    // dir=9, dir=0 and a bare "dir", which reads as 0, all end there.
    const struct {
        const char* text;
        uint32_t state;
        int direction, layer, row, position, proportion;
        wxSize best;
        wxSize floatingSize;
        const char* name;
    } cases[] = {
        { "name=A;state=2099196;dir=2;layer=1;row=3;pos=4;prop=50;bestw=10;besth=20;floatw=30;floath=40",
            0x2007FC, 2, 1, 3, 4, 50, { 10, 20 }, { 30, 40 }, "A" },
        // Keys in any case, blanks around keys and values, the last ';' optional.
        { " NAME = B ;  Dir = 3 ;ROW=2;", 0x2007FC, 3, 0, 2, 0, 0, { -1, -1 }, { -1, -1 }, "B" },
        // A state without Resizable, read before the sizes, keeps them unread.
        { "name=C;state=1024;bestw=10;floatw=30", 1024, 4, 0, 0, 0, 0, { -1, -1 }, { -1, -1 }, "C" },
        // Escaped separators in the name.
        { "name=a\\;b\\|c;dir=1", 0x2007FC, 1, 0, 0, 0, 0, { -1, -1 }, { -1, -1 }, "a;b|c" },
        // Signs, trailing text, no digits.
        { "name=D;dir=+2x;layer=;pos=-12abc;prop=q", 0x2007FC, 2, 0, 0, -12, 0, { -1, -1 }, { -1, -1 }, "D" },
        // The state keeps its low 32 bits.
        { "name=E;state=4294967297", 1, 4, 0, 0, 0, 0, { -1, -1 }, { -1, -1 }, "E" },
        { "name=E;state=-1", 0xFFFFFFFF, 4, 0, 0, 0, 0, { -1, -1 }, { -1, -1 }, "E" },
        // Out-of-range values are brought back within what the program writes.
        { "name=F;dir=9;layer=-3;row=-1;pos=99999999999999999999999;prop=-5;bestw=-7000000;besth=7000000",
            0x2007FC, 4, 0, 0, 100000, 0, { -100000, 100000 }, { -1, -1 }, "F" },
        { "name=G;dir=0;prop=1000000001", 0x2007FC, 4, 0, 0, 0, 1000000000, { -1, -1 }, { -1, -1 }, "G" },
        // An empty item ends the entry; an item without '=' sets a known key to its empty value.
        { "name=H;;dir=2", 0x2007FC, 4, 0, 0, 0, 0, { -1, -1 }, { -1, -1 }, "H" },
        { "name=I;dir;unknown=5", 0x2007FC, 4, 0, 0, 0, 0, { -1, -1 }, { -1, -1 }, "I" },
    };
    for (const auto& c : cases) {
        // A fresh pane for each case means that keys missing from the text show their defaults,
        // not values from the case before.
        PaneInfo pane;
        Manager().LoadPaneInfo(wxString::FromUTF8(c.text), pane);
        EXPECT_EQ(pane.name, wxString::FromUTF8(c.name)) << c.text;
        EXPECT_EQ(pane.state, c.state) << c.text;
        EXPECT_EQ(pane.direction, c.direction) << c.text;
        EXPECT_EQ(pane.layer, c.layer) << c.text;
        EXPECT_EQ(pane.row, c.row) << c.text;
        EXPECT_EQ(pane.position, c.position) << c.text;
        EXPECT_EQ(pane.proportion, c.proportion) << c.text;
        EXPECT_EQ(pane.best_size, c.best) << c.text;
        EXPECT_EQ(pane.floating_size, c.floatingSize) << c.text;
    }
}

// The order of the loads matters, since each position that is off the display takes the next step
// of the cascade: 60, then 90. One bad coordinate is enough to replace both, as floaty=20 in the
// second entry is lost with floatx=90000.
TEST_F(LayoutString, OffDisplayFloatingPositionsCascade)
{
    PaneInfo first, second, onScreen;
    Manager().LoadPaneInfo("name=A;floatx=-5000;floaty=-5000", first);
    Manager().LoadPaneInfo("name=B;floatx=90000;floaty=20", second);
    Manager().LoadPaneInfo("name=C;floatx=300;floaty=200", onScreen);
    EXPECT_EQ(first.floating_position, wxPoint(60, 60));
    EXPECT_EQ(second.floating_position, wxPoint(90, 90));
    EXPECT_EQ(onScreen.floating_position, wxPoint(300, 200));
}

// Update() runs before the first save because the layout pass can change what is saved: it gives
// docks their sizes, and it hides a windowless pane when its create request goes unanswered.
// Saving earlier would compare against a state that had not settled.
TEST_F(LayoutString, SaveLoadSaveGivesTheSameText)
{
    host->Add("Left", PaneDirectionLeft, wxSize(200, 300));
    host->Add("Centre", PaneDirectionCentre, wxSize(100, 100));
    host->Add("Bottom", PaneDirectionBottom, wxSize(400, 120));
    host->AddToolbar("Tools", wxSize(300, 30));
    Manager().AddPane(nullptr, Named("a;b|c"));
    host->ShowAndSettle();
    Manager().Update();

    const wxString saved = Manager().SavePerspective();
    // The name contains both separators, so it must be escaped or it would split the entry when
    // read back.
    EXPECT_NE(saved.find("name=a\\;b\\|c;"), wxString::npos) << saved;
    // The three numbers are direction, layer and row. The left dock takes its 200 from the best
    // width of its pane.
    EXPECT_NE(saved.find("dock_size(4,0,0)=200|"), wxString::npos) << saved;

    // Move things about, then restore the text.
    Manager().GetPane("Left").direction = PaneDirectionRight;
    Manager().GetPane("Bottom").state |= PaneInfo::Hidden;
    Manager().Update();
    // Guards the test itself: if the changes had not altered the text, the equality after loading
    // would prove nothing.
    ASSERT_NE(Manager().SavePerspective(), saved);

    // Taken before loading, so the later comparison shows that the pane was matched by name and
    // not created anew.
    wxWindow* leftWindow = Manager().GetPane("Left").window;
    ASSERT_TRUE(Manager().LoadPerspective(saved));
    EXPECT_EQ(Manager().SavePerspective(), saved);
    EXPECT_EQ(Manager().GetPane("a;b|c").name, "a;b|c");
    // A found pane keeps its window, caption and buttons.
    EXPECT_EQ(Manager().GetPane("Left").window, leftWindow);
    EXPECT_EQ(Manager().GetPane("Left").caption, "Left");
    EXPECT_EQ(Manager().GetPane("Left").buttons, (std::vector<int32_t> { 101 }));
    EXPECT_EQ(Manager().GetPane("Left").direction, PaneDirectionLeft);
}

// The first item must be "layout2" in exactly this case, so "Layout2" fails, and so does
// "|layout2|", whose first item is empty. Both the saved text and the number of parts are
// compared, because a refused load must not discard the current layout either.
TEST_F(LayoutString, AnythingButLayout2IsRefusedWithNothingChanged)
{
    host->Add("Left", PaneDirectionLeft, wxSize(200, 300));
    host->Add("Centre", PaneDirectionCentre);
    host->ShowAndSettle();
    Manager().Update();
    const wxString before = Manager().SavePerspective();
    const size_t parts = Manager().GetParts().size();
    for (const char* text : { "layout3|name=Left;dir=2;|", "", "Layout2|name=Left;|", "layout|", "|layout2|" }) {
        EXPECT_FALSE(Manager().LoadPerspective(text)) << text;
        EXPECT_EQ(Manager().SavePerspective(), before) << text;
        EXPECT_EQ(Manager().GetParts().size(), parts) << text;
    }
    // Blanks around the header are accepted. Passing false leaves the layout pass to a later
    // Update().
    EXPECT_TRUE(Manager().LoadPerspective("  layout2  |name=Left;dir=4;|name=Centre;dir=5;|", false));
}

TEST_F(LayoutString, UnmarkedPanesGoAndUnknownOnesComeWithoutAWindow)
{
    host->Add("Left", PaneDirectionLeft);
    wxWindow* centre = host->Add("Centre", PaneDirectionCentre).window;
    host->ShowAndSettle();
    Manager().Update();

    // The text omits Left, which is therefore removed, and names Chapters, which the manager does
    // not know. Its state 2099198 is the default 2099196 plus 2, the Hidden bit.
    ASSERT_TRUE(Manager().LoadPerspective("layout2|name=Centre;dir=5;|name=Chapters;state=2099198;dir=2;|", false));
    // The pane removed and its parts and docks gone until the next layout.
    EXPECT_TRUE(Manager().GetPane("Left").name.empty());
    EXPECT_TRUE(Manager().GetParts().empty());
    // No parts remain, so there must be no hover button either.
    EXPECT_EQ(Manager().GetHoverButton(), nullptr);
    const PaneInfo& chapters = Manager().GetPane("Chapters");
    ASSERT_EQ(chapters.name, "Chapters");
    EXPECT_EQ(chapters.window, nullptr);
    // The entry has no prop key, so an unknown pane gets the same default proportion as one added
    // through AddPane().
    EXPECT_EQ(chapters.proportion, 100000);
    EXPECT_EQ(Manager().GetPane("Centre").window, centre);

    // A hidden unknown pane asks for no window.
    host->events.clear();
    // The events were cleared just before, so anything recorded now comes from this layout pass. A
    // visible pane without a window would have recorded a create request.
    Manager().Update();
    EXPECT_TRUE(host->events.empty());
}

// Only the header decides whether a text is refused, so these all load, and the harm has to be
// contained value by value. They combine extreme integers, malformed dock sizes and an entry with
// an empty name. Each text is loaded over whatever the previous one left behind.
TEST_F(LayoutString, DamagedTextLeavesAUsableLayout)
{
    host->Add("Left", PaneDirectionLeft, wxSize(200, 300));
    host->Add("Centre", PaneDirectionCentre);
    host->ShowAndSettle();
    Manager().Update();

    const char* damaged[] = {
        "layout2|name=Left;dir=4;layer=2147483647;row=2147483647;prop=1;bestw=2147483647;|name=Centre;dir=5;"
        "prop=100000;|dock_size(2,5,5)=99999999999|",
        "layout2|name=Left;dir=-4;prop=99999999999999;|name=Centre;dir=5;layer=-9;prop=7;|dock_size(((,,,)=|dock_size|",
        "layout2|name=;dir=2;|name=Centre;dir=5;prop=100000;|name=Left;floatx=999999999;floaty=-999999999;"
        "state=2099197;floatw=99999;floath=-5|",
    };
    for (const char* text : damaged) {
        ASSERT_TRUE(Manager().LoadPerspective(text)) << text;
        // The centre pane still gets a real share of the window.
        const PaneInfo& centre = Manager().GetPane("Centre");
        EXPECT_GT(centre.rect.width, 300) << text;
        EXPECT_GT(centre.rect.height, 300) << text;
        // An empty name is how the null pane is recognised, so the "name=" entry must not leave a
        // nameless pane in the list.
        for (const PaneInfo* pane : Manager().GetAllPanes())
            EXPECT_FALSE(pane->name.empty()) << text;
        for (const PaneDock* dock : Manager().GetDocks())
            EXPECT_LE(dock->size, 100000) << text;
    }
}

// Writes the seeds of the layout string's fuzz target from layouts the manager itself saved,
// when QS_WRITE_FUZZ_SEEDS names the folder to write them to (Fuzz/Corpus/PaneLayoutString).
TEST_F(LayoutString, WritesTheFuzzSeedsWhenAsked)
{
    const char* folder = getenv("QS_WRITE_FUZZ_SEEDS");
    // An empty variable counts as unset, so an ordinary run skips the test and writes no files.
    if (!folder || !*folder)
        GTEST_SKIP() << "set QS_WRITE_FUZZ_SEEDS to a folder to write the seeds";
    host->Add("EditView", PaneDirectionCentre, wxSize(400, 300));
    host->Add("Manuscript", PaneDirectionRight, wxSize(250, 300));
    host->Add("Markers", PaneDirectionBottom, wxSize(400, 120));
    host->AddToolbar("Toolbar", wxSize(300, 30));
    // AddToolbar() returns the stored pane by reference, so the position set here takes effect in
    // the next layout.
    host->AddToolbar("Transport", wxSize(200, 30)).position = 400;
    Manager().AddPane(nullptr, Named("a;b|c"));
    host->ShowAndSettle();
    Manager().Update();
    // Saved before the changes below, so the two seeds cover different states: everything docked
    // here, then one pane floating and another maximized.
    const wxString docked = Manager().SavePerspective();
    Manager().GetPane("Manuscript").floating_position = wxPoint(300, 200);
    Manager().GetPane("Manuscript").floating_size = wxSize(260, 320);
    Manager().GetPane("Manuscript").state |= PaneInfo::Floating;
    Manager().MaximizePane(Manager().GetPane("Markers"));
    Manager().Update();
    const wxString floating = Manager().SavePerspective();

    // The last text is a literal with floatx=-90000, and its state 2099197 is the default plus 1,
    // the Floating bit.
    const std::pair<const char*, wxString> seeds[] = {
        { "docked.txt", docked },
        { "floating-maximized.txt", floating },
        { "off-screen.txt", "layout2|name=Clock;state=2099197;dir=2;layer=1;row=2;pos=3;prop=100000;"
                            "floatx=-90000;floaty=5;floatw=200;floath=150|dock_size(2,1,2)=180|" },
    };
    for (const auto& [name, text] : seeds) {
        // Binary mode keeps the bytes exactly as saved on every platform. The stream replaces an
        // existing file but does not create the folder, so a missing folder fails the check below.
        std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
        out << text.utf8_str().data();
        ASSERT_TRUE(out.good()) << name;
    }
}
