// A DataGrid with two of its five columns frozen, in a real CoreView window: scrolling sideways
// moves only the other three columns, scrolling down moves both halves of every row together, a
// click on either half selects the row and highlights both halves, and a row added after the
// first layout keeps its first two cells under the frozen headers.
#include "Panes/CoreView.h"
#include "ViewTestSupport.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Xml/XmlElementParser.h"
#include "UI/Controls/DataGrid/DataGrid.h"
#include "UI/Controls/DataGrid/DataGridCellsPresenter.h"
#include "UI/Controls/DataGrid/DataGridRow.h"
#include "UI/Controls/DataGrid/DataGridRowsPresenter.h"
#include "UI/Controls/Presenters/ScrollViewer.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <string>

using N::Property;
using N::Ref;

namespace {

void Pump(int ms) { PumpUntil([] { return false; }, ms); }

const char kMarkup[] = R"(<DataGrid FrozenColumnCount="2" GridLinesVisibility="None">
  <DataGrid.Columns>
    <DataGridTextColumn Header="C0" Width="90"><DataGridTextColumn.Binding><Binding Path="c0"/></DataGridTextColumn.Binding></DataGridTextColumn>
    <DataGridTextColumn Header="C1" Width="90"><DataGridTextColumn.Binding><Binding Path="c1"/></DataGridTextColumn.Binding></DataGridTextColumn>
    <DataGridTextColumn Header="C2" Width="150"><DataGridTextColumn.Binding><Binding Path="c2"/></DataGridTextColumn.Binding></DataGridTextColumn>
    <DataGridTextColumn Header="C3" Width="150"><DataGridTextColumn.Binding><Binding Path="c3"/></DataGridTextColumn.Binding></DataGridTextColumn>
    <DataGridTextColumn Header="C4" Width="150"><DataGridTextColumn.Binding><Binding Path="c4"/></DataGridTextColumn.Binding></DataGridTextColumn>
  </DataGrid.Columns>
</DataGrid>)";

Ref<N::Element> MakeItem(int row)
{
    Ref<N::Element> item(new N::Element(N::GetElementType()));
    for (int column = 0; column < 5; ++column) {
        const std::string text = "r" + std::to_string(row) + "c" + std::to_string(column);
        item->SetValue(UString(("c" + std::to_string(column)).c_str()), Ref<Property>(new Property(text.c_str())).get());
    }
    return item;
}

struct DataGridView : testing::Test {
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "DataGrid", wxPoint(400, 300), wxSize(420, 260));
        view = new CoreView(frame);
        XmlElementParser parser;
        ASSERT_TRUE(parser.ParseBuffer("grid.xml", sizeof(kMarkup) - 1, kMarkup));
        grid = Ref<DataGrid>::Share(dynamic_cast<DataGrid*>(parser.GetRoot()));
        ASSERT_TRUE(grid);
        items.Reset(new N::Collection);
        for (int i = 0; i < 20; ++i)
            items->Add(MakeItem(i).get());
        grid->SetValue(UString("ItemsSource"), items.get());
        view->SetContent(grid.get());
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return Row(19) && Row(19)->GetRenderSize().height > 0 && !view->IsRepaintPending(); }));
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        Pump(50);
    }
    DataGridRow* Row(size_t i) const
    {
        Panel* panel = grid->GetItemsPanel();
        N::Collection* children = panel ? panel->GetChildren() : nullptr;
        return children && i < children->GetCount() ? dynamic_cast<DataGridRow*>(children->Item(i)) : nullptr;
    }
    // The cell of the column in the row (its element, wherever it is shown).
    UIElement* Cell(size_t row, size_t column) const
    {
        DataGridCellsPresenter* cells = Row(row)->GetCellsPresenter();
        return dynamic_cast<UIElement*>(cells->GetChildren()->Item(column));
    }
    ScrollViewer* Viewer() const
    {
        return dynamic_cast<ScrollViewer*>(grid->GetTwinRowsPanel()->FindAncestor(GetScrollViewerType()));
    }
    HRect Bounds(UIElement* element) const { return element->GetRootBounds(); }
    void Scroll(const char* name, double offset)
    {
        Viewer()->SetValue(UString(name), Ref<Property>(new Property(offset)).get());
        view->Refresh();
        Pump(100);
        ASSERT_TRUE(PumpUntil([&] { return !view->IsRepaintPending(); }));
    }
    wxPoint CentreOf(UIElement* element) const
    {
        const HRect bounds = Bounds(element);
        return wxPoint(int(bounds.x + bounds.width / 2), int(bounds.y + bounds.height / 2));
    }
    void Click(UIElement* element)
    {
        simulator.MouseMove(view->ClientToScreen(CentreOf(element)));
        Pump(60);
        simulator.MouseClick();
        Pump(200);
    }
    bool Selected(DataGridRow* row) const { return Property::ToBool(row->GetValue(UString("IsSelected"))); }

    wxUIActionSimulator simulator;
    wxFrame* frame = nullptr;
    CoreView* view = nullptr;
    Ref<DataGrid> grid;
    Ref<N::Collection> items;
};

} // namespace

TEST_F(DataGridView, TheTreeSplitsTheFirstTwoColumnsOffIntoTwinRows)
{
    ASSERT_EQ(grid->GetFrozenCount(), 2u);
    DataGridRow* row = Row(3);
    ASSERT_TRUE(row->GetFrozenTwin());
    EXPECT_EQ(Cell(3, 0)->GetVisualParent(), row->GetCellsPresenter());
    EXPECT_EQ(Cell(3, 2)->GetVisualParent(), row->GetFrozenTwin()->GetCellsPresenter());
    EXPECT_EQ(Bounds(row).height, Bounds(row->GetFrozenTwin()).height);
    EXPECT_EQ(Bounds(row).y, Bounds(row->GetFrozenTwin()).y);
    // The scrolling half starts where the frozen one ends.
    EXPECT_NEAR(Bounds(Cell(3, 2)).x, Bounds(Cell(3, 1)).x + 91, 0.5);
}

TEST_F(DataGridView, ScrollingSidewaysMovesOnlyTheOtherColumnsAndTheirHeaders)
{
    const HRect frozen0 = Bounds(Cell(0, 0)), frozen1 = Bounds(Cell(0, 1)), scrolled = Bounds(Cell(0, 3));
    const wxImage before = DrawTree(grid.get(), view->GetClientSize());
    Scroll("HorizontalOffset", 100);
    EXPECT_EQ(Property::ToDouble(Viewer()->GetValue(UString("HorizontalOffset"))), 100);
    EXPECT_EQ(Bounds(Cell(0, 0)).x, frozen0.x);
    EXPECT_EQ(Bounds(Cell(0, 1)).x, frozen1.x);
    EXPECT_NEAR(Bounds(Cell(0, 3)).x, scrolled.x - 100, 0.5);
    // The pixels of the frozen columns stay; those right of them change.
    const wxImage after = DrawTree(grid.get(), view->GetClientSize());
    const int frozenRight = int(frozen1.x + frozen1.width) - 2;
    const int headerBottom = int(Bounds(Row(0)).y);
    int changedFrozen = 0, changedScrolled = 0, changedHeaders = 0;
    for (int y = 0; y < after.GetHeight(); ++y)
        for (int x = 0; x < after.GetWidth(); ++x) {
            const bool same = PixelAt(before, x, y) == PixelAt(after, x, y);
            if (x < frozenRight)
                changedFrozen += same ? 0 : 1;
            else if (!same)
                ++(y < headerBottom ? changedHeaders : changedScrolled);
        }
    EXPECT_EQ(changedFrozen, 0);
    EXPECT_GT(changedScrolled, 100);
    // The header row scrolls with the rows.
    EXPECT_GT(changedHeaders, 10);
}

TEST_F(DataGridView, ScrollingDownMovesBothHalvesTogether)
{
    const HRect frozen = Bounds(Cell(5, 0)), scrolled = Bounds(Cell(5, 2));
    Scroll("VerticalOffset", 40);
    EXPECT_NEAR(Bounds(Cell(5, 0)).y, frozen.y - 40, 0.5);
    EXPECT_NEAR(Bounds(Cell(5, 2)).y, scrolled.y - 40, 0.5);
    EXPECT_EQ(Bounds(Cell(5, 0)).y, Bounds(Cell(5, 2)).y);
}

TEST_F(DataGridView, AClickOnEitherHalfSelectsTheRowAndHighlightsBothHalves)
{
    Click(Cell(2, 0));
    EXPECT_TRUE(Selected(Row(2)));
    EXPECT_TRUE(Selected(Row(2)->GetFrozenTwin()));
    EXPECT_EQ(Property::ToInt(grid->GetValue(UString("SelectedIndex"))), 2);
    Click(Cell(4, 3));
    EXPECT_EQ(Property::ToInt(grid->GetValue(UString("SelectedIndex"))), 4);
    EXPECT_TRUE(Selected(Row(4)));
    EXPECT_TRUE(Selected(Row(4)->GetFrozenTwin()));
    EXPECT_FALSE(Selected(Row(2)));
    EXPECT_FALSE(Selected(Row(2)->GetFrozenTwin()));
    // Both halves draw the selected background.
    const wxImage image = DrawTree(grid.get(), view->GetClientSize());
    const HRect left = Bounds(Row(4)), right = Bounds(Row(4)->GetFrozenTwin());
    const wxColour selected = PixelAt(image, int(left.x) + 3, int(left.y) + 2);
    EXPECT_NE(selected, *wxWHITE);
    const int visibleRight = std::min(int(right.x + right.width), image.GetWidth());
    EXPECT_GT(visibleRight, int(right.x) + 10);
    EXPECT_EQ(PixelAt(image, visibleRight - 3, int(right.y) + 2), selected);
    EXPECT_EQ(PixelAt(image, int(left.x) + 3, int(Bounds(Row(6)).y) + 2), *wxWHITE);
}

TEST_F(DataGridView, ARowAddedLaterKeepsItsFirstCellsUnderTheFrozenHeaders)
{
    items->Insert(MakeItem(99).get(), 1);
    view->Refresh();
    ASSERT_TRUE(PumpUntil([&] { return Row(1) && Row(1)->GetFrozenTwin() && Row(1)->GetFrozenTwin()->GetRenderSize().height > 0 && !view->IsRepaintPending(); }));
    EXPECT_EQ(Cell(1, 0)->GetVisualParent(), Row(1)->GetCellsPresenter());
    EXPECT_EQ(Cell(1, 2)->GetVisualParent(), Row(1)->GetFrozenTwin()->GetCellsPresenter());
    EXPECT_EQ(Bounds(Cell(1, 0)).x, Bounds(Cell(0, 0)).x);
    EXPECT_EQ(Bounds(Cell(1, 2)).x, Bounds(Cell(0, 2)).x);
    EXPECT_EQ(Bounds(Row(1)).y, Bounds(Row(1)->GetFrozenTwin()).y);
    EXPECT_EQ(Bounds(Row(2)).y, Bounds(Row(2)->GetFrozenTwin()).y);
    // Removing a row takes its twin out too.
    items->Remove(nullptr, 1);
    view->Refresh();
    ASSERT_TRUE(PumpUntil([&] { return !view->IsRepaintPending(); }));
    EXPECT_EQ(grid->GetTwinRowsPanel()->GetChildren()->GetCount(), 20u);
    EXPECT_EQ(Bounds(Row(1)).y, Bounds(Row(1)->GetFrozenTwin()).y);
}

TEST_F(DataGridView, AShiftClickOnTheScrollingHalfExtendsTheRangeFromTheRowClickedBefore)
{
    grid->SetValue(UString("SelectionMode"), SelectionMode::GetType()->Find("Extended"));
    Click(Cell(4, 2));
    simulator.KeyDown(WXK_SHIFT);
    Pump(60);
    Click(Cell(6, 2));
    simulator.KeyUp(WXK_SHIFT);
    Pump(60);
    for (size_t i = 2; i < 9; ++i) {
        const bool inRange = i >= 4 && i <= 6;
        EXPECT_EQ(Selected(Row(i)), inRange) << i;
        EXPECT_EQ(Selected(Row(i)->GetFrozenTwin()), inRange) << i;
    }
    EXPECT_EQ(grid->GetSelectedItems()->GetCount(), 3u);
}
