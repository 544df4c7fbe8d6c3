/*
 * Pins the layout arithmetic of FrameworkElement and the state flags that decide what is laid out
 * again. MeasureCore turns an offered size into the one its content override receives and turns
 * the answer into a stored desired size; ArrangeCore places the element from that size, so tests
 * measure first. A TestLeaf plays the content and records what it is given. The UpdateLayout tests
 * run both steps from a root over a client rectangle, and the last two tests cover point
 * translation down the tree and the current CoreWindow.
 */
#include "LayoutTestElements.h"

#include "ObjectModel/Values/InterfaceEnums.h"
#include "UI/Visuals/Tree/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using N::Property;
using N::Ref;

namespace {
// Offered as a width or height, this value means that the dimension is not constrained.
constexpr double kUnset = FrameworkElement::kUnset;
} // namespace

TEST(FrameworkElementLayout, MeasureHandsTheContentWhatTheRulesGive)
{
    // Limits and frames are applied on the way in and the frames added again on the way out.
    // Margins of 1,2,3,4 turn 300 x 100 into 296 x 94 for the content, and its answer of 20 x 10
    // into 24 x 16. A layout scale of 2 halves the offer, 200 to 100, and doubles the answer, 30
    // to 60.
    const struct {
        const char* what;
        std::function<void(TestLeaf*)> setup;
        // With kUnset as the height, even an explicit Height of 30 does not reach the content,
        // though it still sets the desired height. An unset width is replaced instead: with a
        // MinWidth of 10 the content is offered 10.
        double availableWidth, availableHeight;
        double contentWidth, contentHeight; // what the override answers
        // A maximum is applied before the padding comes off: 80 is cut to 50, then 4 on each side
        // leaves 42. The border thickness is not taken off here: padding 4 and border 1 turn 100
        // into 92.
        double measuredWidth, measuredHeight; // what the override is given
        // Padding and border are both added to the answer: 20 + 8 + 2 = 30. A width of 50% becomes
        // the desired width, 150 of 300, whatever the content says, while a percentage height
        // leaves the content's 10.
        double desiredWidth, desiredHeight;
    } cases[] = {
        { "plain", [](TestLeaf*) {}, 300, 100, 20, 10, 300, 100, 20, 10 },
        { "a 50 percent width", [](TestLeaf* e) { Set(e, "Width", "50%"); }, 300, 100, 20, 10, 150, 100, 150, 10 },
        { "an explicit size", [](TestLeaf* e) { Set(e, "Width", 40); Set(e, "Height", 30); }, 300, 100, 20, 10, 40,
            30, 40, 30 },
        { "a percentage height stays the working height",
            [](TestLeaf* e) { Set(e, "Height", "50%"); }, 300, 100, 20, 10, 300, 100, 20, 10 },
        { "margins", [](TestLeaf* e) { Set(e, "Margin", "1,2,3,4"); }, 300, 100, 20, 10, 296, 94, 24, 16 },
        { "an unset margin side counts 0", [](TestLeaf* e) { Set(e, "Margin", "Auto,2,3,4"); }, 300, 100, 20, 10,
            297, 94, 23, 16 },
        { "MaxWidth 0 is no maximum", [](TestLeaf* e) { Set(e, "MaxWidth", 0.0); }, 80, 100, 20, 10, 80, 100, 20, 10 },
        { "MaxWidth 50", [](TestLeaf* e) { Set(e, "MaxWidth", 50); }, 80, 100, 20, 10, 50, 100, 20, 10 },
        { "MaxWidth 50 less padding", [](TestLeaf* e) { Set(e, "MaxWidth", 50); Set(e, "Padding", 4); }, 80, 100, 20,
            10, 42, 92, 28, 18 },
        { "padding 4 and border 1", [](TestLeaf* e) { Set(e, "Padding", 4); Set(e, "BorderThickness", 1); }, 100,
            100, 20, 20, 92, 92, 30, 30 },
        { "a zero border counts nothing", [](TestLeaf* e) { Set(e, "BorderThickness", 0.0); }, 100, 100, 20, 20,
            100, 100, 20, 20 },
        { "an unconstrained height passes through", [](TestLeaf* e) { Set(e, "Height", 30); Set(e, "MinHeight", 5); },
            100, kUnset, 20, 10, 100, kUnset, 20, 30 },
        { "an unconstrained width does not", [](TestLeaf* e) { Set(e, "MinWidth", 10); }, kUnset, 50, 20, 10, 10,
            50, 20, 10 },
        { "minimum sizes", [](TestLeaf* e) { Set(e, "MinWidth", 50); Set(e, "MinHeight", 40); }, 100, 100, 20, 10,
            100, 100, 50, 40 },
        { "MaxHeight cuts the desired height", [](TestLeaf* e) { Set(e, "MaxHeight", 15); }, 100, 100, 20, 30, 100,
            15, 20, 15 },
        { "a layout scale of 2", [](TestLeaf* e) { e->SetValue(UString("LayoutTransform"), Ref<ScaleTransform>(new ScaleTransform(2, 2)).get()); },
            200, 100, 30, 20, 100, 50, 60, 40 },
        { "a number as layout scale", [](TestLeaf* e) { Set(e, "LayoutTransform", 2.0); }, 200, 100, 30, 20, 100,
            50, 60, 40 },
        { "a layout scale of 0 counts 1", [](TestLeaf* e) { e->SetValue(UString("LayoutTransform"), Ref<ScaleTransform>(new ScaleTransform(0, 0)).get()); },
            200, 100, 30, 20, 200, 100, 30, 20 },
        { "a scale that is not a number counts 1", [](TestLeaf* e) { Set(e, "LayoutTransform", std::nan("")); },
            200, 100, 30, 20, 200, 100, 30, 20 },
    };
    for (const auto& c : cases) {
        // A new leaf for every case, so that no property or flag carries over to the next.
        Ref<TestLeaf> leaf(new TestLeaf(c.contentWidth, c.contentHeight));
        c.setup(leaf.get());
        const Size desired = leaf->MeasureCore(nullptr, Size(c.availableWidth, c.availableHeight), false);
        EXPECT_DOUBLE_EQ(leaf->measuredWidth, c.measuredWidth) << c.what;
        EXPECT_DOUBLE_EQ(leaf->measuredHeight, c.measuredHeight) << c.what;
        EXPECT_DOUBLE_EQ(desired.width, c.desiredWidth) << c.what;
        EXPECT_DOUBLE_EQ(desired.height, c.desiredHeight) << c.what;
        // The result is also kept on the element as a local value, which has to agree with the one
        // returned.
        auto* stored = dynamic_cast<Size*>(leaf->GetLocalValue(UString("DesiredSize")));
        ASSERT_TRUE(stored) << c.what;
        EXPECT_TRUE(*stored == desired) << c.what;
        // Measuring clears its own flags but leaves the arrange flag standing, since a new desired
        // size still has to be placed.
        EXPECT_EQ(leaf->GetStateFlags() & UIElement::kMeasureFlags, 0u) << c.what;
        EXPECT_TRUE(leaf->GetStateFlags() & UIElement::kFlagArrangeInvalid) << c.what;
    }
}

TEST(FrameworkElementLayout, TheLargerOfEqualOrUnorderedNumbersIsTheSecond)
{
    // The minimum width is compared with a content width that is not a number: the second
    // operand (the content) wins, and so does an explicit width that is not a number.
    Ref<TestLeaf> leaf(new TestLeaf(std::nan(""), 10));
    Set(leaf.get(), "MinWidth", 5);
    // Every ordered comparison with a NaN is false, so a maximum that tests its first operand
    // falls through to the second. With the operands swapped, the result would be the minimum of 5
    // and this check would fail.
    EXPECT_TRUE(std::isnan(leaf->MeasureCore(nullptr, Size(100, 100), false).width));
}

TEST(FrameworkElementLayout, IncrementalMeasureGivesTheStoredSizeOfACleanElement)
{
    Ref<TestLeaf> leaf(new TestLeaf(20, 10));
    // A new element has no stored size to give, so it is measured even in an incremental pass.
    leaf->MeasureCore(nullptr, Size(100, 100), true);
    EXPECT_EQ(leaf->measures, 1);
    leaf->contentWidth = 30;
    // The field written above is invisible to the layout, and the stored 20 comes back. The full
    // pass that follows asks the content regardless of flags and finds 30.
    EXPECT_EQ(leaf->MeasureCore(nullptr, Size(100, 100), true).width, 20);
    EXPECT_EQ(leaf->measures, 1);
    EXPECT_EQ(leaf->MeasureCore(nullptr, Size(100, 100), false).width, 30);
    Set(leaf.get(), "Margin", 1); // marks measure
    // The content's 30 plus a margin of 1 on each side; this is the third call of the override.
    EXPECT_EQ(leaf->MeasureCore(nullptr, Size(100, 100), true).width, 32);
    EXPECT_EQ(leaf->measures, 3);
}

TEST(FrameworkElementLayout, ArrangePlacesByAlignment)
{
    // The leaf wants 40 x 30 in a slot of 100 x 50 at (10, 20). Centred, it starts at 10 + (100 -
    // 40) / 2 = 40; right-aligned, at 10 + 60 = 70; at the bottom, at 20 + 20 = 40.
    const struct {
        const char* what;
        std::function<void(TestLeaf*)> setup;
        // Stretch fills the slot only while nothing limits the size. A width limit centres the
        // element, so MaxWidth 60 gives x = 10 + 20 = 30, but the vertical axis does not follow
        // suit: MaxHeight 20 keeps y at 20.
        double x, y, width, height; // offset and render size in a (10, 20, 100, 50) rectangle
    } cases[] = {
        { "stretch with auto sizes fills", [](TestLeaf*) {}, 10, 20, 100, 50 },
        { "center", [](TestLeaf* e) { Set(e, "HorizontalAlignment", "Center"); }, 40, 20, 40, 50 },
        { "stretch with a width is centred", [](TestLeaf* e) { Set(e, "Width", 40); }, 40, 20, 40, 50 },
        { "left", [](TestLeaf* e) { Set(e, "HorizontalAlignment", "Left"); }, 10, 20, 40, 50 },
        { "right", [](TestLeaf* e) { Set(e, "HorizontalAlignment", "Right"); }, 70, 20, 40, 50 },
        { "top", [](TestLeaf* e) { Set(e, "VerticalAlignment", "Top"); }, 10, 20, 100, 30 },
        { "bottom", [](TestLeaf* e) { Set(e, "VerticalAlignment", "Bottom"); }, 10, 40, 100, 30 },
        { "vertical center", [](TestLeaf* e) { Set(e, "VerticalAlignment", "Center"); }, 10, 30, 100, 30 },
        { "margins", [](TestLeaf* e) { Set(e, "Margin", "1,2,3,4"); }, 11, 22, 96, 44 },
        { "an unset margin side counts 0", [](TestLeaf* e) { Set(e, "Margin", "Auto,2,3,Auto"); }, 10, 22, 97, 48 },
        { "a percentage width of the rectangle", [](TestLeaf* e) { Set(e, "Width", "50%"); Set(e, "HorizontalAlignment", "Left"); },
            10, 20, 50, 50 },
        { "MaxWidth centres a stretched element", [](TestLeaf* e) { Set(e, "MaxWidth", 60); }, 30, 20, 60, 50 },
        { "MaxHeight moves nothing", [](TestLeaf* e) { Set(e, "MaxHeight", 20); }, 10, 20, 100, 20 },
        { "MinWidth", [](TestLeaf* e) { Set(e, "MinWidth", 70); Set(e, "HorizontalAlignment", "Left"); }, 10, 20,
            70, 50 },
    };
    for (const auto& c : cases) {
        Ref<TestLeaf> leaf(new TestLeaf(40, 30));
        c.setup(leaf.get());
        // Arrange takes the 40 x 30 of the aligned cases from the desired size stored by this
        // call.
        leaf->MeasureCore(nullptr, Size(100, 50), false);
        leaf->ArrangeCore(HRect(10, 20, 100, 50));
        EXPECT_DOUBLE_EQ(leaf->GetOffsetX(), c.x) << c.what;
        EXPECT_DOUBLE_EQ(leaf->GetOffsetY(), c.y) << c.what;
        EXPECT_DOUBLE_EQ(leaf->GetRenderSize().width, c.width) << c.what;
        EXPECT_DOUBLE_EQ(leaf->GetRenderSize().height, c.height) << c.what;
        EXPECT_FALSE(leaf->GetStateFlags() & UIElement::kFlagArrangeInvalid) << c.what;
    }
}

TEST(FrameworkElementLayout, AlignmentsAreThePositionalSharedValues)
{
    // The number of an alignment is its position in the type, so a change of order would alter
    // what a stored number means.
    EXPECT_EQ(Property::ToInt(GetVerticalAlignmentType()->Find("Top")), 3);
    EXPECT_EQ(Property::ToInt(GetVerticalAlignmentType()->Find("Bottom")), 0);
    Ref<TestLeaf> leaf(new TestLeaf);
    // These compare the objects themselves, not their contents: a default is one shared instance,
    // and an element without its own value returns that instance.
    EXPECT_EQ(leaf->GetValue(UString("VerticalAlignment")), GetVerticalAlignmentType()->Find("Stretch"));
    EXPECT_EQ(leaf->GetValue(UString("Width")), QualifiedDouble::GetZero());
    EXPECT_EQ(leaf->GetValue(UString("Margin")), Thickness::GetZero());
}

TEST(FrameworkElementLayout, PaddingAndBorderFrameTheContent)
{
    Ref<TestLeaf> leaf(new TestLeaf(20, 20));
    Set(leaf.get(), "Padding", 4);
    Set(leaf.get(), "BorderThickness", 1);
    leaf->MeasureCore(nullptr, Size(100, 100), false);
    leaf->ArrangeCore(HRect(0, 0, 100, 60));
    // Padding moves the content to (4, 4) and takes 8 from each dimension: 92 x 52. As in
    // measuring, the border thickness does not shrink this rectangle. The render size covers the
    // frame too and stays at 100 x 60.
    EXPECT_EQ(leaf->arranged, (std::vector<double> { 4, 4, 92, 52 }));
    EXPECT_EQ(leaf->GetRenderSize().width, 100);
    EXPECT_EQ(leaf->GetRenderSize().height, 60);
}

TEST(FrameworkElementLayout, ALayoutScaleOfTwoHalvesTheContentRectangle)
{
    Ref<TestLeaf> leaf(new TestLeaf(30, 20));
    leaf->SetValue(UString("LayoutTransform"), Ref<ScaleTransform>(new ScaleTransform(2, 2)).get());
    leaf->MeasureCore(nullptr, Size(200, 100), false);
    leaf->ArrangeCore(HRect(0, 0, 200, 100));
    // 200 x 100 divided by 2. The render size is kept unscaled in the same way, so its width reads
    // 100 although the slot is 200 wide.
    EXPECT_EQ(leaf->arranged, (std::vector<double> { 0, 0, 100, 50 }));
    EXPECT_EQ(leaf->GetRenderSize().width, 100); // in the element's own space
}

TEST(FrameworkElementLayout, ACollapsedElementMeasuresNothingAndIsNotArranged)
{
    Ref<TestLeaf> leaf(new TestLeaf(20, 20));
    leaf->MeasureCore(nullptr, Size(100, 100), false);
    leaf->ArrangeCore(HRect(5, 5, 50, 50));
    Ref<TestLeaf> fresh(new TestLeaf(20, 20));
    // One element already has a place and the other was never laid out; collapsing must behave the
    // same for both.
    for (TestLeaf* element : { leaf.get(), fresh.get() }) {
        Set(element, "Visibility", "Collapsed");
        EXPECT_TRUE(element->IsCollapsed());
        EXPECT_FALSE(element->IsVisible());
        const int measures = element->measures;
        const Size desired = element->MeasureCore(nullptr, Size(100, 100), false);
        EXPECT_EQ(desired.width, 0);
        EXPECT_EQ(desired.height, 0);
        EXPECT_EQ(element->measures, measures);
        // A different rectangle from the first one, so an arrange that went through would show in
        // the offset and width checked below.
        element->ArrangeCore(HRect(0, 0, 80, 80));
    }
    // Skipping the arrange also leaves the mark of a new element, so its first real layout is
    // still to come.
    EXPECT_TRUE(fresh->GetStateFlags() & UIElement::kFlagNew);
    EXPECT_EQ(leaf->GetOffsetX(), 5);
    EXPECT_EQ(leaf->GetRenderSize().width, 50);
    EXPECT_TRUE(leaf->GetStateFlags() & UIElement::kFlagArrangeInvalid); // its arrange bit stays
}

TEST(FrameworkElementLayout, VisibilityMarksAsItsThreeRulesSay)
{
    Ref<TestLeaf> leaf(new TestLeaf(20, 20));
    leaf->MeasureCore(nullptr, Size(100, 100), false);
    leaf->ArrangeCore(HRect(0, 0, 50, 50));
    // SetFlags replaces the whole word, which leaves visible as the only flag; the bits read later
    // come from the property change alone.
    UIElement::SetFlags(leaf.get(), UIElement::kFlagVisible);

    Set(leaf.get(), "Visibility", "Hidden"); // keeps its slot, draws nothing
    // The mask keeps the six lowest bits. Among them 0x2 stands for measure, 0x4 for render, 0x8
    // for arrange, 0x10 for collapsed and 0x20 for visible, so 0x6 also says that the element is
    // no longer visible.
    EXPECT_EQ(leaf->GetStateFlags() & 0x3Fu, 0x6u); // render from the rule, measure from the metadata
    // Clears measure, render and arrange, so that the change back to Visible has to set its own
    // marks: 0x20 + 0x4 + 0x2 = 0x26.
    UIElement::SetFlags(leaf.get(), leaf->GetStateFlags() & ~0xEu);
    Set(leaf.get(), "Visibility", "Visible");
    EXPECT_EQ(leaf->GetStateFlags() & 0x3Fu, 0x26u);

    UIElement::SetFlags(leaf.get(), UIElement::kFlagVisible);
    Set(leaf.get(), "Visibility", "Collapsed");
    // Collapsed and measure. No render bit is set here, unlike for Hidden: the slot itself goes
    // away, so the layout has to run.
    EXPECT_EQ(leaf->GetStateFlags() & 0x3Fu, 0x12u);
    UIElement::SetFlags(leaf.get(), UIElement::kFlagCollapsed);
    Set(leaf.get(), "Visibility", "Visible");
    EXPECT_EQ(leaf->GetStateFlags() & 0x3Fu, 0x22u); // leaving Collapsed marks measure only
}

TEST(FrameworkElementLayout, SizeChangedIsRaisedOnceBeforeTheNewSizeIsStored)
{
    struct Own : TestLeaf {
        void OnSizeChanged(N::Element*, RoutedEventArgs* args)
        {
            ++calls;
            // Read while the event is being handled: the element still reports its old size, so a
            // handler that needs the new one must take it from the arguments.
            seenWidth = GetRenderSize().width;
            newWidth = dynamic_cast<Size*>(args->GetValue(UString("NewSize")))->width;
            previousWidth = dynamic_cast<Size*>(args->GetValue(UString("PreviousSize")))->width;
        }
        int calls = 0;
        double seenWidth = -1, newWidth = -1, previousWidth = -1;
    };
    Ref<Own> own(new Own);
    own->AddHandler(&FrameworkElement::SizeChangedEvent, ToRoutedEventHandler(&Own::OnSizeChanged));
    own->MeasureCore(nullptr, Size(100, 100), false);
    own->ArrangeCore(HRect(0, 0, 60, 40));
    // The same rectangle again gives the same size, so no second event may follow.
    own->ArrangeCore(HRect(0, 0, 60, 40));
    EXPECT_EQ(own->calls, 1);
    EXPECT_EQ(own->seenWidth, 0);
    EXPECT_EQ(own->previousWidth, 0);
    EXPECT_EQ(own->newWidth, 60);
    own->ArrangeCore(HRect(0, 0, 70, 40));
    EXPECT_EQ(own->calls, 2);
    // During the second event the element still has the 60 of the first arrange, not the new 70.
    EXPECT_EQ(own->seenWidth, 60);
}

TEST(FrameworkElementLayout, UpdateLayoutSkipsACleanRoot)
{
    Ref<TestLeaf> root(new TestLeaf(20, 20));
    const wxRect client(0, 0, 200, 100);
    // The return value tells whether anything was arranged. The root is stretched over the client
    // rectangle, hence a width of 200 for content of 20.
    EXPECT_TRUE(FrameworkElement::UpdateLayout(root.get(), nullptr, client, false));
    EXPECT_EQ(root->measures, 1);
    EXPECT_EQ(root->arranges, 1);
    EXPECT_EQ(root->GetRenderSize().width, 200);

    // Clean and the same client size: nothing is measured or arranged, in both kinds of pass.
    EXPECT_FALSE(FrameworkElement::UpdateLayout(root.get(), nullptr, client, true));
    EXPECT_EQ(root->measures, 1);
    EXPECT_FALSE(FrameworkElement::UpdateLayout(root.get(), nullptr, client, false));
    EXPECT_EQ(root->measures, 2); // a full pass measures, finds the same size and stops
    EXPECT_EQ(root->arranges, 1);

    // A resize marks measure and arrange.
    UIElement::SetFlags(root.get(), root->GetStateFlags() | 0xA);
    EXPECT_TRUE(FrameworkElement::UpdateLayout(root.get(), nullptr, wxRect(0, 0, 300, 100), false));
    EXPECT_EQ(root->arranges, 2);
    EXPECT_EQ(root->GetRenderSize().width, 300);
}

TEST(FrameworkElementLayout, UpdateLayoutMeasuresOnceMoreWhenArrangeAsksForIt)
{
    struct Restless : TestLeaf {
        Size ArrangeOverride(const HRect& rect) override
        {
            // The counter goes up in the base call below, so this holds in the first arrange only.
            // The request is not repeated, and the layout can settle in the second round.
            if (arranges == 0)
                UIElement::SetFlags(this, GetStateFlags() | kFlagMeasureInvalid);
            return TestLeaf::ArrangeOverride(rect);
        }
    };
    Ref<Restless> root(new Restless);
    EXPECT_TRUE(FrameworkElement::UpdateLayout(root.get(), nullptr, wxRect(0, 0, 50, 50), false));
    // One extra round is run within the same UpdateLayout call, so both steps count 2.
    EXPECT_EQ(root->measures, 2);
    EXPECT_EQ(root->arranges, 2);
}

TEST(UIElement, TranslatesPointsFromAncestors)
{
    Ref<TestLeaf> root(new TestLeaf), parent(new TestLeaf), child(new TestLeaf);
    Visual::SetVisualParent(parent.get(), root.get());
    Visual::SetVisualParent(child.get(), parent.get());
    root->SetValue(UString("LayoutTransform"), Ref<ScaleTransform>(new ScaleTransform(2, 2)).get());
    parent->SetOffset(10, 20);
    child->SetOffset(5, 5);
    // The window point (50, 70): the root's zoom undone (25, 35), the parent's offset (15, 15),
    // the child's (10, 10).
    const Point inChild = UIElement::TranslatePointFromAncestor(Point(50, 70), nullptr, child.get());
    EXPECT_DOUBLE_EQ(inChild.x, 10);
    EXPECT_DOUBLE_EQ(inChild.y, 10);
    // From the parent's space: the parent's own offset is taken off as well.
    const Point fromParent = UIElement::TranslatePointFromAncestor(Point(30, 40), parent.get(), child.get());
    EXPECT_DOUBLE_EQ(fromParent.x, 15);
    EXPECT_DOUBLE_EQ(fromParent.y, 15);
    // A zoom of 0 leaves the point alone instead of dividing by it.
    root->SetValue(UString("LayoutTransform"), Ref<ScaleTransform>(new ScaleTransform(0, 0)).get());
    const Point unscaled = UIElement::TranslatePointFromAncestor(Point(50, 70), nullptr, child.get());
    // With the zoom ignored only the offsets come off: 50 - 15 = 35 and 70 - 25 = 45.
    EXPECT_DOUBLE_EQ(unscaled.x, 35);
    EXPECT_DOUBLE_EQ(unscaled.y, 45);
    // The axes are judged separately: a zoom that is not a number leaves x at 50 - 15 = 35, while
    // y is still halved, 70 / 2 - 25 = 10.
    root->SetValue(UString("LayoutTransform"), Ref<ScaleTransform>(new ScaleTransform(std::nan(""), 2)).get());
    const Point half = UIElement::TranslatePointFromAncestor(Point(50, 70), nullptr, child.get());
    EXPECT_DOUBLE_EQ(half.x, 35);
    EXPECT_DOUBLE_EQ(half.y, 10);
}

TEST(CoreWindow, IsTheCurrentOneWhileItLives)
{
    EXPECT_TRUE(N::PropertyType::HasFlags(GetCoreWindowType(), N::PropertyType::kTransient));
    {
        Ref<CoreWindow> first(new CoreWindow);
        // Constructing a window is enough to make it the current one; no further call is needed.
        EXPECT_EQ(CoreWindow::GetCurrent(), first.get());
        first->SetClientSize(640, 480);
        auto* size = dynamic_cast<Size*>(first->GetValue(UString("ClientSize")));
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, 640);
        {
            Ref<CoreWindow> second(new CoreWindow);
            EXPECT_EQ(CoreWindow::GetCurrent(), second.get());
        }
        // The end of the second window leaves no current window. The first one is still alive but
        // is not put back, so code asking for the current window must expect null.
        EXPECT_EQ(CoreWindow::GetCurrent(), nullptr);
    }
    // Neither type can be made by name, unlike Panel; a caller gets null instead of an object.
    EXPECT_EQ(N::PropertyType::CreateByName(UString("CoreWindow")), nullptr);
    EXPECT_EQ(N::PropertyType::CreateByName(UString("FrameworkElement")), nullptr);
    // The events must be registered under these names, because lookups go by the text.
    ASSERT_TRUE(EventManager::FindRoutedEvent(UString("SizeChanged")));
    ASSERT_TRUE(EventManager::FindRoutedEvent(UString("ContextRequested")));
}
