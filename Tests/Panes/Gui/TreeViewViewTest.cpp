// A TreeView in a real CoreView window, driven by the pointer through wxUIActionSimulator: a
// press on a row's header selects on a release over the row only; a press on the expander expands
// at once and the child rows appear, indented by the expander column; one event per change; the
// expander shows once a row gains its first child and keeps its space while hidden. Pixels of the
// view's tree show the right- and down-pointing glyphs.
#include "Panes/CoreView.h"
#include "ViewTestSupport.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Lists/TreeView.h"
#include "UI/Controls/Lists/TreeViewItem.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

using N::Property;
using N::Ref;

namespace {

void Pump(int ms) { PumpUntil([] { return false; }, ms); }

Ref<TreeViewItem> Row(const char* header)
{
    Ref<TreeViewItem> row(new TreeViewItem);
    row->SetValue(UString("Header"), Ref<Property>(new Property(header)).get());
    return row;
}

N::Collection* ItemsOf(TreeViewItem* row) { return static_cast<N::Collection*>(row->GetValue(UString("Items"))); }

class RecordingTree : public TreeView {
public:
    void OnExpansion(N::Element*, RoutedEventArgs* args)
    {
        auto* row = dynamic_cast<TreeViewItem*>(args->GetSource());
        events.push_back(std::string(args->GetRoutedEvent()->GetName().c_str()) + " "
            + (row ? Property::ToString(row->GetValue(UString("Header"))).c_str() : "?"));
    }
    std::vector<std::string> events;
};

struct TreeViewWindow : testing::Test {
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Tree", wxPoint(300, 200), wxSize(320, 260));
        view = new CoreView(frame);
        tree.Reset(new RecordingTree);
        tree->SetValue(UString("Background"), Ref<Property>(new Property("#FF202020")).get());
        tree->AddHandler(&TreeViewItem::ItemExpandedEvent, ToRoutedEventHandler(&RecordingTree::OnExpansion));
        tree->AddHandler(&TreeViewItem::ItemCollapsedEvent, ToRoutedEventHandler(&RecordingTree::OnExpansion));
        parent = Row("Parent");
        child = Row("Child");
        ItemsOf(parent.get())->Add(child.get());
        lone = Row("Lone");
        Ref<N::Collection> top(new N::Collection);
        top->Add(parent.get());
        top->Add(lone.get());
        tree->SetValue(UString("ItemsSource"), top.get());
        view->SetContent(tree.get());
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return lone->GetRenderSize().height > 0 && !view->IsRepaintPending(); }));
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        Pump(50);
    }
    wxPoint Screen(const UIElement* element, double dx, double dy) const
    {
        const HRect bounds = element->GetRootBounds();
        return view->ClientToScreen(wxPoint(int(bounds.x + dx), int(bounds.y + dy)));
    }
    UIElement* Part(TreeViewItem* row, const char* name) const
    {
        return dynamic_cast<UIElement*>(row->GetTemplateChild(UString(name)));
    }
    void MoveTo(const wxPoint& at)
    {
        simulator.MouseMove(at);
        Pump(80);
    }
    bool Selected(const TreeViewItem* row) const { return Property::ToBool(row->GetValue(UString("IsSelected"))); }
    bool Hidden(const UIElement* element) const { return !element->IsVisible() && !element->IsCollapsed(); }

    wxUIActionSimulator simulator;
    wxFrame* frame = nullptr;
    CoreView* view = nullptr;
    Ref<RecordingTree> tree;
    Ref<TreeViewItem> parent, child, lone;
};

} // namespace

TEST_F(TreeViewWindow, AHeaderPressSelectsOnAReleaseOverTheRowOnly)
{
    UIElement* header = Part(lone.get(), "HeaderContentPresenter");
    ASSERT_TRUE(header);
    MoveTo(Screen(header, 10, 8));
    simulator.MouseDown();
    ASSERT_TRUE(PumpUntil([&] { return Property::ToBool(lone->GetValue(UString("IsPressed"))); }));
    MoveTo(view->ClientToScreen(wxPoint(300, 240)));
    simulator.MouseUp();
    Pump(200);
    EXPECT_FALSE(Selected(lone.get()));
    EXPECT_EQ(tree->GetSelection()->GetCount(), 0u);

    MoveTo(Screen(header, 10, 8));
    simulator.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return Selected(lone.get()); }));
    ASSERT_EQ(tree->GetSelection()->GetCount(), 1u);
    EXPECT_EQ(tree->GetSelection()->Item(0), lone.get());
}

TEST_F(TreeViewWindow, TheExpanderExpandsOnThePressAndTheChildRowsAppearIndented)
{
    UIElement* expander = Part(parent.get(), "Expander");
    ASSERT_TRUE(expander);
    EXPECT_TRUE(expander->IsVisible());
    // Collapsed: the right-pointing glyph's upper edge is lit, the down-pointing one's left end
    // is not drawn.
    wxImage before = DrawTree(tree.get(), wxSize(320, 260));
    const HRect box = expander->GetRootBounds();
    const int x = int(box.x), y = int(box.y);
    EXPECT_GT(PixelAt(before, x + 6, y + 4).Red(), 0x80);
    EXPECT_LT(PixelAt(before, x + 3, y + 7).Red(), 0x80);

    MoveTo(Screen(expander, 7, 6));
    simulator.MouseDown();
    ASSERT_TRUE(PumpUntil([&] { return parent->IsExpanded(); }, 1500));
    simulator.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return child->GetRenderSize().height > 0 && !view->IsRepaintPending(); }));
    EXPECT_EQ(tree->events, std::vector<std::string>({ "ItemExpanded Parent" }));
    wxImage after = DrawTree(tree.get(), wxSize(320, 260));
    EXPECT_LT(PixelAt(after, x + 6, y + 4).Red(), 0x80);
    EXPECT_GT(PixelAt(after, x + 3, y + 7).Red(), 0x80);
    // The child row starts where its parent's header does: one expander column in.
    const double indent = child->GetRootBounds().x - parent->GetRootBounds().x;
    EXPECT_EQ(indent, Part(parent.get(), "HeaderContentPresenter")->GetRootBounds().x - parent->GetRootBounds().x);
    EXPECT_GE(indent, 12);

    MoveTo(Screen(expander, 7, 6));
    simulator.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return !parent->IsExpanded(); }, 1500));
    Pump(100);
    EXPECT_EQ(tree->events, std::vector<std::string>({ "ItemExpanded Parent", "ItemCollapsed Parent" }));
}

TEST_F(TreeViewWindow, TheExpanderShowsOnceARowGainsItsFirstChildAndKeepsItsSpaceWhileHidden)
{
    UIElement* expander = Part(lone.get(), "Expander");
    ASSERT_TRUE(expander);
    EXPECT_TRUE(Hidden(expander));
    EXPECT_GT(expander->GetRenderSize().width, 0);
    EXPECT_EQ(Part(lone.get(), "HeaderContentPresenter")->GetRootBounds().x,
        Part(parent.get(), "HeaderContentPresenter")->GetRootBounds().x);
    Ref<TreeViewItem> late = Row("Late");
    ItemsOf(lone.get())->Add(late.get());
    ASSERT_TRUE(PumpUntil([&] { return expander->IsVisible() && !view->IsRepaintPending(); }));
    EXPECT_TRUE(Property::ToBool(lone->GetValue(UString("HasItems"))));
}
