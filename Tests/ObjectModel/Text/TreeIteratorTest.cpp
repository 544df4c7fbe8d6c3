#include "ObjectModel/Text/TreeIterator.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using N::Element;
using N::Property;
using N::Ref;

namespace {

template <class T> T* Add(FrameworkContentElement* parent, T* child)
{
    parent->AddChild(child);
    return child;
}

void SetTag(Element* element, const char* tag)
{
    Property value(tag);
    element->SetValue("Tag", &value);
}

std::vector<Property*> Leaves(Ref<TreeIterator> it)
{
    std::vector<Property*> leaves;
    while (Property* leaf = TreeIterator::Next(it))
        leaves.push_back(leaf);
    EXPECT_EQ(TreeIterator::Next(it), nullptr); // the end stays the end
    return leaves;
}

} // namespace

TEST(TreeIterator, NextWalksTheLeavesDepthFirst)
{
    Ref<Paragraph> paragraph(new Paragraph);
    ::Run* a = Add(paragraph.get(), new ::Run("a"));
    Span* span = Add(paragraph.get(), new Span);
    ::Run* b = Add(span, new ::Run("b"));
    Span* empty = Add(span, new Span); // no children: a leaf like any other
    Span* inner = Add(span, new Span);
    ::Run* c = Add(Add(inner, new Span), new ::Run("c"));
    LineBreak* lineBreak = Add(paragraph.get(), new LineBreak);

    EXPECT_EQ(Leaves(Ref<TreeIterator>(new TreeIterator(paragraph.get(), nullptr, nullptr))),
        (std::vector<Property*> { a, b, empty, c, lineBreak }));
    // Starting after a child, and over a given collection.
    EXPECT_EQ(Leaves(Ref<TreeIterator>(new TreeIterator(paragraph.get(), nullptr, a))),
        (std::vector<Property*> { b, empty, c, lineBreak }));
    EXPECT_EQ(Leaves(Ref<TreeIterator>(new TreeIterator(span->GetChildren(), nullptr))),
        (std::vector<Property*> { b, empty, c }));
    // An element without children, or none at all, has no leaves.
    Ref<::Run> lone(new ::Run("x"));
    EXPECT_TRUE(Leaves(Ref<TreeIterator>(new TreeIterator(lone.get(), nullptr, nullptr))).empty());
    EXPECT_TRUE(Leaves(Ref<TreeIterator>(new TreeIterator(static_cast<Element*>(nullptr), nullptr, nullptr))).empty());
    EXPECT_EQ(GetTreeIteratorType()->GetName(), "TreeIterator");
    EXPECT_EQ(N::PropertyType::CreateByName("TreeIterator"), nullptr);
}

TEST(TreeIterator, FindNextMatchesByValue)
{
    // div[p[b], span, h3[a[i]], br]
    Ref<Section> root(new Section);
    Paragraph* p = Add(root.get(), new Paragraph);
    Bold* bold = Add(p, new Bold);
    Span* span = Add(root.get(), new Span);
    Paragraph* h3 = Add(root.get(), new Paragraph);
    SetTag(h3, "h3");
    Hyperlink* link = Add(h3, new Hyperlink);
    Italic* italic = Add(link, new Italic);
    LineBreak* lineBreak = Add(root.get(), new LineBreak);
    ::Run* run = Add(italic, new ::Run("x")); // a run shows no "Tag"

    const struct {
        const char* name;
        const char* text;
        bool wildcard;
        std::vector<Property*> found;
    } cases[] = {
        // Plain text: the text form contains it ("p" is in "p" and "span").
        { "Tag", "p", false, { p, span } },
        { "Tag", "h", false, { h3 } },
        { "Tag", "*", false, {} },
        // Patterns; a failed pattern still matches by containment.
        { "Tag", "h?", true, { h3 } },
        { "Tag", "?", true, { p, bold, link, italic } },
        { "Tag", "*", true, { p, bold, span, h3, link, italic, lineBreak } },
        { "Tag", "a", true, { span, link } },
        // An empty text matches every item that shows the value at all.
        { "Tag", "", false, { p, bold, span, h3, link, italic, lineBreak } },
        { "Text", "", false, { run } },
        { "Missing", "", false, {} },
        // An empty name: the items of the top level, not looking inside.
        { "", "", false, { p, span, h3, lineBreak } },
    };
    for (const auto& c : cases) {
        TreeIterator it(root.get(), nullptr, nullptr);
        std::vector<Property*> found;
        while (Property* hit = it.FindNext(c.name, c.text, c.wildcard))
            found.push_back(hit);
        EXPECT_EQ(found, c.found) << c.name << " " << c.text << " " << c.wildcard;
        EXPECT_EQ(it.FindNext(c.name, c.text, c.wildcard), nullptr);
    }

    // Dropping an iterator in the middle of a search frees the levels below it (ASan's leak
    // check fails this otherwise).
    auto* it = new TreeIterator(root.get(), nullptr, nullptr);
    EXPECT_EQ(it->FindNext("Tag", "a", false), span);
    EXPECT_EQ(it->FindNext("Tag", "a", false), link);
    it->Release();
}
