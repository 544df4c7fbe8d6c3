// ResourceDictionary: the keyed store of shared objects (brushes, styles, templates, values).
// A dictionary is an ordered list searched from the front; the first entry whose key matches
// wins. An entry's key is the text of its "x:Key", else of its "x:Name"; a key "{x:Type Name}"
// finds the first entry whose "DataType" is that type or one of its bases. At the first
// indexing the entries of "MergedDictionaries" are appended once, or, when none are set, those
// of the dictionary that the markup file "Source" holds. "ThemeDictionaries" holds one
// dictionary per theme, keyed "Default" or "Dark", chosen by the current theme name.
#pragma once

#include "ObjectModel/Elements/Collection.h"

class ResourceDictionary : public N::Collection {
public:
    ResourceDictionary();

    // The first matching entry, not counted, or null.
    N::Property* FindResource(const UString& key);
    // Indexes the entries added since the last indexing; returns the dictionary.
    ResourceDictionary* UpdateIndex();
    // The first indexing takes in the merged dictionaries or the "Source" file; then the styles
    // from the indexed count on resolve their setters.
    void IndexEntries();
    // -1 until the merged dictionaries or the "Source" file were taken in.
    int GetIndexedCount() const { return m_indexed; }
    // The theme dictionary of the current theme name, or null.
    ResourceDictionary* GetThemeDictionary() const;
    // The current theme's dictionary of a "Resources" value, or null (also for the shared empty
    // dictionary and for values that are not dictionaries).
    static ResourceDictionary* GetCurrentThemeDictionary(const N::Property* resources);

    // The shared empty dictionary, the default of "Resources", which stands for none.
    static ResourceDictionary* GetEmpty();
    // The current theme name that the system colours record: "Default" or "Dark".
    static const UString& GetThemeName();

private:
    bool TakeInSource();

    int m_indexed = -1;
    bool m_indexing = false;
};

N::PropertyType* GetResourceDictionaryType(); // "ResourceDictionary", base "Collection"
N::PropertyType* GetNameScopeType(); // "NameScope": no base, creates nothing
