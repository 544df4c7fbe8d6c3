// A Selector in a real CoreView window, driven by the pointer through wxUIActionSimulator with
// Ctrl and Shift held through it: single, range and toggle selection, the events they raise and
// the press and release of one item.
#include "Panes/CoreView.h"
#include "ViewTestSupport.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Items/Selector.h"
#include "UI/Controls/Items/SelectorItem.h"
#include "UI/Visuals/Layout/Canvas.h"
#include "UI/Visuals/Layout/Panel.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <string>

using N::Property;
using N::Ref;

namespace {

void Pump(int ms) { PumpUntil([] { return false; }, ms); }

std::string Texts(const N::Collection* values)
{
    std::string out;
    for (size_t i = 0; values && i < values->GetCount(); ++i)
        out += (out.empty() ? "" : " ") + std::string(Property::ToString(values->Item(i)).c_str());
    return out;
}

// The events the root heard: "added/removed" each, a list left out shown as "-".
class Recorder : public Canvas {
public:
    void OnChanged(N::Element*, RoutedEventArgs* args)
    {
        auto* added = dynamic_cast<N::Collection*>(args->GetLocalValue(nullptr, UString("AddedItems")));
        auto* removed = dynamic_cast<N::Collection*>(args->GetLocalValue(nullptr, UString("RemovedItems")));
        events.push_back((added ? Texts(added) : "-") + "/" + (removed ? Texts(removed) : "-"));
    }
    std::vector<std::string> events;
};

// Generates a SelectorItem 160 x 24 for every item.
class ItemSelector : public Selector {
public:
    UIElement* GetContainerForItem() override
    {
        auto* item = new SelectorItem;
        item->SetValue(UString("Width"), Ref<Property>(new Property(160.0)).get());
        item->SetValue(UString("Height"), Ref<Property>(new Property(24.0)).get());
        return item;
    }
};

struct SelectorView : testing::Test {
    void Open(const char* mode)
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Selector", wxPoint(480, 360), wxSize(320, 240));
        view = new CoreView(frame);
        root.Reset(new Recorder);
        root->AddHandler(&Selector::SelectionChangedEvent, ToRoutedEventHandler(&Recorder::OnChanged));
        selector.Reset(new ItemSelector);
        selector->SetValue(UString("SelectionMode"), SelectionMode::GetType()->Find(mode));
        items.Reset(new N::Collection);
        for (const char* text : { "a", "b", "c", "d", "e" })
            items->Add(Ref<Property>(new Property(text)).get());
        selector->SetValue(UString("ItemsSource"), items.get());
        selector->SetValue(UString("Width"), Ref<Property>(new Property(200.0)).get());
        selector->SetValue(UString("Height"), Ref<Property>(new Property(180.0)).get());
        selector->SetValue(UString("Canvas.Left"), Ref<Property>(new Property(10.0)).get());
        selector->SetValue(UString("Canvas.Top"), Ref<Property>(new Property(10.0)).get());
        root->GetChildren(true)->Add(selector.get());
        view->SetContent(root.get());
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return Container(4) && Container(4)->GetRenderSize().height > 0 && !view->IsRepaintPending(); }));
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        Pump(50);
    }
    SelectorItem* Container(size_t i) const
    {
        Panel* panel = selector->GetItemsPanel();
        N::Collection* children = panel ? panel->GetChildren() : nullptr;
        return children && i < children->GetCount() ? dynamic_cast<SelectorItem*>(children->Item(i)) : nullptr;
    }
    wxPoint CentreOf(size_t i) const
    {
        const HRect bounds = Container(i)->GetRootBounds();
        return wxPoint(int(bounds.x + bounds.width / 2), int(bounds.y + bounds.height / 2));
    }
    // A click on the item with the modifier key (0 for none) held through it.
    void Click(size_t i, int key = 0)
    {
        simulator.MouseMove(view->ClientToScreen(CentreOf(i)));
        Pump(60);
        if (key) {
            simulator.KeyDown(key);
            Pump(60);
        }
        const size_t before = root->events.size();
        simulator.MouseClick();
        PumpUntil([&] { return root->events.size() > before; }, 600);
        if (key) {
            simulator.KeyUp(key);
            Pump(60);
        }
    }
    std::string Marked() const
    {
        std::string out;
        for (size_t i = 0; i < items->GetCount(); ++i)
            if (Property::ToBool(Container(i)->GetValue(UString("IsSelected"))))
                out += (out.empty() ? "" : " ") + std::string(Property::ToString(items->Item(i)).c_str());
        return out;
    }
    std::string Selected() const { return Texts(selector->GetSelectedItems()); }

    wxUIActionSimulator simulator;
    wxFrame* frame = nullptr;
    CoreView* view = nullptr;
    Ref<Recorder> root;
    Ref<ItemSelector> selector;
    Ref<N::Collection> items;
};

} // namespace

TEST_F(SelectorView, SingleModeMovesTheSelectionAndAClickOnTheSelectedItemRaisesNothing)
{
    Open("Single");
    Click(0);
    ASSERT_EQ(Marked(), "a");
    root->events.clear();
    Click(1);
    EXPECT_EQ(Marked(), "b");
    EXPECT_EQ(Selected(), "b");
    EXPECT_EQ(Property::ToInt(selector->GetValue(UString("SelectedIndex"))), 1);
    EXPECT_EQ(root->events, std::vector<std::string>({ "b/-" }));
    Click(1);
    Pump(200);
    EXPECT_EQ(root->events.size(), 1u);
    EXPECT_EQ(Marked(), "b");
}

TEST_F(SelectorView, ExtendedModeSelectsRangesBothWaysAndTogglesWithCtrl)
{
    Open("Extended");
    Click(1);
    Click(3, WXK_SHIFT);
    EXPECT_EQ(Marked(), "b c d");
    EXPECT_EQ(Selected(), "b c d");
    // From the same anchor upwards.
    Click(0, WXK_SHIFT);
    EXPECT_EQ(Marked(), "a b");
    EXPECT_EQ(Selected(), "a b");
    Click(4, WXK_CONTROL);
    EXPECT_EQ(Marked(), "a b e");
    Click(0, WXK_CONTROL);
    EXPECT_EQ(Marked(), "b e");
    // Data items only, never their containers.
    EXPECT_EQ(Selected(), "b e");
    for (size_t i = 0; i < selector->GetSelectedItems()->GetCount(); ++i)
        EXPECT_FALSE(dynamic_cast<SelectorItem*>(selector->GetSelectedItems()->Item(i))) << i;
    EXPECT_EQ(root->events, std::vector<std::string>({ "b/-", "c d/-", "a/c d", "e/-", "-/a" }));
}

TEST_F(SelectorView, APressAndReleaseIsOneClickAndShowsPressedBetween)
{
    Open("Single");
    SelectorItem* item = Container(2);
    simulator.MouseMove(view->ClientToScreen(CentreOf(2)));
    Pump(60);
    simulator.MouseDown();
    ASSERT_TRUE(PumpUntil([&] { return Property::ToBool(item->GetValue(UString("IsPressed"))); }));
    EXPECT_EQ(item->GetRequestedState(), UString("Pressed"));
    EXPECT_TRUE(root->events.empty());
    simulator.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return !root->events.empty(); }));
    Pump(100);
    EXPECT_EQ(root->events, std::vector<std::string>({ "c/-" }));
    EXPECT_FALSE(Property::ToBool(item->GetValue(UString("IsPressed"))));
    EXPECT_EQ(item->GetRequestedState(), UString("Selected"));
    EXPECT_EQ(selector->GetPressedContainer(), nullptr);
}
