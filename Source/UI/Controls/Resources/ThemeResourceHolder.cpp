/*
 * Provides the built-in theme: a dictionary of brushes, aliases and one text style, made on first
 * use, and a shared holder for each key that has been asked for. Find wraps a dictionary entry in
 * a holder and caches it. When such a holder is read for an element, the dictionaries reached from
 * the nearest framework element above it are asked first, and the built-in entry is the fallback.
 * The brushes refer to the holders of SystemColors, whose Color objects are recoloured in place,
 * so a theme switch needs neither a new dictionary nor an emptied cache.
 */
#include "UI/Controls/Resources/ThemeResourceHolder.h"
#include "ObjectModel/Values/ValueCast.h"

#include "ObjectModel/Elements/ElementMap.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "UI/Controls/Resources/ResourceDictionary.h"
#include "UI/Controls/Resources/StaticResourceHolder.h"
#include "UI/Controls/Resources/SystemColors.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

#include <mutex>

namespace {

QS_NAME(KeyName, "x:Key")
QS_NAME(ColorName, "Color")
QS_NAME(OpacityName, "Opacity")
QS_NAME(ResourceKeyName, "ResourceKey")

struct BrushRow {
    // The text stored as the brush's "x:Key", by which aliases and Find reach it.
    const char* key;
    // A full SystemColors key, such as "SystemBaseLowColor" for the colour row "BaseLow".
    const char* color;
    // Values below 1 are stored on the brush; 1 leaves its "Opacity" unset.
    double opacity;
};

// A second name for a brush. The target must already be in the dictionary when the alias is added,
// because it is looked up at that moment.
struct AliasRow {
    const char* key;
    const char* target;
};

// Colour brushes: key, colour key, opacity (1 for none).
constexpr BrushRow kBrushes[] = {
    { "SystemControlBackgroundBaseLowBrush", "SystemBaseLowColor", 1 },
    { "SystemControlBackgroundBaseMediumBrush", "SystemBaseMediumColor", 1 },
    { "SystemControlBackgroundBaseMediumLowBrush", "SystemBaseMediumLowColor", 1 },
    { "SystemControlBackgroundAltMediumHighBrush", "SystemAltMediumHighColor", 1 },
    { "SystemControlBackgroundAltMediumLowBrush", "SystemAltMediumLowColor", 1 },
    { "SystemControlBackgroundAltLowBrush", "SystemAltLowColor", 1 },
    { "SystemControlBackgroundChromeWhiteBrush", "SystemChromeWhiteColor", 1 },
    { "SystemControlBackgroundChromeMediumLowBrush", "SystemChromeMediumLowColor", 1 },
    { "SystemControlBackgroundListMediumBrush", "SystemListMediumColor", 1 },
    { "SystemControlBackgroundAltHighBrush", "SystemAltHighColor", 1 },
    { "SystemControlForegroundBaseLowBrush", "SystemBaseLowColor", 1 },
    { "SystemControlForegroundBaseHighBrush", "SystemBaseHighColor", 1 },
    { "SystemControlForegroundChromeHighBrush", "SystemChromeHighColor", 1 },
    { "SystemControlForegroundBaseMediumHighBrush", "SystemBaseMediumHighColor", 1 },
    { "SystemControlForegroundBaseMediumLowBrush", "SystemBaseMediumLowColor", 1 },
    { "SystemControlForegroundAltHighBrush", "SystemAltHighColor", 1 },
    { "SystemControlForegroundAccentBrush", "SystemAccentColor", 1 },
    { "SystemControlHighlightBaseMediumLowBrush", "SystemBaseMediumLowColor", 1 },
    { "SystemControlHighlightBaseMediumHighBrush", "SystemBaseMediumHighColor", 1 },
    { "SystemControlHighlightBaseHighBrush", "SystemBaseHighColor", 1 },
    { "SystemControlHighlightBaseMediumBrush", "SystemBaseMediumColor", 1 },
    { "SystemControlHighlightAccentBrush", "SystemAccentColor", 1 },
    { "SystemControlHighlightAltChromeWhiteBrush", "SystemChromeWhiteColor", 1 },
    { "SystemControlHighlightAltBaseHighBrush", "SystemBaseHighColor", 1 },
    { "SystemControlHighlightAltBaseMediumBrush", "SystemBaseMediumColor", 1 },
    { "SystemControlHighlightChromeAltLowBrush", "SystemChromeAltLowColor", 1 },
    { "SystemControlHighlightChromeHighBrush", "SystemChromeHighColor", 1 },
    { "SystemControlForegroundBaseMediumBrush", "SystemBaseMediumColor", 1 },
    { "SystemControlDisabledBaseMediumLowBrush", "SystemBaseMediumLowColor", 1 },
    { "SystemControlDisabledBaseLowBrush", "SystemBaseLowColor", 1 },
    { "SystemControlFocusVisualPrimaryBrush", "SystemBaseHighColor", 1 },
    { "SystemControlFocusVisualSecondaryBrush", "SystemAltMediumColor", 1 },
    { "SystemControlForegroundChromeDisabledLowBrush", "SystemChromeDisabledLowColor", 1 },
    { "SystemControlPageTextBaseMediumBrush", "SystemBaseMediumColor", 1 },
    { "SystemControlPageTextBaseHighBrush", "SystemBaseHighColor", 1 },
    { "SystemControlPageBackgroundAltMediumBrush", "SystemAltMediumColor", 1 },
    { "SystemControlPageBackgroundChromeLowBrush", "SystemChromeLowColor", 1 },
    { "SystemControlForegroundChromeMediumLowBrush", "SystemChromeMediumLowColor", 1 },
    { "SystemControlForegroundChromeBlackMediumBrush", "SystemChromeBlackMediumColor", 1 },
    { "SystemControlForegroundChromeBlackMediumLowBrush", "SystemChromeBlackMediumLowColor", 1 },
    { "SystemControlHighlightAltBaseMediumHighBrush", "SystemBaseMediumHighColor", 1 },
    { "SystemControlHighlightAltListAccentHighBrush", "SystemAccentColor", 0.9 },
    { "SystemControlHighlightListAccentHighBrush", "SystemAccentColor", 0.9 },
    { "SystemControlHighlightListAccentMediumBrush", "SystemAccentColor", 0.8 },
    { "SystemControlHighlightListAccentLowBrush", "SystemAccentColor", 0.6 },
    { "SystemControlHighlightListLowBrush", "SystemListLowColor", 1 },
    { "SystemControlHighlightListMediumBrush", "SystemListMediumColor", 1 },
    { "SystemControlDisabledChromeDisabledHighBrush", "SystemChromeDisabledHighColor", 1 },
    { "QuillyBack", "SystemQuillyBackColor", 1 },
    { "QuillyText", "SystemQuillyTextColor", 1 },
    { "QuillyHigh", "SystemQuillyHighColor", 1 },
    { "QuillyMediumHigh", "SystemQuillyMediumHighColor", 1 },
    { "QuillyMediumLow", "SystemQuillyMediumLowColor", 1 },
    { "QuillyLow", "SystemQuillyLowColor", 1 },
};
// These brushes take the fixed colour "Transparent" instead of a SystemColors holder, so a theme
// switch does not affect them. They have to be added before the aliases, some of which name them
// as targets.
constexpr const char* kTransparentBrushes[] = {
    "SystemControlForegroundTransparentBrush",
    "SystemControlTransparentBrush",
    "SystemControlHighlightTransparentBrush",
    "SystemControlHighlightAltTransparentBrush",
    "SystemControlDisabledTransparentBrush",
};
// Aliases in the order they are added: alias key, target key.
constexpr AliasRow kAliases[] = {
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

// Keys that are added a second time right after another key, with the same colour (a brush) or
// a target (an alias). Lookups return the first entry, so these never change what a key gives.
struct RepeatRow {
    // Must be a key of kBrushes or kAliases, since AddRepeats is called for these two tables and
    // not for the transparent brushes.
    const char* after;
    // With a null target this must also be a key of kBrushes, where the colour and opacity of the
    // second brush are taken from.
    const char* key;
    const char* target; // null: a second brush of the same colour as the key's first one
};
// "TreeViewItemForeground" shows the effect: its first entry, from kAliases, targets the
// BaseMediumHigh brush. The entry added here targets the BaseHigh brush but comes later in the
// list, so a lookup still gives the first.
constexpr RepeatRow kRepeats[] = {
    { "SystemControlDisabledChromeDisabledHighBrush", "SystemControlFocusVisualPrimaryBrush", nullptr },
    { "SystemControlDisabledChromeDisabledHighBrush", "SystemControlFocusVisualSecondaryBrush", nullptr },
    { "TreeViewItemBackgroundSelected", "TreeViewItemForeground", "SystemControlForegroundBaseHighBrush" },
};

// Stores a text as a property value. The value object is local and ends with this call, so the
// element must not be expected to refer to it afterwards.
void SetText(N::Element* element, const UString& name, const char* text)
{
    N::Property value(text);
    element->SetValue(name, &value);
}

// Makes one solid brush and appends it. The Ref gives up its reference at the end, which leaves
// the brush to the dictionary.
void AddBrush(ResourceDictionary* dictionary, const char* key, const char* color, double opacity)
{
    // The brush is created through its type object, so this code needs no concrete brush class;
    // TakeAs hands the new instance to the Ref.
    N::Ref<N::Element> brush(N::TakeAs<N::Element>(GetSolidColorBrushType()->CreateInstance()));
    SetText(brush.get(), KeyName(), key);
    // The colour's holder is stored, not a copy of its ARGB word. SetTheme rewrites the Color
    // inside that holder, and the brush follows: "SystemBaseLowColor" goes from 0x33000000 to
    // 0x22FFFFFF when the theme becomes dark.
    brush->SetValue(ColorName(), SystemColors::Get(UString(color)));
    // For example, "SystemControlHighlightListAccentLowBrush" has 0.6 and gets the property, while
    // a row with 1 skips this block.
    if (opacity < 1.0) {
        N::Property value(opacity);
        brush->SetValue(OpacityName(), &value);
    }
    dictionary->Add(brush.get());
}

// Appends a holder that keeps the target entry itself under a second key. The key is passed to the
// constructor, and the holder answers "x:Key" from it, so it is not set as a property here.
void AddAlias(ResourceDictionary* dictionary, const char* key, const char* target)
{
    // The target is resolved now and not at each read. A target added later would leave the alias
    // holding null, which is why the brushes come before the aliases.
    N::Ref<StaticResourceHolder> alias(new StaticResourceHolder(UString(key), dictionary->FindResource(UString(target))));
    // Records the target's name beside the held value, in the same property that an alias element
    // read from markup uses.
    SetText(alias.get(), ResourceKeyName(), target);
    dictionary->Add(alias.get());
}

// Called right after a key was added, it appends the repeats that belong behind that key, in table
// order. Entries added here do not trigger further repeats. After
// "SystemControlDisabledChromeDisabledHighBrush" two rows match, so both focus brushes are added
// again before "QuillyBack" follows.
void AddRepeats(ResourceDictionary* dictionary, const char* after)
{
    for (const RepeatRow& row : kRepeats) {
        // The keys are C strings, so their text is compared, not their addresses.
        if (strcmp(row.after, after) != 0)
            continue;
        if (row.target) {
            AddAlias(dictionary, row.key, row.target);
            continue;
        }
        // A null target asks for another brush; the row with the same key supplies the colour and
        // opacity, so the repeat equals the first brush.
        for (const BrushRow& brush : kBrushes)
            if (strcmp(brush.key, row.key) == 0)
                AddBrush(dictionary, brush.key, brush.color, brush.opacity);
    }
}

// Turns a name such as "Wrap" into a value of the given enumeration type, so a setter holds a
// typed value instead of text. The callers put the result into a Ref, which releases it.
N::Property* EnumValue(const N::PropertyType* type, const char* name)
{
    return type->Convert(new N::Property(name));
}

// Adds the one style of the dictionary, under "BaseTextBlockStyle". Its setters give the automatic
// font family, semi-bold weight, size 15, no trimming and wrapped lines.
void AddTextStyle(ResourceDictionary* dictionary)
{
    N::Ref<Style> style(new Style);
    SetText(style.get(), KeyName(), "BaseTextBlockStyle");
    // The type is looked up by name; when none is registered as "TextBlock", the style is still
    // added, without a "TargetType".
    if (N::PropertyType* textBlock = N::PropertyType::FindType(UString("TextBlock")))
        style->SetValue(UString("TargetType"), textBlock);
    // Both values are locals that end with this method, unlike the converted ones below, which the
    // Refs hold.
    N::Property family("XamlAutoFontFamily"), size(15.0);
    N::Ref<N::Property> weight(EnumValue(GetFontWeightType(), "SemiBold"));
    N::Ref<N::Property> trimming(EnumValue(GetTextTrimmingType(), "None"));
    N::Ref<N::Property> wrapping(EnumValue(GetTextWrappingType(), "Wrap"));
    style->AddSetter(UString("FontFamily"), &family);
    style->AddSetter(UString("FontWeight"), weight.get());
    style->AddSetter(UString("FontSize"), &size);
    style->AddSetter(UString("TextTrimming"), trimming.get());
    style->AddSetter(UString("TextWrapping"), wrapping.get());
    dictionary->Add(style.get());
}

// Fills a new dictionary in an order that matters. Both kinds of brush come first, because
// AddAlias looks its target up at once; repeats follow their key directly. The caller receives the
// creation reference and must release it.
ResourceDictionary* BuildDictionary()
{
    auto* dictionary = new ResourceDictionary;
    for (const BrushRow& row : kBrushes) {
        AddBrush(dictionary, row.key, row.color, row.opacity);
        // The repeat goes in before the next row, which keeps the position that kRepeats
        // describes.
        AddRepeats(dictionary, row.key);
    }
    for (const char* key : kTransparentBrushes) {
        N::Ref<N::Element> brush(N::TakeAs<N::Element>(GetSolidColorBrushType()->CreateInstance()));
        SetText(brush.get(), KeyName(), key);
        // The colour is given by name as text here, where AddBrush stores a holder.
        SetText(brush.get(), ColorName(), "Transparent");
        dictionary->Add(brush.get());
    }
    // By now the targets are all present. "ButtonBackground", for instance, finds
    // "SystemControlBackgroundBaseLowBrush" and holds that brush directly.
    for (const AliasRow& row : kAliases) {
        AddAlias(dictionary, row.key, row.target);
        AddRepeats(dictionary, row.key);
    }
    AddTextStyle(dictionary);
    return dictionary;
}

// The dictionary and the holders found so far; at process exit the cache goes first.
struct ThemeState {
    // Owns the creation reference from BuildDictionary; GetDictionary and Find hand out pointers
    // that are not counted.
    ResourceDictionary* dictionary = nullptr;
    // Maps a key to its ThemeResourceHolder. Keys that were not found are not entered.
    N::ElementMap* cache = nullptr;
    ~ThemeState()
    {
        // Releasing the cache first lets its holders drop their references to entries while the
        // dictionary still keeps those entries.
        if (cache)
            cache->Release();
        if (dictionary)
            dictionary->Release();
    }
};

// Gives the one state object and fills it on the first call. Nothing that BuildDictionary runs may
// call this method, because entering call_once again with the same flag from inside its function
// would deadlock.
ThemeState& State()
{
    static ThemeState state;
    static std::once_flag once;
    std::call_once(once, [] {
        state.dictionary = BuildDictionary();
        state.cache = new N::ElementMap(true);
    });
    return state;
}

// The type of the shared holders. It writes them with their own markup form and, unlike the base
// type, answers a clone with the same object, so a key keeps one holder however many properties
// refer to it.
class ThemeResourceHolderTypeImpl : public ResourceHolderTypeImpl {
public:
    ThemeResourceHolderTypeImpl() : ResourceHolderTypeImpl(UString("ThemeResourceHolder"), GetResourceHolderType())
    {
        // Added to the flags that the base constructor set; the matching step for a target is
        // InstantiateFor below.
        AddFlags(kInstantiateForTarget);
    }
    UString ToString(const N::Property* value) const override
    {
        const auto* holder = dynamic_cast<const ThemeResourceHolder*>(value);
        return UString("{ThemeResource ") + (holder ? holder->GetKey() : UString()) + UString("}");
    }
    // Holders are shared: a copy is the same holder.
    N::Property* Clone(const N::Property* value, const N::PropertyType*) const override { return Share(value); }
    // The same holder can serve any target because it remembers no element: ProvideValue receives
    // the element and the property name at each read.
    N::Property* InstantiateFor(const N::Property* value, N::Element*, const UString&, void*) const override
    {
        return Share(value);
    }

private:
    // Returns the holder with one more reference, which the caller then owns, or null when the
    // value is not a theme holder.
    static N::Property* Share(const N::Property* value)
    {
        // The cast removes const because counting a reference changes the object, while the
        // interface passes the value as const.
        auto* holder = const_cast<ThemeResourceHolder*>(dynamic_cast<const ThemeResourceHolder*>(value));
        if (holder)
            holder->AddRef();
        return holder;
    }
};

} // namespace

// The key is kept as a Property object, so each read can pass it to the dictionary search without
// making a new value.
ThemeResourceHolder::ThemeResourceHolder(const UString& key, N::Property* entry)
    : ResourceHolder(entry, GetThemeResourceHolderType()), m_key(new N::Property(key))
{
    // Also sets the key as "x:Key", which is where GetKey, and through it the text form, reads it.
    SetValue(KeyName(), m_key.get());
}

// Returns the shared holder of a key, not counted, or null when the built-in dictionary lacks the
// key. A first request for "ButtonBackground" misses the cache, finds the alias entry, and wraps
// it; later requests return that same holder.
ThemeResourceHolder* ThemeResourceHolder::Find(const UString& key)
{
    ThemeState& state = State();
    if (N::Property** cached = state.cache->Find(key))
        return static_cast<ThemeResourceHolder*>(*cached);
    N::Property* entry = state.dictionary->FindResource(key);
    // Leaving before the cache is written means that an unknown key is searched for again at its
    // next request.
    if (!entry)
        return nullptr;
    // The holder's creation reference goes to the cache, which keeps the holder until process
    // exit; callers that keep it count their own.
    auto* holder = new ThemeResourceHolder(key, entry);
    (*state.cache)[key] = holder;
    return holder;
}

// Serves callers that need a value object in each case: an unknown key gives the object of
// N::GetNull instead of a null pointer.
const N::Property* ThemeResourceHolder::Get(const UString& key)
{
    const N::Property* holder = Find(key);
    return holder ? holder : N::GetNull();
}

// Builds the dictionary if this is its first use. The state object keeps ownership, so the caller
// must not release the result.
ResourceDictionary* ThemeResourceHolder::GetDictionary() { return State().dictionary; }

// Finds the value anew at each read, so the result depends on where the target sits in the visual
// tree. An application can thus replace a built-in key for part of the tree by defining it in the
// "Resources" of an element above.
N::Property* ThemeResourceHolder::ProvideValue(N::Element* target, const UString& name)
{
    // A target that is not a visual has no visual parents to search, so it gets the built-in
    // entry.
    if (auto* visual = N::ValueCast<Visual>(target)) {
        // Only framework elements carry "Resources": start at the nearest one above the element.
        Visual* parent = visual->GetVisualParent();
        // Climbs past visuals that are not framework elements. The target is not examined itself,
        // even when it is a framework element.
        while (parent && !N::ValueCast<FrameworkElement>(parent))
            parent = parent->GetVisualParent();
        // The nearest framework element is asked once; when it gives nothing, this method does not
        // climb further. The static cast holds because the loop above stops at a framework element
        // or at null.
        if (parent)
            if (N::Property* found = static_cast<FrameworkElement*>(parent)->FindResourceInDictionaries(m_key.get())) {
                // The entry found may be a holder or another extension. It is evaluated for the
                // original target, not for the parent whose search found it.
                if (auto* extension = N::ValueCast<MarkupExtension>(found))
                    return extension->ProvideValue(target, name);
                return found;
            }
    }
    // The built-in entry is unwrapped by the base class. For "ButtonBackground" the held alias is
    // an extension too, so it is asked in turn and yields the brush
    // "SystemControlBackgroundBaseLowBrush".
    return ResourceHolder::ProvideValue(target, name);
}

// Uses the same test as SystemColors::SetTheme, so a name other than "Dark" counts as not dark in
// both places.
bool IsDarkTheme(const UString& name) { return name == "Dark"; }

// Made on the first call and kept for the process. The constructor asks for the base type, so that
// one exists first.
N::PropertyType* GetThemeResourceHolderType()
{
    static N::PropertyType* type = new ThemeResourceHolderTypeImpl;
    return type;
}

namespace {
// Registers the type during static initialisation. The dictionary is not built by this; it waits
// for the first lookup.
const bool s_registered = (GetThemeResourceHolderType(), true);
}
