/*
 * Checks that a markup tree survives being written to the binary form and read back, and pins the
 * places where the binary rules differ from the text rules. Most tests send a small markup string
 * through ReadText, then Write, then ReadBinary, and compare the tree that comes back with the
 * first one or with fixed values. Named, TextOf, TypeOf and Dump turn nodes and values into things
 * that can be compared. The tests share no state: each one builds its own trees, and the raw
 * pointers it takes from them last only as long as the owning Ref or reader.
 */
#include "UI/Controls/Markup/BamlReader.h"
#include "UI/Controls/Markup/BamlWriter.h"
#include "UI/Controls/Markup/XamlParser.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Resources/ResourceDictionary.h"
#include "UI/Controls/Resources/ResourceHolder.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

#include <gtest/gtest.h>

#include <string>
#include <wx/mstream.h>

using N::Property;
using N::Ref;

namespace {

// Copies the characters into a std::string, because the string that ToString returns is a
// temporary that is gone after this statement.
std::string TextOf(const Property* value) { return Property::ToString(value).c_str(); }
// A null value is not dereferenced; its type is passed on as nullptr, so a missing property can be
// handed in directly.
std::string TypeOf(const Property* value) { return N::PropertyType::GetName(value ? value->GetType() : nullptr).c_str(); }

// Parses markup held in memory and returns its root, or an empty Ref when parsing fails, which the
// callers can test with ASSERT_TRUE.
Ref<N::Element> ReadText(const std::string& markup)
{
    XamlParser parser;
    if (!parser.ParseBuffer(wxString("test.xaml"), markup.size(), markup.data()))
        return Ref<N::Element>();
    // The parser is destroyed on return, so the root has to be shared into a Ref here to outlive
    // it.
    return Ref<N::Element>::Share(parser.GetRoot());
}

// Serialises a tree into a byte string. The bytes may include zeros, so the result must be handled
// by its size and not as a C string.
std::string Write(N::Element* root)
{
    wxMemoryOutputStream out;
    BamlWriter writer(&out);
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and do not compile
    // in a function that returns one.
    EXPECT_TRUE(writer.WriteElement(root));
    std::string data(size_t(out.GetLength()), '\0');
    out.CopyTo(data.data(), data.size());
    return data;
}

// Reads bytes back into a tree and, on request, hands out the reader's header dump. The Ref is
// empty when the reader yields no root, as for an unknown header or empty input.
Ref<N::Element> ReadBinary(const std::string& data, std::string* dump = nullptr)
{
    // The memory stream reads from the caller's buffer without copying it, so data must stay alive
    // and unchanged while the reader works.
    wxMemoryInputStream in(data.data(), data.size());
    BamlReader reader(&in);
    if (dump)
        *dump = reader.GetHeaderDump().c_str();
    // Shared before the local reader goes away, as in ReadText.
    return Ref<N::Element>::Share(reader.GetRoot());
}

// Gives a tree as text, so two trees made of different objects can be compared by content.
std::string Dump(const N::Element* root)
{
    UString out;
    N::Element::DumpXml(root, out, 0);
    return out.c_str();
}

// Looks an element up by its x:Name below root, reaching nested elements and those inside
// resources. The pointer is not owned and is valid only while the tree lives.
N::Element* Named(N::Element* root, const char* name)
{
    const Property value(name);
    return root->FindElement(N::Names::xName(), &value, true);
}

} // namespace

TEST(Baml, WriterPutsResourcesFirstAndLeavesOutNamespaces)
{
    Ref<N::Element> root = ReadText("<StackPanel xmlns=\"http://example.org/ui\" xmlns:x=\"http://example.org/x\""
                                    " Width=\"100\" Margin=\"2\">"
                                    "<StackPanel.Resources><Style x:Key=\"k\" TargetType=\"Border\"/></StackPanel.Resources>"
                                    "<Border Style=\"{StaticResource k}\"/></StackPanel>");
    ASSERT_TRUE(root);
    // The text tree does hold the namespace as a local value, so its absence further down is the
    // work of the writer and not of the parser.
    ASSERT_TRUE(root->GetLocalValue(nullptr, UString("xmlns")));
    // Width and Margin stand before the resources in the markup, so finding the resources straight
    // after the element shows that the writer moved them forward. In the expected bytes hex 1F is
    // 31 and hex 3C is 60.
    const std::string data = Write(root.get());
    // Header, StackPanel (31) by the dictionary, then "Resources" (60) before anything else.
    EXPECT_EQ(data.substr(0, 8), std::string("\x31\x6C\x6D\x62\x42\x1F\x06\x3C", 8));
    EXPECT_EQ(data.find("xmlns"), std::string::npos);
    EXPECT_EQ(data.find("example.org"), std::string::npos);

    Ref<N::Element> back = ReadBinary(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetLocalValue(nullptr, UString("xmlns")), nullptr);
    EXPECT_EQ(TextOf(back->GetValue(UString("Width"))), "100");
    // The resource reference was written as a holder element and found again on reading.
    auto* border = dynamic_cast<FrameworkElement*>(back->GetChildren()->Item(0));
    ASSERT_TRUE(border);
    auto* resources = dynamic_cast<ResourceDictionary*>(back->GetLocalValue(nullptr, UString("Resources")));
    ASSERT_TRUE(resources);
    // Compares pointers: the style must be the very object in the dictionary that was read back,
    // not an equal copy.
    EXPECT_EQ(border->GetStyle(), resources->FindResource(UString("k")));
    // Needed beside the line above, because two failed lookups would both give null and compare
    // equal.
    EXPECT_NE(border->GetStyle(), nullptr);
}

TEST(Baml, Headers)
{
    Ref<N::Element> root = ReadText("<Border Width=\"3\"/>");
    const std::string data = Write(root.get());
    // Swaps the first four bytes for the other accepted header and keeps the body. The explicit
    // length 4 matters: without it the string would stop at the first zero byte and hold one byte
    // only.
    const std::string legacy = std::string("\x01\x00\x29\x00", 4) + data.substr(4);
    std::string dump;
    Ref<N::Element> back = ReadBinary(legacy, &dump);
    ASSERT_TRUE(back);
    EXPECT_EQ(Dump(back.get()), Dump(root.get()));
    // An accepted header leaves the dump empty; only the rejected one below fills it.
    EXPECT_EQ(dump, "");

    // The letters ABCD are the bytes 41 42 43 44, which the dump must show in hex, while no tree
    // is returned.
    back = ReadBinary("ABCD" + data.substr(4), &dump);
    EXPECT_FALSE(back);
    EXPECT_NE(dump.find("41 42 43 44"), std::string::npos) << dump;
    EXPECT_FALSE(ReadBinary(""));

    // Made by name, reader and writer have no stream and read and write nothing.
    for (const char* name : { "BamlReader", "BamlWriter" }) {
        Ref<N::Element> made(N::TakeAs<N::Element>(N::PropertyType::CreateByName(UString(name))));
        ASSERT_TRUE(made) << name;
        EXPECT_EQ(TypeOf(made.get()), name);
    }
    Ref<N::Element> writer(N::TakeAs<N::Element>(N::PropertyType::CreateByName(UString("BamlWriter"))));
    // Without a stream the writer reports failure through its result, although the tree itself is
    // valid.
    EXPECT_FALSE(dynamic_cast<BamlWriter*>(writer.get())->WriteElement(root.get()));
    Ref<N::Element> reader(N::TakeAs<N::Element>(N::PropertyType::CreateByName(UString("BamlReader"))));
    EXPECT_EQ(dynamic_cast<BamlReader*>(reader.get())->GetRoot(), nullptr);
}

// Texts in binary values follow the binary grammar: any braced text of 3 bytes is an
// extension, line feeds stay, "RelativeSource" and an unresolved StaticResource stay text.
TEST(Baml, BinaryExtensionTexts)
{
    const struct {
        const char* text;
        const char* type;
        const char* stored; // the text, or for a binding its path
    } cases[] = {
        { "{a}", "String", "a" },
        { "{}ab", "String", "ab" },
        { "{}", "String", "{}" }, // too short
        { "{x:Null}", "String", "x:Null" },
        { "{Binding}", "Binding", "" },
        { "{Binding Name, Mode=TwoWay}", "Binding", "Name" },
        { "{RelativeSource Self}", "String", "RelativeSource Self" },
        { "{Unknown a,\nb}", "String", "Unknown a,\nb" },
        { "{StaticResource nowhere}", "String", "StaticResource nowhere" },
        { "{x:Type Border}", "x:Type", "Border" },
    };
    // No stream is needed, since only SetProperty is called. The reader has no resources either,
    // which is why the StaticResource case stays unresolved.
    BamlReader reader;
    for (const auto& c : cases) {
        // A new element for each case, so that a value left by the case before cannot pass for
        // this one.
        Ref<N::Element> element(new N::Element(UString("Plain")));
        Property text(c.text);
        reader.SetProperty(element.get(), UString("Target"), &text);
        Property* stored = element->GetLocalValue(nullptr, UString("Target"));
        ASSERT_NE(stored, nullptr) << c.text;
        EXPECT_EQ(TypeOf(stored), c.type) << c.text;
        // What is compared depends on the type: a binding by its Path, a type extension by the
        // name of the type it stands for, and the rest by their text. For "{Binding Name,
        // Mode=TwoWay}" that is "Name". The static_cast relies on the type name having been
        // checked first.
        if (TypeOf(stored) == "Binding")
            EXPECT_EQ(TextOf(dynamic_cast<N::Element*>(stored)->GetLocalValue(nullptr, UString("Path"))), c.stored) << c.text;
        else if (TypeOf(stored) == "x:Type")
            EXPECT_EQ(N::PropertyType::GetName(static_cast<N::PropertyType*>(stored)), c.stored);
        else
            EXPECT_EQ(TextOf(stored), c.stored) << c.text;
    }
}

// Scopes and implicit styles of binary markup: resource references are found again when read,
// the scopes outermost first; keyless styles apply to the elements that end in their scope.
TEST(Baml, ScopesAndStyles)
{
    // Two nested scopes both define the key k, as "outer" and as "nearer", and the outer one also
    // has the keyless style "s". The element "shadowed" can see both k styles; "after" sits
    // outside the inner scope and names no style.
    Ref<N::Element> text = ReadText("<StackPanel>"
                                    "<StackPanel.Resources>"
                                    "<Style x:Name=\"outer\" x:Key=\"k\" TargetType=\"Border\"/>"
                                    "<Style x:Name=\"s\" TargetType=\"Border\"/>"
                                    "</StackPanel.Resources>"
                                    "<Border x:Name=\"inner\">"
                                    "<Border.Resources><Style x:Name=\"nearer\" x:Key=\"k\" TargetType=\"Border\"/></Border.Resources>"
                                    "<Border x:Name=\"shadowed\" Style=\"{StaticResource k}\"/>"
                                    "</Border>"
                                    "<Border x:Name=\"after\"/>"
                                    "</StackPanel>");
    ASSERT_TRUE(text);
    // The text parser picks the nearest scope, so the same markup gives "nearer" here and "outer"
    // once it has been through the binary form.
    EXPECT_EQ(dynamic_cast<FrameworkElement*>(Named(text.get(), "shadowed"))->GetStyle(), Named(text.get(), "nearer"));

    // Written out instead of calling ReadBinary, because the reader has to stay alive: its style
    // dictionary is examined at the end.
    wxMemoryOutputStream out;
    BamlWriter writer(&out);
    ASSERT_TRUE(writer.WriteElement(text.get()));
    std::string data(size_t(out.GetLength()), '\0');
    out.CopyTo(data.data(), data.size());
    wxMemoryInputStream in(data.data(), data.size());
    BamlReader reader(&in);
    N::Element* root = reader.GetRoot();
    ASSERT_TRUE(root);
    // Binary markup finds a key in the outermost scope that has it.
    auto* shadowed = dynamic_cast<FrameworkElement*>(Named(root, "shadowed"));
    ASSERT_TRUE(shadowed);
    EXPECT_EQ(shadowed->GetStyle(), Named(root, "outer"));
    auto* after = dynamic_cast<FrameworkElement*>(Named(root, "after"));
    ASSERT_TRUE(after);
    // "after" has no Style attribute, so its style can only come from the keyless one for Border
    // in the enclosing scope.
    EXPECT_EQ(after->GetStyle(), Named(root, "s"));
    ASSERT_TRUE(reader.GetStyleDictionary());
    // Three matches the Style elements of both scopes: "outer", "s" and "nearer".
    EXPECT_EQ(reader.GetStyleDictionary()->GetCount(), 3u);
}

// A StaticResource that the scopes have is kept whatever the resource is: a brush comes back as
// the same holder the text reader made, not as the unresolved reference.
TEST(Baml, StaticResourcesOfAnyKindResolve)
{
    Ref<N::Element> text = ReadText("<StackPanel>"
                                    "<StackPanel.Resources><SolidColorBrush x:Key=\"accent\" Color=\"#FF112233\"/></StackPanel.Resources>"
                                    "<Border x:Name=\"b\" Background=\"{StaticResource accent}\"/>"
                                    "</StackPanel>");
    ASSERT_TRUE(text);
    Ref<N::Element> back = ReadBinary(Write(text.get()));
    ASSERT_TRUE(back);
    // Runs the same checks on both trees, so the binary form is held to what the text parser
    // produces.
    for (N::Element* root : { text.get(), back.get() }) {
        N::Element* border = Named(root, "b");
        ASSERT_TRUE(border);
        // The local value is the reference holder itself, while GetValue below follows it to the
        // brush. Both are checked, because a reader that stored the brush directly would pass the
        // second check but not the first.
        Property* local = border->GetLocalValue(nullptr, UString("Background"));
        ASSERT_TRUE(local);
        EXPECT_EQ(TypeOf(local), "StaticResource");
        EXPECT_EQ(TypeOf(border->GetValue(UString("Background"))), "SolidColorBrush");
        EXPECT_EQ(TextOf(border->GetValue(UString("Background"))), TextOf(Named(text.get(), "b")->GetValue(UString("Background"))));
    }
}

// A simple value kept as a resource ("<x:Double .../>", "<x:String>...</x:String>") comes back
// from the binary form with its type and value, and a static reference to it still resolves.
TEST(Baml, SimpleValuesHeldAsResourcesKeepTheirValues)
{
    // Covers both ways to give a value, as a Value attribute (gap, on) and as element content
    // (count, label).
    Ref<N::Element> text = ReadText("<StackPanel>"
                                    "<StackPanel.Resources>"
                                    "<x:Double x:Key=\"gap\" Value=\"12.5\"/>"
                                    "<x:Int32 x:Key=\"count\">7</x:Int32>"
                                    "<x:String x:Key=\"label\">Intro</x:String>"
                                    "<x:Boolean x:Key=\"on\" Value=\"True\"/>"
                                    "</StackPanel.Resources>"
                                    "<Border x:Name=\"b\" Width=\"{StaticResource gap}\"/>"
                                    "</StackPanel>");
    ASSERT_TRUE(text);
    Ref<N::Element> back = ReadBinary(Write(text.get()));
    ASSERT_TRUE(back);
    const struct {
        const char* key;
        const char* type;
        const char* value;
    } cases[] = {
        { "gap", "Double", "12.5" },
        { "count", "Int32", "7" },
        { "label", "String", "Intro" },
        { "on", "Boolean", "True" },
    };
    for (N::Element* root : { text.get(), back.get() }) {
        // Names the tree in failure messages, since both passes run the same lines.
        SCOPED_TRACE(root == text.get() ? "text" : "binary");
        auto* resources = dynamic_cast<ResourceDictionary*>(root->GetLocalValue(nullptr, UString("Resources")));
        ASSERT_TRUE(resources);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.key);
            const Property key(c.key);
            // Searches by x:Key for the entry itself, because the test needs the holder in order
            // to look at the type and value inside it.
            auto* holder = dynamic_cast<ResourceHolder*>(resources->FindElement(UString("x:Key"), &key, false));
            ASSERT_TRUE(holder);
            EXPECT_EQ(TypeOf(holder), "ResourceHolder");
            EXPECT_EQ(TypeOf(holder->GetHeldValue()), c.type);
            EXPECT_EQ(TextOf(holder->GetHeldValue()), c.value);
        }
        N::Element* border = Named(root, "b");
        ASSERT_TRUE(border);
        // Follows the reference from Width through the holder to its content: the border must see
        // the Double 12.5 and not the ResourceHolder around it.
        EXPECT_EQ(TypeOf(border->GetValue(UString("Width"))), "Double");
        EXPECT_EQ(TextOf(border->GetValue(UString("Width"))), "12.5");
    }
}
