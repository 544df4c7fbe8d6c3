#include "ObjectModel/Xml/XmlElementParser.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Namespace.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/ValueCast.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <wx/intl.h>

namespace {

// A type object itself (a declared type standing in for a missing default), not an instance of
// a type: element types derive from "x:Type" too.
const N::PropertyType* AsTypeObject(const N::Property* value)
{
    return N::ValueCast<N::PropertyType>(value);
}

// The collection type itself, or a type derived from it that the child is not an instance of
// (a child that is itself such a collection is the property's value, not an item of it).
bool IsCollectionFor(const N::PropertyType* type, const N::Element* child)
{
    const N::PropertyType* collection = N::GetCollectionType();
    if (type == collection)
        return true;
    return N::PropertyType::IsKindOf(type, collection) && !N::PropertyType::IsKindOf(child->GetType(), type);
}

bool IsXmlBlank(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// The collection an element holds under a name, ready to take items: the shared empty default
// is replaced by a collection of the element's own first. Null when the value is no collection.
N::Collection* OwnCollection(XmlElementParser& parser, N::Element* element, const UString& name)
{
    auto* collection = N::ValueCast<N::Collection>(element->GetValue(name));
    if (collection != N::GetEmptyCollection())
        return collection;
    N::Ref<N::Collection> fresh(new N::Collection(N::GetCollectionType()));
    parser.SetProperty(element, name, fresh.get());
    return N::ValueCast<N::Collection>(element->GetLocalValue(nullptr, name));
}

void SetLogicalParent(N::Element* element, N::Element* parent)
{
    if (auto setParent = GetTextElementHooks().SetParent)
        setParent(element, parent);
}

} // namespace

TextElementHooks& GetTextElementHooks()
{
    static TextElementHooks hooks;
    return hooks;
}

// Documents name the same few classes thousands of times, and the registry is searched from its
// start. Type objects live for the whole run, so a remembered one never goes stale; names no type
// has are not remembered, as a type may still be registered later. One table per thread:
// importers read on workers too.
N::Property* XmlElementParser::CreateByName(const UString& name)
{
    // Tags read from documents are shared records (N::Names::Intern): a slot found by the
    // record's address answers first. The slot holds a reference, so the address cannot come
    // back for another text meanwhile.
    struct Recent {
        UString name;
        const N::PropertyType* type = nullptr;
    };
    thread_local Recent recent[64];
    Recent& slot = recent[(reinterpret_cast<uintptr_t>(name.GetData()) >> 4) & 63];
    if (name.GetData() && slot.name.GetData() == name.GetData())
        return slot.type->CreateInstance();
    thread_local std::unordered_map<std::string, const N::PropertyType*> found;
    const std::string key(name.c_str(), name.Length());
    const N::PropertyType* type = nullptr;
    if (const auto it = found.find(key); it != found.end())
        type = it->second;
    else if ((type = N::PropertyType::FindType(name)))
        found.emplace(key, type);
    if (!type)
        return nullptr;
    slot.name = name;
    slot.type = type;
    return type->CreateInstance();
}

XmlElementParser::XmlElementParser(bool first, bool noRegistry) : m_first(first), m_noRegistry(noRegistry) { }

XmlElementParser::~XmlElementParser()
{
    m_records.clear();
    if (m_root)
        m_root->Release();
}

void XmlElementParser::Reset()
{
    XmlParser::Reset();
    m_records.clear();
    if (m_root)
        m_root->Release();
    m_root = m_topLevel = m_current = nullptr;
    // A failed parse can leave text and a property element behind; none of it belongs to the
    // next document.
    m_text.clear();
    m_propertyName.Clear();
    m_propertyType = nullptr;
    m_propertyOwner = nullptr;
    m_preserve = false;
}

void XmlElementParser::PushRecord(N::Element* element, N::Element* owner, const N::PropertyType* type,
    const UString& propertyName, bool preserve)
{
    Record record;
    record.element = N::Ref<N::Element>::Share(element);
    record.owner = N::Ref<N::Element>::Share(owner);
    record.type = type;
    record.propertyName = propertyName;
    record.preserve = preserve;
    m_records.push_back(std::move(record));
}

bool XmlElementParser::IsTextElement(const N::Property* value)
{
    return value && N::PropertyType::IsKindOf(value->GetType(), GetTextElementType());
}

N::Element* XmlElementParser::CreateElement(const char* tag, const char** attributes)
{
    N::Element* object = CreateObject(tag);
    ApplyAttributes(object, attributes);
    return object;
}

N::Element* XmlElementParser::CreateObject(const char* tag)
{
    const UString name = N::Names::Intern(tag);
    N::Element* object = N::Namespace::CreateElement(m_namespace, name);
    if (!object && !m_noRegistry) // a tag naming a plain value type holds no element
        if (N::Property* made = CreateByName(name))
            if (!(object = N::ValueCast<N::Element>(made)))
                made->Release();
    if (!object) {
        object = new TextElement();
        if (N::Property::ToString(object->GetValue(N::Names::Tag())) != name) {
            N::Property value(name);
            object->SetValue(N::Names::Tag(), &value);
        }
    }
    return object;
}

void XmlElementParser::ApplyAttributes(N::Element* object, const char** attributes)
{
    for (const char** a = attributes; a && a[0]; a += 2) {
        if (strcmp(a[0], "xml:space") == 0) {
            if (strcmp(a[1], "preserve") == 0)
                m_preserve = true;
            else if (strcmp(a[1], "default") == 0)
                m_preserve = false;
            continue;
        }
        // Attribute values repeat too (numbers, enumeration names, the same references).
        SetAttribute(object, N::Names::Intern(a[0]), N::Names::Intern(a[1]));
    }
}

bool XmlElementParser::SetAttribute(N::Element* element, const UString& name, const UString& text)
{
    if (name.IsEmpty())
        return false;
    N::Property value(text);
    return N::Element::SetValue(element, name, &value);
}

bool XmlElementParser::SetProperty(N::Element* element, const UString& name, const N::Property* value)
{
    return N::Element::SetValue(element, name, value);
}

void XmlElementParser::FlushText()
{
    if (m_text.empty())
        return;
    size_t begin = 0, end = m_text.size();
    if (!m_preserve) {
        while (begin < end && IsXmlBlank(m_text[begin]))
            ++begin;
        while (end > begin && IsXmlBlank(m_text[end - 1]))
            --end;
    }
    UString text(m_text.data() + begin, end - begin);
    m_text.clear();
    // Text directly inside a property element reaches no object.
    if (text.IsEmpty() || !m_current)
        return;

    UString contentProperty = N::Property::ToString(m_current->GetValue(N::Names::DefaultProperty()));
    if (!contentProperty.IsEmpty()) {
        N::Property* value = m_current->GetValue(contentProperty);
        if (value && N::PropertyType::IsKindOf(value->GetType(), N::GetCollectionType())) {
            if (N::Collection* collection = OwnCollection(*this, m_current, contentProperty)) {
                N::Ref<N::Element> run(new Run(text));
                collection->Add(run.get());
                SetLogicalParent(run.get(), m_current);
            }
        } else {
            N::Property textValue(text);
            SetProperty(m_current, contentProperty, &textValue);
        }
    } else if (IsTextElement(m_current)) {
        if (N::Collection* children = m_current->GetChildren(true)) {
            N::Ref<N::Element> run(new Run(text));
            children->Add(run.get());
            SetLogicalParent(run.get(), m_current);
        }
    } else {
        SetAttribute(m_current, N::Names::Content(), text);
    }
}

void XmlElementParser::AddChild(N::Element* child)
{
    N::Ref<N::Element> owned(child); // the tree takes its own references
    FlushText();
    N::Element* parent = m_current;

    if (m_propertyOwner) {
        bool placed = false;
        if (m_propertyType && IsCollectionFor(m_propertyType, child)) {
            N::Ref<N::Collection> collection(N::TakeAs<N::Collection>(m_propertyType->CreateInstance()));
            if (collection) {
                SetProperty(m_propertyOwner, m_propertyName, collection.get());
                collection->Add(child);
                // Later children of the same property element go to this collection.
                Record& top = m_records.back();
                top.element = N::Ref<N::Element>::Share(collection.get());
                top.owner.Reset();
                placed = true;
            }
        }
        if (!placed)
            SetProperty(m_propertyOwner, m_propertyName, child);
        m_propertyName.Clear();
        m_propertyType = nullptr;
        m_propertyOwner = nullptr;
    } else if (parent) {
        if (auto* collection = N::ValueCast<N::Collection>(parent)) {
            collection->Add(child);
        } else {
            UString contentProperty = N::Property::ToString(parent->GetValue(N::Names::DefaultProperty()));
            if (contentProperty.IsEmpty() || contentProperty == N::Names::Children()) {
                if (N::Collection* children = parent->GetChildren(true))
                    children->Add(child);
            } else if (N::ValueCast<N::Collection>(parent->GetValue(contentProperty))) {
                if (N::Collection* items = OwnCollection(*this, parent, contentProperty))
                    items->Add(child);
            } else {
                SetProperty(parent, contentProperty, child);
            }
        }
    }
    // With neither an owner nor a current object (inside a property element that had no object
    // to set), the child finds no place; its record keeps it until it ends.

    if (IsTextElement(child))
        SetLogicalParent(child, parent);
    PushRecord(child, nullptr, nullptr, UString(), m_preserve);
    m_current = child;
}

bool XmlElementParser::PopElement()
{
    FlushText();
    if (m_records.size() <= 1)
        return false;
    m_records.pop_back();
    const Record& top = m_records.back();
    m_current = top.element.get();
    m_propertyName = top.propertyName;
    m_propertyOwner = top.owner.get();
    m_propertyType = top.type;
    m_preserve = top.preserve;
    return true;
}

void XmlElementParser::StartPropertyElement(const char* name, const char* dot)
{
    // Nothing owns a property element outside an object (at the top of the document, or
    // directly inside another property element), and a tag ending in its dot names no property.
    if (!m_current || !dot[1])
        OnExpatError(wxString::Format(_("Failed to create node '%s'"), wxString::FromUTF8(name)));
    // Shared records: the same property elements repeat throughout a document.
    const UString property = N::Names::Intern(dot + 1);
    const UString whole = N::Names::Intern(name);

    N::Property* value = m_current->GetValue(property);
    if (value && value->GetType()) {
        m_propertyName = property;
        m_propertyOwner = m_current;
        const N::PropertyType* declared = AsTypeObject(value);
        m_propertyType = declared ? declared : value->GetType();
        PushRecord(nullptr, m_current, m_propertyType, property, m_preserve);
        m_current = nullptr;
        return;
    }

    const N::PropertyDescriptor* descriptor = N::PropertyType::FindPropertyDescriptor(m_current->GetType(), whole);
    if (!descriptor) {
        OpenCollection(property);
        return;
    }
    N::Property* defaultValue = descriptor->GetDefaultValue();
    if (defaultValue == N::GetEmptyCollection()) {
        OpenCollection(whole);
        return;
    }

    N::Ref<N::Property> instance;
    if (const N::PropertyType* declaredType = AsTypeObject(defaultValue)) {
        instance.Reset(declaredType->CreateInstance());
        if (instance)
            SetProperty(m_current, whole, instance.get());
    }
    auto* owner = N::ValueCast<N::Element>(instance.get());
    const N::PropertyType* type = owner ? owner->GetType() : nullptr;
    if (owner) {
        const N::PropertyDescriptor* declared = N::PropertyType::FindPropertyDescriptor(owner->GetType(), property);
        if (const N::PropertyType* declaredType = declared ? AsTypeObject(declared->GetDefaultValue()) : nullptr)
            type = declaredType;
    }
    m_propertyName = property;
    m_propertyOwner = owner;
    m_propertyType = type;
    // Every child of this property element goes to the same owner.
    PushRecord(nullptr, owner, type, property, m_preserve);
    m_current = nullptr;
}

void XmlElementParser::OpenCollection(const UString& storeName)
{
    N::Ref<N::Collection> collection(new N::Collection(N::GetCollectionType()));
    SetProperty(m_current, storeName, collection.get());
    m_propertyName.Clear();
    m_propertyOwner = nullptr;
    m_propertyType = nullptr;
    PushRecord(collection.get(), nullptr, nullptr, UString(), m_preserve);
    m_current = collection.get();
}

void XmlElementParser::OnStartElement(const char* name, const char** attributes)
{
    if (m_records.size() >= MaxDepth)
        OnExpatError(wxString::Format(_("Elements nested too deeply at '%s'"), wxString::FromUTF8(name)));
    // The text so far belongs to the element that holds it, under that element's xml:space
    // mode, whatever the new element's attributes say.
    FlushText();
    const char* dot = strchr(name, '.');
    if (dot && dot != name) {
        StartPropertyElement(name, dot);
        return;
    }
    if (strcmp(name, "x:XData") == 0) {
        m_propertyName = "XData";
        m_propertyOwner = m_current;
        m_propertyType = nullptr;
        PushRecord(nullptr, m_current, nullptr, m_propertyName, m_preserve);
        return;
    }

    N::Element* object = CreateElement(name, attributes);
    if (!object)
        OnExpatError(wxString::Format(_("Failed to create node '%s'"), wxString::FromUTF8(name)));
    if (!m_root) {
        m_root = m_current = m_topLevel = object;
        PushRecord(object, nullptr, nullptr, UString(), m_preserve);
        return;
    }
    if (!m_topLevel) {
        m_current = m_root;
        m_topLevel = object;
    }
    AddChild(object);
}

void XmlElementParser::OnEndElement(const char* name)
{
    if (PopElement())
        return;
    bool balanced = m_current == m_topLevel;
    m_topLevel = nullptr;
    if (!balanced)
        OnExpatError(wxString::Format(_("Unbalanced tag '%s'"), wxString::FromUTF8(name)));
}

void XmlElementParser::OnCharacterData(const char* bytes, int length)
{
    if (length > 0)
        m_text.append(bytes, size_t(length));
}
