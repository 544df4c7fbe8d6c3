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
}

bool StackPanel::IsVertical() const
{
    return N::IsSameObject(GetValue(OrientationName()), GetOrientationType()->Find("Vertical"));
}

Size StackPanel::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    const bool vertical = IsVertical();
    const bool clip = !vertical && Property::ToBool(GetValue(ClipToBoundsName()));
    double width = 0, height = 0;
    Collection* children = GetChildren(false);
    const size_t count = children ? children->GetCount() : 0;
    for (size_t i = 0; i < count; ++i) {
        auto* child = dynamic_cast<FrameworkElement*>(children->Item(i));
        if (!child)
            continue;
        double dw, dh;
        if (incremental && !(child->GetStateFlags() & kMeasureFlags)) {
            auto* stored = dynamic_cast<const Size*>(child->GetLocalValue(GetSizeType(), DesiredSizeName()));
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
                InvalidateZOrder();
                if (count == 1)
                    SetValue(ZIndexName(), z);
            }
        }
        if (!vertical) {
            if (clip && width + dw > available.width)
                return Size(width, height);
            width += dw;
            height = std::max(height, dh);
        } else {
            width = std::max(width, dw);
            double top = 0;
            if (LocalNumber(child, TopName(), top))
                height = std::max(height, dh + top);
            else
                height += dh;
        }
    }
    return Size(width, height);
}

Size StackPanel::ArrangeOverride(const HRect& rect)
{
    const bool vertical = IsVertical();
    double cursor = vertical ? rect.y : rect.x;
    double extentRight = rect.x, extentBottom = rect.y;
    bool stacked = vertical;
    Collection* children = GetChildren(false);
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

N::PropertyType* GetStackPanelType()
{
    static N::PropertyType* type = new StackPanelTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetStackPanelType(), OrientationName(), true);
}
