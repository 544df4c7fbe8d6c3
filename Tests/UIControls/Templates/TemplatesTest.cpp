/*
 * Checks how templates turn a stored tree into new elements. A control template is instantiated
 * for a control, which becomes the templated parent of the copy, while data and items panel
 * templates are loaded with an optional item. Both paths set a process-wide "current" value while
 * the copy is built, and the Witness class records what it saw at that moment. The tests then look
 * at what is left behind: the current values, the visual parents, the data context and the
 * triggers handed to the control's style.
 */
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkElementFactory.h"
#include "UI/Controls/Styles/Setter.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/Control.h"
#include "UI/Controls/Templates/ControlTemplate.h"
#include "UI/Controls/Templates/DataTemplate.h"
#include "UI/Controls/Templates/ItemsPanelTemplate.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Grid.h"
#include "UI/Visuals/Layout/StackPanel.h"
#include "UI/Visuals/Tree/ControlHooks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using N::Property;
using N::Ref;

namespace {

// A framework element that notes, when it is made, the current templated parent and template
// item, as bindings and template bindings read them.
class Witness : public FrameworkElement {
public:
    Witness();
    // The initializers run while the object is constructed and are never refreshed, so they show
    // what was current at that moment. Both are plain pointers that own nothing; they are meant
    // for comparison only.
    N::Element* parentSeen = FrameworkTemplate::GetCurrentTemplatedParent();
    Property* itemSeen = FrameworkTemplate::GetCurrentTemplateItem();
};

// Gives the test class a type of its own, so that the object model can create a Witness through
// CreateInstance, which runs the initializers above.
class WitnessTypeImpl : public FrameworkElementTypeImpl {
public:
    WitnessTypeImpl() : FrameworkElementTypeImpl(UString("TemplatesTestWitness"), GetFrameworkElementType()) { }
    Property* CreateInstance() const override { return new Witness; }
};

N::PropertyType* GetWitnessType()
{
    // Made on the first call and kept for the whole process, because type objects are compared by
    // address and each name should stand for one type.
    static N::PropertyType* type = new WitnessTypeImpl;
    return type;
}

// Defined out of line because it needs GetWitnessType, which in turn needs the complete class.
Witness::Witness() : FrameworkElement(GetWitnessType()) { }

void SetText(N::Element* element, const char* name, const char* text)
{
    const Property value(text);
    element->SetValue(UString(name), &value);
}

// A Grid holding a Border (named "border") and a Witness (named "witness").
Ref<Grid> GridTree()
{
    Ref<Grid> grid(new Grid);
    Ref<Border> border(new Border);
    SetText(border.get(), "x:Name", "border");
    Ref<Witness> witness(new Witness);
    SetText(witness.get(), "x:Name", "witness");
    // The border goes in first and the witness second; the test of visual parents relies on the
    // border being item 0.
    grid->GetChildren(true)->Add(border.get());
    grid->GetChildren(true)->Add(witness.get());
    return grid;
}

Ref<ControlTemplate> GridTemplate()
{
    Ref<ControlTemplate> tmpl(new ControlTemplate);
    tmpl->SetValue(UString("VisualTreeRootNode"), GridTree().get());
    return tmpl;
}

Ref<N::Collection> SomeTriggers()
{
    Ref<N::Collection> triggers(new N::Collection(N::GetCollectionType()));
    // One plain element is enough, since the tests compare the collection by address and do not
    // run the triggers.
    triggers->Add(Ref<N::Element>(new N::Element(UString("Trigger"))).get());
    return triggers;
}

// Replaces the style hook for the life of the object, calling the real one afterwards.
class StyleHookSpy {
public:
    // The old hook is saved in the initializer list, before the body replaces it. One spy may
    // exist at a time: a second would save this spy's function as the real hook and then call
    // itself without end.
    explicit StyleHookSpy(std::function<void(N::Element*, N::Element*)> spy) : m_saved(GetControlHooks().ApplyStyle)
    {
        Spy() = std::move(spy);
        // The hook is a plain function pointer, so this lambda can't capture anything; that is why
        // the spy and the saved hook live in function-level statics.
        GetControlHooks().ApplyStyle = [](N::Element* style, N::Element* element) {
            Spy()(style, element);
            // The hook may have been unset when the spy was made, in which case there is nothing
            // to call afterwards.
            if (Saved())
                Saved()(style, element);
        };
        Saved() = m_saved;
    }
    // Restoring the hook also ends the use of the function left in Spy(), which may refer to
    // locals of a finished test.
    ~StyleHookSpy() { GetControlHooks().ApplyStyle = m_saved; }

private:
    using Hook = void (*)(N::Element*, N::Element*);
    static std::function<void(N::Element*, N::Element*)>& Spy()
    {
        static std::function<void(N::Element*, N::Element*)> spy;
        return spy;
    }
    static Hook& Saved()
    {
        static Hook saved = nullptr;
        return saved;
    }
    Hook m_saved;
};

} // namespace

TEST(Templates, OneTemplateMakesAnOwnTreeForEachControl)
{
    Ref<ControlTemplate> tmpl = GridTemplate();
    Ref<Control> one(new Control), two(new Control);
    one->SetValue(UString("Template"), tmpl.get());
    two->SetValue(UString("Template"), tmpl.get());
    auto* first = dynamic_cast<Grid*>(one->ApplyTemplate());
    auto* second = dynamic_cast<Grid*>(two->ApplyTemplate());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // The root must be a copy. Handing out the template's own tree would work for one control and
    // fail for the second.
    EXPECT_NE(first, tmpl->GetValue(UString("VisualTreeRootNode")));
    for (auto [control, root] : { std::pair<Control*, Grid*>(one.get(), first), { two.get(), second } }) {
        // For the root both parents are the control. For the parts below they differ: the
        // templated parent is still the control, the visual parent is the grid.
        EXPECT_EQ(root->GetTemplatedParent(), control);
        EXPECT_EQ(root->GetVisualParent(), control);
        for (const char* name : { "border", "witness" }) {
            auto* part = dynamic_cast<FrameworkElement*>(control->GetTemplateChild(UString(name)));
            ASSERT_TRUE(part) << name;
            EXPECT_EQ(part->GetTemplatedParent(), control) << name;
            // Linked through the grid's content property before any measure.
            EXPECT_EQ(part->GetVisualParent(), root) << name;
        }
        auto* witness = dynamic_cast<Witness*>(control->GetTemplateChild(UString("witness")));
        // The control was already current when the witness was constructed, so bindings created in
        // the same copy can find it.
        EXPECT_EQ(witness->parentSeen, control);
    }
    EXPECT_EQ(FrameworkTemplate::GetCurrentTemplatedParent(), nullptr);
}

TEST(Templates, TheTemplatedParentIsRestoredAfterEveryInstantiation)
{
    Ref<Control> earlier(new Control), control(new Control);
    FrameworkTemplate::SetCurrentTemplatedParent(earlier.get());
    // The template is built while "earlier" is current, so the original witness saw that control.
    // The copy must have seen the other one, which tells the two apart.
    Ref<ControlTemplate> tmpl = GridTemplate();
    Ref<N::Element> root(tmpl->Instantiate(control.get()));
    EXPECT_EQ(FrameworkTemplate::GetCurrentTemplatedParent(), earlier.get());
    // The setter returns the previous value, so this line checks it and also clears it, keeping
    // the global from leaking into later tests.
    EXPECT_EQ(FrameworkTemplate::SetCurrentTemplatedParent(nullptr), earlier.get());
    auto* witness = dynamic_cast<Witness*>(root->FindElement(N::Names::xName(), Ref<Property>(new Property("witness")).get(), true));
    ASSERT_TRUE(witness);
    EXPECT_EQ(witness->parentSeen, control.get());

    // No usable root: nothing, and nothing changed.
    Ref<ControlTemplate> empty(new ControlTemplate);
    EXPECT_EQ(empty->Instantiate(control.get()), nullptr);
    Ref<ControlTemplate> notFramework(new ControlTemplate);
    // A plain element can be stored as the root, but it is no framework element, so it counts as
    // no root at all.
    notFramework->SetValue(UString("VisualTreeRootNode"), Ref<N::Element>(new N::Element(UString("x"))).get());
    EXPECT_EQ(notFramework->Instantiate(control.get()), nullptr);
    EXPECT_EQ(FrameworkTemplate::GetCurrentTemplatedParent(), nullptr);
}

TEST(Templates, TriggersGoToTheControlsExplicitStyle)
{
    // Without a style: a new one for the template's target type, held by the control alone.
    Ref<ControlTemplate> tmpl = GridTemplate();
    Ref<N::Collection> triggers = SomeTriggers();
    tmpl->SetValue(UString("Triggers"), triggers.get());
    tmpl->SetValue(UString("TargetType"), GetControlType());
    Ref<Control> control(new Control);
    control->SetValue(UString("Template"), tmpl.get());
    // Starts as false, so the test also fails if the hook is never called for this control.
    bool rootBeforeStyle = false;
    {
        StyleHookSpy spy([&](N::Element*, N::Element* element) {
            // The hook is shared by all elements, so calls for anything but the control are
            // ignored.
            if (element == control.get())
                rootBeforeStyle = control->GetTemplateRoot() != nullptr;
        });
        ASSERT_TRUE(control->ApplyTemplate());
    }
    EXPECT_TRUE(rootBeforeStyle);
    N::Element* style = control->GetStyle();
    ASSERT_TRUE(dynamic_cast<Style*>(style));
    // A count of 1 means that the control alone holds the new style; no helper on the way kept a
    // reference.
    EXPECT_EQ(style->GetCount(), 1u);
    EXPECT_EQ(style->GetValue(UString("TargetType")), GetControlType());
    // The same collection object is handed over, not a copy of it.
    EXPECT_EQ(style->GetValue(UString("Triggers")), triggers.get());

    // A shared explicit style gets the triggers of the template instantiated last, and its
    // setters are converted for its target type.
    Ref<Style> shared(new Style);
    shared->SetValue(UString("TargetType"), GetControlType());
    const Property width("20");
    shared->AddSetter(UString("Width"), &width);
    // The style starts with triggers of its own, so that the check below proves replacement and
    // not just a first assignment.
    shared->SetValue(UString("Triggers"), SomeTriggers().get());
    Ref<Control> styled(new Control);
    styled->SetStyle(shared.get());
    styled->SetValue(UString("Template"), tmpl.get());
    styled->ApplyTemplate();
    EXPECT_EQ(styled->GetStyle(), shared.get());
    EXPECT_EQ(shared->GetValue(UString("Triggers")), triggers.get());
    auto* setter = dynamic_cast<Setter*>(shared->GetChildren()->Item(0));
    ASSERT_TRUE(setter);
    // The setter was given the text "20". Applying the style converted it to the type of the Width
    // property, which the style finds through its target type.
    EXPECT_EQ(setter->GetValue()->GetType()->GetName(), "QualifiedDouble");
    // The qualified call is needed because Setter declares a GetValue without arguments that hides
    // the base's lookup by name. The stored "Value" still prints as "20".
    EXPECT_EQ(Property::ToString(setter->N::Element::GetValue(UString("Value"))), "20");

    // A template without a usable root leaves the style alone.
    Ref<ControlTemplate> broken(new ControlTemplate);
    // The triggers are there but the root is missing, so instantiation stops before the style is
    // touched: no style is created and an existing one gets no triggers.
    broken->SetValue(UString("Triggers"), SomeTriggers().get());
    Ref<Control> plain(new Control), kept(new Control);
    plain->SetValue(UString("Template"), broken.get());
    kept->SetValue(UString("Template"), broken.get());
    Ref<Style> own(new Style);
    kept->SetStyle(own.get());
    EXPECT_EQ(plain->ApplyTemplate(), nullptr);
    EXPECT_EQ(kept->ApplyTemplate(), nullptr);
    EXPECT_EQ(plain->GetStyle(), nullptr);
    EXPECT_EQ(own->GetValue(UString("Triggers")), nullptr);
}

TEST(Templates, LoadContentGivesTheItemAsDataContext)
{
    Ref<DataTemplate> tmpl(new DataTemplate);
    // Data templates keep their tree under "VisualTree", control templates under
    // "VisualTreeRootNode"; the last check of this test depends on the difference.
    tmpl->SetValue(UString("VisualTree"), GridTree().get());
    Ref<N::Element> item(new N::Element(UString("item")));
    Ref<Grid> copy(N::TakeAs<Grid>(tmpl->LoadContent(item.get())));
    ASSERT_TRUE(copy);
    // A local value holding the item itself, so bindings in the copy resolve against exactly this
    // object.
    EXPECT_EQ(copy->GetLocalValue(nullptr, UString("DataContext")), item.get());
    auto* witness = dynamic_cast<Witness*>(copy->FindElement(N::Names::xName(), Ref<Property>(new Property("witness")).get(), true));
    ASSERT_TRUE(witness);
    EXPECT_EQ(witness->itemSeen, item.get());
    // Loading content sets the item but no templated parent; the copy belongs to no control.
    EXPECT_EQ(witness->parentSeen, nullptr);
    EXPECT_EQ(witness->GetVisualParent(), copy.get());
    EXPECT_EQ(FrameworkTemplate::GetCurrentTemplateItem(), nullptr);

    // A null item leaves no DataContext, and the item is null afterwards even when one was set.
    FrameworkTemplate::SetCurrentTemplateItem(item.get());
    Ref<Grid> empty(N::TakeAs<Grid>(tmpl->LoadContent(nullptr)));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetLocalValue(nullptr, UString("DataContext")), nullptr);
    EXPECT_EQ(FrameworkTemplate::GetCurrentTemplateItem(), nullptr);

    // Without a framework element to copy: nothing. A control template keeps its tree elsewhere.
    Ref<HierarchicalDataTemplate> none(new HierarchicalDataTemplate);
    EXPECT_EQ(none->LoadContent(item.get()), nullptr);
    EXPECT_EQ(GridTemplate()->LoadContent(item.get()), nullptr);
}

TEST(Templates, AnItemsPanelTemplateMakesANewPanelEachTime)
{
    // The factory holds only a type, so each LoadContent makes a fresh panel instead of copying a
    // stored tree.
    Ref<FrameworkElementFactory> factory(new FrameworkElementFactory(GetStackPanelType()));
    Ref<ItemsPanelTemplate> tmpl(new ItemsPanelTemplate(factory.get()));
    Ref<N::Element> first(tmpl->LoadContent(nullptr)), second(tmpl->LoadContent(nullptr));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->GetType(), GetStackPanelType());

    // From markup: the tree when there is one, else nothing.
    Ref<ItemsPanelTemplate> byName(N::TakeAs<ItemsPanelTemplate>(N::PropertyType::CreateByName(UString("ItemsPanelTemplate"))));
    ASSERT_TRUE(byName);
    // Created by name the template has neither a factory nor a tree, so it makes nothing until
    // "VisualTree" is set.
    EXPECT_EQ(byName->LoadContent(nullptr), nullptr);
    byName->SetValue(UString("VisualTree"), Ref<StackPanel>(new StackPanel(nullptr)).get());
    Ref<N::Element> copied(byName->LoadContent(nullptr));
    EXPECT_TRUE(dynamic_cast<StackPanel*>(copied.get()));
}

TEST(Templates, VisualParentsAreLinkedThroughTheContentPropertyOnly)
{
    Ref<Border> outer(new Border);
    Ref<Grid> grid = GridTree();
    Ref<Border> aside(new Border);
    // The "Tag" value is an element too, but not the grid's content property, so the walk must
    // pass it by.
    grid->SetValue(UString("Tag"), aside.get());
    outer->SetValue(UString("Child"), grid.get());
    // One call on the outermost element links the whole chain: the grid to the border, then the
    // grid's children to the grid.
    FrameworkTemplate::ConnectVisualParents(outer.get());
    EXPECT_EQ(grid->GetVisualParent(), outer.get());
    EXPECT_EQ(dynamic_cast<Visual*>(grid->GetChildren()->Item(0))->GetVisualParent(), grid.get());
    EXPECT_EQ(aside->GetVisualParent(), nullptr);
}

TEST(Templates, TypesAreRegisteredWithTheirProperties)
{
    const struct {
        const char* name;
        const char* base;
        const char* content;
    } cases[] = {
        { "FrameworkTemplate", "Element", "VisualTree" },
        { "ControlTemplate", "FrameworkTemplate", "VisualTreeRootNode" },
        { "DataTemplate", "FrameworkTemplate", "VisualTree" },
        { "HierarchicalDataTemplate", "DataTemplate", "VisualTree" },
        { "ItemsPanelTemplate", "FrameworkTemplate", "VisualTree" },
        { "FrameworkElementFactory", "Element", "" },
    };
    for (const auto& c : cases) {
        N::PropertyType* type = N::PropertyType::FindType(UString(c.name));
        ASSERT_TRUE(type) << c.name;
        EXPECT_EQ(type->GetBase()->GetName(), c.base);
        // Each type is created through its own CreateInstance, the shared base FrameworkTemplate
        // included, so none of them may be abstract.
        Ref<N::Element> made(N::TakeAs<N::Element>(type->CreateInstance()));
        ASSERT_TRUE(made) << c.name;
        EXPECT_EQ(made->GetType(), type);
        EXPECT_EQ(std::string(Property::ToString(made->GetValue(N::Names::DefaultProperty())).c_str()), c.content) << c.name;
    }
    Ref<HierarchicalDataTemplate> hierarchical(new HierarchicalDataTemplate);
    // A property that was declared with a type and never set reads as the type object itself, so
    // code using it has to tell that apart from a real style or data type.
    EXPECT_EQ(hierarchical->GetValue(UString("ItemContainerStyle")), GetStyleType());
    EXPECT_EQ(hierarchical->GetValue(UString("DataType")), N::GetTypeType());
    Ref<ControlTemplate> control(new ControlTemplate);
    EXPECT_EQ(control->GetValue(UString("TargetType")), N::GetTypeType());
    // "Triggers" has no such default: unset means null here, which is the case that code handing
    // triggers to a style meets.
    EXPECT_EQ(control->GetValue(UString("Triggers")), nullptr);
    Ref<FrameworkElementFactory> none(new FrameworkElementFactory);
    // Without a type the factory has nothing to make, and answers with null.
    EXPECT_EQ(none->CreateInstance(), nullptr);
}
