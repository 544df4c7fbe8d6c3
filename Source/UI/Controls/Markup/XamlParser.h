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
// Resource references are resolved by ResourceReferences over the scopes collected here.
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Xml/XmlElementParser.h"
#include "UI/Controls/Resources/ResourceReferences.h"

#include <string_view>

class ResourceDictionary;

class XamlParser : public N::Element, public XmlElementParser {
public:
    // Readers of views and dictionaries pass false; the XML data provider passes true.
    explicit XamlParser(bool first = false, const N::PropertyType* type = nullptr);
    ~XamlParser() override;

    // Markup extensions nested deeper than this store nothing for their attribute: a reader of
    // outside files must not recurse as deep as a hostile attribute of braces asks.
    static constexpr int MaxExtensionDepth = 64;

    N::Element* CreateElement(const char* tag, const char** attributes) override;
    bool SetAttribute(N::Element* element, const UString& name, const UString& text) override;
    bool SetProperty(N::Element* element, const UString& name, const N::Property* value) override;
    void AddChild(N::Element* child) override;
    bool PopElement() override;
    void OnStartElement(const char* name, const char** attributes) override;
    void OnEndElement(const char* name) override;
    void OnEndDocument() override;
    void Reset() override;

    // The dictionaries in scope now, the outermost first (not counted).
    const ResourceReferences::Stack& GetScopes() const { return m_scopeStack; }
    // Every Style element read so far, indexed at the end of the document; null before the
    // first one.
    ResourceDictionary* GetStyleDictionary() const { return m_styles.get(); }

private:
    struct Scope {
        N::Ref<ResourceDictionary> dictionary;
        const N::Element* owner; // the element whose "Resources" pushed it
    };

    void PushScope(ResourceDictionary* dictionary, const N::Element* owner);
    // The markup extension inside the braces, for the element's property.
    bool ParseExtension(N::Element* element, const UString& name, std::string_view inner);
    bool ApplyExtension(N::Element* element, const UString& name, std::string& text);
    bool ApplyBinding(N::Element* element, const UString& name, std::string_view arguments);
    bool ApplyTemplateBinding(N::Element* element, const UString& name, std::string_view arguments);
    bool ApplyRelativeSource(N::Element* element, const UString& name, std::string_view arguments);
    // The registered "ThemeResource" object joins the scopes the first time a theme lookup may
    // be needed.
    void LoadThemeScope();
    // Stores a value the extension made, unless a nested extension went too deep.
    bool Store(N::Element* element, const UString& name, const N::Property* value);
    // True when the value is one of the objects still open (an ancestor of what is being read).
    bool IsOpen(const N::Property* value) const;
    // The element with that "x:Name" in the objects still open, the innermost first, or null.
    N::Element* FindOpenElement(const UString& name) const;
    void ApplyImplicitStyles(N::Element* object);

    std::vector<Scope> m_scopes;
    ResourceReferences::Stack m_scopeStack; // m_scopes' dictionaries, for the lookups
    bool m_hasScopes = false; // a scope was pushed in this document
    bool m_themeLoaded = false;
    N::Ref<ResourceDictionary> m_styles;
    int m_extensionDepth = 0;
    bool m_extensionTooDeep = false; // set for the whole of the attribute being parsed
};

N::PropertyType* GetXamlParserType(); // "XamlParser", base "Element"
