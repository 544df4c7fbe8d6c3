/*
 * Checks that JSON text turns into a tree of properties, elements and collections, and that such a
 * tree turns back into text. Small helpers do the parsing, walk to a named member, and reduce a
 * value to a type name or text, so that expectations can be plain strings. The reading tests feed
 * text in and look at the tree. The writing tests mostly build values by hand and compare the
 * exact text. The last test joins both directions: it parses, writes, parses again and compares
 * the two trees. The trees are held by Ref, while the pointers the helpers hand out own nothing,
 * so the Ref must outlive their use.
 */
#include "ObjectModel/Data/Json.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

using N::Collection;
using N::Element;
using N::Property;
using N::PropertyType;
using N::Ref;

namespace {

// Passes the length along with the pointer, so a zero byte inside the text does not cut it short.
// The result is an empty Ref when nothing could be read.
Ref<Property> Parse(const std::string& text)
{
    return Ref<Property>(ParseJson(UString(text.data(), text.size())));
}

Element* AsElement(const Ref<Property>& value)
{
    return dynamic_cast<Element*>(value.get());
}

// Member hands out const pointers, so the const is cast away here to let one helper serve both
// those and Ref::get(). Null, or a value that is no collection, gives null.
Collection* AsCollection(const Property* value)
{
    return dynamic_cast<Collection*>(const_cast<Property*>(value));
}

// Gives null for a null argument, for a value that is not an element and for an absent name.
// Lookups can therefore be nested, as in Member(Member(root, "o"), "p"), and a broken step shows
// up as a failed expectation instead of a crash.
const Property* Member(const Property* element, const char* name)
{
    auto* e = dynamic_cast<const Element*>(element);
    return e ? e->GetLocalValue(nullptr, name) : nullptr;
}

// An absent value (null) gives an empty text. The copy goes through a C string and ends at the
// first zero byte, so texts holding zeros must be checked through GetText instead.
std::string Text(const Property* value)
{
    return Property::ToString(value).c_str();
}

// "(none)" lets a table row expect an absent member in the same column as a type name.
std::string TypeName(const Property* value)
{
    return value ? PropertyType::GetName(value->GetType()).c_str() : "(none)";
}

std::string Json(const Property* value)
{
    return WriteJson(value).c_str();
}

// The same members (in any order), items and values.
bool SameTree(const Property* a, const Property* b)
{
    // Two absent values are equal; an absent one never equals a present one.
    if (!a || !b)
        return a == b;
    if (a->GetType() != b->GetType())
        return false;
    auto* ca = dynamic_cast<const Collection*>(a);
    auto* cb = dynamic_cast<const Collection*>(b);
    // Items are compared by position, so their order counts, unlike that of members. Equal
    // collections do not return here: a collection is an element too, and its own members are
    // compared below.
    if (ca || cb) {
        if (!ca || !cb || ca->GetCount() != cb->GetCount())
            return false;
        for (size_t i = 0; i < ca->GetCount(); ++i)
            if (!SameTree(ca->Item(i), cb->Item(i)))
                return false;
    }
    auto* ea = dynamic_cast<const Element*>(a);
    auto* eb = dynamic_cast<const Element*>(b);
    // Plain values: the types are already known to be equal, so 1 and "1" cannot pass as the same
    // here.
    if (!ea || !eb)
        return Text(a) == Text(b);
    // With equal counts, finding each member of a in b is enough: b has no room for an extra one.
    // Without this check, members found only in b would go unnoticed.
    if (ea->GetPropertyCount() != eb->GetPropertyCount())
        return false;
    // The iterator is handed over to the caller, hence the unique_ptr. First and Next also fill in
    // the name, which is then used for the lookup in b.
    std::unique_ptr<Element::PropertyIterator> members(ea->GetProperties());
    UString name;
    for (Property* member = members->First(name); !members->AtEnd(); member = members->Next(name))
        if (!SameTree(member, eb->GetLocalValue(nullptr, name)))
            return false;
    return true;
}

// Puts a 1 inside depth pairs of open and close: "[", "]" and 2 give "[[1]]".
std::string Nested(const char* open, const char* close, int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    text += "1";
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

} // namespace

// ---- Reading ----

TEST(Json, ObjectMembersBecomeTypedProperties)
{
    Ref<Property> value = Parse("{\"a\": 1, \"b\": \"x\", \"c\": 2.5, \"d\": null, \"e\": true}");
    Element* object = AsElement(value);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetTypeName(), "Element");
    EXPECT_EQ(dynamic_cast<Collection*>(object), nullptr);
    // Five members are written but four are stored, because a null member leaves no property
    // behind.
    EXPECT_EQ(object->GetPropertyCount(), 4u);
    // An unquoted true has no type of its own and is kept as the String "true".
    const struct {
        const char* name;
        const char* type;
        const char* text;
    } members[] = {{"a", "Int32", "1"}, {"b", "String", "x"}, {"c", "Double", "2.5"}, {"e", "String", "true"}};
    for (const auto& m : members) {
        EXPECT_EQ(TypeName(Member(object, m.name)), m.type) << m.name;
        EXPECT_EQ(Text(Member(object, m.name)), m.text) << m.name;
    }
    EXPECT_EQ(Member(object, "d"), nullptr);
}

TEST(Json, BareMemberValuesByTheirLooks)
{
    // An unquoted value is Int32 or Double when it reads as such a number and otherwise stays
    // text. Only the exact lower-case null removes the member; "Null" is ordinary text.
    const struct {
        const char* json;
        const char* type; // "(none)": the member is absent
        const char* text;
    } cases[] = {
        {"-5", "Int32", "-5"},
        {"007", "Int32", "7"},
        {"  42  ", "Int32", "42"},
        {".5", "Double", "0.5"},
        {"-1.25", "Double", "-1.25"},
        {"1e5", "Double", "100000"},
        {"2E-1", "Double", "0.2"},
        {"2147483647", "Int32", "2147483647"},
        {"-2147483648", "Int32", "-2147483648"},
        {"12345678901", "String", "12345678901"}, // beyond 32 bits: kept, not wrapped
        {"false", "String", "false"},
        {"abc", "String", "abc"},
        {"a.b", "String", "a.b"},
        {"null", "(none)", ""},
        {"Null", "String", "Null"},
    };
    for (const auto& c : cases) {
        // The z member behind each value shows that a bare value ends at the comma and does not
        // swallow what follows, even when m itself is dropped.
        Ref<Property> value = Parse(std::string("{\"m\": ") + c.json + ", \"z\": 0}");
        EXPECT_EQ(TypeName(Member(value.get(), "m")), c.type) << c.json;
        EXPECT_EQ(Text(Member(value.get(), "m")), c.text) << c.json;
        EXPECT_EQ(TypeName(Member(value.get(), "z")), "Int32") << c.json;
    }
}

TEST(Json, ArraysBecomeCollectionsOfElements)
{
    Ref<Property> value = Parse("[1, \"two\", {\"k\": 3}]");
    Collection* items = AsCollection(value.get());
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->GetCount(), 3u);
    // Items must be elements, so a scalar is wrapped in one under the name "Value". It stays a
    // String there, even for 1, while the same kind of number as an object member (k below)
    // becomes Int32.
    EXPECT_EQ(TypeName(Member(items->Item(0), "Value")), "String");
    EXPECT_EQ(Text(Member(items->Item(0), "Value")), "1");
    EXPECT_EQ(Text(Member(items->Item(1), "Value")), "two");
    EXPECT_EQ(TypeName(Member(items->Item(2), "k")), "Int32");
    EXPECT_EQ(Text(Member(items->Item(2), "k")), "3");
    // An object is already an element and is used as the item itself, without a wrapper.
    EXPECT_EQ(Member(items->Item(2), "Value"), nullptr);

    Ref<Property> member = Parse("{\"list\": [1, 2], \"after\": \"x\"}");
    Collection* list = AsCollection(Member(member.get(), "list"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2u);
    EXPECT_EQ(Text(Member(list->Item(0), "Value")), "1");
    EXPECT_EQ(Text(Member(list->Item(1), "Value")), "2");
    // Reading goes on behind the closing bracket, so the member after the array is found.
    EXPECT_EQ(Text(Member(member.get(), "after")), "x");

    Ref<Property> nested = Parse("[[1], [], [\"\"]]");
    Collection* outer = AsCollection(nested.get());
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->GetCount(), 3u);
    ASSERT_NE(AsCollection(outer->Item(0)), nullptr);
    EXPECT_EQ(AsCollection(outer->Item(0))->GetCount(), 1u);
    ASSERT_NE(AsCollection(outer->Item(1)), nullptr);
    EXPECT_EQ(AsCollection(outer->Item(1))->GetCount(), 0u);
    ASSERT_EQ(AsCollection(outer->Item(2))->GetCount(), 1u);
    // A quoted empty string is a real item, so [""] has one where [] has none.
    EXPECT_EQ(TypeName(Member(AsCollection(outer->Item(2))->Item(0), "Value")), "String");
}

TEST(Json, EmptyArraysAndTrailingCommasHoldNoPhantomItems)
{
    // A comma only separates: "[1,]" has one item, not two. Spaces or line breaks between the
    // brackets do not count as an item either.
    const struct {
        const char* json;
        size_t count;
    } cases[] = {{"[]", 0}, {"[ ]", 0}, {"[1,]", 1}, {"[1, 2 ,]", 2}, {"[\n]", 0}};
    for (const auto& c : cases) {
        Ref<Property> value = Parse(c.json);
        ASSERT_NE(AsCollection(value.get()), nullptr) << c.json;
        EXPECT_EQ(AsCollection(value.get())->GetCount(), c.count) << c.json;
    }
    Ref<Property> member = Parse("{\"a\": [], \"b\": 1}");
    ASSERT_NE(AsCollection(Member(member.get(), "a")), nullptr);
    EXPECT_EQ(AsCollection(Member(member.get(), "a"))->GetCount(), 0u);
    EXPECT_EQ(Text(Member(member.get(), "b")), "1");
}

TEST(Json, UnnamedArrayInAnObjectFillsItsChildren)
{
    Ref<Property> value = Parse("{\"name\": \"show\", [1, 2]}");
    Element* object = AsElement(value);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Text(Member(object, "name")), "show");
    // The array has no name to look it up by, so it is reached through GetChildren instead of
    // Member.
    Collection* children = object->GetChildren(false);
    ASSERT_NE(children, nullptr);
    ASSERT_EQ(children->GetCount(), 2u);
    EXPECT_EQ(Text(Member(children->Item(1), "Value")), "2");
}

TEST(Json, NestedObjectsAndTheMembersAfterThem)
{
    Ref<Property> value = Parse("{\"o\": {\"p\": {\"q\": 1}, \"r\": \"s\"}, \"after\": 2}");
    const Property* o = Member(value.get(), "o");
    EXPECT_EQ(Text(Member(Member(Member(value.get(), "o"), "p"), "q")), "1");
    EXPECT_EQ(Text(Member(o, "r")), "s");
    EXPECT_EQ(TypeName(Member(value.get(), "after")), "Int32");
    // Only "o" and "after" belong to the outer object. A count of 2 shows that p, q and r did not
    // leak out of the inner ones.
    EXPECT_EQ(AsElement(value)->GetPropertyCount(), 2u);
}

TEST(Json, StringsKeepPunctuationAndDropLineBreaks)
{
    // The \n and \r\n here are real line breaks inside the quotes, and they vanish: "g\nh\r\ni"
    // ends as "ghi". An escaped \\n, tested below, does give a line break.
    Ref<Property> value = Parse("{\"s\": \"a,b:c}d]e{f[g\nh\r\ni\"}");
    EXPECT_EQ(Text(Member(value.get(), "s")), "a,b:c}d]e{f[ghi");
}

TEST(Json, Escapes)
{
    // The expected bytes are UTF-8. The pair d83d de00 gives 0x10000 + 0x3d * 0x400 + 0x200 =
    // 0x1f600, which is f0 9f 98 80. A surrogate without its partner becomes U+FFFD (ef bf bd),
    // and what follows it is still read. The literal before "A" is split because A is a hex digit
    // and would otherwise be taken into \xbd.
    const struct {
        const char* escaped; // the JSON text between the quotes
        const char* bytes;
    } cases[] = {
        {"\\u00e9", "\xc3\xa9"},
        {"\\u00E9", "\xc3\xa9"},
        {"a\\u0007b", "ab"}, // below 32: dropped
        {"\\u20AC", "\xe2\x82\xac"},
        {"\\ud83d\\ude00", "\xf0\x9f\x98\x80"}, // a surrogate pair is one character
        {"\\uD83D\\uDE00!", "\xf0\x9f\x98\x80!"},
        {"\\ud83dx", "\xef\xbf\xbdx"}, // lone high surrogate
        {"\\ude00", "\xef\xbf\xbd"}, // lone low surrogate
        {"\\ud83d\\u0041", "\xef\xbf\xbd" "A"},
        {"\\ud83d\\ud83d\\ude00", "\xef\xbf\xbd\xf0\x9f\x98\x80"},
        {"\\u41zq", "Aq"}, // a short escape ends at the first other character, which goes
        {"\\n\\t\\r\\/\\\\\\\"", "\n\t\r/\\\""},
        {"\\x\\b", ""}, // unknown escapes are dropped
    };
    for (const auto& c : cases) {
        Ref<Property> value = Parse(std::string("{\"s\": \"") + c.escaped + "\"}");
        EXPECT_EQ(Text(Member(value.get(), "s")), c.bytes) << c.escaped;
    }
}

TEST(Json, TopLevelScalarsAndNothing)
{
    // A lone scalar is wrapped under "Value" as in an array, so 12 is a String here too. The
    // temporary Ref lives until the end of the full expression, which keeps the inner pointers
    // valid during the comparison.
    EXPECT_EQ(Text(Member(Parse("abc").get(), "Value")), "abc");
    EXPECT_EQ(Text(Member(Parse("\"quoted\"").get(), "Value")), "quoted");
    EXPECT_EQ(TypeName(Member(Parse("12").get(), "Value")), "String");
    // Text without a value in it gives null, not an empty element. A stray comma or closing
    // bracket counts as no value.
    for (const char* nothing : {"", "   ", "\r\n\t", ",", "]"})
        EXPECT_FALSE(Parse(nothing)) << "[" << nothing << "]";
}

TEST(Json, ParseJsonValueMovesTheCursorPastOneValue)
{
    const std::string text = "{\"a\": 1} [2]";
    const char* cursor = text.c_str();
    size_t length = text.size();
    Ref<Property> first(ParseJsonValue(cursor, length));
    EXPECT_EQ(Text(Member(first.get(), "a")), "1");
    // Cursor and length move together and stop right behind the value. The space is left over, and
    // the next call skips it.
    EXPECT_EQ(std::string(cursor, length), " [2]");
    Ref<Property> second(ParseJsonValue(cursor, length));
    ASSERT_NE(AsCollection(second.get()), nullptr);
    EXPECT_EQ(length, 0u);
    // At the end of the text the result is null, which lets a caller read values in a loop until
    // nothing comes back.
    EXPECT_EQ(ParseJsonValue(cursor, length), nullptr);
}

TEST(Json, NestingDeeperThanTheLimitIsRefused)
{
    // The limit itself is still allowed and one level more gives null. Arrays and objects count
    // alike.
    EXPECT_TRUE(Parse(Nested("[", "]", kMaxJsonDepth)));
    EXPECT_FALSE(Parse(Nested("[", "]", kMaxJsonDepth + 1)));
    EXPECT_TRUE(Parse(Nested("{\"a\":", "}", kMaxJsonDepth)));
    EXPECT_FALSE(Parse(Nested("{\"a\":", "}", kMaxJsonDepth + 1)));
    // An unnamed array fills the object's Children: one level per object.
    EXPECT_TRUE(Parse(Nested("{[", "]}", kMaxJsonDepth)));
    EXPECT_FALSE(Parse(Nested("{[", "]}", kMaxJsonDepth + 1)));
    // A million open brackets must be turned down at the limit, not followed one nested call at a
    // time until the stack runs out.
    EXPECT_FALSE(Parse(std::string(1000000, '[')));
    // Too deep a member refuses the whole document, including the "ok" already read. This differs
    // from damaged text, where the part that was read is kept.
    EXPECT_FALSE(Parse("{\"ok\": 1, \"deep\": " + Nested("[", "]", 300) + "}"));
}

TEST(Json, DamagedTextGivesWhatCouldBeRead)
{
    // No particular result is expected of these. Reading must return, and WriteJson must accept
    // what it gave, null included.
    const char* damaged[] = {"{", "[", "{\"a\"", "{\"a\":", "\\", "\"unterminated", "}}}", "]]]", "[,,,]",
        "{\"a\":[1,{\"b\":]}", "\\u", "{\"s\":\"\\ud800\\u\"}", "{\"a\" 1 \"b\" 2}", "[{]", "{\"a\":{\"b\":[",
        "\x80\xff\xfe"};
    for (const char* text : damaged) {
        Ref<Property> value = Parse(text);
        WriteJson(value.get()); // whatever came out can be written
    }
    // The 11 is the full length of the text with its zero byte; without it the std::string would
    // end at the zero. The value has three characters: x, zero and y.
    Ref<Property> zero = Parse(std::string("{\"a\":\"x\0y\"}", 11));
    EXPECT_EQ(Member(zero.get(), "a")->GetText().Length(), 3u);
    // Text that breaks off inside an array keeps the members read before it and both items, as if
    // the open brackets had been closed.
    Ref<Property> partial = Parse("{\"a\": 1, \"b\": [1, 2");
    EXPECT_EQ(Text(Member(partial.get(), "a")), "1");
    ASSERT_NE(AsCollection(Member(partial.get(), "b")), nullptr);
    EXPECT_EQ(AsCollection(Member(partial.get(), "b"))->GetCount(), 2u);
}

// ---- Writing ----

TEST(Json, PlainMembersComeBeforeCollections)
{
    Ref<Element> element(new Element(N::GetElementType()));
    Ref<Collection> list(new Collection(N::GetCollectionType()));
    Ref<Property> x(new Property("x")), y(new Property("y"));
    list->Add(x.get());
    list->Add(y.get());
    Property one(1);
    element->SetValue("a", list.get());
    element->SetValue("b", &one);
    // b was set last but is written first, because the collection waits until the plain members
    // are out. Members are separated by a bare comma, items by a comma and a space.
    EXPECT_EQ(Json(element.get()), "{\"b\":1,\"a\":[\"x\", \"y\"]}");
}

TEST(Json, ValuesInTheirJsonForms)
{
    // The largest 64-bit unsigned number shows that big values are written digit by digit, neither
    // as negative numbers nor rounded through a double.
    Property int32(-3), real(0.5), big(uint64_t(18446744073709551615ull)), text("say \"hi\"\n");
    // JSON has no way to write infinity, so null takes its place.
    Property infinite(std::numeric_limits<double>::infinity());
    // A property without a type is still a value and is written as an empty string, while a null
    // pointer is written as null.
    Property untyped(nullptr, 0);
    const struct {
        const Property* value;
        const char* json;
    } cases[] = {
        {&int32, "-3"},
        {&real, "0.5"},
        {&big, "18446744073709551615"},
        {&infinite, "null"},
        {N::GetTrue(), "true"},
        {N::GetFalse(), "false"},
        {N::GetNull(), "null"},
        {nullptr, "null"},
        {&text, "\"say \\\"hi\\\"\\n\""},
        {&untyped, "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Json(c.value), c.json) << c.json;

    Ref<Collection> empty(new Collection(N::GetCollectionType()));
    EXPECT_EQ(Json(empty.get()), "[]");
    Ref<Element> object(new Element(N::GetElementType()));
    EXPECT_EQ(Json(object.get()), "{}");
}

TEST(Json, NamesAreEscapedAndTransientValuesLeftOut)
{
    // Static, so the type is made once per process even when the test is repeated, and it outlives
    // the values that point to it.
    static PropertyType* transient = [] {
        auto* type = new PropertyType(UString("JsonTestTransient"), nullptr);
        type->SetFlags(PropertyType::kTransient);
        return type;
    }();
    Ref<Element> element(new Element(N::GetElementType()));
    Property value("v");
    Ref<Property> hidden(new Property(transient, 0));
    element->SetValue("we\"ird\n\x01", &value);
    element->SetValue("hidden", hidden.get());
    // Both members are stored, so it is the writer that leaves the transient one out, not
    // SetValue.
    ASSERT_EQ(element->GetPropertyCount(), 2u);
    EXPECT_EQ(Json(element.get()), "{\"we\\\"ird\\n\\u0001\":\"v\"}");
}

TEST(Json, EscapeJsonString)
{
    const struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"a\tb", "a\\tb"},
        {"\"\\", "\\\"\\\\"},
        {"line\nbreak\r", "line\\nbreak\\r"},
        {"\x01\x1f\x08\x0c", "\\u0001\\u001f\\u0008\\u000c"},
        {"caf\xc3\xa9 \x7f /", "caf\xc3\xa9 \x7f /"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(EscapeJsonString(c.text).c_str()), c.escaped) << c.text;
}

TEST(Json, WrittenTextReadsBackToTheSameTree)
{
    const char* documents[] = {
        "{\"title\": \"Episode \\\"1\\\"\\tpart\", \"n\": 3, \"rate\": 0.25, \"tags\": [\"a\", \"b\"], "
        "\"nested\": {\"x\": -7, \"when\": \"2024-01-02T03:04:05Z\"}}",
        "[{\"id\": 1}, {\"id\": 2, \"name\": \"caf\\u00e9 \\ud83c\\udf99\"}]",
    };
    for (const char* document : documents) {
        Ref<Property> first = Parse(document);
        Ref<Property> second = Parse(Json(first.get()));
        EXPECT_TRUE(SameTree(first.get(), second.get())) << document << "\n" << Json(second.get());
    }
    // SameTree would also pass if both readings lost the same thing, so a few values are checked
    // against the original document as well.
    Ref<Property> value = Parse(documents[0]);
    Ref<Property> again = Parse(Json(value.get()));
    EXPECT_EQ(Text(Member(again.get(), "title")), "Episode \"1\"\tpart");
    EXPECT_EQ(TypeName(Member(again.get(), "rate")), "Double");
    EXPECT_EQ(Text(Member(Member(again.get(), "nested"), "x")), "-7");
}
