/*
 * Keeps the video pane in step with the session's video path. A timer calls Poll, which opens,
 * replaces or deletes the shared VideoPlayer as the path changes; an opened player draws into this
 * window itself. The view keeps no player pointer and asks for it each time, since others may
 * delete it.
 */
#include "Panes/Video/VideoView.h"

#include "Engine/Core/VideoPlayer.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Session/Document/Session.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/filename.h>

namespace {

bool FileExists(const UString& path)
{
    return !path.IsEmpty() && wxFileName::FileExists(wxString::FromUTF8(path.c_str()));
}

} // namespace

wxBEGIN_EVENT_TABLE(VideoView, PaneView)
    EVT_PAINT(VideoView::OnPaint)
    EVT_ERASE_BACKGROUND(VideoView::OnEraseBackground)
    EVT_TIMER(VideoView::kPollTimerId, VideoView::OnTimer)
    EVT_KEY_DOWN(VideoView::OnKey)
    EVT_KEY_UP(VideoView::OnKey)
wxEND_EVENT_TABLE()

VideoView::VideoView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : PaneView(parent, id, position, size, style | wxBORDER_NONE)
    , m_pollTimer(this, kPollTimerId)
{
    SetName("VideoView");
    // Tells wxWidgets that the paint handler covers the whole background, so nothing is erased
    // beforehand and the picture does not flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(IsDarkTheme() ? wxColour(34, 34, 34) : wxColour(238, 238, 238));
    SetInitialSize(size);
    m_pollTimer.Start(500);
    const UString path = Session::GetCurrent()->GetVideoPath();
    if (FileExists(path))
        OpenPlayer(path);
}

// Get(false) avoids creating a player just to pause it. The player is paused, not deleted, so it
// can outlive the view.
VideoView::~VideoView()
{
    m_pollTimer.Stop();
    if (VideoPlayer* player = VideoPlayer::Get(false))
        player->Pause();
}

void VideoView::OpenPlayer(const UString& path)
{
    // Set whether or not Open succeeds, so Poll does not retry the same unplayable file at each
    // tick.
    m_open = true;
    m_path = path;
    if (VideoPlayer* player = VideoPlayer::Get(true))
        player->Open(this);
    // The track view asks the player for its strip's thumbnails when it paints.
    if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr; top && top != this)
        top->Refresh(false);
}

void VideoView::Poll()
{
    const UString path = Session::GetCurrent()->GetVideoPath();
    // A player the track view deleted (its view was reset) leaves nothing open here.
    if (m_open && !VideoPlayer::Get(false))
        m_open = false;
    if (m_open) {
        // An emptied path closes the video, whereas a path whose file is missing leaves the
        // current one open.
        if (path.IsEmpty()) {
            m_open = false;
            m_path = UString();
            VideoPlayer::Delete();
            Refresh();
        } else if (FileExists(path) && path != m_path) {
            // The old player goes first, so that OpenPlayer's Get(true) makes a new one for the
            // new file.
            VideoPlayer::Delete();
            OpenPlayer(path);
        }
    } else if (FileExists(path)) {
        OpenPlayer(path);
    }
}

void VideoView::OnTimer(wxTimerEvent&)
{
    Poll();
}

void VideoView::OnPaint(wxPaintEvent&)
{
    // Without a player on this window: the background only.
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
}

void VideoView::OnEraseBackground(wxEraseEvent&) { }

void VideoView::OnKey(wxKeyEvent& event)
{
    // The transport keys work while the video has the focus.
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    // Without another top window to forward to, the key takes its normal course; forwarding to
    // itself would recurse.
    if (!top || top == this) {
        event.Skip();
        return;
    }
    top->GetEventHandler()->ProcessEvent(event);
}
