/*
 * Checks the pane description and the dock record as plain values: starting contents, numeric flag
 * bits and what copying does. MakeFull builds a description with recognisable contents and
 * ExpectSameFields compares two of them one field at a time, so a field lost in a copy is reported
 * by name. Captions are compared separately, because assignment treats an empty one differently.
 * Docks are checked for sharing their panes when copied and for how direction sets their
 * orientation.
 */
#include "Docking/PaneInfo.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

namespace {

TEST(PaneInfo, Defaults)
{
    PaneInfo pane;
    EXPECT_TRUE(pane.name.empty());
    EXPECT_TRUE(pane.caption.empty());
    EXPECT_EQ(pane.window, nullptr);
    EXPECT_EQ(pane.frame, nullptr);
    // 0x2007FC is CloseButton (0x200000) plus bits 2 to 10 (0x7FC), which take in Floatable
    // (0x40), Resizable (0x100) and Caption (0x400).
    EXPECT_EQ(pane.state, 0x2007FCu);
    EXPECT_EQ(pane.direction, PaneDirectionLeft);
    EXPECT_EQ(pane.layer, 0);
    EXPECT_EQ(pane.row, 0);
    EXPECT_EQ(pane.position, 0);
    EXPECT_EQ(pane.best_size, wxSize(-1, -1));
    EXPECT_EQ(pane.min_size, wxSize(-1, -1));
    EXPECT_EQ(pane.max_size, wxSize(-1, -1));
    EXPECT_EQ(pane.floating_position, wxPoint(-1, -1));
    EXPECT_EQ(pane.floating_size, wxSize(-1, -1));
    EXPECT_EQ(pane.proportion, 0);
    EXPECT_TRUE(pane.buttons.empty());
    EXPECT_EQ(pane.rect, wxRect());
    EXPECT_FALSE(PaneInfo::IsSet(pane.best_size));
    // One coordinate other than -1 is enough: (-1, 0) and (5, -1) count as set, while (-1, -1)
    // does not.
    EXPECT_TRUE(PaneInfo::IsSet(wxSize(-1, 0)));
    EXPECT_TRUE(PaneInfo::IsSet(wxPoint(5, -1)));

    // Literal numbers, so renumbering a flag fails here even if all code using it by name still
    // agrees with itself.
    const struct {
        uint32_t bit, value;
    } bits[] = {{PaneInfo::Floating, 0x1}, {PaneInfo::Hidden, 0x2}, {PaneInfo::Floatable, 0x40},
        {PaneInfo::Resizable, 0x100}, {PaneInfo::Toolbar, 0x2000}, {PaneInfo::Active, 0x4000},
        {PaneInfo::GripperTop, 0x8000}, {PaneInfo::DockFixed, 0x20000}, {PaneInfo::CloseButton, 0x200000},
        {PaneInfo::MaximizeButton, 0x400000}, {PaneInfo::PinButton, 0x1000000}, {PaneInfo::SavedHidden, 0x40000000},
        {PaneInfo::ActionPane, 0x80000000}};
    for (const auto& b : bits)
        EXPECT_EQ(b.bit, b.value);
    EXPECT_TRUE(pane.HasFlag(PaneInfo::Caption));
    pane.SetFlag(PaneInfo::Caption, false);
    pane.SetFlag(PaneInfo::Floating, true);
    // Plain arithmetic matches the bit changes because Caption was set and Floating was clear:
    // 0x2007FC - 0x400 + 1 = 0x2003FD.
    EXPECT_EQ(pane.state, 0x2007FCu - 0x400 + 1);
}

TEST(PaneInfo, TheSharedEmptyDescription)
{
    PaneInfo& empty = GetNullPaneInfo();
    // Both calls hand out the same object, so a write through the reference would be seen by later
    // callers; the checks below hold only while nobody has changed it.
    EXPECT_EQ(&empty, &GetNullPaneInfo());
    EXPECT_TRUE(empty.name.empty());
    EXPECT_EQ(empty.state, PaneInfo::DefaultState);
    EXPECT_EQ(empty.direction, 4);
    EXPECT_EQ(empty.proportion, 0);
}

// The numbers from layer to rect run from 2 to 19 without repeats, so two swapped fields cannot
// compare equal. The frame pointer keeps its null default.
PaneInfo MakeFull(wxWindow* window)
{
    PaneInfo pane;
    pane.name = "Markers";
    pane.caption = "Markers and chapters";
    pane.window = window;
    pane.state = 0x1234;
    pane.direction = PaneDirectionBottom;
    pane.layer = 2;
    pane.row = 3;
    pane.position = 4;
    pane.best_size = wxSize(5, 6);
    pane.min_size = wxSize(7, 8);
    pane.max_size = wxSize(9, 10);
    pane.floating_position = wxPoint(11, 12);
    pane.floating_size = wxSize(13, 14);
    pane.proportion = 15;
    pane.buttons = {PaneButtonMaximizeRestore, PaneButtonPin, PaneButtonClose};
    pane.rect = wxRect(16, 17, 18, 19);
    return pane;
}

void ExpectSameFields(const PaneInfo& a, const PaneInfo& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.window, b.window);
    EXPECT_EQ(a.frame, b.frame);
    EXPECT_EQ(a.state, b.state);
    EXPECT_EQ(a.direction, b.direction);
    EXPECT_EQ(a.layer, b.layer);
    EXPECT_EQ(a.row, b.row);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.best_size, b.best_size);
    EXPECT_EQ(a.min_size, b.min_size);
    EXPECT_EQ(a.max_size, b.max_size);
    EXPECT_EQ(a.floating_position, b.floating_position);
    EXPECT_EQ(a.floating_size, b.floating_size);
    EXPECT_EQ(a.proportion, b.proportion);
    EXPECT_EQ(a.buttons, b.buttons);
    EXPECT_EQ(a.rect, b.rect);
}

TEST(PaneInfo, CopiesTakeEveryFieldAndAButtonListOfTheirOwn)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Panes");
    PaneInfo source = MakeFull(frame);

    PaneInfo constructed(source);
    ExpectSameFields(constructed, source);
    EXPECT_EQ(constructed.caption, source.caption);

    PaneInfo assigned;
    assigned.caption = "Old";
    assigned = source;
    ExpectSameFields(assigned, source);
    EXPECT_EQ(assigned.caption, source.caption);

    for (PaneInfo* copy : {&constructed, &assigned}) {
        // Separate storage is checked by address, then by writing: after the copy's first entry
        // becomes 999 and a fourth is added, the source still reads 102, 104, 101.
        EXPECT_NE(copy->buttons.data(), source.buttons.data());
        copy->buttons[0] = 999;
        copy->buttons.push_back(PaneButtonClose);
        EXPECT_EQ(source.buttons, (std::vector<int32_t>{102, 104, 101}));
    }
    frame->Destroy();
}

TEST(PaneInfo, AnEmptyCaptionLeavesTheTargetsCaption)
{
    PaneInfo read; // as a layout string's entry gives it: no caption
    read.name = "Markers";
    read.direction = PaneDirectionRight;
    PaneInfo managed;
    managed.caption = "Markers and chapters";
    // Assignment overwrites direction and name but skips the empty caption, so the title the
    // target already had survives.
    managed = read;
    EXPECT_EQ(managed.caption, "Markers and chapters");
    EXPECT_EQ(managed.direction, PaneDirectionRight);
    EXPECT_EQ(managed.name, "Markers");

    // Copy construction has no earlier caption to keep, so the result is empty.
    PaneInfo fresh(read);
    EXPECT_TRUE(fresh.caption.empty());
    PaneInfo self = MakeFull(nullptr);
    // Self-assignment must leave the contents whole; going through *& avoids the compiler warning
    // for a plain self = self.
    self = *&self;
    EXPECT_EQ(self.caption, "Markers and chapters");
}

TEST(PaneDock, DefaultsAndCopies)
{
    PaneDock dock;
    EXPECT_TRUE(dock.resizable);
    EXPECT_FALSE(dock.toolbar);
    EXPECT_FALSE(dock.fixed);
    EXPECT_EQ(dock.size, 0);
    PaneInfo a, b;
    dock.panes = {&a, &b};
    dock.direction = PaneDirectionTop;
    EXPECT_TRUE(dock.IsHorizontal());
    PaneDock copy = dock;
    ASSERT_EQ(copy.panes.size(), 2u);
    EXPECT_EQ(copy.panes[0], &a); // the same panes, not copies of them
    EXPECT_EQ(copy.panes[1], &b);
    // Directions 1 and 3 are horizontal; 2, 4 and 5 are vertical, so 5 gets no third answer.
    for (int direction : {1, 2, 3, 4, 5}) {
        copy.direction = direction;
        EXPECT_EQ(copy.IsHorizontal(), direction == 1 || direction == 3) << direction;
        EXPECT_EQ(copy.IsVertical(), !copy.IsHorizontal());
    }
}

} // namespace
