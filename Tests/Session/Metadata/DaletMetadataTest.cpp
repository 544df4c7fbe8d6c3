#include "Session/Metadata/DaletMetadata.h"

#include "AudioFiles/Metadata/MetaData.h"

#include <gtest/gtest.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

struct Field {
    std::string name;
    std::string text;
};

// The root's children and the "title" fields of a written document.
void ReadDocument(const UString& text, std::vector<std::string>& rootChildren, std::vector<Field>& fields)
{
    wxStringInputStream in(text.ToWxString());
    wxXmlDocument document(in);
    ASSERT_TRUE(document.IsOk());
    ASSERT_EQ(document.GetRoot()->GetName(), "titleContent");
    for (wxXmlNode* child = document.GetRoot()->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        rootChildren.push_back(child->GetName().utf8_string());
        if (child->GetName() == "title")
            for (wxXmlNode* field = child->GetChildren(); field; field = field->GetNext())
                if (field->GetType() == wxXML_ELEMENT_NODE)
                    fields.push_back(
                        { field->GetName().utf8_string(), field->GetNodeContent().utf8_string() });
    }
}

void Set(MetaData* metaData, const UString& key, const char* text)
{
    N::Property value(text);
    metaData->SetValue(key, &value);
}

} // namespace

TEST(DaletMetadata, WritesEveryFieldInOrder)
{
    N::Ref<MetaData> metaData(new MetaData);
    Set(metaData.get(), MetaDataNames::Title(), "Episode <1> & more");
    Set(metaData.get(), MetaDataNames::Album(), "The Show");
    Set(metaData.get(), MetaDataNames::Date(), "2021-03-04");
    Set(metaData.get(), MetaDataNames::Genre(), "Talk");
    Set(metaData.get(), MetaDataNames::Author(), "Ann");
    Set(metaData.get(), MetaDataNames::Reference(), "REF-9");
    Set(metaData.get(), MetaDataNames::Identifier(), "ID-7");

    UString out;
    WriteDaletMetadata(out, metaData.get(), 3600, 52428800, UString("mp3"), UString("user 1"));
    EXPECT_NE(std::string(out.c_str()).find("\n  <DTD_Dalet_XML>1.1</DTD_Dalet_XML>"), std::string::npos)
        << out.c_str();

    std::vector<std::string> rootChildren;
    std::vector<Field> fields;
    ReadDocument(out, rootChildren, fields);
    EXPECT_EQ(rootChildren, (std::vector<std::string> { "DTD_Dalet_XML", "title" }));
    const Field expected[] = {
        { "name", "Episode <1> & more" },
        { "client", "The Show" },
        { "year", "2021" },
        { "interfaceName", "Talk" },
        { "duration", "3600" },
        { "author", "Ann" },
        { "labelReference", "REF-9" },
        { "itemCode", "ID-7" },
        { "size", "52428800" },
        { "userId", "user 1" },
        { "extension", "mp3" },
    };
    ASSERT_EQ(fields.size(), std::size(expected));
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].name, expected[i].name) << i;
        EXPECT_EQ(fields[i].text, expected[i].text) << i;
    }
}

TEST(DaletMetadata, MissingValuesGiveEmptyElements)
{
    const char* const names[] = { "name", "client", "year", "interfaceName", "duration", "author",
        "labelReference", "itemCode", "size", "userId", "extension" };
    N::Ref<MetaData> undated(new MetaData);
    Set(undated.get(), MetaDataNames::Date(), "next spring");
    const MetaData* const cases[] = { nullptr, undated.get() };
    for (const MetaData* metaData : cases) {
        UString out;
        WriteDaletMetadata(out, metaData, 0, 0, UString(), UString());
        std::vector<std::string> rootChildren;
        std::vector<Field> fields;
        ReadDocument(out, rootChildren, fields);
        EXPECT_EQ(rootChildren.front(), "DTD_Dalet_XML");
        ASSERT_EQ(fields.size(), std::size(names));
        for (size_t i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(fields[i].name, names[i]);
            const bool number = fields[i].name == "duration" || fields[i].name == "size";
            EXPECT_EQ(fields[i].text, number ? "0" : "") << fields[i].name;
        }
    }
}
