// XmlElementParser: reads an XML document into a tree of N::Element objects while expat reads
// it. Each XML element becomes an object created by its tag through the type registry (a
// "TextElement" tagged with the name when no class has it), attributes become property values
// that the declared types convert, tags of the form owner, dot, property set a property of the
// enclosing object, text becomes the content of the enclosing object, and "xml:space" decides
// whether white space around text is kept.
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Xml/XmlParser.h"

#include <string>
#include <vector>

namespace N {
class Namespace;
}

// How the XML readers record the logical parent of a flow-text element; the text element classes
// install it when they register. Without it no logical parent is recorded.
struct TextElementHooks {
    // Records parent as the logical parent of element (kept only for framework content parents).
    void (*SetParent)(N::Element* element, N::Element* parent) = nullptr;
};
TextElementHooks& GetTextElementHooks();

class XmlElementParser : public XmlParser {
public:
    // With noRegistry set, tags are not looked up in the type registry: every element becomes a
    // "TextElement" tagged with its name. The first flag is kept for subclasses.
    explicit XmlElementParser(bool first = true, bool noRegistry = false);
    ~XmlElementParser() override;

    // Elements nested deeper than this end the parse with an error: trees are released and
    // written recursively, and a hostile document must not exhaust the stack.
    static constexpr size_t MaxDepth = 1024;

    // The root of the tree after a successful parse, not counted: a caller that keeps it takes
    // its own reference before the parser goes.
    N::Element* GetRoot() const { return m_root; }

    // A tag-to-type map consulted before the type registry; the caller keeps it alive while
    // parsing. None by default.
    void SetNamespace(const N::Namespace* ns) { m_namespace = ns; }

    void Reset() override;
    void OnStartElement(const char* name, const char** attributes) override;
    void OnEndElement(const char* name) override;
    void OnCharacterData(const char* bytes, int length) override;

    // N::PropertyType::CreateByName, with the types found by earlier calls remembered (one table
    // per thread): documents name the same few classes thousands of times. The binary readers use
    // it too.
    static N::Property* CreateByName(const UString& name);

    // Creates the object for a tag and applies its attributes; a new reference, or null.
    virtual N::Element* CreateElement(const char* tag, const char** attributes);
    virtual bool SetProperty(N::Element* element, const UString& name, const N::Property* value);
    // Sets a String value of the text; the declared type converts it. An empty name is ignored.
    virtual bool SetAttribute(N::Element* element, const UString& name, const UString& text);
    // Places a child in the tree and makes it current; takes over the caller's reference.
    virtual void AddChild(N::Element* child);
    // Ends the innermost element; false when only the root's record is left.
    virtual bool PopElement();

protected:
    // The state to restore when the element above a record ends. The record keeps its element
    // alive, so an object that found no place in the tree (a value its property refused) can
    // still take its children until it ends.
    struct Record {
        N::Ref<N::Element> element; // current inside this element; null inside a property element
        N::Ref<N::Element> owner; // the property owner inside this element
        const N::PropertyType* type = nullptr;
        UString propertyName;
        bool preserve = false;
        unsigned char kind = 0;
    };

    // The object for a tag: the namespace, the type registry, else a tagged "TextElement".
    N::Element* CreateObject(const char* tag);
    // Applies an expat attribute array in document order, "xml:space" setting the preserve mode.
    void ApplyAttributes(N::Element* object, const char** attributes);
    void PushRecord(N::Element* element, N::Element* owner, const N::PropertyType* type,
        const UString& propertyName, bool preserve);
    // Puts the collected text into the current object and empties it.
    void FlushText();
    static bool IsTextElement(const N::Property* value);
    // A collection for the property element's children, stored on the current object.
    void OpenCollection(const UString& storeName);
    void StartPropertyElement(const char* name, const char* dot);

    const N::Namespace* m_namespace = nullptr;
    bool m_first;
    bool m_preserve = false;
    bool m_noRegistry;
    std::vector<Record> m_records;
    N::Element* m_root = nullptr; // counted
    N::Element* m_topLevel = nullptr;
    N::Element* m_current = nullptr;
    std::string m_text; // character data collected since the last flush
    UString m_propertyName;
    const N::PropertyType* m_propertyType = nullptr;
    N::Element* m_propertyOwner = nullptr;
};
