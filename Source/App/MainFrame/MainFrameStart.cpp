// The main window's construction: one fixed sequence from the bare frame to the shown editor,
// with the choice of the session it starts with (a crash backup, a session named on the command
// line, or the session defaults) and the stored window state (recent files, remembered folders,
// the pane layout and the frame position). Holding Shift at start discards a backup, or, when
// there is none, skips every stored window state for this start.
#include "App/MainFrame/MainFrame.h"
#include "App/MainFrame/FocusReturn.h"
#include "App/Startup/SingleInstance.h"

#include "Dialogs/StoredPreferences.h"
#include "Docking/DockArt.h"
#include "Engine/Core/EngineGlobals.h"
#include "Engine/Transport/NowPlaying.h"
#include "Engine/Transport/TransportGlobals.h"
#include "AudioFiles/Metadata/HiResChapters.h"
#include "Foundation/Audio/MeterMode.h"
#include "Foundation/Events/ProgramEvents.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Text/ProductInfo.h"
#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Data/Config.h"
#include "Panes/StatusView.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "Session/Document/Session.h"
#include "TrackView/State/TrackView.h"
#include "TrackView/State/TrackViewGlobals.h"
#include "Transcription/Manuscript/Manuscript.h"
#include "UI/Visuals/Graphics/FontCache.h"

#include <wx/app.h>
#include <wx/datetime.h>
#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include <cstdio>

namespace {

// The settings store's "Audio"/"Defaults" value of that name, null when no layer has it.
N::Property* StoredDefault(const char* name)
{
    N::Config* config = N::Config::Get(true);
    N::Element* defaults = config ? config->FindElement(UString("Audio"), UString("Defaults")) : nullptr;
    return N::Element::GetValue(defaults, UString(name));
}

// The folder part of a path (volume and directories), without a trailing separator.
UString FolderOf(const wxString& path)
{
    return UString(wxFileName(path).GetPath());
}

// "flag" preferences: the integer read is greater than 0.
bool ReadFlag(wxConfigBase& preferences, const char* key, bool current)
{
    long value = current ? 1 : 0;
    preferences.Read(key, &value, value);
    return value > 0;
}

} // namespace

MainFrame::MainFrame()
    : wxFrame(nullptr, wxID_ANY, "Quillstone", wxDefaultPosition, wxSize(1024, 767), wxDEFAULT_FRAME_STYLE, "frame")
    , m_paneManager(this, 201)
    , m_fileHistory(9, wxID_FILE1)
    , m_backupOwner("-")
    , m_housekeepingTimer(this, kHousekeepingTimerId)
    , m_documentSaveTimer(this, kDocumentSaveTimerId)
{
    FontCache::RegisterResourceFont(
        QuoteString(UString("Quilly-Icons-10")), UString("Quilly-Icons-10") + UString(".ttf"), "normal", "normal");

    wxFileConfig preferences("Quillstone", "Quillstone Systems", wxString(), wxString(),
        wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
    ReadPreferences(preferences);

    m_backupPath = GetUserDataFolder() + UString("/Quillstone.backup");
    m_defaultsPath = UString(Session::GetDefaultsPath(true));

    wxString argument;
    if (wxTheApp && wxTheApp->argc > 1) {
        const wxString first = wxTheApp->argv[1];
        if (!first.StartsWith("-"))
            argument = first;
    }
    ChooseStartingSession(preferences, argument);

    InstallModifiedHooks();
    UpdateCheckMenuId() = kUpdateCheckId;
    SetMenuBar(BuildMenuBar());
    InstallAccelerators();

    m_paneManager.SetArtProvider(new DockArt);
    m_paneManager.SetFlags(m_paneManager.GetFlags() | 2 | 4);
    m_statusView = new StatusView(this);
    CreatePanes(&preferences);
    m_defaultLayout = m_paneManager.SavePerspective();
    if (!m_cleanStart)
        RestoreWindowState(preferences);
    if (m_storedLayout.empty() || m_cleanStart)
        m_paneManager.LoadPerspective(m_defaultLayout, true);
    m_paneManager.Update();

    // The track view has its keys first and hands the ones it does not use to the frame
    // (its top window), whose key handlers then pass them to the transport.
    // Without udev the device list is still read at every restart; only the notices are missing.
    m_cardMonitor.Start();
    m_colorSchemeWatch = std::make_unique<ColorSchemeWatch>([this] {
        wxSysColourChangedEvent changed;
        changed.SetEventObject(this);
        GetEventHandler()->ProcessEvent(changed);
    });
    m_content->SetFocus();
    m_focusReturn = std::make_unique<FocusReturn>(this);
    Bind(wxEVT_IDLE, &MainFrame::OnIdleTitle, this);
    Show();

    m_housekeepingTimer.StartOnce(1000);
    SetTitleFromSession();
    if (!m_cleanStart)
        BuildNewMenu();
    if (!argument.empty()) {
        wxCommandEvent event(argument.Contains("://") ? wxEventType(OpenURLEvent) : wxEventType(OpenFileEvent), 0);
        event.SetString(argument);
        wxPostEvent(this, event);
    }
    // Nothing else keeps a suspend from ending a take: the sleep watch runs whatever the media
    // keys.
    StartSleepWatch();
    if (MultimediaKeys())
        EnableRemoteKeys(true);
    Manuscript::ReloadInstance();
}

void MainFrame::ReadPreferences(wxConfigBase& preferences)
{
    long preRoll = 3000;
    preferences.Read("PreRoll", &preRoll, 3000L);
    PreRollTime() = ValidPreRollTime(preRoll);
    bool keepRunning = RunAudioAlways();
    preferences.Read("RunAudioAlways", &keepRunning, keepRunning);
    RunAudioAlways() = keepRunning;

    if (N::Config* config = N::Config::Get(true)) {
        N::Property version(GetProductVersion());
        config->SetValue(UString("Version"), &version);
        config->SetModified();
    }

    UString profile = N::Property::ToString(StoredDefault("StationProfile"));
    if (profile.IsEmpty())
        profile = UString(preferences.Read("StationProfile", wxString()));
    if (!profile.IsEmpty())
        ApplyStationProfile(profile);

    SetHiResChapters(ReadFlag(preferences, "HiResChapters", false));
    ShowClipGain() = ReadFlag(preferences, "ClipGain", false);
    MultimediaKeys() = ReadFlag(preferences, "RemoteKeys", false);

    int meterMode = -1;
    if (N::Property* stored = StoredDefault("MeterMode"))
        meterMode = N::Property::ToInt(stored);
    else
        meterMode = int(preferences.ReadLong("MeterMode", -1));
    if (meterMode != -1)
        ApplyMeterMode(meterMode);

    if (N::Property* stored = StoredDefault("AutoLevel"))
        AutomaticLeveling() = N::Property::ToBool(stored);
    else
        AutomaticLeveling() = preferences.ReadLong("AutomaticLeveling", 1) > 0;

    ApplyStoredPreferences(N::Config::Get(true));
}

void MainFrame::ChooseStartingSession(wxConfigBase& preferences, wxString& argument)
{
    Session* session = Session::GetCurrent();
    const bool shift = wxGetKeyState(WXK_SHIFT);
    // A run beside the first instance (a command-line export) leaves that one's backup alone.
    const bool backup = IsFirstInstance() && wxFileExists(m_backupPath.ToWxString());
    m_cleanStart = shift && !backup;

    if (backup && shift) {
        wxLogWarning("Recover file cleared.");
        wxRemoveFile(m_backupPath.ToWxString());
        return;
    }
    if (backup) {
        m_documentPath = preferences.Read("Backup", wxString());
        m_backupOwner = UString(m_documentPath);
        if (session->Open(m_backupPath, FolderOf(m_documentPath), false)) {
            Session::SetCurrentSampleRate(uint64_t(session->GetSampleRate()));
            wxString name;
            wxFileName::SplitPath(m_documentPath, nullptr, &name, nullptr);
            name.Trim(true);
            session->SetName(UString(name));
            m_recovered = true;
        } else {
            m_documentPath.clear();
            SetAsideFailedBackup();
        }
        return;
    }

    const wxString extension = argument.AfterLast('.');
    if (!argument.empty() && (extension == "qstx" || extension == "qttx")) {
        wxString path = argument;
        if (path.StartsWith("~"))
            path = wxGetHomeDir() + path.Mid(1);
        wxFileName file(path);
        file.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
        path = file.GetFullPath();
        // A named file that is not there leaves the session as it is, without a message.
        if (file.FileExists() && session->Open(UString(path), UString(file.GetPath()), false)) {
            Session::SetCurrentSampleRate(uint64_t(session->GetSampleRate()));
            m_documentPath = path;
            m_fileHistory.AddFileToHistory(path);
            m_opened = true;
        }
        argument.clear();
        return;
    }

    if (wxFileExists(m_defaultsPath.ToWxString())) {
        session->Open(m_defaultsPath, UString(), true);
        Session::SetCurrentSampleRate(uint64_t(session->GetSampleRate()));
    }
}

void MainFrame::SetAsideFailedBackup()
{
    // The file may be the only copy of the user's work: it is never deleted, only moved out of
    // the way of the next backup, under a name that no other file has.
    const wxString base = m_backupPath.ToWxString() + ".failed-" + wxDateTime::Now().Format("%Y%m%d");
    wxString target = base;
    for (int n = 2; wxFileExists(target) || wxDirExists(target); ++n)
        target = wxString::Format("%s-%d", base, n);
    if (wxRenameFile(m_backupPath.ToWxString(), target, false)) {
        wxLogWarning(_("The crash backup could not be loaded; it was kept as %s."), target);
        m_backupOwner = UString("-");
    } else {
        wxLogWarning(_("The crash backup %s could not be loaded."), m_backupPath.ToWxString());
    }
}

void MainFrame::RestoreWindowState(wxConfigBase& preferences)
{
    m_fileHistory.Load(preferences);
    // Loading replaces the history: the session opened from the command line goes back on top.
    if (!m_recovered && !m_documentPath.empty())
        m_fileHistory.AddFileToHistory(m_documentPath);
    GetSessionPath() = preferences.Read("SessionPath", wxString());
    GetExportPath() = preferences.Read("ExportPath", wxString());
    GetImportPath() = preferences.Read("ImportPath", wxString());
    m_storedLayout = preferences.Read("EditLayout2", wxString());
    if (!m_storedLayout.empty())
        m_paneManager.LoadPerspective(m_storedLayout, true);
    RestoreFramePosition(preferences.Read("FramePos", wxString()));
    OneKeyEdit() = ReadFlag(preferences, "OneKeyEdit", OneKeyEdit());
    CursorZoom() = ReadFlag(preferences, "CursorZoom", CursorZoom());
    SynchronizationEnabled() = false;
    SynchronizationEnabled() = ReadFlag(preferences, "Synchronization", false);
}

void MainFrame::RestoreFramePosition(const wxString& text)
{
    int x = 0, y = 0, width = 0, height = 0, maximised = 0;
    ScanFramePosition(text, "%d, %d, %d, %d, %d", &x, &y, &width, &height, &maximised);
    int display = wxDisplay::GetFromPoint(wxPoint(x + 20, y + 20));
    if (display == wxNOT_FOUND)
        display = 0;
    const wxRect area = wxDisplay(unsigned(display)).GetClientArea();
    if (width < 100 || height < 100) {
        width = int(area.width * 0.95);
        height = int(area.height * 0.95);
        x = area.x + 10;
        y = area.y + 10;
    } else if (!area.Contains(wxPoint(x, y))) {
        x = area.x + 10;
        y = area.y + 10;
    }
    if (x + width > area.GetRight() + 1)
        width = std::max(area.GetRight() + 1 - x, 400);
    if (y + height > area.GetBottom() + 1)
        height = std::max(area.GetBottom() + 1 - y, 200);
    // Still past an edge (less room than the least size, or a display smaller than the frame):
    // the frame moves back and, where it must, shrinks to lie wholly on the display.
    width = std::min(width, area.width);
    height = std::min(height, area.height);
    x = std::max(area.x, std::min(x, area.GetRight() + 1 - width));
    y = std::max(area.y, std::min(y, area.GetBottom() + 1 - height));
    Move(x, y);
    SetSize(width, height);
    if (maximised != 0)
        Maximize();
}

int MainFrame::ScanFramePosition(
    const wxString& text, const char* format, int* x, int* y, int* width, int* height, int* maximised)
{
    const int count = sscanf(text.utf8_str(), format, x, y, width, height, maximised);
    return count < 0 ? 0 : count;
}

void MainFrame::SetTitleFromSession()
{
    Session* session = Session::GetCurrent();
    wxString name;
    if (!m_documentPath.empty())
        wxFileName::SplitPath(m_documentPath, nullptr, &name, nullptr);
    const wxString version = session->GetVersion().ToWxString();
    const int field = version.Find("Field");
    if (name.empty() || name == "ncc" || field > 0) {
        if (!session->GetName().IsEmpty())
            name = session->GetName().ToWxString();
        else if (MetaData* metadata = session->GetExistingMetaData()) {
            const wxString title = N::Property::ToString(metadata->GetValue(UString("Title"))).ToWxString();
            if (!title.empty())
                name = title;
        }
    }
    if (name.empty())
        name = _("Untitled");
    if (m_recovered)
        name += _(" (Recovered)");
    m_titleModified = IsSessionModified();
    SetTitle(name + " - Quillstone PRO" + (m_titleModified ? " *" : ""));
}

bool MainFrame::IsSessionModified()
{
    // The undo history counts back to its saved step: an undo to the saved state is no change.
    return m_modified || (m_view && m_view->IsModified()) || Session::GetCurrent()->IsModified();
}

void MainFrame::OnIdleTitle(wxIdleEvent& event)
{
    event.Skip();
    // Edits, undo and redo, marker and pool changes all end in idle time: the title follows
    // the modified state without each of them having to say so.
    if (m_view && !m_beingDestroyed && !MainFrameClosing() && IsSessionModified() != m_titleModified)
        SetTitleFromSession();
}
