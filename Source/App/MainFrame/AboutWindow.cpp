/*
 * Shows an about box: a frame sized to the reduced picture plus a strip below it, and a pane that
 * paints the picture and the texts. The pane turns a key, a left or right press or the loss of
 * focus into a request to close, and the frame's optional timer makes the same request. They meet
 * in CloseOnce, where m_closing lets just the first one through.
 */
#include "App/MainFrame/AboutWindow.h"

#include "AudioFiles/Codecs/Mp3/ExtEncoderFile.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"
#include "Foundation/Text/ProductInfo.h"

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/intl.h>

namespace {

const char* const kWebAddress = "www.quillstone.example";
const char* const kContactAddress = "support@quillstone.example";
const char* const kNotice = "Copyright \xc2\xa9 Quillstone Systems. All rights reserved.";
// The interface's own face; fontconfig stands in its closest face where it is not installed.
const char* const kFace = "Lucida Grande";

wxFont AboutFont(int points)
{
    return wxFont(wxFontInfo(points).FaceName(kFace));
}

} // namespace

AboutPane::AboutPane(const wxBitmap& image, wxWindow* parent, wxWindowID id, const wxPoint& position,
    const wxSize& size, long style)
    : wxWindow(parent, id, position, size, style | wxWANTS_CHARS)
    , m_image(image)
{
    // With this style the system leaves the background alone, so Draw has to fill the whole client
    // area before it paints anything else.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const ProductVersionNumbers version = GetProductVersionNumbers();
    // The minor number is padded to two digits: major 3, minor 7 and build 12 give "Version 3.07.
    // Build 12".
    m_versionLine = wxString::Format("%s. Version %d.%02d. Build %d", GetProductName().ToWxString(), version.major,
        version.minor, version.build);
    m_noticeLine = wxString::FromUTF8(kNotice);
    // Without the encoder the logo stays invalid, and Draw takes that as the sign to leave out the
    // credit line too.
    if (ExtEncoderFile::IsAvailable()) {
        const double s = GetInterfaceScale();
        m_encoderLogo = Resources::GetBitmap(15, 1, int(72 * s), int(40 * s));
    }
    Bind(wxEVT_ERASE_BACKGROUND, &AboutPane::OnEraseBackground, this);
    Bind(wxEVT_PAINT, &AboutPane::OnPaint, this);
    Bind(wxEVT_CHAR, &AboutPane::OnChar, this);
    Bind(wxEVT_KILL_FOCUS, &AboutPane::OnKillFocus, this);
    // The focus counts once the box's window was active: a box that the desktop never
    // activated (no window manager) would otherwise lose a focus it never really had.
    parent->Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
        // Once set it stays set: the window may be deactivated before the pane's focus loss
        // arrives, and OnKillFocus must still see that the box had been active.
        m_hadFocus = m_hadFocus || event.GetActive();
        event.Skip();
    });
    for (const wxEventTypeTag<wxMouseEvent>& type : { wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
             wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN,
             wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK, wxEVT_AUX2_DOWN, wxEVT_AUX2_UP, wxEVT_AUX2_DCLICK, wxEVT_MOTION,
             wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL, wxEVT_MAGNIFY })
        Bind(type, &AboutPane::OnMouseEvent, this);
}

void AboutPane::Draw(wxDC& dc)
{
    const double s = GetInterfaceScale();
    const wxSize size = GetClientSize();
    const int w = size.x, h = size.y;
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    if (m_image.IsOk())
        dc.DrawBitmap(m_image, 0, 0, true);
    dc.SetFont(AboutFont(11));
    dc.SetTextForeground(wxColour(128, 128, 128));
    if (m_encoderLogo.IsOk()) {
        dc.DrawBitmap(m_encoderLogo, int(80 * s), int(390 * s), true);
        dc.DrawText(_("MP3 encoding by the LAME encoder library"), int(160 * s), int(404 * s));
    }
    const int centred = wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
    dc.SetFont(AboutFont(12));
    // These rectangles are shifted down but keep the full height, so their middles lie the whole
    // offset below the pane's: at scale 1 and a height of 400, at 265, 285 and 305. The version
    // line's rectangle is shortened by its offset instead, which moves its middle by half of it,
    // to 225.
    WrapTextToWidth(dc, kWebAddress, wxRect(0, int(65 * s), w, h), centred);
    WrapTextToWidth(dc, kContactAddress, wxRect(0, int(85 * s), w, h), centred);
    WrapTextToWidth(dc, m_noticeLine, wxRect(0, int(105 * s), w, h), centred);
    dc.SetFont(AboutFont(14));
    dc.SetTextForeground(wxColour(204, 204, 204));
    WrapTextToWidth(dc, m_versionLine, wxRect(0, int(50 * s), w, h - int(50 * s)), centred);
}

void AboutPane::OnEraseBackground(wxEraseEvent& event)
{
    if (wxDC* dc = event.GetDC())
        Draw(*dc);
}

void AboutPane::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    Draw(dc);
}

void AboutPane::OnChar(wxKeyEvent&)
{
    CloseAboutWindow();
}

void AboutPane::OnMouseEvent(wxMouseEvent& event)
{
    // The other mouse events end here without effect, as none is skipped.
    if (event.GetEventType() == wxEVT_LEFT_DOWN || event.GetEventType() == wxEVT_RIGHT_DOWN)
        CloseAboutWindow();
}

void AboutPane::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
    if (m_hadFocus)
        CloseAboutWindow();
}

void AboutPane::CloseAboutWindow()
{
    // An AboutWindow parent is closed through its guard; another kind of parent is closed
    // directly, with no chance to veto.
    if (auto* about = dynamic_cast<AboutWindow*>(GetParent()))
        about->CloseOnce();
    else if (wxWindow* window = GetParent())
        window->Close(true);
}

AboutWindow::AboutWindow(const wxBitmap& image, int timeout, wxWindow* parent, long style)
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(100, 100), style)
    , m_timer(this, kTimerId)
    , m_timeout(timeout)
{
    wxBitmap scaled;
    if (image.IsOk()) {
        const wxImage picture = image.ConvertToImage();
        // The sizes are cut to whole pixels: 1001 by 601 becomes 600 by 360. A picture one pixel
        // wide or high would come to 0, which cannot be scaled, so the box then goes without a
        // picture.
        const int width = int(image.GetWidth() * 0.6), height = int(image.GetHeight() * 0.6);
        if (width > 0 && height > 0)
            scaled = wxBitmap(picture.Scale(width, height, wxIMAGE_QUALITY_HIGH));
    }
    m_content = new AboutPane(scaled, this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    const int width = scaled.IsOk() ? scaled.GetWidth() : 0, height = scaled.IsOk() ? scaled.GetHeight() : 0;
    // The pane is the frame's single child, so the frame stretches it over this area. At scale 1 a
    // 600 by 360 picture gives 600 by 390.
    SetClientSize(width, height + int(30 * GetInterfaceScale()));
    Bind(wxEVT_TIMER, &AboutWindow::OnTimer, this, kTimerId);
    Bind(wxEVT_CLOSE_WINDOW, &AboutWindow::OnCloseWindow, this);
    // Centring uses the window's size, so it follows SetClientSize.
    if (m_placement == 1)
        CentreOnParent(wxBOTH);
    else
        CentreOnScreen(wxBOTH);
    // With a timeout of zero or less the box stays until the user dismisses it.
    if (m_timeout > 0)
        m_timer.StartOnce(m_timeout);
    Show();
    m_content->SetFocus();
    // Paints at once instead of waiting for the event loop.
    Update();
}

AboutWindow::~AboutWindow()
{
    // The content loses its focus while it goes; that is no request to close any more, and it
    // goes while this is still an about window.
    m_closing = true;
    m_timer.Stop();
    DestroyChildren();
    m_content = nullptr;
}

void AboutWindow::CloseOnce()
{
    // Close runs OnCloseWindow before it returns, and that sets the flag. If the pane loses its
    // focus as the box goes, the second request from OnKillFocus stops here.
    if (!m_closing)
        Close(true);
}

void AboutWindow::OnTimer(wxTimerEvent&)
{
    CloseOnce();
}

void AboutWindow::OnCloseWindow(wxCloseEvent&)
{
    m_closing = true;
    // The window outlives this handler for a moment, since Destroy defers the deletion, so the
    // timer is stopped now.
    m_timer.Stop();
    Destroy();
}
