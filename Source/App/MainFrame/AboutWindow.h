// AboutWindow: the about box, a small frame with a simple border that stays on top and shows the
// about picture at 60 % with the product, version and notice lines over it. It closes on any
// key, a left or right press, the loss of focus or, when one is given, a timeout; it deletes
// itself when closed. AboutPane is its one child, which draws everything.
#pragma once

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/timer.h>

class AboutPane : public wxWindow {
public:
    // image: the picture already scaled.
    AboutPane(const wxBitmap& image, wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
        long style);

    // Draws the pane on a device context of its size.
    void Draw(wxDC& dc);

    const wxString& GetVersionLine() const { return m_versionLine; }
    const wxString& GetNoticeLine() const { return m_noticeLine; }
    bool HasEncoderLogo() const { return m_encoderLogo.IsOk(); }

private:
    void OnEraseBackground(wxEraseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnMouseEvent(wxMouseEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    // Closes the about window by force, through its own event handler.
    void CloseAboutWindow();

    wxBitmap m_image;
    wxBitmap m_encoderLogo; // only when the MP3 encoder library is there
    wxString m_versionLine;
    wxString m_noticeLine;
    bool m_hadFocus = false;
};

class AboutWindow : public wxFrame {
public:
    static constexpr int kTimerId = 9999;

    // timeout in ms, 0 or less for none; the About command passes -1.
    AboutWindow(const wxBitmap& image, int timeout, wxWindow* parent, long style);
    ~AboutWindow() override;

    AboutPane* GetContent() const { return m_content; }
    // Closes the window by force, unless it is closing already.
    void CloseOnce();

private:
    void OnTimer(wxTimerEvent& event);
    void OnCloseWindow(wxCloseEvent& event);

    AboutPane* m_content = nullptr;
    wxTimer m_timer;
    int m_placement = 1; // 1: centred on the parent
    int m_timeout;
    bool m_closing = false;
};
