#include "ObjectModel/Elements/NamedObjects.h"

#include "ObjectModel/Elements/Namespace.h"

#include <gtest/gtest.h>

using N::Element;
using N::Property;
using N::Ref;

TEST(NamedObjects, RegisterFindReplaceAndClear)
{
    ClearNamedObjects();
    EXPECT_EQ(FindNamedObject("EventManager"), nullptr);

    auto* manager = new Element("Manager");
    Ref<Element> kept = Ref<Element>::Share(manager);
    RegisterNamedObject(manager, "EventManager");
    EXPECT_EQ(FindNamedObject("EventManager"), manager);
    EXPECT_EQ(manager->GetCount(), 2u);

    // An empty name stands for the type name, or "NULL" without an element.
    auto* unnamed = new Element(N::GetElementType());
    RegisterNamedObject(unnamed, "");
    EXPECT_EQ(FindNamedObject("Element"), unnamed);
    RegisterNamedObject(nullptr, "");
    EXPECT_EQ(FindNamedObject("NULL"), nullptr);

    // A second registration replaces the first and releases it.
    auto* replacement = new Element("Other");
    RegisterNamedObject(replacement, "EventManager");
    EXPECT_EQ(FindNamedObject("EventManager"), replacement);
    EXPECT_EQ(manager->GetCount(), 1u);

    Ref<Element> watched = Ref<Element>::Share(replacement);
    ClearNamedObjects();
    EXPECT_EQ(FindNamedObject("EventManager"), nullptr);
    EXPECT_EQ(FindNamedObject("Element"), nullptr);
    EXPECT_EQ(replacement->GetCount(), 1u);
    ClearNamedObjects();
}

TEST(Namespace, NoneIsRegisteredAndTablesCreateByTag)
{
    EXPECT_EQ(N::Namespace::Find("http://www.w3.org/2000/svg"), nullptr);
    EXPECT_EQ(N::Namespace::Find(""), nullptr);

    Ref<N::Namespace> ns(new N::Namespace("urn:test"));
    EXPECT_EQ(Property::ToString(ns.get()), "urn:test");
    EXPECT_EQ(N::PropertyType::GetName(ns->GetType()->GetBase()), "x:Type");
    ns->GetTags()["plain"] = N::GetElementType();
    ns->GetTags()["number"] = N::GetInt32Type();
    Ref<Element> made(N::Namespace::CreateElement(ns.get(), "plain"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetType(), N::GetElementType());
    EXPECT_EQ(N::Namespace::CreateElement(ns.get(), "number"), nullptr);
    EXPECT_EQ(N::Namespace::CreateElement(ns.get(), "missing"), nullptr);
    EXPECT_EQ(N::Namespace::CreateElement(nullptr, "plain"), nullptr);
}
