#include "WidgetWindow.h"

#include "Engine/Transport/CommandCenter.h"
#include "SyntheticInput/SyntheticKeys.h"
#include "UI/Controls/Widgets/ImageControl.h"
#include "UI/Controls/Widgets/InlineEdit.h"
#include "UI/Controls/Widgets/TimeCounter.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <chrono>
#include <thread>

class WidgetPanel : public wxPanel {
public:
    WidgetPanel(wxWindow* parent, std::ostream& out) : wxPanel(parent), m_out(out)
    {
        Bind(wxEVT_PAINT, &WidgetPanel::OnPaint, this);
        Bind(wxEVT_LEFT_DOWN, &WidgetPanel::OnMouse, this);
        Bind(wxEVT_MOTION, &WidgetPanel::OnMouse, this);
        Bind(wxEVT_KEY_DOWN, &WidgetPanel::OnKeyDown, this);
        Bind(wxEVT_CHAR, &WidgetPanel::OnChar, this);
        Bind(InlineEditDoneEvent, [this](wxCommandEvent& event) { results.emplace_back(event.GetString(), event.GetExtraLong()); });
    }

    std::vector<std::pair<std::string, std::unique_ptr<SimpleControl>>> controls;
    std::vector<int> keys;
    std::vector<std::pair<wxString, long>> results;
    std::vector<ImageControl*> images;

    void PaintControls(wxDC& dc, const wxRect& update) const
    {
        for (const auto& entry : controls)
            entry.second->Paint(dc, update);
        // Picture boxes draw what their paint draws, at their place in the panel.
        for (ImageControl* image : images) {
            const wxPoint at = image->GetPosition() + image->GetClientAreaOrigin();
            dc.SetDeviceOrigin(at.x, at.y);
            dc.SetClippingRegion(wxRect(image->GetClientSize()));
            image->Draw(dc);
            dc.DestroyClippingRegion();
            dc.SetDeviceOrigin(0, 0);
        }
    }

private:
    void OnPaint(wxPaintEvent&)
    {
        wxPaintDC dc(this);
        PaintControls(dc, GetUpdateRegion().GetBox());
    }

    void OnMouse(wxMouseEvent& event)
    {
        const bool click = event.GetEventType() == wxEVT_LEFT_DOWN;
        std::string hits;
        for (const auto& entry : controls)
            if (entry.second->HitTest(event.GetPosition(), click ? 1 : 0)) {
                hits += " " + entry.first;
                if (click)
                    RefreshRect(entry.second->GetRect(), false);
            }
        m_out << (click ? "hit:" : "over:") << (hits.empty() ? " none" : hits) << '\n';
    }

    void OnKeyDown(wxKeyEvent& event)
    {
        keys.push_back(event.GetKeyCode());
        if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER)
            for (const auto& entry : controls)
                if (auto* counter = dynamic_cast<TimeCounter*>(entry.second.get()))
                    counter->EndEdit(true);
        event.Skip();
    }

    void OnChar(wxKeyEvent& event)
    {
        for (const auto& entry : controls)
            if (auto* counter = dynamic_cast<TimeCounter*>(entry.second.get()))
                counter->OnKey(event.GetKeyCode());
    }

    std::ostream& m_out;
};

struct WidgetWindow::Listener : CommandCenter::Listener {
    Listener(std::ostream& out, WidgetPanel& panel) : out(out), panel(panel) { }
    void OnTime(int ms) override
    {
        out << "transport time " << ms << '\n';
        for (const auto& entry : panel.controls)
            if (auto* counter = dynamic_cast<TimeCounter*>(entry.second.get()))
                counter->SetTime(ms);
    }
    std::ostream& out;
    WidgetPanel& panel;
};

WidgetWindow::WidgetWindow(std::ostream& out, int width, int height)
{
    m_frame = new wxFrame(nullptr, wxID_ANY, "qs-ui-probe widgets", wxPoint(0, 0), wxSize(width, height));
    m_panel = new WidgetPanel(m_frame, out);
    if (!CommandCenter::Get())
        m_hub = std::make_unique<CommandCenter>();
    m_listener = std::make_unique<Listener>(out, *m_panel);
    m_frame->Show();
}

WidgetWindow::~WidgetWindow()
{
    m_listener.reset();
    m_hub.reset();
    m_panel->controls.clear();
    m_panel->images.clear();
    delete m_frame;
}

bool WidgetWindow::Add(const std::string& id, SimpleControl* control)
{
    std::unique_ptr<SimpleControl> owned(control);
    if (Find(id))
        return false;
    m_panel->controls.emplace_back(id, std::move(owned));
    return true;
}

SimpleControl* WidgetWindow::Find(const std::string& id) const
{
    for (const auto& entry : m_panel->controls)
        if (entry.first == id)
            return entry.second.get();
    return nullptr;
}

wxWindow* WidgetWindow::GetPanel() const { return m_panel; }

const std::vector<std::pair<std::string, std::unique_ptr<SimpleControl>>>& WidgetWindow::GetControls() const
{
    return m_panel->controls;
}


void WidgetWindow::Mouse(ProbeHost::MouseAction action, int x, int y, uint32_t modifiers)
{
    if (action == ProbeHost::MouseAction::kUp) {
        m_buttonDown = false;
        return; // the hosts act on the press
    }
    const bool down = action == ProbeHost::MouseAction::kDown;
    if (down)
        m_buttonDown = true;
    wxMouseEvent event(down ? wxEVT_LEFT_DOWN : wxEVT_MOTION);
    event.SetEventObject(m_panel);
    event.SetId(m_panel->GetId());
    event.m_x = x;
    event.m_y = y;
    event.SetLeftDown(m_buttonDown);
    event.SetAltDown(modifiers & 1);
    event.SetControlDown(modifiers & 2);
    event.SetShiftDown(modifiers & 4);
    m_clock += 1000;
    event.SetTimestamp(m_clock);
    m_panel->HandleWindowEvent(event);
    ProcessQueued();
}

void WidgetWindow::Key(int code, uint32_t modifiers)
{
    if (KeyToText(code, modifiers)) {
        Settle();
        return;
    }
    for (wxEventType type : { wxEVT_KEY_DOWN, wxEVT_CHAR, wxEVT_KEY_UP }) {
        wxKeyEvent event(type);
        event.SetEventObject(m_panel);
        event.SetId(m_panel->GetId());
        event.m_keyCode = code;
        event.m_uniChar = code < WXK_START ? wxChar(code) : wxChar(WXK_NONE);
        event.SetAltDown(modifiers & 1);
        event.SetControlDown(modifiers & 2);
        event.SetShiftDown(modifiers & 4);
        m_clock += 10;
        event.SetTimestamp(m_clock);
        m_panel->HandleWindowEvent(event);
    }
    ProcessQueued();
}

void WidgetWindow::Char(int code)
{
    wxKeyEvent event(wxEVT_CHAR);
    event.SetEventObject(m_panel);
    event.m_keyCode = code;
    event.m_uniChar = wxChar(code);
    m_clock += 10;
    event.SetTimestamp(m_clock);
    m_panel->HandleWindowEvent(event);
    ProcessQueued();
}

void WidgetWindow::ProcessQueued()
{
    if (wxTheApp->HasPendingEvents())
        wxTheApp->ProcessPendingEvents();
}

std::vector<int> WidgetWindow::TakeKeys()
{
    std::vector<int> keys;
    keys.swap(m_panel->keys);
    return keys;
}

bool WidgetWindow::AddWindow(const std::string& id, wxWindow* window)
{
    if (FindWindow(id) || Find(id)) {
        window->Destroy();
        return false;
    }
    m_windows.emplace_back(id, window);
    if (auto* image = dynamic_cast<ImageControl*>(window))
        m_panel->images.push_back(image);
    return true;
}

wxWindow* WidgetWindow::FindWindow(const std::string& id) const
{
    for (const auto& entry : m_windows)
        if (entry.first == id && entry.second)
            return entry.second.get();
    return nullptr;
}

std::string WidgetWindow::WindowId(const wxWindow* window) const
{
    if (!window)
        return "none";
    if (window == m_panel)
        return "parent";
    for (const auto& entry : m_windows)
        if (entry.second.get() == window)
            return entry.first;
    return "other";
}

void WidgetWindow::Activate()
{
    m_frame->Raise();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!m_frame->IsActive() && std::chrono::steady_clock::now() < end) {
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Settle();
}

bool WidgetWindow::Focus(wxWindow* window)
{
    window->SetFocus();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (wxWindow::FindFocus() != window && std::chrono::steady_clock::now() < end) {
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Settle();
    return wxWindow::FindFocus() == window;
}

void WidgetWindow::Settle()
{
    for (int i = 0; i < 3; ++i) {
        wxYield();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

namespace {

guint KeyvalOf(int code)
{
    switch (code) {
    case WXK_RETURN: return GDK_KEY_Return;
    case WXK_ESCAPE: return GDK_KEY_Escape;
    case WXK_TAB: return GDK_KEY_Tab;
    case WXK_BACK: return GDK_KEY_BackSpace;
    case WXK_DELETE: return GDK_KEY_Delete;
    case WXK_LEFT: return GDK_KEY_Left;
    case WXK_UP: return GDK_KEY_Up;
    case WXK_RIGHT: return GDK_KEY_Right;
    case WXK_DOWN: return GDK_KEY_Down;
    case WXK_NUMPAD_ENTER: return GDK_KEY_KP_Enter;
    default: return code < WXK_START ? gdk_unicode_to_keyval(guint32(code)) : 0;
    }
}

} // namespace

bool WidgetWindow::KeyToText(int code, uint32_t modifiers)
{
    wxWindow* focus = wxWindow::FindFocus();
    if (!dynamic_cast<wxTextCtrl*>(focus) || wxGetTopLevelParent(focus) != m_frame)
        return false;
    const guint keyval = KeyvalOf(code);
    if (!keyval)
        return false;
    guint state = 0;
    if (modifiers & 1)
        state |= GDK_MOD1_MASK;
    if (modifiers & 2)
        state |= GDK_CONTROL_MASK;
    if (modifiers & 4)
        state |= GDK_SHIFT_MASK;
    SyntheticKeys::Tap(m_frame, keyval, state);
    return true;
}

void WidgetWindow::Type(const wxString& text)
{
    SyntheticKeys::Type(m_frame, text);
    Settle();
}

std::vector<std::pair<wxString, long>> WidgetWindow::TakeResults()
{
    std::vector<std::pair<wxString, long>> results;
    results.swap(m_panel->results);
    return results;
}

wxImage WidgetWindow::Render(int width, int height, bool context) const
{
    wxBitmap bitmap(width, height, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        if (context) {
            std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
            gc->SetPen(*wxTRANSPARENT_PEN);
            for (const auto& entry : m_panel->controls)
                entry.second->Draw(gc.get(), 0, 0);
        } else {
            m_panel->PaintControls(dc, wxRect(0, 0, width, height));
        }
    }
    return bitmap.ConvertToImage();
}

void WidgetWindow::Paint(wxImage& picture, const wxRect& update) const
{
    wxBitmap bitmap(picture);
    {
        wxMemoryDC dc(bitmap);
        m_panel->PaintControls(dc, update);
    }
    picture = bitmap.ConvertToImage();
}
