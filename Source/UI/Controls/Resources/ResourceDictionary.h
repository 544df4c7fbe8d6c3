// ResourceDictionary: the keyed store of shared objects (brushes, styles, templates, values).
// A dictionary is an ordered list searched from the front; the first entry whose key matches
// wins. An entry's key is the text of its "x:Key", else of its "x:Name"; a key "{x:Type Name}"
// finds the first entry whose "DataType" is that type or one of its bases. At the first
// lookup the entries of "MergedDictionaries" are appended once. "ThemeDictionaries" holds one
// dictionary per theme, keyed "Default" or "Dark".
#pragma once

#include "ObjectModel/Elements/Collection.h"

class ResourceDictionary : public N::Collection {
public:
    ResourceDictionary();

    // The first matching entry, not counted, or null.
    N::Property* FindResource(const UString& key);
    // Takes in the merged dictionaries at the first call.
    ResourceDictionary* UpdateIndex();
    // The theme dictionary of the current theme name, or null.
    ResourceDictionary* GetThemeDictionary() const;
    // The theme dictionary keyed "Default" of a "Resources" value, or null (also for the shared
    // empty dictionary and values that are not dictionaries).
    static ResourceDictionary* GetDefaultThemeDictionary(const N::Property* resources);

    // The shared empty dictionary, the default of "Resources", which stands for none.
    static ResourceDictionary* GetEmpty();
    // The current theme: "Default" at start; only "Dark" means the dark theme.
    static const UString& GetThemeName();
    static void SetThemeName(const UString& name);

private:
    ResourceDictionary* FindTheme(const UString& name) const;

    int m_indexed = -1;
};

N::PropertyType* GetResourceDictionaryType(); // "ResourceDictionary", base "Collection"
