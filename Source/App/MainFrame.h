// MainFrame: the program's main window. It holds the transport hub (made before any pane or
// other listener, destroyed after the transport has stopped and the panes are gone), hands every
// key press and release to the transport and the control-surface and audio-device events to it.
// Its static event table (MainFrame.cpp) routes the editing commands to the focused window or
// the active pane.
#pragma once

#include "Engine/Transport/CommandCenter.h"
#include "Platform/SoundCardMonitor.h"

#include <wx/accel.h>
#include <wx/frame.h>

#include <memory>
#include <vector>

class MainFrame;
class PaneManager;
class TrackView;
class wxFileConfig;
class wxMenuBar;

// Set once the main window is going away (its close handler); from then on idle time runs no
// queued UI operations.
bool& MainFrameClosing();

// The process-wide id of the Help menu's update item; the main frame sets it to 6198 before its
// menu bar is built.
int& UpdateCheckMenuId();

// Completes a built menu bar for this platform: the Help menu gains "Check for &Update..."
// between "&Contents" and "&About...", each set apart by a separator, and the frame's accelerators
// gain Ctrl+Q for Exit (the File item keeps its Alt+F4).
void CreateAppleMenu(wxMenuBar* bar, MainFrame* frame);

class MainFrame : public wxFrame {
public:
    MainFrame();
    ~MainFrame() override;

    CommandCenter& GetTransport() { return m_transport; }
    // The window that has the keyboard focus while no pane does: the track view, shown as the
    // frame's content until the panes are docked.
    wxWindow* GetContent() const { return m_content; }
    TrackView* GetTrackView() const { return m_view; }

    // Copies the stored transport preferences into the process-wide values, at start-up.
    static void ApplyTransportPreferences();

    // The pane manager whose active pane receives the forwarded commands (the main window's
    // construction attaches it), and the track view while it exists.
    void SetPaneManager(PaneManager* manager) { m_panes = manager; }
    PaneManager* GetPaneManager() const { return m_panes; }
    void SetTrackView(wxWindow* trackView) { m_trackView = trackView; }
    // The active pane (the centre pane when none is active), null without a pane manager.
    wxWindow* GetActivePane() const;

    // Adds entries to the frame's accelerator table (kept here, as wx cannot read a table back).
    void AddAccelerators(const std::vector<wxAcceleratorEntry>& entries);
    const std::vector<wxAcceleratorEntry>& GetAccelerators() const { return m_accelerators; }

    // The editing commands, their update-UI requests and the track view's own commands handed
    // on (see MainFrame.cpp).
    void ForwardCommand(wxCommandEvent& event);
    void ForwardUpdateUI(wxUpdateUIEvent& event);
    void ForwardToTrackView(wxCommandEvent& event);

private:
    // The close of the main window (never refused yet: nothing asks to save so far).
    void OnClose(wxCloseEvent& event);
    // About: the about box over the frame.
    void OnAbout(wxCommandEvent& event);
    // Exit: closes the frame (which may still refuse).
    void OnExit(wxCommandEvent& event);
    // Key-down and key-up: passed on (skipped) only when the transport does not take the key.
    void OnKey(wxKeyEvent& event);
    // A control-surface command and the Transport menu: to CommandCenter::OnMenu.
    void OnCommandCenterEvent(wxCommandEvent& event);
    void OnTransportMenu(wxCommandEvent& event);
    void OnAudioDevicesChanged(wxCommandEvent& event);
    // A plug-in waiting for its set-up: initialised when the client data is a Plugin.
    void OnPluginEvent(wxCommandEvent& event);
    // Consumes its accelerator and does nothing.
    void OnIgnoreCommand(wxCommandEvent& event);
    void OnUpdateSave(wxUpdateUIEvent& event);
    // New, Open..., Export... and Publish... are disabled while the transport records.
    void OnUpdateFileCommands(wxUpdateUIEvent& event);

    CommandCenter m_transport;
    // Sound cards coming and going reach OnAudioDeviceChange through it; it stops before the hub
    // goes.
    SoundCardMonitor m_cardMonitor;
    // The user preferences the track view reads and writes its view settings in.
    std::unique_ptr<wxFileConfig> m_preferences;
    wxWindow* m_content = nullptr;
    TrackView* m_view = nullptr;
    PaneManager* m_panes = nullptr;
    // Where track-view commands go: the frame's own view, or another window a test sets.
    wxWindow* m_trackView = nullptr;
    std::vector<wxAcceleratorEntry> m_accelerators;

    wxDECLARE_EVENT_TABLE();
};
