/*
 * Implements tag lookup for markup namespaces and the type object that they share. Find picks a
 * namespace from the process-wide list, and CreateElement then asks the type mapped to a tag for
 * an instance. An unknown namespace or tag gives null.
 */
#include "ObjectModel/Elements/Namespace.h"

#include <vector>

namespace N {

namespace {

class NamespaceTypeImpl : public PropertyType {
public:
    NamespaceTypeImpl()
        : PropertyType("Namespace", GetTypeType())
    {
    }
    UString ToString(const Property* value) const override
    {
        auto* ns = dynamic_cast<const Namespace*>(value);
        return ns ? ns->GetName() : UString();
    }
};

// The registered namespaces; nothing in this program adds one.
std::vector<Namespace*>& GetNamespaces()
{
    static auto* list = new std::vector<Namespace*>();
    return *list;
}

} // namespace

PropertyType* GetNamespaceType()
{
    static PropertyType* type = new NamespaceTypeImpl();
    return type;
}

static const bool s_namespaceTypeRegistered = (GetNamespaceType(), true);

// The hint of 0 selects the smallest table, 7 buckets, so the first four tags need no bucket
// allocation.
Namespace::Namespace(const UString& name)
    : Property(GetNamespaceType(), 0)
    , m_name(name)
    , m_tags(0)
{
}

Namespace* Namespace::Find(const UString& name)
{
    // A linear search; with duplicate names the earliest in the list wins.
    for (Namespace* ns : GetNamespaces())
        if (ns->m_name == name)
            return ns;
    return nullptr;
}

Element* Namespace::CreateElement(const Namespace* ns, const UString& tag)
{
    if (!ns)
        return nullptr;
    const PropertyType* const* slot = ns->m_tags.Find(tag);
    if (!slot || !*slot)
        return nullptr;
    return TakeAs<Element>((*slot)->CreateInstance());
}

} // namespace N
