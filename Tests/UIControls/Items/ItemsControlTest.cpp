#include "ItemsTestSupport.h"

#include "ObjectModel/Values/Geometry.h"
#include "UI/Controls/Content/ContentControl.h"
#include "UI/Controls/Items/ItemsControl.h"
#include "UI/Controls/Items/ItemsPresenter.h"
#include "UI/Controls/Presenters/ContentPresenter.h"
#include "UI/Controls/Presenters/ScrollViewer.h"
#include "UI/Controls/Resources/ResourceDictionary.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/ControlTemplate.h"
#include "UI/Controls/Templates/DataTemplate.h"
#include "UI/Controls/Templates/ItemsPanelTemplate.h"
#include "UI/Visuals/Layout/Canvas.h"
#include "UI/Visuals/Layout/StackPanel.h"

#include <gtest/gtest.h>

using N::Property;
using N::Ref;
using namespace items_test;

namespace {

Size Measure(UIElement* element, double width = 400, double height = 300)
{
    return element->MeasureCore(nullptr, Size(width, height), false);
}

void Layout(FrameworkElement* root, int width = 400, int height = 300)
{
    FrameworkElement::UpdateLayout(root, nullptr, wxRect(0, 0, width, height), false);
}

Ref<N::Collection> Strings(std::initializer_list<const char*> texts)
{
    Ref<N::Collection> items(new N::Collection);
    for (const char* text : texts)
        items->Add(Ref<Property>(new Property(text)).get());
    return items;
}

N::Collection* Children(ItemsControl* control)
{
    Panel* panel = control->GetItemsPanel();
    return panel ? panel->GetChildren() : nullptr;
}

// The texts the containers show, in panel order ("<element>" for a container that is no
// content presenter of a text).
std::string Shown(ItemsControl* control)
{
    std::string out;
    N::Collection* children = Children(control);
    for (size_t i = 0; children && i < children->GetCount(); ++i) {
        auto* container = static_cast<N::Element*>(children->Item(i));
        out += (out.empty() ? "" : " ");
        Property* content = container->GetValue(UString("Content"));
        out += content && !dynamic_cast<N::Element*>(content) ? Property::ToString(content).c_str() : "<element>";
    }
    return out;
}

bool HasItems(ItemsControl* control) { return Property::ToBool(control->GetValue(UString("HasItems"))); }

Ref<Style> StyleFor(const N::PropertyType* target)
{
    Ref<Style> style(new Style);
    style->SetValue(UString("TargetType"), target);
    return style;
}

// A control template whose tree is the given element.
Ref<ControlTemplate> TemplateOf(N::Element* tree)
{
    Ref<ControlTemplate> made(new ControlTemplate);
    made->SetValue(UString("VisualTreeRootNode"), tree);
    return made;
}

// A headered container that records the items it was told to forget.
class Forgetful : public HeaderedItemsControl {
public:
    void ForgetItem(Property* item) override { forgotten.push_back(Property::ToString(item).c_str()); }
    static std::vector<std::string> forgotten;
};
std::vector<std::string> Forgetful::forgotten;

class HeaderedOwner : public HeaderedItemsControl {
public:
    bool IsItemItsOwnContainer(Property*) override { return false; }
    UIElement* GetContainerForItem() override { return new Forgetful; }
};

} // namespace

TEST(ItemsControl, ElementChildrenAreTheirOwnContainersInOrderWithoutDataContext)
{
    Ref<ItemsControl> control(new ItemsControl);
    Ref<N::Collection> items(new N::Collection);
    Ref<Border> a = Box(10, 10), b = Box(20, 10), c = Box(30, 10);
    for (Border* box : { a.get(), b.get(), c.get() })
        items->Add(box);
    control->SetValue(UString("Items"), items.get());
    Layout(control.get());

    // The default tree: the panel inside a scroll viewer.
    auto* viewer = dynamic_cast<ScrollViewer*>(control->GetTemplateRoot());
    ASSERT_TRUE(viewer);
    Panel* panel = control->GetItemsPanel();
    ASSERT_TRUE(dynamic_cast<StackPanel*>(panel));
    EXPECT_EQ(viewer->GetValue(UString("Content")), panel);
    N::Collection* children = Children(control.get());
    ASSERT_EQ(children->GetCount(), 3u);
    int i = 0;
    for (Border* box : { a.get(), b.get(), c.get() }) {
        EXPECT_EQ(children->Item(size_t(i)), box) << i;
        EXPECT_EQ(box->GetLocalValue(nullptr, UString("DataContext")), nullptr) << i;
        EXPECT_EQ(box->GetVisualParent(), panel) << i;
        EXPECT_EQ(control->ContainerFromItem(box), box) << i;
        EXPECT_EQ(ItemsControl::ItemsControlFromContainer(box), control.get()) << i;
        ++i;
    }
    EXPECT_TRUE(HasItems(control.get()));
    EXPECT_EQ(control->GetItems(), items.get());
}

TEST(ItemsControl, AnItemsSourceHoldingOneValueShowsThatValue)
{
    Ref<ItemsControl> control(new ItemsControl);
    SetText(control.get(), "ItemsSource", "solo");
    Measure(control.get());
    ASSERT_EQ(Shown(control.get()), "solo");
    auto* container = dynamic_cast<ContentPresenter*>(Children(control.get())->Item(0));
    ASSERT_TRUE(container);
    EXPECT_EQ(Property::ToString(ItemsControl::ItemFromContainer(container)), UString("solo"));
    EXPECT_TRUE(HasItems(control.get()));
}

TEST(ItemsControl, TheItemsResolveOnceSoALaterSourceChangesNothing)
{
    Ref<ItemsControl> control(new ItemsControl);
    Ref<N::Collection> first = Strings({ "a", "b" });
    control->SetValue(UString("ItemsSource"), first.get());
    Measure(control.get());
    Ref<N::Collection> second = Strings({ "x", "y", "z" });
    control->SetValue(UString("ItemsSource"), second.get());
    control->SetValue(UString("Items"), second.get());
    Measure(control.get());
    EXPECT_EQ(Shown(control.get()), "a b");
    EXPECT_EQ(control->GetItems(), first.get());
    // The replaced source is not followed; the kept one still is.
    second->Add(Ref<Property>(new Property("w")).get());
    first->Add(Ref<Property>(new Property("c")).get());
    EXPECT_EQ(Shown(control.get()), "a b c");
}

TEST(ItemsControl, FollowsEveryChangeOfTheCollection)
{
    struct Step {
        const char* what;
        void (*change)(ItemsControl*, N::Collection*);
        const char* shown;
        bool hasItems;
    };
    const Step steps[] = {
        { "insert beyond the count appends",
            [](ItemsControl*, N::Collection* items) { items->Insert(Ref<Property>(new Property("d")).get(), 99); },
            "a b c d", true },
        { "an add event naming an index beyond the children appends",
            [](ItemsControl* control, N::Collection* items) {
                Ref<Property> e(new Property("e"));
                Ref<N::NotifyCollectionChangedEventArgs> change(
                    new N::NotifyCollectionChangedEventArgs(N::NotifyCollectionChangedEventArgs::kAdd, 40, e.get()));
                control->OnItemsCollectionChanged(items, change.get());
            },
            "a b c d e", true },
        { "insert at an index",
            [](ItemsControl*, N::Collection* items) { items->Insert(Ref<Property>(new Property("f")).get(), 1); },
            "a f b c d e", true },
        { "a move moves only that container",
            [](ItemsControl*, N::Collection* items) { items->Move(0, 3); }, "f b c a d e", true },
        { "remove", [](ItemsControl*, N::Collection* items) { items->Remove(nullptr, 1); }, "f c a d e", true },
        { "clear removes every container", [](ItemsControl*, N::Collection* items) { items->Clear(); }, "", false },
        { "add after a clear", [](ItemsControl*, N::Collection* items) { items->Add(Ref<Property>(new Property("g")).get()); },
            "g", true },
    };
    Ref<ItemsControl> control(new ItemsControl);
    Ref<N::Collection> items = Strings({ "a", "b", "c" });
    control->SetValue(UString("ItemsSource"), items.get());
    Measure(control.get());
    ASSERT_EQ(Shown(control.get()), "a b c");
    for (const Step& step : steps) {
        N::Collection* children = Children(control.get());
        std::vector<Property*> before(children->GetCount());
        for (size_t i = 0; i < before.size(); ++i)
            before[i] = children->Item(i);
        step.change(control.get(), items.get());
        EXPECT_EQ(Shown(control.get()), step.shown) << step.what;
        EXPECT_EQ(HasItems(control.get()), step.hasItems) << step.what;
        EXPECT_TRUE(control->GetItemsPanel()->GetStateFlags() & UIElement::kFlagMeasureInvalid) << step.what;
        if (std::string(step.what) == "a move moves only that container") {
            // The same container objects, only the moved one elsewhere.
            EXPECT_EQ(children->Item(0), before[1]);
            EXPECT_EQ(children->Item(3), before[0]);
            EXPECT_EQ(children->Item(5), before[5]);
        }
    }
}

TEST(ItemsControl, DataContextIsSetOnlyWhenTheContainerIsNotTheItem)
{
    Ref<ItemsControl> control(new ItemsControl);
    Ref<N::Collection> items(new N::Collection);
    Ref<Border> box = Box(5, 5);
    Ref<N::Element> plain(new N::Element(UString("Song")));
    items->Add(box.get());
    items->Add(plain.get());
    control->SetValue(UString("ItemsSource"), items.get());
    Measure(control.get());
    N::Collection* children = Children(control.get());
    ASSERT_EQ(children->GetCount(), 2u);
    EXPECT_EQ(children->Item(0), box.get());
    auto* presenter = dynamic_cast<ContentPresenter*>(children->Item(1));
    ASSERT_TRUE(presenter);
    EXPECT_EQ(presenter->GetLocalValue(nullptr, UString("DataContext")), plain.get());
    EXPECT_EQ(presenter->GetValue(UString("Content")), plain.get());
    EXPECT_EQ(control->ContainerFromItem(plain.get()), presenter);
    EXPECT_EQ(ItemsControl::ItemFromContainer(presenter), plain.get());
    EXPECT_EQ(control->ContainerFromItem(Ref<Property>(new Property("other")).get()), nullptr);
}

TEST(ItemsControl, AnItemContainerStyleStylesOrWrapsEachContainer)
{
    // The container's own type: the style is its style.
    Ref<ItemsControl> same(new ItemsControl);
    Ref<Style> presenterStyle = StyleFor(GetContentPresenterType());
    same->SetValue(UString("ItemContainerStyle"), presenterStyle.get());
    same->SetValue(UString("ItemsSource"), Strings({ "a" }).get());
    Measure(same.get());
    auto* presenter = dynamic_cast<ContentPresenter*>(Children(same.get())->Item(0));
    ASSERT_TRUE(presenter);
    EXPECT_EQ(presenter->GetStyle(), presenterStyle.get());

    // Another type: each container is wrapped in an instance of it.
    Ref<ItemsControl> other(new ItemsControl);
    Ref<Style> itemStyle = StyleFor(GetSelectorItemType());
    other->SetValue(UString("ItemContainerStyle"), itemStyle.get());
    other->SetValue(UString("ItemsSource"), Strings({ "a", "b" }).get());
    Measure(other.get());
    N::Collection* children = Children(other.get());
    ASSERT_EQ(children->GetCount(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        auto* wrapper = dynamic_cast<SelectorItem*>(children->Item(i));
        ASSERT_TRUE(wrapper) << i;
        EXPECT_EQ(wrapper->GetStyle(), itemStyle.get()) << i;
        auto* inner = dynamic_cast<ContentPresenter*>(wrapper->GetValue(UString("Content")));
        ASSERT_TRUE(inner) << i;
        EXPECT_TRUE(wrapper->IsAncestorOf(inner)) << i;
        EXPECT_EQ(Property::ToString(inner->GetValue(UString("Content"))), UString(i ? "b" : "a")) << i;
        EXPECT_EQ(other->ContainerFromItem(other->GetItemsCollection()->Item(i)), wrapper) << i;
        EXPECT_EQ(other->ItemForContainer(wrapper), other->GetItemsCollection()->Item(i)) << i;
    }
}

TEST(ItemsControl, TheItemTemplateOrTheResourceOfTheItemsTypeMakesTheContent)
{
    Ref<DataTemplate> byType(new DataTemplate);
    byType->SetValue(UString("VisualTree"), Box(7, 7).get());
    Ref<DataTemplate> explicitOne(new DataTemplate);
    explicitOne->SetValue(UString("VisualTree"), Box(9, 9).get());

    Ref<ItemsControl> control(new ItemsControl);
    Ref<ResourceDictionary> resources(new ResourceDictionary);
    // Keyed by the item's type name.
    SetText(byType.get(), "x:Key", "Element");
    resources->Add(byType.get());
    control->SetValue(UString("Resources"), resources.get());
    Ref<N::Element> song(new N::Element(UString("Song")));
    control->SetValue(UString("ItemsSource"), song.get());
    Measure(control.get());
    auto* presenter = dynamic_cast<ContentPresenter*>(Children(control.get())->Item(0));
    ASSERT_TRUE(presenter);
    auto* content = dynamic_cast<Border*>(presenter->GetValue(UString("Content")));
    ASSERT_TRUE(content);
    EXPECT_EQ(Property::ToDouble(content->GetValue(UString("Width"))), 7);
    EXPECT_EQ(content->GetLocalValue(nullptr, UString("DataContext")), song.get());
    EXPECT_EQ(content->GetVisualParent(), presenter);

    Ref<ItemsControl> templated(new ItemsControl);
    templated->SetValue(UString("Resources"), resources.get());
    templated->SetValue(UString("ItemTemplate"), explicitOne.get());
    templated->SetValue(UString("ItemsSource"), Strings({ "a" }).get());
    Measure(templated.get());
    auto* shown = dynamic_cast<ContentPresenter*>(Children(templated.get())->Item(0));
    ASSERT_TRUE(shown);
    content = dynamic_cast<Border*>(shown->GetValue(UString("Content")));
    ASSERT_TRUE(content);
    EXPECT_EQ(Property::ToDouble(content->GetValue(UString("Width"))), 9);
}

TEST(ItemsControl, InsideAControlTemplateItShowsTheTemplatedParentsCollection)
{
    Ref<Control> outer(new Control);
    Ref<N::Collection> tracks = Strings({ "one", "two" });
    SetText(outer.get(), "DefaultProperty", "Tracks");
    outer->SetValue(UString("Tracks"), tracks.get());
    outer->SetValue(UString("Template"), TemplateOf(Ref<ItemsControl>(new ItemsControl).get()).get());
    Measure(outer.get());
    auto* inner = dynamic_cast<ItemsControl*>(outer->GetTemplateRoot());
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->GetItems(), tracks.get());
    EXPECT_EQ(Shown(inner), "one two");
}

TEST(ItemsControl, ItsTemplatesItemsPresenterHoldsThePanelAndHitTestsReachTheItems)
{
    Ref<ItemsControl> control(new ItemsControl);
    Ref<Border> frame(new Border);
    frame->SetValue(UString("Child"), Ref<ItemsPresenter>(new ItemsPresenter).get());
    control->SetValue(UString("Template"), TemplateOf(frame.get()).get());
    // A canvas as items panel.
    Ref<ItemsPanelTemplate> panelTemplate(new ItemsPanelTemplate);
    panelTemplate->SetValue(UString("VisualTree"), Ref<StackPanel>(new StackPanel).get());
    control->SetValue(UString("ItemsPanel"), panelTemplate.get());
    Ref<N::Collection> items(new N::Collection);
    Ref<Border> first = Box(100, 20), second = Box(100, 20);
    for (Border* box : { first.get(), second.get() }) {
        box->SetValue(UString("Background"), Ref<Property>(new Property("#ff0000")).get());
        items->Add(box);
    }
    control->SetValue(UString("ItemsSource"), items.get());
    Layout(control.get());

    auto* root = dynamic_cast<Border*>(control->GetTemplateRoot());
    ASSERT_TRUE(root);
    auto* presenter = dynamic_cast<ItemsPresenter*>(root->GetValue(UString("Child")));
    ASSERT_TRUE(presenter);
    EXPECT_EQ(presenter->GetOwner(), control.get());
    ASSERT_TRUE(presenter->GetPanel());
    EXPECT_EQ(presenter->GetPanel(), control->GetItemsPanel());
    EXPECT_NE(presenter->GetPanel(), panelTemplate->GetValue(UString("VisualTree")));
    EXPECT_EQ(presenter->GetValue(UString("Child")), presenter->GetPanel());
    EXPECT_EQ(presenter->GetSingleVisualChild(), presenter->GetPanel());
    EXPECT_EQ(Shown(control.get()), "<element> <element>");

    // The boxes are centred in the 400 wide panel.
    EXPECT_EQ(UIElement::HitTestPoint(control.get(), 200, 10), first.get());
    EXPECT_EQ(UIElement::HitTestPoint(control.get(), 200, 30), second.get());
    EXPECT_EQ(UIElement::HitTestPoint(control.get(), 20, 10), presenter->GetPanel());
    EXPECT_EQ(ItemsControl::ItemsControlFromContainer(second.get()), control.get());
}

TEST(ItemsPresenter, WithoutAnItemsOwnerShowsTheOwnersCollectionUnchanged)
{
    // The owner is a content control whose content is a collection.
    Ref<ContentControl> owner(new ContentControl);
    Ref<N::Collection> values(new N::Collection);
    Ref<Border> a = Box(4, 4), b = Box(4, 4);
    values->Add(a.get());
    values->Add(b.get());
    owner->SetValue(UString("Content"), values.get());
    owner->SetValue(UString("Template"), TemplateOf(Ref<ItemsPresenter>(new ItemsPresenter).get()).get());
    Measure(owner.get());
    auto* presenter = dynamic_cast<ItemsPresenter*>(owner->GetTemplateRoot());
    ASSERT_TRUE(presenter && presenter->GetPanel());
    N::Collection* children = presenter->GetPanel()->GetChildren();
    ASSERT_TRUE(children);
    ASSERT_EQ(children->GetCount(), 2u);
    EXPECT_EQ(children->Item(0), a.get());
    EXPECT_EQ(children->Item(1), b.get());

    // No owner at all: an empty stack panel.
    Ref<ItemsPresenter> alone(new ItemsPresenter);
    Measure(alone.get());
    ASSERT_TRUE(dynamic_cast<StackPanel*>(alone->GetPanel()));
    EXPECT_EQ(alone->GetOwner(), nullptr);

    // Measured once no longer new and without a panel: 8 x 8.
    Ref<ItemsPresenter> late(new ItemsPresenter);
    UIElement::SetFlag(late.get(), UIElement::kFlagNew, false);
    const Size size = Measure(late.get());
    EXPECT_EQ(late->GetPanel(), nullptr);
    EXPECT_EQ(size.width, 8);
    EXPECT_EQ(size.height, 8);
}

TEST(ItemsControl, HeaderedContainersTakeTheHeaderAndForgetTheirItemsOnRemovalAndReset)
{
    Forgetful::forgotten.clear();
    Ref<HeaderedOwner> owner(new HeaderedOwner);
    Ref<N::Collection> items = Strings({ "a", "b", "c" });
    owner->SetValue(UString("ItemsSource"), items.get());
    Measure(owner.get());
    N::Collection* children = Children(owner.get());
    ASSERT_EQ(children->GetCount(), 3u);
    auto* first = dynamic_cast<Forgetful*>(children->Item(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(Property::ToString(first->GetValue(UString("Header"))), UString("a"));
    items->Remove(nullptr, 1);
    EXPECT_EQ(Forgetful::forgotten, std::vector<std::string>({ "b" }));
    items->Clear();
    EXPECT_EQ(Forgetful::forgotten, std::vector<std::string>({ "b", "a", "c" }));
    EXPECT_EQ(Children(owner.get())->GetCount(), 0u);
}

TEST(ItemsControl, RegistersItsTypeNames)
{
    const struct {
        const char* name;
        const char* base;
        bool itemsControl;
    } cases[] = {
        { "ItemsControl", "Control", true },
        { "HeaderedItemsControl", "ItemsControl", true },
        { "GridView", "ItemsControl", true },
        { "ItemsWrapGrid", "ItemsControl", true },
        { "GridViewHeaderItem", "Control", false },
        { "ItemsStackPanel", "StackPanel", false },
        { "ItemsPresenter", "FrameworkElement", false },
        { "Selector", "ItemsControl", true },
        { "SelectorItem", "ContentControl", false },
    };
    for (const auto& c : cases) {
        Ref<N::Element> made(N::TakeAs<N::Element>(N::PropertyType::CreateByName(UString(c.name))));
        ASSERT_TRUE(made) << c.name;
        EXPECT_EQ(made->GetTypeName(), UString(c.name)) << c.name;
        EXPECT_TRUE(N::PropertyType::IsKindOfName(made->GetType(), c.base)) << c.name;
        EXPECT_EQ(dynamic_cast<ItemsControl*>(made.get()) != nullptr, c.itemsControl) << c.name;
    }
    Ref<N::Element> stack(N::TakeAs<N::Element>(N::PropertyType::CreateByName(UString("ItemsStackPanel"))));
    EXPECT_TRUE(dynamic_cast<StackPanel*>(stack.get()));
    Ref<N::Element> header(N::TakeAs<N::Element>(N::PropertyType::CreateByName(UString("GridViewHeaderItem"))));
    EXPECT_TRUE(dynamic_cast<Control*>(header.get()));
}
