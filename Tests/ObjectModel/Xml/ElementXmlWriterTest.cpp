/*
 * Checks the exact XML text that ElementXmlWriter produces for element trees, and that
 * XmlElementParser turns such text back into the expected tree. Small helpers build a tree child
 * by child, Write collects its XML from a memory stream, and ReadBack parses a string and returns
 * a dump of the result. Layout is checked against literal text, because indentation and line ends
 * are part of the expectation, while value fidelity is checked by comparing dumps. Each test
 * builds its own trees.
 */
#include "ObjectModel/Xml/ElementXmlWriter.h"
#include "ObjectModel/Xml/XmlElementParser.h"
#include "XmlTestTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <wx/mstream.h>
#include <wx/sstream.h>

using N::Property;
using N::Ref;
using XmlTest::Create;
using XmlTest::Dump;
using XmlTest::Set;

namespace {

class ElementXmlWriterTest : public ::testing::Test {
protected:
    static std::string Write(N::Element* element, bool allAttributes = true, ElementXmlWriterHook* hook = nullptr)
    {
        wxMemoryOutputStream stream;
        ElementXmlWriter writer(stream, 0, hook, allAttributes);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns a string.
        EXPECT_TRUE(writer.Write(element));
        std::string text(size_t(stream.GetLength()), '\0');
        stream.CopyTo(text.data(), text.size());
        // The writer's own count must agree with what reached the stream, in bytes and not
        // characters, so non-ASCII text is counted by its encoded length.
        EXPECT_EQ(writer.GetBytesWritten(), text.size());
        return text;
    }

    // A parse failure is returned as text instead of asserted, so the caller's comparison fails
    // and shows the parser's message beside the expected dump.
    static std::string ReadBack(const std::string& text)
    {
        XmlElementParser parser(false, false);
        wxMemoryInputStream stream(text.data(), text.size());
        if (!parser.ParseStream(stream))
            return "error: " + std::string(parser.GetErrorText().utf8_str());
        return Dump(parser.GetRoot());
    }

    // The child is added before its content is filled in. Callers may drop the returned reference,
    // since the parent's "Children" collection then keeps the child.
    static Ref<N::Element> Child(N::Element* parent, const char* type)
    {
        Ref<N::Element> child = Create(type);
        parent->GetChildren(true)->Add(child.get());
        return child;
    }

    static Ref<N::Element> Run(N::Element* parent, const char* text)
    {
        Ref<N::Element> run = Child(parent, "Run");
        Set(run.get(), "Text", Property(text));
        return run;
    }
};

} // namespace

TEST_F(ElementXmlWriterTest, PresetShape)
{
    // Items added to the chain itself and elements in the "Children" of an ordinary element are
    // nested in the same way, two blanks per level.
    Ref<N::Element> chain = Create("XtChain");
    auto* items = dynamic_cast<N::Collection*>(chain.get());
    ASSERT_NE(items, nullptr);
    Ref<N::Element> first = Create("XtEffect");
    Set(first.get(), "Gain", Property(-3.5));
    items->Add(first.get());
    Ref<N::Element> second = Create("XtEffect");
    Ref<N::Element> band = Create("XtEffect");
    Set(band.get(), "Order", Property(2));
    second->GetChildren(true)->Add(band.get());
    items->Add(second.get());
    // A null item is written as a Null element without a line end after it, which is why the
    // chain's end tag follows on the same line below.
    items->Add(nullptr);

    EXPECT_EQ(Write(chain.get()),
        "<XtChain>\n"
        "  <XtEffect Gain=\"-3.5\" />\n"
        "  <XtEffect>\n"
        "    <XtEffect Order=\"2\" />\n"
        "  </XtEffect>\n"
        "  <Null /></XtChain>\n");
}

TEST_F(ElementXmlWriterTest, WritesElementsAsTheFormSays)
{
    Ref<N::Element> plain = Create("XtEffect");
    EXPECT_EQ(Write(plain.get()), "<XtEffect />\n");

    // "Tag" names the element and "id" comes first; neither is an ordinary attribute.
    Set(plain.get(), "Tag", Property("Band"));
    Set(plain.get(), "id", Property("b1"));
    Set(plain.get(), "zeta", Property("z"));
    // A property with an empty name has no valid attribute form, and the expected text shows it
    // left out.
    Set(plain.get(), "", Property("nameless"));
    EXPECT_EQ(Write(plain.get()), "<Band id=\"b1\" zeta=\"z\" />\n");

    // Only "alt" is written when empty.
    Ref<N::Element> image = Create("XtEffect");
    Set(image.get(), "alt", Property(""));
    Set(image.get(), "title", Property(""));
    EXPECT_EQ(Write(image.get()), "<XtEffect alt=\"\" />\n");

    // Without the all-attributes flag, names with an upper-case first letter are left out.
    Ref<N::Element> sized = Create("XtEffect");
    Set(sized.get(), "Width", Property(5));
    Set(sized.get(), "width", Property(7));
    EXPECT_EQ(Write(sized.get(), false), "<XtEffect width=\"7\" />\n");
    // Both names survive because attribute names are case-sensitive. The numbers come back as the
    // strings '5' and '7', so this compares with a literal dump and not with that of the source
    // tree.
    EXPECT_EQ(ReadBack(Write(sized.get(), true)), "XtEffect{Width='5' width='7'}");

    // A CDATA text holding the section's end marker stays one text.
    Ref<N::Element> data = Create("XtEffect");
    // The marker is split over two sections: the first holds "a]]" and the second ">b", so neither
    // contains "]]>" and joining them gives "a]]>b". It is read back under "Content", not under
    // the "cdata" name it was set with.
    Set(data.get(), "cdata", Property("a]]>b"));
    std::string written = Write(data.get());
    EXPECT_EQ(written, "<XtEffect>\n  <![CDATA[a]]]]><![CDATA[>b]]>\n</XtEffect>\n");
    EXPECT_EQ(ReadBack(written), "XtEffect{Content='a]]>b'}");

    // The fixture's Write expects success, so the null case drives a writer directly. A refused
    // element must leave the stream empty and the writer in a failed state.
    wxMemoryOutputStream stream;
    ElementXmlWriter writer(stream);
    EXPECT_FALSE(writer.Write(nullptr));
    EXPECT_FALSE(writer.IsOk());
    EXPECT_EQ(stream.GetLength(), 0);
}

TEST_F(ElementXmlWriterTest, FlowText)
{
    // The flow-text classes are written under their HTML tags. Runs are their escaped text,
    // inline between the parent's tags.
    Ref<N::Element> paragraph = Create("Paragraph");
    Run(paragraph.get(), "a<b");
    EXPECT_EQ(Write(paragraph.get()), "<p>a&lt;b</p>\n");

    // Inline children are written without indentation or line ends.
    Ref<N::Element> mixed = Create("Paragraph");
    Run(mixed.get(), "x ");
    Ref<N::Element> bold = Child(mixed.get(), "Bold");
    Run(bold.get(), "bold");
    // The link has no children, so it closes itself, and the ampersand in its address is escaped.
    Set(Child(mixed.get(), "Hyperlink").get(), "href", Property("a?b=1&c=2"));
    Child(mixed.get(), "LineBreak");
    EXPECT_EQ(Write(mixed.get()), "<p>x <b>bold</b><a href=\"a?b=1&amp;c=2\" /><br /></p>\n");

    // A span in block position starts without indentation; its content follows the same rule.
    Ref<N::Element> section = Create("Section");
    Child(section.get(), "Paragraph");
    Ref<N::Element> span = Child(section.get(), "Span");
    Run(span.get(), "s");
    EXPECT_EQ(Write(section.get()), "<div>\n  <p />\n<span>s</span>\n</div>\n");

    // A single line break, or any block child, makes the content a block.
    Ref<N::Element> broken = Create("Paragraph");
    // The same line break stayed inline in the mixed paragraph above, where it stood beside text.
    Child(broken.get(), "LineBreak");
    EXPECT_EQ(Write(broken.get()), "<p>\n  <br />\n</p>\n");

    // White-space text alone counts as empty; an empty Section keeps its end tag.
    Ref<N::Element> blank = Create("Paragraph");
    Run(blank.get(), "  ");
    EXPECT_EQ(Write(blank.get()), "<p />\n");
    Ref<N::Element> empty = Create("Section");
    EXPECT_EQ(Write(empty.get()), "<div></div>\n");
    // The same section is used again: with a child it changes from the one-line form to an
    // indented block.
    Child(empty.get(), "Paragraph");
    EXPECT_EQ(Write(empty.get()), "<div>\n  <p />\n</div>\n");
}

TEST_F(ElementXmlWriterTest, HookRenamesSkipsAndTakesAttributes)
{
    struct Hook : ElementXmlWriterHook {
        // An empty tag makes the writer skip the element. Order 9 marks the one to skip here; the
        // other elements have no "Order" and pass.
        UString GetTag(N::Element* element, const UString& tag) override
        {
            if (Property::ToInt(element->GetValue("Order")) == 9)
                return UString();
            return tag == "XtEffect" ? UString("fx") : tag;
        }
        // Returning false leaves the attribute to the writer. Returning true means the hook has
        // dealt with it, so it must append everything itself, including the leading blank: 2.0
        // arrives as "2" and becomes " g='2'".
        bool WriteAttribute(N::Element*, const UString&, std::string& text, std::string&, const UString& name,
            const UString& value) override
        {
            if (name != "Gain")
                return false;
            text += " g='";
            text += value.c_str();
            text += "'";
            return true;
        }
    } hook;
    Ref<N::Element> chain = Create("XtChain");
    auto* items = dynamic_cast<N::Collection*>(chain.get());
    Ref<N::Element> kept = Create("XtEffect");
    Set(kept.get(), "Gain", Property(2.0));
    Ref<N::Element> skipped = Create("XtEffect");
    Set(skipped.get(), "Order", Property(9));
    items->Add(kept.get());
    items->Add(skipped.get());
    EXPECT_EQ(Write(chain.get(), true, &hook), "<XtChain>\n  <fx g='2' />\n</XtChain>\n");
}

// Whatever a text holds, the written file reads back to the same tree.
TEST_F(ElementXmlWriterTest, RoundTripsTrickyValues)
{
    // Texts that already look escaped must come back literally, so their ampersand has to be
    // escaped again. Tabs and line ends are included because XML parsing normalizes raw ones,
    // turning them into blanks in attributes and CR LF into LF.
    const char* values[] = {
        "plain", "a \"quoted\" name", "Tom & Jerry", "a<b>c", "it's", "]]>", "&amp; literally",
        "&#10; literally", "  blanks around  ", "tab\there", "line\nfeed", "cr\r\nlf", "é and € and 🎙",
        "<Chain Name=\"x\"/>", "=\"'<&>",
    };
    for (const char* value : values) {
        Ref<N::Element> chain = Create("XtChain");
        Set(chain.get(), "Title", Property(value));
        Set(chain.get(), "id", Property(value));
        auto* items = dynamic_cast<N::Collection*>(chain.get());
        Ref<N::Element> effect = Create("XtEffect");
        Set(effect.get(), "Name", Property(value));
        Set(effect.get(), "href", Property(value));
        Set(effect.get(), "style", Property(value));
        // The dump tells a number or Boolean from a string, so these must come back with their
        // types and not just the same text.
        Set(effect.get(), "Gain", Property(-12.25));
        Set(effect.get(), "Order", Property(4));
        Set(effect.get(), "Bypass", *N::GetTrue());
        items->Add(effect.get());
        // A text element under a tag of its own reads back as what it was.
        Ref<N::Element> paragraph = Create("TextElement");
        Set(paragraph.get(), "Tag", Property("Para"));
        Set(paragraph.get(), "xml:space", Property("preserve")); // keeps the run's blanks
        Run(paragraph.get(), value);
        items->Add(paragraph.get());

        std::string written = Write(chain.get());
        std::string expected = Dump(chain.get());
        // "xml:space" is consumed by the reader, not stored.
        const std::string space = " xml:space='preserve'";
        size_t mark = expected.find(space);
        // Without this check a missing attribute would pass npos to erase, which throws.
        ASSERT_NE(mark, std::string::npos) << expected;
        expected.erase(mark, space.size());
        EXPECT_EQ(ReadBack(written), expected) << value << "\n" << written;
    }
}

TEST_F(ElementXmlWriterTest, ControlCharactersThatXmlCannotHoldAreDropped)
{
    Ref<N::Element> effect = Create("XtEffect");
    // The literal is split because a hex escape takes in all hex digits that follow, so "\x01b"
    // would be one character and the "b" would be lost.
    Set(effect.get(), "Name", Property("a\x01" "b\x1f"));
    EXPECT_EQ(ReadBack(Write(effect.get())), "XtEffect{Name='ab'}");
}
