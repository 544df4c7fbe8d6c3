// Imported HTML, SVG and MathML through the element XML reader, in a program that links the
// libraries whose classes the tag tables name (the transcript's word, the SVG root, the link's
// brush).
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Color.h"

#include <gtest/gtest.h>

#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <cstring>
#include <string>

using N::Element;
using N::Property;
using N::Ref;

namespace {

// Gives an empty Ref when the markup is not well-formed XML, so callers assert the root before
// using it. The markup needs a single outer element.
Ref<Element> Read(const char* markup)
{
    wxMemoryInputStream stream(markup, std::strlen(markup));
    wxXmlDocument document;
    if (!document.Load(stream))
        return {};
    // TakeAs receives the element that the reader returns, and the Ref then owns the tree. The
    // parsed document is local and gone once this returns.
    return Ref<Element>(N::TakeAs<Element>(Element::FromXmlNode(document.GetRoot(), nullptr, false)));
}

} // namespace

TEST(TextElementXml, TagsBecomeFlowTextClasses)
{
    Ref<Element> root = Read("<html><strong>s</strong><b>b</b><P>up</P><h3>head</h3><title>t</title>"
                             "<td>cell</td><mfrac/><w>word</w><svg/><circle/><a href='x'>link</a><p>para</p>"
                             "</html>");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetTypeName(), "Section");
    EXPECT_EQ(Property::ToString(root->GetLocalValue("Tag")), "html");

    // One entry per child, in the order of the markup. Matching is by exact case: "p" becomes a
    // Paragraph, while "P" falls back to a TextElement that stores its tag. Both "strong" and "b"
    // become Bold, but only "strong" has to be stored.
    const struct {
        const char* type;
        const char* tag; // null: "Tag" is the class's own, not stored
    } children[] = {
        { "Bold", "strong" }, { "Bold", nullptr }, { "TextElement", "P" }, { "Paragraph", "h3" },
        { "Paragraph", "title" }, { "TextElement", "td" }, { "TextElement", "mfrac" }, { "Word", nullptr },
        { "svg", nullptr }, { "TextElement", "circle" }, { "Hyperlink", nullptr }, { "Paragraph", nullptr },
    };
    N::Collection* items = root->GetChildren();
    ASSERT_TRUE(items);
    // Checked before the loop, because the loop indexes both lists together.
    ASSERT_EQ(items->GetCount(), std::size(children));
    for (size_t i = 0; i < std::size(children); ++i) {
        auto* child = dynamic_cast<Element*>(items->Item(i));
        ASSERT_TRUE(child) << i;
        EXPECT_EQ(child->GetTypeName(), children[i].type) << i;
        // Reads only what is stored on the element, so a tag implied by the class shows as null.
        Property* stored = child->GetLocalValue("Tag");
        if (children[i].tag)
            EXPECT_EQ(Property::ToString(stored), children[i].tag) << i;
        else
            EXPECT_EQ(stored, nullptr) << i << " " << Property::ToString(stored).c_str();
    }
    EXPECT_TRUE(N::PropertyType::IsKindOfName(items->Item(7)->GetType(), "Span")); // the word
    EXPECT_EQ(std::string(TextElement::GetText(static_cast<Element*>(items->Item(7))).c_str()), "word");
}

TEST(TextElementXml, LinksShareTheirDefaultForeground)
{
    Ref<Element> root = Read("<div><a>one</a><a>two</a></div>");
    ASSERT_TRUE(root);
    auto* first = static_cast<Element*>(root->GetChildren()->Item(0));
    auto* second = static_cast<Element*>(root->GetChildren()->Item(1));
    // The links carry no colour of their own, so GetValue has to answer with the default of the
    // class.
    auto* brush = dynamic_cast<SolidColorBrush*>(first->GetValue("Foreground"));
    ASSERT_TRUE(brush);
    EXPECT_EQ(first->GetLocalValue("Foreground"), nullptr);
    // Compares addresses: a change made to this brush would therefore show in both links.
    EXPECT_EQ(second->GetValue("Foreground"), brush); // one brush for every link
    const Color* color = brush->GetColor();
    ASSERT_TRUE(color);
    // The components 85, 136, 255 are hexadecimal 55, 88, FF, and the alpha of 255 makes the
    // colour opaque.
    EXPECT_EQ(color->GetRed(), 85);
    EXPECT_EQ(color->GetGreen(), 136);
    EXPECT_EQ(color->GetBlue(), 255);
    EXPECT_EQ(color->GetAlpha(), 255);
    // A link made in code reads the same default.
    Ref<Hyperlink> link(new Hyperlink);
    EXPECT_EQ(link->GetValue("Foreground"), brush);
}
