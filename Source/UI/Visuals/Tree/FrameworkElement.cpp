/*
 * Implements the measure, arrange and render steps shared by framework elements, together with
 * their styles, resource lookup and property declarations. UpdateLayout drives a tree from its
 * root: MeasureCore turns the offered room into a desired size, and ArrangeCore turns the final
 * rectangle into an offset and a render size, each calling an override for the content. State
 * flags link the passes: a changed desired size marks the element for arranging, and incremental
 * passes skip elements without measure flags. Render then uses the offset and size that arranging
 * left. Styles, templates and bindings are reached through hook tables whose entries may be null,
 * so the calls are guarded.
 */
#include "UI/Visuals/Tree/FrameworkElement.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "ObjectModel/Values/ValueCast.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/RectangleGeometry.h"
#include "UI/Visuals/Tree/ControlHooks.h"

#include <wx/graphics.h>

#include <cmath>
#include <utility>

using N::FrameworkPropertyMetadata;
using N::Property;
using N::PropertyDescriptor;
using N::PropertyType;
using N::Ref;

namespace {

// DeclareProperties spells out again the names it declares, so the spellings there and here must
// stay equal.
QS_NAME(MarginName, "Margin")
QS_NAME(PaddingName, "Padding")
QS_NAME(WidthName, "Width")
QS_NAME(HeightName, "Height")
QS_NAME(MinWidthName, "MinWidth")
QS_NAME(MinHeightName, "MinHeight")
QS_NAME(MaxWidthName, "MaxWidth")
QS_NAME(MaxHeightName, "MaxHeight")
QS_NAME(HorizontalAlignmentName, "HorizontalAlignment")
QS_NAME(VerticalAlignmentName, "VerticalAlignment")
QS_NAME(BorderThicknessName, "BorderThickness")
QS_NAME(StyleName, "Style")
QS_NAME(TemplateName, "Template")
QS_NAME(VisualStateGroupsName, "VisualStateGroups")
QS_NAME(LayoutTransformName, "LayoutTransform")
QS_NAME(RenderTransformName, "RenderTransform")
QS_NAME(RenderTransformOriginName, "RenderTransformOrigin")
QS_NAME(ClipName, "Clip")
QS_NAME(DecoName, "Deco")
QS_NAME(BackgroundName, "Background")
QS_NAME(BorderBrushName, "BorderBrush")
QS_NAME(CornerRadiusName, "CornerRadius")
QS_NAME(OpacityName, "Opacity")
QS_NAME(OverridesDefaultStyleName, "OverridesDefaultStyle")
QS_NAME(ResourcesName, "Resources")
QS_NAME(DataContextName, "DataContext")
QS_NAME(NewSizeName, "NewSize")
QS_NAME(PreviousSizeName, "PreviousSize")
QS_NAME(ClientSizeName, "ClientSize")
QS_NAME(TransformName, "Transform")

// The larger of two numbers; the second when they are equal or either is not a number.
double Larger(double a, double b) { return a > b ? a : b; }

// A thickness side; the unset marker counts 0.
double Side(const QualifiedDouble& side)
{
    const double value = side.GetConverted();
    return value == FrameworkElement::kUnset ? 0 : value;
}

const Thickness* ThicknessValue(const N::Element* element, const UString& name)
{
    return N::ValueCast<Thickness>(element->GetValue(name));
}

// (left + right, top + bottom) of a thickness; 0 for none and the shared zero thickness.
void Totals(const Thickness* thickness, double& horizontal, double& vertical)
{
    // Both results are cleared first, so callers may pass uninitialised variables and still get 0
    // for a missing thickness.
    horizontal = vertical = 0;
    if (!thickness || thickness == Thickness::GetZero())
        return;
    horizontal = Side(thickness->left) + Side(thickness->right);
    vertical = Side(thickness->top) + Side(thickness->bottom);
}

// A length that is set: a QualifiedDouble other than the shared Auto value whose resolved
// number is not the unset marker.
const QualifiedDouble* SetLength(const N::Element* element, const UString& name)
{
    auto* length = N::ValueCast<QualifiedDouble>(element->GetValue(name));
    // Auto is recognised by the identity of the shared object, not by its number: a separate
    // QualifiedDouble holding 0 is a set length of 0.
    if (!length || length == QualifiedDouble::GetZero() || length->GetConverted() == FrameworkElement::kUnset)
        return nullptr;
    return length;
}

bool IsAuto(const N::Element* element, const UString& name)
{
    // Not the exact opposite of SetLength: a length that resolves to the unset marker is neither
    // Auto nor set. ArrangeCore then takes the desired size instead of stretching.
    return element->GetValue(name) == QualifiedDouble::GetZero();
}

bool IsPercent(const QualifiedDouble* length) { return length && length->GetUnit() == QualifiedDouble::kPercent; }

double Number(const N::Element* element, const UString& name) { return Property::ToDouble(element->GetValue(name)); }

// The shared alignment values that arrange tests, looked up once ("Left" and "Top" move nothing).
struct Alignments {
    const Property* center = GetHorizontalAlignmentType()->Find("Center");
    const Property* right = GetHorizontalAlignmentType()->Find("Right");
    const Property* stretch = GetHorizontalAlignmentType()->Find("Stretch");
    const Property* bottom = GetVerticalAlignmentType()->Find("Bottom");
    const Property* middle = GetVerticalAlignmentType()->Find("Center");
    const Property* fill = GetVerticalAlignmentType()->Find("Stretch");
};

const Alignments& GetAlignments()
{
    // Built at the first arrange and never freed. The tests against these values compare pointers,
    // which works because each enumeration entry is one shared object.
    static const Alignments* alignments = new Alignments;
    return *alignments;
}

// A value that stands for no brush: absent, the Null value, or a shared transparent brush.
bool IsNoBrush(const Property* value)
{
    return !value || value->GetType() == N::GetNullType() || SolidColorBrush::IsSharedTransparent(value);
}

// Lets MeasureCore pass over a Style or Template value that is itself a type and not a style or
// template object.
bool IsTypeObject(const Property* value) { return value && value->GetType() == N::GetTypeType(); }

bool IsMarkupExtensionValue(const Property* value)
{
    // While no markup extension type is registered the hook is null, and no value counts as an
    // extension.
    const PropertyType* type = N::GetMarkupExtensionHooks().type;
    return value && type && PropertyType::IsKindOf(value->GetType(), type);
}

const PropertyType* TypeNamed(const char* name) { return PropertyType::FindType(UString(name)); }

// The template type of the controls library, once it is registered.
const PropertyType* TemplateType()
{
    static const PropertyType* type = nullptr;
    // Only a successful lookup is kept. A null result is looked up again on the next call, so a
    // template type registered later is still found.
    if (!type)
        type = TypeNamed("FrameworkTemplate");
    return type;
}

// The element or the first one below it whose "x:Name" is the name: through its property values
// and, for a control, its applied template. The names inside a template's own tree belong to
// the copies made of it, so template values are not searched.
N::Element* FindNamedBelow(N::Element* element, const Property* name, int depth)
{
    // Property values may refer back up the tree, and visit skips only a value that is the element
    // itself. The depth limit is what ends the recursion on a longer cycle.
    if (!element || depth > 4096)
        return nullptr;
    if (Property::Equals(element->GetValue(N::Names::xName()), name))
        return element;
    auto visit = [&](Property* value) -> N::Element* {
        const PropertyType* templates = TemplateType();
        // Template values are skipped here, but a control's applied template is still searched
        // through GetTemplateRoot below, since its root is an ordinary element.
        if (value == element || !value || (templates && PropertyType::IsKindOf(value->GetType(), templates)))
            return nullptr;
        // The items are searched in order, each with its whole subtree before the next one, so the
        // first match in depth-first order wins. An item that is not an element ends its branch at
        // the null test.
        if (auto* items = N::ValueCast<N::Collection>(value)) {
            for (size_t i = 0; i < items->GetCount(); ++i)
                if (N::Element* found = FindNamedBelow(N::ValueCast<N::Element>(items->Item(i)), name, depth + 1))
                    return found;
            return nullptr;
        }
        return FindNamedBelow(N::ValueCast<N::Element>(value), name, depth + 1);
    };
    if (const N::Element::PropertyMap* map = element->GetPropertyMap())
        for (auto& node : *map)
            if (N::Element* found = visit(node.second))
                return found;
    // The applied template comes after the property values, so a name found among the element's
    // own values takes precedence over the same name in its template.
    if (auto root = GetControlHooks().GetTemplateRoot)
        return visit(root(element));
    return nullptr;
}

// The shared value of an enumeration registered by a later part of the program, or null.
const Property* EntryOf(const char* typeName, const char* entry)
{
    auto* type = N::ValueCast<N::EnumTypeImpl>(PropertyType::FindType(UString(typeName)));
    // Null covers both an enumeration that is not registered and one without the entry, so callers
    // need a single fallback.
    return type ? type->Find(entry) : nullptr;
}

// Declares a property with a type registered by a later library when that type exists,
// else without a type (it reads as null while unset).
void DeclareByType(PropertyType* owner, const char* name, const char* typeName, N::PropertyMetadata* metadata = nullptr)
{
    // The choice is made once, when DeclareProperties runs. Registering the type afterwards does
    // not change a property declared without it.
    if (const PropertyType* type = TypeNamed(typeName))
        new PropertyDescriptor(owner, name, type, metadata);
    else
        new PropertyDescriptor(owner, name, nullptr, metadata);
}

FrameworkPropertyMetadata* Meta(int flags, N::PropertyChangedCallback callback = nullptr)
{
    return new FrameworkPropertyMetadata(flags, callback);
}

// Runs once, from the constructor of the first FrameworkElement, and not during static
// initialisation. By then types that other files register at start-up can be found by name.
void DeclareProperties()
{
    PropertyType* ui = GetUIElementType();
    PropertyType* fe = GetFrameworkElementType();
    N::EnumTypeImpl* visibility = GetVisibilityType();
    const ControlHooks& hooks = GetControlHooks();
    Ref<Point> origin(new Point(0, 0));

    new PropertyDescriptor(ui, "AllowDrop", N::GetFalse());
    new PropertyDescriptor(ui, "Clip", GetRectangleGeometryType());
    DeclareByType(ui, "ContextFlyout", "FlyoutBase");
    new PropertyDescriptor(ui, "IsHitTestVisible", N::GetTrue());
    new PropertyDescriptor(ui, "IsFocused", N::GetFalse());
    new PropertyDescriptor(ui, "Visibility", visibility->Find("Visible"),
        Meta(FrameworkPropertyMetadata::kAffectsMeasure,
            static_cast<N::PropertyChangedCallback>(&UIElement::OnVisibilityChanged)));
    new PropertyDescriptor(ui, "RenderTransformOrigin", origin.get(), Meta(FrameworkPropertyMetadata::kAffectsRender));
    new PropertyDescriptor(ui, "RenderTransform", Transform::GetIdentity(), Meta(FrameworkPropertyMetadata::kAffectsRender));
    new PropertyDescriptor(ui, "LayoutTransform", nullptr, Meta(3));
    // The hook is read at this moment, so the controls library must have filled the table before
    // the first element is built for its empty dictionary to become the default.
    new PropertyDescriptor(ui, "Resources", hooks.emptyResources);
    new PropertyDescriptor(ui, "ClipToBounds", N::GetFalse(), Meta(3));
    new PropertyDescriptor(ui, "IsEnabled", N::GetTrue(), Meta(0));
    new PropertyDescriptor(ui, "IsKeyboardFocused", N::GetFalse(), Meta(0));
    new PropertyDescriptor(ui, "IsMouseOver", N::GetFalse(), Meta(0));
    // The default is an entry of an enumeration that may not be registered; without it the
    // property is still declared, but with no default value. The dock property below follows the
    // same pattern.
    if (const Property* local = EntryOf("KeyboardNavigationMode", "Local"))
        new PropertyDescriptor(ui, "TabFocusNavigation", local, Meta(0));
    else
        new PropertyDescriptor(ui, "TabFocusNavigation", nullptr, Meta(0));
    if (const Property* fill = EntryOf("Dock", "Fill"))
        new PropertyDescriptor(ui, "DockPanel.Dock", fill, Meta(3));
    else
        new PropertyDescriptor(ui, "DockPanel.Dock", nullptr, Meta(3));
    new PropertyDescriptor(ui, "VisualStateGroups", N::GetEmptyCollection());

    // One zero object serves as the default of both minimums, where 0 sets no lower limit because
    // sizes are compared with it through Larger.
    Ref<Property> zero(new Property(0.0));
    new PropertyDescriptor(fe, "Margin", Thickness::GetZero(), Meta(FrameworkPropertyMetadata::kAffectsMeasure));
    new PropertyDescriptor(fe, "Padding", Thickness::GetZero(), Meta(FrameworkPropertyMetadata::kAffectsMeasure));
    // The default must be the shared Auto object itself, since IsAuto and SetLength compare with
    // its address.
    new PropertyDescriptor(fe, "Width", QualifiedDouble::GetZero(), Meta(FrameworkPropertyMetadata::kAffectsMeasure));
    new PropertyDescriptor(fe, "Height", QualifiedDouble::GetZero(), Meta(FrameworkPropertyMetadata::kAffectsMeasure));
    new PropertyDescriptor(fe, "MinWidth", zero.get(), Meta(FrameworkPropertyMetadata::kAffectsMeasure));
    new PropertyDescriptor(fe, "MinHeight", zero.get(), Meta(FrameworkPropertyMetadata::kAffectsMeasure));
    new PropertyDescriptor(fe, "HorizontalAlignment", GetHorizontalAlignmentType()->Find("Stretch"),
        Meta(FrameworkPropertyMetadata::kAffectsArrange));
    new PropertyDescriptor(fe, "VerticalAlignment", GetVerticalAlignmentType()->Find("Stretch"),
        Meta(FrameworkPropertyMetadata::kAffectsArrange));
    new PropertyDescriptor(fe, "HorizontalContentAlignment", GetHorizontalAlignmentType()->Find("Left"),
        Meta(FrameworkPropertyMetadata::kAffectsArrange));
    new PropertyDescriptor(fe, "VerticalContentAlignment", GetVerticalAlignmentType()->Find("Center"),
        Meta(FrameworkPropertyMetadata::kAffectsArrange));
    Ref<Thickness> noBorder(new Thickness(0));
    new PropertyDescriptor(fe, "BorderThickness", noBorder.get(), Meta(FrameworkPropertyMetadata::kAffectsRender));

    new PropertyDescriptor(fe, "DefaultStyleKey", nullptr, Meta(FrameworkPropertyMetadata::kAffectsMeasure));
    new PropertyDescriptor(fe, "DataContext", N::GetElementType());
    new PropertyDescriptor(fe, "AllowFocusOnInteraction", N::GetTrue());
    Ref<Thickness> focusMargin(new Thickness(0)), primary(new Thickness(2)), secondary(new Thickness(1));
    new PropertyDescriptor(fe, "FocusVisualMargin", focusMargin.get());
    new PropertyDescriptor(fe, "FocusVisualPrimaryBrush", GetBrushType());
    new PropertyDescriptor(fe, "FocusVisualPrimaryThickness", primary.get());
    new PropertyDescriptor(fe, "FocusVisualSecondaryBrush", GetBrushType());
    new PropertyDescriptor(fe, "FocusVisualSecondaryThickness", secondary.get());
    new PropertyDescriptor(fe, "Foreground", SolidColorBrush::GetTransparent(),
        Meta(FrameworkPropertyMetadata::kAffectsRender | FrameworkPropertyMetadata::kAffectsParentMeasure));
    new PropertyDescriptor(fe, "Background", SolidColorBrush::GetTransparent(), Meta(FrameworkPropertyMetadata::kAffectsRender));
    new PropertyDescriptor(fe, "BorderBrush", SolidColorBrush::GetTransparent(), Meta(FrameworkPropertyMetadata::kAffectsRender));
    new PropertyDescriptor(fe, "CornerRadius", CornerRadius::GetZero(), Meta(FrameworkPropertyMetadata::kAffectsRender));
    Ref<Property> one(new Property(1.0));
    new PropertyDescriptor(fe, "Opacity", one.get(), Meta(FrameworkPropertyMetadata::kAffectsRender));
    new PropertyDescriptor(fe, "OverridesDefaultStyle", N::GetFalse());
    DeclareByType(fe, "Style", "Style");
    // The callback keeps kFlagAdorner in step with the value, so Render looks the property up only
    // on elements that carry the flag.
    new PropertyDescriptor(fe, "Deco", nullptr,
        Meta(FrameworkPropertyMetadata::kAffectsRender,
            static_cast<N::PropertyChangedCallback>(&FrameworkElement::OnDecoChanged)));
}

class FrameworkElementOwnTypeImpl : public N::ElementTypeImpl {
public:
    FrameworkElementOwnTypeImpl() : ElementTypeImpl(UString("FrameworkElement"), GetUIElementType())
    {
        SetFlags(kCloneThroughType | kStyleFromBase);
    }
    // No instance can be made through the plain type. Clone creates its copy through the source's
    // own type, so a source of exactly this type gives null as well.
    Property* CreateInstance() const override { return nullptr; }
    Property* Clone(const Property* value, const PropertyType*) const override
    {
        auto* source = N::ValueCast<FrameworkElement>(value);
        if (!source || !source->GetType())
            return nullptr;
        auto* copy = N::TakeAs<FrameworkElement>(source->GetType()->CreateInstance());
        if (!copy)
            return nullptr;
        // The new instance receives the explicit style and, when the hook is set, the templated
        // parent that is current during the call. Other local values are not copied here.
        copy->SetStyle(source->GetStyle());
        if (auto current = GetControlHooks().GetCurrentTemplatedParent)
            copy->SetTemplatedParent(current());
        return copy;
    }
    Property* GetStyleValue(const N::Element* element, const UString& name) const override
    {
        return FrameworkElement::GetStyleValue(N::ValueCast<FrameworkElement>(element), name);
    }
};

class SizeChangedEventArgsTypeImpl : public N::ElementTypeImpl {
public:
    SizeChangedEventArgsTypeImpl() : ElementTypeImpl(UString("SizeChangedEventArgs"), GetRoutedEventArgsType()) { }
    Property* CreateInstance() const override { return nullptr; }
};

class CoreWindowTypeImpl : public N::ElementTypeImpl {
public:
    CoreWindowTypeImpl() : ElementTypeImpl(UString("CoreWindow"), N::GetElementType()) { SetFlags(kTransient); }
    Property* CreateInstance() const override { return nullptr; }
};

// The most recently constructed window that still exists as current; a plain pointer that owns
// nothing.
CoreWindow* g_currentCoreWindow = nullptr;

} // namespace

// Defined outside the unnamed namespace because panels read the children's stored sizes under this
// name too.
QS_NAME(DesiredSizeName, "DesiredSize")

const RoutedEvent FrameworkElement::SizeChangedEvent
    = EventManager::RegisterRoutedEvent(UString("SizeChanged"), RoutingStrategy::Bubble(), GetFrameworkElementType());
// Setting up the events calls GetFrameworkElementType, which creates the type on demand, so they
// do not depend on s_registered at the end being initialised first.
const RoutedEvent FrameworkElement::ContextRequestedEvent
    = EventManager::RegisterRoutedEvent(UString("ContextRequested"), RoutingStrategy::Bubble(), GetFrameworkElementType());

FrameworkElement::FrameworkElement(const N::PropertyType* type)
    : UIElement(type ? type : GetFrameworkElementType())
{
    // The static runs the declarations exactly once. DeclareProperties must not construct a
    // FrameworkElement itself, because entering this initialisation again while it is running is
    // undefined behaviour.
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

FrameworkElement::~FrameworkElement()
{
    // Only the explicit style is released. SetDefaultStyle takes no reference, so the default
    // style is merely borrowed.
    if (m_style)
        m_style->Release();
}

// Works inward and back out: margin, limits and padding reduce the offered room, MeasureOverride
// measures the content in what is left, and padding, border, scale and margin are added to its
// answer. The result is in the parent's units and includes the margin.
Size FrameworkElement::MeasureCore(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    const uint32_t flags = GetStateFlags();
    // An element without measure flags answers from its stored size and its subtree is not
    // visited. A change below must therefore set measure flags on the ancestors as well, or an
    // incremental pass stops above it.
    if (incremental && !(flags & kMeasureFlags))
        if (auto* stored = N::ValueCast<Size>(GetLocalValue(GetSizeType(), DesiredSizeName())))
            return Size(stored->width, stored->height);

    // A collapsed element asks for nothing, not even its margin. kFlagNew is not among the flags
    // named for clearing here, and the first-time setup further down is not reached.
    if (flags & kFlagCollapsed) {
        Size desired(0, 0);
        SetValue(DesiredSizeName(), Ref<Size>(new Size(0, 0)).get());
        uint32_t word = GetStateFlags() & ~(kFlagMeasureInvalid | kFlagLayoutPending | kFlagOwnLayoutPending);
        if (desired != GetDesiredSize())
            word |= kFlagArrangeInvalid;
        SetFlags(this, word);
        SetDesiredSize(desired);
        return desired;
    }

    // First-time setup. A style found as a property value is applied only if SetStyle has not
    // already set one, so a style given in code is kept.
    if (flags & kFlagNew) {
        N::Property* style = GetValue(StyleName());
        const PropertyType* styleType = TypeNamed("Style");
        if (style && !IsTypeObject(style) && styleType && PropertyType::IsKindOf(style->GetType(), styleType)
            && !m_style)
            SetStyle(static_cast<N::Element*>(style));
        N::Property* tmpl = GetValue(TemplateName());
        // From here on the element counts as templated: its own padding and border are left out of
        // the measure, and OnRender draws nothing for it.
        if (tmpl && !IsTypeObject(tmpl) && tmpl->GetType() != N::GetNullType())
            SetFlags(this, GetStateFlags() | kFlagTemplated);
        auto* groups = N::ValueCast<N::Collection>(GetValue(VisualStateGroupsName()));
        // The shared empty collection is the property's default, so most elements skip the loop by
        // one pointer test.
        if (groups && groups != N::GetEmptyCollection())
            if (auto attach = GetControlHooks().AttachVisualStateGroup)
                for (size_t i = 0; i < groups->GetCount(); ++i)
                    attach(groups->Item(i), this);
    }
    // Read again from the element because the setup above may just have set the flag; the copy in
    // flags is older.
    const bool templated = GetStateFlags() & kFlagTemplated;

    // The scale converts between the parent's units and the element's own: the offered room is
    // divided by it here and the result multiplied by it at the end.
    const double s = GetLayoutScale();
    double mh, mv;
    Totals(ThicknessValue(this, MarginName()), mh, mv);
    const double maxW = Number(this, MaxWidthName()), maxH = Number(this, MaxHeightName());

    double workW = available.width / s - mh, workH = available.height / s - mv;
    // A maximum of 0 means no limit, hence the test before the comparison.
    if (maxW != 0 && maxW < workW)
        workW = maxW;
    if (maxH != 0 && maxH < workH)
        workH = maxH;

    // ch and cv collect what surrounds the content, padding first and border later. They stay 0
    // for a templated element.
    double ch = 0, cv = 0;
    if (!templated) {
        const Thickness* padding = ThicknessValue(this, PaddingName());
        if (padding && padding != Thickness::GetZero()) {
            Totals(padding, ch, cv);
            workW -= ch;
            workH -= cv;
        }
    }

    const QualifiedDouble* width = SetLength(this, WidthName());
    bool explicitW = width != nullptr;
    double candidateW = workW;
    // A percent length holds a factor: 0.5 of a working width of 200 gives 100. It counts as an
    // explicit width, so the content cannot change it.
    if (explicitW)
        candidateW = IsPercent(width) ? width->GetConverted() * workW : width->GetConverted();
    const QualifiedDouble* height = SetLength(this, HeightName());
    // Unlike the width, a percent height is not explicit here. The content decides the measured
    // height, and ArrangeCore applies the factor to the height it is given.
    const bool explicitH = height && !IsPercent(height);
    double candidateH = explicitH ? height->GetConverted() : workH;

    const double minW = Number(this, MinWidthName()), minH = Number(this, MinHeightName());
    if (!templated) {
        const Thickness* border = ThicknessValue(this, BorderThicknessName());
        // A uniform border of 0 or less adds nothing. One with differing sides is summed even if
        // some of them are 0.
        if (border && !(border->IsUniform() && border->GetLeft() <= 0)) {
            double bh, bv;
            Totals(border, bh, bv);
            ch += bh;
            cv += bv;
        }
    }

    // An offered height equal to the unset marker is handed on unchanged, so the content sees the
    // marker itself and not a number derived from it by subtracting margins.
    const Size constraint(Larger(minW - ch, candidateW), available.height == kUnset ? kUnset : Larger(minH, candidateH));
    const Size content = MeasureOverride(gc, constraint, incremental);

    // Content 80 wide with padding 5 + 5 and border 1 + 1 gives 92, and a minimum of 100 raises
    // that to 100. An explicit width is taken as it stands, without ch.
    double W = explicitW ? candidateW : Larger(minW, content.width + ch);
    double H = explicitH ? candidateH : Larger(minH, content.height + cv);
    if (maxW > 0 && maxW < W + ch)
        W = maxW;
    // The minimum is applied after the maximum and so wins: with a maximum of 100 and a minimum of
    // 120, the width is 120.
    W = Larger(minW, W);
    if (maxH > 0 && maxH < H + cv)
        H = maxH;

    // The scale applies to the element but not to its margin: W = 90, scale 2 and margins
    // totalling 20 give 200.
    const Size desired(W * s + mh, H * s + mv);
    // This local value is what later incremental passes and the panels' arranging read, so it must
    // be written along with SetDesiredSize.
    SetValue(DesiredSizeName(), Ref<Size>(new Size(desired)).get());
    // The flags are fetched after MeasureOverride so that others set meanwhile are kept. The
    // comparison has to come before SetDesiredSize, which would make the two sizes equal and hide
    // the change.
    uint32_t word = GetStateFlags() & ~kMeasureFlags;
    if (desired != GetDesiredSize())
        word |= kFlagArrangeInvalid;
    SetDesiredSize(desired);
    SetFlags(this, word);
    return desired;
}

// Takes a rectangle in the parent's coordinates, margin included. It fixes position and size in
// the parent's units first, then arranges the content in the element's own units and records the
// size the content reports.
void FrameworkElement::ArrangeCore(const HRect& rect)
{
    // A collapsed element returns before anything changes, so it keeps its earlier offset, render
    // size and arrange flag.
    if (IsCollapsed())
        return;
    double x = rect.x, y = rect.y;
    const double s = GetLayoutScale();
    const Thickness* margin = ThicknessValue(this, MarginName());
    double mh = 0, mv = 0;
    if (margin && margin != Thickness::GetZero()) {
        x += Side(margin->left);
        y += Side(margin->top);
        Totals(margin, mh, mv);
    }
    const double availW = rect.width - mh, availH = rect.height - mv;
    const Size& desired = GetDesiredSize();

    const Alignments& align = GetAlignments();
    const Property* horizontal = GetValue(HorizontalAlignmentName());
    double w;
    // Stretching needs an Auto width. With a set width, Stretch behaves like Center: a width of 80
    // in a room of 200 moves x by 60.
    if (horizontal == align.stretch && IsAuto(this, WidthName())) {
        w = availW;
    } else {
        const QualifiedDouble* width = SetLength(this, WidthName());
        // The percent factor applies to the room given now, not to the one offered while
        // measuring. In the other case the margin is taken off again because the desired size
        // includes it.
        w = IsPercent(width) ? width->GetConverted() * availW : desired.width - mh;
        if (horizontal == align.right)
            x += availW - w;
        else if (horizontal == align.center || horizontal == align.stretch)
            x += (availW - w) / 2;
    }

    const Property* vertical = GetValue(VerticalAlignmentName());
    double h;
    // The vertical axis follows the same rule: Stretch fills only with an Auto height and
    // otherwise centres.
    if (vertical == align.fill && IsAuto(this, HeightName())) {
        h = availH;
    } else {
        const QualifiedDouble* height = SetLength(this, HeightName());
        h = IsPercent(height) ? height->GetConverted() * availH : desired.height - mv;
        if (vertical == align.bottom)
            y += availH - h;
        else if (vertical == align.middle || vertical == align.fill)
            y += (availH - h) / 2;
        if (h > availH && y > h)
            y -= h;
    }

    const double mx = Number(this, MaxWidthName()) * s;
    // w is in the parent's units, so the limit is scaled before the comparison. Cutting the width
    // moves x to keep the alignment: a stretched width of 200 limited to 100 moves x by 50, or by
    // 100 when right-aligned.
    if (mx != 0 && w > mx) {
        if (horizontal == align.right)
            x += w - mx;
        else if (horizontal == align.center || horizontal == align.stretch)
            x += (w - mx) / 2;
        w = mx;
    }
    const double maxH = Number(this, MaxHeightName());
    if (maxH != 0 && maxH < h)
        h = maxH;
    // Minimums come after maximums here too, so a minimum above the maximum wins.
    const double W = Larger(Number(this, MinWidthName()) * s, w);
    const double H = Larger(Number(this, MinHeightName()) * s, h);

    SetOffset(x, y);
    double usedW, usedH;
    const Thickness* padding = ThicknessValue(this, PaddingName());
    // Padding insets the content's rectangle and is added back to what the content used: width
    // 100, scale 1 and padding 10 on both sides arrange 80 at x = 10 and report 100. A templated
    // element passes the full rectangle on.
    if (!(GetStateFlags() & kFlagTemplated) && padding && padding != Thickness::GetZero()) {
        const double l = Side(padding->left), t = Side(padding->top);
        const double ph = l + Side(padding->right), pv = t + Side(padding->bottom);
        const Size content = ArrangeOverride(HRect(l, t, W / s - ph, H / s - pv));
        usedW = content.width + ph, usedH = content.height + pv;
    } else {
        const Size content = ArrangeOverride(HRect(0, 0, W / s, H / s));
        usedW = content.width, usedH = content.height;
    }
    const Size used(usedW, usedH);

    // A copy, because SetRenderSize overwrites the original. ArrangeOverride has already run by
    // now, so overrides see the size of the previous layout, which is how the wrap panel
    // recognises its first one.
    const Size previous(GetRenderSize());
    if (used != previous) {
        // The event is raised before the new size is stored: a handler that calls GetRenderSize
        // still gets the old size and must take the new one from the arguments.
        RaiseEvent(new SizeChangedEventArgs(used, previous));
        SetRenderSize(used.width, used.height);
    }
    SetFlag(this, kFlagArrangeInvalid, false);
}

// Without an override an element claims the room it is offered. A width that would be negative
// becomes 1.
Size FrameworkElement::MeasureOverride(wxGraphicsContext*, const Size& available, bool)
{
    double mh, mv;
    Totals(ThicknessValue(this, MarginName()), mh, mv);
    const double width = available.width - mh;
    return Size(width < 0 ? 1 : width, available.height);
}

Size FrameworkElement::ArrangeOverride(const HRect& rect) { return Size(rect.width, rect.height); }

// Returns true when the tree was arranged, and false when there is no root or nothing had changed.
bool FrameworkElement::UpdateLayout(FrameworkElement* root, wxGraphicsContext* gc, const wxRect& client, bool incremental)
{
    if (!root)
        return false;
    const Size available(client.width, client.height);
    // Copied before measuring, since MeasureCore replaces the root's desired size and the
    // comparison below needs the old one.
    const Size before(root->GetDesiredSize());
    if (!(incremental && !(root->GetStateFlags() & kMeasureFlags)))
        root->MeasureCore(gc, available, incremental);
    const HRect bounds = root->GetRootBounds();
    // Arranging can be skipped when the root is not marked and its desired size is unchanged. A
    // full pass also requires the root's bounds to match the client area, so that a resized window
    // is arranged again.
    if (!(root->GetStateFlags() & kFlagArrangeInvalid) && before == root->GetDesiredSize()) {
        if (incremental)
            return false;
        if (bounds.width == client.width && bounds.height == client.height)
            return false;
    }
    const HRect rect(0, 0, client.width, client.height);
    root->ArrangeCore(rect);
    // Arranging can invalidate measurements, for instance through a SizeChanged handler. One
    // incremental repeat picks that up; it is not a loop, so handlers that keep invalidating
    // cannot hold the layout here forever.
    if (root->GetStateFlags() & kMeasureFlags) {
        root->MeasureCore(gc, available, true);
        root->ArrangeCore(rect);
    }
    return true;
}

void FrameworkElement::RenderRoot(FrameworkElement* root, wxGraphicsContext* gc, const wxRect& update)
{
    if (root && gc)
        root->Render(gc, HRect(update.x, update.y, update.width, update.height));
}

// Draws the element where ArrangeCore put it. The clip is in the parent's coordinates and is
// converted to the element's own before it is passed on; the moves and scalings made on the
// context are undone in reverse order for whatever is drawn next.
void FrameworkElement::Render(wxGraphicsContext* gc, const HRect& clip)
{
    // Cleared before the visibility test, so a hidden or empty element does not stay marked for
    // drawing.
    SetFlag(this, kFlagRenderInvalid, false);
    const Size size(GetRenderSize());
    // Written as a negated comparison so that a size that is not a number is rejected as well.
    if (!IsVisible() || !(size.width > 0) || !(size.height > 0) || !gc)
        return;

    auto* transform = N::ValueCast<Transform>(GetValue(RenderTransformName()));
    // Identity is treated as no transform, which saves the moves and their reversal below.
    if (transform == Transform::GetIdentity())
        transform = nullptr;

    bool clipped = false;
    if (auto* geometry = N::ValueCast<RectangleGeometry>(GetValue(ClipName())))
        if (const HRect* area = geometry->GetRect()) {
            auto* mapping = N::ValueCast<Transform>(geometry->GetValue(TransformName()));
            const HRect r = mapping ? mapping->TransformBounds(*area) : HRect(*area);
            // The pushed state is popped at the very end when clipped is set. A return added in
            // between would leave the clip active for later drawing.
            gc->PushState();
            gc->Clip(r.x, r.y, r.width, r.height);
            clipped = true;
        }

    const double x = GetOffsetX(), y = GetOffsetY();
    const bool moved = x != 0 || y != 0;
    N::Property* adorner = (GetStateFlags() & kFlagAdorner) ? GetValue(DecoName()) : nullptr;
    auto* deco = N::ValueCast<FrameworkElement>(adorner);

    if (GetValue(LayoutTransformName())) {
        const double s = GetLayoutScale();
        // With x = 10 and scale 2, a clip starting at 110 and 200 wide becomes 50 and 100 in the
        // element's own units, the units in which the render size is stored.
        const HRect local((clip.x - x) / s, (clip.y - y) / s, clip.width / s, clip.height / s);
        if (local.IntersectsWith(0, 0, size.width, size.height)) {
            if (moved)
                gc->Translate(x, y);
            gc->Scale(s, s);
            OnRender(gc, local);
            if (deco)
                deco->Render(gc, local);
            // The scaling is reversed before the offset, the opposite of the order in which they
            // were applied.
            gc->Scale(1 / s, 1 / s);
            if (moved)
                gc->Translate(-x, -y);
        }
    } else if (clip.IntersectsWith(x, y, size.width, size.height)) {
        const HRect local(clip.x - x, clip.y - y, clip.width, clip.height);
        if (moved)
            gc->Translate(x, y);
        double ox = 0, oy = 0;
        // The origin is a fraction of the render size: 0.5 on a width of 100 puts the pivot at 50.
        if (transform)
            if (auto* origin = N::ValueCast<Point>(GetValue(RenderTransformOriginName())))
                ox = origin->x * size.width, oy = origin->y * size.height;
        if (transform) {
            // Moves the pivot to the origin, applies the transform and moves back. The block after
            // OnRender repeats the same moves with the transform undone, so the two must use
            // identical offsets.
            gc->Translate(ox + 0.5, oy + 0.5);
            transform->ApplyToContext(gc, true);
            gc->Translate(-0.5 - ox, -0.5 - oy);
        }
        OnRender(gc, local);
        if (transform) {
            gc->Translate(ox + 0.5, oy + 0.5);
            transform->ApplyToContext(gc, false);
            gc->Translate(-0.5 - ox, -0.5 - oy);
        }
        // Drawn after the render transform has been undone, so the adorner follows the element's
        // offset but not its transform.
        if (deco)
            deco->Render(gc, local);
        if (moved)
            gc->Translate(-x, -y);
    }
    if (clipped)
        gc->PopState();
}

// Paints the background and then the border; descendants of the class draw their own content by
// overriding it. A templated element paints nothing here.
void FrameworkElement::OnRender(wxGraphicsContext* gc, const HRect&)
{
    if ((GetStateFlags() & kFlagTemplated) || !gc)
        return;
    Property* background = GetValue(BackgroundName());
    if (IsNoBrush(background)) {
        RenderBorder(gc);
        return;
    }
    Ref<Brush> brush = Ref<Brush>::Share(N::ValueCast<Brush>(background));
    if (!brush) {
        // A colour text: converted once and kept as the local value, unless that value is a
        // markup extension that would be replaced by it.
        Ref<Property> source = Ref<Property>::Share(background);
        // A value that cannot be converted ends the drawing here, before the border.
        Property* converted = GetBrushType()->Convert(source.get());
        if (!converted)
            return;
        source.Detach();
        brush.Reset(N::TakeAs<Brush>(converted));
        if (!brush)
            return;
        // Keeping the converted brush means that the next drawing finds a Brush at once. A local
        // markup extension stays in place, at the price of converting its value on each drawing.
        if (!IsMarkupExtensionValue(GetLocalValue(nullptr, BackgroundName())))
            SetValue(BackgroundName(), brush.get());
        // Tested a second time because a text can turn out to be a shared transparent brush only
        // after conversion.
        if (IsNoBrush(brush.get())) {
            RenderBorder(gc);
            return;
        }
    }
    const Size size(GetRenderSize());
    wxGraphicsBrush* made = brush->CreateGraphicsBrush(gc, HRect(0, 0, size.width, size.height), 1);
    gc->SetBrush(*made);
    // RenderBorder draws its shape with the brush just set and so fills the background too. The
    // fill here is needed only when it returns false; the brush must be set before the call.
    if (!RenderBorder(gc)) {
        auto* radius = N::ValueCast<CornerRadius>(GetValue(CornerRadiusName()));
        if (radius && radius != CornerRadius::GetZero() && IsDrawableRadius(radius->radii[0]))
            gc->DrawRoundedRectangle(0, 0, size.width, size.height, radius->radii[0]);
        else if (size.width >= 0 && size.height >= 0)
            gc->DrawRectangle(0, 0, size.width, size.height);
    }
    // The context lets go of the brush before it is deleted, as this method owns the object made
    // by CreateGraphicsBrush.
    gc->SetBrush(wxNullGraphicsBrush);
    delete made;
}

// Returns true if it drew the outline, and with it the filled shape. False means that nothing was
// drawn and filling is left to the caller.
bool FrameworkElement::RenderBorder(wxGraphicsContext* gc)
{
    const Thickness* border = ThicknessValue(this, BorderThicknessName());
    if (!border || (border->IsUniform() && border->GetLeft() <= 0))
        return false;
    Property* value = GetValue(BorderBrushName());
    if (IsNoBrush(value))
        return false;
    // Only solid colour brushes give a border. Any other brush, an opacity of 0 or a fully
    // transparent colour counts as none.
    auto* brush = N::ValueCast<SolidColorBrush>(value);
    if (!brush || Property::ToDouble(brush->GetValue(OpacityName())) == 0)
        return false;
    const Color* color = brush->GetColor();
    if (!color || color->GetAlpha() == 0)
        return false;
    const wxColour colour = color->ToWxColour();
    const Size& size = GetRenderSize();
    const double width = size.width, height = size.height;

    if (border->IsUniform()) {
        const double t = border->GetLeft();
        wxGraphicsPen pen = gc->CreatePen(wxGraphicsPenInfo(colour, t).Join(wxJOIN_ROUND).Cap(wxCAP_ROUND));
        gc->SetPen(pen);
        auto* radius = N::ValueCast<CornerRadius>(GetValue(CornerRadiusName()));
        // The first radius is used for all four corners.
        if (radius && radius != CornerRadius::GetZero() && IsDrawableRadius(radius->radii[0]))
            gc->DrawRoundedRectangle(t / 2, t / 2, width - t, height - t, radius->radii[0]);
        else
            gc->DrawRectangle(t / 2, t / 2, width - t, height - t);
    } else {
        gc->SetPen(wxNullGraphicsPen);
        // Sides of different thickness cannot share one pen, so the area is filled without an
        // outline first and the sides are stroked over it. The corner radius plays no part in this
        // case.
        gc->DrawRectangle(0, 0, width, height);
        const double top = Side(border->top), bottom = Side(border->bottom);
        const double right = Side(border->right), left = Side(border->left);
        auto stroke = [&](double thickness, double x1, double y1, double x2, double y2) {
            if (!(thickness > 0))
                return;
            // The pen width is a whole number, so a thickness of 2.7 is drawn as 2, while the
            // line's position is still computed from 2.7.
            wxPen pen(colour, int(thickness), wxPENSTYLE_SOLID);
            pen.SetCap(wxCAP_BUTT);
            gc->SetPen(pen);
            gc->StrokeLine(x1, y1, x2, y2);
        };
        // The line runs along the middle of its side, moved by half a unit: a top of 4 is stroked
        // at y = 1.5.
        stroke(top, 0, top / 2 - 0.5, width, top / 2 - 0.5);
        stroke(bottom, -0.5, height - bottom / 2 - 0.5, width + 0.5, height - bottom / 2 - 0.5);
        stroke(right, width - right / 2 - 0.5, 0, width - right / 2 - 0.5, height);
        stroke(left, left / 2 - 0.5, 0, left / 2 - 0.5, height);
    }
    // Leaves no outline pen behind for whatever is drawn next.
    gc->SetPen(*wxTRANSPARENT_PEN);
    return true;
}

// Holds a reference to the explicit style. Setting the same style again skips the exchange but
// still applies it once more.
void FrameworkElement::SetStyle(N::Element* style)
{
    const ControlHooks& hooks = GetControlHooks();
    if (style != m_style) {
        if (style)
            style->AddRef();
        N::Element* old = std::exchange(m_style, style);
        if (old) {
            // The old style is released only after the hook has run, so it is still alive while
            // its effects are being removed.
            if (hooks.UnapplyStyle)
                hooks.UnapplyStyle(old, this);
            old->Release();
        }
    }
    if (!style)
        return;
    // A style whose setters turn on OverridesDefaultStyle removes the default style, before the
    // new one is applied so that the removal cannot disturb the new values.
    if (N::FrameworkHooks& framework = N::GetFrameworkHooks(); framework.FindSetterValue)
        if (Property::ToBool(framework.FindSetterValue(style, OverridesDefaultStyleName())))
            if (N::Element* dropped = std::exchange(m_defaultStyle, nullptr); dropped && hooks.UnapplyStyle)
                hooks.UnapplyStyle(dropped, this);
    if (hooks.ApplyStyle)
        hooks.ApplyStyle(style, this);
}

void FrameworkElement::SetDefaultStyle(N::Element* style)
{
    const ControlHooks& hooks = GetControlHooks();
    // No reference is taken, so the caller has to keep the style alive for as long as the element
    // points to it. The member is exchanged first, so the hook already sees the successor.
    if (N::Element* old = std::exchange(m_defaultStyle, style); old && old != style && hooks.UnapplyStyle)
        hooks.UnapplyStyle(old, this);
    if (style && hooks.ApplyStyle)
        hooks.ApplyStyle(style, this);
}

N::Property* FrameworkElement::GetStyleValue(const FrameworkElement* element, const UString& name)
{
    auto find = N::GetFrameworkHooks().FindSetterValue;
    if (!element || !find)
        return nullptr;
    // The explicit style is asked first, so its setter hides one of the same name in the default
    // style. Null means that neither has one.
    if (element->m_style)
        if (Property* value = find(element->m_style, name))
            return value;
    if (element->m_defaultStyle)
        if (Property* value = find(element->m_defaultStyle, name))
            return value;
    return nullptr;
}

N::Property* FrameworkElement::FindResource(const N::Property* key) const
{
    auto find = GetControlHooks().FindResource;
    if (!find)
        return nullptr;
    // Climbs from the element itself to the root, so the nearest dictionary holding the key wins
    // over those further up.
    for (const Visual* v = this; v; v = v->GetVisualParent())
        if (auto* dictionary = N::ValueCast<N::Element>(v->GetValue(ResourcesName())))
            if (Property* found = find(dictionary, key))
                return found;
    return nullptr;
}

N::Property* FrameworkElement::FindResourceInDictionaries(const N::Property* key) const
{
    const ControlHooks& hooks = GetControlHooks();
    if (!hooks.FindResource || !hooks.GetCurrentThemeDictionary)
        return nullptr;
    // The same climb as FindResource, but at each level it searches only the dictionary of the
    // current theme. Levels without one are skipped.
    for (const Visual* v = this; v; v = v->GetVisualParent())
        if (N::Element* theme = hooks.GetCurrentThemeDictionary(v->GetValue(ResourcesName())))
            if (Property* found = hooks.FindResource(theme, key))
                return found;
    return nullptr;
}

N::Property* FrameworkElement::FindResourceByType(const N::Property* value) const
{
    if (!value)
        return nullptr;
    // The key is a text holding the name of the value's type, so a resource is found this way if
    // it is stored under that name.
    Ref<Property> key(new Property(PropertyType::GetName(value->GetType())));
    return FindResource(key.get());
}

N::Element* FrameworkElement::FindName(const UString& name) const
{
    Ref<Property> wanted(new Property(name));
    // The search includes the element itself and only reads, which is why the const can be cast
    // away.
    return FindNamedBelow(const_cast<FrameworkElement*>(this), wanted.get(), 0);
}

void FrameworkElement::SetDataContext(const N::Property* value)
{
    // A null pointer is stored as the shared Null value, so the element still gets a local data
    // context.
    SetValue(DataContextName(), value ? value : N::GetNull());
}

N::Property* FrameworkElement::SetBinding(const UString& name, N::Property* binding)
{
    auto create = GetControlHooks().CreateBindingExpression;
    if (!create || !binding)
        return nullptr;
    // The Ref takes over the one reference the hook hands out and drops it on return; the element
    // keeps the expression through SetValue.
    Ref<Property> expression(create(binding, this, name));
    if (!expression)
        return nullptr;
    SetValue(name, expression.get());
    // Returns what the element holds under the name after the assignment, not the expression
    // variable itself.
    return GetLocalValue(nullptr, name);
}

void FrameworkElement::SetTemplateBinding(const UString& source, const UString& target)
{
    // An empty target means that source and target property share the same name.
    if (auto attach = GetControlHooks().AttachTemplateBinding)
        attach(this, source, m_templatedParent, target.IsEmpty() ? source : target);
}

void FrameworkElement::BringIntoView(const HRect& rect)
{
    auto show = GetControlHooks().MakeVisible;
    const PropertyType* viewerType = TypeNamed("ScrollViewer");
    if (!show || !viewerType)
        return;
    // The nearest viewer above the element is asked; outside a viewer the call does nothing.
    if (Visual* viewer = FindAncestor(viewerType))
        show(viewer, this, rect);
}

void FrameworkElement::BringIntoViewAsync()
{
    // Queues the request instead of running it at once. The empty rectangle travels as the
    // argument and stands for the whole element.
    Dispatcher::Get()->BeginInvoke(7, this, &FrameworkElement::BringIntoViewQueued, HRect::GetEmpty());
}

void FrameworkElement::BringIntoViewQueued(const N::Property* argument)
{
    auto* rect = N::ValueCast<HRect>(argument);
    // An argument that is not a rectangle is treated like the empty one, so the whole element is
    // shown.
    BringIntoView(rect ? *rect : *HRect::GetEmpty());
}

void FrameworkElement::OnDecoChanged(const N::PropertyChangeRecord* change)
{
    // Both a missing value and the Null value clear the flag.
    const bool set = change && change->newValue && change->newValue->GetType() != N::GetNullType();
    SetFlag(this, kFlagAdorner, set);
}

SizeChangedEventArgs::SizeChangedEventArgs(const Size& newSize, const Size& previousSize)
    : RoutedEventArgs(&FrameworkElement::SizeChangedEvent, GetSizeChangedEventArgsType())
{
    // Both sizes are stored as new objects, so the arguments do not depend on the caller's
    // variables after the event is built.
    SetValue(NewSizeName(), Ref<Size>(new Size(newSize)).get());
    SetValue(PreviousSizeName(), Ref<Size>(new Size(previousSize)).get());
}

CoreWindow::CoreWindow() : Element(GetCoreWindowType()) { g_currentCoreWindow = this; }

CoreWindow::~CoreWindow()
{
    // Cleared only if this window is still the current one: destroying an older window must not
    // hide a newer one.
    if (g_currentCoreWindow == this)
        g_currentCoreWindow = nullptr;
}

void CoreWindow::SetClientSize(double width, double height)
{
    SetValue(ClientSizeName(), Ref<Size>(new Size(width, height)).get());
}

CoreWindow* CoreWindow::GetCurrent() { return g_currentCoreWindow; }

N::PropertyType* GetFrameworkElementType()
{
    // Created on first use and never freed, so other static initialisers may call this in any
    // order.
    static N::PropertyType* type = new FrameworkElementOwnTypeImpl;
    return type;
}

N::PropertyType* GetSizeChangedEventArgsType()
{
    static N::PropertyType* type = new SizeChangedEventArgsTypeImpl;
    return type;
}

N::PropertyType* GetCoreWindowType()
{
    static N::PropertyType* type = new CoreWindowTypeImpl;
    return type;
}

namespace {

// Property metadata runs style triggers on the explicit and the default style of an element.
bool InstallStyleHooks()
{
    // Lets the object model reach an element's two styles without knowing this class. Elements
    // that are not framework elements give null.
    N::FrameworkHooks& hooks = N::GetFrameworkHooks();
    hooks.GetStyle = [](const N::Element* element) -> Property* {
        auto* framework = N::ValueCast<FrameworkElement>(element);
        return framework ? framework->GetStyle() : nullptr;
    };
    hooks.GetDefaultStyle = [](const N::Element* element) -> Property* {
        auto* framework = N::ValueCast<FrameworkElement>(element);
        return framework ? framework->GetDefaultStyle() : nullptr;
    };
    // The result exists so that the call can stand in the initialiser below.
    return true;
}

// Creates the types and installs the hooks at start-up. The properties are not declared here but
// with the first element.
const bool s_registered = (GetFrameworkElementType(), InstallStyleHooks(), GetSizeChangedEventArgsType(), GetCoreWindowType(), true);

} // namespace
