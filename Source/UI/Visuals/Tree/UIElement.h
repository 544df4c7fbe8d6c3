// UIElement: a visual that takes part in layout and input. This holds the element's type and
// its state flags with their propagation to the root; measuring, arranging, rendering and input
// build on it. Like Visual it draws nothing of its own, so the type makes no instance by name.
#pragma once

#include "UI/Visuals/Tree/Visual.h"

#include <cstdint>

namespace N {
class Collection;
}

class UIElement : public Visual {
public:
    // State flags.
    enum : uint32_t {
        kFlagNew = 0x1, // from construction until the first layout
        kFlagMeasureInvalid = 0x2,
        kFlagRenderInvalid = 0x4,
        kFlagArrangeInvalid = 0x8,
        kFlagLayoutPending = 0x80,
        kFlagDescendantMeasure = 0x100,
        kFlagDescendantInvalid = 0x200,
        // The bits that climb to the root.
        kDirtyFlags = 0x38E,
    };

    explicit UIElement(const N::PropertyType* type);
    ~UIElement() override;

    uint32_t GetStateFlags() const { return m_flags; }

    // Stores the flag word. When it changed and holds dirty bits, they are ORed into the flags
    // of each UI element above until one already has them; the root announces its new word as
    // a change of "Flags", on which the host window repaints and lays out again.
    static void SetFlags(UIElement* element, uint32_t flags);
    // Sets or clears one bit through SetFlags.
    static void SetFlag(UIElement* element, uint32_t bit, bool on);
    // Adds the element to its root's repaint list, when the root keeps one; else nothing.
    static void InvalidateVisual(UIElement* element);

    // The elements to repaint that a root keeps (counted; null for none, the default).
    N::Collection* GetRepaintList() const { return m_repaintList; }
    void SetRepaintList(N::Collection* list);

private:
    uint32_t m_flags = kFlagNew;
    N::Collection* m_repaintList = nullptr;
};

N::PropertyType* GetUIElementType(); // "UIElement", base "Visual", no instance by name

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
    // Never drawn: it only carries the budget of a layout pass.
    void OnRender(wxGraphicsContext*, const HRect&) override { }

private:
    bool m_complete = false;
    uint32_t m_deadline;
};

N::PropertyType* GetBackgroundFormatInfoType(); // "BackgroundFormatInfo", base "UIElement"
