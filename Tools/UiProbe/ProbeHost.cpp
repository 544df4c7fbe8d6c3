/*
 * Hosts one element tree in a window's view, lays it out and draws it into memory bitmaps, and
 * feeds it synthetic mouse and key events. The view holds the current root, so layout, drawing and
 * input all act on the same tree. Rendering leaves an image behind that pixel lookup and PNG
 * saving read, and both fail until there is one. The size of the last layout is remembered between
 * calls and forgotten whenever the root or the view changes.
 */
#include "ProbeHost.h"

#include "WidgetWindow.h"

#include "ObjectModel/Threads/Dispatcher.h"
#include "Panes/CoreView.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/graphics.h>

#include <memory>

namespace {

// Any one of these bits on the root makes Render lay it out before drawing.
constexpr uint32_t kLayoutFlags = UIElement::kFlagNew | UIElement::kFlagMeasureInvalid | UIElement::kFlagArrangeInvalid
    | UIElement::kFlagLayoutPending;

template <typename Event> void SetModifiers(Event& event, uint32_t modifiers)
{
    // The bits combine: 5 sets Alt and Shift and leaves Control up.
    event.SetAltDown(modifiers & 1);
    event.SetControlDown(modifiers & 2);
    event.SetShiftDown(modifiers & 4);
}

} // namespace

ProbeHost::ProbeHost()
{
    m_frame = new wxFrame(nullptr, wxID_ANY, "qs-ui-probe", wxPoint(0, 0), wxSize(640, 480));
    m_view = new CoreView(m_frame);
    m_frame->Show();
}

ProbeHost::~ProbeHost()
{
    // The content is let go while the view still exists; deleting the frame then deletes the view,
    // its child window.
    m_widgets.reset();
    m_view->SetContent(nullptr);
    delete m_frame;
}

void ProbeHost::SetRoot(FrameworkElement* root)
{
    m_view->SetContent(root);
    // Render accepts only positive sizes, so -1 never matches and the next layout counts as a new
    // size.
    m_layoutWidth = m_layoutHeight = -1;
}

void ProbeHost::ViewMarkup(const std::string& name)
{
    const wxSize size = m_frame->GetClientSize();
    auto* view = new CoreView(m_frame, size, UString(name.c_str()));
    view->SetSize(0, 0, size.x, size.y);
    m_view->SetContent(nullptr);
    m_view->Destroy();
    m_view = view;
    m_layoutWidth = m_layoutHeight = -1;
}

FrameworkElement* ProbeHost::GetRoot() const { return m_view->GetContent(); }

bool ProbeHost::Layout(int width, int height)
{
    FrameworkElement* root = GetRoot();
    if (!root || width <= 0 || height <= 0)
        return false;
    wxBitmap bitmap(width, height, 24);
    // The bitmap is never read; it only backs the graphics context that layout is given.
    wxMemoryDC dc(bitmap);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    // Keeps the root alive should the layout drop it from the view.
    N::Ref<FrameworkElement> keep = N::Ref<FrameworkElement>::Share(root);
    FrameworkElement::UpdateLayout(root, gc.get(), wxRect(0, 0, width, height), false);
    m_layoutWidth = width, m_layoutHeight = height;
    return true;
}

bool ProbeHost::Render(int width, int height)
{
    FrameworkElement* root = GetRoot();
    if (!root || width <= 0 || height <= 0)
        return false;
    wxBitmap bitmap(width, height, 24);
    {
        // This scope ends the context, then the DC, so the bitmap is released before it is
        // converted.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        N::Ref<FrameworkElement> keep = N::Ref<FrameworkElement>::Share(root);
        const wxRect client(0, 0, width, height);
        if (root->GetStateFlags() & kLayoutFlags) {
            // After Layout(200, 100), a flagged root rendered at 200 by 100 passes true, at 300 by
            // 100 false.
            const bool sameSize = width == m_layoutWidth && height == m_layoutHeight;
            FrameworkElement::UpdateLayout(root, gc.get(), client, sameSize);
            m_layoutWidth = width, m_layoutHeight = height;
        }
        // Runs between layout and drawing, so what it changes still reaches this picture.
        Dispatcher::Get()->ProcessHighPriority();
        FrameworkElement::RenderRoot(root, gc.get(), client);
    }
    m_picture = bitmap.ConvertToImage();
    return true;
}

bool ProbeHost::Pixel(int x, int y, std::string& text) const
{
    if (!m_picture.IsOk() || x < 0 || y < 0 || x >= m_picture.GetWidth() || y >= m_picture.GetHeight())
        return false;
    // Six hex digits and the terminator fit; red 255, green 128, blue 0 gives "ff8000".
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02x%02x%02x", m_picture.GetRed(x, y), m_picture.GetGreen(x, y),
        m_picture.GetBlue(x, y));
    text = buffer;
    return true;
}

bool ProbeHost::SavePng(const std::string& path) const
{
    return m_picture.IsOk() && m_picture.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG);
}

void ProbeHost::Mouse(MouseAction action, int x, int y, uint32_t modifiers)
{
    const wxEventType type
        = action == MouseAction::kDown ? wxEVT_LEFT_DOWN : action == MouseAction::kUp ? wxEVT_LEFT_UP : wxEVT_MOTION;
    // The button state outlasts the call, so a move between down and up is reported as a drag.
    if (action == MouseAction::kDown)
        m_buttonDown = true;
    else if (action == MouseAction::kUp)
        m_buttonDown = false;
    wxMouseEvent event(type);
    event.SetEventObject(m_view);
    event.SetId(m_view->GetId());
    event.m_x = x;
    event.m_y = y;
    event.SetLeftDown(m_buttonDown);
    SetModifiers(event, modifiers);
    event.m_clickCount = action == MouseAction::kDown ? 1 : 0;
    m_clock += 1000;
    event.SetTimestamp(m_clock);
    m_view->HandleWindowEvent(event);
}

void ProbeHost::Key(int code, uint32_t modifiers)
{
    auto send = [&](wxEventType type) {
        wxKeyEvent event(type);
        event.SetEventObject(m_view);
        event.SetId(m_view->GetId());
        event.m_keyCode = code;
        event.m_uniChar = code < WXK_START ? wxChar(code) : wxChar(WXK_NONE);
        SetModifiers(event, modifiers);
        m_clock += 10;
        event.SetTimestamp(m_clock);
        m_view->HandleWindowEvent(event);
    };
    send(wxEVT_KEY_DOWN);
    // Code 65 sends three events and advances the clock by 30; WXK_LEFT sends two, with no
    // character.
    if (code < WXK_START)
        send(wxEVT_CHAR);
    send(wxEVT_KEY_UP);
}

WidgetWindow* ProbeHost::OpenWidgetWindow(std::ostream& out, int width, int height)
{
    // Destroys the earlier window before the new one is built, so pointers returned before are
    // then dangling.
    m_widgets.reset();
    m_widgets = std::make_unique<WidgetWindow>(out, width, height);
    return m_widgets.get();
}
