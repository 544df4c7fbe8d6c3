// TreeView over data nodes shown through a HierarchicalDataTemplate whose "ItemsSource" binds
// each node's children: the item map finds rows of every level and forgets a removed row's whole
// subtree; the tree's single selection; the drag threshold through a scripted drag loop; a row of
// 10,000 children measures only the rows in view and still walks, selects and shows the last.
#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Bindings/Binding.h"
#include "UI/Controls/Lists/TreeView.h"
#include "UI/Controls/Lists/TreeViewItem.h"
#include "UI/Controls/Templates/DataTemplate.h"
#include "UI/Visuals/Input/DragDrop.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/VirtualizingStackPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/wx.h>

using N::Property;
using N::Ref;

namespace {

Ref<Property> Number(double value) { return Ref<Property>(new Property(value)); }

// A data node with a "Name" and its "Children".
Ref<N::Element> Node(const char* name, std::initializer_list<N::Element*> children = {})
{
    Ref<N::Element> node(new N::Element(UString("Node")));
    node->SetValue(UString("Name"), Ref<Property>(new Property(name)).get());
    Ref<N::Collection> list(new N::Collection);
    for (N::Element* child : children)
        list->Add(child);
    node->SetValue(UString("Children"), list.get());
    return node;
}

N::Collection* ChildrenOf(N::Element* node) { return static_cast<N::Collection*>(node->GetValue(UString("Children"))); }

int g_runs = 0;
wxDragResult CountRun(wxDataObject&, wxWindow*, int)
{
    ++g_runs;
    return wxDragNone;
}

struct TreeFixture : testing::Test {
    void SetUp() override
    {
        g_runs = 0;
        GetDragDropHooks().RunDrag = &CountRun;
        leaf = Node("leaf");
        inner = Node("inner", { leaf.get() });
        first = Node("first", { inner.get() });
        second = Node("second");
        top.Reset(new N::Collection);
        top->Add(first.get());
        top->Add(second.get());

        Ref<HierarchicalDataTemplate> rows(new HierarchicalDataTemplate);
        Ref<Border> box(new Border);
        box->SetValue(UString("Width"), Number(60).get());
        box->SetValue(UString("Height"), Number(20).get());
        rows->SetValue(UString("VisualTree"), box.get());
        Ref<Binding> children(new Binding(Ref<Property>(new Property(UString("Children"))).get()));
        rows->SetValue(UString("ItemsSource"), children.get());

        tree.Reset(new TreeView);
        tree->SetValue(UString("ItemTemplate"), rows.get());
        tree->SetValue(UString("ItemsSource"), top.get());
        tree->SetValue(UString("Width"), Number(300).get());
        tree->SetValue(UString("Height"), Number(400).get());
        Layout();
    }
    void TearDown() override
    {
        GetDragDropHooks().RunDrag = nullptr;
        Mouse::Capture(nullptr, CaptureMode::None());
    }
    void Layout() { FrameworkElement::UpdateLayout(tree.get(), nullptr, wxRect(0, 0, 300, 400), false); }
    TreeViewItem* Row(N::Element* node) const { return dynamic_cast<TreeViewItem*>(tree->ContainerFromItem(node)); }
    void Expand(N::Element* node)
    {
        Row(node)->SetValue(UString("IsExpanded"), N::GetTrue());
        Layout();
    }
    std::string Selection() const
    {
        std::string out;
        N::Collection* selection = tree->GetSelection();
        for (size_t i = 0; i < selection->GetCount(); ++i) {
            auto* row = static_cast<N::Element*>(selection->Item(i));
            out += (out.empty() ? "" : " ")
                + std::string(Property::ToString(static_cast<N::Element*>(ItemsControl::ItemFromContainer(row))->GetValue(UString("Name"))).c_str());
        }
        return out;
    }
    void Press(N::Element* node)
    {
        const HRect bounds = Row(node)->GetRootBounds();
        pressX = bounds.x + 40, pressY = bounds.y + 10;
        Mouse::SetPosition(pressX, pressY);
        Row(node)->RaiseEvent(new MouseEventArgs(&Mouse::MouseDownEvent, 1));
    }
    void MoveBy(N::Element* node, double dx, double dy)
    {
        Mouse::SetPosition(pressX + dx, pressY + dy);
        Row(node)->RaiseEvent(new MouseEventArgs(&Mouse::MouseMoveEvent, 0));
    }
    void Release(N::Element* node) { Row(node)->RaiseEvent(new MouseEventArgs(&Mouse::MouseUpEvent, 0)); }

    Ref<N::Element> leaf, inner, first, second;
    Ref<N::Collection> top;
    Ref<TreeView> tree;
    double pressX = 0, pressY = 0;
};

} // namespace

TEST_F(TreeFixture, TheMapFindsRowsOfNestedLevelsMadeThroughTheHierarchicalTemplate)
{
    ASSERT_TRUE(Row(first.get()));
    EXPECT_EQ(Row(inner.get()), nullptr); // not made before its parent row expands
    Expand(first.get());
    ASSERT_TRUE(Row(inner.get()));
    Expand(inner.get());
    TreeViewItem* row = Row(leaf.get());
    ASSERT_TRUE(row);
    EXPECT_EQ(ItemsControl::ItemFromContainer(row), leaf.get());
    EXPECT_EQ(row->GetTreeView(), tree.get());
    EXPECT_EQ(tree->GetMappedCount(), 4u);
    // The template and the children binding passed down every level.
    EXPECT_TRUE(Property::ToBool(Row(inner.get())->GetValue(UString("HasItems"))));
    EXPECT_FALSE(Property::ToBool(row->GetValue(UString("HasItems"))));
}

TEST_F(TreeFixture, RemovingAParentRowForgetsItsWholeSubtree)
{
    Expand(first.get());
    Expand(inner.get());
    ASSERT_TRUE(Row(leaf.get()));
    top->Remove(first.get());
    EXPECT_EQ(tree->ContainerFromItem(leaf.get()), nullptr);
    EXPECT_EQ(tree->ContainerFromItem(inner.get()), nullptr);
    EXPECT_EQ(tree->ContainerFromItem(first.get()), nullptr);
    EXPECT_TRUE(tree->ContainerFromItem(second.get()));
    EXPECT_EQ(tree->GetMappedCount(), 1u);
    // A reset of a nested level forgets that level too.
    Ref<N::Element> more = Node("more", { Node("deep").get() });
    top->Add(more.get());
    Layout();
    Expand(more.get());
    N::Element* deep = static_cast<N::Element*>(ChildrenOf(more.get())->Item(0));
    ASSERT_TRUE(Row(deep));
    ChildrenOf(more.get())->Clear();
    EXPECT_EQ(tree->ContainerFromItem(deep), nullptr);
}

TEST_F(TreeFixture, TheSelectionHoldsOneRowAndSelectingItAgainChangesNothing)
{
    TreeViewItem* a = Row(first.get());
    TreeViewItem* b = Row(second.get());
    EXPECT_TRUE(tree->SelectItem(a));
    EXPECT_TRUE(tree->SelectItem(b));
    EXPECT_EQ(Selection(), "second");
    EXPECT_FALSE(tree->IsItemSelected(a));
    EXPECT_TRUE(tree->IsItemSelected(b));
    EXPECT_EQ(tree->GetValue(UString("SelectedItems")), tree->GetSelection());
    EXPECT_FALSE(tree->SelectItem(b));
    EXPECT_EQ(Selection(), "second");
    // "IsSelected" set in code selects through the tree; set False it leaves the selection.
    a->SetValue(UString("IsSelected"), N::GetTrue());
    EXPECT_EQ(Selection(), "first");
    EXPECT_FALSE(tree->IsItemSelected(b));
    a->SetValue(UString("IsSelected"), N::GetFalse());
    EXPECT_EQ(Selection(), "");
    tree->SelectItem(b);
    tree->ClearSelection();
    EXPECT_EQ(Selection(), "");
    EXPECT_FALSE(tree->IsItemSelected(b));
}

TEST_F(TreeFixture, ADragStartsOnceThePointerMovesFurtherThan20AcrossOr15Down)
{
    tree->SetValue(UString("CanDragItems"), N::GetTrue());
    const struct {
        double dx, dy;
        bool starts;
    } cases[] = {
        { 20, 15, false }, { -20, -15, false }, { 20.5, 0, true }, { 0, 15.5, true },
    };
    for (const auto& c : cases) {
        g_runs = 0;
        tree->ClearSelection();
        Press(second.get());
        EXPECT_TRUE(tree->IsDragArmed());
        MoveBy(second.get(), c.dx, c.dy);
        EXPECT_EQ(g_runs, c.starts ? 1 : 0) << c.dx << "," << c.dy;
        // The dragged row is selected first.
        EXPECT_EQ(Selection(), c.starts ? "second" : "") << c.dx << "," << c.dy;
        Release(second.get());
        EXPECT_FALSE(tree->IsDragArmed());
    }
    // Reordering arms a drag the same way; with both properties False nothing is armed.
    tree->SetValue(UString("CanDragItems"), N::GetFalse());
    tree->SetValue(UString("CanReorderItems"), N::GetTrue());
    Press(second.get());
    EXPECT_TRUE(tree->IsDragArmed());
    Release(second.get());
    tree->SetValue(UString("CanReorderItems"), N::GetFalse());
    g_runs = 0;
    Press(second.get());
    EXPECT_FALSE(tree->IsDragArmed());
    MoveBy(second.get(), 40, 40);
    EXPECT_EQ(g_runs, 0);
}

TEST_F(TreeFixture, DragOverWithShiftMovesWhenTheTreeAllowsDrops)
{
    const struct {
        bool allowDrop;
        bool shift;
        int effect;
    } cases[] = {
        { true, true, DragDropEffects::kMove },
        { true, false, DragDropEffects::kCopy },
        { false, true, DragDropEffects::kCopy },
    };
    for (const auto& c : cases) {
        tree->SetValue(UString("AllowDrop"), N::GetBoolean(c.allowDrop));
        Keyboard::SetModifiers(c.shift ? Keyboard::kShift : 0);
        Ref<DragEventArgs> over(new DragEventArgs(&DragDrop::DragOverEvent, nullptr));
        over->SetEffects(DragDropEffects::kCopy);
        over->AddRef();
        tree->RaiseEvent(over.get());
        EXPECT_EQ(over->GetEffects(), c.effect) << c.allowDrop << c.shift;
    }
    Keyboard::SetModifiers(0);
}

// One top row holding 10,000 leaves in a view 400 high.
TEST_F(TreeFixture, AnExpandedRowOfTenThousandMeasuresAScreenfulAndStillReachesItsLastChild)
{
    constexpr size_t kCount = 10000;
    std::vector<Ref<N::Element>> leaves;
    std::vector<N::Element*> raw;
    for (size_t i = 0; i < kCount; ++i) {
        leaves.push_back(Node(("take " + std::to_string(i)).c_str()));
        raw.push_back(leaves.back().get());
    }
    Ref<N::Element> takes = Node("takes");
    for (N::Element* node : raw)
        ChildrenOf(takes.get())->Add(node);
    top->Clear();
    top->Add(takes.get());
    // A new tree over the new top level (the kept collection would keep the old rows).
    Ref<HierarchicalDataTemplate> rows = Ref<HierarchicalDataTemplate>::Share(
        static_cast<HierarchicalDataTemplate*>(tree->GetValue(UString("ItemTemplate"))));
    tree.Reset(new TreeView);
    tree->SetValue(UString("ItemTemplate"), rows.get());
    tree->SetValue(UString("ItemsSource"), top.get());
    tree->SetValue(UString("Width"), Number(300).get());
    tree->SetValue(UString("Height"), Number(400).get());
    wxBitmap bitmap(300, 400, 24);
    wxMemoryDC dc(bitmap);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    const wxRect frame(0, 0, 300, 400);
    auto show = [&] {
        FrameworkElement::UpdateLayout(tree.get(), gc.get(), frame, true);
        FrameworkElement::RenderRoot(tree.get(), gc.get(), frame);
        FrameworkElement::UpdateLayout(tree.get(), gc.get(), frame, true);
    };
    show();
    Row(takes.get())->SetValue(UString("IsExpanded"), N::GetTrue());
    show();

    auto* panel = dynamic_cast<VirtualizingStackPanel*>(Row(takes.get())->GetItemsPanel());
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->GetChildren()->GetCount(), kCount);
    const double rowHeight = Row(raw.front())->GetRenderSize().height;
    ASSERT_GT(rowHeight, 10);
    // The rows that fit the view are measured, with a margin of a few rows: not many more.
    const size_t inView = size_t(400 / rowHeight);
    const size_t realised = panel->GetRealisedCount();
    EXPECT_GE(realised, inView);
    EXPECT_LE(realised, 3 * inView);
    // Every row has its container and its place in the extent.
    TreeViewItem* last = Row(raw.back());
    TreeViewItem* beforeLast = Row(raw[kCount - 2]);
    ASSERT_TRUE(last && beforeLast);
    EXPECT_FALSE(VirtualizingStackPanel::IsRealised(last));
    EXPECT_DOUBLE_EQ(last->GetOffsetY(), rowHeight * (kCount - 1));

    // Down from the row before the last focuses and selects the last; Down there finds nothing.
    Keyboard::Focus(beforeLast);
    ASSERT_EQ(Keyboard::GetFocusedElement(), beforeLast);
    Keyboard::ProcessKeyEvent(new KeyEventArgs(&Keyboard::KeyDownEvent, WXK_DOWN));
    EXPECT_EQ(Keyboard::GetFocusedElement(), last);
    EXPECT_EQ(Selection(), "take 9999");
    Keyboard::ProcessKeyEvent(new KeyEventArgs(&Keyboard::KeyDownEvent, WXK_DOWN));
    EXPECT_EQ(Keyboard::GetFocusedElement(), last);
    // Up walks back.
    Keyboard::ProcessKeyEvent(new KeyEventArgs(&Keyboard::KeyDownEvent, WXK_UP));
    EXPECT_EQ(Keyboard::GetFocusedElement(), beforeLast);
    EXPECT_EQ(Selection(), "take 9998");

    // Brought into view, the last row is measured and drawn at the bottom of the view.
    last->BringIntoView(*HRect::GetEmpty());
    show();
    EXPECT_TRUE(VirtualizingStackPanel::IsRealised(last));
    const HRect bounds = last->GetRootBounds();
    EXPECT_GE(bounds.y, 0);
    EXPECT_LE(bounds.y + bounds.height, 400.5);
    EXPECT_LE(panel->GetRealisedCount(), realised + 3 * inView);

    // Scrolled to the middle and only drawn, without a layout between, the rows drawn are
    // measured by the drawing.
    TreeViewItem* middle = Row(raw[kCount / 2]);
    ASSERT_TRUE(middle);
    EXPECT_FALSE(VirtualizingStackPanel::IsRealised(middle));
    middle->BringIntoView(*HRect::GetEmpty());
    FrameworkElement::RenderRoot(tree.get(), gc.get(), frame);
    EXPECT_TRUE(VirtualizingStackPanel::IsRealised(middle));
    EXPECT_FALSE(VirtualizingStackPanel::IsRealised(Row(raw[kCount / 2 + 3 * inView])));
    Keyboard::Focus(nullptr);
}
