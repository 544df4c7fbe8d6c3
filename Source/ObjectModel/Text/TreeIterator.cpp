#include "ObjectModel/Text/TreeIterator.h"

#include "ObjectModel/Elements/Collection.h"

using N::Collection;
using N::Element;
using N::Property;
using N::Ref;

N::PropertyType* GetTreeIteratorType()
{
    static N::PropertyType* type = new N::PropertyType(UString("TreeIterator"), nullptr);
    return type;
}

namespace {
const bool s_registered = (GetTreeIteratorType(), true);
}

TreeIterator::TreeIterator(Element* element, TreeIterator* parent, Element* after)
    : TreeIterator(Element::GetChildren(element), parent)
{
    if (m_collection && after)
        m_index = m_collection->IndexOf(after);
}

TreeIterator::TreeIterator(Collection* collection, TreeIterator* parent)
    : Property(GetTreeIteratorType(), 0)
    , m_parent(parent)
    , m_collection(collection)
{
    if (m_parent)
        m_parent->AddRef();
    if (m_collection)
        m_collection->AddRef();
}

TreeIterator::~TreeIterator()
{
    if (m_child)
        m_child->Release();
    if (m_collection)
        m_collection->Release();
    if (m_parent)
        m_parent->Release();
}

Collection* TreeIterator::ChildrenOf(const Property* item)
{
    auto* element = dynamic_cast<const Element*>(item);
    Collection* children = element ? element->GetChildren() : nullptr;
    return children && !children->IsEmpty() ? children : nullptr;
}

Property* TreeIterator::Next(Ref<TreeIterator>& iterator)
{
    while (iterator) {
        TreeIterator* level = iterator.get();
        const long count = level->m_collection ? long(level->m_collection->GetCount()) : 0;
        if (level->m_index + 1 >= count) {
            // This level is done: go on in the level above, or stay at the end.
            if (!level->m_parent) {
                level->m_index = count;
                return nullptr;
            }
            iterator = Ref<TreeIterator>::Share(level->m_parent);
            continue;
        }
        Property* item = level->m_collection->Item(size_t(++level->m_index));
        if (Collection* children = ChildrenOf(item)) {
            iterator = Ref<TreeIterator>(new TreeIterator(children, level));
            continue;
        }
        return item;
    }
    return nullptr;
}

Property* TreeIterator::FindNext(const UString& name, const UString& text, bool wildcard)
{
    if (m_child) {
        if (Property* hit = m_child->FindNext(name, text, wildcard))
            return hit;
        m_child->Release();
        m_child = nullptr;
    }
    const long count = m_collection ? long(m_collection->GetCount()) : 0;
    while (m_index + 1 < count) {
        Property* item = m_collection->Item(size_t(++m_index));
        if (name.IsEmpty())
            return item;

        bool matches = false;
        Property* value = Element::GetValue(dynamic_cast<Element*>(item), name);
        if (value && value != N::GetNull()) {
            if (text.IsEmpty())
                matches = true;
            else {
                const UString shown = Property::ToString(value);
                matches = (wildcard && shown.Matches(text)) || shown.Find(text.c_str()) >= 0;
            }
        }

        if (Collection* children = ChildrenOf(item)) {
            // The level below keeps no link back up: this iterator owns it, and a counted link
            // the other way would keep both alive for ever.
            auto* child = new TreeIterator(children, nullptr);
            if (matches) {
                m_child = child;
                return item;
            }
            if (Property* hit = child->FindNext(name, text, wildcard)) {
                m_child = child;
                return hit;
            }
            child->Release();
        }
        if (matches)
            return item;
    }
    m_index = count;
    return nullptr;
}
