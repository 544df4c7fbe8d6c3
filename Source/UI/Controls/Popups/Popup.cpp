#include "UI/Controls/Popups/Popup.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Visuals/Input/Mouse.h"

#include <wx/window.h>

#include <algorithm>

using N::FrameworkPropertyMetadata;
using N::Property;
using N::Ref;

namespace {

QS_NAME(IsOpenName, "IsOpen")
QS_NAME(IsLightDismissEnabledName, "IsLightDismissEnabled")
QS_NAME(PlacementName, "Placement")
QS_NAME(PlacementTargetName, "PlacementTarget")
QS_NAME(HorizontalOffsetName, "HorizontalOffset")
QS_NAME(VerticalOffsetName, "VerticalOffset")
QS_NAME(ServiceName, "PopupControlService")

class PopupTypeImpl : public FrameworkElementTypeImpl {
public:
    PopupTypeImpl() : FrameworkElementTypeImpl(UString("Popup"), GetFrameworkElementType()) { }
    Property* CreateInstance() const override { return new Popup; }
};

class PopupControlServiceTypeImpl : public N::ElementTypeImpl {
public:
    PopupControlServiceTypeImpl() : ElementTypeImpl(UString("PopupControlService"), N::GetTypeType())
    {
        SetFlags(kTransient);
    }
    Property* CreateInstance() const override { return new PopupControlService; }
};

void DeclareProperties()
{
    N::PropertyType* type = GetPopupType();
    const Property child("Child");
    new N::PropertyDescriptor(type, "DefaultProperty", &child);
    new N::PropertyDescriptor(type, "IsLightDismissEnabled", N::GetTrue());
    new N::PropertyDescriptor(type, "IsOpen", N::GetFalse(),
        new FrameworkPropertyMetadata(0, static_cast<N::PropertyChangedCallback>(&Popup::OnIsOpenChanged)));
    new N::PropertyDescriptor(type, "Placement", PlacementMode::Get("Bottom"));
    new N::PropertyDescriptor(type, "Visibility", GetVisibilityType()->Find("Collapsed"));
    new N::PropertyDescriptor(type, "IsFocusScope", N::GetTrue());
}

bool RegisterClassHandlers()
{
    EventManager::RegisterClassHandler(
        GetPopupType(), &Mouse::LostMouseCaptureEvent, ToRoutedEventHandler(&Popup::OnClassLostMouseCapture));
    return true;
}

bool IsMode(const Property* value, const char* name) { return N::IsSameObject(value, PlacementMode::Get(name)); }

} // namespace

N::EnumTypeImpl* PlacementMode::GetType()
{
    static N::EnumTypeImpl* type = N::EnumTypeImpl::Create("PlacementMode",
        { { "Absolute", 0 }, { "Relative", 1 }, { "Bottom", 2 }, { "Center", 3 }, { "Right", 4 }, { "AbsolutePoint", 5 },
            { "RelativePoint", 6 }, { "Mouse", 7 }, { "MousePoint", 8 }, { "Left", 9 }, { "Top", 10 }, { "Custom", 11 } });
    return type;
}

const Property* PlacementMode::Get(const char* name) { return GetType()->Find(name); }

N::EnumTypeImpl* PopupAnimation::GetType()
{
    static N::EnumTypeImpl* type
        = N::EnumTypeImpl::Create("PopupAnimation", { { "None", 0 }, { "Fade", 1 }, { "Slide", 2 }, { "Scroll", 3 } });
    return type;
}

Popup::Popup(Property* child, const N::PropertyType* type) : FrameworkElement(type ? type : GetPopupType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
    SetFlags(this, (GetStateFlags() & ~kFlagVisible) | kFlagCollapsed);
    if (child)
        SetValue(N::Names::Child(), child);
}

Popup::~Popup()
{
    if (UIElement* child = GetChild(); child && child->GetVisualParent() == this)
        Visual::SetVisualParent(child, nullptr);
}

UIElement* Popup::GetChild() const { return dynamic_cast<UIElement*>(GetValue(N::Names::Child())); }

HRect Popup::GetPlacementRect(Popup* popup, const HRect& view, const Size& desired)
{
    UIElement* child = popup->GetChild();
    if (!popup->m_needsPlacement && child)
        return child->GetLayoutBounds();
    const double dw = desired.width, dh = desired.height;
    auto* target = dynamic_cast<Visual*>(popup->GetValue(PlacementTargetName()));
    const HRect t = target ? target->GetRootBounds() : HRect(0, 0, 0, 0);
    const double tRight = t.x + t.width, tBottom = t.y + t.height;
    const double vRight = view.x + view.width, vBottom = view.y + view.height;
    const Property* mode = popup->GetValue(PlacementName());
    double x = 0, y = 0;
    if (IsMode(mode, "Top")) {
        x = tRight - dw, y = t.y - dh;
        if (y < 0 && tBottom + dh < vBottom)
            y = tBottom;
    } else if (IsMode(mode, "Bottom")) {
        x = tRight - dw, y = tBottom;
        if (tBottom + dh > vBottom)
            y = t.y - dh;
    } else if (IsMode(mode, "Left")) {
        x = t.x - dw, y = t.y;
        if (x < 0 && tRight + dw < vRight)
            x = tRight;
    } else if (IsMode(mode, "Right")) {
        x = tRight, y = t.y;
        if (tRight + dw > vRight && !(t.x - dw < 0))
            x = t.x - dw;
    } else if (IsMode(mode, "Center")) {
        x = t.x + (t.width - dw) * 0.5, y = t.y + (t.height - dh) * 0.5;
    } else if (IsMode(mode, "Relative")) {
        x = t.x, y = t.y;
    } else if (IsMode(mode, "MousePoint")) {
        const Point mouse = Mouse::GetPosition();
        x = mouse.x, y = mouse.y;
        popup->m_needsPlacement = false;
    }
    x = std::max(0.0, x + Property::ToDouble(popup->GetValue(HorizontalOffsetName())));
    y = std::max(0.0, y + Property::ToDouble(popup->GetValue(VerticalOffsetName())));
    return HRect(x, y, dw, dh);
}

// Releasing the child's capture raises its lost-capture event, whose light dismiss would close
// the popup again inside this call: a close already running makes the inner one do nothing.
void Popup::Close()
{
    if (m_closing)
        return;
    Ref<Popup> keep = Ref<Popup>::Share(this);
    m_closing = true;
    UIElement* child = GetChild();
    if (child && Mouse::GetCaptured() == child)
        Mouse::Capture(nullptr, CaptureMode::None());
    SetValue(IsOpenName(), N::GetFalse());
    SetValue(PlacementTargetName(), N::GetNull());
    m_closing = false;
    Closed.Invoke(this, nullptr);
}

void Popup::OnIsOpenChanged(const N::PropertyChangeRecord* change)
{
    if (Property::ToBool(change ? change->newValue : nullptr)) {
        Open();
        return;
    }
    if (PopupControlService* service = m_service) {
        m_service = nullptr;
        service->RemovePopup(this);
    }
}

// The popup joins the service of the root above it; a popup outside any tree waits for the
// measure that its parent gives it once it is in one.
void Popup::Open()
{
    if (m_service)
        return;
    Visual* root = this;
    while (Visual* parent = root->GetVisualParent())
        root = parent;
    if (root == this)
        return;
    m_needsPlacement = true;
    m_newToHost = true;
    if (UIElement* child = GetChild()) {
        Visual::SetVisualParent(child, this);
        SetFlags(child, child->GetStateFlags() | kFlagMeasureInvalid | kFlagArrangeInvalid);
    }
    PopupControlService::ForRoot(root)->AddPopup(this);
}

void Popup::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    if (UIElement* child = GetChild())
        child->Render(gc, clip);
}

Size Popup::MeasureCore(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    const Size desired = FrameworkElement::MeasureCore(gc, available, incremental);
    if (!m_service && Property::ToBool(GetValue(IsOpenName())))
        Open();
    return desired;
}

Size Popup::MeasureOverride(wxGraphicsContext*, const Size&, bool) { return Size(0, 0); }

Size Popup::ArrangeOverride(const HRect&) { return Size(0, 0); }

void Popup::OnClassLostMouseCapture(N::Element*, RoutedEventArgs* args)
{
    UIElement* child = GetChild();
    if (!child || args->GetSource() != child)
        return;
    if (!Property::ToBool(GetValue(IsLightDismissEnabledName())))
        return;
    UIElement* holder = Mouse::GetCaptured();
    if (holder && dynamic_cast<Popup*>(holder->GetVisualParent()))
        return;
    Close();
}

N::PropertyType* GetPopupType()
{
    static N::PropertyType* type = new PopupTypeImpl;
    return type;
}

PopupControlService::PopupControlService() : Element(GetPopupControlServiceType()), m_popups(new N::Collection) { }

PopupControlService::~PopupControlService()
{
    for (size_t i = 0; i < m_popups->GetCount(); ++i)
        if (auto* popup = dynamic_cast<Popup*>(m_popups->Item(i)); popup && popup->GetService() == this)
            popup->SetService(nullptr);
    m_popups->Release();
}

PopupControlService* PopupControlService::Find(const N::Element* root)
{
    return root ? dynamic_cast<PopupControlService*>(root->GetLocalValue(nullptr, ServiceName())) : nullptr;
}

PopupControlService* PopupControlService::ForRoot(N::Element* root)
{
    if (PopupControlService* service = Find(root))
        return service;
    Ref<PopupControlService> service(new PopupControlService);
    root->SetValue(ServiceName(), service.get());
    return service.get();
}

N::Collection* PopupControlService::GetOpenPopups(N::Element* root, wxWindow* hostView)
{
    if (!root)
        return nullptr;
    PopupControlService* service = ForRoot(root);
    if (hostView)
        service->SetHostView(hostView);
    return service->GetList();
}

void PopupControlService::AddPopup(Popup* popup)
{
    if (!popup || m_popups->Contains(popup))
        return;
    m_popups->Add(popup);
    popup->SetService(this);
    if (m_hostView)
        m_hostView->Refresh(false);
}

void PopupControlService::RemovePopup(Popup* popup)
{
    if (!popup || !m_popups->Contains(popup))
        return;
    Ref<Popup> keep = Ref<Popup>::Share(popup);
    m_popups->Remove(popup);
    if (popup->GetService() == this)
        popup->SetService(nullptr);
    if (m_hostView)
        m_hostView->Refresh(false);
}

N::PropertyType* GetPopupControlServiceType()
{
    static N::PropertyType* type = new PopupControlServiceTypeImpl;
    return type;
}

namespace {
const bool s_registered
    = (GetPopupType(), GetPopupControlServiceType(), PlacementMode::GetType(), PopupAnimation::GetType(), RegisterClassHandlers());
}
