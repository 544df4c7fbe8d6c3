/*
 * Checks services that an element offers beyond layout: name lookup, data context, binding calls,
 * queued bring-into-view, and the state flags set by attached decorations and templates. Each test
 * builds its own Border elements and drives them through string-named properties. The Dispatcher
 * is the exception, since it is reached through a static getter and its queue outlives any one
 * test.
 */
#include "LayoutTestElements.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "UI/Visuals/Layout/Border.h"

#include <gtest/gtest.h>

using N::Property;
using N::Ref;

TEST(FrameworkElementServices, FindsNamesInItsSubtree)
{
    Ref<Border> root(new Border);
    Ref<Border> child(new Border);
    Set(child.get(), "x:Name", "inner");
    // The child is attached before the root gets its own name, so the lookups below cover both the
    // element asked and a descendant.
    root->SetChild(child.get());
    Set(root.get(), "x:Name", "outer");
    EXPECT_EQ(root->FindName(UString("outer")), root.get());
    EXPECT_EQ(root->FindName(UString("inner")), child.get());
    EXPECT_EQ(root->FindName(UString("missing")), nullptr);
}

TEST(FrameworkElementServices, DataContextBindingsAndBringingIntoView)
{
    Ref<Border> element(new Border);
    Ref<N::Element> context(new N::Element(UString("Data")));
    element->SetDataContext(context.get());
    EXPECT_EQ(element->GetLocalValue(UString("DataContext")), context.get());
    element->SetDataContext(nullptr);
    EXPECT_EQ(element->GetLocalValue(UString("DataContext")), nullptr);
    EXPECT_EQ(element->GetValue(UString("DataContext")), N::GetElementType()); // declared by type

    // Without a binding engine there is no expression.
    Ref<N::Element> binding(new N::Element(UString("Binding")));
    EXPECT_EQ(element->SetBinding(UString("Width"), binding.get()), nullptr);
    element->SetTemplateBinding(UString("Padding"), UString());

    // Bringing into view is queued for the host's layout pass (priority 7).
    Dispatcher* dispatcher = Dispatcher::Get();
    // The count below is exact, so work queued earlier has to be gone before the request is made.
    dispatcher->ProcessQueue(0);
    element->BringIntoViewAsync();
    EXPECT_EQ(dispatcher->GetQueuedCount(), 1u);
    // An empty queue afterwards shows that priority 7 falls within what the high-priority pass
    // handles.
    dispatcher->ProcessHighPriority();
    EXPECT_EQ(dispatcher->GetQueuedCount(), 0u);
}

TEST(FrameworkElementServices, DecoAndTemplateMarkTheElement)
{
    Ref<Border> element(new Border);
    Ref<Border> adorner(new Border);
    element->SetValue(UString("Deco"), adorner.get());
    EXPECT_TRUE(element->GetStateFlags() & UIElement::kFlagAdorner);
    // The flag has to follow the property both ways: clearing "Deco" with the null element takes
    // the adorner mark off again.
    element->SetValue(UString("Deco"), N::GetNull());
    EXPECT_FALSE(element->GetStateFlags() & UIElement::kFlagAdorner);

    // A templated element leaves its chrome to the template: its padding and border count
    // nothing.
    Ref<Border> templated(new Border);
    Set(templated.get(), "Padding", 4);
    Set(templated.get(), "BorderThickness", 1);
    Set(templated.get(), "Template", "a template");
    const Size desired = templated->MeasureCore(nullptr, Size(100, 100), false);
    EXPECT_TRUE(templated->GetStateFlags() & UIElement::kFlagTemplated);
    EXPECT_EQ(desired.width, 10);
}
