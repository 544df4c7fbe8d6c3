#include "UI/Controls/Range/Track.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Buttons/ButtonBase.h"
#include "UI/Controls/Range/RangeBase.h"
#include "UI/Controls/Range/Thumb.h"

#include <algorithm>

using N::FrameworkPropertyMetadata;
using N::Property;

namespace {

QS_NAME(DecreaseName, "DecreaseRepeatButton")
QS_NAME(IncreaseName, "IncreaseRepeatButton")
QS_NAME(ThumbName, "Thumb")
QS_NAME(ValueName, "Value")
QS_NAME(MinimumName, "Minimum")
QS_NAME(MaximumName, "Maximum")
QS_NAME(ViewportSizeName, "ViewportSize")
QS_NAME(OrientationName, "Orientation")

class TrackTypeImpl : public FrameworkElementTypeImpl {
public:
    TrackTypeImpl() : FrameworkElementTypeImpl(UString("Track"), GetFrameworkElementType()) { }
    Property* CreateInstance() const override { return new N::Track; }
};

void DeclareProperties()
{
    N::PropertyType* type = GetTrackType();
    auto meta = [](int flags) { return new FrameworkPropertyMetadata(flags); };
    auto number = [](double value) { return N::Ref<Property>(new Property(value)); };
    new N::PropertyDescriptor(type, "DecreaseRepeatButton", static_cast<const N::PropertyType*>(GetButtonBaseType()),
        meta(FrameworkPropertyMetadata::kAffectsMeasure));
    new N::PropertyDescriptor(type, "IncreaseRepeatButton", static_cast<const N::PropertyType*>(GetButtonBaseType()),
        meta(FrameworkPropertyMetadata::kAffectsMeasure));
    new N::PropertyDescriptor(type, "IsDirectionReversed", N::GetFalse(), meta(FrameworkPropertyMetadata::kAffectsMeasure));
    new N::PropertyDescriptor(type, "Minimum", number(0).get(), meta(FrameworkPropertyMetadata::kAffectsRender));
    new N::PropertyDescriptor(type, "Maximum", number(10).get(), meta(FrameworkPropertyMetadata::kAffectsRender));
    new N::PropertyDescriptor(type, "Thumb", static_cast<const N::PropertyType*>(GetThumbType()),
        meta(FrameworkPropertyMetadata::kAffectsMeasure));
    new N::PropertyDescriptor(type, "Value", number(0).get(),
        meta(FrameworkPropertyMetadata::kAffectsRender | FrameworkPropertyMetadata::kBindsTwoWayByDefault));
}

UIElement* Part(const N::Element* track, const UString& name) { return dynamic_cast<UIElement*>(track->GetValue(name)); }

double Number(const N::Element* element, const UString& name, double unset)
{
    const Property* value = element->GetValue(name);
    return value ? Property::ToDouble(value) : unset;
}

} // namespace

N::Track::Track(const PropertyType* type) : FrameworkElement(type ? type : GetTrackType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

N::Element* N::Track::GetOwner()
{
    if (!m_owner)
        for (Visual* v = GetVisualParent(); v && !m_owner; v = v->GetVisualParent())
            if (dynamic_cast<RangeBase*>(v))
                m_owner = v;
    return m_owner ? m_owner : this;
}

Size N::Track::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    if (!m_built) {
        m_built = true;
        Collection* children = GetChildren(true);
        for (const UString* name : { &DecreaseName(), &IncreaseName(), &ThumbName() })
            if (UIElement* child = Part(this, *name)) {
                children->Add(child);
                Visual::SetVisualParent(child, this);
            }
        SetFlag(this, kFlagVisualChildren, true);
    }
    double width = 0, height = 0;
    if (Collection* children = GetChildren())
        for (size_t i = 0; i < children->GetCount(); ++i)
            if (auto* child = dynamic_cast<UIElement*>(children->Item(i))) {
                child->MeasureCore(gc, available, incremental);
                width = child->GetDesiredSize().width, height = child->GetDesiredSize().height;
            }
    return Size(width, height);
}

Size N::Track::ArrangeOverride(const HRect& rect)
{
    Element* owner = GetOwner();
    const bool vertical = Property::ToBool(owner->GetValue(OrientationName()));
    const double length = vertical ? rect.height : rect.width;
    UIElement* thumb = Part(this, ThumbName());
    double thumbLength = 0;
    if (thumb)
        thumbLength = vertical ? thumb->GetDesiredSize().height : thumb->GetDesiredSize().width;
    const double minimum = Number(owner, MinimumName(), 0), maximum = Number(owner, MaximumName(), 10);
    const double value = Number(owner, ValueName(), 0);
    const double viewport = Number(owner, ViewportSizeName(), -1);
    const double range = maximum - minimum;
    // With a viewport the thumb is sized as a scroll bar's: its share of the whole, at least
    // twice the track's thickness.
    if (viewport >= 0) {
        const double share = viewport > 0 && range + viewport > 0 ? viewport / (range + viewport) * length : 0;
        thumbLength = std::max(2 * (vertical ? rect.width : rect.height), share);
    }
    thumbLength = std::min(std::max(thumbLength, 0.0), std::max(length, 0.0));
    const double space = length - thumbLength;
    // An empty range or no free length puts the thumb at the start; a value outside the range
    // keeps the thumb inside the track.
    double decrease = range > 0 && space > 0 ? (value - minimum) * space / range : 0;
    decrease = std::min(std::max(decrease, 0.0), std::max(space, 0.0));
    const double increase = std::max(space - decrease, 0.0);

    auto place = [&](UIElement* child, double at, double along) {
        if (!child)
            return;
        child->ArrangeCore(
            vertical ? HRect(rect.x, rect.y + at, rect.width, along) : HRect(rect.x + at, rect.y, along, rect.height));
    };
    place(Part(this, DecreaseName()), 0, decrease);
    place(thumb, decrease, thumbLength);
    place(Part(this, IncreaseName()), decrease + thumbLength, increase);
    return Size(rect.width, rect.height);
}

void N::Track::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    if (Collection* children = GetChildren())
        for (size_t i = 0; i < children->GetCount(); ++i)
            if (auto* child = dynamic_cast<UIElement*>(children->Item(i)))
                child->Render(gc, clip);
}

N::PropertyType* GetTrackType()
{
    static N::PropertyType* type = new TrackTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetTrackType(), true);
}
