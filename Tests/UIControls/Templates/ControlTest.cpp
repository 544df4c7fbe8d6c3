/*
 * Checks the templated control from its registration to the tree it builds from a template. The
 * helpers make a template in code and store it under "Template"; ApplyTemplate or MeasureCore then
 * creates the tree, and only after that can GetTemplateChild find the named parts. From there the
 * tests follow property changes outwards: into the requested visual state, the focus value of an
 * enclosing control, the layout flags of the parts and the visibility of a header. Nearly all
 * values are read back by property name, and many are compared as pointers, so shared instances
 * matter.
 */
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Elements/WeakReference.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Templates/Control.h"
#include "UI/Controls/Templates/ControlTemplate.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Grid.h"
#include "UI/Visuals/Tree/ControlHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using N::Property;
using N::Ref;

namespace {

// The order is part of the expectation: the catalogue test looks for each name only behind the
// place where it found the one before. Sorting the list, which would put PivotHeaderItem ahead of
// PivotItem, makes that test fail.
const char* const kCatalogue[] = {
    "AutoSuggestBox", "CalendarDatePicker", "CalendarDayPicker", "CalendarPanel", "CalendarView",
    "CalendarViewDayItem", "ContentDialog", "DatePicker", "DatePickerFlyoutPresenter", "FlipView", "FlipViewItem",
    "GridViewItem", "GroupItem", "Hub", "HubSection", "ListPickerFlyoutPresenter", "LoopingSelector",
    "LoopingSelectorItem", "MediaPlayerElement", "MediaPlayerPresenter", "MediaTransportControls",
    "PickerFlyoutPresenter", "Pivot", "PivotItem", "PivotHeaderItem", "PivotHeaderPanel", "PivotPanel",
    "ProgressRing", "SemanticZoom", "SettingsFlyout", "TimePicker", "TimePickerFlyoutPresenter", "ToolTip",
};

void SetText(N::Element* element, const char* name, const char* text)
{
    // This value lives on the stack and ends with the call, so the helper relies on SetValue not
    // needing the pointer afterwards.
    const Property value(text);
    element->SetValue(UString(name), &value);
}

// A template whose root is a Grid named "grid" holding Borders named by the arguments.
Ref<ControlTemplate> GridTemplate(std::initializer_list<const char*> borders)
{
    Ref<ControlTemplate> tmpl(new ControlTemplate);
    // Each Ref takes over the first reference of a new object. When the function returns, the
    // local ones are dropped and the tree lives on through the template, which holds the grid,
    // which holds the borders.
    Ref<Grid> grid(new Grid);
    SetText(grid.get(), "x:Name", "grid");
    // Children are added in argument order, so { "first", "second" } gives a grid with two
    // borders; an empty list would give a bare grid.
    for (const char* name : borders) {
        Ref<Border> border(new Border);
        SetText(border.get(), "x:Name", name);
        grid->GetChildren(true)->Add(border.get());
    }
    tmpl->SetValue(UString("VisualTreeRootNode"), grid.get());
    return tmpl;
}

Ref<Control> TemplatedControl(std::initializer_list<const char*> borders = { "border" })
{
    Ref<Control> control(new Control);
    // The temporary reference to the template ends with this statement. From here on the control's
    // own property value keeps the template alive until ApplyTemplate needs it.
    control->SetValue(UString("Template"), GridTemplate(borders).get());
    return control;
}

// Counts the calls of the virtual state callbacks.
class CountingControl : public Control {
public:
    void OnStatePropertyChanged(const N::PropertyChangeRecord* change) override
    {
        ++stateChanges;
        // The base call has to stay: the test that counts changes also reads the requested state,
        // which the control's own handling produces.
        Control::OnStatePropertyChanged(change);
    }
    int stateChanges = 0;
};

} // namespace

TEST(Control, RegistersItsPropertiesInOrderWithTheirMetadata)
{
    Ref<Control> control(new Control);
    std::vector<std::string> names;
    // The descriptors form a linked list, and walking it gives the order of registration that the
    // next comparison depends on.
    for (const N::PropertyDescriptor* d = GetControlType()->GetDescriptors(); d; d = d->GetNext())
        names.push_back(d->GetName().c_str());
    const std::vector<std::string> expected { "Focusable", "IsEnabled", "IsMouseOver", "IsFocused", "IsTabStop",
        "RequestedTheme", "TabIndex", "Template", "UseSystemFocusVisuals", "Control.IsTemplateFocusTarget" };
    // Comparing whole lists makes a property that was added, dropped or moved fail here, even when
    // each single descriptor is right.
    EXPECT_EQ(names, expected);

    const struct {
        const char* name;
        // Compared by address, not by content, so a row must name the one shared instance, such as
        // N::GetTrue() or the result of an enum's Find. For "Template" the expected default is the
        // declared type object itself: reading the unset property yields that type and not null.
        const Property* defaultValue;
        int flags; // -1: no metadata
    } cases[] = {
        { "Focusable", N::GetTrue(), -1 },
        { "IsEnabled", N::GetTrue(), 0 },
        { "IsMouseOver", N::GetFalse(), 0 },
        { "IsFocused", N::GetFalse(), 0 },
        { "IsTabStop", N::GetTrue(), -1 },
        { "RequestedTheme", GetElementThemeType()->Find("Default"), N::FrameworkPropertyMetadata::kAffectsArrange },
        { "TabIndex", nullptr, -1 },
        { "Template", GetControlTemplateType(), -1 },
        { "UseSystemFocusVisuals", N::GetTrue(), -1 },
        { "Control.IsTemplateFocusTarget", N::GetFalse(), -1 },
    };
    for (const auto& c : cases) {
        const N::PropertyDescriptor* d = N::PropertyType::FindPropertyDescriptor(GetControlType(), UString(c.name));
        ASSERT_TRUE(d) << c.name;
        EXPECT_EQ(d->GetDefaultValue(), c.defaultValue) << c.name;
        // Nothing was set on this control, so reading the property must fall through to the very
        // object the descriptor holds as default.
        EXPECT_EQ(control->GetValue(UString(c.name)), c.defaultValue) << c.name;
        // Zero and -1 differ: "IsEnabled" with 0 must have metadata that carries no flags but does
        // have a callback, while "Focusable" with -1 must have no metadata at all.
        if (c.flags < 0) {
            EXPECT_EQ(d->GetMetadata(), nullptr) << c.name;
        } else {
            auto* metadata = dynamic_cast<N::FrameworkPropertyMetadata*>(d->GetMetadata());
            ASSERT_TRUE(metadata) << c.name;
            EXPECT_EQ(N::PropertyMetadata::GetFlags(metadata), c.flags) << c.name;
            EXPECT_TRUE(metadata->GetCallback()) << c.name;
        }
    }
}

TEST(Control, CatalogueTypesFollowControlAndCreateControlsOfTheirOwnType)
{
    // Registered after Control, in the catalogue's order (other control classes may come between).
    const auto& list = N::PropertyType::GetList();
    auto previous = std::find(list.begin(), list.end(), GetControlType());
    ASSERT_NE(previous, list.end());
    for (size_t i = 0; i < std::size(kCatalogue); ++i) {
        // Starting one past the previous hit turns the search into a check of order. Unrelated
        // types in between are skipped, but a type registered before its predecessor in the list
        // is not found.
        const auto at = std::find(previous + 1, list.end(), N::PropertyType::FindType(UString(kCatalogue[i])));
        // This must stop the test, because the iterator is dereferenced below and the next round
        // starts from the element after it.
        ASSERT_NE(at, list.end()) << kCatalogue[i];
        previous = at;
        const N::PropertyType* type = *at;
        EXPECT_EQ(type->GetName(), kCatalogue[i]);
        // The base is compared directly, so a type that reached Control through some class in
        // between would fail.
        EXPECT_EQ(type->GetBase(), GetControlType()) << kCatalogue[i];
        Ref<Control> made(N::TakeAs<Control>(N::PropertyType::CreateByName(UString(kCatalogue[i]))));
        ASSERT_TRUE(made) << kCatalogue[i];
        EXPECT_EQ(made->GetType(), type);
        // None of these types brings a template of its own, so there is no root to return, yet
        // measuring still gives a size: 7 by 7 when 100 by 100 is offered.
        EXPECT_EQ(made->ApplyTemplate(), nullptr);
        const Size desired = made->MeasureCore(nullptr, Size(100, 100), false);
        EXPECT_EQ(desired.width, 7) << kCatalogue[i];
        EXPECT_EQ(desired.height, 7) << kCatalogue[i];
    }
}

TEST(Control, OwnsItsTemplateRootThroughOneReference)
{
    Ref<Control> control(new Control);
    auto* root = new Border; // one reference, handed to the control
    // The weak reference adds nothing to the count, as the check for 1 below shows, and it can
    // still be asked once the root is gone, when the raw pointer can't.
    Ref<N::WeakReference> watch(N::WeakReference::GetWeakReference(root));
    control->SetTemplateRoot(root);
    // The count is still 1 because SetTemplateRoot took over the caller's reference instead of
    // adding its own. The caller must therefore not release the root afterwards.
    EXPECT_EQ(root->GetCount(), 1u);
    EXPECT_EQ(root->GetVisualParent(), control.get());
    EXPECT_EQ(control->GetSingleVisualChild(), root);
    EXPECT_EQ(GetControlHooks().GetTemplateRoot(control.get()), root);
    // Installing a root requests the current state at once and without transitions, though no
    // state property has changed.
    EXPECT_EQ(control->GetRequestedState(), "Normal");
    EXPECT_FALSE(control->GetRequestedTransitions());

    // The same root again changes nothing; another one releases the first.
    control->SetTemplateRoot(root);
    // No second reference was handed over this time, so the control must recognise its own root
    // and neither release it nor count it again.
    EXPECT_EQ(root->GetCount(), 1u);
    control->SetTemplateRoot(new Border);
    // From here on the pointer in root is dead, and only the weak reference may be used.
    EXPECT_EQ(watch->Get(), nullptr);

    // A template applied later leaves the installed root alone.
    N::Element* installed = control->GetTemplateRoot();
    control->SetValue(UString("Template"), GridTemplate({ "b" }).get());
    EXPECT_EQ(control->ApplyTemplate(), installed);
}

TEST(Control, AppliesItsTemplateOnceAndOnlyAControlTemplate)
{
    Ref<Control> bare(new Control);
    EXPECT_EQ(bare->ApplyTemplate(), nullptr);
    // The property's declared type takes nothing else.
    Ref<Border> other(new Border);
    // SetValue reports the refused type by returning false, and the property stays unset, so
    // applying the template still gives nothing.
    EXPECT_FALSE(bare->SetValue(UString("Template"), other.get()));
    EXPECT_EQ(bare->ApplyTemplate(), nullptr);

    Ref<Control> control = TemplatedControl();
    N::Element* root = control->ApplyTemplate();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetTypeName(), "Grid");
    // Measuring applies the template too, so two passes with different sizes are a chance to build
    // a second tree; the root has to be the same object afterwards.
    control->MeasureCore(nullptr, Size(100, 100), false);
    control->MeasureCore(nullptr, Size(50, 50), false);
    EXPECT_EQ(control->ApplyTemplate(), root);
    // The lookup covers the root itself and not just the parts below it.
    EXPECT_EQ(control->GetTemplateChild(UString("grid")), root);
    EXPECT_EQ(control->GetTemplateChild(UString("border"))->GetTypeName(), "Border");
    EXPECT_EQ(control->GetTemplateChild(UString("nothing")), nullptr);
    EXPECT_EQ(control->FindName(UString("border")), control->GetTemplateChild(UString("border")));
}

TEST(Control, ChoosesTheVisualStateInOrder)
{
    // The rows fix the precedence: Disabled beats Focused, Focused beats PointerOver, and Normal
    // is what remains. A control that is enabled, focused and under the mouse is therefore
    // "Focused".
    const struct {
        bool enabled, focused, mouseOver;
        const char* state;
    } cases[] = {
        { true, false, false, "Normal" },
        { true, false, true, "PointerOver" },
        { true, true, false, "Focused" },
        { true, true, true, "Focused" },
        { false, true, true, "Disabled" },
        { false, false, false, "Disabled" },
    };
    for (const auto& c : cases) {
        // A new control for each row keeps the flags and the requested state of the row before out
        // of the result.
        Ref<Control> control(new Control);
        control->SetValue(UString("IsEnabled"), N::GetBoolean(c.enabled));
        control->SetValue(UString("IsFocused"), N::GetBoolean(c.focused));
        control->SetValue(UString("IsMouseOver"), N::GetBoolean(c.mouseOver));
        // The call returns false on this control, which has no template root, but the state name
        // and the transitions argument are recorded all the same.
        EXPECT_FALSE(control->ChangeVisualState(true));
        EXPECT_EQ(control->GetRequestedState(), c.state) << c.enabled << c.focused << c.mouseOver;
        EXPECT_TRUE(control->GetRequestedTransitions());
    }
}

TEST(Control, StateChangesReachTheVirtualCallbacksAndAskOnlyOnceTheRootExists)
{
    Ref<CountingControl> control(new CountingControl);
    // The template is only stored here. With no root yet, the mouse change below reaches the
    // callback but requests no state.
    control->SetValue(UString("Template"), GridTemplate({ "b" }).get());
    control->SetValue(UString("IsMouseOver"), N::GetTrue());
    EXPECT_EQ(control->stateChanges, 1);
    EXPECT_TRUE(control->GetRequestedState().IsEmpty());

    // Applying the template catches up with the stored flags: the earlier IsMouseOver shows as
    // "PointerOver", without transitions because the tree is new.
    control->ApplyTemplate();
    EXPECT_EQ(control->GetRequestedState(), "PointerOver");
    EXPECT_FALSE(control->GetRequestedTransitions());
    control->SetValue(UString("IsEnabled"), N::GetFalse());
    // The total of 2 is one for IsMouseOver and one for IsEnabled; neither setting nor applying
    // the template counts as a state change.
    EXPECT_EQ(control->stateChanges, 2);
    EXPECT_EQ(control->GetRequestedState(), "Disabled");
    // A property change on a control that already has its root asks for transitions, unlike the
    // first request made when the root was installed.
    EXPECT_TRUE(control->GetRequestedTransitions());
}

TEST(Control, MirrorsItsFocusOnlyInsideAnotherControlsTemplate)
{
    Ref<Control> outer = TemplatedControl();
    Ref<Control> inner(new Control);
    inner->SetTemplatedParent(outer.get());
    // Without a visual parent only the state follows.
    inner->SetValue(UString("IsFocused"), N::GetTrue());
    // Having a templated parent is not enough; the outer control stays untouched until the inner
    // one also has a visual parent.
    EXPECT_EQ(outer->GetLocalValue(nullptr, UString("IsKeyboardFocused")), nullptr);

    auto* grid = dynamic_cast<Grid*>(outer->ApplyTemplate());
    ASSERT_TRUE(grid);
    grid->GetChildren(true)->Add(inner.get());
    // The link is made by hand after the child is added, since the mirroring depends on the visual
    // parent as well as on the templated one.
    Visual::SetVisualParent(inner.get(), grid);
    // IsFocused is still true from the first part, so it goes back to false first; otherwise
    // setting it to true would be no change.
    inner->SetValue(UString("IsFocused"), N::GetFalse());
    inner->SetValue(UString("IsFocused"), N::GetTrue());
    EXPECT_EQ(outer->GetLocalValue(nullptr, UString("IsKeyboardFocused")), N::GetTrue());
    inner->SetValue(UString("IsFocused"), N::GetFalse());
    // Losing the focus removes the local value from the outer control rather than storing false
    // there.
    EXPECT_EQ(outer->GetLocalValue(nullptr, UString("IsKeyboardFocused")), nullptr);
}

TEST(Control, ARequestedThemeMarksWhatLiesBelowTheRoot)
{
    Ref<Control> control = TemplatedControl({ "first", "second" });
    control->MeasureCore(nullptr, Size(100, 100), false);
    // A full layout pass comes first, so that the parts start out valid and a flag set later has a
    // cause.
    control->ArrangeCore(HRect(0, 0, 100, 100));
    auto* root = dynamic_cast<UIElement*>(control->GetTemplateRoot());
    ASSERT_TRUE(root);
    // Content under another name than "Children" or "Child" is not visited.
    Ref<Border> content(new Border);
    root->SetValue(UString("Content"), content.get());
    auto* first = dynamic_cast<UIElement*>(control->GetTemplateChild(UString("first")));
    auto* second = dynamic_cast<UIElement*>(control->GetTemplateChild(UString("second")));
    ASSERT_TRUE(first && second);
    // Checked after Content was set as well, so the flag found on this part below comes from the
    // theme change and from nothing earlier.
    EXPECT_FALSE(first->GetStateFlags() & UIElement::kFlagMeasureInvalid);

    control->SetValue(UString("RequestedTheme"), GetElementThemeType()->Find("Dark"));
    EXPECT_TRUE(first->GetStateFlags() & UIElement::kFlagMeasureInvalid);
    // Both children are checked because the walk has to cover the whole collection, not just its
    // first entry.
    EXPECT_TRUE(second->GetStateFlags() & UIElement::kFlagMeasureInvalid);
    EXPECT_FALSE(content->GetStateFlags() & UIElement::kFlagMeasureInvalid);

    // A root with nothing below it is not marked.
    Ref<Control> single(new Control);
    Ref<ControlTemplate> alone(new ControlTemplate);
    alone->SetValue(UString("VisualTreeRootNode"), Ref<Border>(new Border).get());
    single->SetValue(UString("Template"), alone.get());
    // The border is this control's whole template, so the theme change below finds no child to
    // mark and must leave the root's own flag alone.
    single->MeasureCore(nullptr, Size(100, 100), false);
    auto* border = dynamic_cast<UIElement*>(single->GetTemplateRoot());
    ASSERT_TRUE(border);
    single->SetValue(UString("RequestedTheme"), GetElementThemeType()->Find("Light"));
    EXPECT_FALSE(border->GetStateFlags() & UIElement::kFlagMeasureInvalid);
}

TEST(Control, HeaderVisibilityReachesTheNamedPartOnly)
{
    Ref<Control> control = TemplatedControl({ "HeaderContentPresenter" });
    control->SetHeaderVisibility(false); // before the template: nothing
    // The part is looked up only if the template could be applied; either failure ends as null and
    // stops the test at the next line.
    N::Element* header = control->ApplyTemplate() ? control->GetTemplateChild(UString("HeaderContentPresenter")) : nullptr;
    ASSERT_TRUE(header);
    // Still "Visible", so the earlier call was not remembered and replayed when the tree appeared.
    // A caller has to set the visibility again after the template is applied.
    EXPECT_EQ(header->GetValue(UString("Visibility")), GetVisibilityType()->Find("Visible"));
    control->SetHeaderVisibility(false);
    EXPECT_EQ(header->GetValue(UString("Visibility")), GetVisibilityType()->Find("Collapsed"));
    control->SetHeaderVisibility(true);
    EXPECT_EQ(header->GetValue(UString("Visibility")), GetVisibilityType()->Find("Visible"));
    Ref<Control> without = TemplatedControl({ "other" });
    without->ApplyTemplate();
    // With no part of the expected name the call does nothing, and in particular does not fall
    // back to another child.
    without->SetHeaderVisibility(false);
    EXPECT_EQ(without->GetTemplateChild(UString("other"))->GetValue(UString("Visibility")),
        GetVisibilityType()->Find("Visible"));
}
