#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Xml/XmlBinary.h"
#include "XmlTestTypes.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <wx/mstream.h>

using XmlTest::Dump;

namespace {

const std::string Header("\x31\x6C\x6D\x62", 4);

std::string Bytes(std::initializer_list<int> bytes)
{
    std::string out;
    for (int b : bytes)
        out.push_back(char(b));
    return out;
}

std::string Written(N::Element* element, const XML::BamlDictionary* dictionary, bool* ok = nullptr)
{
    wxMemoryOutputStream out;
    XML::XmlBinaryWriter writer(&out, dictionary);
    const bool written = writer.WriteElement(element);
    if (ok)
        *ok = written;
    std::string data(size_t(out.GetLength()), '\0');
    out.CopyTo(data.data(), data.size());
    return data;
}

N::Ref<N::Element> Read(const std::string& data, const XML::BamlDictionary* dictionary)
{
    wxMemoryInputStream in(data.data(), data.size());
    XML::XmlBinaryReader reader(&in, dictionary);
    return N::Ref<N::Element>::Share(reader.GetRoot());
}

const XML::BamlDictionary* Dictionary() { return &XML::BamlDictionary::Get(); }

} // namespace

TEST(XmlBinaryTest, EncodesValuesInTheirSmallestRecord)
{
    const std::string a255(255, 'a'), a256(256, 'a'), a65536(65536, 'b');
    const struct {
        N::Property value;
        std::string bytes; // the value record
        const char* readBack; // Dump of the value read
    } cases[] = {
        { N::Property(0), Bytes({ 0x80 }), "Int32(0)" },
        { N::Property(1), Bytes({ 0x82 }), "Int32(1)" },
        { N::Property(-1), Bytes({ 0x88, 0xFF }), "Int32(-1)" },
        { N::Property(2), Bytes({ 0x88, 0x02 }), "Int32(2)" },
        { N::Property(127), Bytes({ 0x88, 0x7F }), "Int32(127)" },
        { N::Property(-128), Bytes({ 0x88, 0x80 }), "Int32(-128)" },
        { N::Property(128), Bytes({ 0x8A, 0x80, 0x00 }), "Int32(128)" },
        { N::Property(300), Bytes({ 0x8A, 0x2C, 0x01 }), "Int32(300)" },
        { N::Property(-129), Bytes({ 0x8A, 0x7F, 0xFF }), "Int32(-129)" },
        { N::Property(32767), Bytes({ 0x8A, 0xFF, 0x7F }), "Int32(32767)" },
        { N::Property(-32768), Bytes({ 0x8A, 0x00, 0x80 }), "Int32(-32768)" },
        { N::Property(32768), Bytes({ 0x8C, 0x00, 0x80, 0x00, 0x00 }), "Int32(32768)" },
        { N::Property(INT_MIN), Bytes({ 0x8C, 0x00, 0x00, 0x00, 0x80 }), "Int32(-2147483648)" },
        { N::Property(INT_MAX), Bytes({ 0x8C, 0xFF, 0xFF, 0xFF, 0x7F }), "Int32(2147483647)" },
        { N::Property(*N::GetTrue()), Bytes({ 0x86 }), "Boolean(True)" },
        { N::Property(*N::GetFalse()), Bytes({ 0x84 }), "Boolean(False)" },
        { N::Property(UString()), Bytes({ 0xA8 }), "''" },
        { N::Property("   "), Bytes({ 0xA8 }), "''" }, // trimmed to nothing
        { N::Property(" pad "), Bytes({ 0x98, 0x03 }) + "pad", "'pad'" },
        { N::Property("Left"), Bytes({ 0xAA, 0x16 }), "'Left'" },
        { N::Property("BorderThickness"), Bytes({ 0xAA, 0x0E }), "'BorderThickness'" },
        { N::Property("CellTemplate"), Bytes({ 0xAA, 0x4D }), "'CellTemplate'" },
        { N::Property(UString(a255.c_str())), Bytes({ 0x98, 0xFF }) + a255, nullptr },
        { N::Property(UString(a256.c_str())), Bytes({ 0x9A, 0x00, 0x01 }) + a256, nullptr },
        { N::Property(UString(a65536.c_str())), Bytes({ 0x9C, 0x00, 0x00, 0x01, 0x00 }) + a65536, nullptr },
        { N::Property(2.5), Bytes({ 0x98, 0x03 }) + "2.5", "'2.5'" }, // other types as their text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Dump(&c.value).substr(0, 40));
        N::Ref<N::Element> element = XmlTest::Create("XtBox");
        XmlTest::Set(element.get(), "V", c.value);
        const std::string expected = Header + Bytes({ 0x40, 0x05 }) + "XtBox" + Bytes({ 0x04, 0x01, 'V' }) + c.bytes + Bytes({ 0x01 });
        const std::string data = Written(element.get(), Dictionary());
        EXPECT_EQ(data, expected);

        N::Ref<N::Element> back = Read(data, Dictionary());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetTypeName(), "XtBox");
        const N::Property* value = back->GetLocalValue("V");
        ASSERT_TRUE(value);
        if (c.readBack)
            EXPECT_EQ(Dump(value), c.readBack);
        else
            EXPECT_EQ(N::Property::ToString(value), N::Property::ToString(&c.value));
    }
    // The shared Boolean values come back, not copies.
    N::Ref<N::Element> back = Read(Header + Bytes({ 0x40, 0x01, 'Q', 0x04, 0x01, 'B', 0x86, 0x01 }), Dictionary());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetLocalValue("B"), N::GetTrue());
}

TEST(XmlBinaryTest, DictionaryNamesAndTexts)
{
    // Names and texts by the lower id; the other id of the same text reads the same. A text
    // element is written under its tag, which is also one of its attributes.
    N::Ref<N::Element> element(new TextElement());
    XmlTest::Set(element.get(), "Tag", N::Property("Button"));
    XmlTest::Set(element.get(), "BorderThickness", N::Property("2"));
    const std::string data = Written(element.get(), Dictionary());
    EXPECT_EQ(data.substr(0, 6), Header + Bytes({ 0x42, 0x20 }));
    EXPECT_NE(data.find(Bytes({ 0x06, 0x0E, 0x98, 0x01, '2' })), std::string::npos);
    EXPECT_NE(data.find(Bytes({ 0x04, 0x03 }) + "Tag" + Bytes({ 0xAA, 0x20 })), std::string::npos);

    for (int id : { 0x0E, 0x37 }) {
        N::Ref<N::Element> back = Read(Header + Bytes({ 0x42, 0x20, 0x06, id, 0xAA, 0x18, 0x01 }), Dictionary());
        ASSERT_TRUE(back);
        EXPECT_EQ(Dump(back.get()), "TextElement<Button>{BorderThickness='Center'}");
    }
    // Multi-byte ids: 7 bits a byte, lowest group first; an id not in the table is an empty text.
    N::Ref<N::Element> back = Read(Header + Bytes({ 0x42, 0xFA, 0x00, 0x04, 0x01, 'T', 0xAA, 0x80, 0x80, 0x80, 0xFF, 0x01 }), Dictionary());
    ASSERT_TRUE(back);
    EXPECT_EQ(Dump(back.get()), "TextElement<Rectangle>{T=''}");

    // Without a dictionary, dictionary-named elements are collections and dictionary texts empty.
    back = Read(Header + Bytes({ 0x42, 0x20, 0x04, 0x01, 'T', 0xAA, 0x18, 0x40, 0x01, 'Q', 0x01, 0x01 }), nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(Dump(back.get()), "Collection{T=''}[TextElement<Q>]");
    // An inline-named document reads the same either way.
    EXPECT_EQ(Dump(Read(Written(element.get(), nullptr), nullptr).get()), "TextElement<Button>{BorderThickness='2'}");
}

TEST(XmlBinaryTest, CollectionsAndChildren)
{
    N::Ref<N::Element> box = XmlTest::Create("XtBox");
    N::Ref<N::Collection> items(new N::Collection());
    for (const char* name : { "one", "two" }) {
        N::Ref<N::Element> effect = XmlTest::Create("XtEffect");
        XmlTest::Set(effect.get(), "Name", N::Property(name));
        items->Add(effect.get());
    }
    // An item that is no element cannot be an item record: it is left out, not misread.
    N::Ref<N::Property> loose(new N::Property("loose"));
    items->Add(loose.get());
    XmlTest::Set(box.get(), "Items", *items);
    const std::string data = Written(box.get(), nullptr);
    const std::string effect1 = Bytes({ 0x40, 0x08 }) + "XtEffect" + Bytes({ 0x04, 0x04 }) + "Name" + Bytes({ 0x98, 0x03 }) + "one" + Bytes({ 0x01 });
    EXPECT_NE(data.find(Bytes({ 0x04, 0x05 }) + "Items" + Bytes({ 0x40, 0x00 }) + effect1), std::string::npos);
    EXPECT_EQ(data.find("loose"), std::string::npos);
    N::Ref<N::Element> back = Read(data, nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(Dump(back.get()), "XtBox{Items=Collection[XtEffect{Name='one'}, XtEffect{Name='two'}]}");

    // Children go to the default property (a collection of the element's own replacing the shared
    // empty one, or the single value), to a collection itself, else to "Children".
    const struct {
        const char* parent;
        const char* tree;
    } cases[] = {
        { "XtList", "XtList{Items=Collection[XtEffect{Name='a'}, XtEffect{Name='b'}]}" },
        { "XtPanel", "XtPanel{Content=XtEffect{Name='b'}}" },
        { "XtChain", "XtChain[XtEffect{Name='a'}, XtEffect{Name='b'}]" },
        { "XtEffect", "XtEffect{Children=Collection[XtEffect{Name='a'}, XtEffect{Name='b'}]}" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parent);
        std::string doc = Header + Bytes({ 0x40, int(strlen(c.parent)) }) + c.parent;
        for (const char* name : { "a", "b" })
            doc += Bytes({ 0x40, 0x08 }) + "XtEffect" + Bytes({ 0x04, 0x04 }) + "Name" + Bytes({ 0x98, 0x01 }) + name + Bytes({ 0x01 });
        doc += Bytes({ 0x01 });
        N::Ref<N::Element> root = Read(doc, nullptr);
        ASSERT_TRUE(root);
        EXPECT_EQ(Dump(root.get()), c.tree);
        EXPECT_EQ(N::GetEmptyCollection()->GetCount(), 0u);
    }

    // A written tree of flow text reads back the same, runs keeping their white space, and each
    // text element knows its logical parent.
    N::Ref<N::Element> span(N::TakeAs<N::Element>(N::PropertyType::CreateByName("Span")));
    N::Ref<N::Element> run(new ::Run(UString(" spaced  text ")));
    span->GetChildren(true)->Add(run.get());
    back = Read(Written(span.get(), Dictionary()), Dictionary());
    ASSERT_TRUE(back);
    EXPECT_EQ(Dump(back.get()), Dump(span.get()));
    auto* readRun = dynamic_cast<FrameworkContentElement*>(back->GetChildren()->Item(0));
    ASSERT_TRUE(readRun);
    EXPECT_EQ(readRun->GetParent(), back.get());
}

TEST(XmlBinaryTest, HeadersAndUnknownRecords)
{
    // Only the binary header is read by the plain reader.
    const std::string body = Bytes({ 0x40, 0x01, 'Q', 0x01 });
    EXPECT_TRUE(Read(Header + body, nullptr));
    EXPECT_FALSE(Read(Bytes({ 0x01, 0x00, 0x29, 0x00 }) + body, nullptr));
    EXPECT_FALSE(Read("<Q/>", nullptr));
    EXPECT_FALSE(Read("", nullptr));
    EXPECT_FALSE(Read(Header, nullptr));

    // An unknown value byte drops its attribute; reading goes on with the next record.
    N::Ref<N::Element> back = Read(Header + Bytes({ 0x40, 0x01, 'Q', 0x04, 0x01, 'A', 0x81, 0x04, 0x01, 'B', 0x82, 0x01 }), nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(Dump(back.get()), "TextElement<Q>{B=Int32(1)}");
}

TEST(XmlBinaryTest, TruncatedAndHostileInputEndsTheRead)
{
    // Every prefix of a written document reads without fault; the end of the stream ends every
    // open element.
    N::Ref<N::Element> chain = XmlTest::Create("XtChain");
    for (int i = 0; i < 3; ++i) {
        N::Ref<N::Element> effect = XmlTest::Create("XtEffect");
        XmlTest::Set(effect.get(), "Name", N::Property(UString::Format("effect %d", i)));
        XmlTest::Set(effect.get(), "Order", N::Property(i * 1000));
        static_cast<N::Collection*>(chain.get())->Add(effect.get());
    }
    const std::string data = Written(chain.get(), nullptr);
    EXPECT_EQ(Dump(Read(data, nullptr).get()), Dump(chain.get())); // a collection root keeps its items
    for (size_t length = 0; length <= data.size(); ++length) {
        N::Ref<N::Element> root = Read(data.substr(0, length), nullptr);
        EXPECT_EQ(bool(root), length >= Header.size() + 1 + 1 + 7) << length; // the root's name read
    }

    // Claimed lengths far beyond what the stream holds end the read there, allocating nothing
    // of their size.
    const std::string claims[] = {
        Bytes({ 0x9C, 0xFF, 0xFF, 0xFF, 0xFF }) + "short",
        Bytes({ 0x9A, 0xFF, 0xFF }) + "short",
        Bytes({ 0x98, 0xFF }) + "short",
    };
    for (const std::string& claim : claims) {
        N::Ref<N::Element> root = Read(Header + Bytes({ 0x40, 0x01, 'Q', 0x04, 0x01, 'T' }) + claim, nullptr);
        ASSERT_TRUE(root);
        EXPECT_EQ(Dump(root.get()), "TextElement<Q>");
    }
    // A name claiming more bytes than follow.
    EXPECT_FALSE(Read(Header + Bytes({ 0x40, 0xFF, 'Q' }), nullptr));

    // Nesting stops at the readers' depth.
    std::string deep = Header;
    for (int i = 0; i < 5000; ++i)
        deep += Bytes({ 0x40, 0x00 });
    N::Ref<N::Element> root = Read(deep, nullptr);
    ASSERT_TRUE(root);
    int depth = 0;
    for (N::Property* at = root.get(); auto* c = dynamic_cast<N::Collection*>(at); at = c->GetCount() ? c->Item(0) : nullptr)
        ++depth;
    EXPECT_EQ(depth, XML::XmlBinaryReader::MaxDepth);
}

TEST(XmlBinaryTest, WriterRefusesWhatItCannotRecord)
{
    // A name longer than its one-byte length fails the whole element, writing nothing of it.
    for (const std::string& where : { std::string("tag"), std::string("attribute") }) {
        SCOPED_TRACE(where);
        N::Ref<N::Element> root = XmlTest::Create("XtChain");
        N::Ref<N::Element> inner(new TextElement());
        const std::string longName(256, 'n');
        XmlTest::Set(inner.get(), where == "tag" ? "Tag" : longName.c_str(), N::Property(where == "tag" ? longName.c_str() : "x"));
        static_cast<N::Collection*>(root.get())->Add(inner.get());
        bool ok = true;
        EXPECT_EQ(Written(root.get(), nullptr, &ok), Header);
        EXPECT_FALSE(ok);
    }
    // 255 bytes still fit.
    N::Ref<N::Element> fits(new TextElement());
    XmlTest::Set(fits.get(), "Tag", N::Property(std::string(255, 'n').c_str()));
    bool ok = false;
    const std::string data = Written(fits.get(), nullptr, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Dump(Read(data, nullptr).get()), Dump(fits.get()));

    // A writer without a stream writes nothing and reports so.
    XML::XmlBinaryWriter none(nullptr, nullptr);
    EXPECT_FALSE(none.WriteElement(fits.get()));
}
