// Label: a ContentControl with room around its text: "Padding" 5, "Margin" 2, "FontSize" 12,
// trimmed with an ellipsis and never wrapped.
#pragma once

#include "UI/Controls/Content/ContentControl.h"

class Label : public ContentControl {
public:
    explicit Label(const N::PropertyType* type = nullptr);
};

N::PropertyType* GetLabelType(); // "Label", base "ContentControl"
