/*
 * Lays children out along the edges of a shrinking free rectangle. MeasureOverride walks the
 * children from last to first and builds the needed size outwards, while ArrangeOverride walks
 * them from first to last and cuts each one's strip off the free space. Both read the side through
 * DockSide and treat the last child as the filler. Arranging uses the desired sizes that measuring
 * stored.
 */
#include "UI/Visuals/Layout/DockPanel.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Visuals/Layout/ArrangeStoryboard.h"

#include <algorithm>

using N::Collection;
using N::Property;

namespace {

class DockPanelTypeImpl : public FrameworkElementTypeImpl {
public:
    DockPanelTypeImpl()
        : FrameworkElementTypeImpl(UString("DockPanel"), GetPanelType())
    {
    }
    Property* CreateInstance() const override { return new DockPanel; }
};

const UString& DockName()
{
    static const UString* name = new UString("DockPanel.Dock");
    return *name;
}

const UString& AnimateName()
{
    static const UString* name = new UString("Animate");
    return *name;
}

// The order must match the entry numbers in GetDockType, because DockSide turns an entry index
// straight into a Side.
enum Side { kLeft, kTop, kRight, kBottom, kFill };

Side DockSide(const N::Element* child)
{
    const Property* value = child->GetValue(DockName());
    for (size_t i = kLeft; i < kFill; ++i)
        if (value && value == GetDockType()->GetEntry(i))
            return Side(i);
    return kFill;
}

} // namespace

DockPanel::DockPanel(const N::PropertyType* type)
    : Panel(type ? type : GetDockPanelType())
{
    // Framework elements declare the side when the type exists; this covers the case where it
    // did not yet.
    static const bool declared = [] {
        // A second descriptor for the same name is avoided when one is already there.
        if (!N::PropertyType::FindPropertyDescriptor(GetUIElementType(), DockName()))
            new N::PropertyDescriptor(GetUIElementType(), "DockPanel.Dock", GetDockType()->GetEntry(kFill),
                new N::FrameworkPropertyMetadata(N::FrameworkPropertyMetadata::kAffectsMeasure
                    | N::FrameworkPropertyMetadata::kAffectsArrange));
        return true;
    }();
    (void)declared;
}

Size DockPanel::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    double width = 0, height = 0;
    Collection* children = GetChildren(false);
    const size_t count = children ? children->GetCount() : 0;
    // Goes backwards because each docked child wraps around everything that follows it. Example:
    // Left 50 x 20, Top 100 x 30, last 200 x 100. The last gives 200 x 100, Top makes it 200 x
    // 130, and Left makes it 250 x 130.
    for (size_t i = count; i-- > 0;) {
        auto* child = dynamic_cast<FrameworkElement*>(children->Item(i));
        if (!child)
            continue;
        double dw, dh;
        // An unchanged child in an incremental pass contributes the size stored by its last
        // measure.
        if (incremental && !(child->GetStateFlags() & kMeasureFlags)) {
            auto* stored = dynamic_cast<const Size*>(child->GetLocalValue(GetSizeType(), DesiredSizeName()));
            if (!stored)
                continue;
            dw = stored->width, dh = stored->height;
        } else {
            Visual::SetVisualParent(child, this);
            const Size desired = child->MeasureCore(gc, available, incremental);
            dw = desired.width, dh = desired.height;
        }
        // The last child's own side is ignored; its full size is the core that the others are
        // added to.
        if (i == count - 1) {
            width += dw;
            height += dh;
            continue;
        }
        switch (DockSide(child)) {
        case kLeft:
        case kRight:
            width += dw;
            height = std::max(height, dh);
            break;
        case kTop:
        case kBottom:
            height += dh;
            width = std::max(width, dw);
            break;
        // A Fill child that is not the last adds nothing to the needed size.
        case kFill:
            break;
        }
    }
    return Size(width, height);
}

Size DockPanel::ArrangeOverride(const HRect& rect)
{
    // Holds one reference that BeginArrangeStoryboard releases at the end, so a return added in
    // between would leak it. Null means the children are placed without animation.
    N::Element* storyboard
        = Property::ToBool(GetValue(AnimateName())) ? NewArrangeStoryboard(500, 0.3) : nullptr;
    double fx = rect.x, fy = rect.y, fw = rect.width, fh = rect.height; // the free rectangle
    Collection* children = GetChildren(false);
    const size_t count = children ? children->GetCount() : 0;
    for (size_t i = 0; i < count; ++i) {
        auto* child = dynamic_cast<UIElement*>(children->Item(i));
        auto* desired = child
            ? dynamic_cast<const Size*>(child->GetLocalValue(GetSizeType(), DesiredSizeName()))
            : nullptr;
        if (!desired)
            continue;
        const double dw = desired->width, dh = desired->height;
        // Starts as the whole free rectangle, and a docked side then narrows it. With 300 x 200
        // free at 0, 0, a Left child 50 wide gets 0, 0, 50 x 200 and leaves 250 from x 50. A Right
        // child 40 wide then gets x = 50 + 250 - 40 = 260 and leaves 210.
        HRect placed(fx, fy, fw, fh);
        if (i != count - 1) {
            switch (DockSide(child)) {
            case kLeft:
                placed.width = dw;
                fx += dw;
                fw -= dw;
                break;
            case kRight:
                placed.x = fx + fw - dw;
                placed.width = dw;
                fw -= dw;
                break;
            case kTop:
                placed.height = dh;
                fy += dh;
                fh -= dh;
                break;
            case kBottom:
                placed.y = fy + fh - dh;
                placed.height = dh;
                fh -= dh;
                break;
            // Takes all the free space without reducing it, so the next child is placed in the
            // same area.
            case kFill:
                break;
            }
        }
        Panel::ArrangeChild(this, child, placed, storyboard);
    }
    // Comes after the loop so that the storyboard has received every child's move before it
    // starts.
    BeginArrangeStoryboard(storyboard, this);
    return Size(rect.width, rect.height);
}

N::EnumTypeImpl* GetDockType()
{
    static N::EnumTypeImpl* type = N::EnumTypeImpl::Create(
        "Dock", { { "Left", 0 }, { "Top", 1 }, { "Right", 2 }, { "Bottom", 3 }, { "Fill", 4 } });
    return type;
}

N::PropertyType* GetDockPanelType()
{
    static N::PropertyType* type = new DockPanelTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetDockType(), GetDockPanelType(), DockName(), true);
}
