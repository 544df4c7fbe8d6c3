// Page: a ContentControl that shows its content element itself, without a template. The shown
// element sits in the control's template-root slot, so arrange, render and the visual states go
// to it through Control's own operations. Content that is not an element shows nothing.
#pragma once

#include "UI/Controls/Content/ContentControl.h"

class Page : public ContentControl {
public:
    explicit Page(const N::PropertyType* type = nullptr);

    // Takes "Content" as the shown element when there is none yet and measures it; 7 x 7
    // without an element to show.
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;

    // Releases the shown element; the next measure takes the new content.
    void OnContentChanged(const N::PropertyChangeRecord* change);
};

N::PropertyType* GetPageType(); // "Page", base "ContentControl"
