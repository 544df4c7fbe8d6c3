// Dragging with synthesised mouse events on a real frame: sashes, tearing panes off, toolbars
// dragged from dock to dock, where drops land, the docking hint, and floating frames moved with
// Move() while the scripted input state says the button is down, then released.
#include "EventSender.h"
#include "PaneManagerFixture.h"

#include "Docking/Manager/PaneFloatingFrame.h"
#include "Docking/Manager/PaneInputState.h"
#include "Docking/PaneDockArt.h"

#include <wx/display.h>
#include <wx/settings.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <cstdint>

using namespace DockTest;

namespace {

using PaneDrag = PaneHostTest;

wxPoint Centre(const wxRect& rect)
{
    return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
}

void Mouse(wxWindow* window, wxEventType type, const wxPoint& at, bool leftDown = true)
{
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.m_leftDown = type == wxEVT_LEFT_DOWN || (type == wxEVT_MOTION && leftDown);
    Send(window, event);
}

// Left, centre, bottom and right panes with a toolbar across the top.
void AddFivePanes(PaneHost& host)
{
    host.AddToolbar("Tools", wxSize(300, 30));
    host.Add("Left", PaneDirectionLeft, wxSize(200, 300));
    host.Add("Centre", PaneDirectionCentre, wxSize(100, 100));
    host.Add("Bottom", PaneDirectionBottom, wxSize(400, 120));
    host.Add("Right", PaneDirectionRight, wxSize(150, 300));
}

// The pointer, the left button and Ctrl as a test says, in place of the display's.
class ScriptedInput {
public:
    ScriptedInput()
        : m_saved(GetPaneInputState())
    {
        PaneInputState& state = GetPaneInputState();
        state.GetMouseState = [] {
            wxMouseState mouse;
            mouse.SetLeftDown(s_leftDown);
            mouse.SetPosition(s_mouse);
            return mouse;
        };
        state.GetKeyState = [](wxKeyCode key) { return key == WXK_CONTROL && s_ctrl; };
        state.GetMousePosition = [] { return s_mouse; };
        s_leftDown = false;
        s_ctrl = false;
    }
    ~ScriptedInput() { GetPaneInputState() = m_saved; }

    static inline bool s_leftDown = false;
    static inline bool s_ctrl = false;
    static inline wxPoint s_mouse;

private:
    PaneInputState m_saved;
};

// Moves a floating frame the way a user's drag does: the button down, the pointer a fixed grab
// offset inside the frame, step by step towards the target; then the button is released and
// idle events let the frame notice.
void DragFrame(wxWindow* frame, const wxPoint& grab, const std::vector<wxPoint>& mousePoints)
{
    ScriptedInput::s_leftDown = true;
    wxWeakRef<wxWindow> alive(frame);
    for (const wxPoint& mouse : mousePoints) {
        if (!alive)
            break;
        ScriptedInput::s_mouse = mouse;
        alive->Move(mouse - grab);
        Settle();
    }
}

void ReleaseButton()
{
    ScriptedInput::s_leftDown = false;
    Settle();
}

PaneInfo& FloatPane(PaneHost& host, const wxString& name, const wxPoint& at)
{
    PaneInfo& pane = host.manager.GetPane(name);
    pane.state |= PaneInfo::Floating;
    pane.floating_position = at;
    host.manager.Update();
    SettleUntil([&] { return pane.frame && pane.frame->IsShownOnScreen(); });
    return pane;
}

} // namespace

TEST_F(PaneDrag, ACaptionDragTearsThePaneOffOnlyPastTheThreshold)
{
    const int dragX = wxSystemSettings::GetMetric(wxSYS_DRAG_X, host);
    const int dragY = wxSystemSettings::GetMetric(wxSYS_DRAG_Y, host);
    ASSERT_GT(dragX, 0);
    ASSERT_GT(dragY, 0);
    AddFivePanes(*host);
    host->ShowAndSettle();

    const struct {
        wxPoint within;
        wxPoint beyond;
    } moves[] = {
        { { 2 * dragX, 0 }, { 2 * dragX + 1, 0 } },
        { { -2 * dragX, 0 }, { -2 * dragX - 1, 0 } },
        { { 0, dragY }, { 0, dragY + 1 } },
        { { 2 * dragX, dragY }, { 2 * dragX, -dragY - 1 } },
    };
    for (const auto& move : moves) {
        PaneInfo& left = Manager().GetPane("Left");
        const wxRect caption = host->FindPart(LayoutPart::Caption, "Left")->rect;
        const wxPoint press = Centre(caption);
        Mouse(host, wxEVT_LEFT_DOWN, press);
        EXPECT_EQ(Manager().GetAction(), PaneManager::ActionClickCaption);
        Mouse(host, wxEVT_MOTION, press + move.within);
        EXPECT_EQ(Manager().GetAction(), PaneManager::ActionClickCaption) << move.within.x << "," << move.within.y;
        EXPECT_FALSE(left.HasFlag(PaneInfo::Floating));

        Mouse(host, wxEVT_MOTION, press + move.beyond);
        EXPECT_EQ(Manager().GetAction(), PaneManager::ActionDragFloatingPane) << move.beyond.x << "," << move.beyond.y;
        ASSERT_TRUE(left.HasFlag(PaneInfo::Floating));
        ASSERT_NE(left.frame, nullptr);
        EXPECT_EQ(Manager().GetActionWindow(), left.frame);
        // The frame is placed so that the grab point stays under the pointer.
        const wxPoint grab = press - caption.GetTopLeft();
        EXPECT_EQ(left.floating_position, host->ClientToScreen(press + move.beyond) - grab);

        // Further motion moves the frame with the pointer; the release ends the drag.
        Mouse(host, wxEVT_MOTION, press + move.beyond + wxPoint(40, 30));
        EXPECT_EQ(left.frame->GetPosition(), host->ClientToScreen(press + move.beyond + wxPoint(40, 30)) - grab);
        Mouse(host, wxEVT_LEFT_UP, press + move.beyond + wxPoint(40, 30), false);
        EXPECT_EQ(Manager().GetAction(), PaneManager::ActionNone);
        EXPECT_FALSE(host->HasCapture());

        // Docked again for the next case.
        left.state &= ~PaneInfo::Floating;
        Manager().Update();
        Settle();
    }
}

TEST_F(PaneDrag, AGrabPointBeyondTheNewFrameComesThirtyPixelsIn)
{
    host->Add("Wide", PaneDirectionTop, wxSize(150, 80));
    host->Add("Centre", PaneDirectionCentre);
    host->ShowAndSettle();

    const wxRect caption = host->FindPart(LayoutPart::Caption, "Wide")->rect;
    ASSERT_EQ(caption.width, 1000);
    const wxPoint press(600, caption.y + 5);
    Mouse(host, wxEVT_LEFT_DOWN, press);
    Mouse(host, wxEVT_MOTION, press + wxPoint(0, 40));
    PaneInfo& wide = Manager().GetPane("Wide");
    ASSERT_NE(wide.frame, nullptr);
    ASSERT_LT(wide.frame->GetSize().x, 600);
    EXPECT_EQ(Manager().GetActionOffset(), wxPoint(30, 5));
    Mouse(host, wxEVT_MOTION, press + wxPoint(0, 60));
    EXPECT_EQ(wide.frame->GetPosition(), host->ClientToScreen(press + wxPoint(0, 60)) - wxPoint(30, 5));
    Mouse(host, wxEVT_LEFT_UP, press + wxPoint(0, 60), false);
}

TEST_F(PaneDrag, ALostCaptureEndsTheDrag)
{
    AddFivePanes(*host);
    host->ShowAndSettle();
    const wxPoint press = Centre(host->FindPart(LayoutPart::Caption, "Left")->rect);
    Mouse(host, wxEVT_LEFT_DOWN, press);
    EXPECT_TRUE(host->HasCapture());
    wxMouseCaptureLostEvent lost(host->GetId());
    Send(host, lost);
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionNone);
    EXPECT_FALSE(host->HasCapture());
    // A motion without the button after a press is a release.
    Mouse(host, wxEVT_LEFT_DOWN, press);
    Mouse(host, wxEVT_MOTION, press + wxPoint(100, 0), false);
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionNone);
    EXPECT_FALSE(Manager().GetPane("Left").HasFlag(PaneInfo::Floating));
}

// Where a drop lands, by target, point and grab offset, on copies of the layout: the edge zones
// (40 deep, 5 inside for panes, none inside for toolbars), a pane's outer band, the centre's
// bands, beside a pane, toolbar docks, and the refusals.
TEST_F(PaneDrag, DropTable)
{
    AddFivePanes(*host);
    PaneInfo stiff;
    stiff.name = "Stiff";
    stiff.direction = PaneDirectionRight;
    stiff.state &= ~PaneInfo::LeftDockable;
    Manager().AddPane(host->MakeWindow(), stiff);
    Manager().GetPane("Stiff").state |= PaneInfo::Floating;
    host->ShowAndSettle();
    Manager().Update();
    Settle();

    const struct {
        const char* target;
        wxPoint point;
        wxPoint offset;
        bool docks;
        int direction, layer, row, position;
    } cases[] = {
        // The left edge zone: a new outer layer.
        { "Right", { -34, 300 }, {}, true, PaneDirectionLeft, 1, 0, 300 },
        { "Right", { 4, 300 }, {}, true, PaneDirectionLeft, 1, 0, 300 },
        { "Right", { 4, 300 }, { 0, 20 }, true, PaneDirectionLeft, 1, 0, 280 },
        { "Right", { -35, 300 }, {}, false },
        // Just inside: the left pane's outer band makes a new row in its own layer.
        { "Right", { 5, 300 }, {}, true, PaneDirectionLeft, 0, 0, 0 },
        { "Right", { 500, 2 }, {}, true, PaneDirectionTop, 1, 0, 500 },
        { "Right", { 997, 300 }, {}, true, PaneDirectionRight, 1, 0, 300 },
        { "Right", { 500, 697 }, {}, true, PaneDirectionBottom, 1, 0, 500 },
        // The right pane's outer band, and beside the left pane in either half.
        { "Right", { 993, 300 }, {}, true, PaneDirectionRight, 0, 0, 0 },
        { "Right", { 100, 100 }, {}, true, PaneDirectionLeft, 0, 0, 0 },
        { "Right", { 100, 400 }, {}, true, PaneDirectionLeft, 0, 0, 1 },
        // The centre: bands at its sides give a row after the existing ones; its middle refuses.
        { "Right", { 210, 300 }, {}, true, PaneDirectionLeft, 0, 1, 0 },
        { "Right", { 525, 35 }, {}, true, PaneDirectionTop, 0, 1, 0 },
        { "Right", { 525, 300 }, {}, false },
        // Over a toolbar dock, a pane docks in row 0 of that side.
        { "Right", { 500, 15 }, {}, true, PaneDirectionTop, 0, 0, 0 },
        // A pane that may not dock on the left.
        { "Stiff", { -20, 300 }, {}, false },
        // Toolbars: never on the left; edge zones lie outside the window and go to layer 10.
        { "Tools", { -20, 300 }, {}, false },
        { "Tools", { -39, 300 }, {}, false },
        { "Tools", { -1, 300 }, {}, false },
        { "Tools", { 500, -20 }, {}, true, PaneDirectionTop, 10, 0, 500 },
        { "Tools", { 500, 710 }, { 30, 0 }, true, PaneDirectionBottom, 10, 0, 470 },
        { "Tools", { 500, 15 }, { 40, 5 }, true, PaneDirectionTop, 0, 0, 460 },
    };
    for (const auto& c : cases) {
        PaneInfoArray panes;
        PaneDockArray docks;
        PaneManager::CloneLayoutState(Manager().GetAllPanes(), Manager().GetDocks(), panes, docks);
        PaneInfo target(Manager().GetPane(c.target));
        if (!(target.state & PaneInfo::Toolbar))
            target.state |= PaneInfo::Floating;
        const PaneInfo before(target);
        const bool docked = Manager().ComputeDrop(docks, panes, target, c.point, c.offset);
        const std::string label = std::string(c.target) + " at " + std::to_string(c.point.x) + ","
            + std::to_string(c.point.y);
        EXPECT_EQ(docked, c.docks) << label;
        if (c.docks) {
            EXPECT_FALSE(target.HasFlag(PaneInfo::Floating | PaneInfo::Hidden)) << label;
            EXPECT_EQ(target.direction, c.direction) << label;
            EXPECT_EQ(target.layer, c.layer) << label;
            EXPECT_EQ(target.row, c.row) << label;
            EXPECT_EQ(target.position, c.position) << label;
        } else {
            // A refused drop leaves the pane as it was.
            EXPECT_EQ(target.state, before.state) << label;
            EXPECT_EQ(target.direction, before.direction) << label;
            EXPECT_EQ(target.layer, before.layer) << label;
            EXPECT_EQ(target.position, before.position) << label;
        }
        for (PaneDock* dock : docks)
            delete dock;
        for (PaneInfo* pane : panes)
            delete pane;
    }

    // Having been over its dock, a toolbar dragged away from the grown dock rectangle floats.
    PaneInfoArray panes;
    PaneDockArray docks;
    PaneManager::CloneLayoutState(Manager().GetAllPanes(), Manager().GetDocks(), panes, docks);
    PaneInfo tools(Manager().GetPane("Tools"));
    EXPECT_TRUE(Manager().ComputeDrop(docks, panes, tools, { 500, 40 }, {}));
    EXPECT_FALSE(tools.HasFlag(PaneInfo::Floating));
    EXPECT_TRUE(Manager().ComputeDrop(docks, panes, tools, { 500, 50 }, {}));
    EXPECT_TRUE(tools.HasFlag(PaneInfo::Floating));
    for (PaneDock* dock : docks)
        delete dock;
    for (PaneInfo* pane : panes)
        delete pane;

    // A result in the centre is refused; a pane without a caption gains a gripper.
    PaneInfo plain;
    plain.state &= ~PaneInfo::Caption;
    PaneInfo result(plain);
    result.direction = PaneDirectionCentre;
    EXPECT_FALSE(Manager().AcceptDrop(plain, result));
    result.direction = PaneDirectionBottom;
    EXPECT_TRUE(Manager().AcceptDrop(plain, result));
    EXPECT_TRUE(plain.HasFlag(PaneInfo::Gripper));
}

TEST_F(PaneDrag, RowAndPositionShiftsMakeRoom)
{
    PaneInfo a, b, c, floating;
    a.direction = b.direction = c.direction = floating.direction = PaneDirectionLeft;
    b.row = 1;
    b.position = 2;
    c.layer = 1;
    floating.state |= PaneInfo::Floating;
    PaneInfoArray panes { &a, &b, &c, &floating };
    PaneManager::ShiftDockRows(panes, PaneDirectionLeft, 0, 1);
    EXPECT_EQ(a.row, 0);
    EXPECT_EQ(b.row, 2);
    EXPECT_EQ(c.row, 0);
    EXPECT_EQ(floating.row, 0);
    PaneManager::ShiftPanePositions(panes, PaneDirectionLeft, 0, 2, 2);
    EXPECT_EQ(b.position, 3);
    EXPECT_EQ(a.position, 0);

    PaneDock fixed, free, other;
    fixed.direction = free.direction = PaneDirectionLeft;
    other.direction = PaneDirectionTop;
    fixed.fixed = true;
    fixed.layer = 7;
    free.layer = 3;
    other.layer = 5;
    EXPECT_EQ(PaneManager::MaxLayer({ &fixed, &free, &other }, PaneDirectionLeft), 3);
    EXPECT_EQ(PaneManager::MaxLayer({ &fixed }, PaneDirectionLeft), 0);
}

TEST_F(PaneDrag, APaneSashNeverTakesAPaneBelowAQuarterOfItsMinimum)
{
    PaneInfo upper;
    upper.name = "Upper";
    upper.caption = "Upper";
    upper.direction = PaneDirectionLeft;
    upper.best_size = wxSize(200, 300);
    upper.min_size = wxSize(100, 200);
    Manager().AddPane(host->MakeWindow(), upper);
    PaneInfo lower = upper;
    lower.name = "Lower";
    lower.position = 1;
    lower.min_size = wxSize(-1, -1);
    Manager().AddPane(host->MakeWindow(), lower);
    host->Add("Centre", PaneDirectionCentre);
    host->ShowAndSettle();

    const LayoutPart* sash = host->FindPart(LayoutPart::PaneSash, "Upper");
    ASSERT_NE(sash, nullptr);
    const wxPoint press = Centre(sash->rect);
    PaneInfo& top = Manager().GetPane("Upper");
    PaneInfo& bottom = Manager().GetPane("Lower");
    const int64_t totalLength = top.rect.height + bottom.rect.height;
    const int64_t totalProportion = top.proportion + bottom.proportion;
    const int64_t minLength = Manager().GetArtProvider()->GetMetric(PaneArtCaptionSize) + 200 + 1;
    const int64_t minProportion = (minLength * totalProportion / totalLength) / 4;

    // Live steps: the sash follows the pointer.
    Mouse(host, wxEVT_LEFT_DOWN, press);
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionResize);
    Mouse(host, wxEVT_MOTION, press + wxPoint(0, -50));
    EXPECT_EQ(top.proportion, 100000 + (-50 * totalProportion / totalLength));
    EXPECT_EQ(top.proportion + bottom.proportion, totalProportion);
    EXPECT_TRUE(host->HasCapture());
    const int upperHeight = top.rect.height;
    EXPECT_LT(upperHeight, 300);

    // Far up: the pane stops at a quarter of its minimum's proportion; the next one takes the rest.
    Mouse(host, wxEVT_MOTION, press + wxPoint(0, -600));
    EXPECT_EQ(top.proportion, minProportion);
    EXPECT_EQ(bottom.proportion, totalProportion - minProportion);
    Mouse(host, wxEVT_LEFT_UP, press + wxPoint(0, -600), false);
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionNone);
    EXPECT_FALSE(host->HasCapture());
    EXPECT_EQ(top.proportion, minProportion);
}

// A sash step lays out and only invalidates: a drag does not wait on the display at every motion
// event, and the event loop paints the moved panes once for all the steps that came before it.
TEST_F(PaneDrag, SashStepsLeaveThePaintingToTheEventLoop)
{
    host->Add("Upper", PaneDirectionLeft, wxSize(200, 300));
    PaneInfo& lower = host->Add("Lower", PaneDirectionLeft, wxSize(200, 300));
    lower.position = 1;
    host->Add("Centre", PaneDirectionCentre);
    host->ShowAndSettle();
    const LayoutPart* sash = host->FindPart(LayoutPart::PaneSash, "Upper");
    ASSERT_NE(sash, nullptr);
    const wxPoint press = Centre(sash->rect);

    int paints = 0;
    wxWindow* upper = Manager().GetPane("Upper").window;
    upper->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    });
    const int before = Manager().GetPane("Upper").rect.height;
    Mouse(host, wxEVT_LEFT_DOWN, press);
    for (int step = 1; step <= 5; ++step)
        Mouse(host, wxEVT_MOTION, press + wxPoint(0, -10 * step));
    EXPECT_EQ(paints, 0);
    // Laid out at once all the same: the window already has its new size.
    EXPECT_LT(Manager().GetPane("Upper").rect.height, before - 40);
    EXPECT_EQ(upper->GetSize().y, Manager().GetPane("Upper").rect.height);

    SettleUntil([&] { return paints > 0; });
    EXPECT_GE(paints, 1);
    EXPECT_LT(paints, 5);
    Mouse(host, wxEVT_LEFT_UP, press + wxPoint(0, -50), false);
}

TEST_F(PaneDrag, LargeProportionsResizeIn64Bits)
{
    PaneInfo upper;
    upper.name = "Upper";
    upper.direction = PaneDirectionLeft;
    upper.best_size = wxSize(200, 300);
    upper.proportion = 40000000;
    Manager().AddPane(host->MakeWindow(), upper);
    PaneInfo lower = upper;
    lower.name = "Lower";
    lower.position = 1;
    Manager().AddPane(host->MakeWindow(), lower);
    host->ShowAndSettle();

    PaneInfo& top = Manager().GetPane("Upper");
    PaneInfo& bottom = Manager().GetPane("Lower");
    const int64_t totalLength = top.rect.height + bottom.rect.height;
    const wxPoint press = Centre(host->FindPart(LayoutPart::PaneSash, "Upper")->rect);
    Mouse(host, wxEVT_LEFT_DOWN, press);
    Mouse(host, wxEVT_MOTION, press + wxPoint(0, 120));
    EXPECT_EQ(top.proportion, 40000000 + int64_t(120) * 80000000 / totalLength);
    EXPECT_EQ(top.proportion + int64_t(bottom.proportion), 80000000);
    Mouse(host, wxEVT_LEFT_UP, press + wxPoint(0, 120), false);
}

TEST_F(PaneDrag, ADockSashStopsAtTheDocksMinimum)
{
    PaneInfo side;
    side.name = "Side";
    side.caption = "Side";
    side.direction = PaneDirectionLeft;
    side.best_size = wxSize(250, 300);
    side.min_size = wxSize(150, 100);
    Manager().AddPane(host->MakeWindow(), side);
    host->Add("Centre", PaneDirectionCentre);
    host->Add("Bottom", PaneDirectionBottom, wxSize(400, 120));
    host->ShowAndSettle();

    const LayoutPart* sash = nullptr;
    for (const LayoutPart* part : host->Parts(LayoutPart::DockSash))
        if (part->dock && part->dock->direction == PaneDirectionLeft)
            sash = part;
    ASSERT_NE(sash, nullptr);
    EXPECT_EQ(sash->orientation, wxVERTICAL);
    const wxPoint press = Centre(sash->rect);
    Mouse(host, wxEVT_LEFT_DOWN, press);
    Mouse(host, wxEVT_MOTION, press + wxPoint(-40, 0));
    EXPECT_EQ(Manager().GetPane("Side").rect.width, 210);
    Mouse(host, wxEVT_MOTION, wxPoint(20, press.y));
    Mouse(host, wxEVT_LEFT_UP, wxPoint(20, press.y), false);
    EXPECT_EQ(Manager().GetPane("Side").rect.width, 150);
    for (const PaneDock* dock : Manager().GetDocks())
        if (dock->direction == PaneDirectionLeft)
            EXPECT_EQ(dock->size, dock->min_size);

    // A bottom dock grows as its sash goes up.
    const LayoutPart* bottomSash = nullptr;
    for (const LayoutPart* part : host->Parts(LayoutPart::DockSash))
        if (part->dock && part->dock->direction == PaneDirectionBottom)
            bottomSash = part;
    ASSERT_NE(bottomSash, nullptr);
    const int height = Manager().GetPane("Bottom").rect.height;
    const wxPoint bottomPress = Centre(bottomSash->rect);
    Mouse(host, wxEVT_LEFT_DOWN, bottomPress);
    Mouse(host, wxEVT_LEFT_UP, bottomPress + wxPoint(0, -30), false);
    EXPECT_EQ(Manager().GetPane("Bottom").rect.height, height + 30);
}

TEST_F(PaneDrag, CursorsOverSashesAndGrippers)
{
    AddFivePanes(*host);
    PaneInfo fixed;
    fixed.name = "Fixed";
    fixed.direction = PaneDirectionBottom;
    fixed.layer = 2;
    fixed.best_size = wxSize(300, 50);
    fixed.state &= ~PaneInfo::Resizable;
    Manager().AddPane(host->MakeWindow(), fixed);
    host->ShowAndSettle();

    auto cursorAt = [&](const wxPoint& at) {
        wxSetCursorEvent event(at.x, at.y);
        Send(host, event);
        return event.GetCursor();
    };
    const LayoutPart* gripper = host->FindPart(LayoutPart::Gripper, "Tools");
    ASSERT_NE(gripper, nullptr);
    EXPECT_TRUE(cursorAt(Centre(gripper->rect)).IsOk());
    for (const LayoutPart* sash : host->Parts(LayoutPart::DockSash)) {
        const bool lone = sash->dock->panes.size() == 1 && !(sash->dock->panes[0]->state & PaneInfo::Resizable);
        EXPECT_EQ(cursorAt(Centre(sash->rect)).IsOk(), !lone) << sash->dock->direction;
    }
    EXPECT_FALSE(cursorAt(Centre(Manager().GetPane("Centre").rect)).IsOk());

    // A press on the sash of a lone fixed pane starts nothing.
    for (const LayoutPart* sash : host->Parts(LayoutPart::DockSash)) {
        if (sash->dock->layer != 2)
            continue;
        Mouse(host, wxEVT_LEFT_DOWN, Centre(sash->rect));
        EXPECT_EQ(Manager().GetAction(), PaneManager::ActionNone);
    }
}

TEST_F(PaneDrag, AToolbarMovesLiveFromTheTopToTheBottomDock)
{
    host->AddToolbar("Tools", wxSize(300, 30));
    host->AddToolbar("Edit", wxSize(200, 30));
    Manager().GetPane("Edit").position = 1;
    PaneInfo& status = host->AddToolbar("Status", wxSize(250, 30));
    status.direction = PaneDirectionBottom;
    status.position = 100;
    host->Add("Centre", PaneDirectionCentre);
    host->ShowAndSettle();

    PaneInfo& edit = Manager().GetPane("Edit");
    ASSERT_EQ(edit.direction, PaneDirectionTop);
    const LayoutPart* gripper = host->FindPart(LayoutPart::Gripper, "Edit");
    ASSERT_NE(gripper, nullptr);
    const wxPoint press = Centre(gripper->rect);
    const wxPoint grab = press - gripper->rect.GetTopLeft();
    Mouse(host, wxEVT_LEFT_DOWN, press);
    Mouse(host, wxEVT_MOTION, press + wxPoint(0, 100));
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionDragToolbar);

    // Over the bottom dock, right of the status bar: the toolbar is there at once.
    const wxPoint over(600, 700 - 15);
    Mouse(host, wxEVT_MOTION, over);
    EXPECT_EQ(edit.direction, PaneDirectionBottom);
    EXPECT_FALSE(edit.HasFlag(PaneInfo::Floating));
    EXPECT_EQ(edit.window->GetParent(), host);
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionDragToolbar);
    EXPECT_TRUE(edit.HasFlag(PaneInfo::ActionPane));
    const int gripperSize = Manager().GetArtProvider()->GetMetric(PaneArtGripperSize);
    EXPECT_EQ(host->FindPart(LayoutPart::Gripper, "Edit")->rect.x, over.x - grab.x);
    EXPECT_EQ(host->FindPart(LayoutPart::Pane, "Edit")->rect.y, 670);

    Mouse(host, wxEVT_LEFT_UP, over, false);
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionNone);
    EXPECT_FALSE(edit.HasFlag(PaneInfo::ActionPane));
    EXPECT_EQ(edit.position, over.x - grab.x);
    EXPECT_EQ(status.position, 100);
    EXPECT_EQ(host->FindPart(LayoutPart::Pane, "Edit")->rect.x, over.x - grab.x + gripperSize);
    EXPECT_NE(Manager().SavePerspective().Find(wxString::Format("name=Edit;state=%u;dir=3;layer=0;row=0;pos=%d;",
                  unsigned(edit.state), over.x - grab.x)),
        wxNOT_FOUND);
}

TEST_F(PaneDrag, TheHintFadesInInTwentyFiveTicks)
{
    AddFivePanes(*host);
    host->ShowAndSettle();
    ASSERT_NE(Manager().GetHintWindow(), nullptr);
    const wxRect rect(host->ClientToScreen(wxPoint(0, 30)), wxSize(200, 300));
    Manager().ShowHint(rect);
    EXPECT_TRUE(Manager().GetHintWindow()->IsShown());
    EXPECT_EQ(Manager().GetHintWindow()->GetRect(), rect);
    EXPECT_EQ(Manager().GetHintFadeAmount(), 0);
    EXPECT_TRUE(Manager().IsHintFadeTimerRunning());

    wxTimerEvent tick;
    tick.SetId(102);
    for (int i = 1; i <= 25; ++i) {
        Manager().ProcessEvent(tick);
        EXPECT_EQ(Manager().GetHintFadeAmount(), 4 * i);
    }
    EXPECT_TRUE(Manager().IsHintFadeTimerRunning());
    Manager().ProcessEvent(tick);
    EXPECT_EQ(Manager().GetHintFadeAmount(), 100);
    EXPECT_FALSE(Manager().IsHintFadeTimerRunning());

    // The same place again changes nothing; another place fades in anew.
    Manager().ShowHint(rect);
    EXPECT_EQ(Manager().GetHintFadeAmount(), 100);
    Manager().ShowHint(wxRect(rect.GetPosition(), wxSize(210, 300)));
    EXPECT_EQ(Manager().GetHintFadeAmount(), 0);
    Manager().HideHint();
    EXPECT_FALSE(Manager().GetHintWindow()->IsShown());
    EXPECT_FALSE(Manager().IsHintFadeTimerRunning());
    EXPECT_TRUE(Manager().GetLastHintRect().IsEmpty());
}

TEST_F(PaneDrag, TheHintShowsWhereTheDropWouldLand)
{
    AddFivePanes(*host);
    host->ShowAndSettle();
    PaneInfo& right = FloatPane(*host, "Right", host->ClientToScreen(wxPoint(400, 200)));
    // Left edge: a new outer layer as tall as the client area, as wide as the pane's best width.
    const wxRect left = Manager().ComputeHintRect(right.window, wxPoint(-10, 300), wxPoint(10, 10));
    EXPECT_EQ(left, wxRect(host->ClientToScreen(wxPoint(0, 0)), wxSize(150, 700)));
    // The centre's middle refuses: no hint. Toolbars never get one.
    EXPECT_TRUE(Manager().ComputeHintRect(right.window, wxPoint(525, 300), wxPoint(10, 10)).IsEmpty());
    PaneInfo& tools = FloatPane(*host, "Tools", host->ClientToScreen(wxPoint(400, 400)));
    EXPECT_TRUE(Manager().ComputeHintRect(tools.window, wxPoint(500, -20), wxPoint(10, 10)).IsEmpty());
    // The trial leaves the real layout alone.
    EXPECT_TRUE(right.HasFlag(PaneInfo::Floating));
    EXPECT_EQ(Manager().GetPane("Left").layer, 0);
}

TEST_F(PaneDrag, AFrameMovedOverTheLeftEdgeDocksOnReleaseWithTheHintShown)
{
    ScriptedInput input;
    AddFivePanes(*host);
    host->ShowAndSettle();
    PaneInfo& right = FloatPane(*host, "Right", host->ClientToScreen(wxPoint(400, 200)));
    PaneFloatingFrame* frame = right.frame;
    const wxPoint grab(20, 10);

    std::vector<wxPoint> path;
    for (int x = 300; x >= -10; x -= 62)
        path.push_back(host->ClientToScreen(wxPoint(x, 300)));
    DragFrame(frame, grab, path);
    EXPECT_TRUE(frame->IsMoving());
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionDragFloatingPane);
    EXPECT_EQ(Manager().GetActionWindow(), frame);
    ASSERT_TRUE(Manager().GetHintWindow()->IsShown());
    EXPECT_EQ(Manager().GetLastHintRect().GetSize(), wxSize(150, 700));

    ReleaseButton();
    EXPECT_FALSE(right.HasFlag(PaneInfo::Floating));
    EXPECT_EQ(right.direction, PaneDirectionLeft);
    EXPECT_EQ(right.layer, 1);
    EXPECT_EQ(right.frame, nullptr);
    EXPECT_EQ(right.window->GetParent(), host);
    EXPECT_EQ(right.rect.x, 0);
    EXPECT_FALSE(Manager().GetHintWindow()->IsShown());
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionNone);
    EXPECT_EQ(Manager().GetActionWindow(), nullptr);
    SettleUntil([&] { return !wxTopLevelWindows.Member(frame); });
}

TEST_F(PaneDrag, WithCtrlHeldTheFrameStaysFloatingWhereItIsWithoutAHint)
{
    ScriptedInput input;
    AddFivePanes(*host);
    host->ShowAndSettle();
    PaneInfo& right = FloatPane(*host, "Right", host->ClientToScreen(wxPoint(400, 200)));
    PaneFloatingFrame* frame = right.frame;
    ScriptedInput::s_ctrl = true;
    std::vector<wxPoint> path;
    for (int x = 300; x >= -10; x -= 62)
        path.push_back(host->ClientToScreen(wxPoint(x, 300)));
    DragFrame(frame, wxPoint(20, 10), path);
    EXPECT_FALSE(Manager().GetHintWindow()->IsShown());
    ReleaseButton();
    ASSERT_TRUE(right.HasFlag(PaneInfo::Floating));
    EXPECT_EQ(right.frame, frame);
    // Put down partly past the display's left edge, it comes back onto the display.
    wxPoint put = path.back() - wxPoint(20, 10);
    put.x = std::max(put.x, wxDisplay(frame).GetClientArea().x);
    EXPECT_EQ(right.floating_position, put);
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionNone);
    // The next layout pass keeps it there.
    Manager().Update();
    EXPECT_EQ(frame->GetPosition(), put);
}

TEST_F(PaneDrag, WithOnlyTheRectangleHintNothingDocks)
{
    ScriptedInput input;
    AddFivePanes(*host);
    Manager().SetFlags((Manager().GetFlags() & ~PaneManager::TransparentHint) | PaneManager::RectangleHint);
    ASSERT_EQ(Manager().GetHintWindow(), nullptr);
    host->ShowAndSettle();
    PaneInfo& right = FloatPane(*host, "Right", host->ClientToScreen(wxPoint(400, 200)));
    std::vector<wxPoint> path;
    for (int x = 300; x >= -10; x -= 62)
        path.push_back(host->ClientToScreen(wxPoint(x, 300)));
    DragFrame(right.frame, wxPoint(20, 10), path);
    // The frame is drawn where the pane would go...
    EXPECT_EQ(Manager().GetLastHintRect().GetSize(), wxSize(150, 700));
    ReleaseButton();
    // ... but only a hint window docks.
    EXPECT_TRUE(right.HasFlag(PaneInfo::Floating));
    EXPECT_NE(right.frame, nullptr);
    EXPECT_TRUE(Manager().GetLastHintRect().IsEmpty());
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionNone);
}

TEST_F(PaneDrag, ResizingAFloatingFrameIsNoMove)
{
    ScriptedInput input;
    AddFivePanes(*host);
    host->ShowAndSettle();
    PaneInfo& right = FloatPane(*host, "Right", host->ClientToScreen(wxPoint(400, 200)));
    PaneFloatingFrame* frame = right.frame;
    Settle();
    ScriptedInput::s_leftDown = true;
    for (int grow = 10; grow <= 50; grow += 10) {
        frame->SetSize(frame->GetSize() + wxSize(10, 10));
        Settle();
    }
    EXPECT_FALSE(frame->IsMoving());
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionNone);
    EXPECT_EQ(right.floating_size, frame->GetSize());
    ReleaseButton();

    // A move then starts one. Its first step still differs in size from the last rectangle seen
    // moving, so it counts as the end of the resize.
    ScriptedInput::s_leftDown = true;
    frame->Move(frame->GetPosition() + wxPoint(0, 20));
    EXPECT_FALSE(frame->IsMoving());
    frame->Move(frame->GetPosition() + wxPoint(0, 20));
    EXPECT_TRUE(frame->IsMoving());
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionDragFloatingPane);
    ReleaseButton();
    EXPECT_FALSE(frame->IsMoving());
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionNone);
    EXPECT_EQ(right.floating_position, frame->GetPosition());
}

TEST_F(PaneDrag, AFloatingToolbarDocksAtOnceAndTheDragGoesOn)
{
    ScriptedInput input;
    host->AddToolbar("Tools", wxSize(300, 30));
    host->AddToolbar("Edit", wxSize(200, 30));
    Manager().GetPane("Edit").position = 1;
    host->Add("Centre", PaneDirectionCentre);
    host->ShowAndSettle();
    PaneInfo& edit = FloatPane(*host, "Edit", host->ClientToScreen(wxPoint(400, 300)));
    ASSERT_NE(edit.frame, nullptr);
    wxWeakRef<wxWindow> frame(edit.frame);
    EXPECT_FALSE(Manager().GetHintWindow()->IsShown());

    // Up over the top toolbar dock, right of the other toolbar.
    std::vector<wxPoint> path;
    for (int y = 250; y >= 10; y -= 60)
        path.push_back(host->ClientToScreen(wxPoint(500, y)));
    DragFrame(edit.frame, wxPoint(15, 5), path);
    EXPECT_FALSE(edit.HasFlag(PaneInfo::Floating));
    EXPECT_EQ(edit.direction, PaneDirectionTop);
    EXPECT_EQ(edit.frame, nullptr);
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionDragToolbar);
    EXPECT_EQ(Manager().GetActionWindow(), edit.window);
    EXPECT_FALSE(Manager().GetHintWindow()->IsShown());
    EXPECT_TRUE(host->HasCapture());

    // The drag goes on in the managed window, along the dock.
    Mouse(host, wxEVT_MOTION, wxPoint(600, 15));
    EXPECT_EQ(host->FindPart(LayoutPart::Gripper, "Edit")->rect.x, 600 - 15);
    Mouse(host, wxEVT_LEFT_UP, wxPoint(600, 15), false);
    ReleaseButton();
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionNone);
    EXPECT_EQ(edit.position, 600 - 15);
    SettleUntil([&] { return !frame; });
    EXPECT_FALSE(frame);
}

// The real pointer on this test's own display: a pane torn off by its caption, dragged over
// the left edge of the window and released there docks on the left in a new outer layer; the
// frame reads the real button and pointer.
TEST_F(PaneDrag, TheRealPointerTearsAPaneOffAndDocksItOnTheLeft)
{
    AddFivePanes(*host);
    host->ShowAndSettle();
    host->Raise();
    Settle();
    PaneInfo& right = Manager().GetPane("Right");
    const wxPoint press = host->ClientToScreen(Centre(host->FindPart(LayoutPart::Caption, "Right")->rect));

    wxUIActionSimulator sim;
    sim.MouseMove(press);
    SettleUntil([&] { return wxGetMousePosition() == press; });
    sim.MouseDown();
    SettleUntil([&] { return Manager().GetAction() == PaneManager::ActionClickCaption; });
    ASSERT_EQ(Manager().GetAction(), PaneManager::ActionClickCaption);

    const wxPoint target = host->ClientToScreen(wxPoint(-10, 300));
    for (int i = 1; i <= 12; ++i) {
        const wxPoint at = press + (target - press) * i / 12;
        sim.MouseMove(at);
        SettleUntil([&] { return wxGetMousePosition() == at; });
        Settle();
    }
    ASSERT_TRUE(right.HasFlag(PaneInfo::Floating));
    ASSERT_NE(right.frame, nullptr);
    SettleUntil([&] { return Manager().GetHintWindow()->IsShown(); });
    EXPECT_TRUE(Manager().GetHintWindow()->IsShown());

    sim.MouseUp();
    SettleUntil([&] { return !right.HasFlag(PaneInfo::Floating); });
    EXPECT_FALSE(right.HasFlag(PaneInfo::Floating));
    EXPECT_EQ(right.direction, PaneDirectionLeft);
    EXPECT_EQ(right.layer, 1);
    EXPECT_EQ(right.rect.x, 0);
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionNone);
    EXPECT_FALSE(host->HasCapture());
    EXPECT_FALSE(Manager().GetHintWindow()->IsShown());
}

// While one pane is torn off and dragged, another floating frame that the layout pass moves
// (back to its floating position) is not being dragged: it shows no hint and ends nothing.
TEST_F(PaneDrag, AFrameTheLayoutMovesDuringAnotherDragIsNoDrag)
{
    ScriptedInput input;
    AddFivePanes(*host);
    host->ShowAndSettle();
    const wxPoint start = host->ClientToScreen(wxPoint(400, 200));
    PaneInfo& bottom = FloatPane(*host, "Bottom", start);
    PaneFloatingFrame* other = bottom.frame;

    ScriptedInput::s_leftDown = true;
    ScriptedInput::s_mouse = host->ClientToScreen(wxPoint(-10, 300));
    const wxPoint press = Centre(host->FindPart(LayoutPart::Caption, "Right")->rect);
    Mouse(host, wxEVT_LEFT_DOWN, press);
    Mouse(host, wxEVT_MOTION, press + wxPoint(0, 40));
    PaneInfo& right = Manager().GetPane("Right");
    ASSERT_NE(right.frame, nullptr);
    ASSERT_EQ(Manager().GetActionWindow(), right.frame);

    for (int step = 1; step <= 4; ++step) {
        bottom.floating_position = start + wxPoint(10 * step, 0);
        Manager().Update();
        Settle();
    }
    EXPECT_TRUE(other->IsMoving());
    EXPECT_FALSE(Manager().GetHintWindow()->IsShown());
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionDragFloatingPane);
    EXPECT_EQ(Manager().GetActionWindow(), right.frame);

    Mouse(host, wxEVT_LEFT_UP, press + wxPoint(0, 40), false);
    ReleaseButton();
    EXPECT_TRUE(bottom.HasFlag(PaneInfo::Floating));
    EXPECT_EQ(bottom.floating_position, start + wxPoint(40, 0));
    EXPECT_EQ(Manager().GetAction(), PaneManager::ActionNone);
}
