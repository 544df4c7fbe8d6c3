/*
 * Hosts a tree of UI elements in one wx window: wx events come in, are translated, and are raised
 * as routed events at the element that a hit test or the keyboard focus picks. In the other
 * direction, a change of the content's flags reaches OnContentChanged, which asks for a repaint,
 * and OnPaint then lays out and draws the content and its popups. Mouse capture, keyboard focus
 * and modifiers are kept in static state outside the pane, so position and modifiers are stored
 * before an event is raised, and ownership is checked before that state is cleared. Handlers can
 * replace the content, hence the local references to the root.
 */
#include "Panes/CoreView.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/ResourceFile.h"
#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/CoreController.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Platform/DesktopServices.h"
#include "UI/Controls/Bindings/Binding.h"
#include "UI/Controls/Bindings/BindingExpression.h"
#include "UI/Controls/Markup/BamlReader.h"
#include "UI/Controls/Markup/XamlParser.h"
#include "UI/Controls/Popups/Popup.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Document/TextPointer.h"
#include "UI/Text/Layout/TextMetrics.h"
#include "UI/Visuals/Input/Command.h"
#include "UI/Visuals/Input/DragDrop.h"
#include "UI/Visuals/Input/FocusManager.h"
#include "UI/Visuals/Input/HostView.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/KeyboardNavigation.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Input/TextCompositionManager.h"
#include "UI/Visuals/Tree/FrameworkElement.h"
#include "UI/Visuals/Tree/Transform.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/stream.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

QS_NAME(FlagsName, "Flags")
QS_NAME(ContentName, "Content")
QS_NAME(ResourcesName, "Resources")
QS_NAME(IsFocusScopeName, "IsFocusScope")
QS_NAME(TabNavigationName, "KeyboardNavigation.TabNavigation")
QS_NAME(LayoutTransformName, "LayoutTransform")
QS_NAME(IsMouseOverName, "IsMouseOver")
QS_NAME(AllowFocusOnInteractionName, "AllowFocusOnInteraction")
QS_NAME(NavigateUriName, "NavigateUri")

// The pointer came to rest this long after the last wheel or pan step: the gesture has ended.
constexpr int kGestureEndMs = 200;
// A press this soon after a double click is the third press.
constexpr uint32_t kTripleClickMs = 400;
// Wheel rotation units of one notch.
constexpr int kWheelNotch = 120;

// The two sets differ on purpose. A render-only change is in the second set alone, so it repaints
// without a new layout; a pending layout is in the first alone, so by itself it asks for no
// repaint.
constexpr uint32_t kLayoutFlags = UIElement::kFlagNew | UIElement::kFlagMeasureInvalid | UIElement::kFlagArrangeInvalid
    | UIElement::kFlagLayoutPending;
constexpr uint32_t kRepaintFlags = UIElement::kFlagNew | UIElement::kFlagMeasureInvalid | UIElement::kFlagRenderInvalid
    | UIElement::kFlagArrangeInvalid;

// The wx key codes the character handler leaves to others.
constexpr int kKeyUp = 315;
constexpr int kKeyDown = 317;
constexpr int kKeypadEnter = 370;
constexpr int kReturn = 13;
constexpr int kEscape = 27;
// Character codes below this that are not printable are swallowed.
constexpr int kControlCharacterLimit = 130;

// The modifier word's Meta bit (mouse presses carry it; key events store Alt, Ctrl and Shift).
constexpr uint32_t kMeta = 8;

} // namespace

wxBEGIN_EVENT_TABLE(CoreView, PaneView)
    EVT_PAINT(CoreView::OnPaint)
    EVT_ERASE_BACKGROUND(CoreView::OnEraseBackground)
    EVT_SIZE(CoreView::OnSize)
    EVT_MOVE(CoreView::OnMove)
    EVT_SET_FOCUS(CoreView::OnFocus)
    EVT_KILL_FOCUS(CoreView::OnFocus)
    EVT_SYS_COLOUR_CHANGED(CoreView::OnSysColourChanged)
    EVT_LEFT_DOWN(CoreView::OnLeftDown)
    EVT_LEFT_UP(CoreView::OnLeftUp)
    EVT_LEFT_DCLICK(CoreView::OnLeftDClick)
    EVT_MOUSE_CAPTURE_LOST(CoreView::OnCaptureLost)
    EVT_RIGHT_DOWN(CoreView::OnRightDown)
    EVT_CONTEXT_MENU(CoreView::OnContextMenu)
    EVT_MOTION(CoreView::OnMotion)
    EVT_LEAVE_WINDOW(CoreView::OnLeave)
    EVT_MOUSEWHEEL(CoreView::OnMouseWheel)
    EVT_KEY_DOWN(CoreView::OnKeyDown)
    EVT_KEY_UP(CoreView::OnKeyUp)
    EVT_CHAR(CoreView::OnChar)
    EVT_SET_CURSOR(CoreView::OnSetCursor)
    EVT_TIMER(CoreView::kGestureTimerId, CoreView::OnGestureTimer)
    EVT_GESTURE_PAN(wxID_ANY, CoreView::OnPan)
    EVT_GESTURE_ZOOM(wxID_ANY, CoreView::OnZoom)
    EVT_MENU(wxID_CUT, CoreView::OnCut)
    EVT_MENU(wxID_COPY, CoreView::OnCopy)
    EVT_MENU(wxID_PASTE, CoreView::OnPaste)
    EVT_MENU(wxID_DELETE, CoreView::OnDelete)
    EVT_MENU(wxID_UNDO, CoreView::OnUndo)
    EVT_MENU(wxID_REDO, CoreView::OnRedo)
    EVT_UPDATE_UI(wxID_CUT, CoreView::OnUpdateCut)
    EVT_UPDATE_UI(wxID_COPY, CoreView::OnUpdateCopy)
    EVT_UPDATE_UI(wxID_PASTE, CoreView::OnUpdatePaste)
    EVT_UPDATE_UI(wxID_DELETE, CoreView::OnUpdateDelete)
    EVT_UPDATE_UI(wxID_UNDO, CoreView::OnUpdateUndo)
    EVT_UPDATE_UI(wxID_REDO, CoreView::OnUpdateRedo)
wxEND_EVENT_TABLE()

CoreView::CoreView(wxWindow* parent, const wxSize& size, const UString& markupName)
    : PaneView(parent, wxID_ANY, wxPoint(-10000, -10000), size, wxBORDER_NONE | wxCLIP_CHILDREN | wxWANTS_CHARS),
      m_auxiliaryTimer(this, kAuxiliaryTimerId), m_gestureTimer(this, kGestureTimerId)
{
    // With an empty name, or markup that yields no content, m_root stays null and the pane paints
    // plain black until SetContent gives it something.
    Init();
    if (!markupName.IsEmpty())
        if (N::Ref<FrameworkElement> content = LoadMarkup(markupName))
            SetContent(content.get());
}

CoreView::CoreView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : PaneView(parent, id, position, size, style), m_auxiliaryTimer(this, kAuxiliaryTimerId),
      m_gestureTimer(this, kGestureTimerId)
{
    Init();
}

void CoreView::Init()
{
    m_coreWindow = new CoreWindow;
    HostView::SetBackgroundStyle(this, 1);
    const wxSize client = GetClientSize();
    m_coreWindow->SetClientSize(client.x, client.y);
    // wx sends the pan and zoom gesture events of the event table only to windows that have asked
    // for them.
    EnableTouchEvents(wxTOUCH_PAN_GESTURES | wxTOUCH_ZOOM_GESTURE);
}

CoreView::~CoreView()
{
    // The content goes first, while the pane is still whole: this takes the pane off the
    // listeners, the popup service, the drop target and the mouse capture, all of which would
    // otherwise keep a pointer to a dead window.
    SetContent(nullptr);
    delete m_paintContext;
    m_paintContext = nullptr;
    m_coreWindow->Release();
    m_coreWindow = nullptr;
    m_textPointer.Reset();
    // The measuring context is shared and may have moved to another pane since; it is dropped only
    // if it still names this window.
    if (TextMetrics::GetMeasureWindow() == this)
        TextMetrics::SetMeasureContext(nullptr, nullptr);
    m_gestureTimer.Stop();
    m_auxiliaryTimer.Stop();
}

// Returns the element in the markup root's "Content", not the root itself. A stream that does not
// open, an unknown first byte, a failed parse or content of another type gives an empty reference.
N::Ref<FrameworkElement> CoreView::LoadMarkup(const UString& name)
{
    std::unique_ptr<wxInputStream> stream(ResourceFile(wxString::FromUTF8(name.c_str())).Open());
    if (!stream || !stream->IsOk())
        return {};
    // Peek leaves the byte in the stream, so the reader chosen by it still starts at the
    // beginning: '<' means XAML text, '1' the binary form.
    const int first = stream->Peek();
    if (!stream->IsOk())
        return {};
    N::Ref<N::Element> tree;
    if (first == '<') {
        XamlParser parser;
        if (parser.ParseStream(*stream))
            tree = N::Ref<N::Element>::Share(parser.GetRoot());
    } else if (first == '1') {
        BamlReader reader(stream.get());
        tree = N::Ref<N::Element>::Share(reader.GetRoot());
    }
    if (!tree)
        return {};
    auto content = N::Ref<FrameworkElement>::Share(dynamic_cast<FrameworkElement*>(tree->GetValue(ContentName())));
    if (!content)
        return {};
    // The markup root is let go on return, so its resources are set on the content, where they
    // stay reachable. A null value is not passed on, as it would overwrite resources the content
    // has of its own.
    N::Property* resources = tree->GetValue(ResourcesName());
    if (resources && !N::IsSameObject(resources, N::GetNull()))
        content->SetValue(ResourcesName(), resources);
    return content;
}

// Text measures on the measuring context made for this pane; one made while the pane already
// was the measuring window stays, with what it has measured.
void CoreView::BecomeMeasuringWindow()
{
    if (TextMetrics::GetMeasureWindow() != this)
        TextMetrics::SetMeasureContext(this, nullptr);
}

// The focused and the captured element are static state and may lie in another pane's tree; this
// tells them apart. The root counts as owned; null, or any element while there is no content, does
// not.
bool CoreView::Owns(const UIElement* element) const
{
    return element && m_root && (element == m_root || m_root->IsAncestorOf(element));
}

UIElement* CoreView::FocusedElementInside() const
{
    UIElement* focused = Keyboard::GetFocusedElement();
    return Owns(focused) ? focused : nullptr;
}

// Two captures exist side by side: the element's, kept by Mouse, and the window's, kept by wx. The
// first is dropped only if it lies in this tree. wx allows ReleaseMouse only to the window that
// holds the capture, hence the test.
void CoreView::ClearInput()
{
    if (Owns(Mouse::GetCaptured()) || Owns(Mouse::GetSubtreeRoot()))
        Mouse::Capture(nullptr, CaptureMode::None());
    if (HasCapture())
        ReleaseMouse();
}

void CoreView::SetContent(FrameworkElement* content)
{
    // Setting the same content again is a no-op, so focus, hover and popups survive it.
    if (content == m_root)
        return;
    if (m_root) {
        // The clean-up down to ClearInput runs while m_root still names the old tree, because Owns
        // and FocusedElementInside compare with it. With m_root already null they would find
        // nothing, and focus and capture would stay on elements that are gone.
        if (FocusedElementInside())
            Keyboard::Focus(nullptr);
        m_savedFocus.Reset();
        ForgetPopups();
        if (PopupControlService* service = PopupControlService::Find(m_root); service && service->GetHostView() == this)
            service->SetHostView(nullptr);
        m_popups.Reset();
        m_hover.Reset(); // the old tree keeps its flags
        m_mouseTarget.Reset();
        m_textPointer.Reset();
        ClearInput();
        // The listener is removed before Release, which may destroy the element.
        m_root->RemoveListener(FlagsName(), this);
        m_root->Release();
        m_root = nullptr;
    }
    m_layoutValid = false;
    if (content) {
        // m_root is a raw pointer that holds one reference, given back by the Release above. The
        // reference is taken before anything else, so that the steps below cannot lose the
        // content.
        content->AddRef();
        m_root = content;
        CoreController::CreateForRoot(content);
        Visual::SetVisualParent(content, nullptr);
        content->SetValue(TabNavigationName(), KeyboardNavigationMode::Get(KeyboardNavigationMode::kCycle));
        content->AddListener(FlagsName(), this);
        // The zoom belongs to the pane, not to the content, so new content takes over the current
        // one.
        ApplyZoom();
        // Content laid out before may come with clean flags. With both bits set, the next
        // RenderContent runs the layout for this pane's size.
        UIElement::SetFlags(content, content->GetStateFlags() | UIElement::kFlagMeasureInvalid | UIElement::kFlagArrangeInvalid);
        ScheduleRepaint();
        m_layoutValid = true;
        // Bindings whose element name or relative source was not in the tree yet find it now.
        DataBindEngine::Run();
        DragDrop::RegisterDropTarget(content, this);
        content->SetValue(IsFocusScopeName(), N::GetTrue());
        // Until the first focus event has come, new content counts as the active scope even
        // without the wx focus; after that the scope follows HasFocus.
        FocusManager::SetIsActiveScope(content, HasFocus() || !m_focusSeen);
        if (HasFocus())
            content->MoveFocus(FocusNavigationDirection::kFirst);
        // The collection is held rather than copied, so popups that open later are found in it by
        // PaintPopups and HitTarget.
        m_popups = N::Ref<N::Collection>::Share(PopupControlService::GetOpenPopups(content, this));
    } else {
        if (GetDropTarget())
            DragDrop::RegisterDropTarget(nullptr, this); // the drop target no longer names the old content
        m_layoutValid = true;
        ScheduleRepaint();
    }
}

void CoreView::SetZoom(double zoom)
{
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(zoom > 0) || zoom == m_zoom)
        return;
    m_zoom = zoom;
    ApplyZoom();
    m_layoutValid = false;
    ScheduleRepaint();
}

void CoreView::ApplyZoom()
{
    if (!m_root)
        return;
    // A zoom of 1 needs no transform, so one set earlier is cleared. The test for a local value
    // spares a content without one a needless property change.
    if (m_zoom != 1)
        m_root->SetValue(LayoutTransformName(), N::Ref<ScaleTransform>(new ScaleTransform(m_zoom, m_zoom)).get());
    else if (m_root->GetLocalValue(nullptr, LayoutTransformName()))
        m_root->SetValue(LayoutTransformName(), N::GetNull());
}

void CoreView::OnPropertyChanged(N::Element* element, const UString&, N::Property*) { OnContentChanged(element); }

void CoreView::OnContentChanged(N::Element* element)
{
    auto* changed = dynamic_cast<UIElement*>(element);
    if (!changed)
        return;
    // Notices come from the content and from the popups PaintPopups has begun to listen to; those
    // of other elements are ignored.
    const bool listened = changed == m_root
        || std::any_of(m_takenIn.begin(), m_takenIn.end(), [&](const N::Ref<Popup>& popup) { return popup.get() == changed; });
    // The flags are read back from the element, so a notice that they were cleared, as happens at
    // the end of a paint, asks for no new one.
    if (listened && (changed->GetStateFlags() & kRepaintFlags))
        ScheduleRepaint();
}

void CoreView::ScheduleRepaint()
{
    // Any number of changes before the next paint invalidate the window once. OnPaint clears the
    // flag before it draws, so a change made during the drawing can ask again.
    if (m_repaintPending)
        return;
    m_repaintPending = true;
    HostView::Invalidate(this, nullptr);
}

void CoreView::OnPaint(wxPaintEvent&)
{
    // Made even if nothing gets drawn: wx wants a paint DC in each paint handler, and on some
    // platforms the window would otherwise be sent paint events without end.
    wxPaintDC dc(this);
    m_repaintPending = false;
    const wxRect update = HostView::GetUpdateBox(this);
    if (update.width <= 0 || update.height <= 0)
        return;
    if (!m_root) {
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        return;
    }
    delete m_paintContext;
    m_paintContext = HostView::CreatePaintContext(dc);
    if (!m_paintContext)
        return;
    // Chosen anew at each paint, so a theme change needs no more than a repaint to show here.
    const wxColour background = IsDarkTheme() ? wxColour(32, 32, 32) : *wxWHITE;
    m_paintContext->SetPen(*wxTRANSPARENT_PEN);
    m_paintContext->SetBrush(wxBrush(background));
    m_paintContext->DrawRectangle(update.x, update.y, update.width, update.height);
    m_paintContext->Clip(update.x, update.y, update.width, update.height);
    RenderContent(m_paintContext, wxRect(GetClientSize()), update);
    m_paintContext->ResetClip();
    // The context was made from dc, a local, so it has to go before dc does at the end of the
    // method.
    delete m_paintContext;
    m_paintContext = nullptr;
}

// Left empty without Skip: OnPaint fills the background itself, and an erase by the system before
// it would flicker.
void CoreView::OnEraseBackground(wxEraseEvent&) { }

void CoreView::RenderContent(wxGraphicsContext* gc, const wxRect& client, const wxRect& update)
{
    BecomeMeasuringWindow();
    if (!m_root || !gc)
        return;
    // Layout, the dispatcher's work and rendering can run code that replaces the content. The
    // reference keeps this tree alive to the end of the paint.
    N::Ref<FrameworkElement> root = N::Ref<FrameworkElement>::Share(m_root);
    if (root->GetStateFlags() & kLayoutFlags)
        FrameworkElement::UpdateLayout(root.get(), gc, client, m_layoutValid);
    // Runs between layout and drawing, so that what the queued work changes is already in this
    // picture.
    Dispatcher::Get()->ProcessHighPriority();
    FrameworkElement::RenderRoot(root.get(), gc, update);
    PaintPopups(gc, client, update);
    m_layoutValid = true;
    // Flags still set after drawing mean that something changed on the way. The request waits
    // until the paint event is over, as an invalidation made during a paint can be lost with it.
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
    // Measuring and rendering can open or close popups. The loop therefore walks its own list of
    // references, which neither shifts nor lets a popup die while it is drawn.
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
            // A popup's child is laid out on its own and not below the root, so it does not
            // inherit the zoom and gets the root's transform set directly.
            if (N::Property* transform = m_root->GetValue(LayoutTransformName()))
                child->SetValue(LayoutTransformName(), transform);
            // A popup may be new to the host again while it is still listed here; a second
            // listener would then be one too many for the single RemoveListener.
            if (std::none_of(m_takenIn.begin(), m_takenIn.end(), [&](const N::Ref<Popup>& p) { return p.get() == popup.get(); })) {
                popup->AddListener(FlagsName(), this);
                m_takenIn.push_back(popup);
            }
            popup->SetTakenIn();
            takenIn = true;
        }
        // A new popup is measured whatever its flags say, later ones only when their layout is out
        // of date. The whole client area is the limit for its size, and the size it wants then
        // decides where it is placed.
        if (takenIn || (child->GetStateFlags() & kLayoutFlags)) {
            const Size desired = child->MeasureCore(gc, Size(client.width, client.height), !takenIn);
            child->ArrangeCore(Popup::GetPlacementRect(popup.get(), view, desired));
        }
        child->Render(gc, clip);
        // This replaces the whole flag word, leaving just the visible bit, so no repaint flag
        // remains to ask for another paint.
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
    m_layoutValid = false;
    // Sets the bits on top of those present. The notice this causes may already schedule the
    // repaint; the call below is then swallowed by the pending flag.
    if (m_root)
        UIElement::SetFlags(m_root, m_root->GetStateFlags() | UIElement::kFlagMeasureInvalid | UIElement::kFlagArrangeInvalid);
    ScheduleRepaint();
    event.Skip();
}

void CoreView::OnMove(wxMoveEvent& event) { event.Skip(); }

void CoreView::OnSysColourChanged(wxSysColourChangedEvent& event)
{
    m_layoutValid = false;
    if (m_root)
        UIElement::SetFlag(m_root, UIElement::kFlagMeasureInvalid, true);
    ScheduleRepaint();
    event.Skip();
}

// The scope is active while the pane has the wx focus; the element focused inside when the
// pane loses it gets the focus back when the pane gets it again.
void CoreView::OnFocus(wxFocusEvent& event)
{
    event.Skip();
    m_focusSeen = true;
    m_heldKey = -1; // a key held while the focus went never sends its up here
    if (!m_root)
        return;
    // Focus changes run handlers, which may replace the content.
    N::Ref<FrameworkElement> root = N::Ref<FrameworkElement>::Share(m_root);
    if (event.GetEventType() == wxEVT_SET_FOCUS) {
        FocusManager::SetIsActiveScope(root.get(), true);
        // The saved element may have been taken out of the tree, or the tree replaced, while the
        // focus was elsewhere; it gets the focus only if it is still inside.
        if (N::Ref<UIElement> saved = std::move(m_savedFocus); saved && Owns(saved.get()))
            saved->Focus();
        return;
    }
    FocusManager::SetIsActiveScope(root.get(), false);
    if (UIElement* focused = FocusedElementInside()) {
        // Saved before the focus is cleared, since afterwards there is nothing left to ask. An
        // element focused in another pane is neither saved nor cleared.
        m_savedFocus = N::Ref<UIElement>::Share(focused);
        Keyboard::Focus(nullptr);
        if (m_mouseTarget.get() == focused)
            m_mouseTarget.Reset();
    }
}

void CoreView::StoreMouseModifiers(const wxMouseEvent& event)
{
    uint32_t word = Keyboard::ModifiersFromWx(event.GetModifiers());
    if (event.MetaDown())
        word |= kMeta;
    Keyboard::SetModifiers(word);
}

void CoreView::StoreKeyModifiers(const wxKeyEvent& event) { Keyboard::SetModifiers(Keyboard::ModifiersFromWx(event.GetModifiers())); }

UIElement* CoreView::HitTest(const wxPoint& position) { return HitTest(Point(position.x, position.y)); }

// Picks the element a mouse event goes to. An element capture takes it wherever the pointer is; a
// subtree capture lets through what is hit inside the captured element and gives the rest to that
// element; without a capture the position alone decides, popups before content.
UIElement* CoreView::HitTest(const Point& position)
{
    if (!m_root)
        return nullptr;
    BecomeMeasuringWindow();
    UIElement* captured = Mouse::GetCaptured();
    if (captured && N::IsSameObject(Mouse::GetCaptureMode(), CaptureMode::Element()))
        return captured;
    if (captured && N::IsSameObject(Mouse::GetCaptureMode(), CaptureMode::SubTree())) {
        UIElement* hit = UIElement::HitTestPoint(m_root, position.x, position.y);
        return hit && (hit == captured || captured->IsAncestorOf(hit)) ? hit : captured;
    }
    return HitTarget(position.x, position.y);
}

UIElement* CoreView::HitTarget(double x, double y)
{
    // From last to first, the reverse of the order PaintPopups draws in, so the popup on top is
    // asked first. The decrement sits in the condition because the index is unsigned: two popups
    // give 1, then 0, and an empty list gives no round at all.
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

UIElement* CoreView::GetHoverElement(Point* hitPoint) const
{
    // The point is the one left by the latest hit test, which need not be the one that found the
    // hovered element.
    if (hitPoint) {
        const Point last = UIElement::GetLastHitPoint();
        hitPoint->x = last.x, hitPoint->y = last.y;
    }
    return m_hover.get();
}

N::Property* CoreView::GetDataContext(N::Element* element) { return Binding::FindDataContext(element); }

void CoreView::OnLeftDown(wxMouseEvent& event)
{
    // A press soon after a double click is the third press of a triple click.
    const uint32_t now = GetSystemTimeMs();
    // With a double click at 1000 ms, a press at 1300 counts as 3, while one at 1400 is a new
    // single click, since 400 is not below the limit. The seen flag keeps the first presses from
    // being compared with a time that was not set yet.
    m_clickCount = m_doubleClickSeen && now - m_lastDoubleClick < kTripleClickMs ? 3 : 1;
    PressLeft(event);
}

void CoreView::OnLeftDClick(wxMouseEvent& event)
{
    // wx sends this event in place of the second press, not after it, so the press has to be
    // raised from here too.
    m_clickCount = 2;
    PressLeft(event);
    // Taken after the press has been handled, so that slow handlers do not use up the time left
    // for the third click.
    m_lastDoubleClick = GetSystemTimeMs();
    m_doubleClickSeen = true;
}

void CoreView::PressLeft(wxMouseEvent& event)
{
    BecomeMeasuringWindow();
    event.Skip();
    if (!m_root)
        return;
    N::Ref<FrameworkElement> root = N::Ref<FrameworkElement>::Share(m_root);
    // Content that clears this property, as the colour pane's does, can be clicked without the
    // keyboard focus leaving the window that has it.
    if (N::Property::ToBool(root->GetValue(AllowFocusOnInteractionName())) && !HasFocus())
        SetFocus();
    Mouse::SetPosition(event.GetButton(), event.GetX(), event.GetY());
    StoreMouseModifiers(event);
    m_mouseTarget.Reset();
    m_textPointer.Reset();
    // Comes after position and modifiers are stored, which handlers may read, and before
    // FollowLink, which uses the point this hit test leaves behind.
    N::Ref<UIElement> target = N::Ref<UIElement>::Share(HitTest(event.GetPosition()));
    if (!target) {
        // A press on nothing ends a capture that an element still holds.
        if (Mouse::GetCaptured())
            Mouse::Capture(nullptr, CaptureMode::None());
        return;
    }
    m_mouseTarget = target;
    // A followed link uses up the press: no mouse-down is raised, no capture taken and no focus
    // moved.
    if (FollowLink(target.get()))
        return;
    // The preview comes first, so its handlers run before those of the press proper. RaiseEvent
    // takes over the reference of the new arguments, which is why nothing releases them here.
    target->RaiseEvent(new MouseEventArgs(&Mouse::PreviewMouseDownEvent, m_clickCount));
    target->RaiseEvent(new MouseEventArgs(&Mouse::MouseDownEvent, m_clickCount));
    // An element that captured the mouse in its handler needs the window to capture it too, or
    // moves and the release outside the window would not arrive.
    if (Mouse::GetCaptured() && !HasCapture())
        CaptureMouse();
    // Only the first click moves the focus; the second and third of a series leave it as the
    // first, or its handlers, put it.
    if (m_clickCount == 1)
        Keyboard::FocusNearestFocusable(target.get());
}

bool CoreView::FollowLink(UIElement* hit)
{
    auto* block = dynamic_cast<TextBlock*>(hit);
    if (!block)
        return false;
    // Uses the point of the last hit test, so HitTest must have run for this press. The text
    // pointer is kept in the member even when no link is found.
    m_textPointer = block->GetPositionFromPoint(UIElement::GetLastHitPoint(), false);
    if (!m_textPointer)
        return false;
    int32_t offset = m_textPointer->GetOffset();
    N::Property* leaf = m_textPointer->FindLeaf(offset, m_textPointer->GetDirection(), false);
    // Climbs from the leaf under the pointer through the inline elements around it, so a run
    // inside bold text inside a hyperlink still finds the link. A hyperlink without an address is
    // passed over, and the first parent that is not inline ends the search.
    for (auto* element = dynamic_cast<FrameworkContentElement*>(leaf); element && TextKinds::IsKind(element, { GetInlineType() });
         element = element->GetParent()) {
        if (!TextKinds::IsKind(element, { GetHyperlinkType() }))
            continue;
        const UString uri = N::Property::ToString(element->GetValue(NavigateUriName()));
        if (uri.IsEmpty())
            continue;
        if (HasCapture())
            ReleaseMouse();
        // Only web and mail links open; the desktop layer refuses any other scheme with a warning.
        OpenWithSystem(uri, true);
        return true;
    }
    return false;
}

void CoreView::OnLeftUp(wxMouseEvent& event)
{
    event.Skip();
    // Only the window's capture ends here. The element's capture is still in place for the hit
    // test below, so the element that took the press gets the mouse-up even if the pointer has
    // left it.
    if (HasCapture())
        ReleaseMouse();
    if (!m_root)
        return;
    N::Ref<FrameworkElement> root = N::Ref<FrameworkElement>::Share(m_root);
    Mouse::SetPosition(0, event.GetX(), event.GetY());
    StoreMouseModifiers(event);
    if (N::Ref<UIElement> target = N::Ref<UIElement>::Share(HitTest(event.GetPosition())))
        target->RaiseEvent(new MouseEventArgs(&Mouse::MouseUpEvent, 0));
}

void CoreView::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    if (!m_root)
        return;
    BecomeMeasuringWindow();
    N::Ref<FrameworkElement> root = N::Ref<FrameworkElement>::Share(m_root);
    Mouse::SetPosition(event.GetX(), event.GetY());
    StoreMouseModifiers(event);
    N::Ref<UIElement> target = N::Ref<UIElement>::Share(HitTest(event.GetPosition()));
    // Stored before the event is raised, so handlers already see the new target; it becomes null
    // when nothing is hit.
    m_mouseTarget = target;
    if (target)
        target->RaiseEvent(new MouseEventArgs(&Mouse::MouseMoveEvent, 0));
    // The flag follows the pointer also while an element holds the capture, so that a press
    // dragged off an element leaves it without the flag.
    SetHoverElement(Mouse::GetCaptured() ? UIElement::HitTestPoint(m_root, event.GetX(), event.GetY())
                                          : HitTarget(event.GetX(), event.GetY()));
}

void CoreView::OnLeave(wxMouseEvent& event)
{
    SetHoverElement(nullptr);
    // With the hover gone, this makes the next OnSetCursor put the standard cursor back once,
    // whatever was shown when the pointer left.
    m_cursorCustomised = true;
    event.Skip();
}

// Moves the mouse-over flag from the old element and its ancestors to the new ones, touching only
// those that differ. If the pointer goes from C to D, both children of B, the common ancestor is
// B: C is cleared, D is set, and B and all above it see no change. A null element clears the whole
// old chain.
void CoreView::SetHoverElement(UIElement* element)
{
    if (element == m_hover.get())
        return;
    // The local reference keeps the old element alive while its chain, which holds raw pointers,
    // is worked through; m_hover already names the new one when the flag changes are noticed.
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

// The context menu event that follows does the work, for the mouse and the keyboard alike.
void CoreView::OnRightDown(wxMouseEvent& event) { event.Skip(); }

void CoreView::OnContextMenu(wxContextMenuEvent& event)
{
    if (!m_root) {
        event.Skip();
        return;
    }
    N::Ref<FrameworkElement> root = N::Ref<FrameworkElement>::Share(m_root);
    const wxPoint screen = event.GetPosition();
    N::Ref<UIElement> element;
    double x = 0, y = 0;
    if (screen == wxDefaultPosition) {
        // From the keyboard: the focused element, else the hovered one, below which the menu opens.
        element = N::Ref<UIElement>::Share(FocusedElementInside() ? FocusedElementInside() : m_hover.get());
        if (!element)
            return;
        // An element at (10, 20) that is 100 wide and 30 high puts the menu at (10, 50), its lower
        // left corner.
        const HRect bounds = element->GetRootBounds();
        x = bounds.x, y = bounds.y + bounds.height;
    } else {
        // The event carries screen coordinates, while hit tests and the request work in those of
        // the window.
        const wxPoint position = ScreenToClient(screen);
        x = position.x, y = position.y;
        element = N::Ref<UIElement>::Share(HitTest(Point(x, y)));
        if (!element)
            return;
    }
    // The focus moves before the request is raised, so a command chosen from the menu, which runs
    // at the focused element, meets the one that was clicked.
    Keyboard::FocusNearestFocusable(element.get());
    UIElement::RaiseContextRequested(element.get(), Point(x, y));
}

// The system took the capture away: the press ends as a mouse-up at the element that held it.
void CoreView::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture can also belong to another pane, whose element gets no mouse-up from here. It is
    // asked for again below because the handler may have released it itself.
    N::Ref<UIElement> captured = N::Ref<UIElement>::Share(Mouse::GetCaptured());
    if (captured && Owns(captured.get()))
        captured->RaiseEvent(new MouseEventArgs(&Mouse::MouseUpEvent, 0));
    SetHoverElement(nullptr);
    if (Mouse::GetCaptured())
        Mouse::Capture(nullptr, CaptureMode::None());
}

void CoreView::OnMouseWheel(wxMouseEvent& event)
{
    if (!m_root) {
        event.Skip();
        return;
    }
    N::Ref<FrameworkElement> root = N::Ref<FrameworkElement>::Share(m_root);
    BecomeMeasuringWindow();
    Mouse::SetPosition(event.GetX(), event.GetY());
    StoreMouseModifiers(event);
    const Point point(event.GetX(), event.GetY());
    N::Ref<UIElement> element = N::Ref<UIElement>::Share(HitTest(point));
    const int rotation = event.GetWheelRotation();
    const bool control = event.ControlDown(), shift = event.ShiftDown();
    // The factor depends on the direction alone, not on how far the wheel turned: two events up
    // double the size, and one down undoes one up.
    if (element && control && !shift) {
        // The element's own zoom (a zoomable scroll viewer above it), else the view's.
        const double factor = rotation >= 0 ? std::sqrt(2.0) : 1 / std::sqrt(2.0);
        if (UIElement::HandleZoomGesture(element.get(), point, factor)) {
            // A wheel has no end event, so each step restarts the timer, and the gesture ends once
            // no further step comes in time.
            m_gestureTimer.StartOnce(kGestureEndMs);
            return;
        }
        ZoomView(rotation);
        return;
    }
    // With Shift as well, the element's own zoom is bypassed and the whole view is zoomed.
    if (element && control && shift) {
        ZoomView(rotation);
        return;
    }
    // One notch of 120 makes a step of 60: turned up it pans by (0, -60), with Shift by (60, 0).
    const double step = rotation * 0.5;
    const bool horizontal = shift || event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL;
    UIElement::HandlePanGesture(element.get(), horizontal ? Point(step, 0) : Point(0, -step));
    m_gestureTimer.StartOnce(kGestureEndMs);
}

void CoreView::ZoomView(int rotation)
{
    // Whole notches only: 120 gives one step, 240 two, and 60 none, as the division drops the
    // rest. Each step adds a tenth, so 1 becomes 1.1, and the zoom does not fall below 0.1.
    const int steps = rotation / kWheelNotch;
    m_zoom = std::max(0.1, m_zoom + 0.1 * steps);
    // Steps of a tenth land near 1 rather than on it: back within a rounding error is 1.
    if (std::fabs(m_zoom - 1) < 1e-9)
        m_zoom = 1;
    ApplyZoom();
    m_layoutValid = false;
    ScheduleRepaint();
}

bool CoreView::OnGestureBegin(const wxPoint& position)
{
    m_gesturePoint = position;
    return true;
}

bool CoreView::OnGestureEnd() { return UIElement::EndGesture(); }

bool CoreView::OnPanGesture(const wxPoint& position)
{
    // The position is in screen coordinates. That does for the difference to the previous point,
    // but the hit test needs it in the window's.
    const wxPoint local = ScreenToClient(position);
    N::Ref<UIElement> element = N::Ref<UIElement>::Share(HitTest(local));
    // Previous minus current: a move from x = 100 to 90 gives +10, so the content follows the
    // finger. The point is then moved on, which makes each delta cover one step and not the whole
    // way.
    const Point delta(m_gesturePoint.x - position.x, m_gesturePoint.y - position.y);
    m_gesturePoint = position;
    UIElement::HandlePanGesture(element.get(), delta);
    return true;
}

bool CoreView::OnZoomGesture(const wxPoint& position, double factor)
{
    // The zoom is centred halfway between the stored point and the current one: (100, 100) and
    // (200, 100) give (150, 100).
    const wxPoint middle((position.x + m_gesturePoint.x) / 2, (position.y + m_gesturePoint.y) / 2);
    const wxPoint local = ScreenToClient(middle);
    N::Ref<UIElement> element = N::Ref<UIElement>::Share(HitTest(local));
    return element && UIElement::HandleZoomGesture(element.get(), Point(local.x, local.y), factor);
}

// wx's own trackpad events (GTK touchpad gestures), in window coordinates.
void CoreView::OnPan(wxPanGestureEvent& event)
{
    // A pointer dragged with a button held is reported as a pan too; that drag is the
    // elements' own (a selection, a drag and drop) and scrolls nothing by itself.
    if (!m_root || HasCapture() || wxGetMouseState().ButtonIsDown(wxMOUSE_BTN_ANY))
        return;
    // wx reports the distance since the last pan event; it is negated to match the sense of
    // OnPanGesture.
    const wxPoint d = event.GetDelta();
    UIElement* target = HitTest(event.GetPosition());
    UIElement::HandlePanGesture(target, Point(-d.x, -d.y));
    if (event.IsGestureEnd()) {
        m_gestureTimer.Stop();
        UIElement::EndGesture();
    } else {
        // Ends the gesture if neither another step nor an end event follows in time.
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
    // wx reports the factor since the gesture began, while the handler wants the change since the
    // last event: 1.2 followed by 1.5 gives a step of 1.25. A previous factor of zero would divide
    // by zero, so it counts as no change.
    const double step = m_lastZoomFactor > 0 ? factor / m_lastZoomFactor : 1;
    m_lastZoomFactor = factor;
    UIElement* target = HitTest(event.GetPosition());
    if (target)
        UIElement::HandleZoomGesture(target, Point(event.GetPosition().x, event.GetPosition().y), step);
    if (event.IsGestureEnd())
        UIElement::EndGesture();
}

void CoreView::OnGestureTimer(wxTimerEvent&) { UIElement::EndGesture(); }

void CoreView::OnKeyDown(wxKeyEvent& event)
{
    RouteKey(event, Keyboard::KeyDownEvent);
    // An Escape that nothing here wanted ends what the main window has going.
    if (event.GetSkipped() && event.GetKeyCode() == kEscape && event.GetModifiers() == wxMOD_NONE)
        if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr; top && top != this) {
            // A copy is handed on, so what the top window does with it leaves the skipped state of
            // the original as it is.
            wxKeyEvent handed(event);
            top->GetEventHandler()->ProcessEvent(handed);
        }
}

void CoreView::OnKeyUp(wxKeyEvent& event) { RouteKey(event, Keyboard::KeyUpEvent); }

// Raises the key event at the focused element (the content without one); the wx event goes on
// when no element handled it.
void CoreView::RouteKey(wxKeyEvent& event, const RoutedEvent& routed)
{
    if (!m_root) {
        event.Skip();
        return;
    }
    StoreKeyModifiers(event);
    const int key = event.GetKeyCode();
    bool repeat = false;
    if (&routed == &Keyboard::KeyDownEvent) {
        // A key-down of the key already held is a repeat: A, A, release, A gives false, true,
        // false. Only the latest key is remembered, so the release of an earlier one changes
        // nothing.
        repeat = key == m_heldKey;
        m_heldKey = key;
    } else if (key == m_heldKey) {
        m_heldKey = -1;
    }
    auto* args = new KeyEventArgs(&routed, uint32_t(key), repeat);
    args->SetSource(m_root);
    // Keeps the content alive in case a key handler replaces it.
    N::Ref<FrameworkElement> root = N::Ref<FrameworkElement>::Share(m_root);
    if (!Keyboard::ProcessKeyEvent(args))
        event.Skip();
}

void CoreView::OnChar(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    // These keys are left to others even while an element has the focus; any other character needs
    // a focused element inside this pane.
    if (code == kKeyUp || code == kKeyDown || code == kKeypadEnter || code == kReturn || !m_root
        || !FocusedElementInside()) {
        event.Skip();
        return;
    }
    const wxChar character = event.GetUnicodeKey();
    if (character == WXK_NONE) {
        event.Skip(); // a special key that types nothing
        return;
    }
    // Control characters (Tab, Backspace, Escape, Delete, ...) arrive as key-downs: here they end.
    // A Ctrl or Alt shortcut goes on, so that the window's menu accelerators see it.
    const int value = int(character);
    // Lets 32 to 126 through along with everything from 130 up: 65 (A) and 233 go on as text,
    // while 9 (Tab) and 127 (Delete) stop here.
    if (value < kControlCharacterLimit && !(value >= 32 && value < 127)) {
        if (!Keyboard::TypesText(event) && (event.ControlDown() || event.AltDown()))
            event.Skip();
        return;
    }
    StoreKeyModifiers(event);
    const wxString text(character);
    // Typed text takes the same route as keys, as a composition event holding the one character in
    // UTF-8.
    auto* args = new TextCompositionEventArgs(UString(text.utf8_str().data()));
    args->SetSource(m_root);
    N::Ref<FrameworkElement> root = N::Ref<FrameworkElement>::Share(m_root);
    if (!Keyboard::ProcessKeyEvent(args))
        event.Skip();
}

void CoreView::OnSetCursor(wxSetCursorEvent& event)
{
    // Over an element, that element is asked: if the query event is handled, the I-beam is shown,
    // otherwise the standard cursor is put back once. The flag remembers that there is something
    // to put back; without it the event is left untouched and the cursor stays as it is.
    if (m_hover) {
        N::Ref<UIElement> hover = m_hover;
        N::Ref<QueryCursorEventArgs> query(new QueryCursorEventArgs);
        query->AddRef(); // RaiseEvent takes one reference over
        if (hover->RaiseEvent(query.get())) {
            event.SetCursor(wxCursor(wxCURSOR_IBEAM));
            m_cursorCustomised = true;
        } else if (m_cursorCustomised) {
            event.SetCursor(*wxSTANDARD_CURSOR);
            m_cursorCustomised = false;
        }
        return;
    }
    if (m_cursorCustomised) {
        event.SetCursor(*wxSTANDARD_CURSOR);
        m_cursorCustomised = false;
        return;
    }
    event.Skip();
}

// Runs a menu command at the focused element. If that does not carry it out, the event is skipped
// so that a handler further up can; without a focused element it ends here.
void CoreView::ExecuteCommand(wxCommandEvent& event, RoutedCommand* command)
{
    UIElement* focused = Keyboard::GetFocusedElement();
    if (!focused)
        return; // consumed: no element to run it
    N::Ref<UIElement> target = N::Ref<UIElement>::Share(focused);
    if (!RoutedCommand::Execute(command, target.get()))
        event.Skip();
}

void CoreView::UpdateCommandUI(wxUpdateUIEvent& event, RoutedCommand* command)
{
    UIElement* focused = Keyboard::GetFocusedElement();
    if (!focused) {
        event.Skip();
        return;
    }
    N::Ref<UIElement> target = N::Ref<UIElement>::Share(focused);
    bool handled = false;
    // Enable takes the answer in either case, but an answer that no element gave is skipped on, so
    // that a later handler can still decide the state of the item.
    const bool can = RoutedCommand::CanExecute(command, target.get(), &handled);
    event.Enable(can);
    if (!handled)
        event.Skip();
}

void CoreView::OnCut(wxCommandEvent& event) { ExecuteCommand(event, ApplicationCommands::Cut()); }
void CoreView::OnCopy(wxCommandEvent& event) { ExecuteCommand(event, ApplicationCommands::Copy()); }
void CoreView::OnPaste(wxCommandEvent& event) { ExecuteCommand(event, ApplicationCommands::Paste()); }
void CoreView::OnDelete(wxCommandEvent& event) { ExecuteCommand(event, EditingCommands::Delete()); }
void CoreView::OnUndo(wxCommandEvent& event) { ExecuteCommand(event, ApplicationCommands::Undo()); }
void CoreView::OnRedo(wxCommandEvent& event) { ExecuteCommand(event, ApplicationCommands::Redo()); }
void CoreView::OnUpdateCut(wxUpdateUIEvent& event) { UpdateCommandUI(event, ApplicationCommands::Cut()); }
void CoreView::OnUpdateCopy(wxUpdateUIEvent& event) { UpdateCommandUI(event, ApplicationCommands::Copy()); }
void CoreView::OnUpdatePaste(wxUpdateUIEvent& event) { UpdateCommandUI(event, ApplicationCommands::Paste()); }
void CoreView::OnUpdateDelete(wxUpdateUIEvent& event) { UpdateCommandUI(event, EditingCommands::Delete()); }
void CoreView::OnUpdateUndo(wxUpdateUIEvent& event) { UpdateCommandUI(event, ApplicationCommands::Undo()); }
void CoreView::OnUpdateRedo(wxUpdateUIEvent& event) { UpdateCommandUI(event, ApplicationCommands::Redo()); }
