#include "ObjectModel/Values/ObjectArena.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace N;

namespace {

// Values of this size fill a 64 KiB chunk with about 1,400 of them.
std::vector<Property*> MakeValues(int count)
{
    std::vector<Property*> values;
    for (int i = 0; i < count; ++i)
        values.push_back(new Property(i));
    return values;
}

void ReleaseAll(std::vector<Property*>& values)
{
    for (Property* value : values)
        value->Release();
    values.clear();
}

} // namespace

// Objects made inside a scope lie in its chunks, those made outside on the heap. A chunk comes
// back only once its scope has ended and every block in it was freed: an object that outlives
// the scope keeps its own chunk, and its values stay readable.
TEST(ObjectArena, AChunkComesBackOnlyWhenItsScopeEndedAndEveryBlockWentBack)
{
    Ref<Element> warm(new Element(UString("warm"))); // the types and shared names exist already
    const size_t before = ObjectArena::GetChunksInUse();
    std::vector<Property*> values;
    Ref<Element> survivor;
    {
        ObjectArena::Scope arena;
        values = MakeValues(4000);
        survivor.Reset(new Element(UString("kept")));
        EXPECT_TRUE(ObjectArena::Contains(values.front()));
        EXPECT_TRUE(ObjectArena::Contains(survivor.get()));
        EXPECT_TRUE(ObjectArena::Contains(survivor->GetPropertyMap()));
        EXPECT_GE(ObjectArena::GetChunksInUse(), before + 3);
        // The values lie in the order they were made.
        EXPECT_LT(reinterpret_cast<char*>(values[0]), reinterpret_cast<char*>(values[1]));
    }
    Ref<Property> outside(new Property(7));
    EXPECT_FALSE(ObjectArena::Contains(outside.get()));
    EXPECT_FALSE(ObjectArena::Contains(warm.get()));

    ReleaseAll(values);
    EXPECT_EQ(ObjectArena::GetChunksInUse(), before + 1); // the survivor's chunk
    EXPECT_EQ(Property::ToString(survivor->GetValue(Names::Tag())), "kept");
    survivor.Reset();
    EXPECT_EQ(ObjectArena::GetChunksInUse(), before);

    // A freed chunk is reused by the next scope before any new one is made.
    const size_t free = ObjectArena::GetChunksFree();
    {
        ObjectArena::Scope arena;
        Ref<Property> value(new Property(1));
        EXPECT_TRUE(ObjectArena::Contains(value.get()));
        EXPECT_EQ(ObjectArena::GetChunksFree(), free - 1);
    }
    EXPECT_EQ(ObjectArena::GetChunksInUse(), before);
}

// Blocks freed on another thread settle their chunks too; a scope still holding its chunk keeps
// it whatever is freed meanwhile.
TEST(ObjectArena, BlocksFreedOnAnotherThreadReturnTheirChunks)
{
    Ref<Element> warm(new Element(UString("warm")));
    const size_t before = ObjectArena::GetChunksInUse();
    std::vector<Property*> values;
    {
        ObjectArena::Scope arena;
        values = MakeValues(3000);
        std::thread([&values] { ReleaseAll(values); }).join();
        EXPECT_GE(ObjectArena::GetChunksInUse(), before + 1); // the chunk the scope still gives from
        Ref<Property> more(new Property(2));
        EXPECT_TRUE(ObjectArena::Contains(more.get()));
    }
    EXPECT_EQ(ObjectArena::GetChunksInUse(), before);
}

// An inner scope takes chunks of its own and gives the outer one back its place.
TEST(ObjectArena, ScopesNest)
{
    Ref<Element> warm(new Element(UString("warm")));
    const size_t before = ObjectArena::GetChunksInUse();
    std::vector<Property*> outer, inner;
    {
        ObjectArena::Scope arena;
        outer.push_back(new Property(1));
        {
            ObjectArena::Scope nested;
            inner = MakeValues(10);
        }
        outer.push_back(new Property(2));
        // The outer scope goes on right after its own first block.
        EXPECT_EQ(reinterpret_cast<char*>(outer[1]) - reinterpret_cast<char*>(outer[0]),
            reinterpret_cast<char*>(inner[1]) - reinterpret_cast<char*>(inner[0]));
        EXPECT_NE((reinterpret_cast<uintptr_t>(outer[0]) >> 16), (reinterpret_cast<uintptr_t>(inner[0]) >> 16));
    }
    ReleaseAll(inner);
    EXPECT_EQ(ObjectArena::GetChunksInUse(), before + 1);
    ReleaseAll(outer);
    EXPECT_EQ(ObjectArena::GetChunksInUse(), before);
}

// Reallocate keeps the contents across every pair of sources: arena to arena, arena to heap
// (past the largest arena block), heap to arena, and outside any scope.
TEST(ObjectArena, ReallocateKeepsTheContents)
{
    const struct {
        bool scope;
        size_t from, to;
        bool fromArena, toArena;
    } cases[] = {
        { true, 64, 256, true, true },
        { true, 1024, ObjectArena::kLargest + 8, true, false },
        { true, ObjectArena::kLargest + 8, 128, false, true },
        { true, 512, 32, true, true },
        { false, 64, 4096, false, false },
    };
    const size_t before = ObjectArena::GetChunksInUse();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << (c.scope ? " in a scope" : ""));
        std::vector<unsigned char> pattern(std::min(c.from, c.to));
        for (size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = static_cast<unsigned char>(i * 7 + 1);
        void* grown = nullptr;
        {
            std::unique_ptr<ObjectArena::Scope> arena(c.scope ? new ObjectArena::Scope : nullptr);
            void* block = ObjectArena::Allocate(c.from);
            EXPECT_EQ(ObjectArena::Contains(block), c.fromArena);
            std::memcpy(block, pattern.data(), pattern.size());
            grown = ObjectArena::Reallocate(block, c.from, c.to);
            EXPECT_EQ(ObjectArena::Contains(grown), c.toArena);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % 16, 0u);
        }
        EXPECT_EQ(std::memcmp(grown, pattern.data(), pattern.size()), 0);
        ObjectArena::Free(grown, c.to);
        EXPECT_EQ(ObjectArena::GetChunksInUse(), before);
    }
}

// A collection's item list and an element map's nodes and buckets grow inside the arena and go
// back with their owner.
TEST(ObjectArena, CollectionsAndMapsGrowInTheArena)
{
    Ref<Element> warm(new Element(UString("warm")));
    const size_t before = ObjectArena::GetChunksInUse();
    {
        Ref<Collection> list;
        Ref<Element> element;
        {
            ObjectArena::Scope arena;
            list.Reset(new Collection());
            element.Reset(new Element(GetElementType()));
            for (int i = 0; i < 300; ++i) {
                Ref<Element> item(new Element(UString("item")));
                list->Add(item.get());
                const Property value(i);
                element->SetValue(UString::Format("p%d", i), &value);
            }
        }
        ASSERT_EQ(list->GetCount(), 300u);
        for (size_t i = 0; i < list->GetCount(); ++i)
            ASSERT_EQ(Property::ToString(static_cast<Element*>(list->Item(i))->GetValue(Names::Tag())), "item");
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(Property::ToInt(element->GetValue(UString::Format("p%d", i))), i);
        EXPECT_TRUE(ObjectArena::Contains(list.get()));
    }
    EXPECT_EQ(ObjectArena::GetChunksInUse(), before);
}
