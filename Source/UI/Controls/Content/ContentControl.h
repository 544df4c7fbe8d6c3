// ContentControl: a control that shows one "Content" value through its template, by default a
// single ContentPresenter that binds to "Content" and takes "Padding" as its margin and the
// content alignments as its own. Window and Label are ContentControls with other defaults;
// buttons, items and the scroll viewer build on it. "HeaderedContentControl" is a registered
// type name only: creating it by name gives nothing.
#pragma once

#include "UI/Controls/Templates/Control.h"

class Style;

class ContentControl : public Control {
public:
    explicit ContentControl(const N::PropertyType* type = nullptr);

    // The template root's measure, the control being its visual parent again; 2 x 2 without a
    // root.
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;

    // The style every content control starts with (built once, kept for the process).
    static Style* GetDefaultStyle();

protected:
    // For derived controls that bring their own default style, or none: the content control's
    // own is not applied.
    struct WithoutDefaultStyle { };
    ContentControl(const N::PropertyType* type, WithoutDefaultStyle);
};

N::PropertyType* GetContentControlType(); // "ContentControl", base "Control"
N::PropertyType* GetHeaderedContentControlType(); // "HeaderedContentControl", no instance by name
