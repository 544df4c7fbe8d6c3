// IconSource: a light description from which an icon element can be made, a plain element with
// no layout or drawing. FontIconSource carries "FontSize" and "Glyph" but makes no element;
// SymbolIconSource makes a SymbolIcon from its glyph code, or from its "Symbol" name when it
// has no code yet.
//
// The type also converts a symbol name written where an icon source is expected into a
// SymbolIconSource holding that symbol's code; an unknown name gives nothing.
#pragma once

#include "ObjectModel/Elements/Element.h"

#include <cstdint>

class IconElement;

class IconSource : public N::Element {
public:
    ~IconSource() override;

    // A new icon element, or null.
    virtual N::Ref<IconElement> CreateIconElement() = 0;

protected:
    explicit IconSource(const N::PropertyType* type);
};

class FontIconSource : public IconSource {
public:
    FontIconSource();

    // Nothing: a font icon source makes no element.
    N::Ref<IconElement> CreateIconElement() override;
};

class SymbolIconSource : public IconSource {
public:
    // 0: the code is not known yet.
    explicit SymbolIconSource(uint32_t code = 0);

    // A SymbolIcon of the code; without a code, the code of "Symbol" is looked up and kept
    // first. Null when there is still none.
    N::Ref<IconElement> CreateIconElement() override;

    uint32_t GetCode() const { return m_code; }

private:
    uint32_t m_code;
};

N::PropertyType* GetIconSourceType(); // "IconSource", base "FrameworkElement", no instance by name
N::PropertyType* GetFontIconSourceType(); // "FontIconSource", base "IconSource"
N::PropertyType* GetSymbolIconSourceType(); // "SymbolIconSource", base "IconSource"
