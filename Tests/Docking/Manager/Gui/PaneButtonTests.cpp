// Caption buttons pressed with synthesised mouse events, the pane events and their vetoes, the
// active pane, and floating frames made by the pin button.
#include "EventSender.h"
#include "PaneManagerFixture.h"
#include "PixelProbe.h"

#include "Docking/Manager/PaneFloatingFrame.h"

#include <wx/dcmemory.h>

#include <map>

using namespace DockTest;

namespace {

using PaneButtons = PaneHostTest;

wxPoint Centre(const wxRect& rect)
{
    return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
}

void Mouse(wxWindow* window, wxEventType type, const wxPoint& at)
{
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
    Send(window, event);
}

// An art that counts what is asked of it, to see which art a manager uses.
class CountingArt : public DockArt {
public:
    explicit CountingArt(int* metrics)
        : m_metrics(metrics)
    {
    }
    int GetMetric(int id) const override
    {
        ++*m_metrics;
        return DockArt::GetMetric(id);
    }

private:
    int* m_metrics;
};

// An art that counts the captions it draws, by pane, and those it draws outside the update box
// of the paint that draws them; it keeps the update boxes of the paints that drew the borders.
class CaptionCountingArt : public DockArt {
public:
    void DrawCaption(wxDC& dc, wxWindow* window, const wxString& text, const wxRect& rect, const PaneInfo& pane) override
    {
        ++captions[pane.name];
        if (!UpdateBox(window).Intersects(rect))
            ++outside[pane.name];
        DockArt::DrawCaption(dc, window, text, rect, pane);
    }
    void DrawBorder(wxDC& dc, wxWindow* window, const wxRect& rect, const PaneInfo& pane) override
    {
        borderPaints.push_back(UpdateBox(window));
        DockArt::DrawBorder(dc, window, rect, pane);
    }
    std::map<wxString, int> captions;
    std::map<wxString, int> outside;
    std::vector<wxRect> borderPaints;

private:
    // The box of the paint under way, in the managed window's coordinates (empty outside one).
    static wxRect UpdateBox(wxWindow* window)
    {
        wxRect box = window->GetUpdateRegion().GetBox();
        box.Offset(-window->GetClientAreaOrigin());
        return box;
    }
};

void AddThree(PaneHost& host)
{
    host.Add("Left", PaneDirectionLeft, wxSize(200, 300));
    host.Add("Centre", PaneDirectionCentre);
    PaneInfo info;
    info.name = "Right";
    info.caption = "Right";
    info.direction = PaneDirectionRight;
    info.best_size = wxSize(150, 300);
    info.state |= PaneInfo::MaximizeButton | PaneInfo::PinButton;
    host.manager.AddPane(host.MakeWindow(), info);
}

} // namespace

TEST_F(PaneButtons, PaneEventsAreTypedAndClonable)
{
    const wxEventType types[] = { PANE_EVT_BUTTON, PANE_EVT_CLOSE, PANE_EVT_MAXIMIZE, PANE_EVT_RESTORE,
        PANE_EVT_RENDER, PANE_EVT_FIND_MANAGER, PANE_EVT_CREATE, PANE_EVT_ACTIVATED };
    for (size_t i = 1; i < std::size(types); ++i)
        EXPECT_EQ(types[i], types[i - 1] + 1);

    wxObject* made = wxCreateDynamicObject("PaneManagerEvent");
    ASSERT_NE(made, nullptr);
    auto* empty = wxDynamicCast(made, PaneManagerEvent);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetManager(), nullptr);
    EXPECT_TRUE(empty->CanVeto());
    EXPECT_FALSE(empty->GetVeto());
    EXPECT_EQ(empty->GetEventCategory(), wxEVT_CATEGORY_UI);
    delete made;

    PaneManagerEvent event(PANE_EVT_BUTTON);
    event.SetButton(104);
    event.SetManager(&Manager());
    event.Veto();
    std::unique_ptr<wxEvent> clone(event.Clone());
    auto* copy = static_cast<PaneManagerEvent*>(clone.get());
    EXPECT_EQ(copy->GetEventType(), PANE_EVT_BUTTON);
    EXPECT_EQ(copy->GetButton(), 104);
    EXPECT_EQ(copy->GetManager(), &Manager());
    EXPECT_TRUE(copy->GetVeto());

    PaneManagerEvent find(PANE_EVT_FIND_MANAGER);
    host->ShowAndSettle();
    Send(host, find);
    EXPECT_EQ(find.GetManager(), &Manager());
}

TEST_F(PaneButtons, CloseButtonSendsCloseAndAVetoKeepsThePane)
{
    AddThree(*host);
    host->ShowAndSettle();
    Manager().Update();
    const LayoutPart* close = host->FindPart(LayoutPart::PaneButton, "Left", 101);
    ASSERT_NE(close, nullptr);
    const wxPoint at = Centre(close->rect);

    host->veto.insert(PANE_EVT_CLOSE);
    Mouse(host, wxEVT_LEFT_DOWN, at);
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionClickButton);
    Mouse(host, wxEVT_LEFT_UP, at);
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionNone);
    EXPECT_EQ(host->events, (std::vector<std::string> { "CLOSE Left" }));
    EXPECT_FALSE(Manager().GetPane("Left").HasFlag(PaneInfo::Hidden));
    EXPECT_FALSE(host->HasCapture());

    // A press on the button released elsewhere sends nothing.
    host->events.clear();
    host->veto.clear();
    close = host->FindPart(LayoutPart::PaneButton, "Left", 101);
    Mouse(host, wxEVT_LEFT_DOWN, Centre(close->rect));
    Mouse(host, wxEVT_LEFT_UP, Centre(close->rect) + wxPoint(-60, 200));
    EXPECT_TRUE(host->events.empty());
    EXPECT_FALSE(Manager().GetPane("Left").HasFlag(PaneInfo::Hidden));

    // Without a veto the pane closes and the layout gives its room to the centre.
    close = host->FindPart(LayoutPart::PaneButton, "Left", 101);
    Mouse(host, wxEVT_LEFT_DOWN, Centre(close->rect));
    Mouse(host, wxEVT_LEFT_UP, Centre(close->rect));
    EXPECT_EQ(host->events, (std::vector<std::string> { "CLOSE Left" }));
    EXPECT_TRUE(Manager().GetPane("Left").HasFlag(PaneInfo::Hidden));
    EXPECT_FALSE(Manager().GetPane("Left").window->IsShown());
    EXPECT_EQ(Manager().GetPane("Centre").rect.x, 0);
}

TEST_F(PaneButtons, MaximizeButtonMaximizesAndRestores)
{
    AddThree(*host);
    host->ShowAndSettle();
    Manager().Update();
    ASSERT_EQ(Manager().GetPane("Right").buttons, (std::vector<int32_t> { 102, 104, 101 }));

    auto press = [&](int button) {
        const LayoutPart* part = host->FindPart(LayoutPart::PaneButton, "Right", button);
        ASSERT_NE(part, nullptr);
        Mouse(host, wxEVT_LEFT_DOWN, Centre(part->rect));
        Mouse(host, wxEVT_LEFT_UP, Centre(part->rect));
    };
    host->veto.insert(PANE_EVT_MAXIMIZE);
    press(102);
    EXPECT_FALSE(Manager().GetPane("Right").HasFlag(PaneInfo::Maximized));
    host->veto.clear();
    press(102);
    EXPECT_TRUE(Manager().GetPane("Right").HasFlag(PaneInfo::Maximized));
    EXPECT_TRUE(Manager().GetPane("Left").HasFlag(PaneInfo::Hidden));
    EXPECT_EQ(Manager().GetPane("Right").rect.width, 1000);
    press(102);
    EXPECT_FALSE(Manager().GetPane("Right").HasFlag(PaneInfo::Maximized));
    EXPECT_FALSE(Manager().GetPane("Left").HasFlag(PaneInfo::Hidden));
    EXPECT_EQ(host->events, (std::vector<std::string> { "MAXIMIZE Right", "MAXIMIZE Right", "RESTORE Right" }));

    // Closing a maximized pane first brings the others back.
    Manager().MaximizePane(Manager().GetPane("Right"));
    Manager().ClosePane(Manager().GetPane("Right"));
    EXPECT_FALSE(Manager().HasMaximized());
    EXPECT_FALSE(Manager().GetPane("Left").HasFlag(PaneInfo::Hidden));
    EXPECT_TRUE(Manager().GetPane("Right").HasFlag(PaneInfo::Hidden));
}

TEST_F(PaneButtons, HoverAndPressDrawTheButtonStates)
{
    AddThree(*host);
    host->ShowAndSettle();
    Manager().Update();
    const LayoutPart* close = host->FindPart(LayoutPart::PaneButton, "Left", 101);
    ASSERT_NE(close, nullptr);
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetPosition(Centre(close->rect));
    Send(host, motion);
    EXPECT_EQ(Manager().GetHoverButton(), close);
    wxMouseEvent away(wxEVT_MOTION);
    away.SetPosition(wxPoint(500, 400));
    Send(host, away);
    EXPECT_EQ(Manager().GetHoverButton(), nullptr);
    Send(host, motion);
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    Send(host, leave);
    EXPECT_EQ(Manager().GetHoverButton(), nullptr);

    // A lost capture ends the press without a button event.
    Mouse(host, wxEVT_LEFT_DOWN, Centre(close->rect));
    wxMouseCaptureLostEvent lost;
    Send(host, lost);
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionNone);
    EXPECT_TRUE(host->events.empty());
}

TEST_F(PaneButtons, TheActivePane)
{
    AddThree(*host);
    host->AddToolbar("Tools", wxSize(200, 30));
    host->ShowAndSettle();
    Manager().Update();
    wxWindow* left = Manager().GetPane("Left").window;
    wxWindow* centre = Manager().GetPane("Centre").window;
    wxWindow* right = Manager().GetPane("Right").window;
    EXPECT_EQ(Manager().GetActivePane(), centre);

    // Forward with no active pane does nothing; backward takes the last candidate.
    Manager().ActivateNextPane(false);
    EXPECT_EQ(Manager().GetActivePane(), centre);
    EXPECT_FALSE(Manager().GetPane("Centre").HasFlag(PaneInfo::Active));
    Manager().ActivateNextPane(true);
    EXPECT_TRUE(Manager().GetPane("Right").HasFlag(PaneInfo::Active));
    EXPECT_EQ(Manager().GetActivePane(), right);
    Manager().ActivateNextPane(false);
    EXPECT_EQ(Manager().GetActivePane(), left);
    Manager().ActivateNextPane(true);
    EXPECT_EQ(Manager().GetActivePane(), right);
    EXPECT_FALSE(Manager().GetPane("Left").HasFlag(PaneInfo::Active));

    // A press on a caption activates its pane; a toolbar's gripper activates nothing.
    host->events.clear();
    const LayoutPart* caption = host->FindPart(LayoutPart::Caption, "Left");
    Mouse(host, wxEVT_LEFT_DOWN, caption->rect.GetTopLeft() + wxPoint(20, 5));
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionClickCaption);
    Mouse(host, wxEVT_LEFT_UP, caption->rect.GetTopLeft() + wxPoint(20, 5));
    EXPECT_EQ(Manager().GetActivePane(), left);
    EXPECT_EQ(host->events, (std::vector<std::string> { "ACTIVATED Left" }));
    const LayoutPart* gripper = host->FindPart(LayoutPart::Gripper, "Tools");
    Mouse(host, wxEVT_LEFT_DOWN, Centre(gripper->rect));
    Mouse(host, wxEVT_LEFT_UP, Centre(gripper->rect));
    EXPECT_EQ(Manager().GetActivePane(), left);
    EXPECT_FALSE(Manager().GetPane("Tools").HasFlag(PaneInfo::Active));

    // The active caption is drawn active.
    PixelProbe probe(PaneHost::kWidth, PaneHost::kHeight);
    probe.Draw([&](wxDC& dc) { Manager().Render(&dc); });
    PaneDockArt* art = Manager().GetArtProvider();
    const wxRect active = host->FindPart(LayoutPart::Caption, "Left")->rect;
    const wxRect inactive = host->FindPart(LayoutPart::Caption, "Centre")->rect;
    EXPECT_TRUE(probe.Has({
        { "active caption last line", active.x + 3, active.GetBottom(),
            art->GetColour(PaneArtActiveCaptionColour) },
        { "inactive caption last line", inactive.x + 3, inactive.GetBottom(),
            art->GetColour(PaneArtInactiveCaptionGradientColour) },
    }));

    // Closing the active pane forgets it; the centre pane's window answers again.
    Manager().CloseActivePane();
    EXPECT_TRUE(Manager().GetPane("Left").HasFlag(PaneInfo::Hidden));
    EXPECT_EQ(Manager().GetActivePane(), centre);
}

TEST_F(PaneButtons, PinFloatsThePaneIntoARealFrame)
{
    AddThree(*host);
    int firstCount = 0, secondCount = 0;
    Manager().SetArtProvider(new CountingArt(&firstCount));
    host->ShowAndSettle();
    Manager().Update();

    const LayoutPart* pin = host->FindPart(LayoutPart::PaneButton, "Right", 104);
    ASSERT_NE(pin, nullptr);
    Mouse(host, wxEVT_LEFT_DOWN, Centre(pin->rect));
    Mouse(host, wxEVT_LEFT_UP, Centre(pin->rect));

    PaneInfo& right = Manager().GetPane("Right");
    ASSERT_TRUE(right.HasFlag(PaneInfo::Floating));
    ASSERT_NE(right.frame, nullptr);
    PaneFloatingFrame* frame = right.frame;
    EXPECT_TRUE(frame->IsKindOf(wxClassInfo::FindClass("PaneFloatingFrame")));
    EXPECT_EQ(frame->GetWindowStyleFlag() & 0x2040080A, 0x2040080A);
    EXPECT_TRUE(frame->GetWindowStyleFlag() & wxRESIZE_BORDER);
    EXPECT_TRUE(frame->GetWindowStyleFlag() & wxMAXIMIZE_BOX);
    EXPECT_TRUE(frame->GetWindowStyleFlag() & wxCLOSE_BOX);
    EXPECT_EQ(frame->GetTitle(), "Right");
    EXPECT_EQ(right.window->GetParent(), frame);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetOwnerManager(), &Manager());
    // The frame's own manager holds the pane docked in its centre, without caption or border.
    const PaneInfo& inside = frame->GetOwnManager().GetPane("Right");
    EXPECT_EQ(inside.direction, PaneDirectionCentre);
    EXPECT_FALSE(inside.HasFlag(PaneInfo::Caption | PaneInfo::PaneBorder | PaneInfo::Floating));
    EXPECT_EQ(frame->GetOwnManager().GetFlags(), 201u);
    PaneManagerEvent find(PANE_EVT_FIND_MANAGER);
    Send(frame, find);
    EXPECT_EQ(find.GetManager(), &Manager());
    // The main layout gives the right pane's room to the centre.
    EXPECT_EQ(Manager().GetPane("Centre").rect.GetRight(), 999);

    // A new art set on the owner is the one the frame lays out and draws with; the old one is
    // gone (the sanitizer would report a use of it).
    Manager().SetArtProvider(new CountingArt(&secondCount));
    EXPECT_EQ(frame->GetOwnManager().GetArtProvider(), Manager().GetArtProvider());
    frame->GetOwnManager().Update();
    EXPECT_GT(secondCount, 0);
    const int first = firstCount;
    wxBitmap bitmap(100, 100, 24);
    wxMemoryDC dc(bitmap);
    frame->GetOwnManager().Render(&dc);
    EXPECT_EQ(firstCount, first);

    // Closing the frame closes the pane (the window comes back to the host, hidden).
    host->events.clear();
    frame->Close();
    EXPECT_EQ(host->events, (std::vector<std::string> { "CLOSE Right" }));
    EXPECT_TRUE(right.HasFlag(PaneInfo::Hidden));
    EXPECT_FALSE(right.HasFlag(PaneInfo::Floating));
    EXPECT_EQ(right.frame, nullptr);
    EXPECT_EQ(right.window->GetParent(), host);
    EXPECT_FALSE(right.window->IsShown());
    SettleUntil([&] { return !wxTopLevelWindows.Member(frame); });
    EXPECT_FALSE(wxTopLevelWindows.Member(frame));

    // Shown again, it docks where it was.
    right.state &= ~PaneInfo::Hidden;
    Manager().Update();
    EXPECT_EQ(right.window->GetParent(), host);
    EXPECT_EQ(right.rect.x, 850);
}

TEST_F(PaneButtons, AVetoedFrameCloseKeepsTheFrame)
{
    AddThree(*host);
    host->ShowAndSettle();
    Manager().Update();
    PaneInfo& right = Manager().GetPane("Right");
    right.state |= PaneInfo::Floating;
    right.floating_position = wxPoint(300, 200);
    right.floating_size = wxSize(240, 180);
    Manager().Update();
    ASSERT_NE(right.frame, nullptr);
    SettleUntil([&] { return right.frame->IsShownOnScreen(); });

    host->veto.insert(PANE_EVT_CLOSE);
    EXPECT_FALSE(right.frame->Close());
    EXPECT_NE(right.frame, nullptr);
    EXPECT_TRUE(right.HasFlag(PaneInfo::Floating));
    EXPECT_EQ(right.window->GetParent(), right.frame);

    // Docking it again destroys the frame and puts the window back.
    PaneFloatingFrame* frame = right.frame;
    right.state &= ~PaneInfo::Floating;
    Manager().Update();
    EXPECT_EQ(right.frame, nullptr);
    EXPECT_EQ(right.window->GetParent(), host);
    SettleUntil([&] { return !wxTopLevelWindows.Member(frame); });
    EXPECT_FALSE(wxTopLevelWindows.Member(frame));

    // Floating and detached again: the window stays alive and shown, the pane is gone.
    right.state |= PaneInfo::Floating;
    Manager().Update();
    wxWindow* window = right.window;
    EXPECT_TRUE(Manager().DetachPane(window));
    EXPECT_TRUE(Manager().GetPane("Right").name.empty());
    EXPECT_EQ(window->GetParent(), host);
    Manager().Update();
}

TEST_F(PaneButtons, HintWindowFollowsTheHintStyleFlags)
{
    // 0xCF has the transparent hint: a blue panel in a mini frame of the managed window.
    wxMiniFrame* hint = Manager().GetHintWindow();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->GetParent(), host);
    EXPECT_EQ(hint->GetName(), "frame");
    ASSERT_EQ(hint->GetChildren().size(), 1u);
    EXPECT_EQ(hint->GetChildren()[0]->GetBackgroundColour(), wxColour(0, 0, 255));
    EXPECT_FALSE(hint->IsShown());

    // Bits outside 0x38 leave it; a change of one of them rebuilds or removes it.
    Manager().SetFlags(0xCF & ~0x04);
    EXPECT_EQ(Manager().GetHintWindow(), hint);
    Manager().SetFlags(0xCF & ~0x08);
    EXPECT_EQ(Manager().GetHintWindow(), nullptr);
    Manager().SetFlags(0xCF);
    EXPECT_NE(Manager().GetHintWindow(), nullptr);
}

TEST_F(PaneButtons, FloatingFramesReportTheirSizeAndCanBeHidden)
{
    AddThree(*host);
    host->ShowAndSettle();
    PaneInfo& right = Manager().GetPane("Right");
    right.state |= PaneInfo::Floating;
    right.floating_position = wxPoint(300, 200);
    right.floating_size = wxSize(240, 180);
    Manager().Update();
    ASSERT_NE(right.frame, nullptr);
    SettleUntil([&] { return right.frame->IsShownOnScreen(); });
    EXPECT_EQ(right.frame->GetSize(), wxSize(240, 180));

    right.frame->SetSize(wxSize(260, 210));
    SettleUntil([&] { return right.floating_size == wxSize(260, 210); });
    EXPECT_EQ(right.floating_size, wxSize(260, 210));
    EXPECT_NE(Manager().SavePerspective().find("floatw=260;floath=210"), wxString::npos);

    EXPECT_TRUE(Manager().ShowFloatingFrames(false));
    EXPECT_FALSE(right.frame->IsShown());
    EXPECT_TRUE(Manager().ShowFloatingFrames(true));
    EXPECT_TRUE(right.frame->IsShown());
}

// The frame is painted beneath a child that repaints: only the parts inside the update region
// are drawn then; a repaint of the whole frame draws every caption.
TEST_F(PaneButtons, ARepaintDrawsOnlyThePartsInsideItsRegion)
{
    AddThree(*host);
    host->ShowAndSettle();
    auto* art = new CaptionCountingArt;
    Manager().SetArtProvider(art);
    const LayoutPart* left = host->FindPart(LayoutPart::Caption, "Left");
    const LayoutPart* right = host->FindPart(LayoutPart::Caption, "Right");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    host->Refresh();
    host->Update();
    Settle();
    EXPECT_GE(art->captions["Left"], 1);
    EXPECT_GE(art->captions["Right"], 1);
    // The centre pane's window repaints: the frame beneath it is painted for that region, clear
    // of the captions, and draws neither. A repaint of more that the toolkit queued meanwhile (an
    // expose that comes late on a loaded machine) joins the same paint, which then draws them
    // rightly: the step is repeated until a paint clear of the captions came.
    const LayoutPart* centre = host->FindPart(LayoutPart::Pane, "Centre");
    ASSERT_TRUE(centre && centre->pane && centre->pane->window);
    ASSERT_FALSE(centre->rect.Intersects(left->rect) || centre->rect.Intersects(right->rect));
    auto clearPaint = [&] {
        for (const wxRect& box : art->borderPaints)
            if (!box.IsEmpty() && !box.Intersects(left->rect) && !box.Intersects(right->rect))
                return true;
        return false;
    };
    for (int attempt = 0; attempt < 50 && !clearPaint(); ++attempt) {
        art->borderPaints.clear();
        centre->pane->window->Refresh();
        centre->pane->window->Update();
        Settle();
    }
    EXPECT_TRUE(clearPaint());
    EXPECT_EQ(art->outside["Left"], 0);
    EXPECT_EQ(art->outside["Right"], 0);
    host->Refresh();
    host->Update();
    Settle();
    EXPECT_GE(art->captions["Left"], 1);
    EXPECT_GE(art->captions["Right"], 1);
}
