#include "ObjectModel/Text/TextElement.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Events/EventManager.h"
#include "ObjectModel/Events/RoutedEventArgs.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Xml/XmlElementParser.h"
#include "XmlTestTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using N::Element;
using N::Property;
using N::PropertyType;
using N::Ref;

namespace {

using XmlTest::Create;

// Appends a new element of the type to the parent's children and returns it.
Element* Add(Element* parent, const char* typeName, const char* text = nullptr)
{
    Ref<Element> child = Create(typeName);
    if (text) {
        Property value(text);
        child->SetValue("Text", &value);
    }
    parent->GetChildren(true)->Add(child.get());
    return child.get();
}

std::string Text(const Element* element) { return TextElement::GetText(element).c_str(); }

std::string TagOf(const Element* element) { return Property::ToString(element->GetValue("Tag")).c_str(); }

} // namespace

TEST(TextElement, ClassesAreRegisteredWithTheirBases)
{
    const struct {
        const char* name;
        const char* base;
    } cases[] = {
        { "FrameworkContentElement", "ContentElement" }, { "TextElement", "FrameworkContentElement" },
        { "Inline", "TextElement" }, { "Block", "TextElement" }, { "Run", "Inline" }, { "Span", "Inline" },
        { "Bold", "Span" }, { "Italic", "Span" }, { "Underline", "Span" }, { "Hyperlink", "Span" },
        { "LineBreak", "Inline" }, { "InlineUIContainer", "Inline" }, { "Paragraph", "Block" },
        { "Section", "Block" }, { "List", "Block" }, { "ListItem", "Block" }, { "ImageElement", "Block" },
    };
    for (const auto& c : cases) {
        Ref<Element> made = Create(c.name);
        ASSERT_TRUE(made) << c.name;
        EXPECT_EQ(made->GetTypeName(), c.name);
        EXPECT_EQ(PropertyType::GetName(made->GetType()->GetBase()), c.base) << c.name;
        EXPECT_NE(dynamic_cast<FrameworkContentElement*>(made.get()), nullptr) << c.name;
        // Every content type lets a style lookup climb to FrameworkContentElement.
        EXPECT_TRUE(PropertyType::HasFlags(made->GetType(), PropertyType::kStyleFromBase)) << c.name;
    }
    EXPECT_NE(dynamic_cast<N::List*>(Create("List").get()), nullptr);
    EXPECT_NE(PropertyType::FindType("ContentElement"), nullptr);
    EXPECT_EQ(PropertyType::CreateByName("ContentElement"), nullptr);
    EXPECT_NE(PropertyType::FindType("BaselineAlignment"), nullptr);
    Ref<Property> superscript(GetBaselineAlignmentType()->Convert(new Property("Superscript")));
    EXPECT_EQ(Property::ToInt(superscript.get()), 4);
}

TEST(TextElement, DeclaredDefaultsAndStyleValues)
{
    Ref<Element> bold = Create("Bold");
    EXPECT_EQ(bold->GetPropertyCount(), 0u);
    EXPECT_EQ(bold->GetValue("FontWeight"), GetFontWeightType()->Find("Bold"));
    EXPECT_EQ(TagOf(bold.get()), "b");
    Property tag("strong");
    bold->SetValue("Tag", &tag);
    EXPECT_EQ(TagOf(bold.get()), "strong");

    const struct {
        const char* type;
        const char* tag;
    } tags[] = {
        { "Span", "span" }, { "Italic", "i" }, { "Underline", "u" }, { "Hyperlink", "a" }, { "LineBreak", "br" },
        { "Paragraph", "p" }, { "Section", "div" }, { "List", "ul" }, { "ListItem", "li" }, { "ImageElement", "img" },
        { "Run", "" }, { "TextElement", "" },
    };
    for (const auto& c : tags)
        EXPECT_EQ(TagOf(Create(c.type).get()), c.tag) << c.type;
    EXPECT_EQ(Create("Italic")->GetValue("FontStyle"), GetFontStyleType()->Find("Italic"));
    EXPECT_EQ(Property::ToInt(Create("Underline")->GetValue("TextDecorations")), 8);
    EXPECT_EQ(Property::ToString(Create("Paragraph")->GetValue("DefaultProperty")), "Children");
    EXPECT_NE(Create("Section")->GetChildren(false), nullptr);
    EXPECT_EQ(Create("Span")->GetChildren(false), nullptr);

    // A style setter wins over the declared default, through the style hook.
    static Property heavy(900);
    N::FrameworkHooks saved = N::GetFrameworkHooks();
    N::GetFrameworkHooks().FindSetterValue = [](Property*, const UString& name) -> Property* {
        return name == "FontWeight" ? &heavy : nullptr;
    };
    Ref<Element> styled = Create("Bold");
    auto* content = dynamic_cast<FrameworkContentElement*>(styled.get());
    EXPECT_EQ(content->GetStyleValue("FontWeight"), nullptr);
    Ref<Element> style(new Element("Style"));
    content->SetStyle(style.get());
    EXPECT_EQ(style->GetCount(), 2u);
    EXPECT_EQ(styled->GetValue("FontWeight"), &heavy);
    EXPECT_EQ(TagOf(styled.get()), "b");

    // A property copy shares the style.
    Ref<Element> copy = Create("Bold");
    FrameworkContentElement::CopyProperties(copy.get(), styled.get(), true);
    EXPECT_EQ(dynamic_cast<FrameworkContentElement*>(copy.get())->GetStyle(), style.get());
    N::GetFrameworkHooks() = saved;
    content->SetStyle(nullptr);
    copy.Reset();
    EXPECT_EQ(style->GetCount(), 1u);
}

TEST(TextElement, PlainText)
{
    // Paragraph with 'ab', a line break and 'cd'.
    Ref<Element> mixed = Create("Paragraph");
    Add(mixed.get(), "Run", "ab");
    Add(mixed.get(), "LineBreak");
    Add(mixed.get(), "Run", "cd");
    EXPECT_EQ(Text(mixed.get()), "ab cd");
    EXPECT_EQ(TextElement::GetTextLength(mixed.get()), 5u);
    // The text form of a text element is its plain text.
    EXPECT_EQ(Property::ToString(mixed.get()), "ab cd");

    Ref<Element> nested = Create("Paragraph");
    Element* span = Add(nested.get(), "Span");
    Add(span, "Run", "x");
    EXPECT_EQ(Text(nested.get()), "x");

    EXPECT_EQ(Text(Create("Paragraph").get()), "");
    Ref<Element> onlyBreak = Create("Paragraph");
    Add(onlyBreak.get(), "LineBreak");
    EXPECT_EQ(Text(onlyBreak.get()), "");

    // Something that is no text element stands for one blank, alone or among others.
    Ref<Element> foreign = Create("Paragraph");
    foreign->GetChildren(true)->Add(Ref<Element>(new Element("img")).get());
    EXPECT_EQ(Text(foreign.get()), " ");
    Add(foreign.get(), "Run", "z");
    EXPECT_EQ(Text(foreign.get()), " z");

    // Blocks join without a separator; spans recurse.
    Ref<Element> section = Create("Section");
    Element* first = Add(section.get(), "Paragraph");
    Add(first, "Run", "one");
    Element* second = Add(section.get(), "Paragraph");
    Add(second, "Run", "two ");
    Element* bold = Add(second, "Bold");
    Add(bold, "Run", "three");
    Add(bold, "Run", "!");
    EXPECT_EQ(Text(section.get()), "onetwo three!");

    ::Run run(UString("n\xC3\xA9"));
    EXPECT_EQ(run.GetText(), "n\xC3\xA9");
    EXPECT_EQ(TextElement::GetTextLength(&run), 2u);
    EXPECT_EQ(Text(nullptr), "");
}

TEST(TextElement, LogicalParents)
{
    Ref<Element> paragraph = Create("Paragraph");
    auto* container = dynamic_cast<FrameworkContentElement*>(paragraph.get());

    // A value that is no content element is released and not added.
    Element* plain = new Element("x");
    plain->AddRef();
    container->AddChild(plain);
    EXPECT_EQ(plain->GetCount(), 1u);
    EXPECT_EQ(paragraph->GetChildren()->GetCount(), 0u);
    plain->Release();

    auto* span = new Span();
    container->AddChild(span);
    EXPECT_EQ(span->GetCount(), 1u);
    EXPECT_EQ(span->GetParent(), container);
    auto* run = new ::Run(UString("r"));
    span->GetChildren(true)->Add(run);
    run->Release();
    EXPECT_EQ(run->GetParent(), nullptr);

    FrameworkContentElement::UpdateChildParents(paragraph.get());
    EXPECT_EQ(span->GetParent(), container);
    EXPECT_EQ(run->GetParent(), span);

    // Only content elements are kept as parents.
    run->SetParent(paragraph->GetChildren());
    EXPECT_EQ(run->GetParent(), nullptr);
    // The XML reader reaches the same operation through its hook.
    ASSERT_NE(GetTextElementHooks().SetParent, nullptr);
    GetTextElementHooks().SetParent(run, span);
    EXPECT_EQ(run->GetParent(), span);

    // A child that outlives its container loses the link.
    Ref<Element> kept = Ref<Element>::Share(span);
    paragraph.Reset();
    EXPECT_EQ(span->GetParent(), nullptr);
    EXPECT_EQ(run->GetParent(), span);
}

TEST(TextElement, TagMapping)
{
    const struct {
        const char* tag;
        const char* type; // null: nothing is created
    } cases[] = {
        { "p", "Paragraph" }, { "h3", "Paragraph" }, { "title", "Paragraph" }, { "strong", "Bold" }, { "b", "Bold" },
        { "em", "Italic" }, { "u", "Underline" }, { "a", "Hyperlink" }, { "sup", "Span" }, { "br", "LineBreak" },
        { "wbr", "LineBreak" }, { "ol", "List" }, { "dt", "ListItem" }, { "hr", "Block" }, { "img", "ImageElement" },
        { "nav", "Section" }, { "path", "TextElement" }, { "foreignObject", "TextElement" }, { "table", nullptr },
        { "td", nullptr }, { "button", nullptr }, { "math", nullptr }, { "mfrac", nullptr }, { "xor", nullptr },
        { "P", nullptr }, { "", nullptr }, { "w", nullptr }, { "svg", nullptr },
    };
    for (const auto& c : cases) {
        Ref<Element> made(TextElement::TypeForTag(c.tag));
        if (!c.type) {
            EXPECT_FALSE(made) << c.tag;
            continue;
        }
        ASSERT_TRUE(made) << c.tag;
        EXPECT_EQ(made->GetTypeName(), c.type) << c.tag;
        EXPECT_EQ(made->GetLocalValue("Tag"), nullptr) << c.tag;
    }
}

namespace {

// A content element whose class handler of "Loaded" records the order of the elements reached.
class LoadedRecorder : public FrameworkContentElement {
public:
    LoadedRecorder();
    void OnLoaded(Element* sender, RoutedEventArgs* args)
    {
        reached.push_back(this);
        senders.push_back(sender);
        if (handles)
            args->SetHandled(true);
    }
    bool handles = false;
    static std::vector<const Element*> reached, senders;
};

std::vector<const Element*> LoadedRecorder::reached, LoadedRecorder::senders;

class LoadedRecorderType : public N::ElementTypeImpl {
public:
    LoadedRecorderType() : ElementTypeImpl(UString("TextElementTestLoadedRecorder"), GetFrameworkContentElementType()) { }
};

PropertyType* GetLoadedRecorderType()
{
    static PropertyType* type = [] {
        auto* made = new LoadedRecorderType;
        EventManager::RegisterClassHandler(
            made, &FrameworkContentElement::LoadedEvent, ToRoutedEventHandler(&LoadedRecorder::OnLoaded));
        return made;
    }();
    return type;
}

LoadedRecorder::LoadedRecorder() : FrameworkContentElement(GetLoadedRecorderType()) { }

} // namespace

TEST(FrameworkContentElement, LoadedTunnelsFromTheOutermostLogicalParentToTheSource)
{
    const RoutedEvent* loaded = EventManager::FindRoutedEvent(UString("Loaded"));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(N::IsSameObject(loaded->GetStrategy(), RoutingStrategy::Tunnel()));
    EXPECT_EQ(loaded->GetOwnerType(), GetFrameworkContentElementType());

    Ref<LoadedRecorder> outer(new LoadedRecorder);
    Ref<Paragraph> middle(new Paragraph); // no handler of its own: passed through
    auto* inner = new LoadedRecorder;
    middle->SetParent(outer.get());
    middle->AddChild(inner);
    LoadedRecorder::reached.clear();
    LoadedRecorder::senders.clear();
    EXPECT_FALSE(inner->RaiseEvent(new RoutedEventArgs(&FrameworkContentElement::LoadedEvent)));
    const std::vector<const Element*> order { outer.get(), inner };
    EXPECT_EQ(LoadedRecorder::reached, order);
    const std::vector<const Element*> senders { inner, inner };
    EXPECT_EQ(LoadedRecorder::senders, senders);

    // A handler's handled mark is the result; a raising without an event reaches nobody.
    inner->handles = true;
    LoadedRecorder::reached.clear();
    EXPECT_TRUE(inner->RaiseEvent(new RoutedEventArgs(&FrameworkContentElement::LoadedEvent)));
    EXPECT_FALSE(inner->RaiseEvent(new RoutedEventArgs(nullptr)));
    EXPECT_FALSE(inner->RaiseEvent(nullptr));
    EXPECT_EQ(LoadedRecorder::reached.size(), 2u);
}
