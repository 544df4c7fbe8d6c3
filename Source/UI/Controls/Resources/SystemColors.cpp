/*
 * Owns the table of theme colours and the current theme name. The first lookup builds one Color
 * per row from the current theme's column and wraps it in a holder stored under its key. SetTheme
 * may run before or after that: before, it records which column the build will use; after, it also
 * rewrites the existing Color objects. Rows and colour objects correspond by index, which the
 * recolouring relies on.
 */
#include "UI/Controls/Resources/SystemColors.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/ElementMap.h"
#include "Platform/Appearance.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "UI/Controls/Resources/StaticResourceHolder.h"
#include "UI/Visuals/Graphics/Color.h"

#include <mutex>

namespace {

struct Row {
    const char* name;
    uint32_t light;
    uint32_t dark;
};

constexpr Row kRows[] = {
    { "Accent", 0xFF3378D7, 0xFF0078D7 },
    { "AltHigh", 0xFFFFFFFF, 0xFF000000 },
    { "AltLow", 0x33FFFFFF, 0x33000000 },
    { "AltMedium", 0x99FFFFFF, 0x99000000 },
    { "AltMediumHigh", 0xCCFFFFFF, 0xCC000000 },
    { "AltMediumLow", 0x66FFFFFF, 0x66000000 },
    { "BaseHigh", 0xFF000000, 0xFFFFFFFF },
    { "BaseLow", 0x33000000, 0x22FFFFFF },
    { "BaseMedium", 0x99000000, 0x99FFFFFF },
    { "BaseMediumHigh", 0xCC000000, 0xCCFFFFFF },
    { "BaseMediumLow", 0x66000000, 0x66FFFFFF },
    { "ChromeAltHigh", 0xFF1F1F1F, 0xFF1C1C1C },
    { "ChromeAltLow", 0xFF171717, 0xFFF2F2F2 },
    { "ChromeBlackHigh", 0xFF000000, 0xFFFFFFFF },
    { "ChromeBlackLow", 0x33000000, 0x33FFFFFF },
    { "ChromeBlackMediumLow", 0x66000000, 0x66FFFFFF },
    { "ChromeBlackMedium", 0xCC000000, 0xCCFFFFFF },
    { "ChromeDisabledHigh", 0xFFCCCCCC, 0xFF333333 },
    { "ChromeDisabledLow", 0xFF7A7A7A, 0xFF858585 },
    { "ChromeHigh", 0xFFCCCCCC, 0xFF767676 },
    { "ChromeLow", 0xFFF2F2F2, 0xFF171717 },
    { "ChromeMedium", 0xFFE6E6E6, 0xFF1F1F1F },
    { "ChromeMediumLow", 0xFFF2F2F2, 0xFF2B2B2B },
    { "ChromeWhite", 0xFFFFFFFF, 0xFFFFFFFF },
    { "ColorButtonText", 0xFF000000, 0xFFFFFFFF },
    { "ColorButtonFace", 0xFF101010, 0xFFF0F0F0 },
    { "ColorGrayText", 0xFF808080, 0xFF808080 },
    { "ColorHighlight", 0xFFBBBBFF, 0xFFFFFFFF },
    { "ColorHighlightText", 0xFF000000, 0xFFFFFFFF },
    { "ColorHotlight", 0xFFBB5555, 0xFFBB5555 },
    { "ColorText", 0xFF404040, 0xFFCDCCCC },
    { "ColorWindow", 0xFFFFFFFF, 0xFF202020 },
    { "ColorWindowText", 0xFF222222, 0xFFBBBBBB },
    { "ListLow", 0x19000000, 0x19FFFFFF },
    { "ListMedium", 0x33000000, 0x33FFFFFF },
    { "QuillyBack", 0xFFFAFAFA, 0xFF111111 },
    { "QuillyHigh", 0x08000000, 0x19FFFFFF },
    { "QuillyMediumHigh", 0x33000000, 0x33FFFFFF },
    { "QuillyMedium", 0x33000000, 0x33FFFFFF },
    { "QuillyMediumLow", 0x1D000000, 0x33FFFFFF },
    { "QuillyLow", 0xBBF0F0F0, 0xBB222222 },
    { "QuillyText", 0xFF535353, 0xFFDDDDDD },
};
// Keeps the public count equal to the table, because the row accessors and the recolouring loop
// use kCount as their bound.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == SystemColors::kCount);

// The column flag; the process-wide dark-theme flag (IsDarkTheme) is set together with it.
bool s_dark = false;
// A function-local object is ready even when another static initializer asks for the name first,
// and it is not deleted, so it also outlasts static destruction.
UString& ThemeName()
{
    static UString* name = new UString("Default");
    return *name;
}

N::Collection* s_colors = nullptr;
N::ElementMap* s_holders = nullptr;
bool s_built = false;

// Fills both tables once: the collection keeps the row order for SetTheme, and the map serves
// lookups by key. The row "Accent" becomes "SystemAccentColor". s_built is set last, so SetTheme
// touches the collection only when it is complete.
void Build()
{
    static std::once_flag once;
    std::call_once(once, [] {
        s_colors = new N::Collection;
        s_holders = new N::ElementMap(true);
        for (const Row& row : kRows) {
            N::Ref<Color> color(new Color(s_dark ? row.dark : row.light));
            s_colors->Add(color.get());
            const UString key = UString::Format("System%sColor", row.name);
            (*s_holders)[key] = new StaticResourceHolder(key, color.get());
        }
        s_built = true;
    });
}

} // namespace

StaticResourceHolder* SystemColors::GetColor(const UString& key)
{
    Build();
    N::Property** slot = s_holders->Find(key);
    return slot ? static_cast<StaticResourceHolder*>(*slot) : nullptr;
}

Color* SystemColors::GetTextColor()
{
    // One lookup is enough for the process, because a theme switch changes the Color object in
    // place and the pointer stays the same.
    static Color* color = [] {
        StaticResourceHolder* holder = GetColor(UString("SystemColorTextColor"));
        return holder ? dynamic_cast<Color*>(holder->GetHeldValue()) : nullptr;
    }();
    return color;
}

void SystemColors::SetTheme(const UString& theme)
{
    const bool dark = theme == "Dark";
    s_dark = dark;
    SetDarkTheme(dark);
    ThemeName() = UString(dark ? "Dark" : "Default");
    // With no table yet there is nothing to recolour; Build will read s_dark when it runs.
    if (!s_built)
        return;
    // Item i was made from row i. Switching to "Dark" changes the "Accent" colour from 0xFF3378D7
    // to 0xFF0078D7 in the same object.
    for (size_t i = 0; i < kCount && i < s_colors->GetCount(); ++i)
        static_cast<Color*>(s_colors->Item(i))->SetArgb(dark ? kRows[i].dark : kRows[i].light);
}

const UString& SystemColors::GetTheme()
{
    return ThemeName();
}

const char* SystemColors::GetRowName(size_t row)
{
    return row < kCount ? kRows[row].name : nullptr;
}

uint32_t SystemColors::GetRowArgb(size_t row, bool dark)
{
    // A row outside the table gives 0 instead of reading past its end.
    return row < kCount ? (dark ? kRows[row].dark : kRows[row].light) : 0;
}

namespace {
// Set during static initialisation, so a theme change that comes through the hook reaches
// SetTheme.
const bool s_installed = (GetAppearanceHooks().SetTheme = &SystemColors::SetTheme, true);
}
