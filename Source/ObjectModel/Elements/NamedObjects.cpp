/*
 * Keeps one lazily made map from names to elements behind a file-level pointer. A null pointer
 * means that there is no table, so lookups and clearing then do nothing, while a registration
 * makes a new one.
 */
#include "ObjectModel/Elements/NamedObjects.h"

#include "ObjectModel/Elements/ElementMap.h"

namespace {

N::ElementMap* g_namedObjects = nullptr;

// Releases the table at process exit when the application did not.
struct ExitRelease {
    ~ExitRelease() { ClearNamedObjects(); }
} s_exitRelease;

} // namespace

void RegisterNamedObject(N::Element* element, const UString& name)
{
    UString key = name;
    if (key.IsEmpty())
        key = element && element->GetType() ? element->GetType()->GetName() : UString("NULL");
    if (!g_namedObjects)
        g_namedObjects = new N::ElementMap(true);
    N::Property*& slot = (*g_namedObjects)[key];
    // The slot gets the new element before the old one is released, so a lookup made during that
    // release finds the replacement.
    N::Property* replaced = slot;
    slot = element;
    if (replaced)
        replaced->Release();
}

N::Element* FindNamedObject(const UString& name)
{
    if (!g_namedObjects)
        return nullptr;
    N::Property** slot = g_namedObjects->Find(name);
    return slot ? dynamic_cast<N::Element*>(*slot) : nullptr;
}

void ClearNamedObjects()
{
    if (!g_namedObjects)
        return;
    N::ElementMap* table = g_namedObjects;
    // Reset first, so a nested call during the release sees no table.
    g_namedObjects = nullptr;
    table->Release();
}
