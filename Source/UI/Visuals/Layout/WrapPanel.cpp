/*
 * Lays children out in lines in two passes. MeasureOverride measures the children and adds up the
 * lines to get the panel's size; the arranging pass then works from the DesiredSize values left on
 * the children, which ArrangedItems collects, so measuring has to come first. Width and height are
 * exchanged at the edges of the loops, so one loop serves both directions. The uniform grid
 * replaces the arranging pass alone and falls back to the wrap panel's when vertical. Both
 * arranging passes hand one storyboard to every ArrangeChild call and start it once at the end.
 */
#include "UI/Visuals/Layout/WrapPanel.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "UI/Visuals/Layout/ArrangeStoryboard.h"

#include <algorithm>
#include <cmath>

using N::Collection;
using N::Property;

namespace {

class WrapPanelTypeImpl : public FrameworkElementTypeImpl {
public:
    WrapPanelTypeImpl()
        : FrameworkElementTypeImpl(UString("WrapPanel"), GetPanelType())
    {
    }
    Property* CreateInstance() const override { return new WrapPanel; }
};

class UniformGridTypeImpl : public FrameworkElementTypeImpl {
public:
    UniformGridTypeImpl()
        : FrameworkElementTypeImpl(UString("UniformGrid"), GetWrapPanelType())
    {
    }
    Property* CreateInstance() const override { return new UniformGrid; }
};

const UString& OrientationName()
{
    // The string is never freed, so the reference stays valid during static destruction too.
    static const UString* name = new UString("Orientation");
    return *name;
}

} // namespace

// A derived class passes its own type through; null stands for a plain wrap panel.
WrapPanel::WrapPanel(const N::PropertyType* type)
    : Panel(type ? type : GetWrapPanelType())
{
    GetChildren(true);
}

bool WrapPanel::IsVertical() const
{
    // "Orientation" is not declared here, so markup may leave its text rather than the value.
    const Property* orientation = GetValue(OrientationName());
    // The shared enumeration value is matched by identity, a text by its content. Anything else,
    // an absent value included, means horizontal.
    return N::IsSameObject(orientation, GetOrientationType()->Find("Vertical"))
        || (orientation && orientation->GetType() == N::GetStringType()
            && Property::ToString(orientation) == "Vertical");
}

Size WrapPanel::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    const bool vertical = IsVertical();
    // Along is the line's direction, across the direction in which lines follow each other.
    const double room = vertical ? available.height : available.width;
    double lineAlong = 0, lineAcross = 0, longest = 0, total = 0;
    Collection* children = GetChildren(false);
    for (size_t i = 0; children && i < children->GetCount(); ++i) {
        auto* child = dynamic_cast<FrameworkElement*>(children->Item(i));
        if (!child)
            continue;
        double dw, dh;
        // In an incremental pass a child without measure flags is not measured again. If it has no
        // stored size it takes no room, just as ArrangedItems leaves it out later.
        if (incremental && !(child->GetStateFlags() & kMeasureFlags)) {
            auto* stored = dynamic_cast<const Size*>(child->GetLocalValue(GetSizeType(), DesiredSizeName()));
            if (!stored)
                continue;
            dw = stored->width, dh = stored->height;
        } else {
            // The parent is linked before the child is measured, so a lookup that climbs the
            // visual parents during the measure, as FindResource does, passes through this panel.
            Visual::SetVisualParent(child, this);
            const Size desired = child->MeasureCore(gc, available, incremental);
            dw = desired.width, dh = desired.height;
        }
        const double along = vertical ? dh : dw, across = vertical ? dw : dh;
        // With room 100 and children 40x10, 50x20 and 30x10, the third would reach 120, so the
        // line closes with longest 90 and total 20; the result is 90 by 30. An exact fit stays on
        // the line. A first child larger than the room closes an empty line, which adds 0.
        if (lineAlong + along > room) {
            longest = std::max(longest, lineAlong);
            total += lineAcross;
            lineAlong = along;
            lineAcross = across;
        } else {
            lineAlong += along;
            lineAcross = std::max(lineAcross, across);
        }
    }
    // The loop closes a line only when a further child overflows it, so the last one is added
    // here.
    longest = std::max(longest, lineAlong);
    total += lineAcross;
    return vertical ? Size(total, longest) : Size(longest, total);
}

std::vector<WrapPanel::Item> WrapPanel::ArrangedItems() const
{
    std::vector<Item> items;
    Collection* children = const_cast<WrapPanel*>(this)->GetChildren(false);
    for (size_t i = 0; children && i < children->GetCount(); ++i)
        if (auto* child = dynamic_cast<UIElement*>(children->Item(i)))
            if (auto* desired
                = dynamic_cast<const Size*>(child->GetLocalValue(GetSizeType(), DesiredSizeName())))
                items.push_back({ child, desired->width, desired->height });
    return items;
}

Size WrapPanel::ArrangeOverride(const HRect& rect)
{
    // ArrangeCore sets the render size after this method returns, so the width is still 0 in the
    // first layout and the children are then placed without a storyboard.
    N::Element* storyboard = GetRenderSize().width != 0 ? NewArrangeStoryboard(500, 0.3) : nullptr;
    const bool vertical = IsVertical();
    const double room = vertical ? rect.height : rect.width;
    const double start = vertical ? rect.y : rect.x;
    const std::vector<Item> items = ArrangedItems();
    size_t first = 0; // the first child of the open line
    double lineAlong = 0, lineAcross = 0, lineStart = vertical ? rect.x : rect.y;
    // Places the children from first up to end on the open line. It reads first, lineStart and
    // lineAcross by reference, so it must run before they move on to the next line. Each child
    // gets its own length along the line and the line's full extent across it.
    auto place = [&](size_t end) {
        double at = start;
        for (size_t i = first; i < end; ++i) {
            const Item& item = items[i];
            const HRect placed = vertical ? HRect(lineStart, at, lineAcross, item.height)
                                          : HRect(at, lineStart, item.width, lineAcross);
            Panel::ArrangeChild(this, item.child, placed, storyboard);
            at += vertical ? item.height : item.width;
        }
    };
    for (size_t i = 0; i < items.size(); ++i) {
        const double along = vertical ? items[i].height : items[i].width;
        const double across = vertical ? items[i].width : items[i].height;
        if (lineAlong + along > room) {
            place(i);
            lineStart += lineAcross;
            first = i;
            lineAlong = along;
            lineAcross = across;
        } else {
            lineAlong += along;
            lineAcross = std::max(lineAcross, across);
        }
    }
    place(items.size());
    BeginArrangeStoryboard(storyboard, this);
    return Size(rect.width, rect.height);
}

UniformGrid::UniformGrid(const N::PropertyType* type)
    : WrapPanel(type ? type : GetUniformGridType())
{
}

Size UniformGrid::ArrangeOverride(const HRect& rect)
{
    // How a vertical uniform grid should size its cells is open: it arranges as a wrap panel.
    if (IsVertical())
        return WrapPanel::ArrangeOverride(rect);
    // As in the wrap panel, the first layout starts without a storyboard, but setColumns may still
    // create one: m_columns begins at 0 and a computed count is at least 1, so the first count is
    // a change.
    N::Element* storyboard = GetRenderSize().width != 0 ? NewArrangeStoryboard(500, 0.3) : nullptr;
    auto setColumns = [&](uint32_t columns) {
        if (columns == m_columns)
            return;
        m_columns = columns;
        if (!storyboard)
            storyboard = NewArrangeStoryboard(500, 0);
    };
    const std::vector<Item> items = ArrangedItems();
    size_t first = 0;
    double widest = 0, cell = 0, lineWidth = 0, lineHeight = 0, top = rect.y;
    bool closed = false;
    auto place = [&](size_t end) {
        double x = rect.x;
        for (size_t i = first; i < end; ++i) {
            Panel::ArrangeChild(this, items[i].child, HRect(x, top, cell, lineHeight), storyboard);
            x += cell;
        }
    };
    for (size_t i = 0; i < items.size(); ++i) {
        // The child that overflows the line counts towards widest as well, because it will sit in
        // a cell of the same width on the next line.
        widest = std::max(widest, items[i].width);
        if (lineWidth + items[i].width > rect.width) {
            // A child wider than the panel closes an empty line first: nothing to place there.
            if (i > first) {
                // In a width of 100, children of 30, 40 and 50 break before the third: 2 columns,
                // and a cell of max(100 / 2, 50) = 50. Storing the cell in widest keeps the cells
                // of later lines from getting narrower.
                setColumns(uint32_t(i - first));
                cell = std::max(rect.width / m_columns, widest);
                widest = cell;
                place(i);
                closed = true;
            }
            top += lineHeight;
            first = i;
            lineWidth = items[i].width;
            lineHeight = items[i].height;
        } else {
            lineWidth += items[i].width;
            lineHeight = std::max(lineHeight, items[i].height);
        }
    }
    if (!closed && first < items.size()) {
        // Children all 0 wide give one column rather than dividing by zero.
        const double fits = widest > 0 ? std::trunc(rect.width / widest) : 1;
        // Applies when no line was closed: a width of 100 and a widest child of 30 give 3 columns
        // of 33.3. A child wider than the panel gives 0, which is raised to 1; the upper bound
        // keeps the conversion to uint32_t defined.
        setColumns(fits >= 1 && fits < 4294967295.0 ? uint32_t(fits) : 1);
        cell = std::max(rect.width / m_columns, widest);
    }
    place(items.size());
    BeginArrangeStoryboard(storyboard, this);
    return Size(rect.width, rect.height);
}

N::PropertyType* GetWrapPanelType()
{
    static N::PropertyType* type = new WrapPanelTypeImpl;
    return type;
}

N::PropertyType* GetUniformGridType()
{
    static N::PropertyType* type = new UniformGridTypeImpl;
    return type;
}

namespace {
// Creates both types during static initialisation, before any panel exists.
const bool s_registered = (GetWrapPanelType(), GetUniformGridType(), true);
}
