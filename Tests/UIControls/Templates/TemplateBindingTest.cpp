/*
 * Checks how a template binding connects a property in a copied tree to a property of the
 * templated parent. An expression holds a source name and a parent and looks the value up at each
 * read; attached to a target, it also listens to the parent and forwards changes. Elements in a
 * template carry extensions or expressions without a parent, and cloning them inside a
 * TemplatedParentScope yields expressions bound to that parent. The last test covers lifetime: the
 * tree and the control it came from may end in either order.
 */
#include "ObjectModel/Elements/WeakReference.h"
#include "ObjectModel/Values/Geometry.h"
#include "UI/Controls/Content/ContentControl.h"
#include "UI/Controls/Presenters/ContentPresenter.h"
#include "UI/Controls/Templates/FrameworkTemplate.h"
#include "UI/Controls/Templates/TemplateBinding.h"
#include "UI/Visuals/Layout/Border.h"

#include <gtest/gtest.h>

using N::Property;
using N::Ref;

namespace {

void SetNumber(N::Element* element, const char* name, double value)
{
    // The helper's own reference to the new value ends with this statement.
    element->SetValue(UString(name), Ref<Property>(new Property(value)).get());
}

double Number(const N::Element* element, const char* name)
{
    // GetValue resolves a stored expression to the parent's number. The tests use GetLocalValue
    // instead when they want the expression object itself.
    return Property::ToDouble(element->GetValue(UString(name)));
}

// Counts the changes an element reports for a name.
struct Counter : N::PropertyListener {
    int calls = 0;
    // A borrowed pointer with no reference behind it, so it has to be read before the reported
    // value is replaced.
    Property* last = nullptr;
    void OnPropertyChanged(N::Element*, const UString&, Property* value) override
    {
        ++calls;
        last = value;
    }
};

Ref<N::Element> Parent()
{
    Ref<Border> parent(new Border);
    SetNumber(parent.get(), "Width", 30);
    SetNumber(parent.get(), "Height", 40);
    // Share adds a reference, where the plain constructor takes one over. It is needed because the
    // local Ref releases its own on return.
    return Ref<N::Element>::Share(parent.get());
}

} // namespace

TEST(TemplateBinding, TextFormsNameTheSourceProperty)
{
    Ref<TemplateBindingExpression> padding(new TemplateBindingExpression(UString("Padding"), nullptr));
    // Made by name, the expression has an empty source, and its text keeps the space before the
    // brace.
    Ref<Property> byName(N::PropertyType::CreateByName(UString("TemplateBinding")));
    Ref<TemplateBindingExtension> extension(new TemplateBindingExtension(UString("Header"), nullptr));
    const struct {
        const Property* value;
        const char* text;
    } cases[] = {
        { padding.get(), "{TemplateBinding Padding}" },
        { byName.get(), "{TemplateBinding }" },
        { extension.get(), "{TemplateBinding Header}" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(Property::ToString(c.value).c_str()), c.text);

    // The extension is made by the markup reader only; the expression by name, reading nothing.
    EXPECT_EQ(Ref<Property>(N::PropertyType::CreateByName(UString("TemplateBindingExtension"))).get(), nullptr);
    // This cast has to be proved before the static_cast on the next line can rely on it.
    ASSERT_TRUE(dynamic_cast<TemplateBindingExpression*>(byName.get()));
    EXPECT_EQ(static_cast<TemplateBindingExpression*>(byName.get())->ProvideValue(nullptr, UString()), nullptr);
    const uint32_t expressionFlags = GetTemplateBindingExpressionType()->GetFlags();
    const uint32_t extensionFlags = GetTemplateBindingExtensionType()->GetFlags();
    // The mask leaves other flags free to vary. Of the three bits tested, the expression has 8 and
    // 16, the extension 4 and 16, so only 16 is common to both.
    EXPECT_EQ(expressionFlags & (4 | 8 | 16), 8u | 16u);
    EXPECT_EQ(extensionFlags & (4 | 8 | 16), 4u | 16u);
}

TEST(TemplateBinding, ReadsTheTemplatedParentAndFollowsSource)
{
    Ref<N::Element> parent = Parent();
    Ref<TemplateBindingExpression> binding(new TemplateBindingExpression(UString("Width"), parent.get()));
    EXPECT_EQ(Property::ToString(binding->GetValue(UString("Source"))), UString("Width"));
    // No target is needed for a read: the value comes from the templated parent, here its Width of
    // 30.
    EXPECT_EQ(Property::ToDouble(binding->ProvideValue(nullptr, UString())), 30);

    // The source name is an ordinary property of the expression, and changing it redirects the
    // next read from Width (30) to Height (40).
    binding->SetValue(UString("Source"), Ref<Property>(new Property("Height")).get());
    EXPECT_EQ(binding->GetSourceName(), UString("Height"));
    EXPECT_EQ(Property::ToDouble(binding->ProvideValue(nullptr, UString())), 40);
    EXPECT_EQ(Property::ToString(binding.get()), UString("{TemplateBinding Height}"));

    // A target property holding the expression reads through it.
    Ref<Border> target(new Border);
    // Storing the expression is enough for reading. Each read asks the parent again, which is why
    // 45 shows up below without any Attach.
    target->SetValue(UString("MinWidth"), binding.get());
    EXPECT_EQ(Number(target.get(), "MinWidth"), 40);
    SetNumber(parent.get(), "Height", 45);
    EXPECT_EQ(Number(target.get(), "MinWidth"), 45);
}

TEST(TemplateBinding, AttachingStoresOrListens)
{
    // Without a templated parent the expression stores itself as the target's value.
    Ref<Border> holder(new Border);
    {
        // The inner scope drops the test's own reference, so the expression found afterwards is
        // alive only because the target holds it.
        Ref<TemplateBindingExpression> unbound(new TemplateBindingExpression(UString("Padding"), nullptr));
        unbound->Attach(holder.get(), UString("Margin"));
    }
    // The value is stored under the target name "Margin", although the expression's source is
    // "Padding".
    auto* stored = dynamic_cast<TemplateBindingExpression*>(holder->GetLocalValue(nullptr, UString("Margin")));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->GetTargetName(), UString("Margin"));
    EXPECT_EQ(stored->GetTarget(), holder.get());

    // SetTemplateBinding does the same through the control hook; an empty target name is the
    // source name.
    Ref<Border> element(new Border);
    element->SetTemplateBinding(UString("Padding"), UString());
    auto* hooked = dynamic_cast<TemplateBindingExpression*>(element->GetLocalValue(nullptr, UString("Padding")));
    ASSERT_TRUE(hooked);
    EXPECT_EQ(hooked->GetTargetName(), UString("Padding"));
    EXPECT_EQ(hooked->GetTemplatedParent(), nullptr);

    // With a templated parent it listens and forwards the new value, with no old value.
    Ref<N::Element> parent = Parent();
    Ref<Border> target(new Border);
    Ref<TemplateBindingExpression> bound(new TemplateBindingExpression(UString("Width"), parent.get()));
    // The expression is stored here and attached separately, so reads and notifications both work
    // on the same property.
    target->SetValue(UString("MinWidth"), bound.get());
    bound->Attach(target.get(), UString("MinWidth"));
    Counter counter;
    target->AddListener(UString("MinWidth"), &counter);
    SetNumber(parent.get(), "Width", 55);
    // The listener sits on the target's "MinWidth", yet the change was made to the parent's
    // "Width": the expression passed it on under the target name.
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(Property::ToDouble(counter.last), 55);
    SetNumber(parent.get(), "Height", 5); // another property: nothing
    EXPECT_EQ(counter.calls, 1);
    // A listener moved by "Source" follows the new name.
    bound->SetValue(UString("Source"), Ref<Property>(new Property("Height")).get());
    SetNumber(parent.get(), "Width", 56);
    SetNumber(parent.get(), "Height", 6);
    // Up by one from before: Width 56 no longer counts because the expression has left that name,
    // Height 6 does, and changing "Source" is not reported by itself.
    EXPECT_EQ(counter.calls, 2);
    // The counter is declared after the target and so is destroyed first; it must be taken off
    // before the target is left with a dead pointer.
    target->RemoveListener(UString("MinWidth"), &counter);
}

TEST(TemplateBinding, CopiesBindToTheCurrentTemplatedParent)
{
    Ref<N::Element> parent = Parent();
    Ref<TemplateBindingExtension> extension(new TemplateBindingExtension(UString("Width"), nullptr));
    Ref<Border> templateElement(new Border);
    // The three properties cover three ways into the clone: an extension as value, an expression
    // attached by SetTemplateBinding, and an expression stored without being attached.
    templateElement->SetValue(UString("MinWidth"), extension.get());
    templateElement->SetTemplateBinding(UString("Height"), UString("MinHeight"));
    templateElement->SetValue(
        UString("Opacity"), Ref<TemplateBindingExpression>(new TemplateBindingExpression(UString("Width"), nullptr)).get());

    Ref<N::Element> copy;
    {
        // The scope surrounds only the clone. The copied expressions take the parent during
        // copying and keep it after the scope has ended, as the checks below show.
        TemplatedParentScope scope(parent.get());
        copy.Reset(N::Element::Clone(templateElement.get()));
    }
    ASSERT_TRUE(copy);
    auto expression = [&](const char* name) {
        return dynamic_cast<TemplateBindingExpression*>(copy->GetLocalValue(nullptr, UString(name)));
    };
    // The extension became an unattached expression; the attached one stayed attached, to the copy.
    ASSERT_TRUE(expression("MinWidth") && expression("MinHeight") && expression("Opacity"));
    for (const char* name : { "MinWidth", "MinHeight", "Opacity" })
        EXPECT_EQ(expression(name)->GetTemplatedParent(), parent.get()) << name;
    EXPECT_EQ(expression("MinWidth")->GetTarget(), nullptr);
    EXPECT_EQ(expression("Opacity")->GetTarget(), nullptr);
    // The target has to be the copy and not the template's element, or changes would be forwarded
    // to the wrong object.
    EXPECT_EQ(expression("MinHeight")->GetTarget(), copy.get());
    EXPECT_EQ(expression("MinHeight")->GetTargetName(), UString("MinHeight"));
    EXPECT_EQ(Number(copy.get(), "MinWidth"), 30);
    EXPECT_EQ(Number(copy.get(), "MinHeight"), 40);

    Counter counter;
    // The name "*" listens to every property, so the zero below also rules out a report for
    // "Opacity", which reads the parent's Width too.
    copy->AddListener(UString("*"), &counter);
    SetNumber(parent.get(), "Width", 31); // unattached: read anew, not reported
    EXPECT_EQ(counter.calls, 0);
    EXPECT_EQ(Number(copy.get(), "MinWidth"), 31);
    SetNumber(parent.get(), "Height", 41); // attached: reported
    EXPECT_EQ(counter.calls, 1);
    copy->RemoveListener(UString("*"), &counter);
}

// The copied tree of a ContentControl goes before the control, and the control after the tree
// while another owner still holds it: no expression reads from or unregisters at a dead object.
TEST(TemplateBinding, TreesAndControlsDieInEitherOrder)
{
    // The content is owned by the test and outlives both controls, so it passes from one to the
    // next and back into a rebuilt property value.
    Ref<Border> content(new Border);
    {
        Ref<ContentControl> control(new ContentControl);
        control->SetValue(UString("Content"), content.get());
        control->MeasureCore(nullptr, Size(100, 100), false);
        ASSERT_TRUE(control->GetTemplateRoot());
        Ref<N::WeakReference> tree(N::WeakReference::GetWeakReference(control->GetTemplateRoot()));
        // Passing null releases the root, and with it the copied tree, while the control lives on;
        // the weak reference confirms that nothing else held it.
        control->SetTemplateRoot(nullptr);
        EXPECT_EQ(tree->Get(), nullptr);
        // These changes hit the properties the dead tree was bound to, so an expression that had
        // stayed registered would be called here.
        control->SetValue(UString("Content"), N::GetNull());
        control->SetValue(UString("Padding"), Ref<Thickness>(new Thickness(3)).get());
        control->SetValue(UString("Content"), content.get());
    }
    Ref<N::Element> kept;
    {
        Ref<ContentControl> control(new ContentControl);
        control->SetValue(UString("Content"), content.get());
        control->MeasureCore(nullptr, Size(100, 100), false);
        // The added reference keeps the tree alive when the control ends with this scope, giving
        // the opposite order of destruction.
        kept = Ref<N::Element>::Share(control->GetTemplateRoot());
        ASSERT_TRUE(dynamic_cast<ContentPresenter*>(kept.get()));
    }
    // The control is gone: the tree's bindings read nothing and report nothing.
    EXPECT_EQ(kept->GetValue(UString("Content")), nullptr);
    // A new source name makes the presenter deal with its binding again, now with no control
    // behind it; it must end up without a child.
    kept->SetValue(UString("ContentSource"), Ref<Property>(new Property("Header")).get());
    EXPECT_EQ(static_cast<ContentPresenter*>(kept.get())->GetChild(), nullptr);
    // The tree is released here, after its control, while the content it once showed still exists.
    kept.Reset();
}
