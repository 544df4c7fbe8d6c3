// Dragging out of and into list controls through a scripted drag loop: the drag loop hook plays
// a path of drag positions through a drop target over the test's root (laid out again after
// each step, as the window would between events) and records what the lists show meanwhile.
// Needs a display: the reordering drag pictures the dragged item in a memory bitmap.
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "UI/Controls/Items/SelectorItem.h"
#include "UI/Controls/Lists/ListViewBase.h"
#include "UI/Visuals/Input/DataObject.h"
#include "UI/Visuals/Input/DragDrop.h"
#include "UI/Visuals/Input/DropTargetImpl.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Canvas.h"
#include "UI/Visuals/Layout/Panel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using N::Property;
using N::Ref;

namespace {

QS_NAME(VisibilityName, "Visibility")

Ref<Property> Number(double value) { return Ref<Property>(new Property(value)); }

std::string Texts(const N::Collection* values)
{
    std::string out;
    for (size_t i = 0; values && i < values->GetCount(); ++i) {
        auto* element = dynamic_cast<N::Element*>(values->Item(i));
        const char* text = element ? (dynamic_cast<Border*>(element) ? "[gap]" : "[element]") : nullptr;
        out += (out.empty() ? "" : " ") + std::string(text ? text : Property::ToString(values->Item(i)).c_str());
    }
    return out;
}

// A list whose containers are SelectorItems 100 x 20, stacked from the top.
class TestList : public ListViewBase {
public:
    UIElement* GetContainerForItem() override
    {
        auto* item = new SelectorItem;
        item->SetValue(UString("Width"), Number(100).get());
        item->SetValue(UString("Height"), Number(20).get());
        return item;
    }
    void OnStarted(N::Element*, RoutedEventArgs* args)
    {
        auto* drag = static_cast<DragEventArgs*>(args);
        started = Ref<Property>::Share(drag->GetData() ? drag->GetData()->GetValue() : nullptr);
        startedIsSelection = started.get() == GetSelectedItems();
        startedTexts = Texts(dynamic_cast<N::Collection*>(started.get()));
    }
    // The source side of a move: what was dragged away leaves this list.
    void OnCompleting(N::Element*, RoutedEventArgs* args)
    {
        auto* drag = static_cast<DragEventArgs*>(args);
        completedEffect = drag->GetEffects();
        auto* dragged = dynamic_cast<N::Collection*>(started.get());
        if (drag->GetEffects() != DragDropEffects::kMove || !removeOnMove || !dragged)
            return;
        std::vector<Ref<Property>> values;
        for (size_t i = 0; i < dragged->GetCount(); ++i)
            values.push_back(Ref<Property>::Share(dragged->Item(i)));
        for (const Ref<Property>& value : values)
            GetItemsCollection()->Remove(value.get());
    }
    Ref<Property> started;
    bool startedIsSelection = false;
    std::string startedTexts;
    int completedEffect = -1;
    bool removeOnMove = false;
};

// One step of the scripted drag: a drag over a root point, the drag leaving, or the drop.
struct Step {
    enum Kind { kOver, kLeave, kDrop } kind;
    double x = 0, y = 0;
    std::function<void()> after; // runs once the step was handled and laid out
};

struct Script {
    Panel* root = nullptr;
    std::vector<Step> steps;
    int runs = 0;
};
Script g_script;

void Layout(FrameworkElement* root) { FrameworkElement::UpdateLayout(root, nullptr, wxRect(0, 0, 300, 200), false); }

wxDragResult PlayScript(wxDataObject&, wxWindow*, int)
{
    ++g_script.runs;
    DropTargetImpl target(nullptr, g_script.root);
    wxDragResult last = wxDragCopy, result = wxDragNone;
    for (Step& step : g_script.steps) {
        const auto x = wxCoord(step.x), y = wxCoord(step.y);
        if (step.kind == Step::kOver) {
            last = target.OnDragOver(x, y, last);
        } else if (step.kind == Step::kLeave) {
            target.OnLeave();
        } else if (target.OnDrop(x, y)) {
            result = target.OnData(x, y, last);
        }
        Layout(g_script.root);
        if (step.after)
            step.after();
    }
    return result;
}

struct ListDrag : testing::Test {
    void SetUp() override
    {
        Keyboard::SetModifiers(0);
        GetDragDropHooks().RunDrag = &PlayScript;
        root.Reset(new Canvas);
        left = AddList(0, { "a", "b", "c", "d", "e" });
        right = AddList(150, { "x", "y", "z" });
        g_script = Script();
        g_script.root = root.get();
        Layout(root.get());
    }
    void TearDown() override
    {
        GetDragDropHooks().RunDrag = nullptr;
        g_script = Script();
        Mouse::Capture(nullptr, CaptureMode::None());
        Keyboard::SetModifiers(0);
    }
    Ref<TestList> AddList(double leftEdge, std::initializer_list<const char*> texts)
    {
        Ref<TestList> list(new TestList);
        Ref<N::Collection> items(new N::Collection);
        for (const char* text : texts)
            items->Add(Ref<Property>(new Property(text)).get());
        list->SetValue(UString("ItemsSource"), items.get());
        list->SetValue(UString("Width"), Number(100).get());
        list->SetValue(UString("Height"), Number(200).get());
        list->SetValue(UString("Canvas.Left"), Number(leftEdge).get());
        list->SetValue(UString("AllowDrop"), N::GetTrue());
        list->SetValue(UString("CanReorderItems"), N::GetTrue());
        list->SetValue(UString("CanDragItems"), N::GetTrue());
        list->AddHandler(&ListViewBase::DragItemsStartedEvent, ToRoutedEventHandler(&TestList::OnStarted));
        list->AddHandler(&DragDrop::DragCompletingEvent, ToRoutedEventHandler(&TestList::OnCompleting));
        root->GetChildren(true)->Add(list.get());
        return list;
    }
    static UIElement* Child(TestList* list, size_t i)
    {
        N::Collection* children = list->GetItemsPanel()->GetChildren();
        return i < children->GetCount() ? dynamic_cast<UIElement*>(children->Item(i)) : nullptr;
    }
    static std::string Shown(TestList* list)
    {
        std::string out;
        N::Collection* children = list->GetItemsPanel()->GetChildren();
        for (size_t i = 0; i < children->GetCount(); ++i) {
            auto* child = static_cast<N::Element*>(children->Item(i));
            std::string text = dynamic_cast<Border*>(child) ? "[gap]" : Property::ToString(list->ItemOf(child)).c_str();
            if (N::IsSameObject(child->GetValue(VisibilityName()), GetVisibilityType()->Find("Hidden")))
                text += "(hidden)";
            out += (out.empty() ? "" : " ") + text;
        }
        return out;
    }
    static std::string Items(TestList* list) { return Texts(list->GetItemsCollection()); }
    // A press on a container of the left list (root point), then a move by (dx, dy).
    void Press(TestList* list, size_t index)
    {
        const HRect bounds = Child(list, index)->GetRootBounds();
        pressX = bounds.x + 50, pressY = bounds.y + 10;
        Mouse::SetPosition(pressX, pressY);
        Child(list, index)->RaiseEvent(new MouseEventArgs(&Mouse::MouseDownEvent, 1));
    }
    void MoveBy(TestList* list, size_t index, double dx, double dy)
    {
        Mouse::SetPosition(pressX + dx, pressY + dy);
        Child(list, index)->RaiseEvent(new MouseEventArgs(&Mouse::MouseMoveEvent, 0));
    }
    void Drag(TestList* list, size_t index)
    {
        Press(list, index);
        MoveBy(list, index, 0, 10.5);
    }
    static void Over(double x, double y, std::function<void()> after = {})
    {
        g_script.steps.push_back({ Step::kOver, x, y, std::move(after) });
    }
    static void Leave(std::function<void()> after = {}) { g_script.steps.push_back({ Step::kLeave, 0, 0, std::move(after) }); }
    static void Drop(double x, double y) { g_script.steps.push_back({ Step::kDrop, x, y, {} }); }

    Ref<Canvas> root;
    Ref<TestList> left, right;
    double pressX = 0, pressY = 0;
};

} // namespace

TEST_F(ListDrag, AMoveOfMoreThanTenUnitsOnAnAxisStartsTheDrag)
{
    const struct {
        double dx, dy;
        bool starts;
    } cases[] = {
        { 10, 0, false }, { 0, 10, false }, { -10, -10, false }, { 10.5, 0, true }, { 0, -10.5, true },
    };
    for (const auto& c : cases) {
        g_script.runs = 0;
        Press(left.get(), 1);
        MoveBy(left.get(), 1, c.dx, c.dy);
        EXPECT_EQ(g_script.runs, c.starts ? 1 : 0) << c.dx << "," << c.dy;
        EXPECT_EQ(left->GetDragState(), c.starts ? ListViewBase::kIdle : ListViewBase::kArmed);
        Child(left.get(), 1)->RaiseEvent(new MouseEventArgs(&Mouse::MouseUpEvent, 0));
        Mouse::Capture(nullptr, CaptureMode::None());
    }
    // With neither drag property set a press arms nothing.
    left->SetValue(UString("CanReorderItems"), N::GetFalse());
    left->SetValue(UString("CanDragItems"), N::GetFalse());
    g_script.runs = 0;
    Drag(left.get(), 1);
    EXPECT_EQ(left->GetDragState(), ListViewBase::kIdle);
    EXPECT_EQ(g_script.runs, 0);
}

TEST_F(ListDrag, AnUnselectedItemIsSelectedAndDraggedAloneASelectedOneDragsTheSelection)
{
    left->SetValue(UString("SelectionMode"), SelectionMode::GetType()->Find("Extended"));
    left->SelectIndex(0);
    Drag(left.get(), 2);
    EXPECT_EQ(left->startedTexts, "c");
    EXPECT_FALSE(left->startedIsSelection);
    EXPECT_EQ(Texts(left->GetSelectedItems()), "c");

    left->SelectItem(static_cast<UIElement*>(Child(left.get(), 1)), Keyboard::kCommand);
    left->SelectItem(static_cast<UIElement*>(Child(left.get(), 3)), Keyboard::kCommand);
    ASSERT_EQ(Texts(left->GetSelectedItems()), "c b d");
    Drag(left.get(), 3);
    EXPECT_TRUE(left->startedIsSelection);
    EXPECT_EQ(left->startedTexts, "c b d");
    // The release the drag loop sends as the drag starts is no click: the selection stays.
    EXPECT_EQ(Texts(left->GetSelectedItems()), "c b d");
}

TEST_F(ListDrag, TheGapFollowsThePointerByTheInsertionRule)
{
    // Item a is dragged; its hidden container is the gap. Over b's lower half the panel reports
    // (1, 2): the gap goes to 1. Over b's lower half again, now first, the report (0, 1) leaves
    // it; over c's lower half (2, 3) moves it to 2 (the index before); from 3, (0, 1) brings it
    // to 1 (the index after).
    std::vector<std::string> seen;
    auto record = [&] { seen.push_back(std::to_string(left->GetInsertionIndex()) + ": " + Shown(left.get())); };
    Over(50, 35, record);
    Over(50, 15, record);
    Over(50, 55, record);
    Over(50, 75, record);
    Over(50, 15, record);
    Leave(record);
    Drag(left.get(), 0);
    EXPECT_EQ(seen,
        (std::vector<std::string> {
            "1: b a(hidden) c d e",
            "1: b a(hidden) c d e",
            "2: b c a(hidden) d e",
            "3: b c d a(hidden) e",
            "1: b a(hidden) c d e",
            "-1: b a(hidden) c d e",
        }));
    // Shown again where the gap left it, the items as they were.
    EXPECT_EQ(Shown(left.get()), "b a c d e");
    EXPECT_EQ(Items(left.get()), "a b c d e");
}

TEST_F(ListDrag, ADropInsideTheListMovesTheItemAndItsContainerFollows)
{
    bool hidden = false;
    Over(50, 35, [&] { hidden = Shown(left.get()) == "b a(hidden) c d e"; });
    Drop(50, 35);
    Drag(left.get(), 0);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(Items(left.get()), "b a c d e");
    EXPECT_EQ(Shown(left.get()), "b a c d e");
    EXPECT_EQ(left->completedEffect, DragDropEffects::kMove);
    EXPECT_EQ(Texts(left->GetSelectedItems()), "a");
    EXPECT_EQ(left->GetInsertionIndex(), -1);
    EXPECT_EQ(left->GetDragStartIndex(), -1);

    // One item dropped back on its own slot changes nothing.
    g_script.steps.clear();
    Over(50, 35);
    Drop(50, 35);
    Drag(left.get(), 1);
    EXPECT_EQ(Items(left.get()), "b a c d e");
    EXPECT_EQ(Shown(left.get()), "b a c d e");
}

TEST_F(ListDrag, WithoutReorderingTheDraggedItemIsNeitherHiddenNorTheGap)
{
    left->SetValue(UString("CanReorderItems"), N::GetFalse());
    std::string during;
    UIElement* gap = reinterpret_cast<UIElement*>(1);
    Over(200, 195, [&] { during = Shown(left.get()), gap = left->GetGapElement(); });
    Drag(left.get(), 1);
    EXPECT_EQ(during, "a b c d e");
    EXPECT_EQ(gap, nullptr);
    EXPECT_EQ(g_script.runs, 1);
}

TEST_F(ListDrag, AForeignDragShowsAPlaceholderThatGoesWhenItLeaves)
{
    std::vector<std::string> seen;
    std::string size;
    auto record = [&] { seen.push_back(Shown(right.get())); };
    Over(200, 30, [&] {
        record();
        if (UIElement* gap = right->GetGapElement())
            size = std::to_string(int(gap->GetRenderSize().width)) + "x" + std::to_string(int(gap->GetRenderSize().height));
    });
    Leave(record);
    Over(200, 5, record);
    Over(50, 100, record);
    Drag(left.get(), 0);
    EXPECT_EQ(seen, (std::vector<std::string> { "x y [gap] z", "x y z", "x [gap] y z", "x y z" }));
    EXPECT_EQ(size, "100x20");
    EXPECT_EQ(Items(right.get()), "x y z");
}

TEST_F(ListDrag, ADropFromAnotherListInsertsEveryItemAndTheSourceMovesThemAway)
{
    left->SetValue(UString("SelectionMode"), SelectionMode::GetType()->Find("Extended"));
    left->removeOnMove = true;
    for (size_t i : { 0, 1, 3 })
        left->SelectItem(static_cast<UIElement*>(Child(left.get(), i)), Keyboard::kCommand);
    Over(200, 150);
    Drop(200, 150);
    Drag(left.get(), 1);
    EXPECT_EQ(left->startedTexts, "a b d");
    EXPECT_EQ(Items(right.get()), "x y z a b d");
    EXPECT_EQ(Shown(right.get()), "x y z a b d");
    EXPECT_EQ(left->completedEffect, DragDropEffects::kMove);
    EXPECT_EQ(Items(left.get()), "c e");

    // At the insertion index when a gap was shown, and as a copy with Control held.
    g_script.steps.clear();
    Over(200, 25);
    Drop(200, 25);
    Keyboard::SetModifiers(Keyboard::kCommand);
    right->SelectIndex(-1);
    Drag(left.get(), 0);
    EXPECT_EQ(Items(right.get()), "x c y z a b d");
    EXPECT_EQ(left->completedEffect, DragDropEffects::kCopy);
    EXPECT_EQ(Items(left.get()), "c e");
}
