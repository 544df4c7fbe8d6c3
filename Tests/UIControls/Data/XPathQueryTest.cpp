#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "UI/Controls/Data/XPathQuery.h"

#include <gtest/gtest.h>

#include <string>

using N::Property;
using N::Ref;

namespace {

void SetText(N::Element* element, const char* name, const char* text)
{
    const Property value(text);
    element->SetValue(UString(name), &value);
}

N::Element* AddChild(N::Element* parent, const char* tag)
{
    Ref<N::Element> child(new N::Element(UString(tag)));
    parent->GetChildren(true)->Add(child.get());
    return child.get();
}

// Library > Book (Title="First"), Book > Title > text "Second", Book, Magazine.
struct Library {
    Ref<N::Element> root { new N::Element(UString("Library")) };
    N::Element* books[3];
    N::Element* magazine;
    Library()
    {
        books[0] = AddChild(root.get(), "Book");
        SetText(books[0], "Title", "First");
        books[1] = AddChild(root.get(), "Book");
        N::Element* title = AddChild(books[1], "Title");
        N::Element* text = AddChild(title, "Run");
        SetText(text, "Text", "Second");
        books[2] = AddChild(root.get(), "Book");
        magazine = AddChild(root.get(), "Magazine");
    }
};

// The items of a collection result, as their positions among the library's children.
std::string Items(const Library& library, const Property* result)
{
    auto* found = dynamic_cast<const N::Collection*>(result);
    if (!found)
        return result ? "value:" + std::string(Property::ToString(result).c_str()) : "null";
    std::string out;
    N::Collection* children = library.root->GetChildren();
    for (size_t i = 0; i < found->GetCount(); ++i)
        out += (out.empty() ? "" : ",") + std::to_string(children->IndexOf(found->Item(i)));
    return out;
}

} // namespace

TEST(XPathQuery, StepsAlternativesAndAttributes)
{
    Library library;
    Ref<N::Collection> document(new N::Collection);
    document->Add(library.root.get());
    const struct {
        const char* query;
        bool fromDocument; // else from the Library element itself
        const char* expected;
    } cases[] = {
        { "Library/Book", true, "0,1,2" },
        { "/Library/Book", true, "0,1,2" },
        { "Library/Book", false, "0,1,2" },
        { "Library/Missing/Book", true, "0,1,2" },
        { "Library/Book|Magazine", false, "0,1,2,3" },
        { "Library/Magazine|Book", true, "0,1,2,3" },
        { "Library/Magazine|Newspaper", true, "3" },
        { "Library/Book/@Title", true, "value:First" },
        { "Library/Nothing", true, "null" },
        { "", true, "null" },
        { "Element", false, "null" },
    };
    for (const auto& c : cases) {
        Ref<Property> result(XPathQuery(UString(c.query), c.fromDocument ? document.get() : library.root.get()));
        EXPECT_EQ(Items(library, result.get()), c.expected) << c.query;
    }
    // Alternatives that cover every child give the element's own collection.
    Ref<Property> all(XPathQuery(UString("Library/Book|Magazine"), document.get()));
    EXPECT_EQ(all.get(), library.root->GetChildren());
}

TEST(XPathQuery, AttributeStepsReadTheChildsTextWhenTheAttributeIsMissing)
{
    Library library;
    // From the second book: no "Title" value, but a Title child whose first child holds text.
    Ref<Property> title(XPathQuery(UString("@Title"), library.books[1]));
    EXPECT_EQ(std::string(Property::ToString(title.get()).c_str()), "Second");
    // A matching child without children gives the collection of the matches.
    Ref<Property> bare(XPathQuery(UString("Library/@Magazine"), library.root.get()));
    EXPECT_EQ(Items(library, bare.get()), "3");
}

TEST(XPathQuery, ElementsWithoutTagMatchTheirTypeName)
{
    Ref<N::Element> root(new N::Element(UString("Root")));
    Ref<TextElement> text(new TextElement);
    root->GetChildren(true)->Add(text.get());
    Ref<Property> result(XPathQuery(UString("TextElement"), root.get()));
    auto* found = dynamic_cast<N::Collection*>(result.get());
    ASSERT_TRUE(found);
    ASSERT_EQ(found->GetCount(), 1u);
    EXPECT_EQ(found->Item(0), text.get());
}
