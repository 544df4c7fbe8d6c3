// FontIcon: an icon showing any text ("Glyph") in any font ("FontFamily", "FontSize"). The values
// are copied into the child text block when it is built, on the first measure; later changes
// are not followed. A value the icon does not have (no "FontFamily" set locally or by a style)
// is left to the text block's own default.
#pragma once

#include "UI/Controls/Icons/IconElement.h"

class FontIcon : public IconElement {
public:
    explicit FontIcon(const N::PropertyType* type = nullptr);

    N::Ref<UIElement> CreateChild() override;
};

N::PropertyType* GetFontIconType(); // "FontIcon", base "IconElement"
