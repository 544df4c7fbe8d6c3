#include "UI/Controls/Range/ProgressBar.h"

#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Visuals/Graphics/Brush.h"

#include <wx/graphics.h>

#include <algorithm>
#include <memory>

using N::Property;

namespace {

QS_NAME(PaddingName, "Padding")
QS_NAME(ForegroundName, "Foreground")
QS_NAME(CornerRadiusName, "CornerRadius")

constexpr double kRadius = 4.0;

class ProgressBarTypeImpl : public ControlTypeImpl {
public:
    ProgressBarTypeImpl() : ControlTypeImpl(UString("ProgressBar"), GetRangeBaseType()) { }
    Property* CreateInstance() const override { return new ProgressBar; }
};

void DeclareProperties()
{
    N::PropertyType* type = GetProgressBarType();
    new N::PropertyDescriptor(type, "Focusable", N::GetFalse());
    new N::PropertyDescriptor(type, "Padding", N::Ref<Thickness>(new Thickness(1)).get(),
        new N::FrameworkPropertyMetadata(
            N::FrameworkPropertyMetadata::kAffectsMeasure | N::FrameworkPropertyMetadata::kAffectsRender));
}

// The blue of a bar without a foreground brush, made once.
const wxGraphicsBrush& BlueBrush(wxGraphicsContext* gc)
{
    static const wxGraphicsBrush* brush = new wxGraphicsBrush(gc->CreateBrush(wxBrush(wxColour(0, 0, 255))));
    return *brush;
}

} // namespace

ProgressBar::ProgressBar(const N::PropertyType* type) : RangeBase(type ? type : GetProgressBarType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

Size ProgressBar::MeasureOverride(wxGraphicsContext*, const Size&, bool) { return Size(50, 20); }

double ProgressBar::GetFillWidth(double innerWidth) const
{
    const double minimum = GetMinimum(), maximum = GetMaximum();
    if (!(maximum > minimum) || !(innerWidth > 0))
        return 0;
    const double value = std::min(std::max(GetRangeValue(), minimum), maximum);
    return std::min(innerWidth, (value - minimum) * innerWidth / (maximum - minimum));
}

void ProgressBar::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    Control::OnRender(gc, clip);
    if (!gc)
        return;
    const Size size(GetRenderSize());
    HRect bar(0, 0, size.width, size.height);
    double radius = kRadius;
    if (auto* corners = dynamic_cast<const CornerRadius*>(GetValue(CornerRadiusName()));
        corners && corners != CornerRadius::GetZero())
        radius = corners->radii[0];
    if (auto* padding = dynamic_cast<const Thickness*>(GetValue(PaddingName()));
        padding && padding != Thickness::GetZero()) {
        bar.x += padding->GetLeft();
        bar.y += padding->GetTop();
        bar.width -= padding->GetLeft() + padding->GetRight();
        bar.height -= padding->GetTop() + padding->GetBottom();
        radius = std::max(0.0, radius - padding->GetLeft());
    }
    const double filled = GetFillWidth(bar.width);
    if (filled > 0 && bar.height > 0) {
        auto* foreground = dynamic_cast<Brush*>(GetValue(ForegroundName()));
        std::unique_ptr<wxGraphicsBrush> own;
        if (foreground && !SolidColorBrush::IsSharedTransparent(foreground)) {
            own.reset(foreground->CreateGraphicsBrush(gc, bar, 1.0));
            gc->SetBrush(*own);
        } else {
            gc->SetBrush(BlueBrush(gc));
        }
        gc->SetPen(wxNullGraphicsPen);
        gc->DrawRoundedRectangle(bar.x, bar.y, filled, bar.height, radius);
        gc->SetBrush(wxNullGraphicsBrush);
    }
    RenderBorder(gc);
}

N::PropertyType* GetProgressBarType()
{
    static N::PropertyType* type = new ProgressBarTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetProgressBarType(), true);
}
