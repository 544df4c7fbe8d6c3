// Element classes for the XML reader and writer tests, and a compact text form of element trees.
//
// "Xt..." classes are the tests' own: an effect chain (a collection type), effects with
// declared properties, a panel whose default property holds one element, a list whose default
// property is a collection, and a box with declared property elements. The flow-text classes
// ("TextElement", "Run", "Span", ...) come from the text library when it is linked; until then
// EnsureFlowTextTypes registers stand-ins of the same names and bases.
#pragma once

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/PropertyDescriptor.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace XmlTest {

class PlainType : public N::ElementTypeImpl {
public:
    using Declare = void (*)(N::PropertyType*);
    PlainType(const char* name, const N::PropertyType* base, Declare declare = nullptr)
        : ElementTypeImpl(name, base), m_declare(declare)
    {
    }
    N::Property* CreateInstance() const override
    {
        if (m_declare) {
            std::exchange(m_declare, nullptr)(const_cast<PlainType*>(this));
        }
        return new N::Element(this);
    }

private:
    mutable Declare m_declare;
};

class CollectionType : public N::CollectionTypeImpl {
public:
    explicit CollectionType(const char* name) : CollectionTypeImpl(name, N::GetCollectionType()) { }
    N::Property* CreateInstance() const override { return new N::Collection(this); }
};

inline const N::PropertyType* EffectType()
{
    static N::PropertyType* type = new PlainType("XtEffect", N::GetElementType(), [](N::PropertyType* t) {
        N::Property gain(0.0);
        new N::PropertyDescriptor(t, "Gain", &gain);
        N::Property order(0);
        new N::PropertyDescriptor(t, "Order", &order);
        new N::PropertyDescriptor(t, "Bypass", N::GetFalse());
        new N::PropertyDescriptor(t, "Name", N::GetStringType());
    });
    return type;
}

inline const N::PropertyType* ChainType()
{
    static N::PropertyType* type = new CollectionType("XtChain");
    return type;
}

inline const N::PropertyType* TagsType()
{
    static N::PropertyType* type = new CollectionType("XtTags");
    return type;
}

inline const N::PropertyType* PanelType()
{
    static N::PropertyType* type = new PlainType("XtPanel", N::GetElementType(), [](N::PropertyType* t) {
        N::Property content("Content");
        new N::PropertyDescriptor(t, "DefaultProperty", &content);
    });
    return type;
}

inline const N::PropertyType* ListType()
{
    static N::PropertyType* type = new PlainType("XtList", N::GetElementType(), [](N::PropertyType* t) {
        N::Property items("Items");
        new N::PropertyDescriptor(t, "DefaultProperty", &items);
        new N::PropertyDescriptor(t, "Items", N::GetEmptyCollection());
    });
    return type;
}

inline const N::PropertyType* BoxType()
{
    static N::PropertyType* type = new PlainType("XtBox", N::GetElementType(), [](N::PropertyType* t) {
        new N::PropertyDescriptor(t, "Tags", TagsType());
        new N::PropertyDescriptor(t, "Header", N::GetElementType());
        new N::PropertyDescriptor(t, "Grid.Cells", N::GetEmptyCollection());
        new N::PropertyDescriptor(t, "Layout.Margin", EffectType());
    });
    return type;
}

inline const bool s_registered = (EffectType(), ChainType(), TagsType(), PanelType(), ListType(), BoxType(), true);

// A new element of the named type; null when the name gives no element (a value made by the
// name is released).
inline N::Ref<N::Element> Create(const char* typeName)
{
    return N::Ref<N::Element>(N::TakeAs<N::Element>(N::PropertyType::CreateByName(typeName)));
}

inline void Set(N::Element* element, const char* name, const N::Property& value)
{
    element->SetValue(name, &value);
}

inline std::string Dump(const N::Property* value);

// Type name, "<tag>" for a local tag, "{name=value ...}" for the other local properties sorted
// by name, and "[item, ...]" for the items of a collection.
inline std::string DumpElement(const N::Element* element)
{
    std::string out = element->GetTypeName().c_str();
    std::vector<std::pair<std::string, std::string>> properties;
    if (const auto* map = element->GetPropertyMap()) {
        for (auto it = map->begin(); it != map->end(); ++it) {
            std::string name = it->first.c_str();
            if (name == "Tag")
                out += "<" + std::string(N::Property::ToString(it->second).c_str()) + ">";
            else
                properties.emplace_back(name, Dump(it->second));
        }
    }
    std::sort(properties.begin(), properties.end());
    if (!properties.empty()) {
        out += "{";
        for (size_t i = 0; i < properties.size(); ++i)
            out += (i ? " " : "") + properties[i].first + "=" + properties[i].second;
        out += "}";
    }
    if (const auto* collection = dynamic_cast<const N::Collection*>(element)) {
        out += "[";
        for (size_t i = 0; i < collection->GetCount(); ++i)
            out += (i ? ", " : "") + Dump(collection->Item(i));
        out += "]";
    }
    return out;
}

inline std::string Dump(const N::Property* value)
{
    if (!value)
        return "null";
    if (const auto* element = dynamic_cast<const N::Element*>(value))
        return DumpElement(element);
    std::string text = N::Property::ToString(value).c_str();
    if (value->GetType() == N::GetStringType())
        return "'" + text + "'";
    return std::string(N::PropertyType::GetName(value->GetType()).c_str()) + "(" + text + ")";
}

} // namespace XmlTest
