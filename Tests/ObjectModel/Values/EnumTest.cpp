#include "ObjectModel/Values/Enum.h"

#include "ConvertFromText.h"

#include <gtest/gtest.h>

using namespace N;

namespace {

EnumTypeImpl* Alignment()
{
    static EnumTypeImpl* type = EnumTypeImpl::Create("TestAlignment", { { "Left", 0 }, { "Center", 1 }, { "Right", 2 } });
    return type;
}

EnumTypeImpl* Weight()
{
    static EnumTypeImpl* type
        = EnumTypeImpl::Create("TestWeight", { { "Light", 300 }, { "Normal", 400 }, { "Regular", 400 }, { "Bold", 700 } });
    return type;
}

FlagsTypeImpl* Letters()
{
    static FlagsTypeImpl* type = FlagsTypeImpl::Create("TestLetters", { { "A", 1 }, { "B", 2 }, { "C", 4 } });
    return type;
}

FlagsTypeImpl* WithNone()
{
    static FlagsTypeImpl* type = FlagsTypeImpl::Create("TestWithNone", { { "None", 0 }, { "X", 1 } });
    return type;
}


} // namespace

TEST(Enum, NamesGiveTheSharedTableObjects)
{
    Ref<Property> left = ConvertFromText(Alignment(), "Left");
    EXPECT_TRUE(IsSameObject(left.get(), Alignment()->Find("Left")));
    EXPECT_TRUE(IsSameObject(ConvertFromText(Alignment(), "  Right ").get(), Alignment()->Find("Right")));
    // Unknown names, and names in another letter case, read as the first entry.
    EXPECT_TRUE(IsSameObject(ConvertFromText(Alignment(), "Middle").get(), Alignment()->GetEntry(0)));
    EXPECT_TRUE(IsSameObject(ConvertFromText(Alignment(), "center").get(), Alignment()->GetEntry(0)));
    // The shared objects keep their counts balanced.
    uint32_t before = Alignment()->Find("Center")->GetCount();
    { Ref<Property> center = ConvertFromText(Alignment(), "Center"); }
    EXPECT_EQ(Alignment()->Find("Center")->GetCount(), before);
}

TEST(Enum, NumbersAndTextForms)
{
    // Sequential tables give the shared entry for a number; other tables a new value.
    EXPECT_TRUE(IsSameObject(ConvertFromText(Alignment(), "2").get(), Alignment()->Find("Right")));
    Ref<Property> weight = ConvertFromText(Weight(), "400");
    EXPECT_NE(weight.get(), Weight()->Find("Normal"));
    EXPECT_EQ(Property::ToInt(weight.get()), 400);
    EXPECT_STREQ(Weight()->ToString(weight.get()).c_str(), "Normal"); // first name of the value
    // A name read from markup is written back as itself, even when another shares its number.
    EXPECT_STREQ(Weight()->ToString(Weight()->Find("Regular")).c_str(), "Regular");
    EXPECT_STREQ(Weight()->ToString(ConvertFromText(Weight(), "555").get()).c_str(), "555");
    Ref<Property> fromInt(Alignment()->Convert(new Property(1)));
    EXPECT_TRUE(IsSameObject(fromInt.get(), Alignment()->Find("Center")));
    Ref<Property> created(Alignment()->CreateInstance());
    EXPECT_EQ(Property::ToInt(created.get()), 0);
    EXPECT_EQ(PropertyType::FindType(UString("TestAlignment")), Alignment());
    EXPECT_TRUE(PropertyType::IsKindOf(Alignment(), GetEnumType()));
}

TEST(Flags, JoinsAndSplitsNames)
{
    Ref<Property> five = ConvertFromText(Letters(), "A, C");
    EXPECT_EQ(Property::ToInt(five.get()), 5);
    EXPECT_STREQ(Letters()->ToString(five.get()).c_str(), "A, C");
    EXPECT_EQ(Property::ToInt(ConvertFromText(Letters(), "A, Q, B").get()), 3); // unknown names are ignored
    EXPECT_EQ(Property::ToInt(ConvertFromText(Letters(), "A,,C").get()), 1); // an empty token ends reading
    Ref<Property> none(Letters()->Convert(new Property(0)));
    EXPECT_STREQ(Letters()->ToString(none.get()).c_str(), "");
    Ref<Property> zero(WithNone()->Convert(new Property(0)));
    EXPECT_STREQ(WithNone()->ToString(zero.get()).c_str(), "None");
    Ref<Property> eight(Letters()->Convert(new Property(8)));
    EXPECT_STREQ(Letters()->ToString(eight.get()).c_str(), ""); // bits no entry covers
}

TEST(Flags, SetAndTestBits)
{
    Flags value(1, Letters());
    EXPECT_TRUE(value.HasFlags(Letters()->Find("A")));
    EXPECT_FALSE(value.HasFlags(Letters()->Find("C")));
    value.SetFlags(Letters()->Find("C"), true);
    EXPECT_EQ(Property::ToInt(&value), 5);
    value.SetFlags(Letters()->Find("A"), false);
    EXPECT_EQ(Property::ToInt(&value), 4);
}
