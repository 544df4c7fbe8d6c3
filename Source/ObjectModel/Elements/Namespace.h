// N::Namespace: a markup namespace, a name with a table from tag names to the types that its
// tags create. The readers look namespaces up in one process-wide list; this program registers
// none, so the lookups find nothing.
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Elements/StringHashMap.h"

namespace N {

class Namespace : public Property {
public:
    using TagTable = StringHashMap<const PropertyType*>;

    explicit Namespace(const UString& name);

    const UString& GetName() const { return m_name; }
    TagTable& GetTags() { return m_tags; }
    const TagTable& GetTags() const { return m_tags; }

    // The registered namespace of that name, or null.
    static Namespace* Find(const UString& name);
    // A new element of the type the namespace maps the tag to, or null.
    static Element* CreateElement(const Namespace* ns, const UString& tag);

private:
    UString m_name;
    TagTable m_tags;
};

// "Namespace" (base "x:Type"); a namespace's text form is its name.
PropertyType* GetNamespaceType();

} // namespace N
