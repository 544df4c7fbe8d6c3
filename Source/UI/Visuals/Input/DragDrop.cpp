/*
 * Runs a drag as one blocking call and supplies its events, arguments and flag types. DoDragDrop
 * raises DragStarting, ends mouse capture, publishes the source and data, lets wx run the drag,
 * and raises DragCompleting with the resulting effect before it withdraws them. The drag position
 * is shared state: SetDragPosition stores it in root coordinates, and event arguments read it when
 * asked.
 */
#include "UI/Visuals/Input/DragDrop.h"

#include "ObjectModel/Events/EventManager.h"
#include "UI/Visuals/Input/DataObject.h"
#include "UI/Visuals/Input/DataObjectImpl.h"
#include "UI/Visuals/Input/DropTargetImpl.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Tree/UIElement.h"

#include <wx/app.h>
#include <wx/window.h>

namespace {

// Serves as the owner type of the routed events; no instance can be made.
class DragDropTypeImpl : public N::ElementTypeImpl {
public:
    DragDropTypeImpl() : ElementTypeImpl(UString("DragDrop"), nullptr) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

UIElement* g_source = nullptr; // not counted; cleared when it goes
DataObject* g_data = nullptr; // one reference while a drag runs
double g_x = 0, g_y = 0;

RoutedEvent Register(const char* name)
{
    return EventManager::RegisterRoutedEvent(UString(name), RoutingStrategy::Bubble(), GetDragDropType());
}

// Returns only when the drag has ended. The wx source borrows the data, so the caller must keep it
// alive until then.
wxDragResult RunWxDrag(wxDataObject& data, wxWindow* window, int flags)
{
    wxDropSource source(data, window);
    return source.DoDragDrop(flags);
}

} // namespace

N::FlagsTypeImpl* DragDropEffects::GetType()
{
    // The values are bits: "MoveOrCopy" 3 is 1 + 2, and "All" 0x8003 is Copy, Move and Scroll,
    // without Link.
    static N::FlagsTypeImpl* type = N::FlagsTypeImpl::Create("DragDropEffects",
        { { "None", 0 }, { "Copy", 1 }, { "Move", 2 }, { "MoveOrCopy", 3 }, { "Link", 4 }, { "Scroll", 0x8000 },
            { "All", 0x8003 } });
    return type;
}

N::FlagsTypeImpl* DragDropModifiers::GetType()
{
    static N::FlagsTypeImpl* type = N::FlagsTypeImpl::Create("DragDropModifiers",
        { { "None", 0 }, { "Shift", 1 }, { "Control", 2 }, { "Alt", 4 }, { "LeftButton", 8 }, { "MiddleButton", 16 },
            { "RightButton", 32 } });
    return type;
}

// The keys are sampled once, here; pressing or releasing one later does not change these
// arguments.
DragEventArgs::DragEventArgs(const RoutedEvent* event, DataObject* data) : RoutedEventArgs(event, nullptr), m_data(data)
{
    if (Keyboard::IsCommandDown())
        m_modifiers |= DragDropModifiers::kControl;
    if (Keyboard::IsShiftDown())
        m_modifiers |= DragDropModifiers::kShift;
}

Point DragEventArgs::GetPosition(const UIElement* element) const
{
    // Converts the position current at the time of the call, so arguments kept for later follow
    // the drag. Without a converted point the root coordinates are returned as they are.
    N::Ref<Point> point = Visual::PointFromRoot(Point(g_x, g_y), element);
    return point ? Point(point->x, point->y) : Point(g_x, g_y);
}

DragEventArgs::DragImage& DragEventArgs::GetDragImage()
{
    // Made on first request, so arguments for which nobody asks for an image carry none.
    if (!m_image)
        m_image = std::make_unique<DragImage>();
    return *m_image;
}

void DragEventArgs::SetDragImage(const wxBitmap& bitmap, const Point& anchor)
{
    DragImage& image = GetDragImage();
    image.bitmap = bitmap;
    image.anchor.x = anchor.x, image.anchor.y = anchor.y;
}

DragDropHooks& GetDragDropHooks()
{
    static DragDropHooks hooks;
    return hooks;
}

// These run during static initialization. Register fetches the owner type through its function,
// which creates it on first use, so the order with s_registered below does not matter.
const RoutedEvent DragDrop::DragStartingEvent = Register("DragStarting");
const RoutedEvent DragDrop::DragCompletingEvent = Register("DragCompleting");
const RoutedEvent DragDrop::DragEnterEvent = Register("DragEnter");
const RoutedEvent DragDrop::DragLeaveEvent = Register("DragLeave");
const RoutedEvent DragDrop::DragOverEvent = Register("DragOver");
const RoutedEvent DragDrop::DropEvent = Register("Drop");
const RoutedEvent DragDrop::GiveFeedbackEvent = Register("GiveFeedback");
const RoutedEvent DragDrop::QueryContinueDragEvent = Register("QueryContinueDrag");

int DragDrop::FlagsForEffects(int effects)
{
    // The exact test must come first, because Move alone would also pass the bit test. Move gives
    // the default-move flag, Copy with Move gives allow-move, and Copy or Link alone gives
    // copy-only.
    if (effects == DragDropEffects::kMove)
        return wxDrag_DefaultMove;
    if (effects & DragDropEffects::kMove)
        return wxDrag_AllowMove;
    return wxDrag_CopyOnly;
}

int DragDrop::EffectForResult(wxDragResult result)
{
    switch (result) {
    case wxDragCopy:
        return DragDropEffects::kCopy;
    case wxDragMove:
        return DragDropEffects::kMove;
    case wxDragLink:
        return DragDropEffects::kLink;
    // Covers a cancelled drag, a failed one and a drop that nobody accepted.
    default:
        return DragDropEffects::kNone;
    }
}

int DragDrop::DoDragDrop(UIElement* source, DataObject* data, int allowedEffects)
{
    // Held for the whole call, since event handlers and the drag's own event loop may drop the
    // caller's references.
    N::Ref<DataObject> keepData = N::Ref<DataObject>::Share(data);
    N::Ref<UIElement> keepSource = N::Ref<UIElement>::Share(source);
    {
        N::Ref<DragEventArgs> starting(new DragEventArgs(&DragStartingEvent, data));
        starting->SetEffects(allowedEffects);
        starting->AddRef();
        UIElement::RaiseEventOnRoute(source, starting.get());
        // Stopping the drag takes both: a handler must mark the event handled and set the effects
        // to None. Effects of None on an unhandled event do not stop it.
        if (starting->IsHandled() && starting->GetEffects() == DragDropEffects::kNone)
            return DragDropEffects::kNone;
    }
    // The capturing element gets a mouse-up and loses the capture before the drag takes over the
    // mouse, so it is not left waiting for a release. It is held because its handler may let go of
    // it.
    if (UIElement* captured = Mouse::GetCaptured()) {
        N::Ref<UIElement> keep = N::Ref<UIElement>::Share(captured);
        captured->RaiseEvent(new MouseEventArgs(&Mouse::MouseUpEvent, 0));
        Mouse::Capture(nullptr, CaptureMode::None());
    }
    g_source = source;
    if (data)
        data->AddRef();
    g_data = data;

    int effect = DragDropEffects::kNone;
    // Without data no drag runs, yet DragCompleting is still raised, with the effect None.
    if (data) {
        // A hook, when set, replaces the wx drag and gets the same arguments. The window is null
        // when the application is not a wxApp.
        auto run = GetDragDropHooks().RunDrag ? GetDragDropHooks().RunDrag : &RunWxDrag;
        auto* app = dynamic_cast<wxApp*>(wxAppConsole::GetInstance());
        effect = EffectForResult(
            run(*data->GetDataObjectImpl(), app ? app->GetTopWindow() : nullptr, FlagsForEffects(allowedEffects)));
    }

    {
        N::Ref<DragEventArgs> completing(new DragEventArgs(&DragCompletingEvent, data));
        completing->SetEffects(effect);
        completing->AddRef();
        // Uses g_source and not the parameter, because Forget may have cleared it during the drag.
        // Raised before the globals are reset, so handlers can still ask for the drag's source and
        // data.
        UIElement::RaiseEventOnRoute(g_source, completing.get());
    }
    Mouse::SetPosition(0, 0);
    g_source = nullptr;
    if (g_data)
        g_data->Release();
    g_data = nullptr;
    return effect;
}

bool DragDrop::RegisterDropTarget(UIElement* root, wxWindow* window)
{
    if (!window)
        return false;
    // A window that already has this kind of target keeps it and only gets the new root. Otherwise
    // the window takes ownership of a new target and deletes the one it had.
    if (auto* target = dynamic_cast<DropTargetImpl*>(window->GetDropTarget()))
        target->SetRoot(root);
    else
        window->SetDropTarget(new DropTargetImpl(window, root));
    return true;
}

UIElement* DragDrop::GetDragSource() { return g_source; }

DataObject* DragDrop::GetDragData() { return g_data; }

Point DragDrop::GetDragPosition() { return Point(g_x, g_y); }

void DragDrop::SetDragPosition(double x, double y) { g_x = x, g_y = y; }

// Must be called when an element goes away, as g_source holds no reference. Elements other than
// the current source change nothing.
void DragDrop::Forget(const UIElement* element)
{
    if (element && g_source == element)
        g_source = nullptr;
}

N::PropertyType* GetDragDropType()
{
    static N::PropertyType* type = new DragDropTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetDragDropType(), DragDropEffects::GetType(), DragDropModifiers::GetType(), true);
}
