#include "ObjectModel/Elements/EventHandler.h"
#include "ObjectModel/Elements/ElementMap.h"
#include "ObjectModel/Values/Property.h"
#include "ObjectModel/Elements/StringHashMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using N::Element;
using N::EventHandler;
using N::Property;

namespace {

std::vector<std::string> g_calls;

struct Handler {
    std::string name;
    EventHandler* event = nullptr;
    EventHandler* addOnCall = nullptr; // an entry this handler adds when called
    bool removeSelf = false;

    void OnEvent(Element*, Property* argument)
    {
        g_calls.push_back(name + (argument ? "+" : ""));
        if (removeSelf && event)
            event->Remove(EventHandler(this, &Handler::OnEvent));
        if (addOnCall && event) {
            event->Add(*addOnCall);
            addOnCall = nullptr;
        }
    }
    void OnOther(Element*, Property*) { g_calls.push_back(name + " other"); }
};

class EventHandlerTest : public testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
};

} // namespace

TEST_F(EventHandlerTest, CallsInOrderOfAdding)
{
    EventHandler event;
    EXPECT_FALSE(event.HasHandlers());
    event.Invoke(nullptr, nullptr);
    Handler a { "a" }, b { "b" };
    event.Add(EventHandler(&a, &Handler::OnEvent));
    event.Add(EventHandler(&b, &Handler::OnEvent));
    event.Add(EventHandler(&a, &Handler::OnEvent)); // twice: called twice
    Property argument(1);
    event.Invoke(nullptr, &argument);
    EXPECT_EQ(g_calls, std::vector<std::string>({ "a+", "b+", "a+" }));

    // A copy of an event has its own delegates.
    EventHandler copy(event);
    event.Clear();
    g_calls.clear();
    copy.Invoke(nullptr, nullptr);
    EXPECT_EQ(g_calls.size(), 3u);
}

TEST_F(EventHandlerTest, ClearKeepsTheList)
{
    EventHandler event;
    Handler a { "a" };
    event.Add(EventHandler(&a, &Handler::OnEvent));
    EXPECT_TRUE(event.Clear());
    EXPECT_FALSE(event.Clear());
    EXPECT_TRUE(event.HasHandlers());
    event.Invoke(nullptr, nullptr);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(EventHandlerTest, RemovesByObjectOrByFunction)
{
    EventHandler event;
    Handler a { "a" }, b { "b" };
    event.Add(EventHandler(&a, &Handler::OnEvent));
    event.Add(EventHandler(&a, &Handler::OnOther));
    event.Add(EventHandler(&b, &Handler::OnEvent));
    event.Add(EventHandler(&a, &Handler::OnEvent));

    event.Remove(EventHandler(&a, &Handler::OnEvent));
    event.Invoke(nullptr, nullptr);
    EXPECT_EQ(g_calls, std::vector<std::string>({ "a other", "b" }));

    event.Add(EventHandler(&a, &Handler::OnEvent));
    event.Remove(EventHandler(&a)); // the object alone: every entry of it
    g_calls.clear();
    event.Invoke(nullptr, nullptr);
    EXPECT_EQ(g_calls, std::vector<std::string>({ "b" }));
    ASSERT_NE(event.GetList(), nullptr);
    EXPECT_EQ(event.GetList()->size(), 1u);
}

TEST_F(EventHandlerTest, ChangesDuringACall)
{
    EventHandler event;
    Handler a { "a", &event }, b { "b", &event }, c { "c", &event }, late { "late" };
    a.removeSelf = true;
    EventHandler lateDelegate(&late, &Handler::OnEvent);
    c.addOnCall = &lateDelegate;
    event.Add(EventHandler(&a, &Handler::OnEvent));
    event.Add(EventHandler(&b, &Handler::OnEvent));
    event.Add(EventHandler(&c, &Handler::OnEvent));

    // a removes itself: b moves into its place and is passed over this time; the entry that c
    // adds is called in the same invocation.
    event.Invoke(nullptr, nullptr);
    EXPECT_EQ(g_calls, std::vector<std::string>({ "a", "c", "late" }));
    g_calls.clear();
    event.Invoke(nullptr, nullptr);
    EXPECT_EQ(g_calls, std::vector<std::string>({ "b", "c", "late" }));
}

TEST(StringHashMap, GrowsAtTheLoadLimit)
{
    // The bucket count after each insertion that made the table grow.
    N::StringHashMap<int> map(0);
    EXPECT_EQ(map.GetBucketCount(), 7u);
    std::vector<std::pair<size_t, size_t>> growth;
    for (int i = 0; i < 200; ++i) {
        size_t before = map.GetBucketCount();
        map[UString::Format("key%d", i)] = i;
        if (map.GetBucketCount() != before)
            growth.emplace_back(map.size(), map.GetBucketCount());
    }
    EXPECT_EQ(growth,
        (std::vector<std::pair<size_t, size_t>> {
            { 6, 13 }, { 12, 29 }, { 25, 53 }, { 46, 97 }, { 83, 193 }, { 165, 389 } }));
    for (int i = 0; i < 200; ++i)
        ASSERT_NE(map.Find(UString::Format("key%d", i)), nullptr) << i;
    EXPECT_EQ(*map.Find("key123"), 123);
    EXPECT_EQ(map.erase("key123"), 1u);
    EXPECT_EQ(map.erase("key123"), 0u);
    EXPECT_EQ(map.Find("key123"), nullptr);
    EXPECT_EQ(map.size(), 199u);
    EXPECT_EQ(map.GetBucketCount(), 389u); // never shrinks
}

TEST(StringHashMap, HashesBytesAsSignedChars)
{
    EXPECT_EQ(N::HashTable::Hash(UString("Tag")), 0x60173b681df64full);
    EXPECT_EQ(N::HashTable::Hash(UString("Name")), 0x60e55d849bddc8beull);
    EXPECT_EQ(N::HashTable::Hash(UString("\xc3\xa9")), 0xf66fff2af5aca6aeull);
    EXPECT_EQ(N::HashTable::Hash(UString()), 0u);
}

// A record keeps the hash it was looked up with; every change in place gives the new text its
// own hash, and a key changed after it was used is found by its new text only.
TEST(StringHashMap, AKeptHashFollowsChangesInPlace)
{
    const auto bytesHash = [](const UString& text) { return N::HashTable::Hash(text.c_str(), text.Length()); };
    UString text("Width");
    EXPECT_EQ(N::HashTable::Hash(text), bytesHash(text));
    const UString shared = text; // the record is shared: the change below makes a copy
    text[0] = 'w';
    EXPECT_EQ(N::HashTable::Hash(text), bytesHash(UString("width")));
    EXPECT_EQ(N::HashTable::Hash(shared), bytesHash(UString("Width")));
    // Changes of a record with one owner, each after a lookup kept the hash.
    UString own("Heig");
    N::HashTable::Hash(own);
    own += "ht";
    EXPECT_EQ(N::HashTable::Hash(own), bytesHash(UString("Height")));
    own.Replace('H', 'h');
    EXPECT_EQ(N::HashTable::Hash(own), bytesHash(UString("height")));
    own.Remove(0, 1);
    EXPECT_EQ(N::HashTable::Hash(own), bytesHash(UString("eight")));
    own.Prepend(UString("w"));
    EXPECT_EQ(N::HashTable::Hash(own), bytesHash(UString("weight")));
    own.Replace("ei", "ai");
    EXPECT_EQ(N::HashTable::Hash(own), bytesHash(UString("waight")));

    // Equal texts in two records with kept hashes are equal; equal lengths with different kept
    // hashes are not, and neither is a text changed in place after its hash was kept.
    UString a("Margin"), b("Margin"), c("Marges");
    N::HashTable::Hash(a), N::HashTable::Hash(b), N::HashTable::Hash(c);
    EXPECT_NE(a.GetData(), b.GetData());
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    b[5] = 'x';
    EXPECT_FALSE(a == b);
    b[5] = 'n';
    EXPECT_TRUE(a == b);

    N::StringHashMap<int> map(0);
    map[text] = 1;
    text[0] = 'W';
    EXPECT_EQ(map.Find(UString("Width")), nullptr);
    ASSERT_NE(map.Find(UString("width")), nullptr);
    EXPECT_EQ(*map.Find(UString("width")), 1);
}

TEST(ElementMap, StartsWith193Buckets)
{
    N::ElementMap map(false);
    EXPECT_EQ(map.GetBucketCount(), 193u);
    bool created = false;
    map.GetOrCreateNode("first", created);
    EXPECT_TRUE(created);
    map.GetOrCreateNode("first", created);
    EXPECT_FALSE(created);
    EXPECT_EQ(map.size(), 1u);
    for (int i = 1; i < 164; ++i) {
        Property*& slot = map[UString::Format("name%d", i)];
        EXPECT_EQ(slot, nullptr);
    }
    EXPECT_EQ(map.size(), 164u);
    EXPECT_EQ(map.GetBucketCount(), 193u);
    map["one more"];
    EXPECT_EQ(map.size(), 165u);
    EXPECT_EQ(map.GetBucketCount(), 389u);
}

TEST(ElementMap, EnumeratesInBucketOrderAndReleasesOwnedValues)
{
    N::ElementMap* owning = new N::ElementMap(true);
    EXPECT_EQ(owning->GetType(), nullptr);
    N::Ref<Property> held(new Property(1));
    const char* names[] = { "Id", "Name", "UID", "Tag", "Length", "Start", "Offset", "Gain" };
    for (const char* name : names) {
        held->AddRef();
        (*owning)[name] = held.get();
    }
    std::vector<std::string> order;
    for (const auto& node : *owning)
        order.push_back(node.first.c_str());
    EXPECT_EQ(
        order, std::vector<std::string>({ "Length", "Start", "Gain", "UID", "Offset", "Tag", "Id", "Name" }));
    EXPECT_EQ(held->GetCount(), 9u);
    auto found = owning->find("Tag");
    ASSERT_NE(found, owning->end());
    EXPECT_EQ(found->second, held.get());
    EXPECT_EQ(owning->find("Missing"), owning->end());
    owning->Release();
    EXPECT_EQ(held->GetCount(), 1u);

    N::ElementMap* borrowing = new N::ElementMap(false);
    (*borrowing)["Only"] = held.get();
    borrowing->Release();
    EXPECT_EQ(held->GetCount(), 1u);
}
