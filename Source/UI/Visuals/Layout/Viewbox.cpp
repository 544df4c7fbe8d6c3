/*
 * Fits one child to the rectangle it is given by storing a scale transform on the child. Arrange
 * divides the previous scale out of the child's desired size, passes the result to ComputeScale
 * and writes the new factors back, so each pass depends on the one before it. Types and enums are
 * function-local statics forced into being by the constant at the end, while the two properties
 * are declared when the first Viewbox is constructed.
 */
#include "UI/Visuals/Layout/Viewbox.h"

#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/PropertyDescriptor.h"

using N::Ref;

namespace {

class ViewboxTypeImpl : public FrameworkElementTypeImpl {
public:
    ViewboxTypeImpl() : FrameworkElementTypeImpl(UString("Viewbox"), GetDecoratorType()) { }
    N::Property* CreateInstance() const override { return new Viewbox; }
};

const UString& StretchName()
{
    static const UString* name = new UString("Stretch");
    return *name;
}

const UString& StretchDirectionName()
{
    static const UString* name = new UString("StretchDirection");
    return *name;
}

const UString& LayoutTransformName()
{
    static const UString* name = new UString("LayoutTransform");
    return *name;
}

} // namespace

Viewbox::Viewbox(const N::PropertyType* type) : Decorator(type ? type : GetViewboxType())
{
    static const bool declared = [] {
        new N::PropertyDescriptor(GetViewboxType(), "Stretch", GetStretchType()->Find("Uniform"),
            new N::FrameworkPropertyMetadata(N::FrameworkPropertyMetadata::kAffectsArrange));
        new N::PropertyDescriptor(GetViewboxType(), "StretchDirection", GetStretchDirectionType()->Find("Both"),
            new N::FrameworkPropertyMetadata(N::FrameworkPropertyMetadata::kAffectsArrange));
        return true;
    }();
    (void)declared;
}

Size Viewbox::ComputeScale(const Size& available, const Size& content, const N::Property* stretch,
    const N::Property* direction)
{
    N::EnumTypeImpl* stretches = GetStretchType();
    // The zero test also guards the divisions below.
    if (N::IsSameObject(stretch, stretches->Find("None")) || content.width == 0 || content.height == 0)
        return Size(1, 1);
    // With 200 x 100 available and 50 x 50 content, x is 4 and y is 2: "Uniform" takes 2 for both,
    // "UniformToFill" takes 4, and "Fill" matches neither test and keeps 4 and 2.
    double x = available.width / content.width, y = available.height / content.height;
    if (N::IsSameObject(stretch, stretches->Find("Uniform")))
        x = y = x < y ? x : y;
    else if (N::IsSameObject(stretch, stretches->Find("UniformToFill")))
        x = y = x > y ? x : y;
    // The direction limits factors already chosen, each axis on its own. A uniform 2 becomes 1
    // under "DownOnly" and stays 2 under "UpOnly"; "Both" passes through unchanged.
    N::EnumTypeImpl* directions = GetStretchDirectionType();
    if (N::IsSameObject(direction, directions->Find("DownOnly"))) {
        x = x > 1 ? 1 : x;
        y = y > 1 ? 1 : y;
    } else if (N::IsSameObject(direction, directions->Find("UpOnly"))) {
        x = x < 1 ? 1 : x;
        y = y < 1 ? 1 : y;
    }
    return Size(x, y);
}

Size Viewbox::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    UIElement* child = GetChild();
    if (!child)
        return Size(11, 11);
    child->MeasureCore(gc, Size(1000, 1000), incremental);
    // Asks for all the space offered, whatever the child measured; the child's size matters only
    // in ArrangeOverride.
    return Size(available.width, available.height);
}

Size Viewbox::ArrangeOverride(const HRect& rect)
{
    UIElement* child = GetChild();
    if (!child || (rect.width == 0 && rect.height == 0))
        return child ? Size(0, 0) : Size(rect.width, rect.height);
    // The scale set in the previous pass is taken off the child's desired size.
    const double previous = child->GetLayoutScale();
    const Size& desired = child->GetDesiredSize();
    // Without this division the scale would feed on itself: 50 wide content scaled by 2 reports
    // 100, and 100 / 2 gives the 50 that the new factor must start from.
    const Size content(desired.width / previous, desired.height / previous);
    const Size scale = ComputeScale(Size(rect.width, rect.height), content, GetValue(StretchName()),
        GetValue(StretchDirectionName()));
    // The offsets turn negative when the content is larger than the rectangle: 300 in 100 starts
    // at -100, which keeps the centres aligned.
    child->ArrangeCore(HRect((rect.width - content.width) / 2, (rect.height - content.height) / 2, content.width,
        content.height));
    // A scale of exactly 1 clears the transform instead of storing an identity one.
    if (scale.width == 1 && scale.height == 1)
        child->SetValue(LayoutTransformName(), N::GetNull());
    else
        child->SetValue(LayoutTransformName(), Ref<ScaleTransform>(new ScaleTransform(scale.width, scale.height)).get());
    return Size(rect.width, rect.height);
}

void Viewbox::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    if (UIElement* child = GetChild())
        child->Render(gc, clip);
}

N::PropertyType* GetViewboxType()
{
    static N::PropertyType* type = new ViewboxTypeImpl;
    return type;
}

N::EnumTypeImpl* GetStretchType()
{
    static N::EnumTypeImpl* type = N::EnumTypeImpl::Create(
        "Stretch", { { "Fill", 0 }, { "None", 1 }, { "Uniform", 2 }, { "UniformToFill", 3 } });
    return type;
}

N::EnumTypeImpl* GetStretchDirectionType()
{
    static N::EnumTypeImpl* type
        = N::EnumTypeImpl::Create("StretchDirection", { { "Both", 0 }, { "DownOnly", 1 }, { "UpOnly", 2 } });
    return type;
}

namespace {
const bool s_registered = (GetViewboxType(), GetStretchType(), GetStretchDirectionType(), true);
}
