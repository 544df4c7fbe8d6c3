// SymbolIcon: an icon showing one glyph of the program's icon font "Quilly-Icons-10", always at
// 20 pixels. The glyph is chosen by "Symbol", a name looked up in the symbol table, or by the
// glyph code given at construction when the name is not in the table. Markup makes it with no
// code (all bits set), which shows nothing until a known "Symbol" is given. Changing "Symbol"
// drops the child, so the next measure shows the new glyph.
//
// The symbol table holds 75 names in a fixed order; names match byte for byte (case counts)
// and the first matching entry wins, so of the names given twice the earlier code stands.
#pragma once

#include "UI/Controls/Icons/IconElement.h"

#include <cstddef>
#include <cstdint>

struct SymbolEntry {
    UString name;
    uint32_t code;
};

class SymbolIcon : public IconElement {
public:
    // The code of an icon made without one.
    static constexpr uint32_t kNoCode = 0xFFFFFFFF;

    explicit SymbolIcon(uint32_t code = kNoCode);

    // A text block in the icon font at 20 pixels; a known "Symbol" replaces the glyph code
    // first. A code that is no character (the no-code value) shows an empty text.
    N::Ref<UIElement> CreateChild() override;
    // The change callback of "Symbol".
    virtual void OnSymbolChanged(const N::PropertyChangeRecord* change);

    uint32_t GetCode() const { return m_code; }

    // The code of the first table entry whose name is the text, or 0 when none is.
    static uint32_t LookupSymbol(const UString& text);
    // LookupSymbol of a value's text form, as the icon and icon source conversions read markup
    // values: 0 for no value and for the Null value.
    static uint32_t LookupValue(const N::Property* value);
    // The table in its order.
    static const SymbolEntry* GetSymbolTable(size_t* count);

private:
    uint32_t m_code;
};

N::PropertyType* GetSymbolIconType(); // "SymbolIcon", base "IconElement"; its text form is "Symbol"
