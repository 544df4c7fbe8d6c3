#include "TestVisuals.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/PropertyDescriptor.h"

#include <gtest/gtest.h>

using N::FrameworkPropertyMetadata;
using N::Property;
using N::PropertyType;
using N::Ref;

namespace {

// Counts the root's announcements of "Flags".
struct FlagsListener : N::PropertyListener {
    int calls = 0;
    int last = -1;
    void OnPropertyChanged(N::Element*, const UString&, Property* value) override
    {
        ++calls;
        last = Property::ToInt(value);
    }
};

// A root, a plain visual, a parent and a child, every UI element past its first layout.
struct Tree {
    Ref<UIElement> root { new TestElement };
    Ref<Visual> plain { new TestVisual };
    Ref<UIElement> parent { new TestElement };
    Ref<UIElement> child { new TestElement };
    FlagsListener listener;
    Tree()
    {
        Visual::SetVisualParent(plain.get(), root.get());
        Visual::SetVisualParent(parent.get(), plain.get());
        Visual::SetVisualParent(child.get(), parent.get());
        for (UIElement* e : { root.get(), parent.get(), child.get() })
            UIElement::SetFlags(e, 0);
        root->AddListener(UString("Flags"), &listener);
    }
    ~Tree() { root->RemoveListener(UString("Flags"), &listener); }
};

// A UI element class with properties whose metadata marks layout and rendering.
PropertyType* WidgetType()
{
    struct TypeImpl : N::ElementTypeImpl {
        TypeImpl() : ElementTypeImpl("UIElementTestWidget", GetUIElementType()) { }
        Property* CreateInstance() const override { return new TestElement(this); }
    };
    static PropertyType* type = [] {
        PropertyType* made = new TypeImpl();
        new N::PropertyDescriptor(made, "Width", N::GetInt32Type(),
            new FrameworkPropertyMetadata(FrameworkPropertyMetadata::kAffectsMeasure | FrameworkPropertyMetadata::kAffectsRender));
        return made;
    }();
    return type;
}

} // namespace

TEST(UIElement, StartsNewAndClimbsDirtyBitsToTheRootOnce)
{
    EXPECT_EQ(TestElement().GetStateFlags(), 0x21u);

    Tree tree;
    UIElement::SetFlags(tree.child.get(), UIElement::kFlagMeasureInvalid);
    EXPECT_EQ(tree.parent->GetStateFlags(), 0x2u);
    EXPECT_EQ(tree.root->GetStateFlags(), 0x2u); // through the plain visual between
    EXPECT_EQ(tree.listener.calls, 1);
    EXPECT_EQ(tree.listener.last, 0x2);

    // The same word again, or new bits that the path above already carries, announce nothing.
    UIElement::SetFlags(tree.child.get(), UIElement::kFlagMeasureInvalid);
    UIElement::SetFlag(tree.parent.get(), 0x1000, true);
    UIElement::SetFlag(tree.child.get(), 0x20, true);
    EXPECT_EQ(tree.listener.calls, 1);
    EXPECT_EQ(tree.parent->GetStateFlags(), 0x1002u);

    UIElement::SetFlag(tree.child.get(), UIElement::kFlagRenderInvalid, true);
    EXPECT_EQ(tree.child->GetStateFlags(), 0x26u);
    EXPECT_EQ(tree.root->GetStateFlags(), 0x6u);
    EXPECT_EQ(tree.listener.calls, 2);

    // A descendant's measure request reaches the parent as "a descendant is invalid".
    Tree other;
    UIElement::SetFlags(other.child.get(), UIElement::kFlagDescendantMeasure | UIElement::kFlagArrangeInvalid | 0x20);
    EXPECT_EQ(other.parent->GetStateFlags(), 0x208u);
    EXPECT_EQ(other.root->GetStateFlags(), 0x208u);
    EXPECT_EQ(other.listener.calls, 1);
}

TEST(UIElement, PropertyMetadataMarksTheElementAndItsRoot)
{
    Ref<UIElement> root(new TestElement);
    Ref<UIElement> widget(N::TakeAs<UIElement>(WidgetType()->CreateInstance()));
    ASSERT_TRUE(widget);
    Visual::SetVisualParent(widget.get(), root.get());
    Ref<N::Collection> repaint(new N::Collection(N::GetCollectionType()));
    root->SetRepaintList(repaint.get());
    FlagsListener listener;
    root->AddListener(UString("Flags"), &listener);

    // A new element is not marked.
    Property width(10);
    widget->SetValue("Width", &width);
    EXPECT_EQ(widget->GetStateFlags(), 0x21u);
    EXPECT_EQ(repaint->GetCount(), 0u);

    UIElement::SetFlags(widget.get(), 0);
    UIElement::SetFlags(root.get(), 0);
    Property wider(20);
    widget->SetValue("Width", &wider);
    EXPECT_EQ(widget->GetStateFlags(), 0x6u);
    EXPECT_EQ(root->GetStateFlags(), 0x6u);
    EXPECT_EQ(listener.calls, 1);
    ASSERT_EQ(repaint->GetCount(), 1u);
    EXPECT_EQ(repaint->Item(0), widget.get());
    root->RemoveListener(UString("Flags"), &listener);

    // Without a repaint list at the root, asking for a redraw does nothing.
    root->SetRepaintList(nullptr);
    UIElement::InvalidateVisual(widget.get());
    EXPECT_EQ(repaint->GetCount(), 1u);
}
