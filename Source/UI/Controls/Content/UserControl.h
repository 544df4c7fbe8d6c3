// UserControl: a control that only reserves the space it is offered. It applies no template and
// measures no content; "Content" stays a plain value for what derives from it.
#pragma once

#include "UI/Controls/Templates/Control.h"

class UserControl : public Control {
public:
    explicit UserControl(const N::PropertyType* type = nullptr);

    // The available size, unchanged.
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    // The rectangle's size.
    Size ArrangeOverride(const HRect& rect) override;

    // The change callback of "Content": nothing here.
    virtual void OnContentChanged(const N::PropertyChangeRecord* change);
};

N::PropertyType* GetUserControlType(); // "UserControl", base "Control"
