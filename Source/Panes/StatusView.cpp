#include "Panes/StatusView.h"

#include "Foundation/Events/ProgramEvents.h"
#include "Foundation/Tasks/TaskManager.h"

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/translation.h>

std::atomic<StatusView*> StatusView::s_instance { nullptr };

StatusView::StatusView(wxWindow* parent)
    : wxMiniFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(200, 40),
          wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT)
    , m_fadeTimer(this, kFadeTimerId)
    , m_text(_("Initializing..."))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_label = new wxStaticText(this, wxID_ANY, m_text, wxDefaultPosition, wxDefaultSize,
        wxST_ELLIPSIZE_END | wxST_NO_AUTORESIZE);
    m_gauge = new wxGauge(this, wxID_ANY, 1000, wxDefaultPosition, wxSize(188, 8));
    sizer->Add(m_label, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);
    sizer->Add(m_gauge, 0, wxEXPAND | wxALL, 4);
    SetSizer(sizer);
    Bind(StatusProgressEvent, &StatusView::OnProgress, this);
    Bind(wxEVT_TIMER, &StatusView::OnFade, this, kFadeTimerId);
    s_instance.store(this, std::memory_order_release);
    GetTaskManagerHooks().SetProgress = &StatusView::SetProgress;
}

StatusView::~StatusView()
{
    s_instance.store(nullptr, std::memory_order_release);
    if (GetTaskManagerHooks().SetProgress == &StatusView::SetProgress)
        GetTaskManagerHooks().SetProgress = nullptr;
}

void StatusView::SetProgress(const wxString& text, double fraction)
{
    StatusView* view = Get();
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
    if (StatusView* still = Get())
        still->QueueEvent(event);
    else
        delete event;
}

void StatusView::OnProgress(wxCommandEvent& event)
{
    Update(event.GetString(), event.GetInt() / 1000.0);
}

void StatusView::Update(const wxString& text, double fraction)
{
    m_busy = true;
    if (!IsShown())
        Show();
    if (m_alpha < 255) {
        m_alpha = 255;
        SetTransparent(255);
    }
    if (!text.empty() && text != m_text) {
        m_text = text;
        m_label->SetLabel(text);
    }
    if (fraction < 0)
        return;
    const double shown = m_fraction.load(std::memory_order_relaxed);
    if (fraction >= shown && fraction < 1.0 && fraction <= shown + 0.02)
        return;
    m_fraction.store(fraction, std::memory_order_relaxed);
    m_gauge->SetValue(int(std::min(fraction, 1.0) * 1000.0));
    if (fraction >= 1.0 && !m_fadeTimer.IsRunning())
        m_fadeTimer.StartOnce(500);
}

void StatusView::OnFade(wxTimerEvent&)
{
    if (m_busy) {
        m_busy = false;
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
    SetTransparent(wxByte(m_alpha));
    m_fadeTimer.StartOnce(200);
}
