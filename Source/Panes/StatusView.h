// StatusView: the one status window, a small floating window over the main window's top right
// that shows a line of status text above a progress bar while background work runs, and fades
// out by itself once the work is done. Work on any thread reports through SetProgress, which
// queues the status-progress event (text, fraction x 1000) to the window; the task manager's
// progress goes there too while the window exists.
#pragma once

#include <wx/minifram.h>
#include <wx/timer.h>

#include <atomic>

class wxGauge;
class wxStaticText;

class StatusView : public wxMiniFrame {
public:
    static constexpr int kFadeTimerId = 7797;

    explicit StatusView(wxWindow* parent);
    ~StatusView() override;

    // Any thread. An empty text keeps the shown one; a negative fraction changes only the text;
    // 1.0 or more means finished. A textless step that advances the bar by less than 0.05 is
    // dropped here, before anything is queued.
    static void SetProgress(const wxString& text, double fraction);
    static StatusView* Get() { return s_instance.load(std::memory_order_acquire); }

    // What the window shows (tests).
    wxString GetText() const { return m_text; }
    double GetFraction() const { return m_fraction.load(std::memory_order_relaxed); }
    int GetAlpha() const { return m_alpha; }

private:
    void OnProgress(wxCommandEvent& event);
    void Update(const wxString& text, double fraction);
    void OnFade(wxTimerEvent& event);

    static std::atomic<StatusView*> s_instance;

    wxTimer m_fadeTimer;
    wxStaticText* m_label = nullptr;
    wxGauge* m_gauge = nullptr;
    int m_alpha = 255;
    bool m_busy = false;
    wxString m_text;
    std::atomic<double> m_fraction { 0.0 };
};
