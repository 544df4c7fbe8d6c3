/*
 * Checks the toolbar from its event types and art to layout, mouse handling, idle updates and
 * overflow. Most cases build a toolbar on the fixture's panel, call Realize to give the items
 * their rectangles, send mouse events through the fixture, and then compare the recorded commands
 * and events with exact lists. Those records accumulate within a test, so a case that counts them
 * clears them first. Expected positions are worked out from the default art's sizes, so a change
 * to a padding or border shows up in several tests at once.
 */
#include "Docking/ToolBar/PaneToolBar.h"
#include "Docking/ToolBar/PaneToolBarArt.h"
#include "Foundation/ResourcePackage.h"
#include "Support/TempDir.h"
#include "ToolBarFixture.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/tooltip.h>

#include <algorithm>

#include <memory>

namespace {

using namespace DockTest;

// The default art, recording what the toolbar asked it to draw and to offer in the overflow
// menu; the menu "chooses" a preset command.
class RecordingArt : public PaneDefaultToolBarArt {
public:
    // Draws nothing, so the ids collect in paint order. The list keeps growing over repaints, and
    // a test has to clear it before the paint it wants to see.
    void DrawButton(wxDC&, wxWindow*, const PaneToolBarItem& item, const wxRect&) override
    {
        drawn.push_back(item.id);
    }
    // Returns the preset choice at once instead of opening a popup that would wait for a user. The
    // offered list is replaced on each call, while the menu count runs on, so a test can tell a
    // second menu from none.
    int ShowDropDown(wxWindow*, const std::vector<PaneToolBarItem>& items) override
    {
        ++menus;
        offered.clear();
        for (const PaneToolBarItem& item : items)
            offered.push_back(item.id);
        return choice;
    }
    std::vector<int> drawn;
    std::vector<int> offered;
    int menus = 0;
    // Has to be set before the click that opens the overflow menu, because the menu call returns
    // it straight away.
    int choice = 0;
};

// The toolbars made here are children of the panel, so wxWidgets destroys them with it and the
// tests delete none.
class PaneToolBarTest : public ToolBarFixture {
protected:
    // A toolbar at the panel's top left with normal tools 100, 101, ... of 20 x 20 icons.
    PaneToolBar* MakeToolBar(long style, std::initializer_list<int> kinds)
    {
        auto* toolbar = new PaneToolBar(panel, wxID_ANY, wxPoint(0, 0), wxDefaultSize, style);
        // Only AddTool calls use up an id. Normal, separator, normal gives 100, -1 and 101, while
        // spacers, controls and labels are added as tools and do take a number.
        int id = 100;
        for (int kind : kinds) {
            if (kind == wxITEM_SEPARATOR)
                toolbar->AddSeparator();
            else
                toolbar->AddTool(id++, "Tool", SolidIcon(20, 20, 200, 40, 40), wxNullBitmap, kind, "Help");
        }
        // Returned without Realize: the items have no sizer item yet, so a test that needs
        // rectangles or sends clicks has to call Realize itself.
        return toolbar;
    }
};

TEST(PaneToolBarTypes, RegisteredByNameAndClonedWithTheirFields)
{
    // Looking the classes up by string goes through the wxWidgets run-time class table, which
    // fails if a class lacks its dynamic class macros.
    ASSERT_NE(wxClassInfo::FindClass("PaneToolBar"), nullptr);
    ASSERT_NE(wxClassInfo::FindClass("PaneToolBarEvent"), nullptr);
    EXPECT_TRUE(wxClassInfo::FindClass("PaneToolBar")->IsKindOf(wxCLASSINFO(wxControl)));

    PaneToolBarEvent fresh;
    EXPECT_FALSE(fresh.IsDropDownClicked());
    EXPECT_EQ(fresh.GetClickPoint(), wxPoint(-1, -1));
    EXPECT_EQ(fresh.GetItemRect(), wxRect(-1, -1, 0, 0));
    EXPECT_EQ(fresh.GetToolId(), -1);
    EXPECT_TRUE(fresh.IsAllowed());

    PaneToolBarEvent event(PANE_TOOLBAR_EVT_TOOL_DROPDOWN, 7);
    event.SetDropDownClicked(true);
    event.SetClickPoint(wxPoint(3, 4));
    event.SetItemRect(wxRect(1, 2, 30, 40));
    event.SetToolId(5002);
    // wxWidgets clones an event to queue it, so a field the copy leaves out would be lost in a
    // queued event. Clone hands ownership to the caller, hence the unique_ptr.
    std::unique_ptr<wxEvent> copy(event.Clone());
    auto* clone = dynamic_cast<PaneToolBarEvent*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetEventType(), PANE_TOOLBAR_EVT_TOOL_DROPDOWN);
    EXPECT_EQ(clone->GetId(), 7);
    EXPECT_TRUE(clone->IsDropDownClicked());
    EXPECT_EQ(clone->GetClickPoint(), wxPoint(3, 4));
    EXPECT_EQ(clone->GetItemRect(), wxRect(1, 2, 30, 40));
    EXPECT_EQ(clone->GetToolId(), 5002);

    // The five types are distinct.
    const wxEventType types[] = { PANE_TOOLBAR_EVT_TOOL_DROPDOWN, PANE_TOOLBAR_EVT_OVERFLOW_CLICK,
        PANE_TOOLBAR_EVT_RIGHT_CLICK, PANE_TOOLBAR_EVT_MIDDLE_CLICK, PANE_TOOLBAR_EVT_BEGIN_DRAG };
    // Compares all ten pairs. The bound 5 has to follow the array when a type is added.
    for (size_t i = 0; i < 5; ++i)
        for (size_t j = i + 1; j < 5; ++j)
            EXPECT_NE(types[i], types[j]);
}

TEST(ToolbarCommandCapture, TakesMenuCommandsAndPassesOthersOn)
{
    ToolbarCommandCapture capture;
    EXPECT_EQ(capture.GetCommandId(), 0);
    wxCommandEvent other(wxEVT_BUTTON, 12);
    // A false result means the event was not taken, and the stored id stays 0, the value for no
    // command so far.
    EXPECT_FALSE(capture.ProcessEvent(other));
    EXPECT_EQ(capture.GetCommandId(), 0);
    wxCommandEvent menu(wxEVT_MENU, 5031);
    EXPECT_TRUE(capture.ProcessEvent(menu));
    EXPECT_EQ(capture.GetCommandId(), 5031);
}

TEST_F(PaneToolBarTest, ConstructionSetsTheWindowAndTheArt)
{
    PaneToolBar* toolbar = MakeToolBar(TB_TEXT | TB_HORZ_LAYOUT, {});
    EXPECT_EQ(toolbar->GetName(), "control");
    EXPECT_TRUE(toolbar->HasFlag(wxBORDER_NONE));
    EXPECT_TRUE(toolbar->GetExtraStyle() & wxWS_EX_PROCESS_IDLE);
    EXPECT_EQ(toolbar->GetBackgroundStyle(), wxBG_STYLE_PAINT);
    EXPECT_FALSE(toolbar->AcceptsFocus());
    auto* art = dynamic_cast<PaneDefaultToolBarArt*>(toolbar->GetArtProvider());
    ASSERT_NE(art, nullptr);
    // The window also has wxBORDER_NONE, but the art is given only the toolbar's own style bits,
    // so the comparison is exact.
    EXPECT_EQ(art->GetFlags(), unsigned(TB_TEXT | TB_HORZ_LAYOUT));
    // The orientation is derived from the style: 1 with TB_HORZ_LAYOUT and 3 without it, as the
    // style change below shows.
    EXPECT_EQ(art->GetTextOrientation(), 1);
    EXPECT_EQ(art->GetFont(), *wxNORMAL_FONT);

    toolbar->SetWindowStyleFlag(TB_TEXT);
    EXPECT_EQ(art->GetTextOrientation(), 3);
    EXPECT_EQ(art->GetFlags(), unsigned(TB_TEXT));
    toolbar->SetFont(*wxITALIC_FONT);
    EXPECT_EQ(art->GetFont(), *wxITALIC_FONT);

    // A new art gets the style and the orientation.
    auto* other = new PaneDefaultToolBarArt;
    toolbar->SetWindowStyleFlag(TB_TEXT | TB_HORZ_LAYOUT);
    // The style is set before the art is replaced, so the new art can only have it if
    // SetArtProvider passes it on; no later style change would do so.
    toolbar->SetArtProvider(other);
    EXPECT_EQ(other->GetFlags(), unsigned(TB_TEXT | TB_HORZ_LAYOUT));
    EXPECT_EQ(other->GetTextOrientation(), 1);
}

TEST_F(PaneToolBarTest, DisabledIconIsAGreyTwinThatKeepsMaskAndDarkGreys)
{
    // The grey is 0.2 red + 0.3 green + 0.25 blue, limited to 128. Pixel 2 would come out as 20 +
    // 30 + 25 = 75, so its staying at 100 shows that dark greys skip the formula. The mask pixel
    // has to stay exact or the transparent parts would turn opaque.
    wxImage image(4, 1);
    image.SetRGB(0, 0, 200, 40, 40); // 40 + 12 + 10 = 62
    image.SetRGB(1, 0, 255, 255, 255); // 51 + 76.5 + 63.75 = 191, limited to 128
    image.SetRGB(2, 0, 100, 100, 100); // a dark grey stays
    image.SetRGB(3, 0, 1, 2, 3); // the mask colour stays
    image.SetMaskColour(1, 2, 3);
    auto* toolbar = MakeToolBar(0, {});
    // No disabled icon is passed, which is what makes the toolbar build the grey twin.
    toolbar->AddTool(1, "A", wxBitmap(image));
    const wxImage twin = toolbar->FindTool(1)->disabledBitmap.ConvertToImage();
    ASSERT_TRUE(twin.IsOk());
    const unsigned char expected[4][3]
        = { { 62, 62, 62 }, { 128, 128, 128 }, { 100, 100, 100 }, { 1, 2, 3 } };
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(wxColour(twin.GetRed(x, 0), twin.GetGreen(x, 0), twin.GetBlue(x, 0)),
            wxColour(expected[x][0], expected[x][1], expected[x][2]))
            << x;

    // A given disabled icon is kept; an item without an icon gets none.
    toolbar->AddTool(2, "B", SolidIcon(4, 4, 9, 9, 9), SolidIcon(3, 3, 250, 0, 0));
    // The given disabled icon is 3 wide and the normal one 4, so the width tells a kept icon from
    // a generated twin.
    EXPECT_EQ(toolbar->FindTool(2)->disabledBitmap.GetWidth(), 3);
    toolbar->AddTool(3, "C", wxNullBitmap);
    EXPECT_FALSE(toolbar->FindTool(3)->disabledBitmap.IsOk());
}

TEST_F(PaneToolBarTest, DeleteToolRefusesMinusOneAndUnknownIdsAndLaysOutNothing)
{
    PaneToolBar* toolbar = MakeToolBar(0, { wxITEM_NORMAL, wxITEM_SEPARATOR, wxITEM_NORMAL });
    // Separators carry the id -1, so without this refusal the call would match the separator at
    // index 1.
    EXPECT_FALSE(toolbar->DeleteTool(-1));
    EXPECT_FALSE(toolbar->DeleteTool(555));
    EXPECT_EQ(toolbar->GetToolCount(), 3u);
    // The toolbar was never realized, so a sizer item here would mean that a refused deletion had
    // laid the toolbar out.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(toolbar->GetToolByIndex(i)->sizerItem, nullptr) << i;

    EXPECT_TRUE(toolbar->DeleteTool(100));
    EXPECT_EQ(toolbar->GetToolCount(), 2u);
    EXPECT_EQ(toolbar->GetToolByIndex(0)->id, -1);
    // A successful deletion does lay out again: the remaining tool now has a sizer item although
    // the test never called Realize.
    EXPECT_NE(toolbar->GetToolByIndex(1)->sizerItem, nullptr);
}

TEST_F(PaneToolBarTest, RealizeLaysToolsOutWithPaddingsPackingAndBorders)
{
    PaneToolBar* toolbar = MakeToolBar(0, { wxITEM_NORMAL, wxITEM_SEPARATOR, wxITEM_NORMAL });
    ASSERT_TRUE(toolbar->Realize());
    // Default art without labels: (32, 20) per tool, plus 2 on each side.
    const wxRect first = toolbar->GetToolByIndex(0)->sizerItem->GetRect();
    const wxRect separator = toolbar->GetToolByIndex(1)->sizerItem->GetRect();
    const wxRect last = toolbar->GetToolByIndex(2)->sizerItem->GetRect();
    // The border is 5 along the toolbar and 2 across it. The tool is 32 + 2 + 2 = 36 wide and 20 +
    // 2 + 2 = 24 high.
    EXPECT_EQ(first, wxRect(5, 2, 36, 24));
    EXPECT_EQ(separator.x, 5 + 36 + 2);
    EXPECT_EQ(separator.width, 16);
    EXPECT_EQ(last, wxRect(5 + 36 + 2 + 16 + 2, 2, 36, 24));
    // Adds up to 102 x 28. The packing of 2 stands between items only, and the end border of 5
    // follows the last one directly.
    const wxSize expected(5 + 36 + 2 + 16 + 2 + 36 + 5, 2 + 24 + 2);
    EXPECT_EQ(toolbar->GetMinSize(), expected);
    EXPECT_EQ(toolbar->GetClientSize(), expected);
    // Nothing here stretches, so the absolute minimum is the same as the ordinary one.
    EXPECT_EQ(toolbar->GetAbsoluteMinSize(), expected);

    // A vertical toolbar stacks the same tools.
    PaneToolBar* vertical = MakeToolBar(TB_VERTICAL, { wxITEM_NORMAL, wxITEM_NORMAL });
    ASSERT_TRUE(vertical->Realize());
    // The borders turn with the direction: 2 across and 5 along, so the second tool starts at y =
    // 5 + 24 + 2 = 31.
    EXPECT_EQ(vertical->GetToolByIndex(0)->sizerItem->GetRect(), wxRect(2, 5, 36, 24));
    EXPECT_EQ(vertical->GetToolByIndex(1)->sizerItem->GetRect(), wxRect(2, 5 + 24 + 2, 36, 24));

    // Without auto-resizing the toolbar keeps its size.
    auto* fixed = new PaneToolBar(panel, wxID_ANY, wxPoint(0, 100), wxSize(300, 50), TB_NO_AUTORESIZE);
    fixed->AddTool(1, "", SolidIcon(20, 20, 1, 1, 1));
    ASSERT_TRUE(fixed->Realize());
    EXPECT_EQ(fixed->GetClientSize(), wxSize(300, 50));
    // The minimum of 46 x 28 is still worked out and stored; only the window's own size is left at
    // 300 x 50.
    EXPECT_EQ(fixed->GetMinSize(), wxSize(5 + 36 + 5, 28));
}

TEST_F(PaneToolBarTest, StretchingItemsGiveWayBelowTheSmallestLayout)
{
    PaneToolBar* toolbar = MakeToolBar(TB_TEXT, { wxITEM_NORMAL, ITEM_SPACER, ITEM_CONTROL, ITEM_LABEL });
    PaneToolBarItem* spacer = toolbar->GetToolByIndex(1);
    // The fields are set directly on the item, so they have to be in place before Realize reads
    // them.
    spacer->proportion = 1;
    spacer->minSize = wxSize(50, 10);
    PaneToolBarItem* control = toolbar->GetToolByIndex(2);
    control->window = new wxPanel(toolbar, wxID_ANY, wxDefaultPosition, wxSize(30, 12));
    control->minSize = wxSize(30, 12);
    ASSERT_TRUE(toolbar->Realize());
    // Laid out twice, the control's window moves into the new layout.
    ASSERT_TRUE(toolbar->Realize());
    EXPECT_EQ(control->window->GetContainingSizer() != nullptr, true);
    const wxSize least = toolbar->GetMinSize();
    // The absolute minimum leaves out the stretching spacer, here its 50 pixels of minimum width.
    EXPECT_EQ(toolbar->GetAbsoluteMinSize().x, least.x - 50);
    EXPECT_EQ(spacer->sizerItem->GetRect().width, 50);
    const wxRect label = toolbar->GetToolByIndex(3)->sizerItem->GetRect();
    EXPECT_EQ(label.GetRight() + 1 + 5, least.x); // the label is last: no packing after it

    // Still wider than the absolute minimum: the spacer stays.
    toolbar->SetMinSize(wxDefaultSize);
    toolbar->SetSize(least.x - 10, least.y);
    // At 10 below the full minimum the width is still 40 above the absolute one.
    WaitFor([&] { return toolbar->GetClientSize().x == least.x - 10; });
    EXPECT_TRUE(spacer->sizerItem->IsShown());
    // Narrower, it gives way.
    toolbar->SetSize(toolbar->GetAbsoluteMinSize().x - 5, least.y);
    // Hiding the spacer also sets its proportion to 0, so that it claims no share of the width.
    // The size change reaches the layout through the event loop, hence the wait.
    ASSERT_TRUE(WaitFor([&] { return !spacer->sizerItem->IsShown(); }));
    EXPECT_EQ(spacer->sizerItem->GetProportion(), 0);
    toolbar->SetSize(least.x + 40, least.y);
    ASSERT_TRUE(WaitFor([&] { return spacer->sizerItem->IsShown(); }));
    EXPECT_EQ(spacer->sizerItem->GetProportion(), 1);
    // The spacer takes all of the extra width: its minimum 50 plus the 40 added to the smallest
    // layout.
    ASSERT_TRUE(WaitFor([&] { return spacer->sizerItem->GetRect().width == 90; }));
}

TEST_F(PaneToolBarTest, RadioAndDropDownKindsTakeNoSpace)
{
    PaneToolBar* plain = MakeToolBar(0, { wxITEM_NORMAL, wxITEM_NORMAL });
    PaneToolBar* mixed = MakeToolBar(0, { wxITEM_NORMAL, wxITEM_RADIO, wxITEM_DROPDOWN, wxITEM_NORMAL });
    ASSERT_TRUE(plain->Realize());
    ASSERT_TRUE(mixed->Realize());
    // These items stay in the list and keep their indexes, but get no sizer item, so code that
    // reads a rectangle has to check for null first.
    EXPECT_EQ(mixed->GetToolByIndex(1)->sizerItem, nullptr);
    EXPECT_EQ(mixed->GetToolByIndex(2)->sizerItem, nullptr);
    EXPECT_EQ(mixed->GetMinSize(), plain->GetMinSize());
    // The fourth item sits where the second of the plain toolbar does, at x = 5 + 36 + 2 = 43, so
    // the skipped items leave no packing behind either.
    EXPECT_EQ(mixed->GetToolByIndex(3)->sizerItem->GetRect(), plain->GetToolByIndex(1)->sizerItem->GetRect());
    EXPECT_FALSE(mixed->GetToolFitsByIndex(1));
    EXPECT_FALSE(mixed->GetToolFitsByIndex(2));
}

TEST_F(PaneToolBarTest, MomentaryItemSendsOnPressAndAgainOnRelease)
{
    const struct {
        int modifiers;
        int release;
    } cases[] = { { 0, 1 }, { wxMOD_SHIFT, 4 }, { wxMOD_CONTROL | wxMOD_ALT, 3 } };
    PaneToolBar* toolbar = MakeToolBar(0, { ITEM_MOMENTARY });
    ASSERT_TRUE(toolbar->Realize());
    for (const auto& c : cases) {
        commands.clear();
        const wxPoint at = Centre(toolbar, 0);
        Mouse(toolbar, wxEVT_LEFT_DOWN, at, c.modifiers);
        ASSERT_EQ(commands.size(), 1u);
        // The press sends 0 whatever modifiers are held; they count only on release.
        EXPECT_EQ(commands[0], (Command { 100, 0 }));
        EXPECT_TRUE(toolbar->GetToolByIndex(0)->state & STATE_PRESSED);
        Mouse(toolbar, wxEVT_LEFT_UP, at, c.modifiers);
        ASSERT_EQ(commands.size(), 2u) << c.modifiers;
        EXPECT_EQ(commands[1], (Command { 100, c.release })) << c.modifiers;
        EXPECT_FALSE(toolbar->GetToolByIndex(0)->state & STATE_PRESSED);
    }
}

TEST_F(PaneToolBarTest, CheckItemClickedWhileCheckedBecomesUncheckedAndSendsTheModifiers)
{
    const struct {
        int modifiers;
        int code;
    } cases[] = { { 0, 0 }, { wxMOD_CONTROL, 2 }, { wxMOD_ALT | wxMOD_SHIFT, 5 }, { wxMOD_META, 8 } };
    PaneToolBar* toolbar = MakeToolBar(0, { wxITEM_CHECK, wxITEM_NORMAL });
    ASSERT_TRUE(toolbar->Realize());
    PaneToolBarItem* item = toolbar->GetToolByIndex(0);
    for (const auto& c : cases) {
        // Cleared before ToggleTool, so the count of one below also shows that ToggleTool sends no
        // command of its own.
        commands.clear();
        toolbar->ToggleTool(100, true);
        ASSERT_TRUE(item->IsChecked());
        Click(toolbar, Centre(toolbar, 0), c.modifiers);
        // Unchecking by a click drops the hover state too, although the mouse is still over the
        // item; checking keeps it.
        EXPECT_FALSE(item->state & (STATE_CHECKED | STATE_HOVER | STATE_PRESSED)) << c.modifiers;
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0], (Command { 100, c.code }));
        // Clicked again it becomes checked, with the mouse over it.
        Click(toolbar, Centre(toolbar, 0), c.modifiers);
        EXPECT_TRUE(item->IsChecked());
        EXPECT_TRUE(item->state & STATE_HOVER);
    }
    // ToggleTool leaves other kinds alone.
    toolbar->ToggleTool(101, true);
    EXPECT_FALSE(toolbar->GetToolByIndex(1)->IsChecked());
}

TEST_F(PaneToolBarTest, PressAndReleaseOnDifferentItemsOrDisabledItemsSendNothing)
{
    PaneToolBar* toolbar = MakeToolBar(0, { wxITEM_NORMAL, wxITEM_NORMAL });
    ASSERT_TRUE(toolbar->Realize());
    // A command needs the press and the release on the same item.
    Mouse(toolbar, wxEVT_LEFT_DOWN, Centre(toolbar, 0));
    Mouse(toolbar, wxEVT_LEFT_UP, Centre(toolbar, 1));
    EXPECT_TRUE(commands.empty());
    toolbar->GetToolByIndex(1)->state |= STATE_DISABLED;
    Click(toolbar, Centre(toolbar, 1));
    EXPECT_TRUE(commands.empty());
    EXPECT_FALSE(toolbar->GetToolByIndex(1)->state & STATE_PRESSED);
    // The drop-down event comes with every press, true only in the last 11 pixels of an item
    // that has a drop-down part.
    toolbar->GetToolByIndex(0)->dropDown = true;
    const wxRect rect = toolbar->GetToolByIndex(0)->sizerItem->GetRect();
    // The presses above have already sent drop-down events, which would upset the count.
    events.clear();
    // The item spans x 5 to 40, so the three presses fall at 29, 30 and 40: just outside the
    // drop-down part, on its first pixel and on its last.
    Mouse(toolbar, wxEVT_LEFT_DOWN, wxPoint(rect.GetRight() + 1 - 12, rect.y + 5));
    Mouse(toolbar, wxEVT_LEFT_DOWN, wxPoint(rect.GetRight() + 1 - 11, rect.y + 5));
    Mouse(toolbar, wxEVT_LEFT_DOWN, wxPoint(rect.GetRight(), rect.y + 5));
    const auto drops = EventsOf(PANE_TOOLBAR_EVT_TOOL_DROPDOWN);
    ASSERT_EQ(drops.size(), 3u);
    EXPECT_FALSE(drops[0].dropDown);
    EXPECT_TRUE(drops[1].dropDown);
    EXPECT_TRUE(drops[2].dropDown);
    EXPECT_EQ(drops[2].toolId, 100);
}

TEST_F(PaneToolBarTest, DragStartsAtSixPixelsNotFive)
{
    PaneToolBar* toolbar = MakeToolBar(0, { wxITEM_NORMAL });
    ASSERT_TRUE(toolbar->Realize());
    const wxPoint at = Centre(toolbar, 0);
    Mouse(toolbar, wxEVT_LEFT_DOWN, at);
    // The distance is the sum of both axes: 3 + 2 and 5 + 0 stay at five, and 3 + 3 reaches six. A
    // straight-line measure would rank (3, -3) at about 4.2, below the (-5, 0) that starts
    // nothing.
    Mouse(toolbar, wxEVT_MOTION, at + wxPoint(3, 2));
    Mouse(toolbar, wxEVT_MOTION, at + wxPoint(-5, 0));
    EXPECT_TRUE(EventsOf(PANE_TOOLBAR_EVT_BEGIN_DRAG).empty());
    Mouse(toolbar, wxEVT_MOTION, at + wxPoint(3, -3));
    const auto drags = EventsOf(PANE_TOOLBAR_EVT_BEGIN_DRAG);
    ASSERT_EQ(drags.size(), 1u);
    // The drag event carries the toolbar's id as its own and the tool's id in a separate field;
    // the right-click event below uses the tool's id for both.
    EXPECT_EQ(drags[0].id, toolbar->GetId());
    EXPECT_EQ(drags[0].toolId, 100);
    // A release after a drag is no click.
    Mouse(toolbar, wxEVT_LEFT_UP, at);
    EXPECT_TRUE(commands.empty());
}

TEST_F(PaneToolBarTest, RightAndMiddleClicks)
{
    PaneToolBar* toolbar = MakeToolBar(0, { wxITEM_NORMAL, wxITEM_CHECK });
    ASSERT_TRUE(toolbar->Realize());
    // At x = 82 and y = 1 of a toolbar 84 wide, this lies in the end border, past the last tool,
    // which ends at 79.
    const wxPoint empty(toolbar->GetClientSize().x - 2, 1);
    Mouse(toolbar, wxEVT_RIGHT_DOWN, empty);
    Mouse(toolbar, wxEVT_RIGHT_UP, empty);
    Mouse(toolbar, wxEVT_RIGHT_DOWN, Centre(toolbar, 0));
    Mouse(toolbar, wxEVT_RIGHT_UP, Centre(toolbar, 0));
    Mouse(toolbar, wxEVT_RIGHT_DOWN, Centre(toolbar, 1)); // a check item sends nothing
    Mouse(toolbar, wxEVT_RIGHT_UP, Centre(toolbar, 1));
    Mouse(toolbar, wxEVT_RIGHT_DOWN, Centre(toolbar, 0)); // released elsewhere: -1
    Mouse(toolbar, wxEVT_RIGHT_UP, Centre(toolbar, 1));
    const auto rights = EventsOf(PANE_TOOLBAR_EVT_RIGHT_CLICK);
    // Four presses and releases give three events. Empty space reports -1, whereas a check item
    // sends nothing at all.
    ASSERT_EQ(rights.size(), 3u);
    EXPECT_EQ(rights[0].toolId, -1);
    EXPECT_EQ(rights[0].id, -1);
    EXPECT_EQ(rights[1].toolId, 100);
    EXPECT_EQ(rights[1].id, 100);
    EXPECT_EQ(rights[1].point, Centre(toolbar, 0));
    EXPECT_EQ(rights[2].toolId, -1);

    Mouse(toolbar, wxEVT_MIDDLE_DOWN, Centre(toolbar, 0));
    Mouse(toolbar, wxEVT_MIDDLE_UP, Centre(toolbar, 0));
    Mouse(toolbar, wxEVT_MIDDLE_DOWN, empty);
    Mouse(toolbar, wxEVT_MIDDLE_UP, empty);
    const auto middles = EventsOf(PANE_TOOLBAR_EVT_MIDDLE_CLICK);
    // Unlike the right button, a middle click on empty space sends nothing.
    ASSERT_EQ(middles.size(), 1u);
    EXPECT_EQ(middles[0].toolId, 100);
    EXPECT_TRUE(commands.empty());
}

TEST_F(PaneToolBarTest, HoverFollowsTheMouseAndTooltipsTheShortHelp)
{
    PaneToolBar* toolbar = MakeToolBar(0, { wxITEM_NORMAL, wxITEM_NORMAL });
    ASSERT_TRUE(toolbar->Realize());
    toolbar->SetToolShortHelp(101, "&Undo Cut\tCtrl+Z");
    // The mnemonic sign and everything from the tab on are stripped, so menu texts can serve as
    // short help.
    EXPECT_EQ(toolbar->FindTool(101)->shortHelp, "Undo Cut");
    int enters = 0, enteredId = 0;
    // Bound on the parent because wxCommandEvent travels up the window tree; the tool's id comes
    // in the integer field.
    panel->Bind(wxEVT_TOOL_ENTER, [&](wxCommandEvent& e) {
        ++enters;
        enteredId = e.GetInt();
    });
    Mouse(toolbar, wxEVT_MOTION, Centre(toolbar, 1));
    EXPECT_TRUE(toolbar->GetToolByIndex(1)->state & STATE_HOVER);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(enteredId, 101);
    ASSERT_NE(toolbar->GetToolTip(), nullptr);
    EXPECT_EQ(toolbar->GetToolTip()->GetTip(), "Undo Cut");
    // The gap after an item still shows its tooltip, but hovers nothing.
    const wxRect first = toolbar->GetToolByIndex(0)->sizerItem->GetRect();
    // This is x = 41, the first of the two packing pixels between the tools; the second tool
    // starts at 43.
    Mouse(toolbar, wxEVT_MOTION, wxPoint(first.GetRight() + 1, first.y + 3));
    EXPECT_FALSE(toolbar->GetToolByIndex(0)->state & STATE_HOVER);
    EXPECT_FALSE(toolbar->GetToolByIndex(1)->state & STATE_HOVER);
    ASSERT_NE(toolbar->GetToolTip(), nullptr);
    EXPECT_EQ(toolbar->GetToolTip()->GetTip(), "Help");
    // The border before the first tool belongs to no item, so the tooltip is removed.
    Mouse(toolbar, wxEVT_MOTION, wxPoint(1, 1));
    EXPECT_EQ(toolbar->GetToolTip(), nullptr);
    Mouse(toolbar, wxEVT_MOTION, Centre(toolbar, 0));
    Mouse(toolbar, wxEVT_LEAVE_WINDOW, wxPoint(-5, -5));
    EXPECT_FALSE(toolbar->GetToolByIndex(0)->state & STATE_HOVER);

    // Deleting the item under the mouse forgets it.
    Mouse(toolbar, wxEVT_MOTION, Centre(toolbar, 1));
    EXPECT_TRUE(toolbar->DeleteTool(101));
    Mouse(toolbar, wxEVT_MOTION, Centre(toolbar, 0));
    Mouse(toolbar, wxEVT_RIGHT_DOWN, Centre(toolbar, 0));
    EXPECT_TRUE(toolbar->DeleteTool(100));
    Mouse(toolbar, wxEVT_RIGHT_UP, Centre(toolbar, 0));
    EXPECT_EQ(EventsOf(PANE_TOOLBAR_EVT_RIGHT_CLICK).size(), 1u);
}

TEST_F(PaneToolBarTest, SimulateClickSendsTheCommandWithoutModifiers)
{
    PaneToolBar* toolbar = MakeToolBar(0, { wxITEM_NORMAL, wxITEM_CHECK });
    ASSERT_TRUE(toolbar->Realize());
    // The argument is an index and not an id: with two items -1 and 2 are out of range, and 1
    // means the tool 101.
    EXPECT_FALSE(toolbar->SimulateClick(-1));
    EXPECT_FALSE(toolbar->SimulateClick(2));
    EXPECT_TRUE(toolbar->SimulateClick(1));
    EXPECT_TRUE(toolbar->GetToolByIndex(1)->IsChecked());
    EXPECT_FALSE(toolbar->GetToolByIndex(1)->state & STATE_PRESSED);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], (Command { 101, 0 }));
}

TEST_F(PaneToolBarTest, UpdateUiHandlersSetEnabledCheckedAndTheIconVariant)
{
    // A package of its own: icon 200 in a red variant (id 0) and a blue one (id 1).
    TempDir dir;
    const std::string path = dir.File("Quillstone.res");
    TestPackage::Write(path,
        { { 200, 0, TestPackage::Encode(TestPackage::Solid(20, 20, 220, 0, 0)) },
            { 200, 1, TestPackage::Encode(TestPackage::Solid(20, 20, 0, 0, 220)) } });
    Resources::LoadFrom(wxString::FromUTF8(path));

    auto* toolbar = new PaneToolBar(panel, wxID_ANY, wxPoint(0, 0));
    // The last argument is the icon id from which the variants are loaded later.
    toolbar->AddTool(7, "", Resources::GetBitmap(200, 0, -1, -1), wxNullBitmap, wxITEM_NORMAL, "", "", 200);
    toolbar->AddTool(8, "", SolidIcon(20, 20, 1, 1, 1), wxNullBitmap, wxITEM_CHECK);
    toolbar->AddSeparator();
    int variant = 0, calls = 0;
    bool enable = true, check = true, check7 = false;
    // Both tools ask through this one handler, and the variables it captures let the test change
    // the answers between passes.
    panel->Bind(wxEVT_UPDATE_UI, [&](wxUpdateUIEvent& e) {
        ++calls;
        e.Enable(enable);
        // A checked state set for a normal tool makes it skip the icon variant.
        if (e.GetId() == 8 || check7)
            e.Check(check);
        if (e.GetId() == 7)
            e.SetInt(variant);
    });
    PaneToolBarItem* tool = toolbar->FindTool(7);
    PaneToolBarItem* checkTool = toolbar->FindTool(8);
    auto redOf = [](const wxBitmap& bitmap) { return bitmap.ConvertToImage().GetRed(5, 5); };

    variant = 2;
    toolbar->DoIdleUpdate();
    // The handler's variants count from 1: 2 loads the package's id 1, the blue icon, and 1 loads
    // id 0, the red one.
    EXPECT_EQ(tool->GetIconVariant(), 2);
    EXPECT_EQ(redOf(tool->bitmap), 0); // the blue variant
    EXPECT_TRUE(checkTool->IsChecked());
    // Only check and radio items take the checked state; for others the handler's other
    // answers are ignored after it.
    check7 = true;
    variant = 1;
    toolbar->DoIdleUpdate();
    EXPECT_FALSE(tool->IsChecked());
    EXPECT_EQ(tool->GetIconVariant(), 2);
    check7 = false;
    variant = 2;
    // The same variant again loads nothing: a marked bitmap stays.
    tool->bitmap = SolidIcon(20, 20, 77, 0, 0);
    toolbar->DoIdleUpdate();
    EXPECT_EQ(redOf(tool->bitmap), 77);
    variant = 0;
    // Variant 0 means no wish: the current variant and its bitmap both stay.
    toolbar->DoIdleUpdate();
    EXPECT_EQ(tool->GetIconVariant(), 2);
    EXPECT_EQ(redOf(tool->bitmap), 77);
    variant = 1;
    toolbar->DoIdleUpdate();
    EXPECT_EQ(tool->GetIconVariant(), 1);
    EXPECT_EQ(redOf(tool->bitmap), 220);

    enable = false;
    check = false;
    // This is the sixth pass. The count at the end relies on that, so another DoIdleUpdate call
    // above would shift which passes ask.
    toolbar->DoIdleUpdate();
    EXPECT_FALSE(tool->IsEnabled());
    EXPECT_FALSE(checkTool->IsChecked());
    EXPECT_FALSE(checkTool->IsEnabled());

    // After the first ten passes only every fourth asks the handlers (two tools each time).
    calls = 0;
    for (int i = 0; i < 20; ++i)
        toolbar->DoIdleUpdate();
    // Calls 7 to 26: 7 to 10 ask, then 12, 16, 20 and 24.
    EXPECT_EQ(calls, 2 * 8);
    // The loaded package is shared by the whole program, so it has to be put back for later tests.
    // The checks above are all EXPECT, which carry on after a failure, so this line is still
    // reached.
    LoadProgramPackage();
}

TEST_F(PaneToolBarTest, ItemsReachingIntoTheOverflowAreaAreNeitherDrawnHitNorClicked)
{
    auto* toolbar
        = new PaneToolBar(panel, wxID_ANY, wxPoint(0, 0), wxSize(120, 30), TB_OVERFLOW | TB_NO_AUTORESIZE);
    auto* art = new RecordingArt;
    art->choice = 102;
    toolbar->SetArtProvider(art);
    for (int id = 100; id < 103; ++id)
        toolbar->AddTool(id, "", SolidIcon(20, 20, 9, 9, 9), wxNullBitmap, wxITEM_NORMAL, "Help");
    ASSERT_TRUE(toolbar->Realize());
    ASSERT_EQ(toolbar->GetClientSize(), wxSize(120, 30));
    // Tools end at 41, 79 and 117; the overflow button takes the last 16 of 120 pixels.
    EXPECT_EQ(toolbar->GetOverflowRect(), wxRect(104, 0, 16, 30));
    EXPECT_TRUE(toolbar->GetToolFitsByIndex(1));
    // The third tool runs from 81 to 117 and so crosses 104, where the overflow button begins;
    // overlapping it in part is enough not to fit.
    EXPECT_FALSE(toolbar->GetToolFitsByIndex(2));
    // The tool's middle, x = 99, lies left of the button, so it is the item's not fitting that
    // rules out the hit, and not the button covering the point.
    EXPECT_EQ(toolbar->FindToolByPosition(Centre(toolbar, 2).x, Centre(toolbar, 2).y), nullptr);
    Click(toolbar, Centre(toolbar, 2));
    EXPECT_TRUE(commands.empty());

    art->drawn.clear();
    toolbar->Refresh();
    ASSERT_TRUE(WaitFor([&] { return !art->drawn.empty(); }));
    // The window may be painted more than once and each paint adds to the list, so only the first
    // two entries have a fixed place.
    ASSERT_GE(art->drawn.size(), 2u);
    EXPECT_EQ(art->drawn[0], 100);
    EXPECT_EQ(art->drawn[1], 101);
    EXPECT_EQ(std::count(art->drawn.begin(), art->drawn.end(), 102), 0);

    // The overflow button offers the items that do not fit; the choice reaches the parent.
    Mouse(toolbar, wxEVT_LEFT_DOWN, wxPoint(110, 10));
    EXPECT_EQ(art->menus, 1);
    EXPECT_EQ(art->offered, (std::vector<int> { 102 }));
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], (Command { 102, 0 }));
    ASSERT_EQ(EventsOf(PANE_TOOLBAR_EVT_OVERFLOW_CLICK).size(), 1u);
    EXPECT_EQ(events.back().toolId, -1);
    // A handler that takes the overflow click shows no menu.
    handleToolEvents = true;
    Mouse(toolbar, wxEVT_LEFT_DOWN, wxPoint(110, 10));
    // Both counts run on from the first click, so staying at 1 means that neither a menu nor a
    // command was added.
    EXPECT_EQ(art->menus, 1);
    EXPECT_EQ(commands.size(), 1u);
    // Right presses in the overflow area are ignored.
    handleToolEvents = false;
    events.clear();
    Mouse(toolbar, wxEVT_RIGHT_DOWN, Centre(toolbar, 1));
    // The ignored press must not replace the item remembered from the press before it; the release
    // over tool 101 then still counts as a click on it.
    Mouse(toolbar, wxEVT_RIGHT_DOWN, wxPoint(110, 10));
    Mouse(toolbar, wxEVT_RIGHT_UP, Centre(toolbar, 1));
    ASSERT_EQ(EventsOf(PANE_TOOLBAR_EVT_RIGHT_CLICK).size(), 1u);
    EXPECT_EQ(events.back().toolId, 101);
}

TEST_F(PaneToolBarTest, SizeNeverReachesPastTheParent)
{
    auto* toolbar = new PaneToolBar(panel, wxID_ANY, wxPoint(0, 0), wxSize(50, 20));
    const wxSize area = panel->GetClientSize();
    toolbar->SetSize(area.x - 30, 10, 100, 500);
    // The size is cut to what is left of the parent from the given position: 100 becomes 30 at 30
    // pixels from the right edge, and 500 becomes the height less 10.
    EXPECT_EQ(toolbar->GetSize(), wxSize(30, area.y - 10));
    toolbar->SetSize(area.x + 10, 0, 100, 20);
    // Starting 10 pixels past the edge would leave a width of -10, which is limited to 0.
    EXPECT_EQ(toolbar->GetSize().x, 0);
}

} // namespace
