// The File menu's commands apart from New and Save: Open, the recent sessions, a peer's offered
// session, the device-backup import, Export, Publish, Music Report, Properties and Exit. Every
// command that replaces the session asks the save-changes question first and stops on Cancel;
// session files are read here, everything else goes to the opening of documents by extension.
#include "App/MainFrame/FileCommandHooks.h"
#include "App/MainFrame/MainFrame.h"

#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Markers/OfflineFiles.h"
#include "AudioFiles/PeakCache/WaveCache.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Dialogs/RecentDocuments.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/Transport/NowPlaying.h"
#include "Foundation/Prompts/FileDialog.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Prompts/Question.h"
#include "Session/Document/Session.h"
#include "Transcription/Manuscript/Manuscript.h"
#include "TrackView/State/TrackView.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/translation.h>
#include <wx/uri.h>
#include <wx/utils.h>

// The hooks are built on the first call and shared by reference, so what start-up code stores here
// is what the handlers below read. A hook may be unset: each handler tests its own before calling
// it.
FileCommandHooks& GetFileCommandHooks()
{
    static FileCommandHooks hooks;
    return hooks;
}

// A single slot, not a queue. OnOpenRemoteSession empties it when it takes the offer.
RemoteSessionOffer& PendingRemoteSession()
{
    static RemoteSessionOffer offer;
    return offer;
}

// Accepts an absolute path only if each byte is a plain URL character or part of a complete
// percent escape. "/a%20b" passes; "/a b", "/a%2" and "/a#b" do not. The path is later pasted into
// the URL unchanged, so nothing is escaped or repaired here.
bool IsSafeRequestPath(const wxString& path)
{
    if (!path.StartsWith("/"))
        return false;
    // Checked as UTF-8 bytes: a character outside ASCII shows up as bytes of 0x80 and above, which
    // the range test below refuses.
    const std::string bytes = path.utf8_string();
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '%') {
            // The length test comes first so that a cut-off escape is never read past the end: in
            // "/%4" the sign is at 1, and 1 + 2 reaches the size of 3.
            if (i + 2 >= bytes.size() || !isxdigit(static_cast<unsigned char>(bytes[i + 1]))
                || !isxdigit(static_cast<unsigned char>(bytes[i + 2])))
                return false;
            // Skips the two digits; the loop's own increment then steps past the last of them.
            i += 2;
            continue;
        }
        // Zero needs its own test because strchr also finds the string's terminator and would
        // accept the byte.
        if (c != 0 && c < 0x80 && (isalnum(c) || strchr("-._~/!$&'()*+,;=:?", c)))
            continue;
        return false;
    }
    return true;
}

// The name shown in the question, not used for the request. "/s/My%20Mix.qstx?id=3" gives "My
// Mix.qstx". The query goes first, so a slash inside it does not count, and unescaping comes last,
// so an escaped slash does not split the name.
wxString RemoteSessionName(const wxString& path)
{
    const wxString segment = path.BeforeFirst('?').AfterLast('/');
    return wxURI::Unescape(segment);
}

namespace {

// Extensions handed to the opening of documents rather than read as session files.
bool IsForeignExtension(const wxString& extension)
{
    // Compared by exact spelling, without a dot, so callers pass the extension in lower case.
    static const char* const kForeign[] = { "mon", "pts", "ptf", "ptx", "xml", "sesx", "dat", "fcpxml", "fcpxmld",
        "mov", "mp4", "m4v", "avi", "json" };
    for (const char* foreign : kForeign)
        if (extension == foreign)
            return true;
    return false;
}

// The Open chooser's filter, built from its translated pieces: the video filter loses "*.avi"
// and the FCP filter gains FCPXML bundles.
wxString OpenFilter()
{
    wxString filter = _("Quillstone Files (*.qstx;*.qttx)|*.qstx;*.qttx");
    filter += "|" + _("Quillstone Templates (*.qttx)|*.qttx");
    filter += "|" + _("Video Files (*.mov;*.mp4;*.m4v;*.avi)|*.mov;*.mp4;*.m4v;*.avi");
    // Works on the whole string built so far and changes both the label and the pattern of the
    // video entry. The pieces are edited after translation so that the translated texts keep
    // matching their keys.
    filter.Replace(";*.avi", wxString());
    filter += "|" + _("PT Files (*.ptx;*.ptf)|*.ptx;*.ptf");
    filter += "|" + _("SESX Files (*.sesx)|*.sesx");
    filter += "|" + _("FCP Files (*.xml;*.fcpxml)|*.xml;*.fcpxml");
    // Must follow the FCP entry. The replacement contains the searched text, but Replace continues
    // behind what it inserted, so each occurrence grows once.
    filter.Replace("*.fcpxml", "*.fcpxml;*.fcpxmld");
    filter += "|" + _("StarTrack (*.dat)|*.dat");
    return filter;
}

// The peer's address as the host part of a URL: an IPv4 address or a host name as it stands, an
// IPv6 address in brackets; empty for anything else.
wxString UrlHost(const wxString& address)
{
    if (address.empty())
        return wxString();
    bool colon = false;
    for (wxUniChar c : address) {
        if (c == ':')
            colon = true;
        else if (!(c.IsAscii() && (isalnum(int(c.GetValue())) || c == '.' || c == '-')))
            return wxString();
    }
    return colon ? "[" + address + "]" : address;
}

} // namespace

// Takes one of two routes after the chooser: a foreign extension goes to OpenDocument, which is
// handed the answer about the changes, and everything else is read into the current Session object
// here.
void MainFrame::OnOpenSession(wxCommandEvent&)
{
    // The changes of a "No" are let go only once the chosen file proved readable.
    bool discard = false;
    if (!AskSaveChanges(&discard))
        return;
    wxString folder = GetSessionPath();
    ValidateFolder(folder);
    wxString path;
    {
        FileDialog dialog(nullptr, _("Open Session"), folder, wxString(), OpenFilter(), wxFD_OPEN | wxFD_FILE_MUST_EXIST,
            wxDefaultPosition, wxDefaultSize, "filedlg");
        if (dialog.ShowModal() != wxID_OK)
            return;
        path = dialog.GetPath();
    }
    const wxString extension = wxFileName(path).GetExt().Lower();
    // Only the path gains the extension; the variable stays empty, so a typed "take" becomes
    // "take.qstx" and continues on the session route.
    if (extension.empty())
        path += ".qstx";

    if (IsForeignExtension(extension)) {
        // Title, path and history change only after success, so a failed document leaves them
        // naming what was open before.
        if (!OpenDocument(path, discard ? SaveAnswer::kDiscard : SaveAnswer::kKeep))
            return;
        RemoveTempCopy();
        m_documentPath = path;
        SetTitleFromSession();
        m_fileHistory.AddFileToHistory(path);
        m_historyChanged = true;
        Manuscript::ReloadInstance();
        ShowVideo();
        return;
    }

    Session* session = Session::GetCurrent();
    wxBusyCursor busy;
    // Has to come before DiscardChanges: an unreadable file then costs the user neither the open
    // session nor its unsaved changes.
    if (!Session::CheckFile(UString(path)))
        return;
    if (discard)
        DiscardChanges();
    RemoveTempCopy();
    const wxFileName file(path);
    if (!session->Open(UString(path), UString(file.GetPath(wxPATH_GET_VOLUME)), false))
        return;
    // Read from the session only now, because Open has just filled it.
    Session::SetCurrentSampleRate(uint64_t(session->GetSampleRate()));
    SetSourceDocument(wxString(), nullptr);
    // GetSessionPath returns a reference, so this assignment makes the folder the starting point
    // of the next Open.
    GetSessionPath() = file.GetPath(wxPATH_GET_VOLUME);
    m_transport.Stop();
    WaveCache::Get()->Clear();
    if (m_view) {
        m_view->ResetView(false);
        Manuscript::ReloadInstance();
        // A state other than 0 means a device change is waiting for RestartAudio, which rearms the
        // tracks itself once audio is open again.
        if (m_audioState == 0)
            m_view->RearmRecordTracks();
    } else {
        Manuscript::ReloadInstance();
    }
    m_savedUndoSerial = 0;
    ClearNowPlayingInfo();
    m_documentPath = path;
    SetTitleFromSession();
    m_fileHistory.AddFileToHistory(path);
    m_historyChanged = true;
    AddToRecentDocuments(path);
    session->LoadPlugins(false);
    ShowVideo();
}

// Opens like OnOpenSession, but the entry may be stale: a file that is missing, or a session that
// cannot be read, is dropped from the list with a message.
void MainFrame::OnMRUFile(wxCommandEvent& event)
{
    bool discard = false;
    if (!AskSaveChanges(&discard))
        return;
    // The menu ids run on from wxID_FILE1, so wxID_FILE1 + 2 is the third entry. An id below the
    // first turns into a huge unsigned number and fails the count test.
    const size_t index = size_t(event.GetId() - wxID_FILE1);
    if (index >= m_fileHistory.GetCount())
        return;
    const wxString path = m_fileHistory.GetHistoryFile(index);
    if (path.empty())
        return;
    // The dot is looked for in the last path component only; otherwise "/a.b/take" would yield
    // "b/take" as its extension.
    const wxString written = path.AfterLast('/').Contains(".") ? path.AfterLast('.') : wxString();
    const wxString extension = written.Lower();
    // Only the folder handed to Open is made absolute. The path keeps the history's spelling,
    // which the lookup after a failure compares against.
    wxFileName absolute(path);
    absolute.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    const wxString folder = absolute.GetPath(wxPATH_GET_VOLUME);

    // An FCPXML bundle is a directory, so wxFileExists alone would report it as missing and drop
    // its entry.
    const bool bundle = extension == "fcpxmld" && wxDirExists(path);
    if (!wxFileExists(path) && !bundle) {
        m_fileHistory.RemoveFileFromHistory(index);
        m_historyChanged = true;
        wxLogError(_("The file '%s' doesn't exist and couldn't be opened.\nIt has been removed from the most recently "
                     "used files list."),
            path);
        return;
    }

    wxBusyCursor busy;
    if (IsForeignExtension(extension)) {
        OpenDocument(path, discard ? SaveAnswer::kDiscard : SaveAnswer::kKeep);
        return;
    }
    // A file that cannot be read leaves the open session as it was.
    const bool readable = Session::CheckFile(UString(path));
    if (readable && discard)
        DiscardChanges();
    ClearNowPlayingInfo();
    if (m_view)
        m_view->Refresh();
    Session* session = Session::GetCurrent();
    // Open is not called for an unreadable file; both failures share the clean-up below.
    if (!readable || !session->Open(UString(path), UString(folder), false)) {
        // The failed entry may have moved: it is looked up again by its path.
        for (size_t i = 0; i < m_fileHistory.GetCount(); ++i) {
            if (m_fileHistory.GetHistoryFile(i) == path) {
                m_fileHistory.RemoveFileFromHistory(i);
                break;
            }
        }
        m_historyChanged = true;
        wxLogError(_("The file '%s' couldn't be opened.\nIt has been removed from the most recently used files list."),
            path);
        return;
    }
    Session::SetCurrentSampleRate(uint64_t(session->GetSampleRate()));
    SetSourceDocument(wxString(), nullptr);
    WaveCache::Get()->Clear();
    if (m_view)
        m_view->ResetView(false);
    Manuscript::ReloadInstance();
    m_savedUndoSerial = 0;
    m_documentPath = path;
    SetTitleFromSession();
    m_fileHistory.AddFileToHistory(path);
    m_historyChanged = true;
    if (written == "qstx")
        AddToRecentDocuments(path);
    if (m_audioState == 0 && m_view)
        m_view->RearmRecordTracks();
    // While plug-ins are still due from start-up, the housekeeping tick loads them for whichever
    // session is current then; loading here as well would do the work twice.
    if (m_pluginsToLoad == 0)
        session->LoadPlugins(false);
    ShowVideo();
}

void MainFrame::OnOpenRemoteSession(wxCommandEvent&)
{
    // Taken out before any check, so an offer that is refused or declined is spent. The copy also
    // keeps the question and the request on the same offer if another arrives while the question
    // is open.
    const RemoteSessionOffer offer = std::exchange(PendingRemoteSession(), RemoteSessionOffer());
    SynchronizationHooks& hooks = GetSynchronizationHooks();
    if (!m_synchronizationStarted || !hooks.FindResolvedPeer || !hooks.OpenRemoteSession)
        return;
    // Only a peer the service found on the network, asking for a path that can go into a URL
    // as it stands, is taken; the user agrees first.
    wxString peer;
    const wxString host = UrlHost(offer.address);
    // The peer lookup comes last, and it supplies the name shown in the question.
    if (host.empty() || !IsSafeRequestPath(offer.path) || !hooks.FindResolvedPeer(offer.address, peer))
        return;
    const wxString question = wxString::Format(_("%s (%s) offers the session \"%s\". Open it?"), peer, offer.address,
        RemoteSessionName(offer.path));
    if (AskQuestion(question, "Quillstone", wxYES_NO | wxICON_QUESTION, this) != wxYES)
        return;
    if (!AskSaveChanges())
        return;
    Session* session = hooks.OpenRemoteSession(wxString::Format("http://%s:8000%s", host, offer.path));
    if (session)
        SetSession(session);
    if (m_view)
        m_view->ResetView(false);
    m_savedUndoSerial = 0;
    if (session) {
        if (hooks.DownloadRemoteSession)
            hooks.DownloadRemoteSession(session);
        session->LoadPlugins(false);
    }
}

void MainFrame::OnImportFromDevice(wxCommandEvent&)
{
    FileCommandHooks& hooks = GetFileCommandHooks();
    // The hook is tested first so that nobody is asked about changes for an import that cannot
    // run.
    if (!hooks.RunSyncBackup || !AskSaveChanges())
        return;
    if (hooks.RunSyncBackup(this) != wxID_OK)
        return;
    Session* session = Session::GetCurrent();
    SetSession(session);
    WaveCache::Get()->Clear();
    if (m_view)
        m_view->ResetView(false);
    Manuscript::ReloadInstance();
    m_savedUndoSerial = 0;
    m_documentPath = session->GetName().ToWxString();
    SetTitleFromSession();
}

// Settles the length, offers the command to the active pane, and only if the pane declines asks
// for a target and starts the engine's export. Times are in milliseconds.
void MainFrame::OnFileExportAs(wxCommandEvent& event)
{
    Session* session = Session::GetCurrent();
    int32_t length = session->GetLength();
    if (length == 0) {
        wxLogError(_("Cannot export empty session"));
        return;
    }
    OfflineFiles::Start();
    // A marker just after the end (up to 5 s) ends the programme there.
    if (Marker* end = Markers::Get()->FindNear(length, false, 5000))
        length = end->GetTime();

    if (wxWindow* pane = GetActivePane()) {
        wxCommandEvent offered(event);
        offered.SetEventType(wxEVT_MENU);
        offered.SetId(6005);
        // The pane gets a copy that cannot climb to its parents; otherwise an unhandled event
        // could come back to this frame. Skipping it counts as declining.
        offered.StopPropagation();
        offered.Skip(false);
        if (pane->GetEventHandler()->ProcessEvent(offered) && !offered.GetSkipped())
            return;
    }

    FileCommandHooks& hooks = GetFileCommandHooks();
    if (!hooks.RunExport)
        return;
    wxString folder = GetExportPath();
    ValidateFolder(folder);
    // The suggested name comes from the document path, else the source document, else the opened
    // audio. The last two also move the folder beside their file.
    wxString name = m_documentPath;
    if (name.empty() && !m_sourceDocumentPath.empty()) {
        name = m_sourceDocumentPath;
        folder = wxFileName(name).GetPath(wxPATH_GET_VOLUME);
    }
    if (name.empty() && m_documentAudio) {
        name = m_documentAudio->GetPath().ToWxString();
        folder = wxFileName(name).GetPath(wxPATH_GET_VOLUME);
    }
    if (!name.empty())
        name = wxFileName(name).GetName();

    const ExportChoice choice = hooks.RunExport(this, name, length, &folder, session->HasVideo() ? 2 : 0);
    if (choice.path.empty())
        return;

    m_transport.Stop();
    m_transport.StartTimer();
    // A name without an extension becomes a WAV: "mix" turns into "mix.wav".
    wxString path = choice.path;
    if (wxFileName(path).GetExt().empty())
        path += ".wav";
    GetExportPath() = wxFileName(path).GetPath(wxPATH_GET_VOLUME);
    {
        wxBusyCursor busy;
        m_lastExportPath = path;
    }
    // The export needs an engine, so audio is started if there is none. The pointer is fetched
    // again and tested because the restart may not have produced one.
    if (!AudioEngine::Get())
        RestartAudio();
    AudioEngine* engine = AudioEngine::Get();
    if (!engine || !engine->Export(path, 0, length, choice.encoder, choice.loudness))
        wxLogError(_("The session could not be exported to \"%s\"."), path);
}

void MainFrame::OnPublish(wxCommandEvent&)
{
    FileCommandHooks& hooks = GetFileCommandHooks();
    m_transport.Stop();
    if (hooks.RunPublish)
        hooks.RunPublish(this);
}

void MainFrame::OnMusicReport(wxCommandEvent&)
{
    FileCommandHooks& hooks = GetFileCommandHooks();
    if (hooks.RunMusicReport)
        hooks.RunMusicReport(this);
}

void MainFrame::OnSessionProperties(wxCommandEvent&)
{
    FileCommandHooks& hooks = GetFileCommandHooks();
    if (!hooks.RunProperties)
        return;
    bool changed = false;
    if (hooks.RunProperties(this, changed) != wxID_OK)
        return;
    // The hook reports whether anything was altered; confirming without a change does not mark the
    // session modified, though the defaults path and title are still refreshed.
    if (changed) {
        m_modified = true;
        OSXSetModified(true);
        if (m_view) {
            m_view->ResetView(false);
            m_view->RearmRecordTracks();
        }
        m_transport.Reset(false);
    }
    m_defaultsPath = UString(Session::GetDefaultsPath(true));
    SetTitleFromSession();
}

// Greys out the commands whose hook is unset; other ids keep their state.
void MainFrame::OnUpdateFileDialogs(wxUpdateUIEvent& event)
{
    const FileCommandHooks& hooks = GetFileCommandHooks();
    switch (event.GetId()) {
    case 6002:
        event.Enable(bool(hooks.RunSyncBackup));
        break;
    case 6021:
        event.Enable(bool(hooks.RunProperties));
        break;
    case 6022:
        event.Enable(bool(hooks.RunMusicReport));
        break;
    default:
        break;
    }
}

void MainFrame::OnExit(wxCommandEvent&)
{
    void* modal = ModalDialogMarker::Get();
    // A system chooser cannot be closed from here.
    if (modal == ModalDialogMarker::kNativePanel)
        return;
    if (modal) {
        // If the dialog refuses to go, the exit is dropped and the program stays open.
        if (!ModalDialogMarker::CloseByForce())
            return;
        // The dialog's modal run returns first; the close must not pull the windows away
        // under it.
        CloseAfterModalRun();
        return;
    }
    // Not forced, so the close handler can still veto it.
    Close(false);
}

// Queues itself again for as long as a modal dialog is marked, which also covers nested dialogs
// that unwind one after another. Looping here instead would keep those modal runs from returning.
void MainFrame::CloseAfterModalRun()
{
    if (ModalDialogMarker::Get()) {
        CallAfter(&MainFrame::CloseAfterModalRun);
        return;
    }
    Close(false);
}
