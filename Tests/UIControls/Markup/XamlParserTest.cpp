#include "UI/Controls/Markup/XamlParser.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/ObjectArena.h"
#include "UI/Controls/Bindings/BindingExpression.h"
#include "UI/Controls/Bindings/RelativeSource.h"
#include "UI/Controls/Resources/ResourceDictionary.h"
#include "UI/Controls/Resources/ResourceHolder.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Visuals/Layout/Border.h"

#include <gtest/gtest.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/mstream.h>

#include <cstring>
#include <string>

using N::Property;
using N::Ref;

namespace {

std::string TextOf(const Property* value) { return Property::ToString(value).c_str(); }
std::string TypeOf(const Property* value) { return N::PropertyType::GetName(value ? value->GetType() : nullptr).c_str(); }

// The document's root, kept after the parser goes; null when it does not parse.
Ref<N::Element> Read(const std::string& markup)
{
    XamlParser parser;
    if (!parser.ParseBuffer(wxString("test.xaml"), markup.size(), markup.data()))
        return Ref<N::Element>();
    return Ref<N::Element>::Share(parser.GetRoot());
}

N::Element* Named(N::Element* root, const char* name)
{
    const Property value(name);
    return root->FindElement(N::Names::xName(), &value, true);
}

} // namespace

// What one attribute text stores on a plain element: nothing, a text, a type object (its name),
// or an extension object with the properties it was given ("Name=Value;...", compared as text).
TEST(XamlParser, AttributeTexts)
{
    const struct {
        const char* text;
        const char* type; // null: nothing stored
        const char* stored; // the text, the type's name or the extension's properties
    } cases[] = {
        // Shorter than nine bytes: never an extension.
        { "{x:Null}", "String", "{x:Null}" },
        { "{}abc", "String", "{}abc" },
        { "plain", "String", "plain" },
        // "{}" then at least seven bytes: a literal.
        { "{}abcdefg", "String", "abcdefg" },
        { "{}{Binding}", "String", "{Binding}" },
        // Keywords.
        { "{Binding}", "Binding", "" },
        { "{Binding Name, Mode=TwoWay}", "Binding", "Path=Name;Mode=TwoWay" },
        { "{Binding Path=Label,\nMode=OneWay}", "Binding", "Path=Label;Mode=OneWay" },
        { "{x:Bind Path=Label}", "Binding", "Path=Label" },
        // Only the first positional piece counts.
        { "{Binding A, B}", "Binding", "Path=A" },
        { "{x:Type Border}", "x:Type", "Border" },
        { "{x:Type Nowhere}", nullptr, nullptr },
        { "{x:Type  Border}", nullptr, nullptr }, // two blanks: an empty type name
        { "{RelativeSource Self}", "RelativeSource", "Mode=Self" },
        { "{RelativeSource  TemplatedParent , AncestorLevel = 2}", "RelativeSource", "Mode=TemplatedParent;AncestorLevel=2" },
        { "{RelativeSource Mode=FindAncestor, Self}", "RelativeSource", "Mode=FindAncestor" },
        { "{RelativeSource Nearby}", "RelativeSource", "" },
        { "{TemplateBinding Width}", "TemplateBindingExtension", "Path=Width" },
        { "{TemplateBinding Path=Width}", nullptr, nullptr },
        { "{StaticResource nowhere}", nullptr, nullptr },
        { "{DynamicResource }", "String", "DynamicResource " },
        { "{ThemeResource }", "String", "ThemeResource " },
        // Anything else is the text inside the braces, line feeds removed.
        { "{x:Static Colors.Red}", "String", "x:Static Colors.Red" },
        { "{x:Null   }", "String", "x:Null   " },
        { "{Unknown a,\nb}", "String", "Unknown a,b" },
        { "{Binding,Path=X}", "String", "Binding,Path=X" },
    };
    XamlParser parser;
    for (const auto& c : cases) {
        Ref<N::Element> element(new N::Element(UString("Plain")));
        parser.SetAttribute(element.get(), UString("Target"), UString(c.text));
        N::Property* stored = element->GetLocalValue(nullptr, UString("Target"));
        if (!c.type) {
            EXPECT_EQ(stored, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(stored, nullptr) << c.text;
        EXPECT_EQ(TypeOf(stored), c.type) << c.text;
        if (TypeOf(stored) == "String") {
            EXPECT_EQ(TextOf(stored), c.stored) << c.text;
        } else if (TypeOf(stored) == "x:Type") {
            EXPECT_EQ(std::string(N::PropertyType::GetName(static_cast<N::PropertyType*>(stored)).c_str()), c.stored);
        } else {
            auto* extension = dynamic_cast<N::Element*>(stored);
            ASSERT_NE(extension, nullptr) << c.text;
            std::string expected = c.stored;
            size_t count = 0;
            for (size_t start = 0; start < expected.size(); ++count) {
                size_t end = expected.find(';', start);
                if (end == std::string::npos)
                    end = expected.size();
                const std::string pair = expected.substr(start, end - start);
                const size_t equals = pair.find('=');
                EXPECT_EQ(TextOf(extension->GetLocalValue(nullptr, UString(pair.substr(0, equals).c_str()))),
                    pair.substr(equals + 1))
                    << c.text;
                start = end + 1;
            }
            if (count == 0) {
                EXPECT_EQ(extension->GetLocalValue(nullptr, UString("Path")), nullptr) << c.text;
                EXPECT_EQ(extension->GetLocalValue(nullptr, UString("Mode")), nullptr) << c.text;
            }
        }
    }

    // An empty name is ignored, extension or not.
    Ref<N::Element> element(new N::Element(UString("Plain")));
    EXPECT_FALSE(parser.SetAttribute(element.get(), UString(), UString("{Binding Name}")));
    EXPECT_FALSE(parser.SetAttribute(element.get(), UString(), UString("text")));
    EXPECT_EQ(element->GetLocalValue(nullptr, UString()), nullptr);
}

// A named binding argument holding an extension with one comma of its own reaches the nested
// reader whole; the template binding's named pieces go to the extension.
TEST(XamlParser, NestedExtensions)
{
    XamlParser parser;
    Ref<N::Element> element(new N::Element(UString("Plain")));
    parser.SetAttribute(element.get(), UString("Target"),
        UString("{Binding Width, RelativeSource={RelativeSource FindAncestor, AncestorType=Border}}"));
    auto* binding = dynamic_cast<N::Element*>(element->GetLocalValue(nullptr, UString("Target")));
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(TextOf(binding->GetLocalValue(nullptr, UString("Path"))), "Width");
    auto* source = dynamic_cast<RelativeSource*>(binding->GetLocalValue(nullptr, UString("RelativeSource")));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(TextOf(source->GetLocalValue(nullptr, UString("Mode"))), "FindAncestor");
    EXPECT_EQ(source->GetValue(UString("AncestorType")), GetBorderType());

    parser.SetAttribute(element.get(), UString("Width"), UString("{TemplateBinding Height, Fallback=3}"));
    auto* templated = dynamic_cast<N::Element*>(element->GetLocalValue(nullptr, UString("Width")));
    ASSERT_NE(templated, nullptr);
    EXPECT_EQ(TextOf(templated->GetLocalValue(nullptr, UString("Path"))), "Height");
    EXPECT_EQ(TextOf(templated->GetLocalValue(nullptr, UString("Fallback"))), "3");
}

// Extensions nest at most 64 deep; a deeper attribute stores nothing at all, however deep it
// goes, and the element's other attributes are still read.
TEST(XamlParser, ExtensionsNestAtMost64Deep)
{
    const auto nested = [](size_t levels) {
        std::string text;
        for (size_t i = 0; i < levels; ++i)
            text += "{Binding Source=";
        text += "{Binding Leaf}";
        text += std::string(levels, '}');
        return text;
    };
    XamlParser parser;
    for (size_t levels : { size_t(63), size_t(64), size_t(20000) }) {
        Ref<N::Element> element(new N::Element(UString("Plain")));
        EXPECT_EQ(parser.SetAttribute(element.get(), UString("Target"), UString(nested(levels).c_str())), levels < 64)
            << levels;
        N::Property* stored = element->GetLocalValue(nullptr, UString("Target"));
        if (levels < 64) {
            ASSERT_NE(stored, nullptr);
            size_t depth = 0;
            for (auto* at = dynamic_cast<N::Element*>(stored); at;
                at = dynamic_cast<N::Element*>(at->GetLocalValue(nullptr, UString("Source"))))
                ++depth;
            EXPECT_EQ(depth, levels + 1);
        } else {
            EXPECT_EQ(stored, nullptr) << levels;
        }
        // The next attribute starts afresh.
        EXPECT_TRUE(parser.SetAttribute(element.get(), UString("Other"), UString("{Binding Name}")));
    }

    const std::string markup = "<Border x:Name=\"b\" Tag=\"" + nested(100) + "\" Width=\"5\"/>";
    Ref<N::Element> root = Read(markup);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetLocalValue(nullptr, UString("Tag")), nullptr);
    EXPECT_EQ(TextOf(root->GetValue(UString("Width"))), "5");
}

// Simple values written as elements are held by a ResourceHolder: "Value" or the text converted
// by the value's type (text trimmed at its start only, unless preserved), other attributes on
// the holder, failed conversions holding nothing.
TEST(XamlParser, SimpleValuesAsElements)
{
    Ref<N::Element> root = Read("<ResourceDictionary>"
                                "<x:Double x:Key=\"gap\" Value=\"12\"/>"
                                "<x:Double x:Key=\"text\">  7.5 </x:Double>"
                                "<x:String x:Key=\"start\">  two words  </x:String>"
                                "<x:String x:Key=\"kept\" xml:space=\"preserve\">  kept  </x:String>"
                                "<x:Double x:Key=\"bad\" Value=\"many\"/>"
                                "<x:Nowhere x:Key=\"unknown\"/>"
                                "</ResourceDictionary>");
    auto* dictionary = dynamic_cast<ResourceDictionary*>(root.get());
    ASSERT_NE(dictionary, nullptr);
    const struct {
        const char* key;
        const char* type;
        const char* text;
    } cases[] = {
        { "gap", "Double", "12" },
        { "text", "Double", "7.5" },
        { "start", "String", "two words  " },
        { "kept", "String", "  kept  " },
        { "bad", nullptr, nullptr },
    };
    for (const auto& c : cases) {
        auto* holder = dynamic_cast<ResourceHolder*>(dictionary->FindResource(UString(c.key)));
        ASSERT_NE(holder, nullptr) << c.key;
        EXPECT_EQ(holder->GetType(), GetResourceHolderType()) << c.key;
        if (!c.type) {
            EXPECT_EQ(holder->GetHeldValue(), nullptr) << c.key;
            continue;
        }
        EXPECT_EQ(TypeOf(holder->GetHeldValue()), c.type) << c.key;
        EXPECT_EQ(TextOf(holder->GetHeldValue()), c.text) << c.key;
    }
    // "xml:space" stays on the holder; a tag no type has is an element tagged with it.
    auto* kept = dynamic_cast<N::Element*>(dictionary->FindResource(UString("kept")));
    EXPECT_EQ(TextOf(kept->GetLocalValue(nullptr, UString("xml:space"))), "preserve");
    auto* unknown = dynamic_cast<N::Element*>(dictionary->FindResource(UString("unknown")));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(TextOf(unknown->GetValue(N::Names::Tag())), "x:Nowhere");
}

// Scopes: a root dictionary is one; an element's "Resources" is one until the element ends, for
// framework elements and flow-text elements alike; lookups search the innermost first.
TEST(XamlParser, ResourceScopes)
{
    Ref<N::Element> dictionaryRoot = Read("<ResourceDictionary>"
                                          "<x:Double x:Key=\"w\" Value=\"40\"/>"
                                          "<Border x:Key=\"b\" Width=\"{StaticResource w}\"/>"
                                          "</ResourceDictionary>");
    ASSERT_TRUE(dictionaryRoot);
    auto* border = dynamic_cast<N::Element*>(static_cast<ResourceDictionary*>(dictionaryRoot.get())->FindResource(UString("b")));
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(TextOf(border->GetValue(UString("Width"))), "40");

    Ref<N::Element> root = Read("<StackPanel>"
                                "<StackPanel.Resources><x:Double x:Key=\"w\" Value=\"10\"/></StackPanel.Resources>"
                                "<Border x:Name=\"inner\">"
                                "<Border.Resources><x:Double x:Key=\"w\" Value=\"20\"/></Border.Resources>"
                                "<Border x:Name=\"shadowed\" Width=\"{StaticResource w}\"/>"
                                "</Border>"
                                "<Paragraph x:Name=\"text\">"
                                "<Paragraph.Resources><x:Double x:Key=\"w\" Value=\"30\"/></Paragraph.Resources>"
                                "</Paragraph>"
                                "<Border x:Name=\"after\" Width=\"{StaticResource w}\"/>"
                                "</StackPanel>");
    ASSERT_TRUE(root);
    EXPECT_EQ(TextOf(Named(root.get(), "shadowed")->GetValue(UString("Width"))), "20");
    EXPECT_EQ(TextOf(Named(root.get(), "after")->GetValue(UString("Width"))), "10");

    // A resource that encloses the reference is not taken: the two would hold each other for ever
    // (the leak checker of the test build sees it otherwise).
    Ref<N::Element> enclosing = Read("<StackPanel><StackPanel.Resources>"
                                     "<Style x:Key=\"own\"><Border x:Name=\"inside\" Style=\"{StaticResource own}\""
                                     " Tag=\"{DynamicResource own}\"/></Style>"
                                     "</StackPanel.Resources></StackPanel>");
    ASSERT_TRUE(enclosing);
    N::Element* inside = Named(enclosing.get(), "inside");
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->GetLocalValue(nullptr, UString("Style")), nullptr);
    EXPECT_EQ(inside->GetLocalValue(nullptr, UString("Tag")), nullptr);
    EXPECT_EQ(dynamic_cast<FrameworkElement*>(inside)->GetStyle(), nullptr);

    // A key found nowhere stores nothing, and the parse goes on.
    Ref<N::Element> bare = Read("<Border Width=\"{StaticResource w}\" Height=\"3\"/>");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->GetLocalValue(nullptr, UString("Width")), nullptr);
    EXPECT_EQ(TextOf(bare->GetValue(UString("Height"))), "3");
}

// The reader remembers its static lookups per scope; each still sees the entries added since
// (a later entry of the same dictionary, an inner scope shadowing the key) and, once an inner
// scope ends, the outer one's entry again.
TEST(XamlParser, StaticLookupsFollowScopeChanges)
{
    Ref<N::Element> root = Read("<StackPanel>"
                                "<StackPanel.Resources>"
                                "<x:Double x:Key=\"h\" Value=\"5\"/>"
                                "<Border x:Key=\"early\" Width=\"{StaticResource w}\" Height=\"{StaticResource h}\"/>"
                                "<x:Double x:Key=\"w\" Value=\"10\"/>"
                                "<Border x:Key=\"late\" Width=\"{StaticResource w}\"/>"
                                "</StackPanel.Resources>"
                                "<Border x:Name=\"first\" Width=\"{StaticResource w}\"/>"
                                "<StackPanel x:Name=\"inner\">"
                                "<StackPanel.Resources><x:Double x:Key=\"w\" Value=\"20\"/></StackPanel.Resources>"
                                "<Border x:Name=\"shadowed\" Width=\"{StaticResource w}\"/>"
                                "<Border x:Name=\"again\" Width=\"{StaticResource w}\"/>"
                                "</StackPanel>"
                                "<Border x:Name=\"after\" Width=\"{StaticResource w}\"/>"
                                "</StackPanel>");
    ASSERT_TRUE(root);
    auto* resources = dynamic_cast<ResourceDictionary*>(root->GetValue(UString("Resources")));
    ASSERT_NE(resources, nullptr);
    auto* early = dynamic_cast<N::Element*>(resources->FindResource(UString("early")));
    auto* late = dynamic_cast<N::Element*>(resources->FindResource(UString("late")));
    ASSERT_TRUE(early && late);
    EXPECT_EQ(early->GetLocalValue(nullptr, UString("Width")), nullptr); // not there yet
    EXPECT_EQ(TextOf(early->GetValue(UString("Height"))), "5");
    EXPECT_EQ(TextOf(late->GetValue(UString("Width"))), "10");
    const struct {
        const char* name;
        const char* width;
    } expected[] = { { "first", "10" }, { "shadowed", "20" }, { "again", "20" }, { "after", "10" } };
    for (const auto& e : expected) {
        N::Element* border = Named(root.get(), e.name);
        ASSERT_NE(border, nullptr) << e.name;
        EXPECT_EQ(TextOf(border->GetValue(UString("Width"))), e.width) << e.name;
    }
}

// An inner scope takes the keys its own dictionary lacks from what the scope around it
// remembers; that answer, too, follows the entries the outer dictionary gained since.
TEST(XamlParser, OuterLookupsFollowTheOuterDictionary)
{
    Ref<N::Element> root = Read("<StackPanel>"
                                "<StackPanel.Resources>"
                                "<StackPanel x:Key=\"early\">"
                                "<StackPanel.Resources><x:Double x:Key=\"own\" Value=\"1\"/></StackPanel.Resources>"
                                "<Border x:Name=\"missed\" Width=\"{StaticResource w}\" Height=\"{StaticResource own}\"/>"
                                "</StackPanel>"
                                "<x:Double x:Key=\"w\" Value=\"10\"/>"
                                "<StackPanel x:Key=\"later\">"
                                "<StackPanel.Resources><x:Double x:Key=\"own\" Value=\"2\"/></StackPanel.Resources>"
                                "<Border x:Name=\"found\" Width=\"{StaticResource w}\" Height=\"{StaticResource own}\"/>"
                                "</StackPanel>"
                                "</StackPanel.Resources>"
                                "</StackPanel>");
    ASSERT_TRUE(root);
    N::Element* missed = Named(root.get(), "missed");
    N::Element* found = Named(root.get(), "found");
    ASSERT_TRUE(missed && found);
    EXPECT_EQ(missed->GetLocalValue(nullptr, UString("Width")), nullptr); // not there yet
    EXPECT_EQ(TextOf(missed->GetValue(UString("Height"))), "1");
    EXPECT_EQ(TextOf(found->GetValue(UString("Width"))), "10");
    EXPECT_EQ(TextOf(found->GetValue(UString("Height"))), "2");
}

// Implicit styles: the last keyless match for the exact type wins, "BasedOn" "Default" takes the
// style the element holds then, Style elements are collected, and a style met twice (a shared
// entry) is never based on itself.
TEST(XamlParser, ImplicitStyles)
{
    XamlParser parser;
    const std::string markup = "<StackPanel>"
                               "<StackPanel.Resources>"
                               "<Style x:Name=\"first\" TargetType=\"Border\"/>"
                               "<Style x:Name=\"keyed\" x:Key=\"k\" TargetType=\"Border\"/>"
                               "<Style x:Name=\"base\" TargetType=\"FrameworkElement\"/>"
                               "<Style x:Name=\"last\" TargetType=\"Border\" BasedOn=\"Default\"/>"
                               "</StackPanel.Resources>"
                               "<Border x:Name=\"a\"/>"
                               "<Border x:Name=\"own\" Style=\"{StaticResource k}\"/>"
                               "</StackPanel>";
    ASSERT_TRUE(parser.ParseBuffer(wxString("styles.xaml"), markup.size(), markup.data()));
    N::Element* root = parser.GetRoot();
    auto* a = dynamic_cast<FrameworkElement*>(Named(root, "a"));
    auto* own = dynamic_cast<FrameworkElement*>(Named(root, "own"));
    ASSERT_TRUE(a && own);
    EXPECT_EQ(a->GetStyle(), Named(root, "last"));
    EXPECT_EQ(dynamic_cast<Style*>(Named(root, "last"))->GetBasedOn(), Named(root, "first"));
    EXPECT_EQ(own->GetStyle(), Named(root, "keyed"));
    ASSERT_NE(parser.GetStyleDictionary(), nullptr);
    EXPECT_EQ(parser.GetStyleDictionary()->GetCount(), 4u);

    // The element already holds the keyless style (given through a theme reference, which stores
    // nothing under "Style"): basing the style on what the element holds would base it on itself.
    Ref<N::Element> itself = Read("<StackPanel>"
                                  "<StackPanel.Resources>"
                                  "<Style x:Name=\"s\" TargetType=\"Border\" BasedOn=\"Default\"/>"
                                  "</StackPanel.Resources>"
                                  "<Border x:Name=\"b\" Style=\"{ThemeResource s}\"/>"
                                  "</StackPanel>");
    ASSERT_TRUE(itself);
    auto* style = dynamic_cast<Style*>(Named(itself.get(), "s"));
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(dynamic_cast<FrameworkElement*>(Named(itself.get(), "b"))->GetStyle(), style);
    EXPECT_NE(style->GetBasedOn(), style);
    EXPECT_EQ(TextOf(Named(itself.get(), "b")->GetValue(UString("Opacity"))), "1");

    // A keyless style does not style an element inside itself, and a theme reference does not
    // take a resource that encloses it: each would hold the other for ever.
    Ref<N::Element> inside = Read("<StackPanel><StackPanel.Resources>"
                                  "<Style x:Name=\"s\" TargetType=\"Border\">"
                                  "<Border x:Name=\"b\" Tag=\"{ThemeResource s}\"/></Style>"
                                  "</StackPanel.Resources><Border x:Name=\"after\"/></StackPanel>");
    ASSERT_TRUE(inside);
    EXPECT_EQ(dynamic_cast<FrameworkElement*>(Named(inside.get(), "b"))->GetStyle(), nullptr);
    EXPECT_EQ(Named(inside.get(), "b")->GetLocalValue(nullptr, UString("Tag")), nullptr);
    EXPECT_EQ(dynamic_cast<FrameworkElement*>(Named(inside.get(), "after"))->GetStyle(), Named(inside.get(), "s"));
}

TEST(XamlParser, ParserMakesItselfByName)
{
    Ref<N::Element> made(N::TakeAs<N::Element>(N::PropertyType::CreateByName(UString("XamlParser"))));
    ASSERT_NE(dynamic_cast<XamlParser*>(made.get()), nullptr);
    EXPECT_EQ(made->GetType(), GetXamlParserType());
}

// The reader makes each document's tree in an object arena of its own, from every entry point.
// An element kept after the root and the reader are gone stays whole, with its values, its
// bindings and its children; the arena's memory goes back only with the last object of it.
TEST(XamlParser, AnElementKeptFromADocumentOutlivesIt)
{
    const std::string markup = "<StackPanel><StackPanel.Resources><x:Double x:Key=\"w\" Value=\"12\"/>"
                               "</StackPanel.Resources>"
                               "<Border x:Name=\"b\" Width=\"{StaticResource w}\" Tag=\"{Binding Label}\">"
                               "<TextBlock x:Name=\"t\" Text=\"inside\"/></Border></StackPanel>";
    wxString path = wxFileName::CreateTempFileName("qs-xaml-arena");
    {
        wxFile file(path, wxFile::write);
        ASSERT_TRUE(file.Write(markup.data(), markup.size()));
    }
    ASSERT_TRUE(Read(markup)); // what the first read makes for good (shared tables) is made
    DataBindEngine::CommitAll(nullptr);
    const size_t before = N::ObjectArena::GetChunksInUse();
    for (int entry = 0; entry < 3; ++entry) {
        SCOPED_TRACE(entry);
        Ref<N::Element> kept;
        {
            XamlParser parser;
            wxMemoryInputStream stream(markup.data(), markup.size());
            const bool parsed = entry == 0 ? parser.ParseBuffer(wxString("test.xaml"), markup.size(), markup.data())
                : entry == 1               ? parser.ParseStream(stream)
                                           : parser.ParseFile(path);
            ASSERT_TRUE(parsed);
            EXPECT_TRUE(N::ObjectArena::Contains(parser.GetRoot()));
            kept = Ref<N::Element>::Share(Named(parser.GetRoot(), "b"));
            ASSERT_TRUE(kept);
        }
        EXPECT_GT(N::ObjectArena::GetChunksInUse(), before);
        EXPECT_EQ(TextOf(kept->GetValue(UString("Width"))), "12");
        EXPECT_EQ(TypeOf(kept->GetLocalValue(nullptr, UString("Tag"))), "BindingExpression");
        N::Element* text = Named(kept.get(), "t");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(TextOf(text->GetValue(UString("Text"))), "inside");
        kept.Reset();
        DataBindEngine::CommitAll(nullptr); // the binding that waited for a data context goes
        EXPECT_EQ(N::ObjectArena::GetChunksInUse(), before);
    }
    wxRemoveFile(path);
}
