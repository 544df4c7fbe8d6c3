// ThemeResourceHolder: the holder of one entry of the built-in theme dictionary, the named
// brushes ("ButtonBackground", "SystemControlForegroundBaseHighBrush", ...) and the text style
// that the built-in controls draw with. The dictionary is made in code on first use and is the
// same in the light and the dark theme: its brushes read the shared system colours, which a
// theme switch recolours in place, so nothing is rebuilt or notified.
//
// One holder exists per key ever found; copying one (as template trees are copied) gives the
// same object. Read for an element, a holder first asks the current-theme dictionaries of the
// element's ancestors (from the visual parent up), so markup can override a brush for a subtree
// and a theme.
#pragma once

#include "UI/Controls/Resources/ResourceHolder.h"

class ResourceDictionary;

class ThemeResourceHolder : public ResourceHolder {
public:
    ThemeResourceHolder(const UString& key, N::Property* entry);

    // The holder of a key (not counted; kept for the process), or null when the built-in
    // dictionary has no such entry (then nothing is kept and the next call searches again).
    static ThemeResourceHolder* Find(const UString& key);
    // Find's holder, or the Null value, so that a caller can always store the result.
    static const N::Property* Get(const UString& key);
    // The built-in dictionary (not counted), made on first use.
    static ResourceDictionary* GetDictionary();

    N::Property* ProvideValue(N::Element* target, const UString& name) override;

private:
    N::Ref<N::Property> m_key; // the key as a value, for the ancestors' lookups
};

// Whether a theme name is exactly "Dark".
bool IsDarkTheme(const UString& name);

N::PropertyType* GetThemeResourceHolderType(); // "ThemeResourceHolder", base "ResourceHolder"
