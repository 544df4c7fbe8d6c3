// A scroll viewer over 50 coloured rows in a real CoreView window: dragging its bar's thumb with
// the pointer scrolls the content, setting "VerticalOffset" moves the thumb, and bringing a row
// into view scrolls it into the window.
#include "Panes/CoreView.h"
#include "ViewTestSupport.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Bindings/BindingExpression.h"
#include "UI/Controls/Presenters/ScrollViewer.h"
#include "UI/Controls/Range/ScrollBar.h"
#include "UI/Controls/Range/Thumb.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/StackPanel.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <vector>

using N::Property;
using N::Ref;

namespace {

constexpr int kRows = 50;
constexpr double kRowHeight = 20;

wxColour RowColour(int row) { return wxColour(row * 5, 120, 200 - row * 2); }

double Number(const N::Element* element, const char* name)
{
    return Property::ToDouble(element->GetValue(UString(name)));
}

struct ScrollView : testing::Test {
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Scrolling", wxPoint(560, 380), wxSize(300, 200));
        view = new CoreView(frame);
        viewer.Reset(new ScrollViewer);
        Ref<StackPanel> panel(new StackPanel(nullptr));
        for (int i = 0; i < kRows; ++i) {
            Ref<Border> row(new Border);
            row->SetValue(UString("Height"), Ref<Property>(new Property(kRowHeight)).get());
            const wxColour c = RowColour(i);
            row->SetValue(UString("Background"),
                Ref<Property>(new Property(wxString::Format("#%02X%02X%02X", c.Red(), c.Green(), c.Blue()).utf8_str().data()))
                    .get());
            panel->GetChildren(true)->Add(row.get());
            rows.push_back(row);
        }
        viewer->SetValue(UString("Content"), panel.get());
        view->SetContent(viewer.get());
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] {
            return viewer->GetVerticalBar() && viewer->GetVerticalBar()->GetThumb() && !view->IsRepaintPending()
                && Number(viewer.get(), "ScrollableHeight") > 0;
        }));
    }
    void TearDown() override
    {
        frame->Destroy();
        PumpUntil([] { return false; }, 50);
        DataBindEngine::Destroy();
    }
    double Offset() const { return Number(viewer->GetPresenter(), "VerticalOffset"); }
    // The row drawn at the window point, or -1.
    int RowAt(int x, int y) const
    {
        const wxColour seen = PixelAt(DrawTree(viewer.get(), view->GetClientSize()), x, y);
        for (int i = 0; i < kRows; ++i)
            if (seen == RowColour(i))
                return i;
        return -1;
    }
    wxPoint ThumbCentre() const
    {
        Thumb* thumb = viewer->GetVerticalBar()->GetThumb();
        const HRect box = thumb->GetBoundsInAncestor(viewer.get());
        return wxPoint(int(box.x + box.width / 2), int(box.y + box.height / 2));
    }

    wxUIActionSimulator simulator;
    wxFrame* frame = nullptr;
    CoreView* view = nullptr;
    Ref<ScrollViewer> viewer;
    std::vector<Ref<Border>> rows;
};

} // namespace

TEST_F(ScrollView, DraggingTheThumbScrollsTheContent)
{
    EXPECT_EQ(Property::ToString(viewer->GetVerticalBar()->GetValue(UString("Visibility"))), UString("Visible"));
    EXPECT_EQ(RowAt(20, 10), 0);
    const wxPoint start = ThumbCentre();
    simulator.MouseMove(view->ClientToScreen(start));
    PumpUntil([] { return false; }, 200);
    simulator.MouseDown();
    ASSERT_TRUE(PumpUntil([&] { return viewer->GetVerticalBar()->GetThumb()->IsDragging(); }));
    for (int dy = 5; dy <= 30; dy += 5) {
        simulator.MouseMove(view->ClientToScreen(start + wxPoint(0, dy)));
        PumpUntil([] { return false; }, 30);
    }
    simulator.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return Offset() > 0 && !viewer->GetVerticalBar()->GetThumb()->IsDragging(); }));
    PumpUntil([] { return false; }, 100);
    // The thumb travels the free length of the bar for the whole scrollable height.
    ScrollBar* bar = viewer->GetVerticalBar();
    double length = bar->GetRenderSize().height, thumb = bar->GetThumbRect().height;
    const double expected = 30 * Number(viewer.get(), "ScrollableHeight") / (length - thumb);
    EXPECT_NEAR(Offset(), expected, 1);
    EXPECT_EQ(Number(viewer.get(), "VerticalOffset"), Offset());
    ASSERT_TRUE(PumpUntil([&] { return !view->IsRepaintPending(); }));
    EXPECT_EQ(RowAt(20, 10), int((Offset() + 10) / kRowHeight));
}

TEST_F(ScrollView, SettingTheOffsetMovesTheThumbAndBringIntoViewScrollsARowIn)
{
    ScrollBar* bar = viewer->GetVerticalBar();
    const double before = bar->GetThumb()->GetOffsetY();
    viewer->SetValue(UString("VerticalOffset"), Ref<Property>(new Property(400.0)).get());
    ASSERT_TRUE(PumpUntil([&] { return bar->GetThumb()->GetOffsetY() > before && !view->IsRepaintPending(); }));
    EXPECT_DOUBLE_EQ(bar->GetThumb()->GetOffsetY(), bar->GetThumbRect().y);
    EXPECT_EQ(RowAt(20, 10), 20);

    rows[45]->BringIntoView(HRect());
    const double bottom = 46 * kRowHeight - view->GetClientSize().y;
    EXPECT_DOUBLE_EQ(Offset(), bottom);
    ASSERT_TRUE(PumpUntil([&] { return !view->IsRepaintPending(); }));
    EXPECT_EQ(RowAt(20, view->GetClientSize().y - 5), 45);
}
