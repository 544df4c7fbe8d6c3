#include "ItemsTestSupport.h"

#include "ObjectModel/Values/Geometry.h"
#include "UI/Visuals/Input/DragDrop.h"
#include "UI/Visuals/Layout/Panel.h"

#include <gtest/gtest.h>

using N::Property;
using N::Ref;
using namespace items_test;

namespace {

constexpr uint32_t kCtrl = 2, kShift = 4;

Ref<N::Collection> Strings(std::initializer_list<const char*> texts)
{
    Ref<N::Collection> items(new N::Collection);
    for (const char* text : texts)
        items->Add(Ref<Property>(new Property(text)).get());
    return items;
}

struct Fixture : testing::Test {
    void Build(const char* mode, std::initializer_list<const char*> texts = { "a", "b", "c", "d", "e" })
    {
        selector.Reset(new ItemSelector);
        if (mode)
            selector->SetValue(UString("SelectionMode"), SelectionMode::GetType()->Find(mode));
        items = Strings(texts);
        selector->SetValue(UString("ItemsSource"), items.get());
        selector->MeasureCore(nullptr, Size(300, 300), false);
    }
    SelectorItem* Container(size_t i) const
    {
        return static_cast<SelectorItem*>(selector->GetItemsPanel()->GetChildren()->Item(i));
    }
    void Click(size_t i, uint32_t modifiers = 0) { selector->SelectItem(Container(i), modifiers); }
    // The selected texts in "SelectedItems" order, and the containers marked, as "a c" each.
    std::string Selected() const
    {
        std::string out;
        N::Collection* list = selector->GetSelectedItems();
        for (size_t i = 0; i < list->GetCount(); ++i)
            out += (out.empty() ? "" : " ") + std::string(Property::ToString(list->Item(i)).c_str());
        return out;
    }
    std::string Marked() const
    {
        std::string out;
        for (size_t i = 0; i < items->GetCount(); ++i)
            if (IsSelected(Container(i)))
                out += (out.empty() ? "" : " ") + std::string(Property::ToString(items->Item(i)).c_str());
        return out;
    }
    std::string Primary() const { return Property::ToString(selector->GetValue(UString("SelectedItem"))).c_str(); }

    Ref<ItemSelector> selector;
    Ref<N::Collection> items;
};

} // namespace

TEST_F(Fixture, ClicksSelectByModeAndModifiers)
{
    // Each row starts from a fresh selector: the clicks (index, modifiers), then what is listed,
    // what is marked, the primary item and index, and the events' added and removed lists.
    struct Press {
        size_t index;
        uint32_t modifiers;
    };
    const struct {
        const char* mode;
        std::vector<Press> clicks;
        const char* selected;
        const char* primary;
        int index;
        std::vector<std::pair<const char*, const char*>> events;
    } cases[] = {
        { "Single", { { 0, 0 }, { 2, 0 } }, "c", "c", 2, { { "a", "" }, { "c", "" } } },
        { "Single", { { 1, 0 }, { 1, 0 } }, "b", "b", 1, { { "b", "" } } },
        { "Single", { { 1, kCtrl }, { 3, kShift } }, "d", "d", 3, { { "b", "" }, { "d", "" } } },
        { nullptr, { { 4, 0 } }, "e", "e", 4, { { "e", "" } } },
        { "Multiple", { { 0, 0 }, { 2, 0 }, { 0, 0 } }, "c", "c", 2, { { "a", "" }, { "c", "" }, { "", "a" } } },
        { "Extended", { { 1, 0 }, { 3, kShift } }, "b c d", "b", 1, { { "b", "" }, { "c d", "" } } },
        { "Extended", { { 3, 0 }, { 1, kShift } }, "b c d", "b", 1, { { "d", "" }, { "b c", "" } } },
        { "Extended", { { 1, 0 }, { 4, kShift }, { 2, kShift } }, "b c", "b", 1,
            { { "b", "" }, { "c d e", "" }, { "", "d e" } } },
        { "Extended", { { 0, 0 }, { 2, kCtrl }, { 0, kCtrl } }, "c", "c", 2, { { "a", "" }, { "c", "" }, { "", "a" } } },
        { "Extended", { { 2, kShift } }, "a b c", "a", 0, { { "a b c", "" } } },
        { "Extended", { { 0, 0 }, { 2, kCtrl }, { 4, kShift } }, "c d e", "c", 2,
            { { "a", "" }, { "c", "" }, { "d e", "a" } } },
        // A plain click on the primary item drops the others.
        { "Extended", { { 1, 0 }, { 3, kShift }, { 1, 0 } }, "b", "b", 1, { { "b", "" }, { "c d", "" }, { "", "c d" } } },
        { "None", { { 0, 0 }, { 1, kCtrl } }, "", "", -1, {} },
    };
    int row = 0;
    for (const auto& c : cases) {
        Build(c.mode);
        for (const Press& press : c.clicks)
            Click(press.index, press.modifiers);
        EXPECT_EQ(Selected(), c.selected) << row;
        EXPECT_EQ(Marked(), c.selected) << row;
        EXPECT_EQ(c.primary[0] ? Primary() : std::string(), c.primary) << row;
        EXPECT_EQ(Index(selector.get()), c.index) << row;
        ASSERT_EQ(selector->changes.size(), c.events.size()) << row;
        for (size_t i = 0; i < c.events.size(); ++i) {
            const Change& change = selector->changes[i];
            EXPECT_EQ(change.added, c.events[i].first) << row << " event " << i;
            EXPECT_EQ(change.removed, c.events[i].second) << row << " event " << i;
            // A list is present only when it holds something.
            EXPECT_EQ(change.hasAdded, !change.added.empty()) << row << " event " << i;
            EXPECT_EQ(change.hasRemoved, !change.removed.empty()) << row << " event " << i;
        }
        ++row;
    }
}

TEST_F(Fixture, SelectedItemsListsDataItemsOnlyAndTheSetFollowsIt)
{
    Build("Extended");
    Click(1);
    Click(3, kCtrl);
    N::Collection* list = selector->GetSelectedItems();
    for (size_t i = 0; i < list->GetCount(); ++i)
        EXPECT_EQ(dynamic_cast<SelectorItem*>(list->Item(i)), nullptr) << i;
    EXPECT_TRUE(selector->IsItemSelected(items->Item(1)));
    EXPECT_FALSE(selector->IsItemSelected(Container(1)));
    // Changing the list from outside keeps membership in line.
    list->Remove(items->Item(1));
    EXPECT_FALSE(selector->IsItemSelected(items->Item(1)));
    list->Clear();
    EXPECT_FALSE(selector->IsItemSelected(items->Item(3)));
    // Each selector has its own list.
    Ref<Selector> other(new Selector);
    EXPECT_NE(other->GetSelectedItems(), selector->GetSelectedItems());
}

TEST_F(Fixture, SelectedItemNullUnselectsEveryContainerAndReportsTheOldItem)
{
    Build("Extended");
    Click(1);
    Click(3, kShift);
    selector->changes.clear();
    selector->SetValue(UString("SelectedItem"), N::GetNull());
    EXPECT_EQ(Marked(), "");
    EXPECT_EQ(Selected(), "");
    EXPECT_EQ(Index(selector.get()), -1);
    ASSERT_EQ(selector->changes.size(), 1u);
    EXPECT_EQ(selector->changes[0].removed, "b");
    EXPECT_FALSE(selector->changes[0].hasAdded);
}

TEST_F(Fixture, SelectedIndexSelectsAValidIndexAndMinusOneClears)
{
    Build("Single");
    const struct {
        int index;
        const char* marked;
        int shown;
    } steps[] = { { 2, "c", 2 }, { 4, "e", 4 }, { -1, "", -1 }, { 1, "b", 1 }, { 9, "", -1 } };
    for (const auto& step : steps) {
        selector->SetValue(UString("SelectedIndex"), Ref<Property>(new Property(step.index)).get());
        EXPECT_EQ(Marked(), step.marked) << step.index;
        EXPECT_EQ(Selected(), step.marked) << step.index;
        EXPECT_EQ(Index(selector.get()), step.shown) << step.index;
        EXPECT_EQ(step.shown < 0 ? std::string() : Primary(), step.marked) << step.index;
    }
}

TEST_F(Fixture, ASelectedIndexGivenBeforeTheFirstMeasureShowsAfterIt)
{
    selector.Reset(new ItemSelector);
    items = Strings({ "a", "b", "c" });
    selector->SetValue(UString("ItemsSource"), items.get());
    selector->SetValue(UString("SelectedIndex"), Ref<Property>(new Property(1)).get());
    EXPECT_EQ(selector->GetLocalValue(nullptr, UString("SelectedItem")), nullptr);
    selector->MeasureCore(nullptr, Size(300, 300), false);
    EXPECT_EQ(Primary(), "b");
    EXPECT_EQ(Marked(), "b");
    EXPECT_EQ(Index(selector.get()), 1);
    // The selector is no longer new, and later changes act at once.
    EXPECT_FALSE(selector->GetStateFlags() & UIElement::kFlagNew);
    selector->SetValue(UString("SelectedIndex"), Ref<Property>(new Property(2)).get());
    EXPECT_EQ(Marked(), "c");
}

TEST(Selector, SelectedValueFollowsTheValuePathAndSelectsByValue)
{
    Ref<ItemSelector> selector(new ItemSelector);
    Ref<N::Collection> items(new N::Collection);
    const char* names[] = { "kick", "snare", "hat", "snare" };
    for (const char* name : names) {
        Ref<N::Element> song(new N::Element(UString("Song")));
        SetText(song.get(), "Name", name);
        items->Add(song.get());
    }
    selector->SetValue(UString("ItemsSource"), items.get());
    SetText(selector.get(), "SelectedValuePath", "Name");
    selector->MeasureCore(nullptr, Size(300, 300), false);

    auto value = [&] { return std::string(Property::ToString(selector->GetValue(UString("SelectedValue"))).c_str()); };
    selector->SetValue(UString("SelectedIndex"), Ref<Property>(new Property(2)).get());
    EXPECT_EQ(value(), "hat");
    // By value: the first item of that name.
    SetText(selector.get(), "SelectedValue", "snare");
    EXPECT_EQ(selector->GetValue(UString("SelectedItem")), items->Item(1));
    EXPECT_EQ(Index(selector.get()), 1);
    // A value no item has leaves the selection.
    SetText(selector.get(), "SelectedValue", "cymbal");
    EXPECT_EQ(selector->GetValue(UString("SelectedItem")), items->Item(1));
    // Selecting the last "snare" keeps it (the value written back selects nothing).
    selector->SetValue(UString("SelectedIndex"), Ref<Property>(new Property(3)).get());
    EXPECT_EQ(selector->GetValue(UString("SelectedItem")), items->Item(3));
    EXPECT_EQ(value(), "snare");
    // No path: the value is the item itself; a Null value clears.
    selector->SetValue(UString("SelectedValuePath"), N::GetNull());
    EXPECT_EQ(selector->GetValue(UString("SelectedValue")), items->Item(3));
    selector->SetValue(UString("SelectedValue"), N::GetNull());
    EXPECT_EQ(Index(selector.get()), -1);
}

TEST_F(Fixture, ContainersMadeAfterTheSelectionShowIt)
{
    Build("Extended", { "a", "b" });
    Click(1);
    items->Add(Ref<Property>(new Property("c")).get());
    EXPECT_FALSE(IsSelected(Container(2)));
    // "b" again: a second container for a selected item shows it.
    items->Add(items->Item(1));
    EXPECT_TRUE(IsSelected(Container(3)));
}

TEST_F(Fixture, OutsideChangesOfIsSelectedReachTheSelection)
{
    Build("Extended");
    Container(2)->SetValue(UString("IsSelected"), N::GetTrue());
    EXPECT_EQ(Selected(), "c");
    EXPECT_EQ(Primary(), "c");
    Container(4)->SetValue(UString("IsSelected"), N::GetTrue());
    EXPECT_EQ(Selected(), "c e");
    Container(2)->SetValue(UString("IsSelected"), N::GetNull());
    EXPECT_EQ(Selected(), "e");
    EXPECT_EQ(Primary(), "e");
    EXPECT_EQ(Index(selector.get()), 4);
}

TEST_F(Fixture, SelectAllMarksEveryContainerWithoutAnEvent)
{
    Build("Extended");
    Click(1);
    selector->changes.clear();
    selector->SelectAll();
    EXPECT_EQ(Selected(), "b a c d e");
    EXPECT_EQ(Marked(), "a b c d e");
    EXPECT_TRUE(selector->changes.empty());
    selector->ClearSelection();
    EXPECT_EQ(Marked(), "");
    EXPECT_EQ(Selected(), "");
}

TEST_F(Fixture, APressAndReleaseOfAnItemIsOneClickPressedBetween)
{
    Build("Single");
    SelectorItem* item = Container(3);
    item->SetValue(UString("IsPressed"), N::GetTrue());
    EXPECT_EQ(item->GetRequestedState(), UString("Pressed"));
    EXPECT_TRUE(selector->changes.empty());
    item->SetValue(UString("IsPressed"), N::GetNull());
    EXPECT_EQ(Selected(), "d");
    EXPECT_EQ(item->GetRequestedState(), UString("Selected"));
    ASSERT_EQ(selector->changes.size(), 1u);
    item->SetValue(UString("IsPressed"), N::GetTrue());
    EXPECT_EQ(item->GetRequestedState(), UString("SelectedPressed"));
}

TEST(SelectorItem, WithoutASelectorOnlyChangesItsState)
{
    Ref<SelectorItem> item(new SelectorItem);
    item->MeasureCore(nullptr, Size(50, 50), false);
    item->SetValue(UString("IsSelected"), N::GetTrue());
    EXPECT_EQ(item->GetRequestedState(), UString("Selected"));
    item->SetValue(UString("IsEnabled"), N::GetFalse());
    EXPECT_EQ(item->GetRequestedState(), UString("Disabled"));
}

TEST(Selector, RegistersItsPropertiesAndModes)
{
    Ref<Selector> selector(new Selector);
    EXPECT_EQ(Index(selector.get()), -1);
    EXPECT_EQ(Property::ToString(selector->GetValue(UString("SelectedItem"))), UString());
    EXPECT_TRUE(N::IsSameObject(selector->GetValue(UString("SelectionMode")), SelectionMode::Get(SelectionMode::kSingle)));
    const char* modes[] = { "None", "Single", "Multiple", "Extended" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Property::ToString(SelectionMode::Get(i)), UString(modes[i])) << i;
    Ref<SelectorItem> item(new SelectorItem);
    EXPECT_EQ(Property::ToString(item->GetValue(UString("KeyboardNavigation.TabNavigation"))), UString("Continue"));
    EXPECT_EQ(Property::ToString(item->GetValue(UString("KeyboardNavigation.DirectionalNavigation"))), UString("Once"));
}
