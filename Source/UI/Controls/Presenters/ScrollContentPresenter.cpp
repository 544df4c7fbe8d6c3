#include "UI/Controls/Presenters/ScrollContentPresenter.h"

#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/PropertyDescriptor.h"

#include <wx/graphics.h>

#include <algorithm>

using N::Property;
using N::Ref;

namespace {

class ScrollContentPresenterTypeImpl : public FrameworkElementTypeImpl {
public:
    ScrollContentPresenterTypeImpl()
        : FrameworkElementTypeImpl(UString("ScrollContentPresenter"), GetContentPresenterType())
    {
    }
    Property* CreateInstance() const override { return new ScrollContentPresenter; }
};


QS_NAME(HorizontalOffsetName, "HorizontalOffset")
QS_NAME(VerticalOffsetName, "VerticalOffset")
QS_NAME(ExtentWidthName, "ExtentWidth")
QS_NAME(ExtentHeightName, "ExtentHeight")
QS_NAME(ViewportWidthName, "ViewportWidth")
QS_NAME(ViewportHeightName, "ViewportHeight")
QS_NAME(ScrollableWidthName, "ScrollableWidth")
QS_NAME(ScrollableHeightName, "ScrollableHeight")

void SetNumber(N::Element* element, const UString& name, double value)
{
    element->SetValue(name, Ref<Property>(new Property(value)).get());
}

double Number(const N::Element* element, const UString& name)
{
    return Property::ToDouble(element->GetValue(name));
}

} // namespace

ScrollContentPresenter::ScrollContentPresenter(const N::PropertyType* type)
    : ContentPresenter(type ? type : GetScrollContentPresenterType())
{
    static const bool declared = [] {
        Property zero(0.0);
        const auto callback
            = static_cast<N::PropertyChangedCallback>(&ScrollContentPresenter::OnOffsetChanged);
        new N::PropertyDescriptor(GetScrollContentPresenterType(), "HorizontalOffset", &zero,
            new N::FrameworkPropertyMetadata(N::FrameworkPropertyMetadata::kAffectsRender, callback));
        new N::PropertyDescriptor(GetScrollContentPresenterType(), "VerticalOffset", &zero,
            new N::FrameworkPropertyMetadata(N::FrameworkPropertyMetadata::kAffectsRender, callback));
        return true;
    }();
    (void)declared;
}

void ScrollContentPresenter::OnOffsetChanged(const N::PropertyChangeRecord*) { m_offsetsChanged = true; }

Size ScrollContentPresenter::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    const Size extent = ContentPresenter::MeasureOverride(gc, available, incremental);
    SetNumber(this, ExtentWidthName(), extent.width);
    SetNumber(this, ExtentHeightName(), extent.height);
    return Size(std::min(available.width, extent.width), std::min(available.height, extent.height));
}

Size ScrollContentPresenter::ArrangeOverride(const HRect& rect)
{
    const double extentWidth = Number(this, ExtentWidthName());
    const double extentHeight = Number(this, ExtentHeightName());
    const double scrollableWidth = extentWidth - rect.width < 1 ? 0 : extentWidth - rect.width;
    const double scrollableHeight = extentHeight - rect.height < 1 ? 0 : extentHeight - rect.height;
    SetNumber(this, ScrollableWidthName(), scrollableWidth);
    SetNumber(this, ViewportWidthName(), rect.width);
    SetNumber(this, ScrollableHeightName(), scrollableHeight);
    SetNumber(this, ViewportHeightName(), rect.height);
    if (Number(this, VerticalOffsetName()) > scrollableHeight)
        SetNumber(this, VerticalOffsetName(), scrollableHeight);
    // A scroll moves only the offsets: content that is laid out already at the same extent is
    // not arranged again, so a step over a long list does not walk every row.
    const HRect content(rect.x, rect.y, std::max(rect.width, extentWidth), std::max(rect.height, extentHeight));
    UIElement* child = GetPresentedElement();
    constexpr uint32_t kLayoutBits = kMeasureFlags | kFlagArrangeInvalid;
    const bool unchanged = child && child == m_arrangedChild && !(child->GetStateFlags() & kLayoutBits)
        && content.x == m_arranged[0] && content.y == m_arranged[1] && content.width == m_arranged[2]
        && content.height == m_arranged[3];
    if (!unchanged) {
        ContentPresenter::ArrangeOverride(content);
        m_arrangedChild = child;
        m_arranged[0] = content.x, m_arranged[1] = content.y, m_arranged[2] = content.width;
        m_arranged[3] = content.height;
    }
    return Size(rect.width, rect.height);
}

void ScrollContentPresenter::OnRender(wxGraphicsContext* gc, const HRect&)
{
    const double ho = Number(this, HorizontalOffsetName()), vo = Number(this, VerticalOffsetName());
    if (m_offsetsChanged) {
        m_offsetsChanged = false;
        if (ho == 0 && vo == 0)
            SetVisualTransform(nullptr);
        else
            SetVisualTransform(Ref<TranslateTransform>(new TranslateTransform(-ho, -vo)).get());
    }
    const Size& size = GetRenderSize();
    if (gc) {
        gc->PushState();
        gc->Clip(0, 0, size.width, size.height);
        gc->Translate(-ho, -vo);
    }
    if (UIElement* child = GetPresentedElement())
        child->Render(gc, HRect(ho, vo, size.width, size.height));
    if (gc) {
        gc->Translate(ho, vo);
        gc->PopState();
    }
}

N::PropertyType* GetScrollContentPresenterType()
{
    static N::PropertyType* type = new ScrollContentPresenterTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetScrollContentPresenterType(), true);
}
