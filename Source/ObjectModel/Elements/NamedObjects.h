// The process-wide table of named singletons ("EventManager", "SystemResources", ...). The
// table owns one reference of every element in it; it is made on the first registration and
// released by ClearNamedObjects at shut-down, or at process exit when that was not done.
#pragma once

#include "ObjectModel/Elements/Element.h"

// Stores the element under the name, taking over the caller's reference. An empty name stands
// for the element's type name ("NULL" for a null or untyped element). A second registration
// under a name replaces the element there and releases the one it replaced.
void RegisterNamedObject(N::Element* element, const UString& name);
// The registered element, not counted, or null.
N::Element* FindNamedObject(const UString& name);
// Releases the table and with it one reference of every registered element.
void ClearNamedObjects();
