#include "UI/Controls/Styles/Setter.h"
#include "UI/Visuals/Layout/Border.h"

#include <gtest/gtest.h>

using N::Property;
using N::Ref;

TEST(Setter, FormsReportNameValueAndTargetName)
{
    // A value that lives on the stack is copied into the cache.
    Ref<Setter> byCode;
    {
        const Property twenty("20");
        byCode.Reset(new Setter(UString("Width"), &twenty));
    }
    EXPECT_EQ(byCode->GetPropertyName(), "Width");
    EXPECT_EQ(Property::ToString(byCode->GetValue()), "20");
    EXPECT_EQ(Property::ToString(byCode->N::Element::GetValue(UString("Property"))), "Width");
    EXPECT_EQ(Property::ToString(byCode->N::Element::GetValue(UString("Value"))), "20");
    EXPECT_TRUE(byCode->GetTargetName().IsEmpty());

    const Property red("#FF0000");
    Ref<Setter> targeted(new Setter(UString("chrome"), UString("Background"), &red));
    EXPECT_EQ(targeted->GetTargetName(), "chrome");
    EXPECT_EQ(targeted->GetPropertyName(), "Background");
    EXPECT_EQ(Property::ToString(targeted->GetValue()), "#FF0000");

    // Without a value neither "Property" nor "Value" is set, and no default serves as value.
    Ref<Setter> empty(new Setter(UString("Height"), nullptr));
    EXPECT_EQ(empty->GetPropertyName(), "Height");
    EXPECT_EQ(empty->GetLocalValue(nullptr, UString("Property")), nullptr);
    EXPECT_EQ(empty->GetValue(), nullptr);
}

TEST(Setter, TypeNamesWithoutInstances)
{
    for (const char* name : { "SetterBase", "PropertyBackup" }) {
        ASSERT_TRUE(N::PropertyType::FindType(UString(name))) << name;
        EXPECT_EQ(N::PropertyType::CreateByName(UString(name)), nullptr) << name;
    }
    EXPECT_TRUE(N::PropertyType::HasFlags(GetPropertyBackupType(), N::PropertyType::kTransient));
    EXPECT_EQ(GetSetterType()->GetBase(), GetSetterBaseType());
    EXPECT_EQ(GetEventSetterType()->GetBase(), GetSetterBaseType());
}
