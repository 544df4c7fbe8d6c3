#include "Panes/StatusView.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Events/ProgramEvents.h"
#include "Foundation/Files/Resources.h"
#include "Foundation/Tasks/TaskManager.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/translation.h>

namespace {

constexpr unsigned kBusy = 1;
// The widest text line, in pixels: the bar's width.
constexpr int kTextWidth = 188;

} // namespace

std::mutex StatusView::s_lock;
StatusView* StatusView::s_instance = nullptr;

wxBEGIN_EVENT_TABLE(StatusView, wxMiniFrame)
    EVT_PAINT(StatusView::OnPaint)
    EVT_ERASE_BACKGROUND(StatusView::OnEraseBackground)
    EVT_TIMER(StatusView::kFadeTimerId, StatusView::OnFade)
wxEND_EVENT_TABLE()

StatusView::StatusView(wxWindow* parent)
    : wxMiniFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(200, 40),
          wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT)
    , m_font(Resources::GetFont(12))
    , m_fadeTimer(this, kFadeTimerId)
    , m_barColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT))
    , m_text(_("Initializing..."))
    , m_shownText(m_text)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (m_font.IsOk())
        SetFont(m_font);
    Bind(StatusProgressEvent, &StatusView::OnProgress, this);
    {
        std::lock_guard<std::mutex> lock(s_lock);
        s_instance = this;
    }
    GetTaskManagerHooks().SetProgress = &StatusView::SetProgress;
}

StatusView::~StatusView()
{
    {
        std::lock_guard<std::mutex> lock(s_lock);
        s_instance = nullptr;
    }
    if (GetTaskManagerHooks().SetProgress == &StatusView::SetProgress)
        GetTaskManagerHooks().SetProgress = nullptr;
}

StatusView* StatusView::Get()
{
    std::lock_guard<std::mutex> lock(s_lock);
    return s_instance;
}

void StatusView::SetProgress(const wxString& text, double fraction)
{
    std::lock_guard<std::mutex> lock(s_lock);
    StatusView* view = s_instance;
    if (!view)
        return;
    if (text.empty() && fraction < 1.0) {
        const double shown = view->m_fraction.load(std::memory_order_relaxed);
        if (fraction > shown && fraction < shown + 0.05)
            return;
    }
    auto* event = new wxCommandEvent(StatusProgressEvent, 0);
    // The text is copied deeply: the event crosses threads.
    event->SetString(wxString(text.wc_str()));
    event->SetInt(int(fraction * 1000.0));
    view->QueueEvent(event);
}

void StatusView::OnProgress(wxCommandEvent& event)
{
    ApplyProgress(event.GetString(), event.GetInt() / 1000.0);
}

void StatusView::ApplyProgress(const wxString& text, double fraction)
{
    m_flags |= kBusy;
    if (!IsShown())
        Show();
    if (m_alpha < 255) {
        m_alpha = 255;
        if (CanSetTransparent())
            SetTransparent(255);
    }
    if (!text.empty() && text != m_text) {
        m_text = text;
        wxClientDC dc(this);
        dc.SetFont(GetFont());
        m_shownText = EllipsizeToWidth(dc, text, kTextWidth);
        ++m_textMeasures;
        Refresh(false);
    }
    if (fraction < 0)
        return;
    const double shown = m_fraction.load(std::memory_order_relaxed);
    if (fraction >= shown && fraction < 1.0 && fraction <= shown + 0.02)
        return;
    m_fraction.store(fraction, std::memory_order_relaxed);
    RefreshRect(m_barRect, false);
    if (fraction >= 1.0)
        Refresh(false);
}

void StatusView::OnEraseBackground(wxEraseEvent&) { }

void StatusView::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize client = GetClientSize();
    const wxBitmap& tile = GetBackgroundTile();
    if (tile.IsOk() && tile.GetWidth() > 0) {
        dc.SetClippingRegion(wxRect(client));
        for (int x = 0; x < client.x; x += tile.GetWidth())
            dc.DrawBitmap(tile, x, 0);
        dc.DestroyClippingRegion();
    } else {
        // Without the tile nothing else covers the window: its own colour does.
        dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
        dc.Clear();
    }

    dc.SetFont(GetFont());
    dc.SetTextForeground(IsDarkTheme() ? *wxWHITE : *wxBLACK);
    dc.DrawText(m_shownText, 6, 2);

    dc.SetBrush(wxBrush(wxColour(64, 64, 64)));
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawRoundedRectangle(m_barRect, 3);

    const double fraction = m_fraction.load(std::memory_order_relaxed);
    const int fill = int((m_barRect.width - 2) * fraction);
    if (fill > 0) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(m_barColour));
        dc.DrawRoundedRectangle(m_barRect.x + 1, m_barRect.y + 1, fill, m_barRect.height - 2, 3);
    }
    if (fraction >= 1.0 && !m_fadeTimer.IsRunning())
        m_fadeTimer.StartOnce(500);
}

void StatusView::OnFade(wxTimerEvent&)
{
    if (m_flags & kBusy) {
        m_flags &= ~kBusy;
        m_fadeTimer.StartOnce(500);
        return;
    }
    if (m_fraction.load(std::memory_order_relaxed) < 1.0)
        return;
    const int alpha = m_alpha;
    m_alpha = alpha - 10;
    if (alpha <= 20) {
        Hide();
        return;
    }
    if (CanSetTransparent())
        SetTransparent(wxByte(m_alpha));
    m_fadeTimer.StartOnce(200);
}
