/*
 * Checks that the metadata element types can be found and created by name, and that a new MetaData
 * shows a RefTime of zero. The first test goes from a name to its type, compares the base, then
 * creates an object and checks its kind. The second sets a text on one of two objects and reads
 * the other, so a value shared between them would show.
 */
#include "AudioFiles/Metadata/MetaData.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/MarkupValues.h"

#include <gtest/gtest.h>

TEST(MetaData, TypesAreFoundByNameWithTheirBases)
{
    const struct {
        const char* name;
        const char* base;
        bool collection;
    } cases[] = {
        { "MetaData", "Element", false },
        { "CustomMeta", "Collection", true },
        { "MetaGroup", "Collection", true },
        { "Meta", "Element", false },
    };
    for (const auto& c : cases) {
        N::PropertyType* type = N::PropertyType::FindType(UString(c.name));
        ASSERT_NE(type, nullptr) << c.name;
        EXPECT_EQ(N::PropertyType::GetName(type->GetBase()), c.base) << c.name;
        N::Ref<N::Property> made(N::PropertyType::CreateByName(UString(c.name)));
        ASSERT_TRUE(made) << c.name;
        EXPECT_EQ(made->GetType(), type) << c.name;
        EXPECT_EQ(dynamic_cast<N::Collection*>(made.get()) != nullptr, c.collection) << c.name;
    }
    N::Ref<N::Property> metaData(N::PropertyType::CreateByName(UString("MetaData")));
    EXPECT_NE(dynamic_cast<MetaData*>(metaData.get()), nullptr);
    // A new object counts no properties, although GetValue finds a RefTime on it in the next test:
    // the zero is a default.
    EXPECT_EQ(static_cast<MetaData*>(metaData.get())->GetPropertyCount(), 0u);
}

TEST(MetaData, EveryElementShowsRefTimeZero)
{
    N::Ref<MetaData> first(new MetaData);
    N::Ref<MetaData> second(new MetaData);
    for (MetaData* metaData : { first.get(), second.get() }) {
        N::Property* refTime = metaData->GetValue(MetaDataNames::RefTime());
        ASSERT_NE(refTime, nullptr);
        EXPECT_EQ(refTime->GetType(), GetTimeType());
        EXPECT_EQ(N::Property::ToInt(refTime), 0);
    }
    // A text set under RefTime becomes a Time.
    N::Property text("1500");
    first->SetValue(MetaDataNames::RefTime(), &text);
    N::Property* refTime = first->GetLocalValue(MetaDataNames::RefTime());
    ASSERT_NE(refTime, nullptr);
    EXPECT_EQ(refTime->GetType(), GetTimeType());
    // Setting the value on the first object must leave the default that the second one shows at
    // zero.
    EXPECT_EQ(N::Property::ToInt(second->GetValue(MetaDataNames::RefTime())), 0);
}
