#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/Enum.h"
#include "UI/Controls/Bindings/Binding.h"
#include "UI/Controls/Bindings/RelativeSource.h"
#include "UI/Controls/Templates/Control.h"
#include "UI/Controls/Templates/ControlTemplate.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Grid.h"
#include "UI/Visuals/Layout/StackPanel.h"

#include <gtest/gtest.h>

#include <string>

using N::Property;
using N::Ref;

namespace {

std::string Str(const UString& text) { return text.c_str(); }

void SetText(N::Element* element, const char* name, const char* text)
{
    const Property value(text);
    element->SetValue(UString(name), &value);
}

Ref<RelativeSource> Source(const char* mode, const char* ancestorType = nullptr)
{
    Ref<RelativeSource> source(new RelativeSource);
    if (mode)
        SetText(source.get(), "Mode", mode);
    if (ancestorType)
        SetText(source.get(), "AncestorType", ancestorType);
    return source;
}

// panel (StackPanel) > outer (Border) > grid (Grid) > target (Border), linked as visual parents;
// `loose` is a plain element held in the panel's children, a logical child only.
struct VisualTree {
    Ref<StackPanel> panel { new StackPanel(nullptr) };
    Ref<Border> outer { new Border };
    Ref<Grid> grid { new Grid };
    Ref<Border> target { new Border };
    Ref<N::Element> loose { new N::Element(UString("Loose")) };
    VisualTree()
    {
        panel->GetChildren(true)->Add(outer.get());
        panel->GetChildren(true)->Add(loose.get());
        Visual::SetVisualParent(outer.get(), panel.get());
        Visual::SetVisualParent(grid.get(), outer.get());
        Visual::SetVisualParent(target.get(), grid.get());
    }
    ~VisualTree()
    {
        Visual::SetVisualParent(target.get(), nullptr);
        Visual::SetVisualParent(grid.get(), nullptr);
        Visual::SetVisualParent(outer.get(), nullptr);
    }
};

Ref<ControlTemplate> TemplateOf(N::Element* root)
{
    Ref<ControlTemplate> tmpl(new ControlTemplate);
    tmpl->SetValue(UString("VisualTreeRootNode"), root);
    return tmpl;
}

} // namespace

TEST(RelativeSource, ModesAndTheirNames)
{
    N::EnumTypeImpl* modes = GetRelativeSourceModeType();
    ASSERT_EQ(modes->GetCount(), 4u);
    const char* names[] = { "FindAncestor", "PreviousData", "Self", "TemplatedParent" };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Str(Property::ToString(modes->GetEntry(i))), names[i]);
    Ref<RelativeSource> source(N::TakeAs<RelativeSource>(N::PropertyType::CreateByName(UString("RelativeSource"))));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetValue(UString("Mode")), modes->GetEntry(0));
    EXPECT_TRUE(N::PropertyType::HasFlags(GetRelativeSourceType(), N::PropertyType::kCloneThroughType));
    EXPECT_TRUE(N::PropertyType::HasFlags(GetRelativeSourceType(), N::PropertyType::kWrittenAsText));
}

TEST(RelativeSource, SelfAndPreviousData)
{
    VisualTree tree;
    for (N::Element* target : { static_cast<N::Element*>(tree.target.get()), tree.loose.get() })
        EXPECT_EQ(Source("Self")->ProvideValue(target, UString()), target);
    EXPECT_EQ(Source("Self")->ProvideValue(nullptr, UString()), nullptr);
    EXPECT_EQ(Source("PreviousData")->ProvideValue(tree.target.get(), UString()), nullptr);
}

TEST(RelativeSource, FindAncestorWalksVisualParentsOnly)
{
    VisualTree tree;
    const struct {
        const char* type;
        const char* level;
        N::Element* found;
    } cases[] = {
        { "StackPanel", nullptr, tree.panel.get() },
        { "Border", nullptr, tree.outer.get() },
        // The level is kept but not read: the nearest match wins.
        { "Border", "2", tree.outer.get() },
        { "StackPanel", "3", tree.panel.get() },
        // A base type matches the nearest ancestor of any derived type.
        { "FrameworkElement", nullptr, tree.grid.get() },
        { "Control", nullptr, nullptr },
        { nullptr, nullptr, nullptr },
    };
    for (const auto& c : cases) {
        Ref<RelativeSource> source = Source(nullptr, c.type);
        if (c.level)
            SetText(source.get(), "AncestorLevel", c.level);
        EXPECT_EQ(source->ProvideValue(tree.target.get(), UString()), c.found) << (c.type ? c.type : "no type");
    }
    // A logical child of the panel is no visual: nothing is found.
    EXPECT_EQ(Source("FindAncestor", "StackPanel")->ProvideValue(tree.loose.get(), UString()), nullptr);
    EXPECT_EQ(Source("FindAncestor", "StackPanel")->ProvideValue(nullptr, UString()), nullptr);
}

TEST(RelativeSource, TemplatedParentOneAndTwoTemplatesDeep)
{
    // The outer template holds a grid with a control whose own template holds a border.
    Ref<Border> innerRoot(new Border);
    SetText(innerRoot.get(), "x:Name", "deep");
    Ref<Control> innerControl(new Control);
    SetText(innerControl.get(), "x:Name", "inner");
    innerControl->SetValue(UString("Template"), TemplateOf(innerRoot.get()).get());
    Ref<Grid> outerRoot(new Grid);
    outerRoot->GetChildren(true)->Add(innerControl.get());

    Ref<Control> control(new Control);
    control->SetValue(UString("Template"), TemplateOf(outerRoot.get()).get());
    auto* root = dynamic_cast<FrameworkElement*>(control->ApplyTemplate());
    ASSERT_TRUE(root);
    auto* inner = dynamic_cast<Control*>(control->GetTemplateChild(UString("inner")));
    ASSERT_TRUE(inner);
    auto* deep = dynamic_cast<FrameworkElement*>(inner->ApplyTemplate());
    ASSERT_TRUE(deep);

    Ref<RelativeSource> source = Source("TemplatedParent");
    EXPECT_EQ(source->ProvideValue(root, UString()), control.get());
    EXPECT_EQ(source->ProvideValue(inner, UString()), control.get());
    EXPECT_EQ(source->ProvideValue(deep, UString()), inner);
    // An element without a templated parent of its own finds the nearest one above it.
    Ref<Border> added(new Border);
    Visual::SetVisualParent(added.get(), deep);
    EXPECT_EQ(source->ProvideValue(added.get(), UString()), inner);
    Visual::SetVisualParent(added.get(), nullptr);
    EXPECT_EQ(source->ProvideValue(added.get(), UString()), nullptr);
    EXPECT_EQ(source->ProvideValue(nullptr, UString()), nullptr);
}

TEST(RelativeSource, TemplatedParentOfOtherTargetsIsCapturedOrCurrent)
{
    Ref<Control> captured(new Control), current(new Control);
    Ref<N::Element> plain(new N::Element(UString("Plain")));
    Ref<RelativeSource> fromMarkup = Source("TemplatedParent");
    Ref<RelativeSource> capturing(new RelativeSource(captured.get()));
    SetText(capturing.get(), "Mode", "TemplatedParent");
    EXPECT_EQ(fromMarkup->ProvideValue(plain.get(), UString()), nullptr);
    EXPECT_EQ(capturing->ProvideValue(plain.get(), UString()), captured.get());
    {
        TemplatedParentScope scope(current.get());
        EXPECT_EQ(fromMarkup->ProvideValue(plain.get(), UString()), current.get());
        EXPECT_EQ(capturing->ProvideValue(plain.get(), UString()), captured.get());
    }
}

TEST(RelativeSource, CopiesCaptureTheTemplatedParentOnlyInThatMode)
{
    Ref<Control> control(new Control);
    Ref<N::Element> plain(new N::Element(UString("Plain")));
    Ref<RelativeSource> templated = Source("TemplatedParent");
    SetText(templated.get(), "AncestorLevel", "2");
    Ref<RelativeSource> self = Source("Self");
    N::PropertyType* type = GetRelativeSourceType();
    Ref<Property> copy, shared;
    {
        TemplatedParentScope scope(control.get());
        copy.Reset(type->Clone(templated.get(), type));
        shared.Reset(type->Clone(self.get(), type));
    }
    auto* made = dynamic_cast<RelativeSource*>(copy.get());
    ASSERT_TRUE(made);
    EXPECT_NE(made, templated.get());
    EXPECT_EQ(made->GetCapturedTemplatedParent(), control.get());
    EXPECT_EQ(made->ProvideValue(plain.get(), UString()), control.get());
    EXPECT_EQ(Str(Property::ToString(made->GetLocalValue(nullptr, UString("AncestorLevel")))), "2");
    EXPECT_EQ(made->GetValue(UString("Mode")), templated->GetValue(UString("Mode")));
    EXPECT_EQ(shared.get(), self.get());
    EXPECT_EQ(self->GetCount(), 2u);
}

TEST(RelativeSource, ABindingReadingItsRelativeSourceGetsTheObject)
{
    Ref<Binding> binding(new Binding);
    Ref<RelativeSource> self = Source("Self");
    binding->SetValue(UString("RelativeSource"), self.get());
    EXPECT_EQ(binding->GetValue(UString("RelativeSource")), self.get());
    EXPECT_EQ(self->ProvideValue(binding.get(), UString()), self.get());
}

TEST(RelativeSource, TextForm)
{
    EXPECT_EQ(Str(Property::ToString(Source("Self").get())), "{RelativeSource Mode=Self}");
    EXPECT_EQ(Str(Property::ToString(Source(nullptr).get())), "{RelativeSource}");
    const std::string both = Property::ToString(Source("FindAncestor", "Border").get()).c_str();
    EXPECT_TRUE(both == "{RelativeSource Mode=FindAncestor, AncestorType={x:Type Border}}"
        || both == "{RelativeSource AncestorType={x:Type Border}, Mode=FindAncestor}")
        << both;
}
