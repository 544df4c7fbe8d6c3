#include "App/MainFrame/MainFrame.h"

#include "App/MainFrame/AboutWindow.h"
#include "App/MainFrame/FileCommandHooks.h"
#include "Docking/Manager/PaneManagerEvent.h"
#include "Engine/Core/EngineGlobals.h"
#include "Docking/Manager/PaneManager.h"
#include "Docking/ToolBar/ToolBar.h"
#include "Effects/Plugins/Plugin.h"
#include "Engine/Transport/NowPlaying.h"
#include "Engine/Transport/TransportGlobals.h"
#include "Foundation/Events/ProgramEvents.h"
#include "Foundation/Files/Resources.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "ObjectModel/Data/Config.h"
#include "ObjectModel/Values/PropertyType.h"
#include "TrackView/State/TrackView.h"

#include <wx/fileconf.h>
#include <wx/menu.h>
#include <wx/textentry.h>
#include <wx/translation.h>

bool& MainFrameClosing()
{
    static bool closing = false;
    return closing;
}

int& UpdateCheckMenuId()
{
    static int id = wxID_ANY;
    return id;
}

bool& SynchronizationEnabled()
{
    static bool on = false;
    return on;
}

namespace {

// The command ids the table names by number.
constexpr int kRenameCommand = 6131;

// The toolbar's Undo, Redo and zoom tools act on the session's history and the track view,
// whatever pane has the focus: their commands and their state are the track view's.
bool IsTrackViewTool(const wxEvent& event, const wxObject* toolbar)
{
    const int id = event.GetId();
    return toolbar && event.GetEventObject() == toolbar
        && (id == wxID_UNDO || id == wxID_REDO || id == wxID_ZOOM_IN || id == wxID_ZOOM_OUT);
}
constexpr int kIgnoreCommand = 6205;
constexpr int kFirstTransportCommand = 6249;
constexpr int kLastTransportCommand = 6298;

} // namespace

// For one event the first entry whose handler does not skip it wins: the order matters. Later
// parts of the main window add their entries at their places in this one table.
// clang-format off
wxBEGIN_EVENT_TABLE(MainFrame, wxFrame)
    // Window and system events.
    EVT_CLOSE(MainFrame::OnClose)
    EVT_ACTIVATE(MainFrame::OnActivate)
    EVT_SIZE(MainFrame::OnSize)
    EVT_MOVE(MainFrame::OnMove)
    EVT_SYS_COLOUR_CHANGED(MainFrame::OnSysColourChanged)
    EVT_CHAR_HOOK(MainFrame::OnCharHook)
    EVT_TOOL_ENTER(wxID_ANY, MainFrame::UpdateUndoToolHelp)
    EVT_TIMER(MainFrame::kHousekeepingTimerId, MainFrame::OnTimer)
    EVT_TIMER(MainFrame::kDocumentSaveTimerId, MainFrame::OnDocumentSaveTimer)
    // Events other threads and parts queue to the frame.
    EVT_COMMAND(wxID_ANY, ResetViewEvent, MainFrame::OnResetViewEvent)
    EVT_COMMAND(wxID_ANY, MidiSetupChangedEvent, MainFrame::OnMidiDevicesChanged)
    EVT_COMMAND(wxID_ANY, ProgressFinishedEvent, MainFrame::OnProgressFinished)
    // Commands with their own handlers.
    EVT_UPDATE_UI(wxID_SAVE, MainFrame::OnUpdateSave)
    EVT_MENU(wxID_SAVE, MainFrame::OnFileSave)
    EVT_MENU(wxID_SAVEAS, MainFrame::OnSaveAs)
    EVT_MENU(6004, MainFrame::OnSaveAs)                // Save As Template...
    EVT_MENU(wxID_EXIT, MainFrame::OnExit)
    EVT_MENU(wxID_OPEN, MainFrame::OnOpenSession)
    EVT_MENU(6718, MainFrame::OnOpenRemoteSession)     // a peer's offered session
    EVT_MENU(6002, MainFrame::OnImportFromDevice)
    EVT_MENU(6005, MainFrame::OnFileExportAs)
    EVT_MENU(MainFrame::kPublishCommand, MainFrame::OnPublish)
    EVT_MENU(6022, MainFrame::OnMusicReport)
    EVT_MENU_RANGE(wxID_FILE1, wxID_FILE9, MainFrame::OnMRUFile)
    EVT_MENU(6021, MainFrame::OnSessionProperties)
    EVT_UPDATE_UI(6002, MainFrame::OnUpdateFileDialogs)
    EVT_UPDATE_UI(6021, MainFrame::OnUpdateFileDialogs)
    EVT_UPDATE_UI(6022, MainFrame::OnUpdateFileDialogs)
    EVT_UPDATE_UI(wxID_NEW, MainFrame::OnUpdateFileCommands)
    EVT_UPDATE_UI(wxID_OPEN, MainFrame::OnUpdateFileCommands)
    EVT_UPDATE_UI(6005, MainFrame::OnUpdateFileCommands)
    EVT_UPDATE_UI(6020, MainFrame::OnUpdateFileCommands)
    EVT_MENU(kIgnoreCommand, MainFrame::OnIgnoreCommand)
    EVT_MENU(wxID_ABOUT, MainFrame::OnAbout)
    EVT_MENU(MainFrame::kUpdateCheckId, MainFrame::OnCheckForUpdate)
    EVT_COMMAND(wxID_ANY, CheckForUpdateEvent, MainFrame::OnCheckForUpdate)
    EVT_MENU(MainFrame::kDisplayTranscriptionCommand, MainFrame::OnDisplayTranscription)
    EVT_UPDATE_UI(MainFrame::kDisplayTranscriptionCommand, MainFrame::OnUpdateDisplayTranscription)
    EVT_KEY_DOWN(MainFrame::OnKeyDown)
    EVT_KEY_UP(MainFrame::OnKeyUp)
    EVT_COMMAND(wxID_ANY, AudioDeviceChangedEvent, MainFrame::OnAudioDevicesChanged)
    EVT_COMMAND(wxID_ANY, ControlSurfaceCommandEvent, MainFrame::OnCommandCenterEvent)
    EVT_MENU_RANGE(kFirstTransportCommand, kLastTransportCommand, MainFrame::OnTransportMenu)
    EVT_COMMAND(wxID_ANY, PluginInitEvent, MainFrame::OnPluginEvent)
    // Documents and URLs handed over by the system, the command line or a second launch.
    EVT_COMMAND(wxID_ANY, OpenFileRequestEvent, MainFrame::OnOpenFileEvent)
    EVT_COMMAND(wxID_ANY, OpenFileEvent, MainFrame::OnOpenFileEvent2)
    EVT_COMMAND(wxID_ANY, OpenURLEvent, MainFrame::OnOpenURLEvent)
    EVT_MENU(wxID_NEW, MainFrame::OnNewSession)
    EVT_MENU(MainFrame::kNewDefaultId, MainFrame::OnNewSession)
    EVT_MENU_RANGE(MainFrame::kFirstTemplateId, MainFrame::kLastTemplateId, MainFrame::OnNewSession)
    // The optional panes and the View menu's pane commands.
    EVT_PANE_CREATE(MainFrame::OnCreatePaneEvent)
    EVT_MENU_RANGE(6147, 6158, MainFrame::OnTogglePane)
    EVT_UPDATE_UI_RANGE(6154, 6158, MainFrame::OnUpdateTogglePane)
    // Preferences, the Window menu, the transport bar's keys and Help.
    EVT_MENU(wxID_PREFERENCES, MainFrame::OnPreferences)
    EVT_MENU(6189, MainFrame::OnMinimize)
    EVT_MENU(6190, MainFrame::OnZoomWindow)
    EVT_MENU(6191, MainFrame::OnRestoreWindow)
    EVT_UPDATE_UI(6189, MainFrame::OnUpdateWindowMenu)
    EVT_UPDATE_UI(6190, MainFrame::OnUpdateWindowMenu)
    EVT_UPDATE_UI(6195, MainFrame::OnUpdateWindowMenu)
    EVT_MENU(6194, MainFrame::OnCloseActivePane)
    EVT_MENU(6195, MainFrame::OnResetLayout)
    EVT_MENU(MainFrame::kTransportKeyG, MainFrame::OnToolViewKey)
    EVT_MENU(MainFrame::kTransportKeyM, MainFrame::OnToolViewKey)
    EVT_MENU(wxID_HELP_CONTENTS, MainFrame::OnHelpContents)

    // Commands handed to the focused window or the active pane.
    EVT_MENU(6000, MainFrame::ForwardCommand)          // Import...
    EVT_MENU(6006, MainFrame::ForwardCommand)          // Export Selection...
    EVT_MENU(6007, MainFrame::ForwardCommand)          // Export Tracks...
    EVT_MENU(wxID_CUT, MainFrame::ForwardCommand)
    EVT_MENU(6139, MainFrame::ForwardCommand)          // Ctrl+Shift+X
    EVT_MENU(6140, MainFrame::ForwardCommand)          // Ctrl+Alt+X, Alt+X
    EVT_MENU(wxID_COPY, MainFrame::ForwardCommand)
    EVT_MENU(wxID_PASTE, MainFrame::ForwardCommand)
    EVT_MENU(6125, MainFrame::ForwardCommand)          // Insert
    EVT_MENU(wxID_REPLACE, MainFrame::ForwardCommand)
    EVT_MENU(wxID_DELETE, MainFrame::ForwardCommand)   // Clear
    EVT_MENU(6339, MainFrame::ForwardCommand)          // Mute
    EVT_MENU(wxID_UNDO, MainFrame::ForwardCommand)
    EVT_MENU(wxID_REDO, MainFrame::ForwardCommand)
    EVT_MENU(wxID_ZOOM_IN, MainFrame::ForwardCommand)
    EVT_MENU(wxID_ZOOM_OUT, MainFrame::ForwardCommand)
    EVT_MENU(6159, MainFrame::ForwardCommand)          // Zoom Selection
    EVT_MENU(6160, MainFrame::ForwardCommand)          // Increase Height
    EVT_MENU(6161, MainFrame::ForwardCommand)          // Decrease Height
    EVT_MENU(6167, MainFrame::ForwardCommand)          // Show waveforms
    EVT_MENU(6168, MainFrame::ForwardCommand)          // Show only peaks
    EVT_MENU(6173, MainFrame::ForwardCommand)          // Scroll view during playback
    EVT_MENU(6170, MainFrame::ForwardCommand)          // Grid Enabled
    EVT_MENU(6171, MainFrame::ForwardCommand)          // Fine Grid
    EVT_MENU(kRenameCommand, MainFrame::ForwardCommand)
    EVT_MENU(wxID_PROPERTIES, MainFrame::ForwardCommand)
    EVT_MENU(6126, MainFrame::ForwardCommand)          // Split
    EVT_MENU(wxID_DUPLICATE, MainFrame::ForwardCommand)
    EVT_MENU(6128, MainFrame::ForwardCommand)          // Fade
    EVT_MENU(wxID_TOP, MainFrame::ForwardCommand)
    EVT_MENU(6133, MainFrame::ForwardCommand)
    EVT_MENU(6179, MainFrame::ForwardCommand)          // Split Stereo
    EVT_MENU(6180, MainFrame::ForwardCommand)          // Split by Speaker
    EVT_MENU(6181, MainFrame::ForwardCommand)          // Auto Level
    EVT_MENU(6135, MainFrame::ForwardCommand)          // Merge
    EVT_MENU(6188, MainFrame::ForwardCommand)
    EVT_MENU(6144, MainFrame::ForwardCommand)          // Transcribe...
    EVT_MENU(6001, MainFrame::ForwardCommand)          // Import Media Item...
    EVT_MENU(6255, MainFrame::ForwardCommand)          // Play Selection
    EVT_MENU(6257, MainFrame::ForwardCommand)          // Rehearse Clip

    // Their update-UI requests, handed on the same way.
    EVT_UPDATE_UI(6001, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6006, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6007, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(wxID_CUT, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6139, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6140, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(wxID_COPY, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(wxID_PASTE, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(wxID_REPLACE, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6125, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(wxID_DELETE, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(kRenameCommand, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6339, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(wxID_PROPERTIES, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6126, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(wxID_DUPLICATE, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6128, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6179, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6180, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6181, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6135, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6188, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(wxID_UNDO, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(wxID_REDO, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6144, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(wxID_ZOOM_IN, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(wxID_ZOOM_OUT, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6159, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6160, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6161, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6167, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6168, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6173, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6170, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6171, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6255, MainFrame::ForwardUpdateUI)
    EVT_UPDATE_UI(6257, MainFrame::ForwardUpdateUI)

    // Commands for the track view, whatever has the focus.
    EVT_MENU(6145, MainFrame::ForwardToTrackView)      // the colour pane's apply-colour
    EVT_MENU(6499, MainFrame::ForwardToTrackView)      // Paste Clip
    EVT_MENU(6500, MainFrame::ForwardToTrackView)      // Insert Clip
    EVT_MENU(6305, MainFrame::ForwardToTrackView)      // previous track
    EVT_MENU(6306, MainFrame::ForwardToTrackView)      // next track
wxEND_EVENT_TABLE()
// clang-format on

void MainFrame::OnAbout(wxCommandEvent&)
{
    new AboutWindow(Resources::GetBitmap(1, 0, -1, -1), -1, this,
        wxBORDER_SIMPLE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR);
}

void MainFrame::OnCommandCenterEvent(wxCommandEvent& event)
{
    m_transport.OnMenu(event);
}

void MainFrame::OnTransportMenu(wxCommandEvent& event)
{
    // The range holds commands the hub does not take (Play Selection, Rehearse Clip): they go on
    // to their later entries.
    if (!m_transport.OnMenu(event))
        event.Skip();
}

void MainFrame::OnPluginEvent(wxCommandEvent& event)
{
    // The senders hand the plug-in as an object of the model; its registered type tells whether
    // it is one, so a foreign pointer is never taken for a plug-in.
    auto* object = static_cast<N::Property*>(event.GetClientData());
    if (object && N::PropertyType::IsKindOfName(object->GetType(), "Plugin"))
        static_cast<Plugin*>(object)->Init(false);
}

void MainFrame::OnIgnoreCommand(wxCommandEvent&)
{
}

void MainFrame::OnUpdateSave(wxUpdateUIEvent& event)
{
    event.Enable(true);
}

void MainFrame::OnUpdateFileCommands(wxUpdateUIEvent& event)
{
    // Export and Publish have no dialog to run until one is installed.
    const FileCommandHooks& hooks = GetFileCommandHooks();
    const int id = event.GetId();
    const bool offered = (id != kPublishCommand || hooks.RunPublish) && (id != 6005 || hooks.RunExport);
    event.Enable(offered && m_transport.GetState() != CommandCenter::kRecord);
}

wxWindow* MainFrame::GetActivePane() const
{
    return m_paneManager.GetActivePane();
}

void MainFrame::AddAccelerators(const std::vector<wxAcceleratorEntry>& entries)
{
    m_accelerators.insert(m_accelerators.end(), entries.begin(), entries.end());
    SetAcceleratorTable(wxAcceleratorTable(int(m_accelerators.size()), m_accelerators.data()));
}

void MainFrame::ForwardCommand(wxCommandEvent& event)
{
    // Rename's accelerator is Enter, which belongs to the dialog while one runs.
    if (event.GetId() == kRenameCommand && ModalDialogMarker::Get())
        return;
    // Asked windows must not hand it back up to the frame.
    event.StopPropagation();
    if (m_trackView && IsTrackViewTool(event, m_toolbar)) {
        m_trackView->GetEventHandler()->ProcessEvent(event);
        return;
    }
    wxWindow* focus = wxWindow::FindFocus();
    if (focus == this)
        focus = nullptr;
    if (focus && focus->GetEventHandler()->ProcessEvent(event))
        return;
    // A text control keeps its own editing keys (GTK's native handling of Delete, Enter and the
    // clipboard keys): the command goes back unhandled.
    if (focus && dynamic_cast<wxTextEntry*>(focus)) {
        event.Skip();
        return;
    }
    wxWindow* pane = GetActivePane();
    if (pane && pane != focus)
        pane->GetEventHandler()->ProcessEvent(event);
}

void MainFrame::ForwardUpdateUI(wxUpdateUIEvent& event)
{
    if (IsIconized()) {
        event.Enable(false);
        return;
    }
    event.StopPropagation();
    if (m_trackView && IsTrackViewTool(event, m_toolbar)) {
        if (!m_trackView->GetEventHandler()->ProcessEvent(event))
            event.Enable(false);
        return;
    }
    wxWindow* focus = wxWindow::FindFocus();
    if (focus == this)
        focus = nullptr;
    if (focus && focus->GetEventHandler()->ProcessEvent(event))
        return;
    if (m_trackView) {
        wxWindow* pane = GetActivePane();
        if (pane && pane != focus && pane->GetEventHandler()->ProcessEvent(event))
            return;
    }
    event.Enable(false);
}

void MainFrame::ForwardToTrackView(wxCommandEvent& event)
{
    event.StopPropagation();
    if (m_trackView)
        m_trackView->GetEventHandler()->ProcessEvent(event);
}

void CreateAppleMenu(wxMenuBar* bar, MainFrame* frame)
{
    wxMenu* help = nullptr;
    if (!bar || !bar->FindItem(wxID_HELP_CONTENTS, &help) || !help)
        return;
    size_t position = 0;
    const wxMenuItemList& items = help->GetMenuItems();
    for (wxMenuItem* item : items) {
        if (item->GetId() == wxID_HELP_CONTENTS)
            break;
        ++position;
    }
    help->InsertSeparator(++position);
    help->Insert(++position, UpdateCheckMenuId(), _("Check for &Update..."));
    ++position;
    if (position >= help->GetMenuItemCount() || !help->FindItemByPosition(position)->IsSeparator())
        help->InsertSeparator(position);
    if (frame)
        frame->AddAccelerators({ wxAcceleratorEntry(wxACCEL_CTRL, 'Q', wxID_EXIT) });
}
