// MarkupReading: what the text markup reader (XamlParser) and the binary one (BamlReader) share:
// the resource dictionaries in scope while a document is read, the markup extensions of
// attribute values ("{Binding Path, Mode=TwoWay}", "{StaticResource key}", ...), the Style
// elements read, and the implicit-style step for each element that ends. The two grammars differ
// in a few rules, chosen by the Grammar given at construction:
//
// - Text: line feeds are removed from an extension; "RelativeSource" makes a RelativeSource; a
//   named Binding piece holding an unclosed '{' is joined with the next piece; StaticResource
//   searches the scopes innermost first, then the system colours and the theme dictionary.
// - Binary: line feeds are kept; "RelativeSource" stays text; Binding pieces are never joined;
//   StaticResource searches the scopes outermost first and stores the inner text when nothing
//   has the key; DynamicResource falls back to the built-in theme; there is no theme dictionary.
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Elements/StringHashMap.h"
#include "UI/Controls/Resources/ResourceDictionary.h"
#include "UI/Controls/Resources/ResourceReferences.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class PropertyPath;

class MarkupReading {
public:
    enum class Grammar { Text, Binary };

    // Markup extensions nested deeper than this store nothing for their attribute: a reader of
    // outside files must not recurse as deep as a hostile attribute of braces asks.
    static constexpr int MaxExtensionDepth = 64;

    explicit MarkupReading(Grammar grammar) : m_grammar(grammar) { }
    virtual ~MarkupReading();

    // The dictionaries in scope now, the outermost first (not counted).
    const ResourceReferences::Stack& GetScopes() const { return m_scopeStack; }
    // Every Style element read so far; null before the first one.
    ResourceDictionary* GetStyleDictionary() const { return m_styles.get(); }

protected:
    // A named argument of an extension, applied to the object the extension made (so a braced
    // value is parsed as a nested extension by the reader's own rule).
    virtual bool SetExtensionArgument(N::Element* element, const UString& name, const UString& text) = 0;
    // True when the value is one of the objects still open (an ancestor of what is being read).
    virtual bool IsOpen(const N::Property* value) const = 0;
    // The element with that "x:Name" in the objects still open, the innermost first, or null.
    virtual N::Element* FindOpenElement(const UString& name) const = 0;
    // The text reader's theme scope joins the scopes the first time a theme lookup may be needed.
    virtual void LoadThemeScope() { }

    void PushScope(ResourceDictionary* dictionary, const N::Element* owner);
    void ResetScopes();
    // The markup extension inside the braces, for the element's property.
    bool ParseExtension(N::Element* element, const UString& name, std::string_view inner);
    // The binary reader's static resource step: true when the key was found and stored.
    bool ResolveStaticBinary(N::Element* element, const UString& name, const UString& key);
    // A Style goes to the style dictionary; other elements get the keyless styles of the scopes
    // for their type, and the scope their own "Resources" pushed ends with them.
    void ApplyImplicitStyles(N::Element* object);
    void AddStyle(N::Element* style);

    bool m_hasScopes = false; // a scope was pushed in this document

private:
    // The lookups over a scope and the scopes around it, each with the sum of those scopes'
    // entry counts it was found with: a dictionary that gained (or lost) entries since makes the
    // lookup run again.
    struct Lookup {
        N::Ref<N::Property> found; // null when nothing had the key
        size_t entries = 0;
    };
    struct Scope {
        N::Ref<ResourceDictionary> dictionary;
        const N::Element* owner; // the element whose "Resources" pushed it
        std::unique_ptr<N::StringHashMap<Lookup>> lookups; // made at the first lookup
    };

    bool ApplyExtension(N::Element* element, const UString& name, std::string& text);
    // The path a binding's positional text makes, parsed once per text and document: each
    // binding stores a copy sharing its steps. Null for a blank text.
    const PropertyPath* SharedPath(const UString& text);
    // ResourceReferences::StaticLookup over the scopes, remembered by the innermost scope.
    N::Property* StaticLookup(const UString& key);
    // The same over the outermost `count` scopes, remembered by the innermost of them.
    N::Property* StaticLookup(size_t count, const UString& key);
    bool ApplyBinding(N::Element* element, const UString& name, std::string_view arguments);
    bool ApplyTemplateBinding(N::Element* element, const UString& name, std::string_view arguments);
    bool ApplyRelativeSource(N::Element* element, const UString& name, std::string_view arguments);
    // Stores a value the extension made, unless a nested extension went too deep.
    bool Store(N::Element* element, const UString& name, const N::Property* value);

    Grammar m_grammar;
    std::vector<Scope> m_scopes;
    ResourceReferences::Stack m_scopeStack; // m_scopes' dictionaries, for the lookups
    N::Ref<ResourceDictionary> m_styles;
    int m_extensionDepth = 0;
    std::deque<std::string> m_texts; // the extension text being read at each depth
    bool m_extensionTooDeep = false; // set for the whole of the attribute being parsed
    N::StringHashMap<PropertyPath*> m_paths { 0 }; // counted
    std::string m_joined; // a Binding piece joined with the next one
};
