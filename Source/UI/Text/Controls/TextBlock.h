// TextBlock: a framework element that shows a line of text: its "Text", or, when "Inlines" holds
// text elements, the text of those (runs and the runs inside spans, in order). It measures the
// line through the font cache in "FontFamily" at "FontSize" pixels and draws it at its top left
// in its "Foreground", or while that is unset or transparent in the first one up its visual
// parents (so an icon's or a control's colour reaches its text), else black. It does not wrap
// or trim yet.
#pragma once

#include "UI/Visuals/Tree/FrameworkElement.h"

class TextBlock : public FrameworkElement {
public:
    explicit TextBlock(const N::PropertyType* type = nullptr);

    // The line's extent, in whole pixels.
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    // The background and border, then the line.
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;

    // The text shown: the inlines' text when there are inlines, else "Text".
    UString GetShownText() const;
};

N::PropertyType* GetTextBlockType(); // "TextBlock", base "FrameworkElement"
