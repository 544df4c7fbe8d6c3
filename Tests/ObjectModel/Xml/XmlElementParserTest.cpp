#include "ObjectModel/Elements/Namespace.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Xml/XmlElementParser.h"
#include "XmlTestTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <wx/mstream.h>

using XmlTest::Dump;

namespace {

class XmlElementParserTest : public ::testing::Test {
protected:
    // The tree of a document, or "error: " and the error text.
    static std::string Parse(const std::string& doc, bool noRegistry = false)
    {
        XmlElementParser parser(true, noRegistry);
        if (!parser.ParseBuffer("doc", doc.size(), doc.data()))
            return "error: " + std::string(parser.GetErrorText().utf8_str());
        return Dump(parser.GetRoot());
    }
};

} // namespace

TEST_F(XmlElementParserTest, BuildsTrees)
{
    const struct {
        const char* doc;
        const char* tree;
    } cases[] = {
        // Registered classes by tag, attributes converted to the declared types; a value the
        // type cannot take is dropped.
        { "<XtChain><XtEffect Name='EQ' Gain='2.5' Order='3' Bypass='true'/><XtEffect Gain='x' Order='y'/></XtChain>",
            "XtChain[XtEffect{Bypass=Boolean(True) Gain=Double(2.5) Name='EQ' Order=Int32(3)}, XtEffect]" },
        // Unknown tags become text elements tagged with their name; their text becomes runs.
        { "<html><body class='x'>Hello <b>you</b></body></html>",
            "TextElement<html>{Children=Collection[TextElement<body>{Children=Collection[Run{Text='Hello'}, "
            "TextElement<b>{Children=Collection[Run{Text='you'}]}] class='x'}]}" },
        // Without a default property and outside text elements, text is the "Content" String.
        { "<XtEffect>  word  </XtEffect>", "XtEffect{Content='word'}" },
        { "<XtEffect xml:space='preserve'>  word  </XtEffect>", "XtEffect{Content='  word  '}" },
        { "<XtEffect xml:space='keep'>  word  </XtEffect>", "XtEffect{Content='word'}" },
        { "<XtEffect xml:space='preserve'><XtEffect xml:space='default'> a </XtEffect> b </XtEffect>",
            "XtEffect{Children=Collection[XtEffect{Content='a'}] Content=' b '}" },
        // The mode of an element's own text does not come from a child's attribute.
        { "<XtEffect> a <XtEffect xml:space='preserve'/></XtEffect>",
            "XtEffect{Children=Collection[XtEffect] Content='a'}" },
        // Each piece of text between children sets "Content" anew.
        { "<XtEffect xml:space='preserve'> a <XtEffect/> b </XtEffect>",
            "XtEffect{Children=Collection[XtEffect] Content=' b '}" },
        // A default property naming a single value: the second child replaces the first.
        { "<XtPanel><XtEffect Order='1'/><XtEffect Order='2'/></XtPanel>", "XtPanel{Content=XtEffect{Order=Int32(2)}}" },
        { "<XtPanel>caption</XtPanel>", "XtPanel{Content='caption'}" },
        // A default property naming a collection: children and text runs go into an own one.
        { "<XtList><XtEffect/>two<XtEffect Order='3'/></XtList>",
            "XtList{Items=Collection[XtEffect, Run{Text='two'}, XtEffect{Order=Int32(3)}]}" },
        // Property elements: a collection property of a declared type collects every child...
        { "<XtBox><XtBox.Tags><XtEffect Order='1'/><XtEffect Order='2'/><XtEffect Order='3'/></XtBox.Tags></XtBox>",
            "XtBox{Tags=XtTags[XtEffect{Order=Int32(1)}, XtEffect{Order=Int32(2)}, XtEffect{Order=Int32(3)}]}" },
        // ...as does a property whose value is a collection (a new one replaces it)...
        { "<XtList><XtList.Items><XtEffect Order='1'/><XtChain/></XtList.Items></XtList>",
            "XtList{Items=Collection[XtEffect{Order=Int32(1)}, XtChain[]]}" },
        // ...a single-value property keeps the last child, and text directly inside is dropped.
        { "<XtBox><XtBox.Header>lost<XtEffect Order='1'/>lost<XtEffect Order='2'/></XtBox.Header></XtBox>",
            "XtBox{Header=XtEffect{Order=Int32(2)}}" },
        // An undeclared property element collects its children under the short name.
        { "<XtEffect>kept<XtEffect.Extras><XtEffect/><XtChain/></XtEffect.Extras></XtEffect>",
            "XtEffect{Content='kept' Extras=Collection[XtEffect, XtChain[]]}" },
        // A dotted declaration with the empty default collection keeps the whole name.
        { "<XtBox><Grid.Cells><XtEffect/></Grid.Cells></XtBox>", "XtBox{Grid.Cells=Collection[XtEffect]}" },
        // A dotted declaration of a type: an instance of it owns the property, for every child.
        { "<XtBox><Layout.Margin><XtEffect Order='1'/><XtEffect Order='2'/></Layout.Margin></XtBox>",
            "XtBox{Layout.Margin=XtEffect{Margin=XtEffect{Order=Int32(2)}}}" },
        // x:XData children are stored one after the other as "XData".
        { "<XtEffect><x:XData><XtEffect Order='1'/><XtEffect Order='2'/></x:XData></XtEffect>",
            "XtEffect{XData=XtEffect{Order=Int32(2)}}" },
        // A tag naming a value type, not an element class, is an unknown tag.
        { "<Int32>5</Int32>", "TextElement<Int32>{Children=Collection[Run{Text='5'}]}" },
        // Entities and CDATA are text.
        { "<XtEffect>a &amp; <![CDATA[<b>]]></XtEffect>", "XtEffect{Content='a & <b>'}" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.doc), c.tree) << c.doc;
}

TEST_F(XmlElementParserTest, NoRegistryMakesEveryTagATextElement)
{
    EXPECT_EQ(Parse("<XtChain><XtEffect Gain='2'/></XtChain>", true),
        "TextElement<XtChain>{Children=Collection[TextElement<XtEffect>{Gain='2'}]}");
}

TEST_F(XmlElementParserTest, Errors)
{
    const struct {
        const char* doc;
        const char* error;
    } cases[] = {
        { "<XtBox.Tags/>", "error: Failed to create node 'XtBox.Tags' \n\"doc\", Line 1[0]" },
        { "<XtBox><XtBox./></XtBox>", "error: Failed to create node 'XtBox.' \n\"doc\", Line 1[7]" },
        { "<XtBox>\n <XtBox.Header>\n  <A.B/></XtBox.Header></XtBox>", "error: Failed to create node 'A.B' \n\"doc\", Line 3[2]" },
        // The outermost end tag closes something other than the element that opened the document.
        { "<x:XData><XtEffect/></x:XData>", "error: Unbalanced tag 'x:XData' \n\"doc\", Line 1[20]" },
        { "<XtChain><XtEffect></XtChain>", "error:  mismatched tag\n\"doc\", Line 1[21]" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.doc), c.error) << c.doc;

    // Nesting is limited, so a hostile document cannot exhaust the stack.
    std::string deep;
    for (size_t i = 0; i < XmlElementParser::MaxDepth; ++i)
        deep += "<XtEffect>";
    EXPECT_EQ(Parse(deep).substr(0, 6), "XtEffe") << "the limit itself is allowed";
    std::string tooDeep = deep + "<XtPanel/>";
    EXPECT_EQ(Parse(tooDeep),
        "error: Elements nested too deeply at 'XtPanel' \n\"doc\", Line 1[" + std::to_string(tooDeep.size() - 10) + "]");
    std::string hostile;
    for (int i = 0; i < 100000; ++i)
        hostile += "<a>";
    EXPECT_EQ(Parse(hostile).substr(0, 41), "error: Elements nested too deeply at 'a' ");
}

TEST_F(XmlElementParserTest, ParserIsReusableAndKeepsNothingOfAFailedParse)
{
    XmlElementParser parser;
    const std::string broken = "<XtBox><XtBox.Header>text<XtEffect><";
    const std::string good = "<XtPanel>fresh</XtPanel>";
    wxMemoryInputStream stream(broken.data(), broken.size());
    EXPECT_FALSE(parser.ParseStream(stream));
    ASSERT_TRUE(parser.ParseBuffer("good", good.size(), good.data())) << parser.GetErrorText();
    EXPECT_EQ(Dump(parser.GetRoot()), "XtPanel{Content='fresh'}");

    // The root outlives the parser for a caller that took a reference.
    N::Ref<N::Element> root = N::Ref<N::Element>::Share(parser.GetRoot());
    parser.Reset();
    EXPECT_EQ(parser.GetRoot(), nullptr);
    EXPECT_EQ(Dump(root.get()), "XtPanel{Content='fresh'}");
}

TEST_F(XmlElementParserTest, FlowTextGetsLogicalParents)
{
    const std::string doc = "<Paragraph>a<Span>b</Span><XtEffect/><Frame/></Paragraph>";
    XmlElementParser parser;
    ASSERT_TRUE(parser.ParseBuffer("doc", doc.size(), doc.data()));
    N::Element* paragraph = parser.GetRoot();
    EXPECT_EQ(Dump(paragraph),
        "Paragraph{Children=Collection[Run{Text='a'}, Span{Children=Collection[Run{Text='b'}]}, XtEffect, "
        "TextElement<Frame>]}");
    N::Collection* children = paragraph->GetChildren();
    auto parentOf = [](N::Property* item) { return dynamic_cast<FrameworkContentElement*>(item)->GetParent(); };
    EXPECT_EQ(parentOf(children->Item(0)), paragraph);
    EXPECT_EQ(parentOf(children->Item(1)), paragraph);
    EXPECT_EQ(parentOf(children->Item(3)), paragraph);
    N::Element* span = dynamic_cast<N::Element*>(children->Item(1));
    EXPECT_EQ(parentOf(span->GetChildren()->Item(0)), span);
    EXPECT_STREQ(TextElement::GetText(paragraph).c_str(), "ab ");
}

TEST_F(XmlElementParserTest, NamespaceComesBeforeTheRegistry)
{
    N::Ref<N::Namespace> ns(new N::Namespace("test"));
    ns->GetTags()["Panel"] = XmlTest::PanelType();
    ns->GetTags()["XtEffect"] = XmlTest::ListType();
    const std::string doc = "<Panel><XtEffect/></Panel>";
    XmlElementParser parser;
    parser.SetNamespace(ns.get());
    ASSERT_TRUE(parser.ParseBuffer("doc", doc.size(), doc.data()));
    EXPECT_EQ(Dump(parser.GetRoot()), "XtPanel{Content=XtList}");
}
