// StatusView: the one status window, a small floating window over the main window's top right
// that draws a line of status text above a progress bar while background work runs, and fades
// out by itself once the work is done. Work on any thread reports through SetProgress, which
// queues the status-progress event (text, fraction x 1000) to the window; the task manager's
// progress goes there too while the window exists.
#pragma once

#include <wx/font.h>
#include <wx/minifram.h>
#include <wx/timer.h>

#include <atomic>
#include <mutex>

class StatusView : public wxMiniFrame {
public:
    static constexpr int kFadeTimerId = 7797;

    explicit StatusView(wxWindow* parent);
    ~StatusView() override;

    // Any thread. An empty text keeps the shown one; a negative fraction changes only the text;
    // 1.0 or more means finished. A textless step that advances the bar by less than 0.05 is
    // dropped here, before anything is queued.
    static void SetProgress(const wxString& text, double fraction);
    static StatusView* Get();

    // What the window holds and draws (tests).
    wxString GetText() const { return m_text; }
    wxString GetShownText() const { return m_shownText; }
    double GetFraction() const { return m_fraction.load(std::memory_order_relaxed); }
    int GetAlpha() const { return m_alpha; }
    const wxRect& GetBarRect() const { return m_barRect; }
    // How often a new text was measured to fit the window.
    int GetTextMeasures() const { return m_textMeasures; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnProgress(wxCommandEvent& event);
    void ApplyProgress(const wxString& text, double fraction);
    void OnFade(wxTimerEvent& event);

    // The instance pointer and everything a reporting thread does with it are under this lock,
    // which the destructor takes first: no thread queues to a window being destroyed.
    static std::mutex s_lock;
    static StatusView* s_instance;

    wxFont m_font;
    wxTimer m_fadeTimer;
    wxRect m_barRect { 6, 22, 188, 8 };
    wxColour m_barColour;
    int m_alpha = 255;
    unsigned m_flags = 0; // bit 0: busy, set by every update, cleared by the fade timer
    wxString m_text;
    wxString m_shownText;
    std::atomic<double> m_fraction { 0.0 };
    int m_textMeasures = 0;

    wxDECLARE_EVENT_TABLE();
};
