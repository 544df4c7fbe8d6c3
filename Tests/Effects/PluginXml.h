// The "Plugins" and "Plugin" XML forms through the object model's element XML: writing a chain
// into a "Track" document, reading one back, and a canonical text of a document for comparisons.
#pragma once

#include "Effects/Plugins/PluginCollection.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <string>
#include <vector>

namespace PluginXml {

inline std::string Save(const N::Element* chain)
{
    wxXmlDocument document;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Track");
    document.SetRoot(root);
    EXPECT_TRUE(N::Element::ToXmlNode(root, chain));
    wxMemoryOutputStream out;
    EXPECT_TRUE(document.Save(out, 2));
    std::string text(size_t(out.GetLength()), '\0');
    out.CopyTo(text.data(), text.size());
    return text;
}

// Reads the first child of the document's root.
inline N::Ref<PluginCollection> Load(const std::string& text, bool lenient)
{
    wxXmlDocument document;
    wxMemoryInputStream in(text.data(), text.size());
    EXPECT_TRUE(document.Load(in)) << text;
    N::Ref<N::Property> read(N::Element::FromXmlNode(document.GetRoot()->GetChildren(), nullptr, lenient));
    auto* chain = dynamic_cast<PluginCollection*>(read.get());
    EXPECT_NE(chain, nullptr) << text;
    return N::Ref<PluginCollection>::Share(chain);
}

inline std::vector<std::string> Attributes(const wxXmlNode* node)
{
    std::vector<std::string> names;
    for (const wxXmlAttribute* a = node->GetAttributes(); a; a = a->GetNext())
        names.push_back(std::string(a->GetName().utf8_str()) + "=" + std::string(a->GetValue().utf8_str()));
    return names;
}

// A document as nested nodes, each with its attributes and content. Attributes after the three
// that always come first (Id, Name, UID) are sorted: their order is that of the element's
// property map, which may differ between an element built in code and the same element read.
inline std::string Canonical(const wxXmlNode* node, int level = 0)
{
    std::string out(size_t(level) * 2, ' ');
    out += std::string(node->GetName().utf8_str());
    std::vector<std::string> attributes = Attributes(node);
    size_t leading = 0;
    while (leading < attributes.size() && leading < 3
        && (attributes[leading].rfind("Id=", 0) == 0 || attributes[leading].rfind("Name=", 0) == 0
            || attributes[leading].rfind("UID=", 0) == 0))
        ++leading;
    std::sort(attributes.begin() + long(leading), attributes.end());
    for (const auto& a : attributes)
        out += " " + a;
    if (node->GetType() != wxXML_ELEMENT_NODE)
        out += " [" + std::string(node->GetContent().utf8_str()) + "]";
    out += "\n";
    for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext())
        out += Canonical(child, level + 1);
    return out;
}

inline std::string Canonical(const std::string& text)
{
    wxXmlDocument document;
    wxMemoryInputStream in(text.data(), text.size());
    EXPECT_TRUE(document.Load(in)) << text;
    return document.GetRoot() ? Canonical(document.GetRoot()) : std::string();
}

} // namespace PluginXml
