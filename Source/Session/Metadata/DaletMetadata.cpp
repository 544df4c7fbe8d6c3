#include "Session/Metadata/DaletMetadata.h"

#include "AudioFiles/Metadata/MetaData.h"
#include "Foundation/Text/TimeText.h"

#include <wx/mstream.h>
#include <wx/xml/xml.h>

namespace {

UString Field(const MetaData* metaData, const UString& key)
{
    return metaData ? N::Property::ToString(metaData->GetValue(key)) : UString();
}

void AddElement(wxXmlNode* parent, wxXmlNode*& last, const char* name, const UString& value)
{
    auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, name);
    if (!value.IsEmpty())
        element->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), value.ToWxString()));
    if (last)
        parent->InsertChildAfter(element, last);
    else
        parent->AddChild(element);
    last = element;
}

// Whether ParseDate reads the text as a date, rather than falling back to the current time as it
// does for any text it cannot read: such a text has no year.
bool IsReadableDate(const UString& text)
{
    const char* s = text.c_str();
    const size_t length = text.Length();
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if ((length == 4 || length == 7) && (s[0] == '2' || (s[0] == '1' && s[1] == '9')) && digit(s[2])
        && digit(s[3]))
        return true;
    const wxString wide = text.ToWxString();
    wxDateTime date;
    wxString::const_iterator end;
    if (date.ParseRfc822Date(wide, &end) || ParseDateYMD(date, wide))
        return true;
    return date.ParseFormat(wide, "%Y-%m-%dT%H:%M:%S", wxDefaultDateTime, &end) && end == wide.end();
}

} // namespace

void WriteDaletMetadata(UString& out, const MetaData* metaData, int duration, int size,
    const UString& extension, const UString& userId)
{
    wxXmlDocument document;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "titleContent");
    document.SetRoot(root);
    auto* title = new wxXmlNode(wxXML_ELEMENT_NODE, "title");
    root->AddChild(title);

    UString year;
    const UString date = Field(metaData, MetaDataNames::Date());
    if (IsReadableDate(date)) {
        const wxDateTime parsed = ParseDate(date);
        if (parsed.IsValid())
            year = UString::Format("%d", parsed.GetYear(wxDateTime::Local));
    }

    wxXmlNode* last = nullptr;
    AddElement(title, last, "name", Field(metaData, MetaDataNames::Title()));
    AddElement(title, last, "client", Field(metaData, MetaDataNames::Album()));
    AddElement(title, last, "year", year);
    AddElement(title, last, "interfaceName", Field(metaData, MetaDataNames::Genre()));
    AddElement(title, last, "duration", UString::Format("%d", duration));
    AddElement(title, last, "author", Field(metaData, MetaDataNames::Author()));
    AddElement(title, last, "labelReference", Field(metaData, MetaDataNames::Reference()));
    AddElement(title, last, "itemCode", Field(metaData, MetaDataNames::Identifier()));
    AddElement(title, last, "size", UString::Format("%d", size));
    AddElement(title, last, "userId", userId);
    AddElement(title, last, "extension", extension);

    auto* version = new wxXmlNode(wxXML_ELEMENT_NODE, "DTD_Dalet_XML");
    version->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), "1.1"));
    root->InsertChild(version, title);

    wxMemoryOutputStream stream;
    document.Save(stream, 2);
    const size_t length = size_t(stream.GetLength());
    if (length == 0) {
        out.Clear();
        return;
    }
    std::string bytes(length, '\0');
    stream.CopyTo(bytes.data(), length);
    out = UString(bytes.data(), bytes.size());
}
