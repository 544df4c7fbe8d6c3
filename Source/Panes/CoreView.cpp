#include "Panes/CoreView.h"

#include "ObjectModel/Threads/Dispatcher.h"
#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Bindings/BindingExpression.h"
#include "UI/Controls/Popups/Popup.h"
#include "UI/Visuals/Input/DragDrop.h"
#include "UI/Visuals/Input/FocusManager.h"
#include "UI/Visuals/Input/HostView.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/KeyboardNavigation.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Input/TextCompositionManager.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

QS_NAME(FlagsName, "Flags")
QS_NAME(IsFocusScopeName, "IsFocusScope")
QS_NAME(TabNavigationName, "KeyboardNavigation.TabNavigation")
QS_NAME(LayoutTransformName, "LayoutTransform")
QS_NAME(IsMouseOverName, "IsMouseOver")

// The pointer came to rest this long after the last pan: the gesture has ended.
constexpr int kGestureEndMs = 200;
// Points a wheel notch pans by.
constexpr double kWheelStep = 40;

constexpr uint32_t kLayoutFlags = UIElement::kFlagNew | UIElement::kFlagMeasureInvalid | UIElement::kFlagArrangeInvalid
    | UIElement::kFlagLayoutPending;
constexpr uint32_t kRepaintFlags = UIElement::kFlagNew | UIElement::kFlagMeasureInvalid | UIElement::kFlagRenderInvalid
    | UIElement::kFlagArrangeInvalid;

} // namespace

CoreView::CoreView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxWindow(parent, id, position, size, style), m_coreWindow(new CoreWindow), m_gestureTimer(this)
{
    HostView::SetBackgroundStyle(this, 1);
    const wxSize client = GetClientSize();
    m_coreWindow->SetClientSize(client.x, client.y);
    EnableTouchEvents(wxTOUCH_PAN_GESTURES | wxTOUCH_ZOOM_GESTURE);
    Bind(wxEVT_PAINT, &CoreView::OnPaint, this);
    Bind(wxEVT_SIZE, &CoreView::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CoreView::OnMouseDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CoreView::OnMouseDown, this);
    Bind(wxEVT_LEFT_UP, &CoreView::OnMouseUp, this);
    Bind(wxEVT_MOTION, &CoreView::OnMouseMove, this);
    Bind(wxEVT_RIGHT_DOWN, &CoreView::OnRightDown, this);
    Bind(wxEVT_LEAVE_WINDOW, &CoreView::OnLeave, this);
    Bind(wxEVT_MOUSEWHEEL, &CoreView::OnWheel, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CoreView::OnCaptureLost, this);
    Bind(wxEVT_GESTURE_PAN, &CoreView::OnPan, this);
    Bind(wxEVT_GESTURE_ZOOM, &CoreView::OnZoom, this);
    Bind(wxEVT_TIMER, &CoreView::OnGestureTimer, this, m_gestureTimer.GetId());
    Bind(wxEVT_KEY_DOWN, &CoreView::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &CoreView::OnKeyUp, this);
    Bind(wxEVT_CHAR, &CoreView::OnChar, this);
    m_topLevel = wxGetTopLevelParent(this);
    if (m_topLevel)
        m_topLevel->Bind(wxEVT_ACTIVATE, &CoreView::OnActivate, this);
}

CoreView::~CoreView()
{
    m_gestureTimer.Stop();
    if (m_topLevel)
        m_topLevel->Unbind(wxEVT_ACTIVATE, &CoreView::OnActivate, this);
    SetContent(nullptr);
    m_coreWindow->Release();
}

bool CoreView::Owns(const UIElement* element) const
{
    return element && m_root && (element == m_root || m_root->IsAncestorOf(element));
}

void CoreView::ClearInput()
{
    if (Owns(Keyboard::GetFocusedElement()))
        Keyboard::Focus(nullptr);
    if (Owns(Mouse::GetCaptured()) || Owns(Mouse::GetSubtreeRoot())) {
        Mouse::Forget(Mouse::GetCaptured());
        Mouse::Forget(Mouse::GetSubtreeRoot());
    }
    if (HasCapture())
        ReleaseMouse();
}

void CoreView::SetContent(FrameworkElement* root)
{
    if (root == m_root)
        return;
    if (m_root) {
        ClearInput();
        m_hover.Reset(); // the old tree keeps its flags
        ForgetPopups();
        if (PopupControlService* service = PopupControlService::Find(m_root); service && service->GetHostView() == this)
            service->SetHostView(nullptr);
        m_popups.Reset();
        m_root->RemoveListener(FlagsName(), this);
        m_root->Release();
        m_root = nullptr;
    }
    m_incremental = false;
    if (root) {
        root->AddRef();
        m_root = root;
        Visual::SetVisualParent(root, nullptr);
        root->SetValue(IsFocusScopeName(), N::GetTrue());
        root->SetValue(TabNavigationName(), KeyboardNavigationMode::Get(KeyboardNavigationMode::kCycle));
        // A window that never hears of activation (no window manager) counts as active.
        auto* frame = dynamic_cast<wxTopLevelWindow*>(m_topLevel);
        FocusManager::SetIsActiveScope(root, !frame || frame->IsActive() || !m_activationSeen);
        root->AddListener(FlagsName(), this);
        m_popups = N::Ref<N::Collection>::Share(PopupControlService::GetOpenPopups(root, this));
        ApplyZoom();
        UIElement::SetFlags(root, root->GetStateFlags() | UIElement::kFlagMeasureInvalid | UIElement::kFlagArrangeInvalid);
        DragDrop::RegisterDropTarget(root, this);
        // Bindings whose element name or relative source was not in the tree yet find it now.
        DataBindEngine::Run();
    } else if (GetDropTarget()) {
        DragDrop::RegisterDropTarget(nullptr, this); // the drop target no longer names the old root
    }
    ScheduleRepaint();
}

void CoreView::SetZoom(double zoom)
{
    if (!(zoom > 0) || zoom == m_zoom)
        return;
    m_zoom = zoom;
    ApplyZoom();
    m_incremental = false;
    ScheduleRepaint();
}

void CoreView::ApplyZoom()
{
    if (!m_root)
        return;
    if (m_zoom != 1)
        m_root->SetValue(LayoutTransformName(), N::Ref<ScaleTransform>(new ScaleTransform(m_zoom, m_zoom)).get());
    else if (m_root->GetLocalValue(nullptr, LayoutTransformName()))
        m_root->SetValue(LayoutTransformName(), N::GetNull());
}

void CoreView::OnPropertyChanged(N::Element*, const UString&, N::Property*) { ScheduleRepaint(); }

void CoreView::ScheduleRepaint()
{
    if (m_repaintPending)
        return;
    m_repaintPending = true;
    HostView::Invalidate(this, nullptr);
}

void CoreView::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    m_repaintPending = false;
    if (!m_root)
        return;
    std::unique_ptr<wxGraphicsContext> gc(HostView::CreatePaintContext(dc));
    if (!gc)
        return;
    N::Ref<FrameworkElement> root = N::Ref<FrameworkElement>::Share(m_root);
    const wxRect client(GetClientSize());
    if (root->GetStateFlags() & kLayoutFlags)
        FrameworkElement::UpdateLayout(root.get(), gc.get(), client, m_incremental);
    Dispatcher::Get()->ProcessHighPriority();
    const wxRect update = HostView::GetUpdateBox(this);
    FrameworkElement::RenderRoot(root.get(), gc.get(), update);
    PaintPopups(gc.get(), client, update);
    m_incremental = true;
    if (root->GetStateFlags() & kRepaintFlags)
        CallAfter([this] { ScheduleRepaint(); });
}

void CoreView::PaintPopups(wxGraphicsContext* gc, const wxRect& client, const wxRect& update)
{
    // Popups that left the list are no longer listened to.
    for (auto it = m_takenIn.begin(); it != m_takenIn.end();)
        if (!m_popups || !m_popups->Contains(it->get())) {
            (*it)->RemoveListener(FlagsName(), this);
            it = m_takenIn.erase(it);
        } else {
            ++it;
        }
    if (!m_popups || m_popups->IsEmpty())
        return;
    const N::Ref<N::Collection> list = m_popups;
    std::vector<N::Ref<Popup>> popups;
    for (size_t i = 0; i < list->GetCount(); ++i)
        if (auto* popup = dynamic_cast<Popup*>(list->Item(i)))
            popups.push_back(N::Ref<Popup>::Share(popup));
    const HRect view(0, 0, client.width, client.height);
    const HRect clip(update.x, update.y, update.width, update.height);
    for (const N::Ref<Popup>& popup : popups) {
        UIElement* child = popup->GetChild();
        if (!child)
            continue;
        bool takenIn = false;
        if (popup->IsNewToHost()) {
            if (N::Property* transform = m_root->GetValue(LayoutTransformName()))
                child->SetValue(LayoutTransformName(), transform);
            if (std::none_of(m_takenIn.begin(), m_takenIn.end(), [&](const N::Ref<Popup>& p) { return p.get() == popup.get(); })) {
                popup->AddListener(FlagsName(), this);
                m_takenIn.push_back(popup);
            }
            popup->SetTakenIn();
            takenIn = true;
        }
        if (takenIn || (child->GetStateFlags() & kLayoutFlags)) {
            const Size desired = child->MeasureCore(gc, Size(client.width, client.height), !takenIn);
            child->ArrangeCore(Popup::GetPlacementRect(popup.get(), view, desired));
        }
        child->Render(gc, clip);
        UIElement::SetFlags(popup.get(), UIElement::kFlagVisible);
    }
}

void CoreView::ForgetPopups()
{
    for (const N::Ref<Popup>& popup : m_takenIn)
        popup->RemoveListener(FlagsName(), this);
    m_takenIn.clear();
}

void CoreView::OnSize(wxSizeEvent& event)
{
    const wxSize size = GetClientSize();
    m_coreWindow->SetClientSize(size.x, size.y);
    m_incremental = false;
    if (m_root)
        UIElement::SetFlags(m_root, m_root->GetStateFlags() | UIElement::kFlagMeasureInvalid | UIElement::kFlagArrangeInvalid);
    ScheduleRepaint();
    event.Skip();
}

void CoreView::StoreModifiers(int wxModifiers) { Keyboard::SetModifiers(Keyboard::ModifiersFromWx(wxModifiers)); }

UIElement* CoreView::MouseTarget(double x, double y)
{
    UIElement* captured = Mouse::GetCaptured();
    if (captured && N::IsSameObject(Mouse::GetCaptureMode(), CaptureMode::Element()))
        return captured;
    UIElement* hit = captured ? UIElement::HitTestPoint(m_root, x, y) : HitTarget(x, y);
    if (captured && N::IsSameObject(Mouse::GetCaptureMode(), CaptureMode::SubTree()))
        return hit && (hit == captured || captured->IsAncestorOf(hit)) ? hit : captured;
    return hit;
}

UIElement* CoreView::HitTarget(double x, double y)
{
    if (m_popups)
        for (size_t i = m_popups->GetCount(); i-- > 0;) {
            auto* popup = dynamic_cast<Popup*>(m_popups->Item(i));
            UIElement* child = popup ? popup->GetChild() : nullptr;
            if (!child)
                continue;
            UIElement* hit = UIElement::HitTestPoint(child, x, y);
            if (hit != child)
                return hit;
        }
    return UIElement::HitTestPoint(m_root, x, y);
}

// Without content the window event goes on; otherwise the modifier word and the mouse position
// are stored before any routed event is raised.
bool CoreView::BeginMouseEvent(wxMouseEvent& event)
{
    if (!m_root) {
        event.Skip();
        return false;
    }
    StoreModifiers(event.GetModifiers());
    Mouse::SetPosition(event.GetX(), event.GetY());
    return true;
}

void CoreView::OnMouseDown(wxMouseEvent& event)
{
    if (!BeginMouseEvent(event))
        return;
    // Presses are counted here: close in time and place they count up. wx usually reports the
    // second press of a double click only as a double-click event; when the press came as well,
    // the double-click event carries the same time and is the same press.
    const long now = long(event.GetTimestamp());
    if (event.GetEventType() == wxEVT_LEFT_DCLICK && m_clickCount && now == m_lastClickTime
        && event.GetPosition() == m_lastClickPoint) {
        event.Skip();
        return;
    }
    const int slop = std::max(wxSystemSettings::GetMetric(wxSYS_DCLICK_X), 4);
    const int interval = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    const bool close = m_clickCount && now - m_lastClickTime <= (interval > 0 ? interval : 500)
        && std::abs(event.GetX() - m_lastClickPoint.x) <= slop && std::abs(event.GetY() - m_lastClickPoint.y) <= slop;
    m_clickCount = close ? std::min<uint32_t>(m_clickCount + 1, 3) : 1;
    m_lastClickTime = now, m_lastClickPoint = event.GetPosition();

    N::Ref<UIElement> target = N::Ref<UIElement>::Share(MouseTarget(event.GetX(), event.GetY()));
    if (!target) {
        event.Skip();
        return;
    }
    if (!HasFocus())
        SetFocus();
    Keyboard::FocusNearestFocusable(target.get());
    bool handled = target->RaiseEvent(new MouseEventArgs(&Mouse::PreviewMouseDownEvent, m_clickCount));
    handled = target->RaiseEvent(new MouseEventArgs(&Mouse::MouseDownEvent, m_clickCount)) || handled;
    if (Mouse::GetCaptured() && !HasCapture())
        CaptureMouse();
    if (!handled)
        event.Skip();
}

void CoreView::OnMouseUp(wxMouseEvent& event)
{
    if (!BeginMouseEvent(event))
        return;
    N::Ref<UIElement> target = N::Ref<UIElement>::Share(MouseTarget(event.GetX(), event.GetY()));
    const bool handled = target && target->RaiseEvent(new MouseEventArgs(&Mouse::MouseUpEvent, 1));
    if (!Mouse::GetCaptured() && HasCapture())
        ReleaseMouse();
    if (!handled)
        event.Skip();
}

void CoreView::OnMouseMove(wxMouseEvent& event)
{
    if (!BeginMouseEvent(event))
        return;
    N::Ref<UIElement> target = N::Ref<UIElement>::Share(MouseTarget(event.GetX(), event.GetY()));
    bool handled = false;
    int cursor = wxCURSOR_ARROW;
    if (target) {
        handled = target->RaiseEvent(new MouseEventArgs(&Mouse::MouseMoveEvent, 0));
        N::Ref<QueryCursorEventArgs> query(new QueryCursorEventArgs);
        query->AddRef();
        if (target->RaiseEvent(query.get()))
            cursor = query->GetCursor();
    }
    SetCursor(wxCursor(wxStockCursor(cursor)));
    // The flag follows the pointer also while an element holds the capture, so that a press
    // dragged off an element leaves it without the flag.
    SetHoverElement(Mouse::GetCaptured() ? UIElement::HitTestPoint(m_root, event.GetX(), event.GetY())
                                          : HitTarget(event.GetX(), event.GetY()));
    if (!handled)
        event.Skip();
}

void CoreView::OnLeave(wxMouseEvent& event)
{
    SetHoverElement(nullptr);
    event.Skip();
}

void CoreView::SetHoverElement(UIElement* element)
{
    if (element == m_hover.get())
        return;
    N::Ref<UIElement> old = std::move(m_hover);
    m_hover = N::Ref<UIElement>::Share(element);
    std::vector<Visual*> oldChain;
    for (Visual* v = old.get(); v; v = v->GetVisualParent())
        oldChain.push_back(v);
    Visual* common = nullptr;
    for (Visual* v = element; v && !common; v = v->GetVisualParent())
        if (std::find(oldChain.begin(), oldChain.end(), v) != oldChain.end())
            common = v;
    for (Visual* v : oldChain) {
        if (v == common)
            break;
        v->SetValue(IsMouseOverName(), N::GetNull());
    }
    for (Visual* v = element; v && v != common; v = v->GetVisualParent())
        v->SetValue(IsMouseOverName(), N::GetTrue());
}

void CoreView::OnRightDown(wxMouseEvent& event)
{
    if (!BeginMouseEvent(event))
        return;
    UIElement* target = MouseTarget(event.GetX(), event.GetY());
    if (!UIElement::RaiseContextRequested(target, Point(event.GetX(), event.GetY())))
        event.Skip();
}

// The system took the capture away: the press ends as a mouse-up at the element that held it.
void CoreView::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    N::Ref<UIElement> captured = N::Ref<UIElement>::Share(Mouse::GetCaptured());
    if (captured && Owns(captured.get()))
        captured->RaiseEvent(new MouseEventArgs(&Mouse::MouseUpEvent, 0));
    SetHoverElement(nullptr);
    if (Mouse::GetCaptured())
        Mouse::Capture(nullptr, CaptureMode::None());
}

// A smooth wheel is a trackpad here: its steps pan, and a pause ends the gesture.
void CoreView::OnWheel(wxMouseEvent& event)
{
    if (!BeginMouseEvent(event))
        return;
    const double notches = event.GetWheelDelta() ? double(event.GetWheelRotation()) / event.GetWheelDelta() : 0;
    const double step = -notches * kWheelStep;
    const bool horizontal = event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL || (event.ShiftDown() && !event.ControlDown());
    const Point delta(horizontal ? -step : 0, horizontal ? 0 : step);
    UIElement* target = MouseTarget(event.GetX(), event.GetY());
    const bool handled = UIElement::HandlePanGesture(target, delta);
    m_gestureTimer.StartOnce(kGestureEndMs);
    if (!handled)
        event.Skip();
}

void CoreView::OnPan(wxPanGestureEvent& event)
{
    if (!m_root)
        return;
    const wxPoint d = event.GetDelta();
    UIElement* target = MouseTarget(event.GetPosition().x, event.GetPosition().y);
    UIElement::HandlePanGesture(target, Point(-d.x, -d.y));
    if (event.IsGestureEnd()) {
        m_gestureTimer.Stop();
        UIElement::EndGesture();
    } else {
        m_gestureTimer.StartOnce(kGestureEndMs);
    }
}

void CoreView::OnZoom(wxZoomGestureEvent& event)
{
    if (!m_root)
        return;
    if (event.IsGestureStart())
        m_lastZoomFactor = 1;
    const double factor = event.GetZoomFactor();
    const double step = m_lastZoomFactor > 0 ? factor / m_lastZoomFactor : 1;
    m_lastZoomFactor = factor;
    UIElement* target = MouseTarget(event.GetPosition().x, event.GetPosition().y);
    UIElement::HandleZoomGesture(target, Point(event.GetPosition().x, event.GetPosition().y), step);
    if (event.IsGestureEnd())
        UIElement::EndGesture();
}

void CoreView::OnGestureTimer(wxTimerEvent&) { UIElement::EndGesture(); }

void CoreView::OnKeyDown(wxKeyEvent& event) { RouteKey(event, Keyboard::KeyDownEvent); }

void CoreView::OnKeyUp(wxKeyEvent& event) { RouteKey(event, Keyboard::KeyUpEvent); }

// Raises the key event from the root; the window event goes on when no element handled it.
void CoreView::RouteKey(wxKeyEvent& event, const RoutedEvent& routed)
{
    if (!m_root) {
        event.Skip();
        return;
    }
    StoreModifiers(event.GetModifiers());
    auto* args = new KeyEventArgs(&routed, uint32_t(event.GetKeyCode()));
    args->SetSource(m_root);
    N::Ref<FrameworkElement> root = N::Ref<FrameworkElement>::Share(m_root);
    if (!Keyboard::ProcessKeyEvent(args))
        event.Skip();
}

void CoreView::OnChar(wxKeyEvent& event)
{
    if (!m_root || !Keyboard::GetFocusedElement() || !Keyboard::TypesText(event)) {
        event.Skip();
        return;
    }
    StoreModifiers(event.GetModifiers());
    const wxString text(event.GetUnicodeKey());
    auto* args = new TextCompositionEventArgs(UString(text.utf8_str().data()));
    args->SetSource(m_root);
    N::Ref<FrameworkElement> root = N::Ref<FrameworkElement>::Share(m_root);
    if (!Keyboard::ProcessKeyEvent(args))
        event.Skip();
}

void CoreView::OnActivate(wxActivateEvent& event)
{
    m_activationSeen = true;
    if (m_root)
        FocusManager::SetIsActiveScope(m_root, event.GetActive());
    event.Skip();
}
