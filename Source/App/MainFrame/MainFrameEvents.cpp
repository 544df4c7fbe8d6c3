// The main window's own window events and services: the close (held back while the transport
// records or background work runs, the save-changes question, a deferred close through the
// housekeeping timer, the stored window state, the panes taken down), activation, size and move,
// the appearance change, the keys (pane navigation, Escape to the track view, the transport,
// the keypad Enter), the Undo and Redo tooltips, the transcription display switch, the floating
// panes' places, the sample-rate question, and the teardown order of the destructor.
#include "App/MainFrame/MainFrame.h"
#include "App/MainFrame/FocusReturn.h"
#include "App/Update/AutoUpdateDialog.h"

#include "AudioFiles/Export/ExportFormats.h"
#include "AudioFiles/PeakCache/WaveCache.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Docking/DockArt.h"
#include "Docking/ToolBar/ToolBar.h"
#include "Engine/Analysis/AnalyzeTask.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/Transport/NowPlaying.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Prompts/Question.h"
#include "Foundation/Tasks/TaskManager.h"
#include "Panes/StatusView.h"
#include "Platform/Appearance.h"
#include "Session/Document/Session.h"
#include "Session/Library/Clipboard.h"
#include "Session/Library/Favorites.h"
#include "Panes/Library/Sounds.h"
#include "Session/Pool/AudioPool.h"
#include "Transcription/Manuscript/Manuscript.h"
#include "TrackView/State/TrackView.h"
#include "TrackView/State/TrackViewGlobals.h"
#include "UI/Text/Selection/Highlights.h"
#include "UI/Visuals/Graphics/FontCache.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/Mouse.h"

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/menu.h>
#include <wx/textentry.h>
#include <wx/translation.h>
#include <wx/utils.h>

int& ProgramExitCode()
{
    static int code = 0;
    return code;
}

SynchronizationHooks& GetSynchronizationHooks()
{
    static SynchronizationHooks hooks;
    return hooks;
}

TrackView* MainFrame::TopTrackView()
{
    auto* frame = wxTheApp ? dynamic_cast<MainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
    return frame ? frame->m_view : nullptr;
}

MainFrame::~MainFrame()
{
    m_beingDestroyed = true;
    m_housekeepingTimer.Stop();
    m_documentSaveTimer.Stop();
    m_cardMonitor.Stop();
    m_colorSchemeWatch.reset();
    m_focusReturn.reset();
    m_transport.Stop();
    // A running update check or download stops and is joined before anything it uses goes; a
    // verified package is handed to the desktop's installer.
    AutoUpdateDialog::InstallOnQuit();
    EnableRemoteKeys(false);
    Keyboard::Focus(nullptr);
    Mouse::Capture(nullptr, nullptr);
    Manuscript::ReloadInstance();
    // A backup still being written finishes before anything it reads goes.
    for (int round = 0; round < 10 && Session::IsSaving(); ++round)
        wxMilliSleep(100);
    Session::WaitForSave();

    // The panes are listeners of the transport, the session, the clip library and the pool:
    // they go while all of these still exist.
    m_statusView = nullptr;
    TrackView::AutosaveHook() = nullptr;
    TrackView::PromptSampleRateHook() = nullptr;
    TrackView::FavoritesHook() = nullptr;
    m_paneManager.UnInit();
    DestroyChildren();
    m_content = nullptr;
    m_trackView = nullptr;
    m_view = nullptr;
    m_toolbar = nullptr;
    m_transportView = nullptr;

    if (Clipboard* library = Clipboard::GetExisting())
        library->Release();
    // The session object stays for the process; emptying it releases what it holds. A close
    // already did.
    if (!MainFrameClosing())
        Session::GetCurrent()->Reset(true);
    SetDocumentAudio(nullptr);
    WaveCache::ReleaseCurrent();
    AudioPool::Get()->ReleaseFiles();
    WaveCache::Destroy();
    // The favourites go once their pane and the session let their files go: the library saves
    // itself and clears its folder of audio that nothing uses any more.
    Favorites::Destroy();
    Sounds::Destroy();
    ExportFormats::Destroy();
    TaskManager::Shutdown();

    // A close that could not be refused left the backup of unsaved changes for the next start.
    if (!m_keepBackup)
        RemoveTempCopy();
    FontCache::Clear();
    m_paneManager.SetArtProvider(nullptr);
}

bool MainFrame::HasUnsavedChanges() const
{
    Session* session = Session::GetCurrent();
    return m_recovered || m_modified || m_newSession || m_backupNeeded || (m_view && m_view->IsModified())
        || session->IsModified();
}

void MainFrame::OnClose(wxCloseEvent& event)
{
    const bool forced = !event.CanVeto();
    // A take or background work must end first; the user can ask again. A close that cannot be
    // refused stops the transport and goes on.
    if (!forced && (m_transport.GetState() == CommandCenter::kRecord || !TaskManager::Get()->IsEmpty())) {
        event.Veto();
        return;
    }
    AnalyzeTask::ReleaseCached(true);
    // Ends an edit in progress in a child window.
    SetFocus();

    if (!m_closePending) {
        if (!forced) {
            if (!AskSaveChanges()) {
                event.Veto();
                return;
            }
        } else {
            m_transport.Stop();
            // Nothing is asked: the unsaved changes go into the backup, which the next start
            // recovers.
            if (HasUnsavedChanges()) {
                m_backupNeeded = true;
                if (Session::IsSaving())
                    Session::WaitForSave();
                Autosave();
                m_keepBackup = true;
            }
        }
    }
    m_forcedClose = m_forcedClose || forced;

    auto defer = [&] {
        m_closePending = true;
        m_housekeepingTimer.StartOnce(1000);
        if (event.CanVeto())
            event.Veto();
    };
    if (IsProgressActive()) {
        defer();
        return;
    }
    SetDocumentAudio(nullptr);
    if (m_synchronizationStarted) {
        m_synchronizationStarted = false;
        if (GetSynchronizationHooks().Stop)
            GetSynchronizationHooks().Stop();
    }
    AudioPool::CopyPendingFiles();
    Favorites::SaveIfModified();
    if (!TaskManager::Get()->IsEmpty()) {
        Enable(false);
        if (wxMenuBar* bar = GetMenuBar())
            for (size_t i = 0; i < bar->GetMenuCount(); ++i)
                bar->EnableTop(i, false);
        wxBusyCursor busy;
        defer();
        return;
    }

    m_transport.Stop();
    if (m_view) {
        wxFileConfig preferences("Quillstone", "Quillstone Systems", wxString(), wxString(),
            wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
        m_fileHistory.Save(preferences);
        preferences.Write("SessionPath", GetSessionPath());
        preferences.Write("ExportPath", GetExportPath());
        preferences.Write("ImportPath", GetImportPath());
        preferences.Write("EditLayout2", m_paneManager.SavePerspective());
        const wxRect rect = GetRect();
        preferences.Write("FramePos",
            wxString::Format("%d, %d, %d, %d, %d", rect.x, rect.y, rect.width, rect.height, IsMaximized() ? 1 : 0));
        // "VariSpeed" is the transport's own, written when it goes.
        m_view->SaveViewSettings(&preferences);
        preferences.Flush();
    }
    MainFrameClosing() = true;
    // The device thread meters armed tracks through the engine's track streams: they go before
    // the tracks do.
    if (AudioEngine* engine = m_transport.GetEngine())
        engine->OpenTrackStreams(false, true);
    Session::GetCurrent()->Reset(true);

    TrackView::AutosaveHook() = nullptr;
    if (m_view) {
        m_paneManager.DetachPane(m_view);
        m_view->Destroy();
    }
    if (m_content == m_view)
        m_content = nullptr;
    m_trackView = nullptr;
    m_view = nullptr;
    m_paneManager.ShowFloatingFrames(false);
    m_paneManager.UnInit();
    Hide();
    Destroy();
}

void MainFrame::OnActivate(wxActivateEvent& event)
{
    if (m_beingDestroyed)
        return;
    if (!event.GetActive()) {
        if (m_active) {
            m_focusWindow = wxWindow::FindFocus();
            if (wxTheApp)
                wxTheApp->SetActive(false, m_focusWindow.get());
        }
    } else {
        // A waiting close and a command-line export keep their sooner ticks.
        if (m_audioState != 0 && !m_closePending && !IsCommandLineRunWaiting())
            m_housekeepingTimer.StartOnce(5000);
        wxWindow* focus = m_focusWindow.get();
        if (wxTheApp)
            wxTheApp->SetActive(true, focus);
        if (focus) {
            wxChildFocusEvent child(focus);
            focus->HandleWindowEvent(child);
            wxFocusEvent set(wxEVT_SET_FOCUS, 0);
            set.SetEventObject(focus);
            focus->GetEventHandler()->ProcessEvent(set);
        }
        m_focusWindow = nullptr;
    }
    m_active = event.GetActive() ? 1 : 0;
    event.Skip();
}

void MainFrame::OnSize(wxSizeEvent& event)
{
    StoreFrameGeometry();
    event.Skip();
}

void MainFrame::OnMove(wxMoveEvent& event)
{
    StoreFrameGeometry();
    event.Skip();
}

void MainFrame::StoreFrameGeometry()
{
    if (!m_statusView)
        return;
    const wxPoint corner(GetClientSize().x - m_statusView->GetSize().x, GetClientAreaOrigin().y);
    m_statusView->Move(ClientToScreen(corner));
}

wxPoint MainFrame::GetNextFloatingPosition()
{
    static int step = 0;
    step += 20;
    return ClientToScreen(wxPoint(0, 0)) + wxPoint(step, step);
}

void MainFrame::OnSysColourChanged(wxSysColourChangedEvent& event)
{
    ApplyColourChange();
    // The appearance just applied can have changed the toolkit's theme.
    m_attributes.Forget();
    for (PaneInfo* pane : m_paneManager.GetAllPanes())
        if (pane && pane->window)
            pane->window->GetEventHandler()->ProcessEvent(event);
}

void MainFrame::ApplyColourChange()
{
    ApplyAppearance();
    Highlights::ResetAllBrushes();
    Resources::ReleaseCached(30, true);
    Resources::ReleaseCached(18, true);
    Resources::ReleaseCached(6, false);
    LoadDialogIcon(this);
    m_paneManager.SetArtProvider(new DockArt);
    if (m_view)
        m_view->ResetView(true);
}

bool MainFrame::HandleNavigationKey(const wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_TAB && event.ControlDown()) {
        m_paneManager.ActivateNextPane(event.ShiftDown());
        return true;
    }
    if (key == WXK_ESCAPE && m_view) {
        m_view->SetFocus();
        wxChildFocusEvent child(m_view);
        GetEventHandler()->ProcessEvent(child);
        return true;
    }
    return false;
}

bool MainFrame::PassKeyToTransport(const wxKeyEvent& event, bool down)
{
    int key = event.GetKeyCode();
    // The media keys arrive as ordinary key events; play/pause is the transport's Space.
    if (key == WXK_MEDIA_PLAY_PAUSE)
        key = WXK_SPACE;
    // The track keys wind (with Shift, shuttle) while held.
    key = TranslateMediaKey(key, event.GetModifiers());
    return m_transport.OnKey(key, down, event.GetModifiers());
}

void MainFrame::OnKeyDown(wxKeyEvent& event)
{
    if (HandleNavigationKey(event)) {
        // The track view's own Escape (ending a gesture) still gets the key.
        if (event.GetKeyCode() == WXK_ESCAPE)
            event.Skip();
        return;
    }
    if (event.AltDown() || !PassKeyToTransport(event, true))
        event.Skip();
}

void MainFrame::OnKeyUp(wxKeyEvent& event)
{
    if (!PassKeyToTransport(event, false))
        event.Skip();
}

void MainFrame::OnCharHook(wxKeyEvent& event)
{
    wxWindow* focus = wxWindow::FindFocus();
    const int key = event.GetKeyCode();
    // Pane navigation and Escape work from any pane: key presses of other panes never reach
    // the frame. A text field keeps its Escape.
    if ((key == WXK_TAB && event.ControlDown())
        || (key == WXK_ESCAPE && m_view && focus && focus != m_view && !dynamic_cast<wxTextEntry*>(focus))) {
        HandleNavigationKey(event);
        return;
    }
    if (key == WXK_NUMPAD_ENTER && focus && m_view && focus == m_view) {
        wxKeyEvent down(event);
        down.SetEventType(wxEVT_KEY_DOWN);
        m_view->HandleWindowEvent(down);
        return;
    }
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && focus) {
        wxCommandEvent enter(wxEVT_TEXT_ENTER, focus->GetId());
        enter.SetEventObject(focus);
        if (!focus->HandleWindowEvent(enter))
            event.Skip();
        return;
    }
    event.Skip();
}

void MainFrame::UpdateUndoToolHelp(wxCommandEvent& event)
{
    event.Skip();
    const int id = event.GetInt();
    if ((id != wxID_UNDO && id != wxID_REDO) || !m_toolbar)
        return;
    wxUpdateUIEvent request(id);
    request.SetEventObject(this);
    ForwardUpdateUI(request);
    if (request.GetSetText())
        m_toolbar->SetToolShortHelp(id, wxStripMenuCodes(request.GetText()));
}

void MainFrame::OnDisplayTranscription(wxCommandEvent&)
{
    DisplayTranscription() = !DisplayTranscription();
    if (m_view)
        m_view->Refresh(false);
}

void MainFrame::OnUpdateDisplayTranscription(wxUpdateUIEvent& event)
{
    event.Check(DisplayTranscription());
}

void MainFrame::ShowManuscript()
{
    if (m_paneManager.GetPane("Manuscript").window)
        return;
    // Shown without taking the keyboard focus.
    wxCommandEvent show(wxEVT_MENU, kManuscriptCommand);
    show.SetInt(1);
    show.SetExtraLong(1);
    wxPostEvent(this, show);
}

void MainFrame::ShowVideo()
{
    if (!Session::GetCurrent()->HasVideo() || m_paneManager.GetPane("Video").window)
        return;
    wxCommandEvent show(wxEVT_MENU, kVideoCommand);
    wxPostEvent(this, show);
}

int MainFrame::PromptSampleRate(int rate)
{
    const int answer = AskQuestion(
        wxString::Format(_("Do you want to change the sample rate of the session to %d Hz?"), rate), "Message",
        wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    if (answer == wxYES) {
        Session::GetCurrent()->SetSampleRate(rate);
        const int32_t position = m_transport.GetPosition();
        m_transport.Reset(false);
        m_transport.Locate(position);
    }
    return answer;
}
