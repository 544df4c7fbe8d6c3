// N::Element: the node of every object tree (session model, settings, documents read from XML,
// the markup user interface). An element holds named property values in a map of its own;
// reading falls back from the local value to the type's style value to the declared default,
// writing converts to the declared type and tells the property's metadata and the registered
// listeners about changes. Per-class behaviour lives in the type object, not in virtual
// functions of the element.
#pragma once

#include "ObjectModel/Values/Property.h"
#include "ObjectModel/Values/PropertyType.h"
#include "ObjectModel/Elements/StringHashMap.h"

#include <memory>
#include <string>
#include <vector>

class wxXmlNode;

namespace N {

class Collection;
class Element;

// Observers of element properties (views, panels, documents).
class PropertyListener {
public:
    virtual ~PropertyListener() = default;
    // Called after a change with the element, the name the listener was registered for (so "*"
    // for a listener of every property) and the value the element now shows.
    virtual void OnPropertyChanged(Element* element, const UString& name, Property* value) = 0;
};

// Property names that many classes use, each one shared text made once.
namespace Names {
const UString& Tag();
const UString& Children();
const UString& Child();
const UString& Name();
const UString& Id();
const UString& UID();
const UString& Content();
const UString& ContentProperty();
const UString& DefaultProperty();
const UString& cdata();
const UString& xName(); // "x:Name"
const UString& Run();
const UString& Text();
const UString& Value();
const UString& WeakRef();
// A name or short text read from a document (a tag, an attribute, a value), as a record shared
// with the earlier reads of the same bytes on this thread: documents repeat the same few names
// and values thousands of times, and a shared record is made without allocating and found by its
// address in the lookup caches. Long texts get a record of their own.
UString Intern(const char* bytes, size_t length);
inline UString Intern(const char* text) { return Intern(text, std::char_traits<char>::length(text)); }
} // namespace Names

// Markup extensions are values that stand for another value, evaluated when read or reported.
// Their class is built on top of elements and fills this in at start-up; until then no value
// counts as a markup extension.
struct MarkupExtensionHooks {
    const PropertyType* type = nullptr; // "MarkupExtension"
    // The value the extension provides for the target's property; not counted (it stays alive
    // at least as long as the extension).
    Property* (*ProvideValue)(Property* extension, Element* target, const UString& name) = nullptr;
};
MarkupExtensionHooks& GetMarkupExtensionHooks();

class Element : public Property {
public:
    // Property name to an owned reference (a stored value may be null).
    using PropertyMap = StringHashMap<Property*>;

    // Listeners registered for one name ("*" for every property), in order of registration.
    struct ListenerEntry {
        UString name;
        std::vector<PropertyListener*> listeners; // not owned; null while a removal is pending
    };
    struct EntryList;

    // Walks the local properties in map order, passing over transient values. Valid while the
    // element's map is not changed other than through SetValue of the iterator.
    class PropertyIterator {
    public:
        explicit PropertyIterator(const Element* element);
        virtual ~PropertyIterator() = default;
        // The number of stored entries, transient ones included.
        virtual size_t GetCount() const;
        // Each returns the value and writes the name; null at the end. A stored null value is
        // returned as null too: AtEnd tells the two apart.
        virtual Property* First(UString& name);
        virtual Property* Next(UString& name);
        // Replaces the value pointer of the current entry without touching any count.
        virtual void SetValue(Property* value);
        bool AtEnd() const { return m_current == PropertyMap::iterator(); }

    private:
        Property* Settle(UString& name);

        PropertyMap* m_map;
        PropertyMap::iterator m_current;
    };

    explicit Element(const PropertyType* type);
    // A plain element of type "Element" whose "Tag" is the given text.
    explicit Element(const UString& tag);
    Element(const Element&) = delete;
    ~Element() override;

    // The type's name, or "Element" for an element without a type.
    UString GetTypeName() const;

    // The value the element shows for a property, not counted: the local value, else the
    // type's style value, else the declared default (the declared type object when the
    // property was declared with a type only). Markup extensions are evaluated.
    Property* GetValue(const UString& name) const;
    // The value as the given type: a local value of another type is converted and stored back.
    Property* GetTypedValue(const PropertyType* type, const UString& name);
    // The locally stored value, only when its type is or derives from `type` (any when null).
    Property* GetLocalValue(const PropertyType* type, const UString& name) const;
    Property* GetLocalValue(const UString& name, const PropertyType* type = nullptr) const
    {
        return GetLocalValue(type, name);
    }
    const PropertyType* GetPropertyType(const UString& name) const;
    size_t GetPropertyCount() const { return m_map ? m_map->size() : 0; }
    // GetValue of "Children" as a collection, or null.
    Collection* GetChildren() const;
    // The local "Children" collection; with create, a new empty one is stored when missing.
    Collection* GetChildren(bool create);
    // A new iterator over the local properties; the caller deletes it.
    PropertyIterator* GetProperties() const;
    // The local properties in map order (null before the first value was stored).
    const PropertyMap* GetPropertyMap() const { return m_map; }

    // Stores a value (taken with Property::Acquire and converted to the declared type), or
    // removes the local value when given the Null value; notifies and returns true when the
    // shown value changed.
    bool SetValue(const UString& name, const Property* value);
    // Tells the property's metadata, then the listeners of the name and of "*".
    void NotifyPropertyChanged(const UString& name, Property* newValue, Property* oldValue);
    // A listener is registered once per name.
    void AddListener(const UString& name, PropertyListener* listener);
    // Removes the listener from that name's entry, or from every entry for "*" or an empty
    // name; true when an entry matched.
    bool RemoveListener(const UString& name, PropertyListener* listener);

    // Without deep, the first element of the "Children" collection whose property equals the
    // value; with deep, this element or the first element found through its properties.
    Element* FindElement(const UString& name, const Property* value, bool deep) const;
    // A new instance of the same type sharing this element's values.
    Element* CloneShallow() const;
    // A deep copy of an element (null when the value is not one); the caller owns it.
    static Element* Clone(const Property* value);
    // Sets every property of the source on the target; true when any of them changed.
    static bool CopyProperties(Element* target, const Element* source, bool deep);

    // The XML form of element trees (ElementXml.cpp). ToXmlNode writes the element into `node`,
    // or into a new element node added to `parent`: appended, or, with `previous`, inserted
    // after *previous (first when it is null) and *previous set to the new node. False only
    // when there is no element or nowhere to write it.
    static bool ToXmlNode(
        wxXmlNode* parent, const Element* element, wxXmlNode* node = nullptr, wxXmlNode** previous = nullptr);
    // Reads an element, text or CDATA node into `element`, or into a new object (one reference
    // for the caller): an element, a Run for text, a String value for CDATA. Null when nothing
    // could be made. Strict reading makes text elements of unknown tags and keeps text only up to
    // its first line feed; lenient reading makes plain elements of unknown tags.
    static Property* FromXmlNode(const wxXmlNode* node, Element* element, bool lenient);
    // Appends indented markup text of a value for display; true when it was written as plain
    // text rather than as an element.
    static bool DumpXml(const Property* element, UString& out, int level);

    // The same operations on an element that may be null.
    static Property* GetValue(const Element* element, const UString& name)
    {
        return element ? element->GetValue(name) : nullptr;
    }
    static Property* GetTypedValue(Element* element, const PropertyType* type, const UString& name)
    {
        return element ? element->GetTypedValue(type, name) : nullptr;
    }
    static Property* GetLocalValue(const Element* element, const PropertyType* type, const UString& name)
    {
        return element ? element->GetLocalValue(type, name) : nullptr;
    }
    static bool SetValue(Element* element, const UString& name, const Property* value)
    {
        return element && element->SetValue(name, value);
    }
    static Collection* GetChildren(const Element* element)
    {
        return element ? element->GetChildren() : nullptr;
    }
    static Element* FindElement(const Element* element, const UString& name, const Property* value, bool deep)
    {
        return element ? element->FindElement(name, value, deep) : nullptr;
    }
    static void AddListener(Element* element, const UString& name, PropertyListener* listener)
    {
        if (element)
            element->AddListener(name, listener);
    }
    static bool RemoveListener(Element* element, const UString& name, PropertyListener* listener)
    {
        return element && element->RemoveListener(name, listener);
    }

private:
    // NotifyPropertyChanged with the property's declaration already looked up (may be null).
    void NotifyPropertyChanged(
        const PropertyDescriptor* descriptor, const UString& name, Property* newValue, Property* oldValue);
    void CompactListeners();

    PropertyMap* m_map = nullptr;
    EntryList* m_listeners = nullptr;
};

// The type object "Element" (base "x:Type"); it creates plain elements of its own type.
class ElementTypeImpl : public PropertyType {
public:
    Property* CreateInstance() const override;

protected:
    ElementTypeImpl(const UString& name, const PropertyType* base)
        : PropertyType(name, base)
    {
    }
    friend PropertyType* GetElementType();
};

PropertyType* GetElementType();

} // namespace N
