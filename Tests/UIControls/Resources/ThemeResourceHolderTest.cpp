/*
 * Checks the built-in theme resource dictionary, in which a key leads to a holder and the holder
 * supplies a brush, directly or by way of an alias to another key. Tables spell out the expected
 * keys, colours, opacities and alias targets, and the first test compares them with the dictionary
 * in both directions. Later tests cover holder identity, recolouring on a theme switch, overrides
 * from a visual ancestor's theme dictionaries and the one text style. Holders and brushes are
 * shared objects, so many checks compare pointers. The theme is static state, which the fixture
 * sets to "Default" before and after a test.
 */
#include "UI/Controls/Resources/ResourceDictionary.h"
#include "UI/Controls/Resources/StaticResourceHolder.h"
#include "UI/Controls/Resources/SystemColors.h"
#include "UI/Controls/Resources/ThemeResourceHolder.h"
#include "UI/Controls/Styles/Setter.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Layout/Border.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using N::Property;
using N::Ref;

namespace {

// One expected solid brush: its dictionary key, the SystemColors key its Color refers to, and its
// opacity. Several brushes may name the same colour and differ in opacity, as the rows on
// "SystemAccentColor" do with 1.0, 0.9, 0.8 and 0.6.
struct BrushCase {
    const char* key;
    const char* color;
    // 1.0 means that no Opacity is set on the brush, not that 1.0 is stored; the table test then
    // expects no local value. A value below 1.0 must be stored on the brush itself.
    double opacity;
};

// An expected entry that holds no brush of its own but refers to another entry by key. Both keys
// must yield the same brush object, so whatever recolours the target's brush recolours the alias
// too.
struct AliasCase {
    const char* key;
    const char* target;
};

// The built-in entries as the colour, transparent and alias tables list them.
const BrushCase kBrushCases[] = {
    { "SystemControlBackgroundBaseLowBrush", "SystemBaseLowColor", 1.0 },
    { "SystemControlBackgroundBaseMediumBrush", "SystemBaseMediumColor", 1.0 },
    { "SystemControlBackgroundBaseMediumLowBrush", "SystemBaseMediumLowColor", 1.0 },
    { "SystemControlBackgroundAltMediumHighBrush", "SystemAltMediumHighColor", 1.0 },
    { "SystemControlBackgroundAltMediumLowBrush", "SystemAltMediumLowColor", 1.0 },
    { "SystemControlBackgroundAltLowBrush", "SystemAltLowColor", 1.0 },
    { "SystemControlBackgroundChromeWhiteBrush", "SystemChromeWhiteColor", 1.0 },
    { "SystemControlBackgroundChromeMediumLowBrush", "SystemChromeMediumLowColor", 1.0 },
    { "SystemControlBackgroundListMediumBrush", "SystemListMediumColor", 1.0 },
    { "SystemControlBackgroundAltHighBrush", "SystemAltHighColor", 1.0 },
    { "SystemControlForegroundBaseLowBrush", "SystemBaseLowColor", 1.0 },
    { "SystemControlForegroundBaseHighBrush", "SystemBaseHighColor", 1.0 },
    { "SystemControlForegroundChromeHighBrush", "SystemChromeHighColor", 1.0 },
    { "SystemControlForegroundBaseMediumHighBrush", "SystemBaseMediumHighColor", 1.0 },
    { "SystemControlForegroundBaseMediumLowBrush", "SystemBaseMediumLowColor", 1.0 },
    { "SystemControlForegroundAltHighBrush", "SystemAltHighColor", 1.0 },
    { "SystemControlForegroundAccentBrush", "SystemAccentColor", 1.0 },
    { "SystemControlHighlightBaseMediumLowBrush", "SystemBaseMediumLowColor", 1.0 },
    { "SystemControlHighlightBaseMediumHighBrush", "SystemBaseMediumHighColor", 1.0 },
    { "SystemControlHighlightBaseHighBrush", "SystemBaseHighColor", 1.0 },
    { "SystemControlHighlightBaseMediumBrush", "SystemBaseMediumColor", 1.0 },
    { "SystemControlHighlightAccentBrush", "SystemAccentColor", 1.0 },
    { "SystemControlHighlightAltChromeWhiteBrush", "SystemChromeWhiteColor", 1.0 },
    { "SystemControlHighlightAltBaseHighBrush", "SystemBaseHighColor", 1.0 },
    { "SystemControlHighlightAltBaseMediumBrush", "SystemBaseMediumColor", 1.0 },
    { "SystemControlHighlightChromeAltLowBrush", "SystemChromeAltLowColor", 1.0 },
    { "SystemControlHighlightChromeHighBrush", "SystemChromeHighColor", 1.0 },
    { "SystemControlForegroundBaseMediumBrush", "SystemBaseMediumColor", 1.0 },
    { "SystemControlDisabledBaseMediumLowBrush", "SystemBaseMediumLowColor", 1.0 },
    { "SystemControlDisabledBaseLowBrush", "SystemBaseLowColor", 1.0 },
    { "SystemControlFocusVisualPrimaryBrush", "SystemBaseHighColor", 1.0 },
    { "SystemControlFocusVisualSecondaryBrush", "SystemAltMediumColor", 1.0 },
    { "SystemControlForegroundChromeDisabledLowBrush", "SystemChromeDisabledLowColor", 1.0 },
    { "SystemControlPageTextBaseMediumBrush", "SystemBaseMediumColor", 1.0 },
    { "SystemControlPageTextBaseHighBrush", "SystemBaseHighColor", 1.0 },
    { "SystemControlPageBackgroundAltMediumBrush", "SystemAltMediumColor", 1.0 },
    { "SystemControlPageBackgroundChromeLowBrush", "SystemChromeLowColor", 1.0 },
    { "SystemControlForegroundChromeMediumLowBrush", "SystemChromeMediumLowColor", 1.0 },
    { "SystemControlForegroundChromeBlackMediumBrush", "SystemChromeBlackMediumColor", 1.0 },
    { "SystemControlForegroundChromeBlackMediumLowBrush", "SystemChromeBlackMediumLowColor", 1.0 },
    { "SystemControlHighlightAltBaseMediumHighBrush", "SystemBaseMediumHighColor", 1.0 },
    { "SystemControlHighlightAltListAccentHighBrush", "SystemAccentColor", 0.9 },
    { "SystemControlHighlightListAccentHighBrush", "SystemAccentColor", 0.9 },
    { "SystemControlHighlightListAccentMediumBrush", "SystemAccentColor", 0.8 },
    { "SystemControlHighlightListAccentLowBrush", "SystemAccentColor", 0.6 },
    { "SystemControlHighlightListLowBrush", "SystemListLowColor", 1.0 },
    { "SystemControlHighlightListMediumBrush", "SystemListMediumColor", 1.0 },
    { "SystemControlDisabledChromeDisabledHighBrush", "SystemChromeDisabledHighColor", 1.0 },
    { "QuillyBack", "SystemQuillyBackColor", 1.0 },
    { "QuillyText", "SystemQuillyTextColor", 1.0 },
    { "QuillyHigh", "SystemQuillyHighColor", 1.0 },
    { "QuillyMediumHigh", "SystemQuillyMediumHighColor", 1.0 },
    { "QuillyMediumLow", "SystemQuillyMediumLowColor", 1.0 },
    { "QuillyLow", "SystemQuillyLowColor", 1.0 },
};
// Kept apart from kBrushCases because these brushes are checked by their colour value and not by a
// SystemColors key.
const char* const kTransparentCases[] = {
    "SystemControlForegroundTransparentBrush",
    "SystemControlTransparentBrush",
    "SystemControlHighlightTransparentBrush",
    "SystemControlHighlightAltTransparentBrush",
    "SystemControlDisabledTransparentBrush",
};
// Targets are keys from the two tables above, never other aliases, so a lookup takes one extra
// step. For example "ButtonBackground" leads to "SystemControlBackgroundBaseLowBrush", whose Color
// refers to "SystemBaseLowColor". A key may appear just once across the three tables, since the
// count check adds up their sizes. A new dictionary entry needs a row in one of them.
const AliasCase kAliasCases[] = {
    { "SliderInlineTickBarFill", "SystemControlBackgroundAltHighBrush" },
    { "SearchBoxBackgroundBrush", "SystemControlBackgroundAltMediumHighBrush" },
    { "TextControlBackground", "SystemControlBackgroundAltMediumLowBrush" },
    { "TextControlBackgroundFocused", "SystemControlBackgroundAltMediumLowBrush" },
    { "ComboBoxBackground", "SystemControlBackgroundAltMediumLowBrush" },
    { "ButtonBackground", "SystemControlBackgroundBaseLowBrush" },
    { "ButtonBackgroundPointerOver", "SystemControlBackgroundBaseLowBrush" },
    { "ButtonBackgroundDisabled", "SystemControlBackgroundBaseLowBrush" },
    { "ToggleButtonBackgroundCheckedDisabled", "SystemControlBackgroundBaseLowBrush" },
    { "ComboBoxBackgroundDisabled", "SystemControlBackgroundBaseLowBrush" },
    { "ListViewItemBackgroundSelectedDisabled", "SystemControlBackgroundBaseLowBrush" },
    { "CheckBoxCheckBackgroundFillUncheckedPressed", "SystemControlBackgroundBaseMediumBrush" },
    { "ScrollBarThumbFillPressed", "SystemControlBackgroundBaseMediumBrush" },
    { "ButtonBackgroundPressed", "SystemControlBackgroundBaseMediumLowBrush" },
    { "ScrollBarThumbFillPointerOver", "SystemControlBackgroundBaseMediumLowBrush" },
    { "ComboBoxDropDownBackground", "SystemControlBackgroundChromeMediumLowBrush" },
    { "ComboBoxBackgroundPressed", "SystemControlBackgroundListMediumBrush" },
    { "ToggleSwitchFillOnDisabled", "SystemControlDisabledBaseLowBrush" },
    { "ComboBoxBorderBrushDisabled", "SystemControlDisabledBaseLowBrush" },
    { "ButtonForegroundDisabled", "SystemControlDisabledBaseMediumLowBrush" },
    { "ToggleButtonForegroundCheckedDisabled", "SystemControlDisabledBaseMediumLowBrush" },
    { "RadioButtonCheckGlyphFillDisabled", "SystemControlDisabledBaseMediumLowBrush" },
    { "RadioButtonOuterEllipseStrokeDisabled", "SystemControlDisabledBaseMediumLowBrush" },
    { "RadioButtonOuterEllipseCheckedStrokeDisabled", "SystemControlDisabledBaseMediumLowBrush" },
    { "MenuFlyoutItemForegroundDisabled", "SystemControlDisabledBaseMediumLowBrush" },
    { "AppBarButtonForegroundDisabled", "SystemControlDisabledBaseMediumLowBrush" },
    { "ComboBoxForegroundDisabled", "SystemControlDisabledBaseMediumLowBrush" },
    { "ComboBoxDropDownGlyphForegroundDisabled", "SystemControlDisabledBaseMediumLowBrush" },
    { "SliderHeaderForegroundDisabled", "SystemControlDisabledBaseMediumLowBrush" },
    { "SliderTickBarFillDisabled", "SystemControlDisabledBaseMediumLowBrush" },
    { "ListViewItemPlaceholderBackground", "SystemControlDisabledChromeDisabledHighBrush" },
    { "SliderThumbBackgroundDisabled", "SystemControlDisabledChromeDisabledHighBrush" },
    { "SliderTrackFillDisabled", "SystemControlDisabledChromeDisabledHighBrush" },
    { "SliderTrackValueFillDisabled", "SystemControlDisabledChromeDisabledHighBrush" },
    { "ButtonBorderBrushDisabled", "SystemControlDisabledTransparentBrush" },
    { "ToggleButtonBorderBrushCheckedDisabled", "SystemControlDisabledTransparentBrush" },
    { "ScrollBarThumbFillDisabled", "SystemControlDisabledTransparentBrush" },
    { "ListViewItemFocusVisualPrimaryBrush", "SystemControlFocusVisualPrimaryBrush" },
    { "ListViewItemFocusVisualSecondaryBrush", "SystemControlFocusVisualSecondaryBrush" },
    { "SliderThumbBackground", "SystemControlForegroundAccentBrush" },
    { "ListViewItemFocusBorderBrush", "SystemControlForegroundAltHighBrush" },
    { "ButtonForeground", "SystemControlForegroundBaseHighBrush" },
    { "CheckBoxForegroundChecked", "SystemControlForegroundBaseHighBrush" },
    { "CheckBoxForegroundUnchecked", "SystemControlForegroundBaseHighBrush" },
    { "TextControlHeaderForeground", "SystemControlForegroundBaseHighBrush" },
    { "TextControlForeground", "SystemControlForegroundBaseHighBrush" },
    { "MenuFlyoutItemForeground", "SystemControlForegroundBaseHighBrush" },
    { "AppBarButtonForeground", "SystemControlForegroundBaseHighBrush" },
    { "CommandBarForeground", "SystemControlForegroundBaseHighBrush" },
    { "ComboBoxForeground", "SystemControlForegroundBaseHighBrush" },
    { "ComboBoxDropDownForeground", "SystemControlForegroundBaseHighBrush" },
    { "ListViewItemForeground", "SystemControlForegroundBaseHighBrush" },
    { "ListViewItemFocusSecondaryBorderBrush", "SystemControlForegroundBaseHighBrush" },
    { "SliderHeaderForeground", "SystemControlForegroundBaseHighBrush" },
    { "SliderTrackFillPointerOver", "SystemControlForegroundBaseMediumBrush" },
    { "RadioButtonOuterEllipseStroke", "SystemControlForegroundBaseMediumHighBrush" },
    { "CheckBoxCheckBackgroundStrokeUnchecked", "SystemControlForegroundBaseMediumHighBrush" },
    { "ToggleSwitchKnobFillOff", "SystemControlForegroundBaseMediumHighBrush" },
    { "ComboBoxDropDownGlyphForeground", "SystemControlForegroundBaseMediumHighBrush" },
    { "ListViewItemCheckBrush", "SystemControlForegroundBaseMediumHighBrush" },
    { "ListViewItemCheckBoxBrush", "SystemControlForegroundBaseMediumHighBrush" },
    { "TreeViewItemForeground", "SystemControlForegroundBaseMediumHighBrush" },
    { "TextControlBorderBrush", "SystemControlForegroundBaseMediumLowBrush" },
    { "SearchBoxPlaceholderForeground", "SystemControlForegroundBaseMediumLowBrush" },
    { "AppBarSeparatorForeground", "SystemControlForegroundBaseMediumLowBrush" },
    { "ComboBoxBorderBrush", "SystemControlForegroundBaseMediumLowBrush" },
    { "SliderTrackFill", "SystemControlForegroundBaseMediumLowBrush" },
    { "SliderTrackFillPressed", "SystemControlForegroundBaseMediumLowBrush" },
    { "SliderTickBarFill", "SystemControlForegroundBaseMediumLowBrush" },
    { "TextControlButtonForeground", "SystemControlForegroundChromeBlackMediumBrush" },
    { "ScrollBarThumbFill", "SystemControlForegroundChromeDisabledLowBrush" },
    { "ComboBoxDropDownBorderBrush", "SystemControlForegroundChromeHighBrush" },
    { "SearchBoxForegroundBrush", "SystemControlForegroundChromeMediumLowBrush" },
    { "ButtonBorderBrush", "SystemControlForegroundTransparentBrush" },
    { "ToggleButtonBackgroundChecked", "SystemControlHighlightAccentBrush" },
    { "ToggleButtonBackgroundCheckedPointerOver", "SystemControlHighlightAccentBrush" },
    { "RadioButtonOuterEllipseCheckedStroke", "SystemControlHighlightAccentBrush" },
    { "RadioButtonOuterEllipseCheckedStrokePointerOver", "SystemControlHighlightAccentBrush" },
    { "CheckBoxCheckBackgroundFillChecked", "SystemControlHighlightAccentBrush" },
    { "TextControlPlaceholderForeground", "SystemControlHighlightAccentBrush" },
    { "TextControlButtonBackgroundPressed", "SystemControlHighlightAccentBrush" },
    { "TextControlButtonForegroundPointerOver", "SystemControlHighlightAccentBrush" },
    { "ToggleSwitchFillOn", "SystemControlHighlightAccentBrush" },
    { "SliderTrackValueFill", "SystemControlHighlightAccentBrush" },
    { "SliderTrackValueFillPointerOver", "SystemControlHighlightAccentBrush" },
    { "SliderTrackValueFillPressed", "SystemControlHighlightAccentBrush" },
    { "RadioButtonCheckGlyphFillPointerOver", "SystemControlHighlightAltBaseHighBrush" },
    { "MenuFlyoutItemForegroundPointerOver", "SystemControlHighlightAltBaseHighBrush" },
    { "MenuFlyoutItemForegroundPressed", "SystemControlHighlightAltBaseHighBrush" },
    { "AppBarButtonForegroundPointerOver", "SystemControlHighlightAltBaseHighBrush" },
    { "AppBarButtonForegroundPressed", "SystemControlHighlightAltBaseHighBrush" },
    { "ComboBoxForegroundFocused", "SystemControlHighlightAltBaseHighBrush" },
    { "ComboBoxForegroundFocusedPressed", "SystemControlHighlightAltBaseHighBrush" },
    { "ComboBoxPlaceHolderForegroundFocusedPressed", "SystemControlHighlightAltBaseHighBrush" },
    { "ListViewItemForegroundPointerOver", "SystemControlHighlightAltBaseHighBrush" },
    { "ListViewItemForegroundSelectedDisabled", "SystemControlHighlightAltBaseHighBrush" },
    { "RadioButtonCheckGlyphFillPressed", "SystemControlHighlightAltBaseMediumBrush" },
    { "ComboBoxDropDownGlyphForegroundFocused", "SystemControlHighlightAltBaseMediumHighBrush" },
    { "ComboBoxDropDownGlyphForegroundFocusedPressed", "SystemControlHighlightAltBaseMediumHighBrush" },
    { "ToggleButtonForegroundChecked", "SystemControlHighlightAltChromeWhiteBrush" },
    { "ToggleButtonForegroundCheckedPointerOver", "SystemControlHighlightAltChromeWhiteBrush" },
    { "ToggleButtonForegroundCheckedPressed", "SystemControlHighlightAltChromeWhiteBrush" },
    { "CheckBoxCheckGlyphForegroundUnchecked", "SystemControlHighlightAltChromeWhiteBrush" },
    { "CheckBoxCheckGlyphForegroundUncheckedPointerOver", "SystemControlHighlightAltChromeWhiteBrush" },
    { "TextControlButtonForegroundPressed", "SystemControlHighlightAltChromeWhiteBrush" },
    { "ToggleSwitchKnobFillOn", "SystemControlHighlightAltChromeWhiteBrush" },
    { "ListViewItemForegroundSelected", "SystemControlHighlightAltChromeWhiteBrush" },
    { "ListViewItemForegroundSelectedPointerOver", "SystemControlHighlightAltChromeWhiteBrush" },
    { "ListViewItemForegroundSelectedPressed", "SystemControlHighlightAltChromeWhiteBrush" },
    { "ListViewItemDragForeground", "SystemControlHighlightAltChromeWhiteBrush" },
    { "TreeViewItemForegroundSelected", "SystemControlHighlightAltChromeWhiteBrush" },
    { "ToggleSwitchFillOnPointerOver", "SystemControlHighlightAltListAccentHighBrush" },
    { "ToggleButtonBorderBrushChecked", "SystemControlHighlightAltTransparentBrush" },
    { "ButtonForegroundPointerOver", "SystemControlHighlightBaseHighBrush" },
    { "ButtonForegroundPressed", "SystemControlHighlightBaseHighBrush" },
    { "RadioButtonOuterEllipseStrokePointerOver", "SystemControlHighlightBaseHighBrush" },
    { "CheckBoxCheckBackgroundStrokeUncheckedPointerOver", "SystemControlHighlightBaseHighBrush" },
    { "RadioButtonOuterEllipseStrokePressed", "SystemControlHighlightBaseMediumBrush" },
    { "RadioButtonOuterEllipseCheckedStrokePressed", "SystemControlHighlightBaseMediumBrush" },
    { "TextControlBorderBrushPointerOver", "SystemControlHighlightBaseMediumBrush" },
    { "TextControlBorderBrushFocused", "SystemControlHighlightBaseMediumBrush" },
    { "ToggleSwitchFillOffPressed", "SystemControlHighlightBaseMediumBrush" },
    { "ToggleSwitchFillOnPressed", "SystemControlHighlightBaseMediumBrush" },
    { "ComboBoxBorderBrushPointerOver", "SystemControlHighlightBaseMediumBrush" },
    { "RadioButtonCheckGlyphFill", "SystemControlHighlightBaseMediumHighBrush" },
    { "ButtonBorderBrushPointerOver", "SystemControlHighlightBaseMediumLowBrush" },
    { "ToggleButtonBackgroundCheckedPressed", "SystemControlHighlightBaseMediumLowBrush" },
    { "ToggleButtonBorderBrushCheckedPointerOver", "SystemControlHighlightBaseMediumLowBrush" },
    { "ComboBoxBackgroundBorderBrushUnfocused", "SystemControlHighlightBaseMediumLowBrush" },
    { "ComboBoxBorderBrushPressed", "SystemControlHighlightBaseMediumLowBrush" },
    { "SliderThumbBackgroundPointerOver", "SystemControlHighlightChromeAltLowBrush" },
    { "SliderThumbBackgroundPressed", "SystemControlHighlightChromeHighBrush" },
    { "ListViewItemBackgroundSelectedPressed", "SystemControlHighlightListAccentHighBrush" },
    { "ComboBoxBackgroundUnfocused", "SystemControlHighlightListAccentLowBrush" },
    { "ListViewItemBackgroundSelected", "SystemControlHighlightListAccentLowBrush" },
    { "TreeViewItemBackgroundSelected", "SystemControlHighlightListAccentLowBrush" },
    { "ListViewItemBackgroundSelectedPointerOver", "SystemControlHighlightListAccentMediumBrush" },
    { "MenuFlyoutItemBackgroundPointerOver", "SystemControlHighlightListLowBrush" },
    { "AppBarButtonBackgroundPointerOver", "SystemControlHighlightListLowBrush" },
    { "ListViewItemBackgroundPointerOver", "SystemControlHighlightListLowBrush" },
    { "TreeViewItemBackgroundPointerOver", "SystemControlHighlightListLowBrush" },
    { "MenuFlyoutItemBackgroundPressed", "SystemControlHighlightListMediumBrush" },
    { "AppBarButtonBackgroundPressed", "SystemControlHighlightListMediumBrush" },
    { "ListViewItemBackgroundPressed", "SystemControlHighlightListMediumBrush" },
    { "TreeViewItemBackgroundPressed", "SystemControlHighlightListMediumBrush" },
    { "ButtonBorderBrushPressed", "SystemControlHighlightTransparentBrush" },
    { "CheckBoxCheckBackgroundStrokeCheckedPressed", "SystemControlHighlightTransparentBrush" },
    { "ComboBoxBackgroundBorderBrushFocused", "SystemControlHighlightTransparentBrush" },
    { "ComboBoxBackgroundPointerOver", "SystemControlPageBackgroundAltMediumBrush" },
    { "ComboBoxPlaceHolderForeground", "SystemControlPageTextBaseHighBrush" },
    { "ToggleButtonBorderBrushCheckedPressed", "SystemControlTransparentBrush" },
    { "CheckBoxBackgroundUnchecked", "SystemControlTransparentBrush" },
    { "CheckBoxBorderBrushUnchecked", "SystemControlTransparentBrush" },
    { "AppBarButtonBackground", "SystemControlTransparentBrush" },
    { "AppBarButtonBackgroundDisabled", "SystemControlTransparentBrush" },
    { "AppBarButtonBorderBrush", "SystemControlTransparentBrush" },
    { "AppBarButtonBorderBrushPointerOver", "SystemControlTransparentBrush" },
    { "AppBarButtonBorderBrushPressed", "SystemControlTransparentBrush" },
    { "AppBarButtonBorderBrushDisabled", "SystemControlTransparentBrush" },
    { "CommandBarBackground", "SystemControlTransparentBrush" },
    { "ListViewItemBackground", "SystemControlTransparentBrush" },
    { "ListViewItemDragBackground", "SystemControlTransparentBrush" },
    { "TreeViewItemBackground", "SystemControlTransparentBrush" },
    { "SliderContainerBackground", "SystemControlTransparentBrush" },
    { "SliderContainerBackgroundPointerOver", "SystemControlTransparentBrush" },
    { "SliderContainerBackgroundPressed", "SystemControlTransparentBrush" },
    { "SliderContainerBackgroundDisabled", "SystemControlTransparentBrush" },
};

// Both ends reset the theme because it outlives a test. A failed ASSERT leaves the test body
// early, but GoogleTest still runs TearDown, so a test that stopped while "Dark" was set does not
// hand that theme to the next one.
class ThemeDictionary : public ::testing::Test {
protected:
    void SetUp() override { SystemColors::SetTheme(UString("Default")); }
    void TearDown() override { SystemColors::SetTheme(UString("Default")); }
};

// The brush a key's holder shows for an element without a visual parent.
SolidColorBrush* BrushOf(const char* key)
{
    // Find gives null for an unknown key, which is passed on. ProvideValue follows an alias to its
    // target's brush, whereas GetHeldValue would return the alias object itself. An entry that
    // provides something other than a SolidColorBrush, such as the text style, also ends as null
    // here.
    ThemeResourceHolder* holder = ThemeResourceHolder::Find(UString(key));
    return holder ? dynamic_cast<SolidColorBrush*>(holder->ProvideValue(nullptr, UString())) : nullptr;
}

// Gives zero for a null brush or a brush without a colour. None of the colours expected below is
// zero, so a missing brush fails the comparison instead of passing it. Opacity is not folded in: a
// brush at 0.6 still reports the alpha of its colour.
uint32_t ArgbOf(const SolidColorBrush* brush) { return brush && brush->GetColor() ? brush->GetColor()->GetArgb() : 0; }

} // namespace

// Walks the tables first to show that each listed key exists with the right content, then walks
// the dictionary to show that it holds nothing unlisted. Both passes are needed: the first would
// miss an extra entry, and the second would miss an absent one.
TEST_F(ThemeDictionary, EveryKeyOfTheTables)
{
    for (const BrushCase& row : kBrushCases) {
        // Adds the key to the failure messages of this pass, since the place of a failed check
        // alone would not tell which row it came from.
        SCOPED_TRACE(row.key);
        ThemeResourceHolder* holder = ThemeResourceHolder::Find(UString(row.key));
        ASSERT_NE(holder, nullptr);
        auto* brush = dynamic_cast<SolidColorBrush*>(holder->GetHeldValue());
        ASSERT_NE(brush, nullptr);
        // Color must hold the very holder that SystemColors hands out, not a colour read from it.
        // That link lets a theme switch reach the brush without replacing it. A brush with its own
        // copy of the same colour would fail here.
        EXPECT_EQ(brush->GetLocalValue(UString("Color")), SystemColors::Get(UString(row.color)));
        // GetLocalValue reports only what was set on the brush, so null tells an untouched Opacity
        // from one set to 1.0. GetValue falls back to the property's default and could not show
        // the difference.
        Property* opacity = brush->GetLocalValue(UString("Opacity"));
        if (row.opacity < 1.0) {
            ASSERT_NE(opacity, nullptr);
            EXPECT_DOUBLE_EQ(Property::ToDouble(opacity), row.opacity);
        } else {
            EXPECT_EQ(opacity, nullptr);
        }
    }
    for (const char* key : kTransparentCases) {
        SCOPED_TRACE(key);
        SolidColorBrush* brush = BrushOf(key);
        ASSERT_NE(brush, nullptr);
        // The alpha is 00, so nothing is visible, yet the colour part must still be white;
        // transparent black, 0x00000000, would fail.
        EXPECT_EQ(ArgbOf(brush), 0x00FFFFFFu);
    }
    // Every alias yields its target's brush object; "TreeViewItemForeground", listed twice,
    // keeps its first target.
    for (const AliasCase& row : kAliasCases) {
        SCOPED_TRACE(row.key);
        ThemeResourceHolder* holder = ThemeResourceHolder::Find(UString(row.key));
        ASSERT_NE(holder, nullptr);
        // An alias holds a StaticResourceHolder where other entries hold the brush. Its
        // ResourceKey is compared as text to prove which target was named; comparing brushes alone
        // would also accept an alias that reaches the same brush through a further alias.
        auto* alias = dynamic_cast<StaticResourceHolder*>(holder->GetHeldValue());
        ASSERT_NE(alias, nullptr);
        EXPECT_EQ(Property::ToString(alias->GetValue(UString("ResourceKey"))), row.target);
        // Guards the next comparison: if alias and target were both missing, BrushOf would return
        // null twice and the two nulls would compare equal.
        ASSERT_NE(BrushOf(row.target), nullptr);
        EXPECT_EQ(BrushOf(row.key), BrushOf(row.target));
    }
    // Repeats the check with the target written out, so that an edited row in kAliasCases cannot
    // move the expectation along with it.
    EXPECT_EQ(BrushOf("TreeViewItemForeground"), BrushOf("SystemControlForegroundBaseMediumHighBrush"));

    // Each key once, plus the three keys added a second time and the text style.
    std::set<std::string> keys;
    for (const BrushCase& row : kBrushCases)
        keys.insert(row.key);
    for (const char* key : kTransparentCases)
        keys.insert(key);
    for (const AliasCase& row : kAliasCases)
        keys.insert(row.key);
    const size_t listed = std::size(kBrushCases) + std::size(kTransparentCases) + std::size(kAliasCases);
    // The set drops repeats, so the sizes differ as soon as a key is listed twice, within one
    // table or in two of them. The entry count below relies on this, because a repeated row would
    // make the sum too high.
    EXPECT_EQ(keys.size(), listed);
    ResourceDictionary* dictionary = ThemeResourceHolder::GetDictionary();
    // The dictionary keeps a repeated key as an entry of its own, so the 3 second additions count,
    // and the final 1 is "BaseTextBlockStyle". As the tables stand, 54 + 5 + 167 gives 226 rows,
    // so 230 entries are expected.
    EXPECT_EQ(dictionary->GetCount(), listed + 3 + 1);
    for (size_t i = 0; i < dictionary->GetCount(); ++i) {
        auto* entry = dynamic_cast<N::Element*>(dictionary->Item(i));
        ASSERT_NE(entry, nullptr);
        // Item returns entries by position, so the key has to be read from the entry's own "x:Key"
        // value. The style has no table row and is therefore allowed by name in the check that
        // follows.
        const std::string key = Property::ToString(entry->GetValue(UString("x:Key"))).c_str();
        EXPECT_TRUE(keys.count(key) || key == "BaseTextBlockStyle") << key;
    }
}

// The two lookups report a miss differently: Find gives a null pointer, while Get gives the shared
// Null value, which can be stored in a property straight away. For a known key both return the one
// holder, so the elements that use a key share it.
TEST_F(ThemeDictionary, OneHolderPerKeyAndNoneForUnknownKeys)
{
    ThemeResourceHolder* holder = ThemeResourceHolder::Find(UString("ButtonBackground"));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(ThemeResourceHolder::Find(UString("ButtonBackground")), holder);
    EXPECT_EQ(ThemeResourceHolder::Get(UString("ButtonBackground")), holder);
    EXPECT_EQ(holder->GetType()->GetName(), "ThemeResourceHolder");
    EXPECT_EQ(holder->GetType()->GetBase(), GetResourceHolderType());
    // The text form is built from the holder's own key and reads like the markup that would ask
    // for this resource.
    EXPECT_EQ(holder->GetType()->ToString(holder), "{ThemeResource ButtonBackground}");
    // The second name differs from a real key only in case, which shows that the lookup is
    // case-sensitive. The empty string is treated as one more unknown key.
    for (const char* key : { "NoSuchBrush", "buttonbackground", "" }) {
        EXPECT_EQ(ThemeResourceHolder::Find(UString(key)), nullptr) << key;
        EXPECT_EQ(ThemeResourceHolder::Get(UString(key)), N::GetNull()) << key;
    }
    // Storing the Null value leaves the property at its default.
    Ref<Border> border(new Border);
    // Read before the store and compared by pointer afterwards. Nothing has been set on this new
    // Border yet, so this is the default that must show again.
    Property* before = border->GetValue(UString("Background"));
    border->SetValue(UString("Background"), ThemeResourceHolder::Get(UString("NoSuchBrush")));
    EXPECT_EQ(border->GetValue(UString("Background")), before);

    // A copy is the same holder, also inside a copied tree.
    const uint32_t count = holder->GetCount();
    // Clone must not build a second holder, because identity per key is what the pointer checks
    // depend on. The count taken beforehand shows that the clone costs exactly one more reference,
    // which Reset then gives up.
    Ref<Property> copy(holder->GetType()->Clone(holder, holder->GetType()));
    EXPECT_EQ(copy.get(), holder);
    EXPECT_EQ(holder->GetCount(), count + 1);
    copy.Reset();
    border->SetValue(UString("Background"), holder);
    // The Border is duplicated but the holder is not. Original and copy therefore resolve the key
    // through the same object.
    Ref<N::Element> tree(N::Element::Clone(border.get()));
    EXPECT_EQ(tree->GetLocalValue(UString("Background")), holder);
    // This overload judges the name it is given and not the current theme, which is "Default"
    // throughout this test. Only the exact spelling "Dark" counts among these three.
    EXPECT_FALSE(IsDarkTheme(UString("Default")));
    EXPECT_FALSE(IsDarkTheme(UString("dark")));
    EXPECT_TRUE(IsDarkTheme(UString("Dark")));
}

// Follows two brushes through a switch. "ButtonForeground" is an alias to
// "SystemControlForegroundBaseHighBrush", whose colour key is "SystemBaseHighColor": opaque black
// in "Default" and opaque white in "Dark". The second brush uses the accent colour and adds an
// opacity that the switch must leave alone.
TEST_F(ThemeDictionary, ASwitchRecoloursTheSameBrush)
{
    SolidColorBrush* brush = BrushOf("ButtonForeground");
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(ArgbOf(brush), 0xFF000000u);
    SolidColorBrush* low = BrushOf("SystemControlHighlightListAccentLowBrush");
    EXPECT_EQ(ArgbOf(low), 0xFF3378D7u);
    SystemColors::SetTheme(UString("Dark"));
    // Looked up again on purpose: the same pointer means that the switch changed the colour behind
    // the brush, so an element that already shows the brush needs no new value.
    EXPECT_EQ(BrushOf("ButtonForeground"), brush);
    EXPECT_EQ(ArgbOf(brush), 0xFFFFFFFFu);
    EXPECT_EQ(ArgbOf(low), 0xFF0078D7u);
    // Opacity belongs to the brush and not to the themed colour, so 0.6 stays while the colour
    // moves from 0xFF3378D7 to 0xFF0078D7.
    EXPECT_DOUBLE_EQ(Property::ToDouble(low->GetValue(UString("Opacity"))), 0.6);
    // Going back must bring the first colour back, which shows that nothing of "Dark" stays behind
    // in the shared brush.
    SystemColors::SetTheme(UString("Default"));
    EXPECT_EQ(ArgbOf(brush), 0xFF000000u);
}

// A key is resolved for the element that asks. The search starts at the visual parent and looks
// for a theme dictionary keyed by the current theme's name; without a match the built-in entry is
// used. One holder is read from three positions: below, at and outside the element that owns the
// override.
TEST_F(ThemeDictionary, AncestorsThemeDictionariesOverrideForTheirSubtree)
{
    // outer holds a "Dark" theme dictionary with its own "ButtonBackground"; inner shows the key.
    Ref<Border> outer(new Border), inner(new Border), lone(new Border);
    // The visual parent link is the path that the lookup climbs. It is enough on its own here;
    // inner is not set as outer's child in any other way.
    Visual::SetVisualParent(inner.get(), outer.get());
    Ref<ResourceDictionary> resources(new ResourceDictionary), dark(new ResourceDictionary);
    Ref<N::Collection> themes(new N::Collection);
    Property darkKey("Dark"), brushKey("ButtonBackground");
    // A theme dictionary is matched by its own "x:Key" against the theme name, so this value
    // decides when its entries apply. The brush below is keyed the same way, by the name of the
    // resource it replaces.
    dark->SetValue(UString("x:Key"), &darkKey);
    // Shares its key with a built-in entry but is a separate object, so the pointer comparisons
    // below tell which of the two was chosen. Its colour is not read in this test.
    Ref<SolidColorBrush> own(new SolidColorBrush(0x12, 0x34, 0x56, 0xFF));
    own->SetValue(UString("x:Key"), &brushKey);
    dark->Add(own.get());
    themes->Add(dark.get());
    // Completes the nesting that the lookup expects: Resources of the ancestor, then
    // ThemeDictionaries, then the dictionary keyed "Dark", then the brush keyed
    // "ButtonBackground".
    resources->SetValue(UString("ThemeDictionaries"), themes.get());
    outer->SetValue(UString("Resources"), resources.get());

    const Property* holder = ThemeResourceHolder::Get(UString("ButtonBackground"));
    // The holder itself is stored, not a brush. The three elements keep the same pointer, and
    // GetValue turns it into a brush for the element being asked, which is how equal stored values
    // can give different results.
    inner->SetValue(UString("Background"), holder);
    outer->SetValue(UString("Background"), holder);
    lone->SetValue(UString("Background"), holder);
    SolidColorBrush* builtIn = BrushOf("ButtonBackground");
    // outer has no dictionary keyed "Default", so under that theme its override is passed over.
    EXPECT_EQ(inner->GetValue(UString("Background")), builtIn);
    SystemColors::SetTheme(UString("Dark"));
    // Background was not set again after the switch, so the stored holder has to be resolved for
    // the new theme and must not stay with the brush found under "Default".
    EXPECT_EQ(inner->GetValue(UString("Background")), own.get());
    // The element's own dictionaries do not count, and without a visual parent the built-in
    // entry is used.
    EXPECT_EQ(outer->GetValue(UString("Background")), builtIn);
    EXPECT_EQ(lone->GetValue(UString("Background")), builtIn);
    // Plain entries of an ancestor do not override either.
    Ref<Border> plainOuter(new Border), plainInner(new Border);
    Visual::SetVisualParent(plainInner.get(), plainOuter.get());
    Ref<ResourceDictionary> plain(new ResourceDictionary);
    // The same brush under the same key as before, now an entry of Resources itself. The theme is
    // still "Dark", under which this brush was just chosen for inner, so the absent theme
    // dictionary is what makes the difference.
    plain->Add(own.get());
    plainOuter->SetValue(UString("Resources"), plain.get());
    plainInner->SetValue(UString("Background"), holder);
    EXPECT_EQ(plainInner->GetValue(UString("Background")), builtIn);
    SystemColors::SetTheme(UString("Default"));
    // The override lasts only while its theme is current; the brush found under "Dark" must not
    // stick to inner.
    EXPECT_EQ(inner->GetValue(UString("Background")), builtIn);
    // Unlinks the children while their parents still exist. The Ref variables give up their
    // elements when the test returns, and by then no parent link is left between them.
    Visual::SetVisualParent(inner.get(), nullptr);
    Visual::SetVisualParent(plainInner.get(), nullptr);
}

// Covers the one entry that holds a style instead of a brush. Setters are compared by position, so
// their order in the style is part of what is checked, not just their names and values.
TEST_F(ThemeDictionary, BaseTextBlockStyle)
{
    ThemeResourceHolder* holder = ThemeResourceHolder::Find(UString("BaseTextBlockStyle"));
    ASSERT_NE(holder, nullptr);
    // The style is held directly and not through an alias, so GetHeldValue reaches it without
    // resolving anything for an element.
    auto* style = dynamic_cast<Style*>(holder->GetHeldValue());
    ASSERT_NE(style, nullptr);
    // Compared by pointer with the registered type, so TargetType must hold the type object
    // itself; the name "TextBlock" stored as text would fail.
    EXPECT_EQ(style->GetLocalValue(UString("TargetType")), N::PropertyType::FindType(UString("TextBlock")));
    // Values are written as the text that Property::ToString gives, which lets a family name, a
    // weight and a number be compared in the same way.
    const struct {
        const char* name;
        const char* text;
    } setters[] = { { "FontFamily", "XamlAutoFontFamily" }, { "FontWeight", "SemiBold" }, { "FontSize", "15" },
        { "TextTrimming", "None" }, { "TextWrapping", "Wrap" } };
    N::Collection* children = style->GetChildren();
    ASSERT_NE(children, nullptr);
    // The loop uses one index for both lists, so their sizes must agree first. ASSERT stops the
    // test here, where EXPECT would go on to read positions that may not exist. A surplus setter
    // is caught here too, since the loop would not reach it.
    ASSERT_EQ(children->GetCount(), std::size(setters));
    for (size_t i = 0; i < std::size(setters); ++i) {
        auto* setter = dynamic_cast<Setter*>(children->Item(i));
        ASSERT_NE(setter, nullptr);
        EXPECT_EQ(setter->GetPropertyName(), setters[i].name);
        EXPECT_EQ(Property::ToString(setter->GetValue()), setters[i].text) << setters[i].name;
    }
    // The weight that prints as "SemiBold" above must also convert to the number 600.
    // FindSetterValue reaches it by property name, so this check does not depend on the setter's
    // position.
    EXPECT_EQ(Property::ToInt(style->FindSetterValue(UString("FontWeight"))), 600);
}
