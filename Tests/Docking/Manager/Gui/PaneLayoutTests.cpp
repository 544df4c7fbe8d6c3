// The layout pass on a real frame: docks tiling the client area, computed dock sizes, fixed and
// proportional docks, the create-pane request, maximizing, and what Render draws.
#include "PaneManagerFixture.h"
#include "PixelProbe.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>

using namespace DockTest;

namespace {

using PaneLayout = PaneHostTest;

// Left, centre, bottom and right panes with a toolbar across the top.
void AddFivePanes(PaneHost& host)
{
    host.AddToolbar("Tools", wxSize(300, 30));
    host.Add("Left", PaneDirectionLeft, wxSize(200, 300));
    host.Add("Centre", PaneDirectionCentre, wxSize(100, 100));
    host.Add("Bottom", PaneDirectionBottom, wxSize(400, 120));
    host.Add("Right", PaneDirectionRight, wxSize(150, 300));
}

} // namespace

TEST_F(PaneLayout, PanesTileTheClientAreaWithSashesAndCaptions)
{
    AddFivePanes(*host);
    host->ShowAndSettle();
    Manager().Update();

    // Toolbar 30 high; bottom dock 120 + a 22-pixel caption, with a 3-pixel sash above it; left
    // and right docks at their best widths, each with a sash towards the centre.
    const struct {
        int kind;
        const char* pane;
        wxRect rect;
    } expected[] = {
        { LayoutPart::Gripper, "Tools", { 0, 0, 7, 30 } },
        { LayoutPart::Pane, "Tools", { 7, 0, 300, 30 } },
        { LayoutPart::Caption, "Left", { 0, 30, 200, 22 } },
        { LayoutPart::Pane, "Left", { 0, 52, 200, 503 } },
        { LayoutPart::Caption, "Centre", { 203, 30, 644, 22 } },
        { LayoutPart::Pane, "Centre", { 203, 52, 644, 503 } },
        { LayoutPart::Caption, "Right", { 850, 30, 150, 22 } },
        { LayoutPart::Pane, "Right", { 850, 52, 150, 503 } },
        { LayoutPart::Caption, "Bottom", { 0, 558, 1000, 22 } },
        { LayoutPart::Pane, "Bottom", { 0, 580, 1000, 120 } },
        { LayoutPart::PaneButton, "Left", { 185, 30, 15, 22 } },
    };
    for (const auto& e : expected) {
        const LayoutPart* part = host->FindPart(e.kind, e.pane);
        ASSERT_NE(part, nullptr) << e.pane << " kind " << e.kind;
        EXPECT_EQ(part->rect, e.rect) << e.pane << " kind " << e.kind;
    }
    EXPECT_EQ(Manager().GetPane("Centre").window->GetRect(), wxRect(203, 52, 644, 503));

    // Hit tests: captions, buttons and sashes win over the pane below them.
    const struct {
        wxPoint at;
        int kind;
    } hits[] = {
        { { 50, 40 }, LayoutPart::Caption }, { { 192, 41 }, LayoutPart::PaneButton },
        { { 50, 300 }, LayoutPart::Pane }, { { 201, 300 }, LayoutPart::DockSash },
        { { 3, 10 }, LayoutPart::Gripper }, { { 600, 10 }, LayoutPart::Background },
    };
    for (const auto& h : hits) {
        const LayoutPart* part = Manager().HitTest(h.at.x, h.at.y);
        ASSERT_NE(part, nullptr) << h.at.x << "," << h.at.y;
        EXPECT_EQ(part->kind, h.kind) << h.at.x << "," << h.at.y;
    }
    EXPECT_EQ(Manager().HitTest(-5, 10), nullptr);
    // A bordered pane is found by its border part, a toolbar by its content.
    EXPECT_EQ(Manager().FindPanePart(Manager().GetPane("Left").window)->kind, LayoutPart::PaneBorder);
    EXPECT_EQ(Manager().FindPanePart(Manager().GetPane("Tools").window)->kind, LayoutPart::Pane);
    EXPECT_EQ(Manager().FindPanePart(host), nullptr);

    std::vector<wxRect> sashes;
    for (const LayoutPart* part : host->Parts(LayoutPart::DockSash))
        sashes.push_back(part->rect);
    EXPECT_EQ(sashes, (std::vector<wxRect> { { 200, 30, 3, 525 }, { 847, 30, 3, 525 }, { 0, 555, 1000, 3 } }));
    // The toolbar dock is a fixed toolbar dock: no sash, the rest of its length background.
    const PaneDock* top = Manager().GetPane("Tools").window ? host->FindPart(LayoutPart::Pane, "Tools")->dock : nullptr;
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->toolbar);
    EXPECT_TRUE(top->fixed);

    // Drawn through Render into a memory DC: sash and caption colours at named points.
    PixelProbe probe(PaneHost::kWidth, PaneHost::kHeight);
    probe.Draw([&](wxDC& dc) { Manager().Render(&dc); });
    PaneDockArt* art = Manager().GetArtProvider();
    const wxColour sash = art->GetColour(PaneArtSashColour);
    const wxColour border = art->GetColour(PaneArtBorderColour);
    const wxColour a = art->GetColour(PaneArtInactiveCaptionColour);
    const wxColour b = art->GetColour(PaneArtInactiveCaptionGradientColour);
    // The second gradient line of a 22-line caption.
    auto step = [](int from, int to) { return from + (to - from) / 21; };
    const wxColour second(step(a.Red(), b.Red()), step(a.Green(), b.Green()), step(a.Blue(), b.Blue()));
    EXPECT_TRUE(probe.Has({
        { "left dock sash", 201, 300, sash },
        { "right dock sash", 848, 300, sash },
        { "bottom dock sash", 500, 556, sash },
        { "left caption top line", 3, 30, border },
        { "left caption second line", 3, 31, second },
        { "bottom caption second line", 10, 559, second },
    }));
    // The pane contents are the windows' own: Render leaves them alone.
    EXPECT_EQ(probe.At(500, 300), probe.GetBackground());

    // A screenshot of the frame is kept beside the test program for a reviewer.
    host->Refresh();
    host->Update();
    Settle();
    wxBitmap shot(PaneHost::kWidth, PaneHost::kHeight, 24);
    {
        wxClientDC screen(host);
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, PaneHost::kWidth, PaneHost::kHeight, &screen, 0, 0);
    }
    const wxImage image = shot.ConvertToImage();
    EXPECT_EQ(wxColour(image.GetRed(201, 300), image.GetGreen(201, 300), image.GetBlue(201, 300)), sash);
    image.SaveFile(wxFileName::GetCwd() + "/DockingLayout.png", wxBITMAP_TYPE_PNG);
}

TEST_F(PaneLayout, AnUnansweredCreateRequestHidesThePane)
{
    host->Add("Centre", PaneDirectionCentre);
    host->Add("Favorites", PaneDirectionLeft, wxSize(-1, -1), false);
    host->Add("Clock", PaneDirectionRight, wxSize(-1, -1), false);
    host->answered.insert("Clock");
    host->Show();
    SettleUntil([&] { return host->IsShownOnScreen(); });
    host->events.clear();
    Manager().Update();

    EXPECT_EQ(host->events, (std::vector<std::string> { "CREATE Favorites", "CREATE Clock" }));
    const PaneInfo& favorites = Manager().GetPane("Favorites");
    EXPECT_TRUE(favorites.HasFlag(PaneInfo::Hidden));
    EXPECT_EQ(host->FindPart(LayoutPart::Pane, "Favorites"), nullptr);
    EXPECT_NE(Manager().SavePerspective().find("name=Favorites;state=2099198;"), wxString::npos);

    // The answered one has a window (its best size raised to the window's minimum) and a place.
    const PaneInfo& clock = Manager().GetPane("Clock");
    ASSERT_NE(clock.window, nullptr);
    EXPECT_FALSE(clock.HasFlag(PaneInfo::Hidden));
    EXPECT_EQ(clock.best_size, wxSize(120, 90));
    EXPECT_EQ(clock.rect, wxRect(880, 22, 120, 678));
    EXPECT_EQ(Manager().GetPane("Centre").rect.width, 877);
}

TEST_F(PaneLayout, ComputedDockSizes)
{
    host->Add("Centre", PaneDirectionCentre);
    host->Add("Wide", PaneDirectionLeft, wxSize(500, 100));
    host->Add("Tall", PaneDirectionTop, wxSize(100, 400));
    host->Add("Nothing", PaneDirectionRight, wxSize(0, 0)).state &= ~PaneInfo::Caption;
    host->ShowAndSettle();
    Manager().Update();

    auto dockOf = [&](const char* name) { return host->FindPart(LayoutPart::Pane, name)->dock; };
    // 30 % of 1000 wide and of 700 high; a size of 0 becomes 10.
    EXPECT_EQ(dockOf("Wide")->size, 300);
    EXPECT_EQ(dockOf("Tall")->size, 210);
    EXPECT_EQ(dockOf("Nothing")->size, 10);
    EXPECT_EQ(Manager().GetPane("Wide").rect.width, 300);
    EXPECT_EQ(Manager().GetPane("Nothing").rect.width, 10);

    // A minimum size beyond the computed size wins.
    Manager().GetPane("Nothing").min_size = wxSize(40, 40);
    Manager().Update();
    EXPECT_EQ(dockOf("Nothing")->min_size, 40);
    EXPECT_EQ(dockOf("Nothing")->size, 40);
}

TEST_F(PaneLayout, ProportionalDocksRenumberAndFixedDocksKeepPixels)
{
    host->Add("Centre", PaneDirectionCentre);
    PaneInfo& first = host->Add("First", PaneDirectionLeft, wxSize(200, 100));
    PaneInfo& second = host->Add("Second", PaneDirectionLeft, wxSize(200, 100));
    first.position = 30;
    second.position = 5;
    host->AddToolbar("Tool1", wxSize(100, 24)).position = 40;
    host->AddToolbar("Tool2", wxSize(80, 24)).position = 90;
    host->ShowAndSettle();
    Manager().Update();

    EXPECT_EQ(Manager().GetPane("Second").position, 0);
    EXPECT_EQ(Manager().GetPane("First").position, 1);
    const wxString saved = Manager().SavePerspective();
    EXPECT_NE(saved.find("name=First;state=2099196;dir=4;layer=0;row=0;pos=1;"), wxString::npos) << saved;
    EXPECT_NE(saved.find("name=Second;state=2099196;dir=4;layer=0;row=0;pos=0;"), wxString::npos) << saved;
    // One sash between the two panes of the proportional dock, with the upper pane as its pane.
    const std::vector<const LayoutPart*> paneSashes = host->Parts(LayoutPart::PaneSash);
    ASSERT_EQ(paneSashes.size(), 1u);
    EXPECT_EQ(paneSashes[0]->pane->name, "Second");
    EXPECT_EQ(paneSashes[0]->rect.height, 3);

    // The toolbars: gripper 7 + width, a gap of background before each, pushed apart when they
    // would overlap (the first ends at 40 + 107 = 147 > 90).
    EXPECT_EQ(Manager().GetPane("Tool1").position, 40);
    EXPECT_EQ(Manager().GetPane("Tool2").position, 147);
    EXPECT_EQ(host->FindPart(LayoutPart::Gripper, "Tool1")->rect.x, 40);
    EXPECT_EQ(host->FindPart(LayoutPart::Gripper, "Tool2")->rect.x, 147);
}

TEST_F(PaneLayout, MaximizeAndRestore)
{
    AddFivePanes(*host);
    host->Add("Spare", PaneDirectionLeft, wxSize(100, 100)).state |= PaneInfo::Hidden;
    host->ShowAndSettle();
    Manager().Update();

    Manager().MaximizePane(Manager().GetPane("Bottom"));
    Manager().Update();
    for (const char* name : { "Left", "Centre", "Right", "Spare" })
        EXPECT_TRUE(Manager().GetPane(name).HasFlag(PaneInfo::Hidden)) << name;
    EXPECT_FALSE(Manager().GetPane("Tools").HasFlag(PaneInfo::Hidden));
    EXPECT_FALSE(Manager().GetPane("Centre").window->IsShown());
    EXPECT_TRUE(host->Parts(LayoutPart::DockSash).empty());
    EXPECT_TRUE(host->Parts(LayoutPart::PaneSash).empty());
    // The maximized pane's dock takes the rest of the window, with no centre spacer.
    EXPECT_EQ(Manager().GetPane("Bottom").rect, wxRect(0, 52, 1000, 648));
    for (const LayoutPart* part : host->Parts(LayoutPart::Background))
        EXPECT_NE(part->dock, nullptr);

    Manager().RestoreMaximizedPane();
    Manager().Update();
    for (const char* name : { "Left", "Centre", "Right", "Bottom", "Tools" })
        EXPECT_FALSE(Manager().GetPane(name).HasFlag(PaneInfo::Hidden)) << name;
    EXPECT_TRUE(Manager().GetPane("Spare").HasFlag(PaneInfo::Hidden));
    EXPECT_FALSE(Manager().GetPane("Bottom").HasFlag(PaneInfo::Maximized));
    EXPECT_EQ(host->Parts(LayoutPart::DockSash).size(), 3u);
    EXPECT_EQ(Manager().GetPane("Centre").rect, wxRect(203, 52, 644, 503));
}

TEST_F(PaneLayout, OuterLayersWrapInnerOnesAndRowZeroIsOutermost)
{
    host->AddToolbar("Tools", wxSize(300, 30));
    host->Add("Centre", PaneDirectionCentre);
    PaneInfo& inner = host->Add("Inner", PaneDirectionLeft, wxSize(100, 100));
    PaneInfo& outer = host->Add("Outer", PaneDirectionLeft, wxSize(100, 100));
    PaneInfo& far = host->Add("Far", PaneDirectionBottom, wxSize(100, 100));
    inner.row = 1;
    far.layer = 7;
    outer.row = 0;
    host->ShowAndSettle();
    Manager().Update();
    EXPECT_EQ(Manager().GetPane("Outer").rect.x, 0);
    EXPECT_EQ(Manager().GetPane("Inner").rect.x, 103);
    // The bottom dock of layer 7 runs under everything of layer 0.
    EXPECT_EQ(Manager().GetPane("Far").rect.width, 1000);
    EXPECT_EQ(Manager().GetPane("Far").rect.GetBottom(), 699);
    EXPECT_EQ(Manager().GetPane("Inner").rect.GetBottom(), Manager().GetPane("Far").rect.y - 22 - 3 - 1);

    // A left dock starts below the toolbar; a trial pane in a new top dock starts at the left.
    EXPECT_EQ(Manager().GetDockOffset(Manager().GetPane("Inner")), 30);
    PaneInfo trial = Manager().GetPane("Inner");
    trial.name = "Trial";
    trial.window = nullptr;
    trial.direction = PaneDirectionTop;
    trial.row = 1;
    EXPECT_EQ(Manager().GetDockOffset(trial), 0);
    EXPECT_EQ(Manager().GetAllPanes().size(), 5u);
}
