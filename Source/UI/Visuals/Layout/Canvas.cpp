/*
 * Places children at fixed coordinates, so no child influences where another one goes.
 * MeasureOverride gets each child's desired size and grows the result to cover its far corner.
 * ArrangeOverride then reads the stored desired sizes, which makes it depend on an earlier
 * measure. Children that are not framework elements are passed over in both steps.
 */
#include "UI/Visuals/Layout/Canvas.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/PropertyDescriptor.h"

namespace {

class CanvasTypeImpl : public FrameworkElementTypeImpl {
public:
    CanvasTypeImpl() : FrameworkElementTypeImpl(UString("Canvas"), GetPanelType()) { }
    N::Property* CreateInstance() const override { return new Canvas; }
};

const UString& LeftName()
{
    static const UString* name = new UString("Canvas.Left");
    return *name;
}

const UString& TopName()
{
    static const UString* name = new UString("Canvas.Top");
    return *name;
}

const UString& ZIndexName()
{
    static const UString* name = new UString("Canvas.ZIndex");
    return *name;
}

double Larger(double a, double b) { return a > b ? a : b; }

} // namespace

Canvas::Canvas(const N::PropertyType* type) : Panel(type ? type : GetCanvasType())
{
    // Declared once, on the UI element type rather than on Canvas, because it is the children that
    // carry these values. An element that sets neither is placed at 0, 0.
    static const bool declared = [] {
        N::Property zero(0.0);
        new N::PropertyDescriptor(GetUIElementType(), "Canvas.Left", &zero,
            new N::FrameworkPropertyMetadata(N::FrameworkPropertyMetadata::kAffectsArrange));
        new N::PropertyDescriptor(GetUIElementType(), "Canvas.Top", &zero,
            new N::FrameworkPropertyMetadata(N::FrameworkPropertyMetadata::kAffectsArrange));
        return true;
    }();
    (void)declared;
}

Size Canvas::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    double width = 0, height = 0;
    N::Collection* children = GetChildren(false);
    for (size_t i = 0; children && i < children->GetCount(); ++i) {
        auto* child = dynamic_cast<FrameworkElement*>(children->Item(i));
        if (!child)
            continue;
        double w, h;
        // In an incremental pass a child with no measure flag set keeps its stored size and is not
        // measured again. One that has no stored size yet is left out of the result.
        if (incremental && !(child->GetStateFlags() & kMeasureFlags)) {
            auto* stored = dynamic_cast<const Size*>(child->GetLocalValue(GetSizeType(), DesiredSizeName()));
            if (!stored)
                continue;
            w = stored->width, h = stored->height;
        } else {
            Visual::SetVisualParent(child, this);
            // Each child is offered the full available size, whatever its own position.
            const Size desired = child->MeasureCore(gc, available, incremental);
            w = desired.width, h = desired.height;
        }
        // Example: a child at Left 20 that is 100 wide needs 120. One at Left -50 that is 30 wide
        // reaches only -20, and the width stays at least 0 because it started there.
        width = Larger(width, N::Property::ToDouble(child->GetValue(LeftName())) + w);
        height = Larger(height, N::Property::ToDouble(child->GetValue(TopName())) + h);
    }
    return Size(width, height);
}

Size Canvas::ArrangeOverride(const HRect& rect)
{
    N::Collection* children = GetChildren(false);
    for (size_t i = 0; children && i < children->GetCount(); ++i)
        if (auto* child = dynamic_cast<FrameworkElement*>(children->Item(i)))
            if (auto* desired = dynamic_cast<const Size*>(child->GetLocalValue(GetSizeType(), DesiredSizeName())))
                child->ArrangeCore(HRect(N::Property::ToDouble(child->GetValue(LeftName())),
                    N::Property::ToDouble(child->GetValue(TopName())), desired->width, desired->height));
    // Takes the whole rectangle, however little of it the children cover.
    return Size(rect.width, rect.height);
}

N::PropertyType* GetCanvasType()
{
    static N::PropertyType* type = new CanvasTypeImpl;
    return type;
}

namespace {
// Building the type at startup does not depend on any code creating a Canvas first.
const bool s_registered = (GetCanvasType(), ZIndexName(), true);
}
