/*
 * Tests the ordered list of shared items: sorted insertion, changes by index or by item,
 * searching, copying and bulk operations. Most tests build small tagged elements, change the list,
 * and compare the tags in order with a list of strings. A watcher turns change events into short
 * lines, so the tests can check which event was raised, with which indexes, and that refused calls
 * raise none. Reference counts are checked as well: the test's own Ref counts one and each slot of
 * a collection adds one.
 */
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using N::Collection;
using N::Element;
using N::NotifyCollectionChangedEventArgs;
using N::Property;
using N::Ref;

namespace {

// The text given to the constructor can be read back as the property "Tag", which Tags below
// relies on.
Ref<Element> Item(const char* tag) { return Ref<Element>(new Element(UString(tag))); }

Ref<Element> Numbered(const char* tag, int number)
{
    Ref<Element> item = Item(tag);
    Property value(number);
    item->SetValue("Number", &value);
    return item;
}

// Lists the tags in item order. A slot that holds null or a value that is not an element shows as
// "-", so positions stay visible.
std::vector<std::string> Tags(const Collection& collection)
{
    std::vector<std::string> tags;
    for (size_t i = 0; i < collection.GetCount(); ++i) {
        auto* element = dynamic_cast<Element*>(collection.Item(i));
        tags.push_back(element ? Property::ToString(element->GetValue("Tag")).c_str() : "-");
    }
    return tags;
}

// Records every change event of a collection.
class Watcher {
public:
    // Subscribes for its own lifetime. It keeps a reference to the collection and uses it in the
    // destructor, so it must be declared after the collection and die first.
    explicit Watcher(Collection& collection)
        : m_collection(collection)
    {
        collection.CollectionChanged.Add(N::EventHandler(this, &Watcher::OnChanged));
    }
    // The handler is found again by its object alone; the method need not be named.
    ~Watcher() { m_collection.CollectionChanged.Remove(N::EventHandler(this)); }

    // Writes an event as action, new index, old index, and the sizes of the item lists it carries.
    // In these tests action 0 is an insertion, 1 a move, 2 a removal and 4 a reset, and -1 is an
    // index that does not apply. Adding one item at the front thus reads "0 new 0 old -1 +1". A
    // list that is absent leaves no mark, while an empty one shows as "+0".
    void OnChanged(Element* sender, Property* argument)
    {
        EXPECT_EQ(sender, &m_collection);
        auto* change = dynamic_cast<NotifyCollectionChangedEventArgs*>(argument);
        ASSERT_NE(change, nullptr);
        std::string line = std::to_string(change->GetAction()) + " new "
            + std::to_string(change->GetNewIndex()) + " old " + std::to_string(change->GetOldIndex());
        if (Collection* items = change->GetNewItems())
            line += " +" + std::to_string(items->GetCount());
        if (Collection* items = change->GetOldItems())
            line += " -" + std::to_string(items->GetCount());
        events.push_back(line);
        // Remembers the first item concerned. If an event carried both lists, the old item would
        // win because it is looked at last.
        if (change->GetNewItems() && change->GetNewItems()->GetCount())
            lastItem = change->GetNewItems()->Item(0);
        if (change->GetOldItems() && change->GetOldItems()->GetCount())
            lastItem = change->GetOldItems()->Item(0);
    }

    std::vector<std::string> events;
    Property* lastItem = nullptr;

private:
    Collection& m_collection;
};

} // namespace

TEST(Collection, SortedInsertionKeepsEqualKeysInOrder)
{
    Collection list;
    list.AddSortKey("Number");
    Ref<Element> five = Numbered("five", 5), one = Numbered("one", 1), three = Numbered("three", 3),
                 threeAgain = Numbered("three again", 3);
    // Add returns the place the item ended up in, not the end of the list: 1 goes before 5 and
    // gets 0, 3 goes between them and gets 1, and the second 3 goes behind its equal and gets 2.
    EXPECT_EQ(list.Add(five.get()), 0);
    EXPECT_EQ(list.Add(one.get()), 0);
    EXPECT_EQ(list.Add(three.get()), 1);
    EXPECT_EQ(list.Add(threeAgain.get()), 2);
    EXPECT_EQ(Tags(list), std::vector<std::string>({ "one", "three", "three again", "five" }));
    // One reference is the test's own, the other the collection's.
    EXPECT_EQ(five->GetCount(), 2u);

    // Texts compare without regard to case; a second key decides between equal first keys.
    Collection named;
    UStringArray keys;
    keys.Add("Tag");
    named.SetSortKeys(&keys);
    Ref<Element> b = Item("b"), a = Item("A"), c = Item("c");
    named.Add(b.get());
    named.Add(c.get());
    named.Add(a.get());
    EXPECT_EQ(Tags(named), std::vector<std::string>({ "A", "b", "c" }));

    Collection twoKeys;
    twoKeys.AddSortKey("Number");
    twoKeys.AddSortKey("Tag");
    // x and b are equal by Number, so Tag puts b before x. a comes first by its Number, before Tag
    // is looked at.
    Ref<Element> x2 = Numbered("x", 2), b2 = Numbered("b", 2), a1 = Numbered("a", 1);
    twoKeys.Add(x2.get());
    twoKeys.Add(b2.get());
    twoKeys.Add(a1.get());
    EXPECT_EQ(Tags(twoKeys), std::vector<std::string>({ "a", "b", "x" }));
}

TEST(Collection, ComparesSortValues)
{
    Ref<Property> two(new Property(2)), minus(new Property(-4)), zero(new Property(0));
    Ref<Property> textTen(new Property("10")), apple(new Property("apple")), Apple(new Property("APPLE")),
        banana(new Property("Banana")), real(new Property(2.5));
    // An integer against text compares as numbers, so 2 comes before "10". Text against the Double
    // 2.5 compares as texts, so "10" comes before it. Nothing ranks between the negative numbers
    // and zero, and before a non-empty text.
    const struct {
        const Property* a;
        const Property* b;
        int order;
        const char* what;
    } cases[] = {
        { two.get(), two.get(), 0, "same object" },
        { two.get(), minus.get(), 1, "numbers" },
        { minus.get(), two.get(), -1, "numbers" },
        { two.get(), textTen.get(), -1, "number against text by number" },
        { textTen.get(), two.get(), 1, "text against number by number" },
        { minus.get(), nullptr, -1, "negative against nothing" },
        { zero.get(), nullptr, 1, "zero against nothing" },
        { apple.get(), Apple.get(), 0, "texts ignore case" },
        { Apple.get(), banana.get(), -1, "texts ignore case" },
        { textTen.get(), real.get(), -1, "texts: '1' before '2'" },
        { nullptr, apple.get(), -1, "nothing is the empty text" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Collection::CompareValues(c.a, c.b), c.order) << c.what;
}

TEST(Collection, AddsInsertsAndRemoves)
{
    Collection list;
    Watcher watcher(list);
    Ref<Element> a = Item("a"), b = Item("b"), c = Item("c");
    EXPECT_EQ(list.Add(a.get()), 0);
    EXPECT_EQ(list.Add(b.get()), 1);
    EXPECT_EQ(list.Insert(c.get(), 0), 0);
    EXPECT_EQ(list.Insert(c.get(), 3), 3); // at the count: appended
    // An index beyond the end is no error: the item is appended, and the result is its real place.
    EXPECT_EQ(list.Insert(a.get(), 99), 4);
    // Inserting null changes nothing and raises no event, hence five events for six calls. Add, in
    // contrast, does store a null, as the search and copy tests show.
    EXPECT_EQ(list.Insert(nullptr, 1), 0);
    EXPECT_EQ(Tags(list), std::vector<std::string>({ "c", "a", "b", "c", "a" }));
    EXPECT_EQ(watcher.events,
        std::vector<std::string>({ "0 new 0 old -1 +1", "0 new 1 old -1 +1", "0 new 0 old -1 +1",
            "0 new 3 old -1 +1", "0 new 4 old -1 +1" }));
    // One reference for the Ref and one for each of the two slots.
    EXPECT_EQ(c->GetCount(), 3u);

    // Removing an item held twice takes only the first slot.
    watcher.events.clear();
    // The result is the index the item was taken from, or -1 when nothing was removed.
    EXPECT_EQ(list.Remove(c.get()), 0);
    EXPECT_EQ(Tags(list), std::vector<std::string>({ "a", "b", "c", "a" }));
    // With a null item the second argument chooses the slot, here that of b. The next two calls,
    // an index past the end and an item no longer held, return -1 and raise nothing.
    EXPECT_EQ(list.Remove(nullptr, 1), 1);
    EXPECT_EQ(list.Remove(nullptr, 7), -1);
    EXPECT_EQ(list.Remove(b.get()), -1);
    EXPECT_EQ(watcher.events, std::vector<std::string>({ "2 new -1 old 0 -1", "2 new -1 old 1 -1" }));
    EXPECT_EQ(c->GetCount(), 2u);
    EXPECT_EQ(b->GetCount(), 1u);

    EXPECT_EQ(list.IndexOf(c.get()), 1);
    EXPECT_TRUE(list.Contains(a.get()));
    EXPECT_FALSE(list.Contains(b.get()));
    // The list is now a, c, a. The sign tells which of the two comes first in the list; items that
    // are not in it count as equal.
    EXPECT_EQ(list.CompareOrder(c.get(), a.get()), 1);
    EXPECT_EQ(list.CompareOrder(a.get(), c.get()), -1);
    EXPECT_EQ(list.CompareOrder(b.get(), b.get()), 0);
    EXPECT_EQ(list.CompareOrder(b.get(), nullptr), 0);

    watcher.events.clear();
    // The returned pointer can still be used because the test's Ref keeps the item alive after the
    // collection has let go of its reference.
    EXPECT_EQ(list.RemoveFirst(), a.get());
    EXPECT_EQ(list.RemoveLast(), a.get());
    // The second removal reports index 1, not 2, because the list had already shrunk to c, a.
    EXPECT_EQ(watcher.events, std::vector<std::string>({ "2 new -1 old 0 -1", "2 new -1 old 1 -1" }));
    EXPECT_EQ(Tags(list), std::vector<std::string>({ "c" }));
    EXPECT_EQ(list.RemoveLast(), c.get());
    EXPECT_EQ(list.RemoveFirst(), nullptr);
    EXPECT_EQ(a->GetCount(), 1u);
    EXPECT_EQ(c->GetCount(), 1u);
}

TEST(Collection, MovesWithinItself)
{
    Collection list;
    Ref<Element> a = Item("a"), b = Item("b"), c = Item("c");
    list.Add(a.get());
    list.Add(b.get());
    list.Add(c.get());
    Watcher watcher(list);
    // The second index is the place the item has afterwards: a moves from 0 to 2 and the others
    // close up.
    EXPECT_TRUE(list.Move(0, 2));
    EXPECT_EQ(Tags(list), std::vector<std::string>({ "b", "c", "a" }));
    // A move is a single event that tells only where the item was and which one it is. The new
    // place is not in it, so a listener has to ask the collection.
    EXPECT_EQ(watcher.events, std::vector<std::string>({ "1 new -1 old 0 -1" }));
    EXPECT_EQ(watcher.lastItem, a.get());
    EXPECT_TRUE(list.Move(2, 0));
    EXPECT_EQ(Tags(list), std::vector<std::string>({ "a", "b", "c" }));
    EXPECT_FALSE(list.Move(3, 0));
    EXPECT_FALSE(list.Move(-1, 0));
    EXPECT_FALSE(list.Move(0, 3));
    EXPECT_EQ(Tags(list), std::vector<std::string>({ "a", "b", "c" }));
    // The three moves with an index out of range raised nothing, so only the two that succeeded
    // are counted.
    EXPECT_EQ(watcher.events.size(), 2u);
}

TEST(Collection, ClearRaisesOneReset)
{
    Collection list;
    Ref<Element> a = Item("a"), b = Item("b");
    list.Add(a.get());
    list.Add(b.get());
    Watcher watcher(list);
    list.Clear();
    // The list of new items is there but empty, and the removed items are not reported. A listener
    // that keeps data per item cannot learn from this event which ones went.
    EXPECT_EQ(watcher.events, std::vector<std::string>({ "4 new -1 old -1 +0" }));
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(a->GetCount(), 1u);
    list.Add(a.get());
    EXPECT_EQ(list.GetCount(), 1u);
}

TEST(Collection, DestructionRaisesNothing)
{
    int events = 0;
    // A class inside a function cannot use the function's local variables, so it is given a
    // pointer to the counter. Watcher would not do here: its destructor needs the collection to be
    // still alive.
    struct Counter {
        int* events;
        void OnChanged(Element*, Property*) { ++*events; }
    } counter { &events };
    Ref<Element> a = Item("a");
    {
        // This Ref is the only owner, so the end of the block destroys the collection while it
        // still holds an item and a handler. The item must be released without a removal event.
        Ref<Collection> list(new Collection());
        list->Add(a.get());
        list->CollectionChanged.Add(N::EventHandler(&counter, &Counter::OnChanged));
    }
    EXPECT_EQ(events, 0);
    EXPECT_EQ(a->GetCount(), 1u);
}

TEST(Collection, FindsItems)
{
    Collection list;
    Ref<Property> plain(new Property("not an element"));
    Ref<Element> bare = Item("bare");
    Ref<Element> one = Numbered("one", 1);
    Ref<Element> two = Numbered("two", 2);
    Ref<Element> inner = Numbered("inner", 3);
    Ref<Collection> group(new Collection());
    group->Add(inner.get());
    // The list begins with what a search has to step over: a null, a property that is no element,
    // and an element without a Number. The group keeps the 3 one level down.
    list.Add(nullptr);
    list.Add(plain.get());
    list.Add(bare.get());
    list.Add(one.get());
    list.Add(group.get());
    list.Add(two.get());

    Ref<Property> number2(new Property(2)), number3(new Property(3)), text2(new Property("2"));
    EXPECT_EQ(list.FindByValue("Number", number2.get()), two.get());
    // The text "2" finds the number 2: values are compared by what they say, not by type.
    EXPECT_EQ(list.FindByValue("Number", text2.get()), two.get());
    EXPECT_EQ(list.FindElement("Number", number2.get(), false), two.get());
    EXPECT_EQ(list.FindElement("Number", number3.get(), false), nullptr);
    // The last argument decides whether collections among the items are searched too; with false,
    // the 3 inside the group stays hidden.
    EXPECT_EQ(list.FindElement("Number", number3.get(), true), inner.get());
    // The Null value finds the first element that shows the property at all.
    EXPECT_EQ(list.FindElement("Number", N::GetNull(), false), one.get());
    // The static form accepts a null collection and finds nothing.
    EXPECT_EQ(Collection::FindElement(nullptr, "Number", number2.get(), true), nullptr);
}

TEST(Collection, CopiesDeepAndShallow)
{
    Ref<Collection> outer(new Collection());
    Ref<Property> label(new Property("outer label"));
    outer->SetValue("Label", label.get());
    Ref<Collection> inner(new Collection());
    Ref<Element> leaf = Numbered("leaf", 1);
    inner->Add(leaf.get());
    Ref<Property> plain(new Property(nullptr, 5));
    outer->Add(inner.get());
    outer->Add(plain.get());
    outer->Add(nullptr);

    Ref<Collection> deep(outer->Clone());
    ASSERT_EQ(deep->GetCount(), 3u);
    auto* innerCopy = dynamic_cast<Collection*>(deep->Item(0));
    ASSERT_NE(innerCopy, nullptr);
    EXPECT_NE(innerCopy, inner.get());
    ASSERT_EQ(innerCopy->GetCount(), 1u);
    EXPECT_NE(innerCopy->Item(0), leaf.get());
    EXPECT_EQ(Property::ToInt(Element::GetValue(dynamic_cast<Element*>(innerCopy->Item(0)), "Number")), 1);
    // Plain properties are shared between original and copy; only elements and collections are
    // duplicated.
    EXPECT_EQ(deep->Item(1), plain.get());
    // A null item does not stay null in a deep copy: an element of the base type takes its place,
    // so the indexes still match.
    auto* standIn = dynamic_cast<Element*>(deep->Item(2));
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(standIn->GetType(), N::GetElementType());
    EXPECT_EQ(Property::ToString(deep->GetValue("Label")), "outer label");

    // Element::Clone of a collection copies its items too.
    Ref<Element> viaElement(Element::Clone(outer.get()));
    auto* viaCollection = dynamic_cast<Collection*>(viaElement.get());
    ASSERT_NE(viaCollection, nullptr);
    EXPECT_EQ(viaCollection->GetCount(), 3u);

    Ref<Collection> shallow(outer->CloneShallow());
    ASSERT_EQ(shallow->GetCount(), 3u);
    // The shallow copy holds the very same items, and here a null stays null.
    EXPECT_EQ(shallow->Item(0), inner.get());
    EXPECT_EQ(shallow->Item(2), nullptr);
    EXPECT_EQ(shallow->GetType(), outer->GetType());
}

TEST(Collection, SortsAndAddsRanges)
{
    Collection list;
    Ref<Element> items[] = { Numbered("c", 3), Numbered("a", 1), Numbered("b", 2) };
    for (auto& item : items)
        list.Add(item.get());
    // Must be a strict "less than": true only if x belongs before y, and false for equal items.
    list.Sort([](Property* x, Property* y) {
        return Property::ToInt(Element::GetValue(dynamic_cast<Element*>(x), "Number"))
            < Property::ToInt(Element::GetValue(dynamic_cast<Element*>(y), "Number"));
    });
    EXPECT_EQ(Tags(list), std::vector<std::string>({ "a", "b", "c" }));

    Collection more;
    // The result is the index of the last item added, so three items put into an empty list give
    // 2.
    EXPECT_EQ(more.AddRange(&list), 2);
    // Adding a list to itself must take just the three items it had at the start; following the
    // growing list would never end. The result is six items, the last at index 5.
    EXPECT_EQ(more.AddRange(&more), 5);
    EXPECT_EQ(Tags(more), std::vector<std::string>({ "a", "b", "c", "a", "b", "c" }));
    Collection none;
    EXPECT_EQ(none.AddRange(nullptr), -1);

    // Many items: the array grows as it must.
    Collection big;
    for (int i = 0; i < 1000; ++i)
        big.Add(items[i % 3].get());
    EXPECT_EQ(big.GetCount(), 1000u);
    // 999 % 3 is 0. The array of items was not touched by the sort above, so items[0] is still the
    // element tagged "c".
    EXPECT_EQ(big.Item(999), items[0].get());

    N::TCollection<Element> typed;
    typed.Add(items[1].get());
    // The typed collection changes only the C++ type of what GetItem returns; its property type is
    // that of a plain collection.
    EXPECT_EQ(typed.GetItem(0), items[1].get());
    EXPECT_EQ(typed.GetType(), N::GetCollectionType());
}
