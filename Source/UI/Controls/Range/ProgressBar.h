// ProgressBar: a range control drawn as a filled, rounded bar over what the control draws, then
// its border. It has no template, no visual states and no indeterminate mode, and always asks
// for 50 x 20. The fill is (the clamped "Value" - "Minimum") / ("Maximum" - "Minimum") of the
// width inside "Padding", in "Foreground" or the shared blue; nothing when the range is empty.
#pragma once

#include "UI/Controls/Range/RangeBase.h"

class ProgressBar : public RangeBase {
public:
    explicit ProgressBar(const N::PropertyType* type = nullptr);

    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;

    // The filled width of a bar whose inner width is given.
    double GetFillWidth(double innerWidth) const;
};

N::PropertyType* GetProgressBarType(); // "ProgressBar", base "RangeBase"
