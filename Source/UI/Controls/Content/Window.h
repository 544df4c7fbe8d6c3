// Window: a ContentControl that is a focus scope and keeps Tab, Ctrl+Tab and the arrow keys
// cycling inside itself.
#pragma once

#include "UI/Controls/Content/ContentControl.h"

class Window : public ContentControl {
public:
    explicit Window(const N::PropertyType* type = nullptr);
};

N::PropertyType* GetWindowType(); // "Window", base "ContentControl"
