/*
 * Builds the main window around one track view, passes its keys and the control-surface and
 * audio-device events to the transport hub, and takes it all down in order. Closing has two
 * stages: OnClose raises the shared closing flag and saves the view settings while the view
 * exists, then the destructor stops the event sources and the transport before the panes go.
 */
#include "App/MainFrame.h"

#include "App/AboutWindow.h"
#include "Engine/Core/EngineGlobals.h"
#include "Engine/Transport/NowPlaying.h"
#include "Engine/Transport/TransportEvents.h"
#include "Engine/Transport/TransportGlobals.h"
#include "Foundation/Files/Resources.h"
#include "ObjectModel/Data/Config.h"
#include "TrackView/TrackView.h"

#include <wx/fileconf.h>

bool& MainFrameClosing()
{
    static bool closing = false;
    return closing;
}

MainFrame::MainFrame()
    : wxFrame(nullptr, wxID_ANY, "Quillstone", wxDefaultPosition, wxSize(1200, 800))
{
    m_preferences = std::make_unique<wxFileConfig>(
        "Quillstone", "Quillstone Systems", wxString(), wxString(), wxCONFIG_USE_LOCAL_FILE);
    // The view gets a bare pointer to the preferences, so they are made first; as a member they
    // also outlive the DestroyChildren call in the destructor.
    m_trackView = new TrackView(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, m_preferences.get());
    m_content = m_trackView;
    // Key events do not travel from a child window to its parent, so the frame and the content
    // each need the binding.
    for (wxWindow* window : { static_cast<wxWindow*>(this), m_content }) {
        window->Bind(wxEVT_KEY_DOWN, &MainFrame::OnKey, this);
        window->Bind(wxEVT_KEY_UP, &MainFrame::OnKey, this);
    }
    Bind(kControlSurfaceCommandEvent, &MainFrame::OnControlSurfaceCommand, this);
    Bind(kAudioDeviceChangeEvent, &MainFrame::OnAudioDeviceChange, this);
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
    Bind(wxEVT_MENU, &MainFrame::OnAbout, this, wxID_ABOUT);
    // Without udev the device list is still read at every restart; only the notices are missing.
    m_cardMonitor.Start();
    m_content->SetFocus();
}

MainFrame::~MainFrame()
{
    // Goes first, so that no new card notice asks for the audio to be opened once the transport
    // has stopped.
    m_cardMonitor.Stop();
    m_transport.Stop();
    // The panes are listeners of the transport: they go while it still exists.
    DestroyChildren();
    m_content = nullptr;
    m_trackView = nullptr;
}

void MainFrame::ApplyTransportPreferences()
{
    wxFileConfig preferences("Quillstone", "Quillstone Systems", wxString(), wxString(), wxCONFIG_USE_LOCAL_FILE);
    long preRoll = 0;
    // Read gives false for a missing key, and the pre-roll time then keeps its present value.
    if (preferences.Read("PreRoll", &preRoll))
        PreRollTime() = ValidPreRollTime(preRoll);
    N::Config* config = N::Config::Get(true);
    N::Element* defaults = config ? config->FindElement(UString("Audio"), UString("Defaults")) : nullptr;
    if (!defaults)
        return;
    // A flag the element does not hold is not stored, so the process-wide value stays as it was.
    auto readFlag = [defaults](const char* name, auto&& store) {
        if (N::Property* value = defaults->GetValue(UString(name)))
            store(N::Property::ToBool(value));
    };
    readFlag("LoopPlay", [](bool on) { LoopPlay() = on; });
    readFlag("RecPreroll", [](bool on) { RecPreroll() = on; });
    readFlag("RewindOnStop", [](bool on) { RewindOnStop() = on; });
}

void MainFrame::OnClose(wxCloseEvent&)
{
    MainFrameClosing() = true;
    if (m_trackView) {
        m_trackView->SaveViewSettings(m_preferences.get());
        m_preferences->Flush();
    }
    // Destroy only schedules a frame's deletion; the event loop can still turn before the
    // destructor runs, which is why the closing flag is raised above.
    Destroy();
}

void MainFrame::OnAbout(wxCommandEvent&)
{
    // The box shows itself and destroys itself on closing, so no pointer is kept. The timeout of
    // -1 starts no timer.
    new AboutWindow(Resources::GetBitmap(1, 0, -1, -1), -1, this,
        wxBORDER_SIMPLE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR);
}

void MainFrame::OnKey(wxKeyEvent& event)
{
    int key = event.GetKeyCode();
    // The media keys arrive as ordinary key events; play/pause is the transport's Space.
    if (key == WXK_MEDIA_PLAY_PAUSE)
        key = WXK_SPACE;
    // The track keys wind (with Shift, shuttle) while held.
    key = TranslateMediaKey(key, event.GetModifiers());
    if (!m_transport.OnKey(key, event.GetEventType() == wxEVT_KEY_DOWN, event.GetModifiers()))
        event.Skip();
}

void MainFrame::OnControlSurfaceCommand(wxCommandEvent& event)
{
    m_transport.OnMenu(event);
}

void MainFrame::OnAudioDeviceChange(wxCommandEvent&)
{
    // The device catalogue's check after the rescan finds what came and what went.
    m_transport.OpenAudio(wxString(), false);
}
