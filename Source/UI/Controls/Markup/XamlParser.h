// XamlParser: reads the program's markup dialect into a tree of markup objects. On top of the
// element-tree parsing it knows "x:" type tags (a simple value written as an element becomes a
// ResourceHolder), markup extensions in attribute values ("{Binding Path, Mode=TwoWay}",
// "{StaticResource key}", ...), the resource dictionaries in scope while the document is read,
// implicit styles (a keyless Style for a type, applied to each element of that type that ends
// inside its scope) and the visual parents of nested framework elements.
//
//     XamlParser parser;
//     if (parser.ParseStream(stream))
//         content = N::Ref<N::Element>::Share(parser.GetRoot());
//
// Extensions, scopes and implicit styles are MarkupReading's, shared with the binary reader.
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Xml/XmlElementParser.h"
#include "UI/Controls/Markup/MarkupReading.h"

#include <string_view>

class ResourceDictionary;

class XamlParser : public N::Element, public XmlElementParser, public MarkupReading {
public:
    // Readers of views and dictionaries pass false; the XML data provider passes true.
    explicit XamlParser(bool first = false, const N::PropertyType* type = nullptr);
    ~XamlParser() override;

    N::Element* CreateElement(const char* tag, const char** attributes) override;
    bool SetAttribute(N::Element* element, const UString& name, const UString& text) override;
    bool SetProperty(N::Element* element, const UString& name, const N::Property* value) override;
    void AddChild(N::Element* child) override;
    bool PopElement() override;
    void OnStartElement(const char* name, const char** attributes) override;
    void OnEndElement(const char* name) override;
    void OnEndDocument() override;
    void Reset() override;
    // The tree of each document is made in an object arena of its own (ObjectArena.h).
    bool ParseBuffer(const wxString& sourceName, size_t length, const char* bytes) override;
    bool ParseStream(wxInputStream& stream) override;
    bool ParseOpenFile(wxFile& file) override;

protected:
    bool SetExtensionArgument(N::Element* element, const UString& name, const UString& text) override;
    void LoadThemeScope() override;
    bool IsOpen(const N::Property* value) const override;
    N::Element* FindOpenElement(const UString& name) const override;

private:
    bool m_themeLoaded = false;
};

N::PropertyType* GetXamlParserType(); // "XamlParser", base "Element"
