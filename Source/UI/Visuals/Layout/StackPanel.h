// StackPanel: lines its children up from top to bottom ("Orientation" "Vertical", the default)
// or from left to right. Single children can step out of a vertical stack: one with
// "Canvas.Top" is placed at that distance from the top without moving the others, and one with
// "Canvas.Left" is indented by it; with "Right" (and "Bottom") as well it is stretched between
// the edges. Only values set on the child itself count. A horizontal panel with "ClipToBounds"
// stops measuring at the first child that does not fit.
//
// A vertical panel whose children all stack (none placed by "Canvas.Left", "Canvas.Top" or
// ordered by "Canvas.ZIndex") keeps each child's size and place from its last layout. While its
// child collection stays the same, an incremental measure and an arrange at the same rectangle
// visit only the children that reported a change since, so a step in a long list costs what
// changed, not the number of rows. A changed height re-places the children below it.
#pragma once

#include "UI/Visuals/Layout/Panel.h"

#include <cstdint>
#include <vector>

class StackPanel : public Panel {
public:
    explicit StackPanel(const N::PropertyType* type = nullptr);
    ~StackPanel() override;

    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    // The final size, grown to cover children placed beyond it (vertical panels only).
    Size ArrangeOverride(const HRect& rect) override;

    bool IsVertical() const;

protected:
    void OnChildInvalidated(UIElement* child) override;

private:
    // What the last layout knows of one child.
    struct Slot {
        UIElement* child; // held by the child collection while the slots are valid
        double width = 0, height = 0; // its desired size; none while not sized
        double y = 0, arrangedHeight = 0; // where and how tall the last arrange placed it
        double bottom = 0; // the bottom of its layout bounds after that arrange
        bool sized = false; // measured, or a stored size read
        bool placed = false; // arranged with a desired size, so its bottom counts
        bool counted = false, stacks = false; // its part of m_unstacked
    };

    // The sums of a run of kBlock slots, so totals need not visit every slot.
    static constexpr size_t kBlock = 256;
    struct Block {
        double width = 0, height = 0; // the widest and the summed height of the sized slots
        double bottom = 0; // the lowest bottom of the placed slots
        bool placed = false;
    };

    Size MeasureAll(wxGraphicsContext* gc, const Size& available, bool incremental, bool vertical, bool clip);
    // Measures the children that reported a change; false when the slots cannot serve (the
    // children changed meanwhile, or one steps out of the stack now).
    bool MeasureChanged(wxGraphicsContext* gc, const Size& available, double& width, double& height);
    // Places every child, or those that reported a change at their places (and all below the
    // first whose height changed); false when the children changed meanwhile.
    bool ArrangeSlots(const HRect& rect);
    bool ArrangeChanged(const HRect& rect);
    // Places the child of the slot at the height; the next child's top.
    double ArrangeSlot(size_t index, const HRect& rect, double y);
    // The lowest bottom of the placed children, at least the rectangle's top.
    double ExtentBottom(const HRect& rect) const;
    // Sums a block again from its slots; SumBlocks those of the slots given.
    void SumBlock(size_t index);
    void SumBlocks(const std::vector<size_t>& slots);
    void Watch(N::Collection* children);
    void OnChildrenChanged(N::Element* sender, N::Property* argument);
    // Stops trusting the slots; ForgetSlots drops them as well.
    void Invalidate();
    void ForgetSlots();

    std::vector<Slot> m_slots; // one per child, in order, while m_slotsValid
    std::vector<Block> m_blocks; // one per kBlock slots, while m_slotsValid
    std::vector<size_t> m_changed; // slots whose child reported a change since the last arrange
    N::Collection* m_watched = nullptr; // the child collection the slots describe (counted)
    bool m_slotsValid = false;
    bool m_arranged = false; // the slots hold the places of an arrange at m_arrangedRect
    double m_arrangedRect[4] = {};
    uint64_t m_generation = 0; // counts the child collection's changes
    size_t m_unstacked = 0; // arranged slots whose child keeps the panel from drawing as a stack
};

N::PropertyType* GetStackPanelType(); // "StackPanel"
