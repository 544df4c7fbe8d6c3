// XPathQuery: the small path language over element trees that bindings and the XML data provider
// use: steps separated by "/", matched against each element's "Tag" (else its type's name),
// alternatives separated by "|", and attribute steps that begin with "@".
#pragma once

#include "ObjectModel/Elements/Element.h"

// A counted result: a value, a new collection of the matching elements, or an element's own
// "Children" collection; null when nothing matches.
N::Property* XPathQuery(const UString& query, N::Property* start);
