// UIElement: a visual that takes part in layout and input. This holds the element's type and
// its state flags; measuring, arranging, rendering and input build on it.
#pragma once

#include "UI/Visuals/Visual.h"

#include <cstdint>

class UIElement : public Visual {
public:
    explicit UIElement(const N::PropertyType* type);

    uint32_t GetStateFlags() const { return m_flags; }

private:
    uint32_t m_flags = 1; // an element carries state flag 1 from its construction
};

N::PropertyType* GetUIElementType(); // "UIElement", base "Visual"

// Lets a panel's layout spread work over several passes within a time budget: work goes on
// while the deadline (a GetTimeMs reading) has not passed, or once the work is complete.
class BackgroundFormatInfo : public UIElement {
public:
    explicit BackgroundFormatInfo(uint32_t deadline);

    void SetComplete() { m_complete = true; }
    bool IsComplete() const { return m_complete; }
    uint32_t GetDeadline() const { return m_deadline; }
    void SetDeadline(uint32_t deadline) { m_deadline = deadline; }
    bool CanContinue() const;

private:
    bool m_complete = false;
    uint32_t m_deadline;
};

N::PropertyType* GetBackgroundFormatInfoType(); // "BackgroundFormatInfo", base "UIElement"
