// Helpers of the session tests that read and check element XML: an element parsed from text, and
// its attributes and child names on one line.
#pragma once

#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <memory>
#include <string>

namespace SessionTest {

// The root element of the markup, or null when the markup does not parse.
inline std::unique_ptr<wxXmlNode> ParseElement(const char* text)
{
    wxStringInputStream stream(wxString::FromUTF8(text));
    wxXmlDocument document;
    if (!document.Load(stream))
        return nullptr;
    return std::unique_ptr<wxXmlNode>(document.DetachRoot());
}

// The attributes of an element as name=value pairs in document order.
inline std::string Attributes(const wxXmlNode* node)
{
    std::string out;
    for (const wxXmlAttribute* a = node->GetAttributes(); a; a = a->GetNext()) {
        if (!out.empty())
            out += ' ';
        out += std::string(a->GetName().utf8_str()) + "=" + std::string(a->GetValue().utf8_str());
    }
    return out;
}

// The names of an element's children in document order.
inline std::string ChildNames(const wxXmlNode* node)
{
    std::string out;
    for (const wxXmlNode* c = node->GetChildren(); c; c = c->GetNext()) {
        if (!out.empty())
            out += ' ';
        out += std::string(c->GetName().utf8_str());
    }
    return out;
}

} // namespace SessionTest
