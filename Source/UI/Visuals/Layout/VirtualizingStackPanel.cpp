/*
 * Lays out a long column while giving real sizes only to rows near the viewport. The passes share
 * two things: the desired size stored on a child, whose presence marks it as realised, and
 * m_estimate, which stands in for the height of the rest. Measure picks the rows to realise,
 * arrange turns real and estimated heights into places, and rendering searches those places, so it
 * needs an arrange before it. Rendering also realises rows that measure passed over, using the
 * available size measure left behind.
 */
#include "UI/Visuals/Layout/VirtualizingStackPanel.h"

#include "ObjectModel/Elements/Collection.h"

#include <algorithm>

using N::Collection;
using N::Property;
using N::Ref;

namespace {

class VirtualizingStackPanelTypeImpl : public FrameworkElementTypeImpl {
public:
    VirtualizingStackPanelTypeImpl() : FrameworkElementTypeImpl(UString("VirtualizingStackPanel"), GetPanelType()) { }
    Property* CreateInstance() const override { return new VirtualizingStackPanel; }
};

QS_NAME(VerticalOffsetName, "VerticalOffset")

// The height of a child before any was measured.
constexpr double kFirstEstimate = 20;
// Rows measured beyond each edge of the viewport.
constexpr double kMarginRows = 8;

// Null when the child has no desired size set locally. The pointer refers to the child's own
// value, so callers read it at once.
const Size* StoredSize(const UIElement* child)
{
    return dynamic_cast<const Size*>(child->GetLocalValue(GetSizeType(), DesiredSizeName()));
}

} // namespace

VirtualizingStackPanel::VirtualizingStackPanel(const N::PropertyType* type)
    : Panel(type ? type : GetVirtualizingStackPanelType())
{
}

bool VirtualizingStackPanel::IsRealised(const UIElement* child) { return child && StoredSize(child); }

size_t VirtualizingStackPanel::GetRealisedCount()
{
    size_t count = 0;
    Collection* children = GetChildren(false);
    for (size_t i = 0; children && i < children->GetCount(); ++i)
        if (IsRealised(dynamic_cast<const UIElement*>(children->Item(i))))
            ++count;
    return count;
}

bool VirtualizingStackPanel::VisibleWindow(double& top, double& bottom) const
{
    // The lookup is by name, so an unregistered presenter type gives false, just as a missing
    // ancestor does.
    const N::PropertyType* presenterType = N::PropertyType::FindType(UString("ScrollContentPresenter"));
    Visual* viewport = presenterType ? FindAncestor(presenterType) : nullptr;
    if (!viewport || viewport->GetRenderSize().height <= 0)
        return false;
    // The panel's top in the scrolled content, from the places of the last arrange (a panel or
    // parent not placed yet counts as placed at its parent's top).
    double y = 0;
    for (const Visual* at = this; at && at != viewport; at = at->GetVisualParent())
        y += at->GetOffsetY();
    const double offset = Property::ToDouble(static_cast<const UIElement*>(viewport)->GetValue(VerticalOffsetName()));
    const double margin = kMarginRows * (m_estimate > 0 ? m_estimate : kFirstEstimate);
    // With offset 500, the panel at 0, a viewport 300 high and an estimate of 20, the margin is
    // 160 and the window runs from 340 to 960.
    top = offset - y - margin;
    bottom = offset - y + viewport->GetRenderSize().height + margin;
    return true;
}

Size VirtualizingStackPanel::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    m_availableWidth = available.width, m_availableHeight = available.height;
    double windowTop = 0, windowBottom = 0;
    const bool all = !VisibleWindow(windowTop, windowBottom);
    Collection* children = GetChildren(false);
    // Holds a reference so that the collection outlives the loop, whatever measuring a child sets
    // off.
    Ref<Collection> keep = Ref<Collection>::Share(children);
    double width = 0, height = 0;
    for (size_t i = 0; children && i < children->GetCount(); ++i) {
        auto* child = dynamic_cast<FrameworkElement*>(children->Item(i));
        if (!child)
            continue;
        // Done before the window test, so skipped rows are parented too; OnRender passes over
        // children whose visual parent is not this panel.
        if (child->GetVisualParent() != this)
            Visual::SetVisualParent(child, this);
        // Read afresh for each row, because the first row measured in this loop may set
        // m_estimate.
        const double estimate = m_estimate > 0 ? m_estimate : kFirstEstimate;
        // Realised rows are measured again even outside the window. For a window of 340 to 960 and
        // unrealised rows of 20, the row at 320 is the first measured, since 320 + 20 is not below
        // 340, and the row at 960 is the last.
        if (!all && !IsRealised(child) && (height + estimate < windowTop || height > windowBottom)) {
            height += estimate;
            continue;
        }
        const Size desired = child->MeasureCore(gc, available, incremental);
        // Set once and then kept. A row of zero height is passed over, because 0 means that no
        // estimate exists yet.
        if (m_estimate <= 0 && desired.height > 0)
            m_estimate = desired.height;
        width = std::max(width, desired.width);
        height += desired.height;
    }
    return Size(width, height);
}

Size VirtualizingStackPanel::ArrangeOverride(const HRect& rect)
{
    Collection* children = GetChildren(false);
    Ref<Collection> keep = Ref<Collection>::Share(children);
    const double estimate = m_estimate > 0 ? m_estimate : kFirstEstimate;
    double y = rect.y;
    for (size_t i = 0; children && i < children->GetCount(); ++i) {
        auto* child = dynamic_cast<UIElement*>(children->Item(i));
        if (!child)
            continue;
        if (const Size* desired = StoredSize(child)) {
            // Copied before ArrangeCore, so the step to the next row does not rely on the stored
            // size staying in place.
            const double height = desired->height;
            child->ArrangeCore(HRect(rect.x, y, rect.width, height));
            y += height;
        } else {
            // Placed at the estimate without an arrange, so that scrolling to it finds it.
            child->SetOffset(rect.x, y);
            child->SetRenderSize(rect.width, estimate);
            y += estimate;
        }
    }
    SetStackedDown(false);
    // Reports the full extent when the rows overrun the rectangle: 100 rows of 20 in a height of
    // 300 give 2000.
    return Size(rect.width, std::max(rect.height, y - rect.y));
}

void VirtualizingStackPanel::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    FrameworkElement::OnRender(gc, clip);
    Collection* children = GetChildren(false);
    if (!children)
        return;
    Ref<Collection> keep = Ref<Collection>::Share(children);
    // The children are placed top to bottom: the first whose bottom reaches the clip's top.
    size_t low = 0, high = children->GetCount();
    // Works only while offsets grow with the index. An item that is not an element counts as
    // reaching the clip, so the search may start too early but never skips a visible row.
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        auto* child = dynamic_cast<UIElement*>(children->Item(middle));
        if (child && child->GetOffsetY() + child->GetRenderSize().height < clip.y)
            low = middle + 1;
        else
            high = middle;
    }
    const double bottom = clip.y + clip.height;
    bool moved = false;
    for (size_t i = low; i < children->GetCount(); ++i) {
        auto* child = dynamic_cast<FrameworkElement*>(children->Item(i));
        if (!child || child->GetVisualParent() != this)
            continue;
        if (child->GetOffsetY() > bottom)
            break;
        if (!IsRealised(child)) {
            // The place is read first because measuring and arranging may overwrite it. The row
            // keeps its top and width and takes its real height.
            const double x = child->GetOffsetX(), y = child->GetOffsetY();
            const double width = child->GetRenderSize().width, estimate = child->GetRenderSize().height;
            const Size desired = child->MeasureCore(gc, Size(m_availableWidth, m_availableHeight), false);
            child->ArrangeCore(HRect(x, y, width, desired.height));
            if (m_estimate <= 0 && desired.height > 0)
                m_estimate = desired.height;
            // Compares with the height this row was arranged at, not with m_estimate, which may
            // have been set since. A row placed at 20 that measures 32 counts as moved.
            if (desired.height != estimate)
                moved = true;
        }
        child->Render(gc, clip);
    }
    // The rows below a measured row that did not match the estimate move at the next layout.
    if (moved)
        SetFlag(this, kFlagMeasureInvalid, true);
}

N::PropertyType* GetVirtualizingStackPanelType()
{
    static N::PropertyType* type = new VirtualizingStackPanelTypeImpl;
    return type;
}

namespace {
// The comma expression runs the getter for its side effect, creating the type during static
// initialisation instead of at the first panel.
const bool s_registered = (GetVirtualizingStackPanelType(), true);
}
