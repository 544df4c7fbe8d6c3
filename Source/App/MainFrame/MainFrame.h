// MainFrame: the program's main window. Its constructor (MainFrameStart.cpp) turns the bare
// frame into the editor in one fixed order: the pane manager and the transport hub (made before
// any pane or other listener, destroyed after the transport has stopped and the panes are gone),
// the icon font, the preference-driven settings, the starting session, the menu bar and its
// accelerators (MainFrameMenus.cpp), the docked panes and the toolbar (MainFramePanes.cpp), the
// stored layout and frame position. It hands every key press and release to the transport and
// the control-surface and audio-device events to it; its static event table (MainFrame.cpp)
// routes the editing commands to the focused window or the active pane.
#pragma once

#include "Docking/Manager/PaneManager.h"
#include "Engine/Transport/CommandCenter.h"
#include "Foundation/Drawing/KeptAttributes.h"
#include "Foundation/Text/UString.h"
#include "Platform/ColorSchemeWatch.h"
#include "Platform/SoundCardMonitor.h"
#include "TrackView/State/TrackViewGlobals.h"

#include <wx/accel.h>
#include <wx/docview.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class AudioFile;
class FocusReturn;
class MainFrame;
class PaneInfo;
class PaneManagerEvent;
class Region;
class Session;
class PaneToolBar;
class StatusView;
class ToolBar;
class ToolView;
class TrackView;
class wxConfigBase;
class wxMenuBar;

// Set once the main window is going away (its close handler); from then on idle time runs no
// queued UI operations.
bool& MainFrameClosing();

// The process-wide id of the Help menu's update item; the main frame sets it to 6198 before its
// menu bar is built.
int& UpdateCheckMenuId();

// "RemoteKeys" is MultimediaKeys of Engine/Transport/NowPlaying.h.
// "Synchronization": the synchronisation with the recorder apps starts with the audio (off).
bool& SynchronizationEnabled();
// The media-item folder (MediaItemFolder) is the track view's: its region menu offers the
// media-item import on the same condition as the File menu.

// The process's exit status: 0 unless a step the command line asked for failed (an export that
// could not be made).
int& ProgramExitCode();

// The peer synchronisation service, which the first audio start creates while "Synchronization"
// is on and the close ends; installed by the library that provides it (none: no service).
struct SynchronizationHooks {
    std::function<void(MainFrame* frame)> Start;
    std::function<void()> Stop;
    // A peer's offered session: the name of the peer the service resolved at that address
    // (false for an address it does not know), the session document of a checked URL (null on
    // failure), and the queued download of its recordings.
    std::function<bool(const wxString& address, wxString& peerName)> FindResolvedPeer;
    std::function<Session*(const wxString& url)> OpenRemoteSession;
    std::function<void(Session* session)> DownloadRemoteSession;
};
SynchronizationHooks& GetSynchronizationHooks();

// Completes a built menu bar for this platform: the Help menu gains "Check for &Update..."
// between "&Contents" and "&About...", each set apart by a separator, and the frame's accelerators
// gain Ctrl+Q for Exit (the File item keeps its Alt+F4).
void CreateAppleMenu(wxMenuBar* bar, MainFrame* frame);

// mkdir of the path (in the file system's encoding) with the mode; mkdir's result.
int MakeDirectory(const wxString& path, int mode);

class MainFrame : public wxFrame {
public:
    // Ids the constructor gives its timers and menus.
    static constexpr int kHousekeepingTimerId = 5000;
    static constexpr int kDocumentSaveTimerId = 5001;
    static constexpr int kFirstTemplateId = 6024;
    static constexpr int kLastTemplateId = 6124;
    // New from the default entry (Ctrl+Shift+N).
    static constexpr int kNewDefaultId = 6199;
    static constexpr int kUpdateCheckId = 6198;
    // The housekeeping timer's tick that soon takes the outcome of a backup being written.
    static constexpr int kBackupCheckInterval = 1000;
    // A command-line export has nobody to wait for: while it is still to start, and while its
    // close waits for the last work, the ticks come this soon (ms).
    static constexpr int kCommandLineTick = 20;
    static constexpr int kManuscriptCommand = 6151;
    static constexpr int kVideoCommand = 6152;
    static constexpr int kPublishCommand = 6020;
    static constexpr int kDisplayTranscriptionCommand = 6172;
    // The transport bar's keys (Alt+G, Alt+M).
    static constexpr int kTransportKeyG = 6201;
    static constexpr int kTransportKeyM = 6202;

    MainFrame();
    ~MainFrame() override;

    CommandCenter& GetTransport() { return m_transport; }
    // The window that has the keyboard focus while no pane does: the track view.
    wxWindow* GetContent() const { return m_content; }
    TrackView* GetTrackView() const { return m_view; }
    // The track view of the application's top window when that is the main window, else null.
    static TrackView* TopTrackView();
    ToolView* GetTransportView() const { return m_transportView; }
    ToolBar* GetMainToolBar() const { return m_toolbar; }
    StatusView* GetStatusView() const { return m_statusView; }
    wxMenu* GetRecentMenu() const { return m_recentMenu; }
    wxFileHistory& GetFileHistory() { return m_fileHistory; }
    const wxString& GetDocumentPath() const { return m_documentPath; }
    // The session file the session now stands for (an open, a save as).
    void SetDocumentPath(const wxString& path) { m_documentPath = path; }
    const UString& GetBackupPath() const { return m_backupPath; }
    const UString& GetBackupOwner() const { return m_backupOwner; }
    const wxString& GetDefaultLayout() const { return m_defaultLayout; }
    bool IsRecovered() const { return m_recovered; }
    bool IsCleanStart() const { return m_cleanStart; }
    wxTimer& GetHousekeepingTimer() { return m_housekeepingTimer; }
    // The housekeeping state (the timer's decisions read it).
    int32_t GetAudioState() const { return m_audioState; }
    int32_t GetMidiChanged() const { return m_midiChanged; }
    int32_t GetNormalTicks() const { return m_normalTicks; }
    bool IsClosePending() const { return m_closePending; }
    bool IsActiveFlag() const { return m_active != 0; }

    // Keeps the floating status window at the top right corner of the client area.
    void StoreFrameGeometry();
    // The screen position of the next floating pane: 20 pixels further down and right at every
    // call of the process.
    wxPoint GetNextFloatingPosition();
    // Opens the Manuscript pane when it has no window yet.
    void ShowManuscript();
    // Opens the Video pane when the session has a video and the pane has no window yet.
    void ShowVideo();
    // Asks whether the session takes the rate; on Yes the session and the transport change to
    // it (the position kept). The answer: wxYES, wxNO or wxCANCEL; the track view's import asks
    // through its hook.
    int PromptSampleRate(int rate);
    // Renders the session's mix from 0 to its length into a WAV file at the current rate (the
    // opened audio document's channels), after the background tasks; needs no open device.
    // False, after its message, when the export could not be started.
    bool ExportCommandLine(const wxString& path);
    // Opens audio again (the audio state becomes 0), repaints the view, re-arms its record tracks
    // and starts the synchronisation service when it is on and not running.
    void RestartAudio();
    // The output of the last export started from the Export dialog.
    const wxString& GetLastExportPath() const { return m_lastExportPath; }
    // Help > Contents: the online guides ("/support" + "/guides") on the host of "HelpHost" in
    // "Interface"/"Defaults", the product's site when that is not a plain host name.
    static wxString GetHelpContentsUrl();
    // The pool file of the opened audio document (one reference held), or null: the WAV a
    // companion session stands for, or the file an opened audio document was imported as.
    AudioFile* GetDocumentAudio() const { return m_documentAudio; }
    void SetDocumentAudio(AudioFile* file);
    // The audio file the session stands for (empty when none), and its pool file.
    const wxString& GetSourceDocumentPath() const { return m_sourceDocumentPath; }
    void SetSourceDocument(const wxString& path, AudioFile* file);
    // Renders the session into the WAV source document: into a temporary file beside it, which
    // replaces it once the render is done. False when the render could not be started.
    bool SaveDocumentAudio();
    bool IsDocumentSaveRunning() const { return !m_documentSaveTemp.empty(); }
    // Waits for the render of the WAV document to end and puts the rendered file in its place.
    void WaitForDocumentSave();
    // Unsaved changes of any kind: a recovered session, changes outside the undo history, an
    // undo step since the save, a modified session.
    bool HasUnsavedChanges() const;
    // A command-line export is still to start, or its program waits to close.
    bool IsCommandLineRunWaiting() const;

    // The pane manager whose active pane receives the forwarded commands, and where the
    // track-view commands go (the frame's own view; tests set another window).
    PaneManager* GetPaneManager() { return &m_paneManager; }
    // The frame's defaults, kept: every paint of the frame's panes and sashes asks for them.
    wxVisualAttributes GetDefaultAttributes() const override
    {
        return m_attributes.Get([this] { return wxFrame::GetDefaultAttributes(); });
    }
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

    // The title: the session file's name (or, for "ncc", an old field recorder's "Version" or no
    // file, the session's name, else its "Title"), else "Untitled"; " (Recovered)" after a
    // recovery; then " - Quillstone PRO".
    void SetTitleFromSession();
    // Unsaved changes that the title shows with " *": edits the undo history holds, marker,
    // pool and clip-library changes, and changes of the session itself.
    bool IsSessionModified();
    // Adds a tool whose label is the menu label without its menu codes, "Zoom " and "zoomen",
    // in upper case, and whose short help is the help text or that plain label. False, and no
    // tool, when the package has no icon of that number.
    bool AddToolbarTool(PaneToolBar* toolbar, int id, int icon, const wxString& label, const wxString& help);
    // Replaces the File menu's first item: a New submenu with "Default" and the session
    // templates from 6024 on when there are templates, else the plain "&New" item.
    void BuildNewMenu();
    // sscanf of the text with the format into the five values; the count of values read. The
    // values the text does not supply stay as they were.
    static int ScanFramePosition(const wxString& text, const char* format, int* x, int* y, int* width,
        int* height, int* maximised);
    // Deletes the backup file when this run owns one (owner not "-"), after stopping a backup
    // still being written; the owner becomes "-".
    void RemoveTempCopy();
    // Writes the crash backup in the background when the session changed since the last save
    // or backup (the backup-needed flag, or another current undo step); records the session
    // path it stands for in "Backup" when that changed. Takes the outcome of the previous
    // write first: only a written backup moves the saved undo position, a failed one is
    // written again.
    void Autosave();
    // The application's main frame writes a backup at its next Autosave although the undo
    // history did not change.
    static void SetBackupNeeded();
    // The serial of the undo step current at the last save or written backup; 0 for none.
    uint64_t GetSavedUndoSerial() const { return m_savedUndoSerial; }
    // A backup is being written in the background; its outcome is taken by the next Autosave.
    bool IsBackupWriting() const { return m_backupWriting; }

    // The save-changes question: true when the caller may go on (nothing to save, saved, or
    // not to be saved), false when the user cancelled or the save failed. With discardLater, a
    // "No" only sets *discardLater: the changes stay until DiscardChanges, so that a document
    // that then turns out unreadable leaves the session exactly as it was.
    bool AskSaveChanges(bool* discardLater = nullptr);
    // Forgets the open session's changes after a "No": modified state, undo history, backup.
    void DiscardChanges();
    // The save-changes question is showing.
    bool IsAskingSaveChanges() const { return m_askingSaveChanges; }
    // Save: in place when the session has a writable "qstx" file of an absolute path; else, for a
    // session standing for a WAV document, the session's mix rendered back into it (true once
    // the render started); else Save As. True when the session was written.
    bool SaveSession();
    // Save As, as a session or a template; true when the file was written.
    bool SaveAs(bool asTemplate);
    // The file name (without extension) Save As offers: the session file's, else for none,
    // "ncc" or "container" the "Title" of the metadata made a valid file name.
    wxString GetDefaultSaveName() const;
    // The session is saved: the track view's history, the flags and the window's mark.
    void MarkSaved();
    // Whether Save writes the file in place: an absolute path ending exactly in ".qstx" that
    // is not locked.
    static bool CanSaveInPlace(const wxString& path);
    // Marker, clip-library and pool changes mark the top window's session as changed.
    static void InstallModifiedHooks();
    bool IsModifiedFlag() const { return m_modified; }
    void SetModifiedFlag() { m_modified = true; }
    bool IsBackupNeeded() const { return m_backupNeeded; }
    bool IsHistoryChanged() const { return m_historyChanged; }

    // A folder that no longer exists becomes its nearest existing parent; an empty or
    // one-character folder, and one that climbed up to a mount root of removable disks, the
    // Documents folder.
    static void ValidateFolder(wxString& folder);
    // The remembered session, export and import folders ("SessionPath", "ExportPath",
    // "ImportPath"), validated on every call.
    static wxString& GetSessionPath();
    static wxString& GetExportPath();
    static wxString& GetImportPath();

    // Documents (MainFrameDocuments.cpp). Opens a file by its extension: a session or template,
    // an audio file (its session beside it when there is one), a foreign session, anything else
    // imported into a new session. False when the user cancelled, another open runs, or the file
    // could not be read.
    bool OpenDocument(const wxString& path);
    // "quillstone://oauth...": to the authorisation waiting for it; "quillstone://http(s)://...":
    // a download into the audio folder once the user agreed. False for any other URL.
    bool HandleURL(const wxString& url);
    // A session adopted from outside: it counts as new and takes the default track layout.
    void SetSession(Session* session);
    // New, from the defaults or (ids from 6024 on) a template.
    void OnNewSession(wxCommandEvent& event);

protected:
    // The track view's import of one file; the first region it made, or null.
    virtual Region* ImportWithTrackView(const wxString& path);

private:
    // The construction's steps (MainFrameStart.cpp).
    void ReadPreferences(wxConfigBase& preferences);
    void ChooseStartingSession(wxConfigBase& preferences, wxString& argument);
    // A backup that did not load is kept under a name of its own and no longer counts as this
    // run's backup.
    void SetAsideFailedBackup();
    void RestoreWindowState(wxConfigBase& preferences);
    void RestoreFramePosition(const wxString& text);
    // The menu bar and the accelerators (MainFrameMenus.cpp).
    wxMenuBar* BuildMenuBar();
    void InstallAccelerators();
    // The six panes and the toolbar (MainFramePanes.cpp).
    void CreatePanes(wxConfigBase* preferences);
    void FillToolBar();

    // The close of the main window (MainFrameEvents.cpp): held back while the transport records
    // or background tasks run, refused when the save-changes question is cancelled or the save
    // fails, deferred while a progress run or the pool copies it queued go on.
    void OnClose(wxCloseEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMove(wxMoveEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);
    // The appearance changed (the system colours, or the desktop's colour scheme).
    void ApplyColourChange();
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnCharHook(wxKeyEvent& event);
    // Pane navigation (Ctrl+Tab, with Shift backwards) and Escape to the track view; false for
    // other keys.
    bool HandleNavigationKey(const wxKeyEvent& event);
    // The transport's keys; false when it does not take the key.
    bool PassKeyToTransport(const wxKeyEvent& event, bool down);
    void UpdateUndoToolHelp(wxCommandEvent& event);
    void OnDisplayTranscription(wxCommandEvent& event);
    void OnUpdateDisplayTranscription(wxUpdateUIEvent& event);
    // The housekeeping timer's tick (MainFrameHousekeeping.cpp).
    void OnTimer(wxTimerEvent& event);
    void OnIdleTitle(wxIdleEvent& event);
    void CleanAudioFolderIfDue();
    void OnMidiDevicesChanged(wxCommandEvent& event);
    void OnResetViewEvent(wxCommandEvent& event);
    void OnProgressFinished(wxCommandEvent& event);
    // The pending close once background work is done: a forced close stays forced.
    void ContinueClose();
    // Takes the rendered document file in once its render has ended.
    void FinishDocumentSave();
    // Rebuilds the session on the audio document just written at the path, as opening it would
    // leave it (markers, metadata and rate kept); false when the file could not be read back.
    bool ReopenSavedDocument(const wxString& path);
    // Whether a region of the session plays the file at the path.
    static bool SessionUsesFile(const wxString& path);
    // Finishes the document's save once its render has ended, or looks again shortly.
    void CheckDocumentSave();
    void OnDocumentSaveTimer(wxTimerEvent&) { CheckDocumentSave(); }
    static constexpr int kDocumentSaveRetry = 20; // ms
    void OnFileSave(wxCommandEvent& event);
    // Save As... and Save As Template...
    void OnSaveAs(wxCommandEvent& event);
    // About: the about box over the frame.
    void OnAbout(wxCommandEvent& event);
    // Check for Update... (6198) and the update event: the update dialog, run modally
    // (MainFrameUpdate.cpp, beside the update module).
    void OnCheckForUpdate(wxCommandEvent& event);
    // Exit: nothing while a system chooser runs; a registered modal dialog is closed by force
    // first (nothing when it cannot be); then the frame closes, which may still refuse.
    void OnExit(wxCommandEvent& event);
    // The frame's close once no modal dialog is registered any more.
    void CloseAfterModalRun();
    // The file commands (MainFrameFiles.cpp).
    void OnOpenSession(wxCommandEvent& event);
    void OnMRUFile(wxCommandEvent& event);
    void OnOpenRemoteSession(wxCommandEvent& event);
    void OnImportFromDevice(wxCommandEvent& event);
    void OnFileExportAs(wxCommandEvent& event);
    void OnPublish(wxCommandEvent& event);
    void OnMusicReport(wxCommandEvent& event);
    void OnSessionProperties(wxCommandEvent& event);
    // The items of dialogs not installed are disabled.
    void OnUpdateFileDialogs(wxUpdateUIEvent& event);
    // The optional panes and the View menu's pane commands (MainFrameOptionalPanes.cpp).
    void OnCreatePaneEvent(PaneManagerEvent& event);
    // replaceClosed: a description left by a closed pane gives way to the new one.
    void OnCreatePane(const PaneInfo& request, bool replaceClosed);
    void OnTogglePane(wxCommandEvent& event);
    void OnUpdateTogglePane(wxUpdateUIEvent& event);
    // Preferences, the Window menu, the transport bar's keys and Help (MainFrameWindow.cpp).
    void OnPreferences(wxCommandEvent& event);
    void OnMinimize(wxCommandEvent& event);
    void OnZoomWindow(wxCommandEvent& event);
    void OnRestoreWindow(wxCommandEvent& event);
    void OnUpdateWindowMenu(wxUpdateUIEvent& event);
    void OnCloseActivePane(wxCommandEvent& event);
    void OnResetLayout(wxCommandEvent& event);
    void OnToolViewKey(wxCommandEvent& event);
    void OnHelpContents(wxCommandEvent& event);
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
    // The posted open-file events (the start-up's and a second launch's, and the request any
    // sender may post) and open-URL event.
    void OnOpenFileEvent(wxCommandEvent& event);
    void OnOpenFileEvent2(wxCommandEvent& event);
    void OnOpenURLEvent(wxCommandEvent& event);
    bool ImportDocument(const wxString& path);
    // How OpenDocument treats the save-changes question: asks it, or the caller asked already
    // and the changes are kept or are to be discarded once the document proved readable.
    enum class SaveAnswer { kAsk, kKeep, kDiscard };
    bool OpenDocument(const wxString& path, SaveAnswer answer);
    // Documents handed over while another open, the save-changes question or another modal
    // window ran: opened one after another, in the order they came, each once the main event
    // loop is idle with nothing of that kind running.
    void ScheduleQueuedDocuments();
    void OnQueuedDocumentsIdle(wxIdleEvent& event);

    KeptAttributes m_attributes { this };
    PaneManager m_paneManager;
    CommandCenter m_transport;
    ToolBar* m_toolbar = nullptr;
    wxMenu* m_recentMenu = nullptr;
    TrackView* m_view = nullptr;
    ToolView* m_transportView = nullptr;
    StatusView* m_statusView = nullptr;
    wxFileHistory m_fileHistory;
    wxString m_documentPath;
    bool m_opened = true;
    wxString m_storedLayout;
    wxString m_defaultLayout;
    UString m_backupPath;
    // The session path the backup file stands for; "-" while this run has no backup of its own.
    UString m_backupOwner;
    UString m_defaultsPath;
    bool m_recovered = false;
    // Changes the undo history does not show (properties, markers, the clip library).
    bool m_modified = false;
    // A session adopted from outside; the next question counts it as modified.
    bool m_newSession = false;
    bool m_askingSaveChanges = false;
    std::vector<wxString> m_queuedDocuments;
    bool m_queuedScheduled = false;
    bool m_backupNeeded = false;
    bool m_historyChanged = false;
    // The saved undo position (an UndoHistory serial), and the one a backup being written will
    // make it.
    uint64_t m_savedUndoSerial = 0;
    uint64_t m_writingSerial = 0;
    bool m_backupWriting = false;
    // The last backup failed; warned once until one is written.
    bool m_backupFailed = false;
    wxTimer m_housekeepingTimer;
    wxTimer m_secondTimer;
    // 32767 until audio is set up; see the housekeeping timer.
    int32_t m_audioState = 32767;
    int32_t m_midiChanged = 32767;
    uint32_t m_pluginsToLoad = 1;
    uint8_t m_active = 1;
    int32_t m_normalTicks = 0;
    bool m_closePending = false;
    // The pending close was one that cannot be refused.
    bool m_forcedClose = false;
    // A close that could not be refused wrote the backup of unsaved changes: it stays.
    bool m_keepBackup = false;
    bool m_beingDestroyed = false;
    bool m_exportedOnce = false;
    // The command-line export's render was started; its progress end closes the program.
    bool m_commandLineExport = false;
    wxString m_commandLineExportPath;
    bool m_synchronizationStarted = false;
    // The window that had the focus at the last activation change, refocused on activation.
    wxWeakRef<wxWindow> m_focusWindow;
    AudioFile* m_documentAudio = nullptr;
    wxString m_lastExportPath;
    // The opened audio document being rendered: its temporary file and the document's path.
    wxString m_documentSaveTemp;
    wxString m_documentSaveTarget;
    // Looks again for the render's end when its progress ended before its thread did.
    wxTimer m_documentSaveTimer;
    // Shift was held at start and there was no backup: no stored window state this time.
    bool m_cleanStart = false;

    // Sound cards coming and going reach OnAudioDeviceChange through it; it stops before the hub
    // goes.
    SoundCardMonitor m_cardMonitor;
    // The desktop's light or dark switch, handled as a change of the system colours.
    std::unique_ptr<ColorSchemeWatch> m_colorSchemeWatch;
    std::unique_ptr<FocusReturn> m_focusReturn;
    bool m_titleModified = false; // the title ends in " *"
    wxWindow* m_content = nullptr;
    // Where track-view commands go: the frame's own view, or another window a test sets.
    wxWindow* m_trackView = nullptr;
    std::vector<wxAcceleratorEntry> m_accelerators;
    wxString m_sourceDocumentPath;

    wxDECLARE_EVENT_TABLE();
};
