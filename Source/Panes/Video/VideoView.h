// VideoView: the video pane ("Video"), floating when first shown, where the session's video plays
// in step with the transport. Every half second it checks the session's video: it opens the
// player on itself when a video comes, replaces the player when the video changes and closes it
// when the video goes; a video file that went missing keeps the player it has.
#pragma once

#include "Docking/PaneView.h"
#include "Foundation/Text/UString.h"

#include <wx/timer.h>

class VideoView : public PaneView {
public:
    static constexpr int kPollTimerId = 789;

    VideoView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);
    ~VideoView() override;

    bool IsOpen() const { return m_open; }
    const UString& GetShownPath() const { return m_path; }
    // What the poll timer does, also called by tests.
    void Poll();

private:
    void OpenPlayer(const UString& path);
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnKey(wxKeyEvent& event);

    bool m_open = false;
    UString m_path;
    wxTimer m_pollTimer;

    wxDECLARE_EVENT_TABLE();
};
