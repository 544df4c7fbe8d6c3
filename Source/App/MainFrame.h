// MainFrame: the program's main window. It holds the transport hub (made before any pane or
// other listener, destroyed after the transport has stopped and the panes are gone), hands every
// key press and release to the transport and the control-surface and audio-device events to it.
#pragma once

#include "Engine/Transport/CommandCenter.h"
#include "Platform/SoundCardMonitor.h"

#include <wx/frame.h>

#include <memory>

class TrackView;
class wxFileConfig;

// Set once the main window is going away (its close handler); from then on idle time runs no
// queued UI operations.
bool& MainFrameClosing();

class MainFrame : public wxFrame {
public:
    MainFrame();
    ~MainFrame() override;

    CommandCenter& GetTransport() { return m_transport; }
    // The window that has the keyboard focus while no pane does: the track view, shown as the
    // frame's content until the panes are docked.
    wxWindow* GetContent() const { return m_content; }
    TrackView* GetTrackView() const { return m_trackView; }

    // Copies the stored transport preferences into the process-wide values, at start-up.
    static void ApplyTransportPreferences();

private:
    // The close of the main window (never refused yet: nothing asks to save so far).
    void OnClose(wxCloseEvent& event);
    // About: the about box over the frame.
    void OnAbout(wxCommandEvent& event);
    // Key-down and key-up: passed on (skipped) only when the transport does not take the key.
    void OnKey(wxKeyEvent& event);
    void OnControlSurfaceCommand(wxCommandEvent& event);
    void OnAudioDeviceChange(wxCommandEvent& event);

    CommandCenter m_transport;
    // Sound cards coming and going reach OnAudioDeviceChange through it; it stops before the hub
    // goes.
    SoundCardMonitor m_cardMonitor;
    // The user preferences the track view reads and writes its view settings in.
    std::unique_ptr<wxFileConfig> m_preferences;
    wxWindow* m_content = nullptr;
    TrackView* m_trackView = nullptr;
};
