/*
 * Checks how an element stores, converts, looks up, announces and copies its properties, and in
 * what order its property map lists them. Widget and its type supply declared defaults, a change
 * callback and a style value for the tests to play against local values. Callbacks write lines
 * through Log into the vector that the ElementTest fixture installs, so the order of notices can
 * be compared as a list. Widget declares its properties when the first one is constructed, so a
 * test has to build a Widget before it relies on a declared default. Further type classes replace
 * the cloning steps that Element's copying calls.
 */
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "ObjectModel/Values/PropertyMetadata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using N::Element;
using N::Property;
using N::PropertyType;
using N::Ref;

namespace {

// Null outside the fixture, in which case Log drops its lines; plain tests can therefore use a
// Widget without setting up a log.
std::vector<std::string>* g_log = nullptr;

void Log(const std::string& line)
{
    if (g_log)
        g_log->push_back(line);
}

std::string Text(const Property* value) { return Property::ToString(value).c_str(); }

// An element class of the tests with declared properties and a style of its type.
class Widget : public Element {
public:
    Widget();
    // Setting 5 on a fresh widget logs "metadata Width ->5": the old value is empty, not the
    // default 100. Setting 6 after that logs "5->6".
    void OnWidthChanged(const N::PropertyChangeRecord* change)
    {
        Log("metadata " + std::string(change->name.c_str()) + " " + Text(change->oldValue) + "->"
            + Text(change->newValue));
    }
};

class WidgetTypeImpl : public N::ElementTypeImpl {
public:
    WidgetTypeImpl()
        : ElementTypeImpl("TestWidget", N::GetElementType())
    {
    }
    Property* CreateInstance() const override { return new Widget(); }
    // Widgets are blue unless told otherwise.
    Property* GetStyleValue(const Element*, const UString& name) const override
    {
        // One shared object answers all reads of "Color", so callers must not release it. Null for
        // other names lets the lookup go on to the declared default.
        static Property* blue = new Property("blue");
        return name == "Color" ? blue : nullptr;
    }
};

PropertyType* GetWidgetType()
{
    // One type object serves the registry, the constructor of Widget and the declarations; a
    // second one would compete for the same name.
    static PropertyType* type = new WidgetTypeImpl();
    return type;
}

// Makes the type known during static initialisation, so CreateByName("TestWidget") works even when
// no Widget has been built yet.
static const bool s_widgetRegistered = (GetWidgetType(), true);

Widget::Widget()
    : Element(GetWidgetType())
{
    // A static local runs its initialiser once, so later widgets do not declare the properties
    // again.
    static const bool declared = [] {
        PropertyType* type = GetWidgetType();
        Property width(100);
        // The default also gives the declared type: an int of 100 makes Width an Int32 property.
        // The cast is needed because a pointer to a Widget member does not convert by itself to
        // one of its base, and the callback may be called only on an object that really is a
        // Widget.
        new N::PropertyDescriptor(type, "Width", &width,
            new N::PropertyMetadata(0, static_cast<N::PropertyChangedCallback>(&Widget::OnWidthChanged)));
        // Giving a type in place of a value declares the type with no default. Reading Kind unset
        // then yields the type object itself.
        new N::PropertyDescriptor(type, "Kind", N::GetStringType());
        new N::PropertyDescriptor(type, "Ratio", N::GetDoubleType());
        new N::PropertyDescriptor(type, "Visible", N::GetTrue());
        Property label("none");
        new N::PropertyDescriptor(type, "Label", &label);
        new N::PropertyDescriptor(type, "Children", N::GetEmptyCollection());
        // A default of Null reads back as a null pointer, the same as an undeclared name.
        new N::PropertyDescriptor(type, "Nothing", N::GetNull());
        return true;
    }();
    (void)declared;
}

// A widget kind whose style lookup goes to its base type.
PropertyType* GetStyledWidgetType()
{
    static PropertyType* type = [] {
        auto* styled = new PropertyType("TestStyledWidget", GetWidgetType());
        // The type has no style lookup of its own; this flag is what sends the lookup to the
        // widget type and makes "Color" read blue.
        styled->SetFlags(PropertyType::kStyleFromBase);
        return styled;
    }();
    return type;
}

// The label at the start of the line shows which listener was called and in what order.
class Recorder : public N::PropertyListener {
public:
    explicit Recorder(const char* label)
        : m_label(label)
    {
    }
    void OnPropertyChanged(Element*, const UString& name, Property* value) override
    {
        Log(m_label + " " + name.c_str() + "=" + Text(value));
    }

private:
    std::string m_label;
};

// Removes itself from the element when called.
class OneShot : public N::PropertyListener {
public:
    void OnPropertyChanged(Element* element, const UString& name, Property*) override
    {
        Log("one-shot " + std::string(name.c_str()));
        // The removal happens while the element is still going through its listeners. The name
        // passed in is also the name of the entry, since the test registers this listener under
        // the property's own name.
        element->RemoveListener(name, this);
    }
};

class ElementTest : public testing::Test {
protected:
    void SetUp() override { g_log = &log; }
    // The vector dies with the fixture, so the pointer must not outlive it.
    void TearDown() override { g_log = nullptr; }

    std::vector<std::string> log;
};

// As with Str, the Ref is a temporary in most calls. Its raw pointer is good until the end of that
// statement and must not be kept past it.
Ref<Property> Int(int value) { return Ref<Property>(new Property(value)); }

Ref<Property> Str(const char* text) { return Ref<Property>(new Property(text)); }

std::vector<std::string> MapOrder(const Element& element)
{
    std::vector<std::string> names;
    // An element without a map gives an empty list.
    if (const Element::PropertyMap* map = element.GetPropertyMap())
        for (const auto& node : *map)
            names.push_back(node.first.c_str());
    return names;
}

} // namespace

TEST(ElementRegistry, ElementTypesAreFoundByName)
{
    PropertyType* element = PropertyType::FindType("Element");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetBase(), N::GetTypeType());
    PropertyType* collection = PropertyType::FindType("Collection");
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->GetBase(), element);

    // The created object comes back as a raw pointer that the caller owns, hence the Ref.
    Ref<Property> made(PropertyType::CreateByName("Element"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetType(), element);
    EXPECT_NE(dynamic_cast<Element*>(made.get()), nullptr);

    Ref<Property> list(PropertyType::CreateByName("Collection"));
    EXPECT_NE(dynamic_cast<N::Collection*>(list.get()), nullptr);

    // A class of the tests, registered by its file's static initialiser.
    Ref<Property> widget(PropertyType::CreateByName("TestWidget"));
    EXPECT_NE(dynamic_cast<Widget*>(widget.get()), nullptr);
}

// A name read again gives the record of its first read, for every length the table keeps; texts
// that differ in one byte get records of their own.
TEST(Names, InternSharesOneRecordPerText)
{
    for (size_t length = 1; length <= 64; ++length) {
        std::string text(length, 'n');
        // With length 4 the text is "nnmn" and the other one "nnmo". For lengths 1 and 2 the last
        // byte is the middle one too, so "m" becomes "o"; either way exactly one byte differs.
        text[length / 2] = 'm';
        const UString first = N::Names::Intern(text.data(), length);
        EXPECT_EQ(first, UString(text.c_str())) << length;
        // Compares the data pointers, not the texts: equal text in a second record would fail.
        EXPECT_EQ(N::Names::Intern(text.data(), length).GetData(), first.GetData()) << length;
        std::string other = text;
        other[length - 1] = 'o';
        const UString different = N::Names::Intern(other.data(), length);
        EXPECT_EQ(different, UString(other.c_str())) << length;
        EXPECT_NE(different.GetData(), first.GetData()) << length;
    }
}

// Pins the listing order, so a change to the hash, the bucket counts or the point of growth shows
// up here even though lookups would still work.
TEST(ElementMapOrder, FollowsTheHashAsTheMapGrows)
{
    // Each row: the number of properties set so far, the bucket count and the order in which
    // the map then lists them.
    const struct {
        size_t count;
        size_t buckets;
        std::vector<std::string> order;
    } rows[] = {
        { 5, 7, { "Tag", "Id", "Name", "UID", "Length" } },
        { 6, 13, { "Start", "Length", "UID", "Tag", "Name", "Id" } },
        { 11, 13,
            { "Solo", "Volume", "Mute", "Start", "Length", "Gain", "UID", "Tag", "Offset", "Name", "Id" } },
        { 12, 29,
            { "Mute", "Id", "Tag", "Length", "Offset", "Volume", "Gain", "UID", "Name", "Solo", "Pan",
                "Start" } },
        { 23, 29,
            { "Run", "Mute", "Id", "Tag", "Length", "Children", "Offset", "Volume", "Content", "Gain", "Text",
                "Größe", "cdata", "UID", "Color", "Name", "Solo", "Ümlaut", "Pan", "Value", "Start", "x:Name",
                "Height" } },
    };
    // The order matters: a row with count 6 expects exactly the first six names. The umlauts make
    // the encoding of this source file part of the test.
    const char* names[] = { "Id", "Name", "UID", "Tag", "Length", "Start", "Offset", "Gain", "Mute", "Solo",
        "Volume", "Pan", "Color", "Height", "Children", "cdata", "Größe", "Ümlaut", "x:Name", "Content",
        "Text", "Value", "Run" };
    Element element(N::GetElementType());
    size_t set = 0;
    for (const auto& row : rows) {
        // The counter carries on from row to row, so one element grows through them all. The sixth
        // entry takes the map from 7 buckets to 13 and the twelfth from 13 to 29, where it stays
        // up to 23.
        for (; set < row.count; ++set)
            element.SetValue(names[set], Int(int(set)).get());
        EXPECT_EQ(element.GetPropertyMap()->GetBucketCount(), row.buckets) << row.count;
        EXPECT_EQ(MapOrder(element), row.order) << row.count;
    }

    // Setting an existing name again and removing one keep the others' order.
    element.SetValue("Tag", Str("again").get());
    element.SetValue("Pan", N::GetNull());
    std::vector<std::string> expected = rows[4].order;
    expected.erase(std::find(expected.begin(), expected.end(), "Pan"));
    EXPECT_EQ(MapOrder(element), expected);
    // The 23 names less "Pan"; setting "Tag" again replaced its value and added no entry.
    EXPECT_EQ(element.GetPropertyCount(), 22u);
}

// A map of a few entries keeps no bucket table until a fifth entry needs one; it lists, finds
// and removes its entries as the table would, through removals and the table's making.
TEST(ElementMapOrder, SmallMapsListAsTheTableWould)
{
    // Tag is listed before Id though set later, so the order is not that of insertion. The seventh
    // step is the first with five entries. The tenth makes six, the count at which the test above
    // sees 13 buckets, and the list is reshuffled.
    const struct {
        const char* name;
        bool set; // false: removed
        std::vector<std::string> order;
    } steps[] = {
        { "Id", true, { "Id" } },
        { "Name", true, { "Id", "Name" } },
        { "UID", true, { "Id", "Name", "UID" } },
        { "Tag", true, { "Tag", "Id", "Name", "UID" } },
        { "Tag", false, { "Id", "Name", "UID" } },
        { "Offset", true, { "Offset", "Id", "Name", "UID" } },
        { "Tag", true, { "Tag", "Offset", "Id", "Name", "UID" } },
        { "Id", false, { "Tag", "Offset", "Name", "UID" } },
        { "Id", true, { "Id", "Tag", "Offset", "Name", "UID" } },
        { "Length", true, { "Length", "UID", "Tag", "Offset", "Name", "Id" } },
    };
    Element element(N::GetElementType());
    // A plain model of what the element should hold. Numbers are not used twice, so a stale value
    // left from an earlier set would not match.
    std::map<std::string, int> held;
    int next = 0;
    for (const auto& step : steps) {
        if (step.set) {
            element.SetValue(step.name, Int(next).get());
            held[step.name] = next++;
        } else {
            element.SetValue(step.name, N::GetNull());
            held.erase(step.name);
        }
        EXPECT_EQ(MapOrder(element), step.order) << step.name;
        EXPECT_EQ(element.GetPropertyCount(), step.order.size()) << step.name;
        // Looks up all six names after each step, so an entry lost or left behind by a removal is
        // caught at once.
        for (const char* name : { "Id", "Name", "UID", "Tag", "Offset", "Length" }) {
            const auto it = held.find(name);
            Property* value = element.GetLocalValue(nullptr, name);
            if (it == held.end())
                EXPECT_EQ(value, nullptr) << step.name << " " << name;
            else
                EXPECT_EQ(Property::ToInt(value), it->second) << step.name << " " << name;
        }
    }
}

TEST_F(ElementTest, ConvertsToTheDeclaredType)
{
    Widget widget;
    EXPECT_TRUE(widget.SetValue("Width", Str("12").get()));
    Property* width = widget.GetLocalValue(nullptr, "Width");
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->GetType(), N::GetInt32Type());
    EXPECT_EQ(Property::ToInt(width), 12);

    Widget other;
    // A failed conversion on a property never set stores nothing and reports no change.
    EXPECT_FALSE(other.SetValue("Width", Str("wide").get()));
    EXPECT_EQ(other.GetLocalValue(nullptr, "Width"), nullptr);
    EXPECT_EQ(other.GetPropertyCount(), 0u);

    // A failed conversion of a property that was set leaves a null value in its place.
    EXPECT_TRUE(widget.SetValue("Width", Str("wide").get()));
    EXPECT_EQ(widget.GetPropertyCount(), 1u);
    // The entry still exists and hides the default, so the read gives null and not 100.
    EXPECT_EQ(widget.GetValue("Width"), nullptr);

    // Declared types convert too; values of the right type are kept as they are.
    EXPECT_TRUE(widget.SetValue("Ratio", Str("0,5").get()));
    EXPECT_EQ(widget.GetLocalValue(N::GetDoubleType(), "Ratio")->GetDouble(), 0.5);
    EXPECT_TRUE(widget.SetValue("Visible", Str("no").get()));
    // Compared by pointer, as the conversion gives the shared False object.
    EXPECT_EQ(widget.GetLocalValue(nullptr, "Visible"), N::GetFalse());
    EXPECT_TRUE(widget.SetValue("Kind", Int(3).get()));
    EXPECT_EQ(widget.GetLocalValue(nullptr, "Kind")->GetType(), N::GetStringType());

    // Undeclared names store whatever they are given.
    EXPECT_TRUE(widget.SetValue("Other", Str("12").get()));
    EXPECT_EQ(widget.GetLocalValue(nullptr, "Other")->GetType(), N::GetStringType());
}

TEST_F(ElementTest, ReportsChanges)
{
    Widget widget;
    Recorder recorder("listener");
    widget.AddListener("Label", &recorder);

    // Equal to the default: stored, but no change and no notice.
    EXPECT_FALSE(widget.SetValue("Label", Str("none").get()));
    EXPECT_NE(widget.GetLocalValue(nullptr, "Label"), nullptr);
    EXPECT_TRUE(log.empty());

    EXPECT_TRUE(widget.SetValue("Label", Str("first").get()));
    // A different object with the same text, so equality goes by value and the log keeps a single
    // line.
    EXPECT_FALSE(widget.SetValue("Label", Str("first").get()));
    EXPECT_EQ(log, std::vector<std::string>({ "listener Label=first" }));

    // The Null value: nothing to remove on a name never set; otherwise the entry goes and
    // listeners see the default again.
    EXPECT_FALSE(widget.SetValue("Never", N::GetNull()));
    EXPECT_EQ(widget.GetLocalValue(nullptr, "Never"), nullptr);
    EXPECT_EQ(widget.GetPropertyCount(), 1u);
    // Going from "first" back to the default counts as a change, and the listener is told the
    // default "none" and not an empty value.
    EXPECT_TRUE(widget.SetValue("Label", N::GetNull()));
    EXPECT_EQ(widget.GetPropertyCount(), 0u);
    EXPECT_EQ(log.back(), "listener Label=none");

    // A null element or value changes nothing.
    EXPECT_FALSE(Element::SetValue(nullptr, "Label", Str("x").get()));
    // A null pointer is ignored, unlike the Null value above, which removes the entry.
    EXPECT_FALSE(widget.SetValue("Label", nullptr));
    // The recorder is declared after the widget and so destroyed before it; it leaves the list
    // while both still exist.
    widget.RemoveListener("Label", &recorder);
}

TEST_F(ElementTest, MetadataRunsBeforeListeners)
{
    Widget widget;
    Recorder named("named");
    Recorder all("all");
    widget.AddListener("*", &all);
    widget.AddListener("Width", &named);
    widget.AddListener("Width", &named); // once per name

    EXPECT_TRUE(widget.SetValue("Width", Int(5).get()));
    // The metadata callback comes first, then the listeners in the order they were added. A "*"
    // listener is handed "*" as the name, not "Width".
    EXPECT_EQ(log, std::vector<std::string>({ "metadata Width ->5", "all *=5", "named Width=5" }));
    log.clear();
    EXPECT_TRUE(widget.SetValue("Width", Int(6).get()));
    EXPECT_EQ(log.front(), "metadata Width 5->6");

    log.clear();
    widget.SetValue("Label", Str("x").get());
    EXPECT_EQ(log, std::vector<std::string>({ "all *=x" }));

    // "*" removes the listener from every entry.
    EXPECT_TRUE(widget.RemoveListener("*", &named));
    EXPECT_TRUE(widget.RemoveListener("*", &all));
    EXPECT_FALSE(widget.RemoveListener("*", &all)); // the list went with its last entry
    log.clear();
    widget.SetValue("Width", Int(7).get());
    // The metadata callback belongs to the declaration, so it still runs with no listeners left.
    EXPECT_EQ(log, std::vector<std::string>({ "metadata Width 6->7" }));
}

TEST_F(ElementTest, ListenersMayRemoveThemselves)
{
    Widget widget;
    OneShot once;
    Recorder after("after");
    Recorder all("all");
    widget.AddListener("Label", &once);
    widget.AddListener("Label", &after);
    widget.AddListener("*", &all);

    widget.SetValue("Label", Str("a").get());
    // The removal during the walk must not make the element skip the next listener. "*" comes last
    // here because it was added last, so it has no fixed place.
    EXPECT_EQ(log, std::vector<std::string>({ "one-shot Label", "after Label=a", "all *=a" }));
    log.clear();
    widget.SetValue("Label", Str("b").get());
    EXPECT_EQ(log, std::vector<std::string>({ "after Label=b", "all *=b" }));

    // Removing with a name that has no entry matches nothing.
    EXPECT_FALSE(widget.RemoveListener("Width", &after));
    EXPECT_TRUE(widget.RemoveListener("Label", &after));
    EXPECT_TRUE(widget.RemoveListener("", &all));
}

// A read tries the local value first, then the style of the type, then the declared default.
TEST_F(ElementTest, ReadsLocalStyleAndDefaultValues)
{
    Widget widget;
    EXPECT_EQ(Property::ToInt(widget.GetValue("Width")), 100);
    EXPECT_EQ(Text(widget.GetValue("Color")), "blue");
    EXPECT_EQ(widget.GetValue("Kind"), N::GetStringType()); // declared type only
    // A typed read wants a string, and the bare type object is not one, so the result is null.
    EXPECT_EQ(widget.GetTypedValue(N::GetStringType(), "Kind"), nullptr);
    EXPECT_EQ(widget.GetValue("Nothing"), nullptr);
    EXPECT_EQ(widget.GetValue("Undeclared"), nullptr);
    // Without an argument the read falls back on the declared default, the one empty collection
    // shared by all. With false just the element's own collection counts, and there is none yet.
    EXPECT_EQ(widget.GetChildren(), N::GetEmptyCollection());
    EXPECT_EQ(widget.GetChildren(false), nullptr);
    EXPECT_EQ(widget.GetPropertyType("Width"), N::GetInt32Type());
    EXPECT_EQ(widget.GetPropertyType("Kind"), N::GetStringType());

    widget.SetValue("Color", Str("red").get());
    EXPECT_EQ(Text(widget.GetValue("Color")), "red");
    EXPECT_EQ(Element::GetValue(nullptr, "Color"), nullptr);

    // The style lookup of the base type is reached only through flag 32.
    Element styled(GetStyledWidgetType());
    EXPECT_EQ(Text(styled.GetValue("Color")), "blue");
    static PropertyType* plain = new PropertyType("TestPlainWidget", GetWidgetType());
    Element unstyled(plain);
    EXPECT_EQ(unstyled.GetValue("Color"), nullptr);
    EXPECT_EQ(Property::ToInt(unstyled.GetValue("Width")), 100); // defaults come from the bases

    // With no type the element still calls itself "Element" but has no declarations to search, so
    // "Width" has no default.
    Element untyped(static_cast<const PropertyType*>(nullptr));
    EXPECT_EQ(untyped.GetTypeName(), "Element");
    EXPECT_EQ(untyped.GetValue("Width"), nullptr);
}

TEST_F(ElementTest, TypedValuesAreStoredBack)
{
    Element element(N::GetElementType());
    element.SetValue("Count", Str("7").get());
    // The converted Int32 replaces the stored string, so a pointer to the old value taken before
    // this call may no longer be good. The last check on Count proves the swap.
    Property* count = element.GetTypedValue(N::GetInt32Type(), "Count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->GetType(), N::GetInt32Type());
    EXPECT_EQ(Property::ToInt(count), 7);
    EXPECT_EQ(element.GetLocalValue(nullptr, "Count"), count);

    element.SetValue("Word", Str("seven").get());
    Property* word = element.GetLocalValue(nullptr, "Word");
    // A failed conversion leaves the stored string as it was, and the count of 1 below shows that
    // no reference to it was left over.
    EXPECT_EQ(element.GetTypedValue(N::GetInt32Type(), "Word"), nullptr);
    EXPECT_EQ(element.GetLocalValue(nullptr, "Word"), word);
    EXPECT_EQ(word->GetCount(), 1u);

    // Asking for a local value with a type only filters; the Int32 is not turned back into a
    // string.
    EXPECT_EQ(element.GetLocalValue(N::GetStringType(), "Count"), nullptr);
    EXPECT_EQ(element.GetLocalValue("Count"), count);
}

TEST_F(ElementTest, IteratesLocalProperties)
{
    static PropertyType* transient = [] {
        auto* type = new PropertyType("TestTransient", nullptr);
        type->SetFlags(PropertyType::kTransient);
        return type;
    }();
    Element element(N::GetElementType());
    Ref<Property> hidden(new Property(transient, 1));
    element.SetValue("Hidden", hidden.get());
    element.SetValue("AlsoHidden", hidden.get());

    // The iterator is a new object owned by the caller.
    std::unique_ptr<Element::PropertyIterator> only(element.GetProperties());
    UString name;
    // The count includes the transient entries that the walk skips, so 2 is reported although
    // First finds nothing.
    EXPECT_EQ(only->GetCount(), 2u);
    EXPECT_EQ(only->First(name), nullptr);
    EXPECT_TRUE(only->AtEnd());

    // A null value (left by a failed conversion) is reported, and told apart from the end.
    Widget widget;
    widget.SetValue("Width", Int(1).get());
    // Leaves an entry for Width with a null value, as after any failed conversion of a set
    // property.
    widget.SetValue("Width", Str("wide").get());
    widget.SetValue("Label", Str("x").get());
    widget.SetValue("Secret", hidden.get());
    std::vector<std::string> seen;
    std::unique_ptr<Element::PropertyIterator> it(widget.GetProperties());
    // AtEnd has to end the loop: testing the value would stop at the null Width and could miss
    // what follows.
    for (Property* value = it->First(name); !it->AtEnd(); value = it->Next(name))
        seen.push_back(std::string(name.c_str()) + "=" + (value ? Text(value) : "null"));
    // Sorted because the map lists by hash, which is not what this test is about.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, std::vector<std::string>({ "Label=x", "Width=null" }));

    // The iterator can swap a value pointer in place.
    Property* label = widget.GetLocalValue(nullptr, "Label");
    Ref<Property> replacement(new Property("y"));
    for (Property* value = it->First(name); !it->AtEnd(); value = it->Next(name))
        if (value == label) {
            // The swap leaves reference counts alone. Detach hands the new value's reference to
            // the map, and the old value's reference, which the map held until now, is released by
            // hand.
            it->SetValue(replacement.Detach());
            label->Release();
        }
    EXPECT_EQ(Text(widget.GetValue("Label")), "y");
}

// The tree is root with first and second, and nested under second. Second also has a property
// Holder, whose element in turn holds inner.
TEST_F(ElementTest, FindsElements)
{
    Ref<Element> root(new Element(UString("root")));
    N::Collection* children = root->GetChildren(true);
    ASSERT_NE(children, nullptr);
    // Asking again gives the collection made the first time and not a new one.
    EXPECT_EQ(root->GetChildren(true), children);
    Ref<Element> first(new Element(UString("first")));
    Ref<Element> second(new Element(UString("second")));
    Ref<Element> nested(new Element(UString("nested")));
    children->Add(first.get());
    children->Add(second.get());
    second->GetChildren(true)->Add(nested.get());
    Ref<Element> holder(new Element(UString("holder")));
    Ref<Element> inner(new Element(UString("inner")));
    holder->SetValue("Inner", inner.get());
    second->SetValue("Holder", holder.get());

    // A separate object with the same text as the element's Tag, so the search has to compare
    // values and not pointers.
    Ref<Property> secondTag(new Property("second"));
    Ref<Property> nestedTag(new Property("nested"));
    Ref<Property> innerTag(new Property("inner"));
    EXPECT_EQ(root->FindElement("Tag", secondTag.get(), false), second.get());
    // Without the deep flag the search reaches the children of root but not theirs.
    EXPECT_EQ(root->FindElement("Tag", nestedTag.get(), false), nullptr);
    EXPECT_EQ(root->FindElement("Tag", nestedTag.get(), true), nested.get());
    // The deep search follows elements held in ordinary properties, here Holder and then Inner,
    // and not just child collections.
    EXPECT_EQ(root->FindElement("Tag", innerTag.get(), true), inner.get());
    Ref<Property> rootTag(new Property("root"));
    // The element the search starts from is a candidate too.
    EXPECT_EQ(root->FindElement("Tag", rootTag.get(), true), root.get());
    EXPECT_EQ(Element::FindElement(nullptr, "Tag", rootTag.get(), true), nullptr);
}

TEST_F(ElementTest, CopiesShallowAndDeep)
{
    static PropertyType* transient = [] {
        auto* type = new PropertyType("TestTransientValue", nullptr);
        type->SetFlags(PropertyType::kTransient);
        return type;
    }();
    Ref<Widget> widget(new Widget());
    widget->SetValue("Width", Int(3).get());
    Ref<Element> child(new Element(UString("child")));
    widget->SetValue("Child", child.get());
    Ref<Element> item(new Element(UString("item")));
    widget->GetChildren(true)->Add(item.get());
    Ref<Property> secret(new Property(transient, 1));
    widget->SetValue("Secret", secret.get());

    Ref<Element> shallow(widget->CloneShallow());
    ASSERT_NE(dynamic_cast<Widget*>(shallow.get()), nullptr);
    EXPECT_EQ(shallow->GetLocalValue(nullptr, "Child"), child.get());
    // A shallow copy shares the very same collection, so adding a child through one of them shows
    // in the other.
    EXPECT_EQ(shallow->GetChildren(false), widget->GetChildren(false));
    EXPECT_EQ(shallow->GetLocalValue(nullptr, "Secret"), nullptr);

    Ref<Element> deep(Element::Clone(widget.get()));
    ASSERT_NE(dynamic_cast<Widget*>(deep.get()), nullptr);
    EXPECT_EQ(Property::ToInt(deep->GetValue("Width")), 3);
    Property* childCopy = deep->GetLocalValue(nullptr, "Child");
    ASSERT_NE(childCopy, nullptr);
    EXPECT_NE(childCopy, child.get());
    EXPECT_EQ(Text(Element::GetValue(dynamic_cast<Element*>(childCopy), "Tag")), "child");
    N::Collection* itemsCopy = deep->GetChildren(false);
    ASSERT_NE(itemsCopy, nullptr);
    // A deep copy has its own collection with its own items, so the two trees can be changed
    // apart.
    EXPECT_NE(itemsCopy, widget->GetChildren(false));
    ASSERT_EQ(itemsCopy->GetCount(), 1u);
    EXPECT_NE(itemsCopy->Item(0), item.get());
    EXPECT_EQ(deep->GetLocalValue(nullptr, "Secret"), nullptr);

    // CopyProperties tells whether anything changed.
    Ref<Widget> target(new Widget());
    EXPECT_TRUE(Element::CopyProperties(target.get(), widget.get(), false));
    // The target already holds the same values after the first copy, so the second finds nothing
    // to change.
    EXPECT_FALSE(Element::CopyProperties(target.get(), widget.get(), false));
    EXPECT_FALSE(Element::CopyProperties(nullptr, widget.get(), true));
}

namespace {

// Values of this type are made anew for each element that copies them.
class PerTargetTypeImpl : public N::ElementTypeImpl {
public:
    PerTargetTypeImpl()
        : ElementTypeImpl("TestPerTarget", N::GetElementType())
    {
        // This flag makes a deep copy call InstantiateFor rather than clone the value.
        SetFlags(PropertyType::kInstantiateForTarget);
    }
    Property* InstantiateFor(const Property*, Element* target, const UString& name, void*) const override
    {
        auto* made = new Element(this);
        // Records the target as it was at the moment of the call. In the test below that is
        // "target.Binding", or "source.Binding" if the source's Tag was copied over first.
        Property owner(UString(Text(Element::GetValue(target, "Tag")) + "." + name.c_str()));
        made->SetValue("Made", &owner);
        return made;
    }
};

// Copies of this type are made by the type, which marks them.
class SelfCopyingTypeImpl : public N::ElementTypeImpl {
public:
    SelfCopyingTypeImpl()
        : ElementTypeImpl("TestSelfCopying", N::GetElementType())
    {
        // This flag sends Element::Clone to the type's own Clone.
        SetFlags(PropertyType::kCloneThroughType);
    }
    Property* Clone(const Property*, const PropertyType*) const override
    {
        // The copy carries Mark and none of the source's properties. The test still finds Size on
        // the result, so Element::Clone fills those in after the type has made the object.
        auto* copy = new Element(this);
        Property mark("by type");
        copy->SetValue("Mark", &mark);
        return copy;
    }
};

} // namespace

TEST_F(ElementTest, DeepCopiesAskTheTypes)
{
    static PropertyType* perTarget = new PerTargetTypeImpl();
    static PropertyType* selfCopying = new SelfCopyingTypeImpl();

    Ref<Element> source(new Element(UString("source")));
    Ref<Element> templated(new Element(perTarget));
    source->SetValue("Binding", templated.get());
    Ref<Element> target(new Element(UString("target")));
    // Passing true asks for a deep copy, which is when the types are consulted.
    EXPECT_TRUE(Element::CopyProperties(target.get(), source.get(), true));
    auto* made = dynamic_cast<Element*>(target->GetLocalValue(nullptr, "Binding"));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, templated.get());
    // Tag is copied first or later depending on the map order; the made value saw the target.
    EXPECT_EQ(made->GetType(), perTarget);

    Ref<Element> original(new Element(selfCopying));
    original->SetValue("Size", Int(4).get());
    Ref<Element> copy(Element::Clone(original.get()));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), original.get());
    EXPECT_EQ(Text(copy->GetValue("Mark")), "by type");
    EXPECT_EQ(Property::ToInt(copy->GetValue("Size")), 4);

    // A type whose Clone hands back the value itself does not alias the copy.
    static PropertyType* aliasing = [] {
        auto* type = new PropertyType("TestAliasing", N::GetElementType());
        type->SetFlags(PropertyType::kCloneThroughType); // its Clone reaches "x:Type"
        return type;
    }();
    Ref<Element> lonely(new Element(aliasing));
    lonely->SetValue("Size", Int(2).get());
    // Were the value itself used as its copy, a later change to one would show in the other.
    Ref<Element> separate(Element::Clone(lonely.get()));
    EXPECT_NE(separate.get(), lonely.get());
    EXPECT_EQ(separate->GetType(), aliasing);
    EXPECT_EQ(Property::ToInt(separate->GetValue("Size")), 2);
    EXPECT_EQ(Element::Clone(nullptr), nullptr);
}

namespace {

// A markup extension of the tests: it stands for the text held in its "Source".
class TestExtensionTypeImpl : public N::ElementTypeImpl {
public:
    TestExtensionTypeImpl()
        : ElementTypeImpl("TestMarkupExtension", N::GetElementType())
    {
    }
};

Property* ProvideSource(Property* extension, Element*, const UString&)
{
    // If the value is no Element the cast gives null, and the static GetValue answers null for
    // that, so no check is needed here.
    return Element::GetValue(dynamic_cast<Element*>(extension), "Source");
}

} // namespace

TEST_F(ElementTest, MarkupExtensionsAreEvaluatedOnRead)
{
    static PropertyType* extensionType = new TestExtensionTypeImpl();
    // The hooks are global, so a copy is kept and put back at the end for the tests that follow.
    // The checks in between use EXPECT because a failed ASSERT would return before that.
    N::MarkupExtensionHooks saved = N::GetMarkupExtensionHooks();
    N::GetMarkupExtensionHooks().type = extensionType;
    N::GetMarkupExtensionHooks().ProvideValue = &ProvideSource;

    Ref<Element> extension(new Element(extensionType));
    extension->SetValue("Source", Str("42").get());
    Widget widget;
    Recorder recorder("listener");
    widget.AddListener("Width", &recorder);
    // Stored unconverted under a declared Int32 property, read as what it provides.
    EXPECT_TRUE(widget.SetValue("Width", extension.get()));
    // A local read gives the stored extension itself; GetValue is what evaluates it.
    EXPECT_EQ(widget.GetLocalValue(nullptr, "Width"), extension.get());
    EXPECT_EQ(Text(widget.GetValue("Width")), "42");
    // Both the metadata callback and the listener are handed the provided "42" and not the
    // extension.
    EXPECT_EQ(log, std::vector<std::string>({ "metadata Width ->42", "listener Width=42" }));
    widget.RemoveListener("Width", &recorder);

    N::GetMarkupExtensionHooks() = saved;
}
