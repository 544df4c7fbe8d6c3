#include "ObjectModel/Elements/Object.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/MarkupExtension.h"

#include <gtest/gtest.h>

using N::Element;
using N::Property;
using N::PropertyType;
using N::Ref;

namespace {

// A class derived from Object, as the session model's classes are.
class Clip : public Object {
public:
    Clip(const UString& name, int length)
        : Object(name, length, Type())
    {
    }
    static const PropertyType* Type()
    {
        static PropertyType* type = new ObjectTypeImpl("ObjectTestClip", GetObjectType());
        return type;
    }
};

// Stands for whatever its "Value" holds.
class Holder : public MarkupExtension {
public:
    explicit Holder(const PropertyType* type)
        : MarkupExtension(type)
    {
    }
    Property* ProvideValue(Element*, const UString&) override { return GetLocalValue("Value"); }
    static const PropertyType* Type()
    {
        struct TypeImpl : N::ElementTypeImpl {
            TypeImpl()
                : ElementTypeImpl("ObjectTestHolder", GetMarkupExtensionType())
            {
            }
            Property* CreateInstance() const override { return new Holder(this); }
        };
        static PropertyType* type = new TypeImpl();
        return type;
    }
};

} // namespace

TEST(Object, NameIdLengthAndCopies)
{
    Ref<Clip> clip(new Clip("Intro", 1500));
    EXPECT_EQ(clip->GetName(), "Intro");
    EXPECT_EQ(Property::ToString(clip->GetValue("Name")), "Intro");
    EXPECT_EQ(clip->GetId(), 0);
    EXPECT_EQ(clip->GetLength(), 1500);
    EXPECT_TRUE(PropertyType::IsKindOf(clip->GetType(), GetObjectType()));

    clip->SetId(7);
    Property gain(3);
    clip->SetValue("Gain", &gain);
    Ref<Clip> copy(new Clip(*clip));
    EXPECT_EQ(copy->GetType(), clip->GetType());
    EXPECT_EQ(copy->GetId(), 7);
    EXPECT_EQ(copy->GetLength(), 1500);
    EXPECT_EQ(Property::ToString(copy->GetValue("Name")), "Intro");
    EXPECT_EQ(copy->GetLocalValue("Gain"), nullptr);
    EXPECT_EQ(copy->GetPropertyCount(), 1u);

    copy->SetName("Outro");
    EXPECT_EQ(copy->GetName(), "Outro");
    EXPECT_EQ(Property::ToString(copy->GetValue("Name")), "Outro");
    EXPECT_EQ(clip->GetName(), "Intro");
}

TEST(Object, BaseClassTypes)
{
    EXPECT_EQ(PropertyType::FindType("Object"), GetObjectType());
    EXPECT_EQ(PropertyType::CreateByName("Object"), nullptr);
    EXPECT_EQ(PropertyType::CreateByName("MarkupExtension"), nullptr);
    for (const char* name : { "Freezable", "AutomationPeer" }) {
        Ref<Property> made(PropertyType::CreateByName(name));
        ASSERT_TRUE(made) << name;
        EXPECT_EQ(PropertyType::GetName(made->GetType()), name);
        EXPECT_EQ(PropertyType::GetName(made->GetType()->GetBase()), "Element");
    }
    EXPECT_NE(dynamic_cast<Freezable*>(Ref<Property>(PropertyType::CreateByName("Freezable")).get()), nullptr);
    EXPECT_NE(dynamic_cast<AutomationPeer*>(Ref<Property>(PropertyType::CreateByName("AutomationPeer")).get()),
        nullptr);
}

TEST(Object, MarkupExtensionsAreEvaluatedWhenRead)
{
    EXPECT_EQ(N::GetMarkupExtensionHooks().type, GetMarkupExtensionType());
    Ref<Element> holder(dynamic_cast<Element*>(Holder::Type()->CreateInstance()));
    Property value("provided");
    holder->SetValue("Value", &value);

    Ref<Element> element(new Element("Target"));
    element->SetValue("Title", holder.get());
    // Stored as it is, read as what it provides.
    EXPECT_EQ(element->GetLocalValue("Title"), holder.get());
    EXPECT_EQ(Property::ToString(element->GetValue("Title")), "provided");
}
