/*
 * Runs a control through one element tree copied from its template: measuring calls ApplyTemplate,
 * which instantiates the template and hands the result to SetTemplateRoot, while arranging,
 * rendering and visual child lookup use the stored root. SetTemplateRoot settles ownership, the
 * visual parent link and the first visual state together, so a new root has to go through it. The
 * state callbacks recompute the state from current property values and keep no history of changes.
 * Type objects are built during static initialisation, while property descriptors wait for the
 * first constructed control.
 */
#include "UI/Controls/Templates/Control.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/States/VisualStateManager.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/ControlTemplate.h"

#include <utility>

using N::FrameworkPropertyMetadata;
using N::Property;
using N::PropertyDescriptor;

namespace {

QS_NAME(IsEnabledName, "IsEnabled")
QS_NAME(IsFocusedName, "IsFocused")
QS_NAME(IsMouseOverName, "IsMouseOver")
QS_NAME(IsKeyboardFocusedName, "IsKeyboardFocused")
QS_NAME(TemplateName, "Template")
QS_NAME(DataContextName, "DataContext")
QS_NAME(OpacityName, "Opacity")
QS_NAME(VisibilityName, "Visibility")
QS_NAME(HeaderContentPresenterName, "HeaderContentPresenter")
QS_NAME(DisabledState, "Disabled")
QS_NAME(FocusedState, "Focused")
QS_NAME(PointerOverState, "PointerOver")
QS_NAME(NormalState, "Normal")

// Control types that markup may name and that have no behaviour of their own, in the order
// they are registered.
const char* const kCatalogue[] = {
    "AutoSuggestBox", "CalendarDatePicker", "CalendarDayPicker", "CalendarPanel", "CalendarView",
    "CalendarViewDayItem", "ContentDialog", "DatePicker", "DatePickerFlyoutPresenter", "FlipView", "FlipViewItem",
    "GridViewItem", "GroupItem", "Hub", "HubSection", "ListPickerFlyoutPresenter", "LoopingSelector",
    "LoopingSelectorItem", "MediaPlayerElement", "MediaPlayerPresenter", "MediaTransportControls",
    "PickerFlyoutPresenter", "Pivot", "PivotItem", "PivotHeaderItem", "PivotHeaderPanel", "PivotPanel",
    "ProgressRing", "SemanticZoom", "SettingsFlyout", "TimePicker", "TimePickerFlyoutPresenter", "ToolTip",
};

// Narrows a pointer to a Control member to the callback type the metadata takes, so the callback
// may only run on objects that are Controls. A pointer to a virtual method still dispatches
// virtually, so a derived control's override of OnStatePropertyChanged is what gets called.
N::PropertyChangedCallback Callback(void (Control::*member)(const N::PropertyChangeRecord*))
{
    return static_cast<N::PropertyChangedCallback>(member);
}

void DeclareProperties()
{
    N::PropertyType* type = GetControlType();
    new PropertyDescriptor(type, "Focusable", N::GetTrue());
    new PropertyDescriptor(type, "IsEnabled", N::GetTrue(),
        new FrameworkPropertyMetadata(0, Callback(&Control::OnStatePropertyChanged)));
    new PropertyDescriptor(type, "IsMouseOver", N::GetFalse(),
        new FrameworkPropertyMetadata(0, Callback(&Control::OnStatePropertyChanged)));
    new PropertyDescriptor(type, "IsFocused", N::GetFalse(),
        new FrameworkPropertyMetadata(0, Callback(&Control::OnIsFocusedChanged)));
    new PropertyDescriptor(type, "IsTabStop", N::GetTrue());
    new PropertyDescriptor(type, "RequestedTheme", GetElementThemeType()->Find("Default"),
        new FrameworkPropertyMetadata(
            FrameworkPropertyMetadata::kAffectsArrange, Callback(&Control::OnRequestedThemeChanged)));
    new PropertyDescriptor(type, "TabIndex", nullptr);
    new PropertyDescriptor(type, "Template", static_cast<const N::PropertyType*>(GetControlTemplateType()));
    new PropertyDescriptor(type, "UseSystemFocusVisuals", N::GetTrue());
    new PropertyDescriptor(type, "Control.IsTemplateFocusTarget", N::GetFalse());
}

} // namespace

Control::Control(const N::PropertyType* type)
    : FrameworkElement(type ? type : GetControlType())
{
    // The function-local static makes DeclareProperties run once, when the first Control of
    // whatever type is constructed; a second run would create a second set of descriptors for the
    // same type.
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

Control::~Control()
{
    // The member is cleared before the release, so code reached while the tree is torn down finds
    // no root. The parent link is removed only if it still points here, since the root may have
    // been given another visual parent.
    if (N::Element* root = std::exchange(m_templateRoot, nullptr)) {
        if (auto* visual = dynamic_cast<Visual*>(root); visual && visual->GetVisualParent() == this)
            Visual::SetVisualParent(visual, nullptr);
        root->Release();
    }
}

N::Element* Control::ApplyTemplate()
{
    if (m_templateRoot)
        return m_templateRoot;
    Property* value = GetValue(TemplateName());
    if (!value || !N::PropertyType::IsKindOf(value->GetType(), GetControlTemplateType()))
        return nullptr;
    auto* owner = dynamic_cast<ControlTemplate*>(value);
    if (!owner)
        return nullptr;
    // The template stays alive while it is copied, even if a style or trigger replaces it.
    N::Ref<ControlTemplate> hold = N::Ref<ControlTemplate>::Share(owner);
    // With triggers, Instantiate has already installed this root and the call returns at once;
    // without them the install happens here. A null result leaves the member null, so the next
    // measure tries again.
    SetTemplateRoot(hold->Instantiate(this));
    // Data triggers are evaluated once, when the template's copy is made; an unset data context
    // reads as its declared type object.
    if (m_templateRoot)
        if (N::Ref<Style> style = N::Ref<Style>::Share(dynamic_cast<Style*>(GetStyle()))) {
            Property* context = GetValue(DataContextName());
            if (context && context->GetType() != N::GetTypeType())
                style->ApplyDataTriggers(this, context);
        }
    return m_templateRoot;
}

void Control::SetTemplateRoot(N::Element* root)
{
    if (root == m_templateRoot)
        return;
    N::Element* old = std::exchange(m_templateRoot, root);
    if (old) {
        if (auto* visual = dynamic_cast<Visual*>(old); visual && visual->GetVisualParent() == this)
            Visual::SetVisualParent(visual, nullptr);
        old->Release();
        // The new tree has never been measured.
        SetFlag(this, kFlagMeasureInvalid, true);
    }
    if (!root)
        return;
    if (auto* visual = dynamic_cast<Visual*>(root))
        Visual::SetVisualParent(visual, this);
    // Comes last because entering a state or looking up a named part needs the root stored and
    // linked.
    OnApplyTemplate();
}

UIElement* Control::GetSingleVisualChild() const
{
    auto* root = dynamic_cast<UIElement*>(m_templateRoot);
    return root && root->GetVisualParent() == this ? root : nullptr;
}

Size Control::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    if (auto* root = dynamic_cast<UIElement*>(ApplyTemplate()))
        return root->MeasureCore(gc, available, incremental);
    return Size(7, 7);
}

Size Control::ArrangeOverride(const HRect& rect)
{
    // Uses the stored root and never instantiates, so a control without a root has nothing to
    // place. The whole rectangle is reported as used: 100 by 40 gives Size(100, 40) whatever the
    // root did with it.
    if (auto* root = dynamic_cast<UIElement*>(m_templateRoot))
        root->ArrangeCore(rect);
    return Size(rect.width, rect.height);
}

void Control::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    // Only an opacity of exactly 0 skips drawing; 0.01 still goes on to the root.
    if (Property* opacity = GetValue(OpacityName()); opacity && Property::ToDouble(opacity) == 0.0)
        return;
    if (auto* root = dynamic_cast<UIElement*>(m_templateRoot))
        root->Render(gc, clip);
    else if (!m_templateRoot)
        FrameworkElement::OnRender(gc, clip);
}

bool Control::ChangeVisualState(bool useTransitions)
{
    // The tests run in order of precedence. Enabled, focused and under the pointer gives
    // "Focused"; the same control disabled gives "Disabled", because focus is then not looked at.
    const UString* state = &NormalState();
    if (!Property::ToBool(GetValue(IsEnabledName())))
        state = &DisabledState();
    else if (Property::ToBool(GetValue(IsFocusedName())))
        state = &FocusedState();
    else if (Property::ToBool(GetValue(IsMouseOverName())))
        state = &PointerOverState();
    return VisualStateManager::GoToState(this, *state, useTransitions);
}

void Control::OnApplyTemplate() { ChangeVisualState(false); }

void Control::OnStatePropertyChanged(const N::PropertyChangeRecord* change) { UpdateVisualState(change); }

void Control::UpdateVisualState(const N::PropertyChangeRecord*)
{
    // A change before the root exists needs no record: OnApplyTemplate computes the state from the
    // values current at install time.
    if (m_templateRoot)
        ChangeVisualState(true);
}

void Control::OnIsFocusedChanged(const N::PropertyChangeRecord* change)
{
    UpdateVisualState(change);
    N::Element* outer = GetTemplatedParent();
    if (!GetVisualParent() || !outer)
        return;
    // A missing change record counts as not focused, and losing focus writes the null value, not
    // false.
    const bool focused = change && change->newValue == N::GetTrue();
    outer->SetValue(IsKeyboardFocusedName(), focused ? N::GetTrue() : N::GetNull());
}

void Control::OnRequestedThemeChanged(const N::PropertyChangeRecord*)
{
    if (m_templateRoot)
        MarkTemplateForMeasure(m_templateRoot);
}

void Control::MarkTemplateForMeasure(N::Element* element)
{
    if (!element)
        return;
    // Descends before setting the flag, which gives the deepest-first order. A value that is not a
    // UIElement, null included, is passed over together with whatever is below it.
    auto visit = [](Property* value) {
        auto* ui = dynamic_cast<UIElement*>(value);
        if (!ui)
            return;
        MarkTemplateForMeasure(ui);
        UIElement::SetFlag(ui, kFlagMeasureInvalid, true);
    };
    // A local "Children" collection, even an empty one, rules out "Child".
    if (auto* children = dynamic_cast<N::Collection*>(element->GetLocalValue(nullptr, N::Names::Children()))) {
        for (size_t i = children->GetCount(); i-- > 0;)
            visit(children->Item(i));
    } else {
        visit(element->GetValue(N::Names::Child()));
    }
}

N::Element* Control::GetTemplateChild(const UString& name) const
{
    if (!m_templateRoot)
        return nullptr;
    const Property wanted(name);
    return m_templateRoot->FindElement(N::Names::xName(), &wanted, true);
}

void Control::SetHeaderVisibility(bool visible)
{
    if (N::Element* header = GetTemplateChild(HeaderContentPresenterName()))
        header->SetValue(VisibilityName(), GetVisibilityType()->Find(visible ? "Visible" : "Collapsed"));
}

void Control::RecordStateRequest(const UString& state, bool useTransitions)
{
    m_requestedState = state;
    m_requestedTransitions = useTransitions;
}

N::PropertyType* GetControlType()
{
    // Built on the first call, so a type in another source file can name it as its base during
    // static initialisation without depending on the order in which files are initialised.
    static N::PropertyType* type = new ControlTypeImpl(UString("Control"), GetFrameworkElementType());
    return type;
}

namespace {

bool RegisterTypes()
{
    N::PropertyType* control = GetControlType();
    for (const char* name : kCatalogue)
        new ControlTypeImpl(UString(name), control);
    return true;
}

const bool s_registered = RegisterTypes();

} // namespace
