#include "WidgetWindow.h"

#include "Engine/Transport/CommandCenter.h"
#include "UI/Controls/Widgets/TimeCounter.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/panel.h>

class WidgetPanel : public wxPanel {
public:
    WidgetPanel(wxWindow* parent, std::ostream& out) : wxPanel(parent), m_out(out)
    {
        Bind(wxEVT_PAINT, &WidgetPanel::OnPaint, this);
        Bind(wxEVT_LEFT_DOWN, &WidgetPanel::OnMouse, this);
        Bind(wxEVT_MOTION, &WidgetPanel::OnMouse, this);
        Bind(wxEVT_KEY_DOWN, &WidgetPanel::OnKeyDown, this);
        Bind(wxEVT_CHAR, &WidgetPanel::OnChar, this);
    }

    std::vector<std::pair<std::string, std::unique_ptr<SimpleControl>>> controls;
    std::vector<int> keys;

    void PaintControls(wxDC& dc, const wxRect& update) const
    {
        for (const auto& entry : controls)
            entry.second->Paint(dc, update);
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
