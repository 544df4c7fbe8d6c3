// ResourceReferences: how the text markup reader turns {StaticResource key},
// {DynamicResource key} and {ThemeResource key} into holders. The reader keeps a stack of the
// "Resources" dictionaries that enclose the element being read (outermost first) and calls
// Resolve with the element, the property name and the key; a key that is found nowhere leaves
// the property unset, and nothing is reported.
#pragma once

#include "Foundation/Text/UString.h"

#include <vector>

namespace N {
class Element;
class Property;
} // namespace N

class ResourceDictionary;

class ResourceReferences {
public:
    // The enclosing dictionaries, the outermost first (the order the reader pushed them).
    using Stack = std::vector<ResourceDictionary*>;

    // The stacked dictionaries, innermost first; then, for a key beginning with 'S', the named
    // system colours. Not counted; null when nothing has the key.
    static N::Property* StaticLookup(const Stack& stack, const UString& key);
    // The built-in theme dictionary's holder; then the reader's theme dictionary (the current
    // theme's entry of "ThemeDictionaries" of the named object "ThemeResource" when one is
    // registered, else of the outermost dictionary), a StaticResource alias entry there being
    // followed once through its "ResourceKey". Not counted, or null.
    static N::Property* ThemeLookup(const Stack& stack, const UString& key);

    // Each stores the reference on the element's property as its kind says; false when the key
    // was not found (the property stays as it was).
    static bool ResolveStatic(const Stack& stack, N::Element* element, const UString& name, const UString& key);
    // The same with StaticLookup's result for the key already known (a reader that remembers
    // its lookups): the theme lookup when it is null, then the holder.
    static bool ResolveStatic(const Stack& stack, N::Element* element, const UString& name, const UString& key,
        N::Property* found);
    // With themeFallback, a key found nowhere else is looked up in the built-in theme.
    static bool ResolveDynamic(const Stack& stack, N::Element* element, const UString& name, const UString& key,
        bool themeFallback = false);
    // Without themeDictionary, only the built-in theme is asked before the stack.
    static bool ResolveTheme(const Stack& stack, N::Element* element, const UString& name, const UString& key,
        bool themeDictionary = true);
    // Stores the holder of a found resource as ResolveStatic does (a "Style" also sets the style;
    // a found element's own style value for the property is held instead when it has one).
    static void StoreStatic(N::Element* element, const UString& name, const UString& key, N::Property* found);
    // By kind: "StaticResource", "DynamicResource" or "ThemeResource"; false for other kinds.
    static bool Resolve(const UString& kind, const Stack& stack, N::Element* element, const UString& name,
        const UString& key);
};
