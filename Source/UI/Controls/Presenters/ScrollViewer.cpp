#include "UI/Controls/Presenters/ScrollViewer.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Bindings/Binding.h"
#include "UI/Controls/Presenters/ScrollContentPresenter.h"
#include "UI/Controls/Range/ScrollBar.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/ControlTemplate.h"
#include "UI/Visuals/Input/KeyboardNavigation.h"
#include "UI/Visuals/Layout/Grid.h"
#include "UI/Visuals/Layout/GridLength.h"

using N::FrameworkPropertyMetadata;
using N::Property;

namespace {

QS_NAME(VerticalScrollModeName, "VerticalScrollMode")
QS_NAME(HorizontalScrollBarVisibilityName, "HorizontalScrollBarVisibility")
QS_NAME(VerticalScrollBarVisibilityName, "VerticalScrollBarVisibility")
QS_NAME(HorizontalOffsetName, "HorizontalOffset")
QS_NAME(VerticalOffsetName, "VerticalOffset")
QS_NAME(ScrollableWidthName, "ScrollableWidth")
QS_NAME(ScrollableHeightName, "ScrollableHeight")
QS_NAME(VisibilityName, "Visibility")
QS_NAME(OrientationName, "Orientation")

constexpr double kMeasureHeight = 20000;

class ScrollViewerTypeImpl : public ControlTypeImpl {
public:
    ScrollViewerTypeImpl() : ControlTypeImpl(UString("ScrollViewer"), GetContentControlType()) { }
    Property* CreateInstance() const override { return new ScrollViewer; }
};

void DeclareProperties()
{
    N::PropertyType* type = GetScrollViewerType();
    auto meta = [](int flags) { return new FrameworkPropertyMetadata(flags); };
    const N::Ref<Property> zero(new Property(0.0));
    new N::PropertyDescriptor(type, "CanContentScroll", N::GetFalse());
    new N::PropertyDescriptor(type, "HorizontalScrollBarVisibility", ScrollBarVisibility::Get("Auto"),
        meta(FrameworkPropertyMetadata::kAffectsMeasure));
    new N::PropertyDescriptor(type, "VerticalScrollBarVisibility", ScrollBarVisibility::Get("Auto"),
        meta(FrameworkPropertyMetadata::kAffectsMeasure));
    new N::PropertyDescriptor(type, "HorizontalScrollMode", ScrollMode::GetType()->Find("Auto"));
    new N::PropertyDescriptor(type, "VerticalScrollMode", ScrollMode::GetType()->Find("Auto"));
    new N::PropertyDescriptor(type, "HorizontalOffset", zero.get(), meta(FrameworkPropertyMetadata::kAffectsRender));
    new N::PropertyDescriptor(type, "VerticalOffset", zero.get(), meta(FrameworkPropertyMetadata::kAffectsRender));
    new N::PropertyDescriptor(type, "Focusable", N::GetFalse());
    new N::PropertyDescriptor(type, "IsTabStop", N::GetFalse());
    new N::PropertyDescriptor(type, "KeyboardNavigation.DirectionalNavigation",
        KeyboardNavigationMode::Get(KeyboardNavigationMode::kOnce));
}

N::Ref<ScrollBar> MakeBar(const char* orientation)
{
    N::Ref<ScrollBar> bar(new ScrollBar);
    bar->SetValue(VisibilityName(), GetVisibilityType()->Find("Collapsed"));
    bar->SetValue(OrientationName(), GetOrientationType()->Find(orientation));
    return bar;
}

Style* BuildDefaultStyle()
{
    auto* style = new Style;
    N::Ref<ControlTemplate> tmpl(new ControlTemplate);
    tmpl->SetValue(UString("TargetType"), GetScrollViewerType());
    N::Ref<Grid> grid(new Grid);
    grid->AddColumnDefinition(GridLength::GetStar());
    grid->AddColumnDefinition(GridLength::GetAuto());
    grid->AddRowDefinition(GridLength::GetStar());
    grid->AddRowDefinition(GridLength::GetAuto());

    N::Ref<ScrollContentPresenter> presenter(new ScrollContentPresenter);
    const N::Ref<Property> two(new Property(int32_t(2)));
    presenter->SetValue(UString("Grid.RowSpan"), two.get());
    presenter->SetValue(UString("Grid.ColumnSpan"), two.get());
    presenter->SetTemplateBinding(UString("Padding"), UString("Margin"));
    for (const char* name : { "HorizontalScrollMode", "VerticalScrollMode", "CanContentScroll" })
        presenter->SetTemplateBinding(UString(name), UString(name));
    grid->AddChild(presenter.get(), 0, 0);
    grid->AddChild(MakeBar("Vertical").get(), 1, 0);
    grid->AddChild(MakeBar("Horizontal").get(), 0, 1);

    tmpl->SetValue(UString("VisualTreeRootNode"), grid.get());
    style->AddSetter(UString("Template"), tmpl.get());
    return style;
}

FrameworkElement* Child(N::Element* root, size_t index)
{
    N::Collection* children = root ? root->GetChildren() : nullptr;
    return children && index < children->GetCount() ? dynamic_cast<FrameworkElement*>(children->Item(index)) : nullptr;
}

double Number(const N::Element* element, const UString& name) { return Property::ToDouble(element->GetValue(name)); }

void ShowBar(ScrollBar* bar, bool visible)
{
    if (bar)
        bar->SetValue(VisibilityName(), GetVisibilityType()->Find(visible ? "Visible" : "Collapsed"));
}

} // namespace

ScrollViewer::ScrollViewer(const N::PropertyType* type)
    : ContentControl(type ? type : GetScrollViewerType(), WithoutDefaultStyle())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
    SetDefaultStyle(GetDefaultStyle());
}

Style* ScrollViewer::GetDefaultStyle()
{
    static Style* style = BuildDefaultStyle();
    return style;
}

FrameworkElement* ScrollViewer::GetPresenter() const { return Child(GetTemplateRoot(), 0); }

// Each path on the presenter feeds the viewer's property of the same name and one bar property.
void ScrollViewer::BindParts()
{
    N::Element* root = ApplyTemplate();
    FrameworkElement* presenter = Child(root, 0);
    m_verticalBar = dynamic_cast<ScrollBar*>(Child(root, 1));
    m_horizontalBar = dynamic_cast<ScrollBar*>(Child(root, 2));
    if (!presenter)
        return;
    const struct {
        const char* path;
        bool twoWay;
        ScrollBar* bar;
        const char* barProperty;
    } links[] = {
        { "VerticalOffset", true, m_verticalBar, "Value" },
        { "ScrollableHeight", false, m_verticalBar, "Maximum" },
        { "ViewportHeight", false, m_verticalBar, "ViewportSize" },
        { "HorizontalOffset", true, m_horizontalBar, "Value" },
        { "ScrollableWidth", false, m_horizontalBar, "Maximum" },
        { "ViewportWidth", false, m_horizontalBar, "ViewportSize" },
    };
    for (const auto& link : links) {
        N::Ref<Binding> binding(new Binding(N::Ref<Property>(new Property(link.path)).get(), presenter, link.twoWay));
        SetBinding(UString(link.path), binding.get());
        if (link.bar)
            link.bar->SetBinding(UString(link.barProperty), binding.get());
    }
}

Size ScrollViewer::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    if (GetStateFlags() & kFlagNew)
        BindParts();
    const bool disabled = N::IsSameObject(GetValue(VerticalScrollModeName()), ScrollMode::GetType()->Find("Disabled"));
    return ContentControl::MeasureOverride(gc, Size(available.width, disabled ? available.height : kMeasureHeight), incremental);
}

Size ScrollViewer::ArrangeOverride(const HRect& rect)
{
    const Size arranged = ContentControl::ArrangeOverride(rect);
    FrameworkElement* presenter = GetPresenter();
    if (!presenter)
        return arranged;
    const Property* autoVisibility = ScrollBarVisibility::Get("Auto");
    const bool verticalDisabled
        = N::IsSameObject(GetValue(VerticalScrollModeName()), ScrollMode::GetType()->Find("Disabled"));
    if (N::IsSameObject(GetValue(VerticalScrollBarVisibilityName()), autoVisibility) && !verticalDisabled)
        ShowBar(m_verticalBar, Number(presenter, ScrollableHeightName()) != 0);
    const double scrollableWidth = Number(presenter, ScrollableWidthName());
    if (Number(presenter, HorizontalOffsetName()) > scrollableWidth)
        presenter->SetValue(HorizontalOffsetName(), N::Ref<Property>(new Property(scrollableWidth)).get());
    if (N::IsSameObject(GetValue(HorizontalScrollBarVisibilityName()), autoVisibility))
        ShowBar(m_horizontalBar, scrollableWidth != 0);
    return arranged;
}

void ScrollViewer::MakeVisible(UIElement* element, const HRect& rect)
{
    FrameworkElement* presenter = GetPresenter();
    if ((GetStateFlags() & kFlagNew) || !presenter)
        return;
    const HRect visible = presenter->GetBoundsInAncestor(this);
    const bool fromElement = rect.width == 0 && rect.height == 0 && element;
    const HRect wanted(fromElement ? element->GetBoundsInAncestor(this) : rect);
    if (wanted.width == 0 && wanted.height == 0)
        return;
    const double offset = Number(presenter, VerticalOffsetName());
    double moved = offset;
    if (wanted.y < visible.y)
        moved = offset + wanted.y - visible.y;
    else if (wanted.y + wanted.height > visible.y + visible.height)
        moved = offset + (wanted.y + wanted.height) - (visible.y + visible.height);
    if (moved != offset)
        presenter->SetValue(VerticalOffsetName(), N::Ref<Property>(new Property(moved)).get());
}

N::EnumTypeImpl* ScrollMode::GetType()
{
    static N::EnumTypeImpl* type
        = N::EnumTypeImpl::Create("ScrollMode", { { "Disabled", 0 }, { "Enabled", 1 }, { "Auto", 2 } });
    return type;
}

N::EnumTypeImpl* ZoomMode::GetType()
{
    static N::EnumTypeImpl* type = N::EnumTypeImpl::Create("ZoomMode", { { "Disabled", 0 }, { "Enabled", 1 } });
    return type;
}

N::PropertyType* GetScrollViewerType()
{
    static N::PropertyType* type = new ScrollViewerTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetScrollViewerType(), ScrollMode::GetType(), ZoomMode::GetType(), true);
}
