// Round trips of nested element trees through the element XML form, JSON and the settings
// store. This file runs twice: in the object model's own test program and in one that links
// every library the application links, where the markup libraries register their types (some of
// them written as text). Both must write the same documents.
#include "ObjectModel/Data/Config.h"
#include "ObjectModel/Data/Json.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/PropertyType.h"

#include "Support/TempDir.h"
#include "Support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

using N::Element;
using N::Property;
using N::PropertyType;
using N::Ref;

namespace {

Ref<Element> Plain() { return Ref<Element>(new Element(N::GetElementType())); }

void Set(Element* element, const char* name, int value)
{
    Property v(value);
    element->SetValue(name, &v);
}

void Set(Element* element, const char* name, const Property* value) { element->SetValue(name, value); }

std::string Text(const Property* value) { return Property::ToString(value).c_str(); }

std::string XmlText(wxXmlNode* root)
{
    wxXmlDocument document;
    document.SetRoot(root);
    wxStringOutputStream out;
    document.Save(out, -1);
    return std::string(out.GetString().utf8_str());
}

// Asks every registered type for its flags word, as the markup libraries' type objects do when
// they are made: resolving a type's flags must never make another type's values written as text.
void ResolveEveryTypesFlags()
{
    for (const PropertyType* type : PropertyType::GetList())
        type->GetFlags();
}

// A "Box" whose "Inner" holds X=1 and a further "Deep" element holding Y=2.
Ref<Element> NestedBox()
{
    Ref<Element> box = Plain();
    Ref<Element> inner = Plain();
    Ref<Element> deep = Plain();
    Set(deep.get(), "Y", 2);
    Set(inner.get(), "X", 1);
    Set(inner.get(), "Deep", deep.get());
    Set(box.get(), "Inner", inner.get());
    Set(box.get(), "Count", 3);
    return box;
}

class WriterRoundTrip : public testing::Test {
protected:
    void SetUp() override { ResolveEveryTypesFlags(); }
};

} // namespace

TEST_F(WriterRoundTrip, ElementValuesAreNeverWrittenAsTheirAddress)
{
    EXPECT_FALSE(PropertyType::HasFlags(N::GetElementType(), PropertyType::kWrittenAsText));
    EXPECT_FALSE(PropertyType::HasFlags(N::GetElementType(), PropertyType::kSimple));
    EXPECT_FALSE(PropertyType::HasFlags(N::GetCollectionType(), PropertyType::kWrittenAsText));
    // The type of types keeps its own flags: a type value is still written as its text form.
    EXPECT_TRUE(PropertyType::HasFlags(N::GetTypeType(), PropertyType::kWrittenAsText));
}

TEST_F(WriterRoundTrip, ElementXmlKeepsNestedElementsAsNodes)
{
    Ref<Element> box = NestedBox();
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Box");
    ASSERT_TRUE(Element::ToXmlNode(nullptr, box.get(), root));
    const std::string written = XmlText(root);
    EXPECT_EQ(written.find("0x"), std::string::npos) << written;
    EXPECT_NE(written.find("<Inner X=\"1\"><Deep Y=\"2\"/></Inner>"), std::string::npos) << written;

    wxXmlDocument document;
    wxStringInputStream in(wxString::FromUTF8(written.c_str()));
    ASSERT_TRUE(document.Load(in));
    Ref<Element> read = Plain();
    Element::FromXmlNode(document.GetRoot(), read.get(), true);
    auto* inner = dynamic_cast<Element*>(read->GetValue("Inner"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(Text(inner->GetValue("X")), "1");
    auto* deep = dynamic_cast<Element*>(inner->GetValue("Deep"));
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(Text(deep->GetValue("Y")), "2");
    EXPECT_EQ(Text(read->GetValue("Count")), "3");
}

TEST_F(WriterRoundTrip, JsonKeepsNestedObjects)
{
    const struct {
        const char* in;
        const char* piece; // a nested member as it must be written
    } cases[] = {
        { "{\"o\":{\"p\":1}}", "\"o\":{\"p\":1}" },
        { "{\"a\":{\"b\":{\"c\":\"d\"}},\"n\":[{\"x\":1}]}", "\"b\":{\"c\":\"d\"}" },
    };
    for (const auto& c : cases) {
        Ref<Property> parsed(ParseJson(UString(c.in)));
        ASSERT_TRUE(parsed) << c.in;
        const std::string written = WriteJson(parsed.get()).c_str();
        EXPECT_EQ(written.find("0x"), std::string::npos) << written;
        EXPECT_NE(written.find(c.piece), std::string::npos) << written;
        Ref<Property> again(ParseJson(UString(written.c_str())));
        ASSERT_TRUE(again) << written;
        EXPECT_EQ(std::string(WriteJson(again.get()).c_str()), written);
    }

    Ref<Element> box = NestedBox();
    const std::string written = WriteJson(box.get()).c_str();
    EXPECT_EQ(written.find("Element:"), std::string::npos) << written;
    EXPECT_NE(written.find("\"Y\":2"), std::string::npos) << written;
}

namespace {

// A user data folder of the test's own, with no settings layers loaded before or after.
class WriterSettings : public WriterRoundTrip {
protected:
    void SetUp() override
    {
        WriterRoundTrip::SetUp();
        N::Config::ReleaseAll();
        const char* old = getenv("XDG_DATA_HOME");
        m_oldDataHome = old ? old : "";
        setenv("XDG_DATA_HOME", m_home.Path().c_str(), 1);
    }
    void TearDown() override
    {
        N::Config::ReleaseAll();
        setenv("XDG_DATA_HOME", m_oldDataHome.c_str(), 1);
    }
    std::string UserFile() const { return m_home.Path() + "/Quillstone/Config.xml"; }

    TempDir m_home;
    std::string m_oldDataHome;
};

} // namespace

TEST_F(WriterSettings, GroupsAreSavedAndReadBackWhole)
{
    N::Config* user = N::Config::Get(true);
    Set(user->GetGroup("Audio", "Defaults"), "Samplerate", 48000);
    Property when(UString("2026-12-31"));
    Set(user->GetGroup("Temp", ""), "LastClean", &when);
    user->SetModified();
    ASSERT_TRUE(N::Config::SaveIfModified());
    const std::string saved = ReadFile(UserFile());
    EXPECT_EQ(saved.find("0x"), std::string::npos) << saved;

    N::Config::ReleaseAll();
    N::Config* loaded = N::Config::Get(true);
    EXPECT_EQ(Text(Element::GetValue(loaded->FindElement("Audio", "Defaults"), "Samplerate")), "48000");
    EXPECT_EQ(Text(Element::GetValue(loaded->FindElement("Temp"), "LastClean")), "2026-12-31");
}

TEST_F(WriterSettings, AnAddressWrittenByAnOlderBuildReadsAsMissing)
{
    WriteFile(UserFile(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Config Temp=\"Element:0x5625eb220680\" Version=\"3\">\n"
        " <Audio Defaults=\"Element:0x7f00aa\" Folder=\"Element:0x\"/>\n</Config>\n");
    N::Config* user = N::Config::Get(true);
    EXPECT_EQ(user->GetValue("Temp"), nullptr);
    EXPECT_EQ(Text(user->GetValue("Version")), "3");
    // "Element:0x" has no digits: it is a text, not an address.
    EXPECT_EQ(Text(Element::GetValue(user->FindElement("Audio"), "Folder")), "Element:0x");
    // The groups the addresses stood for are made anew and take their values.
    Property when(UString("2026-12-31"));
    N::Element* temp = user->GetGroup("Temp", "");
    ASSERT_NE(temp, nullptr);
    Set(temp, "LastClean", &when);
    ASSERT_NE(user->GetGroup("Audio", "Defaults"), nullptr);
    user->SetModified();
    ASSERT_TRUE(N::Config::SaveIfModified());
    const std::string saved = ReadFile(UserFile());
    EXPECT_EQ(saved.find("0x5625"), std::string::npos) << saved;
    EXPECT_NE(saved.find("LastClean=\"2026-12-31\""), std::string::npos) << saved;
}
