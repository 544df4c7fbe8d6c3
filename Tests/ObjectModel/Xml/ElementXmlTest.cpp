#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Elements/MarkupExtension.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Elements/WeakReference.h"
#include "XmlTestTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

using N::Collection;
using N::Element;
using N::Property;
using N::PropertyType;
using N::Ref;

namespace {

// Element types of these tests, declared on first creation.
class ExType : public N::ElementTypeImpl {
public:
    using Declare = void (*)(PropertyType*);
    ExType(const char* name, Declare declare = nullptr, uint32_t flags = 0)
        : ElementTypeImpl(name, N::GetElementType())
        , m_declare(declare)
    {
        if (flags)
            SetFlags(flags);
    }
    Property* CreateInstance() const override
    {
        if (m_declare)
            std::exchange(m_declare, nullptr)(const_cast<ExType*>(this));
        return new Element(this);
    }
    // Elements written as text show their "Text".
    UString ToString(const Property* value) const override
    {
        if (GetStoredFlags() & kWrittenAsText)
            return UString("label:") + Property::ToString(Element::GetValue(dynamic_cast<const Element*>(value), "Text"));
        return ElementTypeImpl::ToString(value);
    }

private:
    mutable Declare m_declare;
};

class ExChainType : public N::CollectionTypeImpl {
public:
    ExChainType()
        : CollectionTypeImpl("ExChain", N::GetCollectionType())
    {
    }
    Property* CreateInstance() const override { return new Collection(this); }
};

// Provides an Int32 42.
class ExAnswer : public MarkupExtension {
public:
    explicit ExAnswer(const PropertyType* type)
        : MarkupExtension(type)
    {
    }
    Property* ProvideValue(Element*, const UString&) override { return &m_answer; }

private:
    Property m_answer { 42 };
};

class ExAnswerType : public N::ElementTypeImpl {
public:
    ExAnswerType()
        : ElementTypeImpl("ExAnswer", GetMarkupExtensionType())
    {
    }
    Property* CreateInstance() const override { return new ExAnswer(this); }
};

const PropertyType* ChainType()
{
    static PropertyType* type = new ExChainType();
    return type;
}

const PropertyType* TrackType()
{
    static PropertyType* type = new ExType("ExTrack", [](PropertyType* t) {
        Property gain(0.0);
        new N::PropertyDescriptor(t, "Gain", &gain);
        new N::PropertyDescriptor(t, "Mute", N::GetFalse());
        new N::PropertyDescriptor(t, "Effects", ChainType());
        new N::PropertyDescriptor(t, "Header", N::GetElementType());
    });
    return type;
}

const PropertyType* PanelType()
{
    static PropertyType* type = new ExType("ExPanel", [](PropertyType* t) {
        Property content("Content");
        new N::PropertyDescriptor(t, "DefaultProperty", &content);
        new N::PropertyDescriptor(t, "Content", N::GetElementType());
    });
    return type;
}

const PropertyType* LabelType()
{
    static PropertyType* type = new ExType("ExLabel", nullptr, PropertyType::kWrittenAsText);
    return type;
}

const PropertyType* AnswerType()
{
    static PropertyType* type = new ExAnswerType();
    return type;
}

const bool s_registered = (ChainType(), TrackType(), PanelType(), LabelType(), AnswerType(), true);

Ref<Element> Create(const PropertyType* type) { return Ref<Element>(dynamic_cast<Element*>(type->CreateInstance())); }

using XmlTest::Create;

template <class T> void Set(Element* element, const char* name, T value)
{
    Property property(value);
    element->SetValue(name, &property);
}

void Set(Element* element, const char* name, const Property* value) { element->SetValue(name, value); }

Element* AddChild(Element* parent, Ref<Element> child)
{
    parent->GetChildren(true)->Add(child.get());
    return child.get();
}

Element* AddRun(Element* parent, const char* text)
{
    return AddChild(parent, Ref<Element>(new ::Run(UString(text))));
}

std::string Str(const wxString& text) { return std::string(text.utf8_str()); }

// A node tree as text: tag(attributes){children}; 'text' for text nodes, [[text]] for CDATA.
std::string NodeText(const wxXmlNode* node)
{
    switch (node->GetType()) {
    case wxXML_TEXT_NODE:
        return "'" + Str(node->GetContent()) + "'";
    case wxXML_CDATA_SECTION_NODE:
        return "[[" + Str(node->GetContent()) + "]]";
    default:
        break;
    }
    std::string out = Str(node->GetName());
    if (const wxXmlAttribute* attribute = node->GetAttributes()) {
        out += "(";
        for (; attribute; attribute = attribute->GetNext())
            out += Str(attribute->GetName()) + "=" + Str(attribute->GetValue()) + (attribute->GetNext() ? " " : "");
        out += ")";
    }
    if (const wxXmlNode* child = node->GetChildren()) {
        out += "{";
        for (; child; child = child->GetNext())
            out += NodeText(child) + (child->GetNext() ? ", " : "");
        out += "}";
    }
    return out;
}

// Writes an element under a fresh root node and returns the element's node as text.
std::string Written(const Element* element)
{
    wxXmlNode root(wxXML_ELEMENT_NODE, "root");
    EXPECT_TRUE(Element::ToXmlNode(&root, element));
    return root.GetChildren() ? NodeText(root.GetChildren()) : std::string();
}

using XmlTest::Dump;

std::unique_ptr<wxXmlDocument> Parse(const std::string& text)
{
    auto document = std::make_unique<wxXmlDocument>();
    wxMemoryInputStream stream(text.data(), text.size());
    EXPECT_TRUE(document->Load(stream)) << text;
    return document;
}

// Reads a document's root in one mode and returns the tree as text.
std::string Read(const std::string& text, bool lenient)
{
    std::unique_ptr<wxXmlDocument> document = Parse(text);
    Ref<Property> read(Element::FromXmlNode(document->GetRoot(), nullptr, lenient));
    return Dump(read.get());
}

// The attribute names of a node.
std::vector<std::string> AttributeNames(const wxXmlNode* node)
{
    std::vector<std::string> names;
    for (const wxXmlAttribute* attribute = node->GetAttributes(); attribute; attribute = attribute->GetNext())
        names.push_back(Str(attribute->GetName()));
    return names;
}

} // namespace

TEST(ElementXml, TagsAndAttributesInTheirOrder)
{
    Ref<Element> plain(new Element(N::GetElementType()));
    EXPECT_EQ(Written(plain.get()), "Element");
    Set(plain.get(), "Tag", "Word");
    EXPECT_EQ(Written(plain.get()), "Word");

    // "Id" 0 comes first; an empty "Name" is not written; the rest follow the property map.
    Ref<Element> track = Create(TrackType());
    const char* names[] = { "Volume", "Pan", "Label", "Mute", "Region", "Colour", "Offset", "Length", "Gain", "UID",
        "Name", "Id", "Zeta", "Alpha" };
    for (const char* name : names)
        Set(track.get(), name, name);
    Set(track.get(), "Id", 0);
    Set(track.get(), "Name", "");
    Set(track.get(), "Gain", -1.5);
    Set(track.get(), "Empty", "");
    Ref<N::WeakReference> weak(N::WeakReference::GetWeakReference(track.get()));

    std::vector<std::string> expected = { "Id", "UID" };
    const auto* map = track->GetPropertyMap();
    for (auto it = map->begin(); it != map->end(); ++it) {
        std::string name = it->first.c_str();
        if (name != "Id" && name != "Name" && name != "UID" && name != "Empty" && name != "WeakRef")
            expected.push_back(name);
    }
    wxXmlNode root(wxXML_ELEMENT_NODE, "root");
    ASSERT_TRUE(Element::ToXmlNode(&root, track.get()));
    const wxXmlNode* node = root.GetChildren();
    EXPECT_EQ(Str(node->GetName()), "ExTrack");
    EXPECT_EQ(AttributeNames(node), expected);
    EXPECT_EQ(Str(node->GetAttribute("Id")), "0");
    EXPECT_EQ(Str(node->GetAttribute("Gain")), "-1.5");
    EXPECT_EQ(node->GetChildren(), nullptr);

    EXPECT_FALSE(Element::ToXmlNode(&root, nullptr));
    EXPECT_FALSE(Element::ToXmlNode(nullptr, track.get()));
}

TEST(ElementXml, ChildNodesInCollectionOrderThenMapOrder)
{
    // Two elements and a run in "Children", with CDATA: the items come first whatever the map
    // order, the CDATA after them.
    Ref<Element> box(new Element("Box"));
    Set(box.get(), "cdata", "raw <data>");
    Element* first = AddChild(box.get(), Ref<Element>(new Element("First")));
    AddRun(box.get(), "some text");
    AddChild(box.get(), Ref<Element>(new Element("Second")));
    box->GetChildren()->Add(nullptr);
    Set(first, "Level", 1);
    EXPECT_EQ(Written(box.get()), "Box{First(Level=1), 'some text', Second, [[raw <data>]]}");

    // "Child" is the child's own node; another element is a property node holding the value's
    // attributes and children; an element written as text is an attribute; a collection's own
    // items come before everything else.
    Ref<Element> chain = Create(ChainType());
    auto* items = dynamic_cast<Collection*>(chain.get());
    Ref<Element> child(new Element("Inner"));
    Set(child.get(), "Depth", 2);
    chain->SetValue("Child", child.get());
    Ref<Element> header(new Element("Ignored"));
    Set(header.get(), "Size", 3);
    AddRun(header.get(), "h");
    chain->SetValue("Header", header.get());
    Ref<Element> label = Create(LabelType());
    Set(label.get(), "Text", "hi");
    chain->SetValue("Label", label.get());
    items->Add(Ref<Element>(new Element("ItemA")).get());
    items->Add(Ref<Property>(new Property("plain value")).get());
    items->Add(Ref<Element>(new Element("ItemB")).get());

    const std::string written = Written(chain.get());
    EXPECT_EQ(written.rfind("ExChain(Label=label:hi){ItemA, ItemB, ", 0), 0u) << written;
    EXPECT_NE(written.find("Inner(Depth=2)"), std::string::npos) << written;
    EXPECT_NE(written.find("Header(Size=3){'h'}"), std::string::npos) << written;
    EXPECT_EQ(written.find("Ignored"), std::string::npos) << written;
}

TEST(ElementXml, PreviousSiblingPlacesTheNode)
{
    wxXmlNode root(wxXML_ELEMENT_NODE, "root");
    root.AddChild(new wxXmlNode(wxXML_ELEMENT_NODE, "existing"));
    Ref<Element> a(new Element("A"));
    Ref<Element> b(new Element("B"));
    Ref<Element> c(new Element("C"));
    wxXmlNode* previous = nullptr;
    Element::ToXmlNode(&root, a.get(), nullptr, &previous);
    EXPECT_EQ(Str(previous->GetName()), "A");
    Element::ToXmlNode(&root, b.get(), nullptr, &previous);
    Element::ToXmlNode(&root, c.get());
    EXPECT_EQ(NodeText(&root), "root{A, B, existing, C}");

    // Writing into a given node adds no node of its own.
    wxXmlNode target(wxXML_ELEMENT_NODE, "target");
    Set(a.get(), "x", 1);
    Element::ToXmlNode(nullptr, a.get(), &target);
    EXPECT_EQ(NodeText(&target), "target(x=1)");
}

TEST(ElementXml, StrictReading)
{
    const struct {
        const char* xml;
        const char* tree;
    } cases[] = {
        // Unknown tags become text elements tagged with their name; their text becomes runs,
        // cut at the first line feed.
        { "<foo a='1'>one\ntwo</foo>", "TextElement<foo>{Children=Collection[Run{Text='one'}] a='1'}" },
        { "<table><td>x</td></table>",
            "TextElement<table>{Children=Collection[TextElement<td>{Children=Collection[Run{Text='x'}]}]}" },
        { "<P/>", "TextElement<P>" },
        // Known HTML tags keep their class's tag, or store their own.
        { "<p>x</p>", "Paragraph{Children=Collection[Run{Text='x'}]}" },
        { "<h3/>", "Paragraph<h3>{Children=Collection[]}" },
        { "<strong/>", "Bold<strong>" },
        { "<b/>", "Bold" },
        { "<title/>", "Paragraph<title>{Children=Collection[]}" },
        // Registered classes by name, attributes converted to the declared types.
        { "<ExTrack Gain='2.5' Mute='true' Other='x'/>", "ExTrack{Gain=Double(2.5) Mute=Boolean(True) Other='x'}" },
        // Owner.Property tags name the property when it has four bytes or more.
        { "<ExTrack><ExTrack.Header/><ExTrack.abc/></ExTrack>",
            "ExTrack{Children=Collection[TextElement<ExTrack.abc>] Header=TextElement<Header>}" },
        // A child collection is stored under its name; "Child" under "Child"; a declared
        // default property takes the children.
        // A value the declared type refuses is dropped ("Effects" is declared as a chain).
        { "<ExTrack><Effects/><ExChain><ExTrack/></ExChain><Child a='1'/></ExTrack>",
            "ExTrack{Child=TextElement<Child>{a='1'} ExChain=ExChain[ExTrack]}" },
        { "<ExPanel><ExTrack/></ExPanel>", "ExPanel{Content=ExTrack}" },
        // CDATA is a String value stored under its node's name.
        { "<Data><![CDATA[a<b]]></Data>", "TextElement<Data>{cdata='a<b'}" },
        // Comments are not understood.
        { "<foo><!-- note --></foo>", "TextElement<foo>" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.xml, false), c.tree) << c.xml;

    // A text that starts with a line feed is kept whole.
    wxXmlNode text(wxXML_TEXT_NODE, "text", "\none\ntwo");
    Ref<Property> run(Element::FromXmlNode(&text, nullptr, false));
    EXPECT_EQ(Dump(run.get()), "Run{Text='\none\ntwo'}");
    wxXmlNode cdata(wxXML_CDATA_SECTION_NODE, "cdata", "x\ny");
    Ref<Property> value(Element::FromXmlNode(&cdata, nullptr, false));
    EXPECT_EQ(Dump(value.get()), "'x\ny'");
}

TEST(ElementXml, LenientReading)
{
    const struct {
        const char* xml;
        const char* tree;
    } cases[] = {
        // An unknown root gives nothing; unknown children become plain elements stored under
        // their names, or added to a collection.
        { "<foo/>", "null" },
        { "<ExTrack><Region a='1'><Inner b='2'/></Region><Loop/></ExTrack>",
            "ExTrack{Loop=Element Region=Element{Inner=Element{b='2'} a='1'}}" },
        { "<ExChain><Region a='1'/><ExTrack/></ExChain>", "ExChain[Element{a='1'}, ExTrack]" },
        { "<ExTrack.Effects><Region/></ExTrack.Effects>", "null" },
        // Text is kept whole.
        { "<ExTrack>one\ntwo</ExTrack>", "ExTrack{Children=Collection[Run{Text='one\ntwo'}]}" },
        { "<ExTrack><!-- note --><?pi x?></ExTrack>", "ExTrack" },
        // No text elements are made for HTML tags.
        { "<ExTrack><p>x</p></ExTrack>", "ExTrack{p=Element{Children=Collection[Run{Text='x'}]}}" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.xml, true), c.tree) << c.xml;

    // Reading into a given element fills it and returns it without a new reference.
    std::unique_ptr<wxXmlDocument> document = Parse("<anything Gain='3'/>");
    Ref<Element> track = Create(TrackType());
    EXPECT_EQ(Element::FromXmlNode(document->GetRoot(), track.get(), true), track.get());
    EXPECT_EQ(track->GetCount(), 1u);
    EXPECT_EQ(Dump(track.get()), "ExTrack{Gain=Double(3)}");
    EXPECT_EQ(Element::FromXmlNode(nullptr, nullptr, true), nullptr);
}

TEST(ElementXml, AnElementBesideTheCdataTextIsAChild)
{
    // Whichever comes first, the CDATA text stays the "cdata" default property and the element
    // goes to "Children".
    for (const char* xml : { "<anything><![CDATA[BZ:01]]><ExTrack Gain='1'/></anything>",
             "<anything><ExTrack Gain='1'/><![CDATA[BZ:01]]></anything>" }) {
        for (bool lenient : { false, true }) {
            std::unique_ptr<wxXmlDocument> document = Parse(xml);
            Ref<Element> holder = Create(TrackType());
            Set(holder.get(), "DefaultProperty", "cdata");
            Element::FromXmlNode(document->GetRoot(), holder.get(), lenient);
            EXPECT_EQ(Property::ToString(holder->GetValue("cdata")), "BZ:01") << xml;
            Collection* children = holder->GetChildren(false);
            ASSERT_NE(children, nullptr) << xml;
            ASSERT_EQ(children->GetCount(), 1u);
            EXPECT_EQ(Dump(children->Item(0)), "ExTrack{Gain=Double(1)}") << xml;
        }
    }
}

namespace {

// Writes a tree into a document, saves it as text, loads it again and reads the element back.
// The node tree that was written comes back through `written`.
Ref<Property> RoundTrip(const Element* tree, bool lenient, int indent, std::string& written)
{
    wxXmlDocument document;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Document");
    document.SetRoot(root);
    EXPECT_TRUE(Element::ToXmlNode(root, tree));
    written = NodeText(root);
    wxMemoryOutputStream out;
    EXPECT_TRUE(document.Save(out, indent));
    std::string saved(size_t(out.GetLength()), '\0');
    out.CopyTo(saved.data(), saved.size());
    std::unique_ptr<wxXmlDocument> loaded = Parse(saved);
    return Ref<Property>(Element::FromXmlNode(loaded->GetRoot()->GetChildren(), nullptr, lenient));
}

} // namespace

TEST(ElementXml, TreesRoundTripInBothModes)
{
    // Registered classes in "Children", runs, CDATA and a property element.
    Ref<Element> track = Create(TrackType());
    Set(track.get(), "Name", "Voice");
    Set(track.get(), "Gain", -3.0);
    Set(track.get(), "cdata", "notes & <more>");
    AddChild(track.get(), Create(PanelType()));
    AddRun(track.get(), "free text");
    Element* inner = AddChild(track.get(), Create(TrackType()));
    Set(inner, "Mute", N::GetTrue());
    Ref<Element> header = Create(TrackType());
    Set(header.get(), "Gain", 6.0);
    track->SetValue("Header", header.get());
    const std::string original = Dump(track.get());

    for (bool lenient : { false, true }) {
        std::string written;
        // Lenient reading keeps whole texts, so its documents are written without indentation.
        Ref<Property> read = RoundTrip(track.get(), lenient, lenient ? -1 : 2, written);
        auto* element = dynamic_cast<Element*>(read.get());
        ASSERT_NE(element, nullptr);
        // The property element comes back untyped: a plain element when lenient, a text
        // element named after the property when strict. Its values are the same.
        auto* readHeader = dynamic_cast<Element*>(element->GetLocalValue("Header"));
        ASSERT_NE(readHeader, nullptr);
        EXPECT_EQ(Dump(readHeader), lenient ? "Element{Gain='6'}" : "TextElement<Header>{Gain='6'}");
        element->SetValue("Header", header.get());
        EXPECT_EQ(Dump(element), original) << (lenient ? "lenient" : "strict");

        // Written again, the tree gives the same nodes: elements, text and CDATA in order.
        wxXmlNode again(wxXML_ELEMENT_NODE, "Document");
        Element::ToXmlNode(&again, element);
        EXPECT_EQ(NodeText(&again), written);
    }

    // Flow text round-trips strictly through its HTML tags, also from an indented document:
    // the indentation after a text is cut at its line feed.
    Ref<Element> section = Create("Section");
    Element* paragraph = AddChild(section.get(), Create("Paragraph"));
    AddRun(paragraph, "Hello ");
    Element* bold = AddChild(paragraph, Create("Bold"));
    AddRun(bold, "you");
    AddChild(paragraph, Create("LineBreak"));
    AddRun(paragraph, "there");
    Element* heading = AddChild(section.get(), Create("Paragraph"));
    Set(heading, "Tag", "h2");
    AddRun(heading, "Title");
    for (int indent : { 2, -1 }) {
        std::string written;
        Ref<Property> read = RoundTrip(section.get(), false, indent, written);
        EXPECT_EQ(written, "Document{div{p{'Hello ', b{'you'}, br, 'there'}, h2{'Title'}}}");
        EXPECT_EQ(Dump(read.get()), Dump(section.get())) << indent;
    }
}

TEST(ElementXml, DumpXml)
{
    UString out;
    EXPECT_FALSE(Element::DumpXml(nullptr, out, 1));
    EXPECT_EQ(out, "  <Null />");

    out.Clear();
    Property number(5);
    EXPECT_TRUE(Element::DumpXml(&number, out, 3));
    EXPECT_EQ(out, "5");

    // Attributes unescaped, CDATA and children indented, property elements named after the tag.
    Ref<Element> track = Create(TrackType());
    Set(track.get(), "Title", "a \"b\" <c>");
    Set(track.get(), "cdata", "raw");
    AddChild(track.get(), Ref<Element>(new Element("Region")));
    Ref<Element> header(new Element(N::GetElementType()));
    Set(header.get(), "Size", 2);
    track->SetValue("Header", header.get());
    Ref<Element> effects = Create(ChainType());
    dynamic_cast<Collection*>(effects.get())->Add(Ref<Element>(new Element("Echo")).get());
    track->SetValue("Layout.Effects", effects.get());
    track->GetChildren()->Add(nullptr);

    out.Clear();
    EXPECT_FALSE(Element::DumpXml(track.get(), out, 0));
    std::string text = out.c_str();
    EXPECT_EQ(text.rfind("<ExTrack Title=\"a \"b\" <c>\">\n", 0), 0u) << text;
    EXPECT_NE(text.find("  <![CDATA[raw]]>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  <Region />\n  <Null />"), std::string::npos) << text;
    EXPECT_NE(text.find("  <ExTrack.Header>\n    <Element Size=\"2\" />\n  </ExTrack.Header>\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("  <Layout.Effects>\n    <Echo />\n  </Layout.Effects>\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 11), "</ExTrack>\n");

    // Plain-text items make the content inline; a markup extension that provides a plain value
    // is written as that value.
    Ref<Element> line(new Element("Line"));
    line->GetChildren(true)->Add(Ref<Property>(new Property("words")).get());
    out.Clear();
    Element::DumpXml(line.get(), out, 1);
    EXPECT_EQ(out, "  <Line>words</Line>\n");

    Ref<Element> answer = Create(AnswerType());
    out.Clear();
    Element::DumpXml(answer.get(), out, 0);
    EXPECT_EQ(out, "<x:Int32>42</x:Int32>\n");

    // A panel's content: an element goes into the body, a plain value becomes an attribute.
    Ref<Element> panel = Create(PanelType());
    panel->SetValue("Content", Ref<Element>(new Element("Body")).get());
    out.Clear();
    Element::DumpXml(panel.get(), out, 0);
    EXPECT_EQ(out, "<ExPanel>\n  <Body />\n</ExPanel>\n");
    Ref<Element> label = Create(LabelType());
    Set(label.get(), "Text", "x");
    Ref<Element> shown(new Element("Shown"));
    shown->SetValue("Content", label.get());
    out.Clear();
    Element::DumpXml(shown.get(), out, 0);
    EXPECT_EQ(out, "<Shown Content=\"label:x\" />\n");
}
