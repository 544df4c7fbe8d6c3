// The session file read straight from expat. The bulk of a session file, its "Tracks" (tracks,
// regions, envelopes), becomes a compact tree of UTF-8 texts in one arena: reading a region
// from it converts and allocates nothing per attribute. Everything else becomes wxXmlNode
// nodes exactly as wxXmlDocument would build them (text, CDATA, comments and processing
// instructions included), so the readers of the pool, the library, the markers, the metadata
// and the effect chains see what they always saw. Each "Tracks" child of the root is stood for
// in that wx tree by an empty "Tracks" element that SessionXml::Document maps to its tree.
#pragma once

#include <wx/string.h>
#include <wx/xml/xml.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>


namespace SessionXml {

// One element of the compact tree. A child that the session readers take in wx form (an effect
// chain, anything unknown) is an element with a wx node and no attributes of its own here.
class Element {
public:
    const char* GetName() const { return m_name; }
    bool NameIs(const char* name) const { return std::strcmp(m_name, name) == 0; }
    // The attribute's value, or nothing.
    std::optional<std::string_view> Find(const char* name) const
    {
        size_t cursor = 0;
        return Find(name, cursor);
    }
    // The same, the search starting at the cursor (and going round), which is left after the
    // attribute found: readers that ask in the order of writing find each at the first look.
    std::optional<std::string_view> Find(const char* name, size_t& cursor) const
    {
        for (size_t n = 0, i = cursor < m_attributeCount ? cursor : 0; n < m_attributeCount; ++n) {
            const char* candidate = m_attributes[2 * i];
            if (candidate[0] == name[0] && std::strcmp(candidate, name) == 0) {
                cursor = i + 1;
                return std::string_view(m_attributes[2 * i + 1]);
            }
            if (++i == m_attributeCount)
                i = 0;
        }
        return std::nullopt;
    }
    // The value, empty when the attribute is missing.
    std::string_view Get(const char* name) const { return Find(name).value_or(std::string_view()); }
    const Element* GetFirstChild() const { return m_firstChild; }
    const Element* GetNext() const { return m_next; }
    // The element in wx form, for the readers that take only that; null for compact elements.
    const wxXmlNode* GetWxNode() const { return m_wxNode; }

private:
    friend class Builder;
    const char* m_name = "";
    const char* const* m_attributes = nullptr; // name, value, name, value, ...
    size_t m_attributeCount = 0;
    Element* m_firstChild = nullptr;
    Element* m_lastChild = nullptr;
    Element* m_next = nullptr;
    const wxXmlNode* m_wxNode = nullptr;
};

// A parsed session file.
class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Parses the bytes; on failure the parser's complaint (with its line) goes to complaint, or
    // to the log without one, and false is returned.
    bool Parse(const char* bytes, size_t length, wxString* complaint = nullptr);

    // The document outside the tracks (its root is the document's root).
    wxXmlDocument& GetWxDocument() { return *m_wxDocument; }
    const wxXmlDocument& GetWxDocument() const { return *m_wxDocument; }
    // The compact tree a "Tracks" stand-in of the wx document stands for, or null.
    const Element* FindTracks(const wxXmlNode* standIn) const;

private:
    friend class Builder;
    struct Arena;
    std::unique_ptr<wxXmlDocument> m_wxDocument;
    std::unique_ptr<Arena> m_arena;
    std::vector<std::pair<const wxXmlNode*, const Element*>> m_tracks;
    // Wx subtrees hung into the compact tree; owned here.
    std::vector<wxXmlNode*> m_wxChildren;
};

// The two forms an element of the tracks comes in, behind one face for the readers of tracks,
// regions and envelope points: Find (the value or nothing), Get (empty when missing), NameIs,
// ForEachChild (the element children in order), GetWxNode (the element in wx form, or null) and
// Raw (the element itself).
// Values are UTF-8.
class CompactSource {
public:
    explicit CompactSource(const Element* element)
        : m_element(element)
    {
    }
    std::optional<std::string_view> Find(const char* name) const { return m_element->Find(name, m_cursor); }
    std::string_view Get(const char* name) const { return Find(name).value_or(std::string_view()); }
    bool NameIs(const char* name) const { return m_element->NameIs(name); }
    template <class F>
    void ForEachChild(F&& f) const
    {
        for (const Element* child = m_element->GetFirstChild(); child; child = child->GetNext())
            f(CompactSource(child));
    }
    const wxXmlNode* GetWxNode() const { return m_element->GetWxNode(); }
    const Element* Raw() const { return m_element; }

private:
    const Element* m_element;
    mutable size_t m_cursor = 0;
};

class WxSource {
public:
    explicit WxSource(const wxXmlNode* node)
        : m_node(node)
    {
    }
    std::optional<std::string> Find(const char* name) const
    {
        wxString value;
        if (!m_node->GetAttribute(wxString::FromAscii(name), &value))
            return std::nullopt;
        return value.utf8_string();
    }
    std::string Get(const char* name) const { return Find(name).value_or(std::string()); }
    bool NameIs(const char* name) const { return m_node->GetName() == wxString::FromAscii(name); }
    template <class F>
    void ForEachChild(F&& f) const
    {
        for (const wxXmlNode* child = m_node->GetChildren(); child; child = child->GetNext())
            if (child->GetType() == wxXML_ELEMENT_NODE)
                f(WxSource(child));
    }
    const wxXmlNode* GetWxNode() const { return m_node; }
    const wxXmlNode* Raw() const { return m_node; }

private:
    const wxXmlNode* m_node;
};

} // namespace SessionXml
