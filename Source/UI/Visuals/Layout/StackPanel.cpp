#include "UI/Visuals/Layout/StackPanel.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "ObjectModel/Values/QualifiedDouble.h"

#include <algorithm>

using N::Collection;
using N::Property;
using N::Ref;

namespace {

class StackPanelTypeImpl : public FrameworkElementTypeImpl {
public:
    StackPanelTypeImpl()
        : FrameworkElementTypeImpl(UString("StackPanel"), GetPanelType())
    {
    }
    Property* CreateInstance() const override { return new StackPanel; }
};


QS_NAME(OrientationName, "Orientation")
QS_NAME(ClipToBoundsName, "ClipToBounds")
QS_NAME(LeftName, "Canvas.Left")
QS_NAME(TopName, "Canvas.Top")
QS_NAME(RightName, "Right")
QS_NAME(BottomName, "Bottom")
QS_NAME(ZIndexName, "Canvas.ZIndex")
QS_NAME(DecoName, "Deco")

// The number the child itself holds under the name: a Canvas declares "Canvas.Left" and
// "Canvas.Top" with a default of 0, and that default must not take every child out of the
// stack. An unset length counts as not given.
bool LocalNumber(const N::Element* child, const UString& name, double& number)
{
    const Property* value = child->GetLocalValue(nullptr, name);
    if (!value)
        return false;
    if (auto* quantity = dynamic_cast<const QualifiedDouble*>(value))
        number = QualifiedDouble::GetValue(quantity);
    else
        number = Property::ToDouble(value);
    return number != FrameworkElement::kUnset;
}

double LocalNumberOr0(const N::Element* child, const UString& name)
{
    double number = 0;
    return LocalNumber(child, name, number) ? number : 0;
}

} // namespace

StackPanel::StackPanel(const N::PropertyType* type)
    : Panel(type ? type : GetStackPanelType())
{
    static const bool declared = (new N::PropertyDescriptor(GetStackPanelType(), "Orientation",
                                      GetOrientationType()->Find("Vertical")),
        true);
    (void)declared;
    FollowChildChanges();
}

StackPanel::~StackPanel() { Watch(nullptr); }

bool StackPanel::IsVertical() const
{
    return N::IsSameObject(GetValue(OrientationName()), GetOrientationType()->Find("Vertical"));
}

void StackPanel::Watch(Collection* children)
{
    if (children == m_watched)
        return;
    if (m_watched) {
        m_watched->CollectionChanged.Remove(N::EventHandler(this));
        m_watched->Release();
    }
    m_watched = children;
    if (children) {
        children->AddRef();
        children->CollectionChanged.Add(N::EventHandler(this, &StackPanel::OnChildrenChanged));
    }
}

void StackPanel::ForgetSlots()
{
    Invalidate();
    m_slots.clear();
    m_blocks.clear();
    m_unstacked = 0;
}

// Only the flags: a change may come while a layout loop walks the slots, which then stops.
void StackPanel::Invalidate()
{
    m_slotsValid = m_arranged = false;
    m_changed.clear();
}

void StackPanel::OnChildrenChanged(N::Element*, Property*)
{
    ++m_generation;
    Invalidate();
}

void StackPanel::OnChildInvalidated(UIElement* child)
{
    if (!m_slotsValid)
        return;
    // Known by its place, checked now while the child surely lives. A reporter the slots do
    // not know, or more reports than children, and the whole layout is the safer way.
    const size_t at = child->GetLayoutSlot();
    if (at < m_slots.size() && m_slots[at].child == child && m_changed.size() <= m_slots.size())
        m_changed.push_back(at);
    else
        Invalidate();
}

Size StackPanel::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    const bool vertical = IsVertical();
    const bool clip = !vertical && Property::ToBool(GetValue(ClipToBoundsName()));
    if (incremental && vertical && m_slotsValid && m_watched == GetChildren(false)) {
        double width, height;
        if (MeasureChanged(gc, available, width, height))
            return Size(width, height);
    }
    return MeasureAll(gc, available, incremental, vertical, clip);
}

Size StackPanel::MeasureAll(wxGraphicsContext* gc, const Size& available, bool incremental, bool vertical, bool clip)
{
    ForgetSlots();
    double width = 0, height = 0;
    Collection* children = GetChildren(false);
    Watch(children);
    const size_t count = children ? children->GetCount() : 0;
    const uint64_t generation = m_generation;
    // The slots are kept for a vertical stack of fewer than 2^32 - 1 children none of which
    // steps out of it.
    bool keep = vertical && count < UINT32_MAX;
    if (keep)
        m_slots.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        auto* element = dynamic_cast<UIElement*>(children->Item(i));
        auto* child = dynamic_cast<FrameworkElement*>(element);
        if (keep) {
            m_slots.push_back(Slot { element });
            if (element)
                element->SetLayoutSlot(uint32_t(i));
        }
        if (!child)
            continue;
        double dw, dh;
        if (incremental && !(child->GetStateFlags() & kMeasureFlags)) {
            auto* stored = dynamic_cast<const Size*>(child->GetLocalValue(GetSizeType(), DesiredSizeName()));
            if (keep && (child->GetLocalValue(nullptr, LeftName()) || child->GetLocalValue(nullptr, ZIndexName())))
                keep = false;
            if (!stored)
                continue;
            dw = stored->width, dh = stored->height;
        } else {
            Visual::SetVisualParent(child, this);
            double left = 0, right = 0;
            if (!LocalNumber(child, LeftName(), left)) {
                const Size desired = child->MeasureCore(gc, available, incremental);
                dw = desired.width, dh = desired.height;
            } else {
                keep = false;
                const bool stretched = LocalNumber(child, RightName(), right);
                if (!stretched)
                    right = 0;
                const double w = available.width - left - right;
                const Size desired = child->MeasureCore(gc, Size(w, available.height), incremental);
                dw = desired.width, dh = desired.height;
                if (stretched) {
                    dw = w;
                    dh = available.height - LocalNumberOr0(child, TopName())
                        - LocalNumberOr0(child, BottomName());
                    child->SetValue(DesiredSizeName(), Ref<Size>(new Size(dw, dh)).get());
                }
            }
            if (const Property* z = child->GetLocalValue(nullptr, ZIndexName())) {
                keep = false;
                InvalidateZOrder();
                if (count == 1)
                    SetValue(ZIndexName(), z);
            }
        }
        if (keep) {
            Slot& slot = m_slots.back();
            slot.width = dw, slot.height = dh, slot.sized = true;
        }
        if (!vertical) {
            if (clip && width + dw > available.width)
                return Size(width, height);
            width += dw;
            height = std::max(height, dh);
        } else {
            width = std::max(width, dw);
            double top = 0;
            if (LocalNumber(child, TopName(), top)) {
                keep = false;
                height = std::max(height, dh + top);
            } else {
                height += dh;
            }
        }
    }
    if (!keep || generation != m_generation) {
        ForgetSlots();
        return Size(width, height);
    }
    m_slotsValid = true;
    m_blocks.assign((m_slots.size() + kBlock - 1) / kBlock, Block());
    for (size_t b = 0; b < m_blocks.size(); ++b)
        SumBlock(b);
    // A child that asked for a new measure while the loop passed it is measured next time.
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].child && (m_slots[i].child->GetStateFlags() & kMeasureFlags))
            m_changed.push_back(i);
    return Size(width, height);
}

bool StackPanel::MeasureChanged(wxGraphicsContext* gc, const Size& available, double& width, double& height)
{
    std::vector<size_t> changed;
    changed.swap(m_changed);
    for (size_t at : changed) {
        auto* child = dynamic_cast<FrameworkElement*>(m_slots[at].child);
        if (!child)
            continue;
        if (child->GetStateFlags() & kMeasureFlags) {
            // A child that now steps out of the stack needs the whole measure.
            if (child->GetLocalValue(nullptr, LeftName()) || child->GetLocalValue(nullptr, TopName())
                || child->GetLocalValue(nullptr, ZIndexName()))
                return false;
            Visual::SetVisualParent(child, this);
            const Size size = child->MeasureCore(gc, available, true);
            if (!m_slotsValid) // the measure changed the children
                return false;
            Slot& slot = m_slots[at];
            slot.width = size.width, slot.height = size.height, slot.sized = true;
        } else if (auto* stored = dynamic_cast<const Size*>(child->GetLocalValue(GetSizeType(), DesiredSizeName()))) {
            Slot& slot = m_slots[at];
            slot.width = stored->width, slot.height = stored->height, slot.sized = true;
        }
    }
    SumBlocks(changed);
    // Kept for the arrange, with whatever reported during the measure.
    m_changed.insert(m_changed.begin(), changed.begin(), changed.end());
    width = 0, height = 0;
    for (const Block& block : m_blocks) {
        width = std::max(width, block.width);
        height += block.height;
    }
    return true;
}

Size StackPanel::ArrangeOverride(const HRect& rect)
{
    const bool vertical = IsVertical();
    Collection* children = GetChildren(false);
    if (vertical && m_slotsValid && m_watched == children && children && m_slots.size() == children->GetCount()) {
        const bool same = m_arranged && rect.x == m_arrangedRect[0] && rect.y == m_arrangedRect[1]
            && rect.width == m_arrangedRect[2] && rect.height == m_arrangedRect[3];
        if (same ? ArrangeChanged(rect) : ArrangeSlots(rect)) {
            SetStackedDown(m_unstacked == 0);
            return Size(rect.width, std::max(rect.height, ExtentBottom(rect) - rect.y));
        }
        // The children changed while they were placed: place them all as they are now.
    }
    double cursor = vertical ? rect.y : rect.x;
    double extentRight = rect.x, extentBottom = rect.y;
    bool stacked = vertical;
    for (size_t i = 0; children && i < children->GetCount(); ++i) {
        auto* child = dynamic_cast<UIElement*>(children->Item(i));
        auto* desired = child
            ? dynamic_cast<const Size*>(child->GetLocalValue(GetSizeType(), DesiredSizeName()))
            : nullptr;
        if (!desired || child->IsCollapsed() || child->GetLayoutScale() != 1)
            stacked = false;
        if (!desired)
            continue;
        const double dw = desired->width, dh = desired->height;
        double left = 0, top = 0;
        const bool hasLeft = LocalNumber(child, LeftName(), left);
        if (!vertical) {
            child->ArrangeCore(HRect(cursor, rect.y, dw, rect.height));
            if (!hasLeft)
                cursor += dw;
        } else if (LocalNumber(child, TopName(), top)) {
            stacked = false;
            const HRect placed = hasLeft ? HRect(rect.x + left, rect.y + top, dw, dh)
                                         : HRect(rect.x, rect.y + top, rect.width, dh);
            child->ArrangeCore(placed);
            extentRight = std::max(extentRight, placed.x + placed.width);
            extentBottom = std::max(extentBottom, placed.y + placed.height);
        } else {
            const HRect placed
                = hasLeft ? HRect(rect.x + left, cursor, dw, dh) : HRect(rect.x, cursor, rect.width, dh);
            child->ArrangeCore(placed);
            if (auto* deco = dynamic_cast<UIElement*>(child->GetValue(DecoName())))
                deco->ArrangeCore(placed);
            const HRect bounds = child->GetLayoutBounds();
            extentBottom = std::max(extentBottom, bounds.y + bounds.height);
            cursor += dh;
        }
    }
    SetStackedDown(stacked);
    if (!vertical)
        return Size(rect.width, rect.height);
    return Size(std::max(rect.width, extentRight - rect.x), std::max(rect.height, extentBottom - rect.y));
}

bool StackPanel::ArrangeSlots(const HRect& rect)
{
    m_changed.clear();
    m_unstacked = 0;
    for (Slot& slot : m_slots)
        slot.counted = false;
    double y = rect.y;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        y = ArrangeSlot(i, rect, y);
        if (!m_slotsValid)
            return false;
    }
    for (size_t b = 0; b < m_blocks.size(); ++b)
        SumBlock(b);
    m_arranged = true;
    m_arrangedRect[0] = rect.x, m_arrangedRect[1] = rect.y, m_arrangedRect[2] = rect.width;
    m_arrangedRect[3] = rect.height;
    return true;
}

bool StackPanel::ArrangeChanged(const HRect& rect)
{
    std::vector<size_t> changed;
    changed.swap(m_changed);
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    for (size_t at : changed) {
        Slot& slot = m_slots[at];
        auto* desired = slot.child
            ? dynamic_cast<const Size*>(slot.child->GetLocalValue(GetSizeType(), DesiredSizeName()))
            : nullptr;
        if ((desired ? desired->height : 0) == slot.arrangedHeight) {
            ArrangeSlot(at, rect, slot.y);
            if (!m_slotsValid)
                return false;
            continue;
        }
        // Every child from here down moves.
        double y = slot.y;
        for (size_t i = at; i < m_slots.size(); ++i) {
            y = ArrangeSlot(i, rect, y);
            if (!m_slotsValid)
                return false;
        }
        for (size_t i = at; i < m_slots.size(); i += kBlock)
            changed.push_back(i);
        break;
    }
    SumBlocks(changed);
    return true;
}

void StackPanel::SumBlock(size_t index)
{
    Block& block = m_blocks[index];
    block = Block();
    const size_t end = std::min(m_slots.size(), (index + 1) * kBlock);
    for (size_t i = index * kBlock; i < end; ++i) {
        const Slot& slot = m_slots[i];
        if (slot.sized) {
            block.width = std::max(block.width, slot.width);
            block.height += slot.height;
        }
        if (slot.placed && (!block.placed || slot.bottom > block.bottom)) {
            block.bottom = slot.bottom;
            block.placed = true;
        }
    }
}

void StackPanel::SumBlocks(const std::vector<size_t>& slots)
{
    std::vector<size_t> blocks;
    blocks.reserve(slots.size());
    for (size_t at : slots)
        blocks.push_back(at / kBlock);
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    for (size_t b : blocks)
        SumBlock(b);
}

double StackPanel::ArrangeSlot(size_t index, const HRect& rect, double y)
{
    Slot& slot = m_slots[index];
    UIElement* child = slot.child;
    auto* desired
        = child ? dynamic_cast<const Size*>(child->GetLocalValue(GetSizeType(), DesiredSizeName())) : nullptr;
    const bool stacks = desired && !child->IsCollapsed() && child->GetLayoutScale() == 1;
    if (slot.counted && !slot.stacks)
        --m_unstacked;
    if (!stacks)
        ++m_unstacked;
    slot.counted = true;
    slot.stacks = stacks;
    slot.placed = desired != nullptr;
    slot.y = y;
    if (!desired) {
        slot.arrangedHeight = 0;
        return y;
    }
    const double dh = desired->height;
    slot.arrangedHeight = dh;
    const HRect placed(rect.x, y, rect.width, dh);
    child->ArrangeCore(placed);
    if (!m_slotsValid)
        return y + dh;
    if (auto* deco = dynamic_cast<UIElement*>(child->GetValue(DecoName())))
        deco->ArrangeCore(placed);
    const HRect bounds = child->GetLayoutBounds();
    m_slots[index].bottom = bounds.y + bounds.height;
    return y + dh;
}

double StackPanel::ExtentBottom(const HRect& rect) const
{
    double bottom = rect.y;
    for (const Block& block : m_blocks)
        if (block.placed)
            bottom = std::max(bottom, block.bottom);
    return bottom;
}

N::PropertyType* GetStackPanelType()
{
    static N::PropertyType* type = new StackPanelTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetStackPanelType(), OrientationName(), true);
}
