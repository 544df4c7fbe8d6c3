// Opening documents: by extension to the session reader, a foreign session's importer or the
// track view's import; the program's URL scheme; New; and the adoption of a session from outside.
#include "App/MainFrame/MainFrame.h"

#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/PeakCache/WaveCache.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/DocumentImport.h"
#include "Engine/Transport/NowPlaying.h"
#include "Foundation/Network/DownloadTask.h"
#include "Foundation/Prompts/Question.h"
#include "Foundation/Tasks/TaskManager.h"
#include "Interchange/SessionImporter.h"
#include "Publishing/PublishDialog.h"
#include "Session/Document/Session.h"
#include "Session/Document/SessionTemplates.h"
#include "Session/Library/Clipboard.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Pool/ImportCheck.h"
#include "Session/Tracks/Region.h"
#include "Session/Tracks/Track.h"
#include "Transcription/Manuscript/Manuscript.h"
#include "TrackView/State/TrackView.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/uri.h>
#include <wx/utils.h>

#include <sys/stat.h>

#include <algorithm>

namespace {

// Process-wide flag, handed out by reference so that OpenDocument can set and clear it while the
// idle handler reads it. While it is true, a second OpenDocument call, which can arrive through
// the event loop of a dialog, is queued or refused instead of working on a session that is half
// replaced.
bool& OpenDocumentRunning()
{
    static bool running = false;
    return running;
}

// The foreign sessions: extension, the importer kind that reads it (also the name an error gives).
struct ForeignKind {
    const char* extension;
    const char* kind;
};
constexpr ForeignKind kForeignKinds[] = {
    { "pts", "PT" },
    { "ptf", "PT" },
    { "ptx", "PT" },
    { "xml", "FCP" },
    { "fcpxml", "FCPXML" },
    { "fcpxmld", "FCPXML" },
    { "sesx", "SESX" },
    { "dat", "StarTrack" },
};

// Compares exactly, so the caller passes the extension in lower case and without its dot: "ptx"
// finds the "PT" entry, "PTX" finds nothing. The result points into the static table and is never
// released; null sends OpenDocument on to the session and import branches.
const ForeignKind* FindForeignKind(const wxString& extension)
{
    for (const ForeignKind& kind : kForeignKinds)
        if (extension == kind.extension)
            return &kind;
    return nullptr;
}

bool IsAudioDocument(const wxString& extension)
{
    return extension == "wav" || extension == "mp2" || extension == "mp3" || extension == "m4a" || extension == "mp4";
}

// The current session takes over what an importer read into a session of its own: its tracks,
// rate, name, video and metadata. The importer's session is left empty.
void AdoptImportedSession(Session* current, Session* imported)
{
    current->Reset(true);
    if (!imported->GetTracks().empty()) {
        Session::TrackArray& tracks = current->GetTracks();
        // The array holds plain pointers, so tracks still present after the reset are released by
        // hand before the clear. The swap then moves the imported pointers without touching their
        // reference counts, and the importer's session no longer reaches them when it is released.
        for (Track* track : tracks)
            track->Release();
        tracks.clear();
        tracks.swap(imported->GetTracks());
    }
    // A rate of zero or less means that the importer supplied none; the rate the session has after
    // the reset then stays.
    if (imported->GetSampleRate() > 0)
        current->SetSampleRate(imported->GetSampleRate());
    current->SetName(imported->GetName());
    current->SetVideoPath(imported->GetVideoPath());
    if (MetaData* metaData = imported->GetExistingMetaData())
        N::Element::CopyProperties(current->GetMetaData(), metaData, true);
    current->SetModified(true);
}

} // namespace

// Passes on the result of mkdir: 0 on success, -1 on failure, which includes a directory that
// exists already. Missing parent directories are not created, and the process umask can take bits
// away from the mode.
int MakeDirectory(const wxString& path, int mode)
{
    return mkdir(static_cast<const char*>(path.fn_str()), mode_t(mode));
}

// Replaces the source path and the document's audio together, so neither is left over from the
// previous document. The audio may be null while the path is set, as when a session is opened
// through its audio file.
void MainFrame::SetSourceDocument(const wxString& path, AudioFile* file)
{
    m_sourceDocumentPath = path;
    SetDocumentAudio(file);
}

bool MainFrame::OpenDocument(const wxString& path)
{
    return OpenDocument(path, SaveAnswer::kAsk);
}

bool MainFrame::OpenDocument(const wxString& path, SaveAnswer answer)
{
    // Handed over while another open or the save-changes question runs: opened after it.
    if (OpenDocumentRunning() || m_askingSaveChanges) {
        // The queue stores paths only and is replayed through the overload that asks, so a request
        // carrying any other answer is not queued. Either way the caller gets false, which here
        // means "not opened now".
        if (answer == SaveAnswer::kAsk) {
            m_queuedDocuments.push_back(path);
            ScheduleQueuedDocuments();
        }
        return false;
    }
    OpenDocumentRunning() = true;
    // Runs on every return below, so a failed or cancelled open cannot leave the flag set and
    // block all later ones. The flag is cleared first, then documents that arrived meanwhile are
    // scheduled.
    struct GuardReset {
        MainFrame* frame;
        ~GuardReset()
        {
            OpenDocumentRunning() = false;
            frame->ScheduleQueuedDocuments();
        }
    } guardReset { this };

    wxFileName file(path);
    wxString extension = file.GetExt().Lower();
    wxString sourceDocument;
    Session* session = Session::GetCurrent();
    const ForeignKind* foreign = FindForeignKind(extension);
    // An audio file with a session beside it opens that session: for "take.wav" next to
    // "take.qstx", file and extension switch to the qstx, while sourceDocument remembers the wav
    // for the steps after loading.
    if (!foreign && IsAudioDocument(extension)) {
        wxFileName companion(file);
        companion.SetExt("qstx");
        if (companion.FileExists()) {
            extension = "qstx";
            sourceDocument = path;
            file = companion;
        }
    }
    const bool sessionFile = !foreign && (extension == "qstx" || extension == "qttx");

    // The new document is read, or at least found readable, before the question is asked and
    // before anything of the open session is let go: one that cannot be read leaves the open
    // session exactly as it was. Each check reports the file it could not read.
    auto* imported = foreign ? new Session : nullptr;
    // Drops the temporary session on every exit, whether the import failed, the question was
    // cancelled or the adoption is done. For other documents the pointer is null and nothing
    // happens.
    struct ImportedRelease {
        Session* session;
        ~ImportedRelease()
        {
            if (session)
                session->Release();
        }
    } importedRelease { imported };
    if (foreign) {
        wxString document = path;
        // This kind is a folder, so the importer gets the XML inside it, while path still names
        // the folder for messages and the video search.
        if (extension == "fcpxmld")
            document = path + "/info.fcpxml";
        wxString message;
        bool loaded;
        {
            wxBusyCursor busy;
            loaded = ImportForeignSession(foreign->kind, UString(document), imported, message);
        }
        if (!loaded) {
            if (foreign->kind != wxString("PT")) {
                const wxString failed = wxString::Format(_("Failed to load the %s file."), foreign->kind);
                wxString text = failed + "\n" + path;
                // The importer's message is added only when it differs from the general line, so
                // the same sentence is not shown twice.
                if (message != failed)
                    text += "\n" + message;
                wxLogError("%s", text);
            }
            return false;
        }
    } else if (sessionFile) {
        // Checks file rather than path, because the two differ when a companion session was found.
        if (!Session::CheckFile(UString(file.GetFullPath())))
            return false;
    } else {
        wxString reason;
        if (!CanImportFile(path, reason)) {
            wxLogError(_("The file \"%s\" could not be imported.\n%s"), path, reason);
            return false;
        }
    }

    // Only kAsk brings up the question, and a false result from it ends the open with the session
    // untouched. kDiscard goes straight to discarding.
    bool discard = answer == SaveAnswer::kDiscard;
    if (answer == SaveAnswer::kAsk && !AskSaveChanges(&discard))
        return false;
    if (discard)
        DiscardChanges();
    ClearNowPlayingInfo();
    wxBusyCursor busy;

    if (foreign) {
        SetSourceDocument(wxString(), nullptr);
        AdoptImportedSession(session, imported);
        if (extension == "fcpxml" || extension == "fcpxmld") {
            // The first existing neighbour wins and replaces any video path the importer gave: for
            // "cut.fcpxml" the order is cut.mp4, cut.m4v, cut.mov.
            for (const char* video : { "mp4", "m4v", "mov" }) {
                wxFileName candidate(path);
                candidate.SetExt(video);
                if (candidate.FileExists()) {
                    session->SetVideoPath(UString(candidate.GetFullPath()));
                    break;
                }
            }
        }
        WaveCache::Get()->Clear();
        if (m_view)
            m_view->ResetView(false);
        SetTitleFromSession();
        return true;
    }

    if (sessionFile) {
        if (m_view)
            m_view->Refresh();
        const wxString sessionPath = file.GetFullPath();
        // The reader reports why it failed.
        if (!session->Open(UString(sessionPath), UString(file.GetPath(wxPATH_GET_VOLUME)), false))
            return false;
        // Only now that a session stands in its place is the previous document let go.
        SetSourceDocument(sourceDocument, nullptr);
        Session::SetCurrentSampleRate(uint64_t(session->GetSampleRate()));
        m_documentPath = sessionPath;
        m_fileHistory.AddFileToHistory(sessionPath);
        m_historyChanged = true;
        // Tests the source document, not the session file: a session reached through its wav gets
        // that audio back as document audio, and the file's cue points go to the markers.
        if (m_sourceDocumentPath.AfterLast('.').Lower() == "wav") {
            if (AudioFile* audio = AudioPool::Get()->AddFile(m_sourceDocumentPath)) {
                SetDocumentAudio(audio);
                Markers::Get()->TakeTagMarkers(audio->GetCuePoints());
            }
        }
        m_backupNeeded = false;
        m_modified = false;
        WaveCache::Get()->Clear();
        if (m_view)
            m_view->ResetView(false);
        Manuscript::ReloadInstance();
        if (m_audioState == 0 && m_view)
            m_view->RearmRecordTracks();
        if (m_pluginsToLoad == 0)
            session->LoadPlugins(false);
        SetTitleFromSession();
        return true;
    }

    return ImportDocument(path);
}

// Binds the idle handler at most once; m_queuedScheduled stays true until the handler unbinds
// itself, so repeated calls are harmless.
void MainFrame::ScheduleQueuedDocuments()
{
    if (m_queuedDocuments.empty() || m_queuedScheduled)
        return;
    m_queuedScheduled = true;
    Bind(wxEVT_IDLE, &MainFrame::OnQueuedDocumentsIdle, this);
}

void MainFrame::OnQueuedDocumentsIdle(wxIdleEvent& event)
{
    event.Skip();
    // Not inside a modal window's loop (the question, a chooser, a progress display).
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    // Returns with the handler still bound, so the next idle event tries again once the open, the
    // question or the modal loop has ended.
    if (OpenDocumentRunning() || m_askingSaveChanges || (active && active != wxTheApp->GetMainLoop()))
        return;
    // Unbound and marked as such before anything is opened, so that documents queued during the
    // open can bind the handler anew.
    Unbind(wxEVT_IDLE, &MainFrame::OnQueuedDocumentsIdle, this);
    m_queuedScheduled = false;
    // A window on its way out opens nothing more.
    if (MainFrameClosing() || IsBeingDeleted())
        m_queuedDocuments.clear();
    if (m_queuedDocuments.empty())
        return;
    // The path is copied and taken off the queue before opening, since OpenDocument can run event
    // loops in which the queue grows. One document is opened per pass: with two waiting, the
    // second follows on a later idle event.
    const wxString path = m_queuedDocuments.front();
    m_queuedDocuments.erase(m_queuedDocuments.begin());
    OpenDocument(path);
    ScheduleQueuedDocuments();
}

bool MainFrame::HandleURL(const wxString& url)
{
    const wxString rest = url.AfterFirst('/').AfterFirst('/');
    const wxString kind = rest.Left(4).Lower();
    if (kind == "oaut")
        return PublishDialog::OnAuthorizationUrl(url);
    if (kind != "http")
        return false;

    // Only web addresses: a text that merely begins with "http" is no URL to fetch.
    const wxString scheme = rest.BeforeFirst(':').Lower();
    if ((scheme != "http" && scheme != "https") || !rest.Mid(scheme.length()).StartsWith("://"))
        return false;
    const wxURI uri(rest);
    const wxString host = uri.GetServer();
    if (host.empty())
        return false;
    const UString name = DownloadTask::FileNameFromUrl(UString(rest));
    const wxString question = wxString::Format(
        _("Do you want to download \"%s\" from %s into the session's audio folder?"), name.ToWxString(), host);
    if (AskQuestion(question, _("Download"), wxYES_NO | wxICON_QUESTION, this) != wxYES)
        return true;
    const wxString folder = AudioPool::Get()->GetAudioPath(true, nullptr);
    TaskManager::Get()->AddTask(new DownloadTask(UString(rest), UString(folder), UString(), nullptr, 0, true));
    return true;
}

// Takes a session from outside as a new, unsaved one and lays the default tracks over it. The
// caller's session gains track names and tracks; its own tracks are kept.
void MainFrame::SetSession(Session* session)
{
    if (!session)
        return;
    m_newSession = true;
    m_documentPath = session->GetName().ToWxString();
    SetTitleFromSession();
    WaveCache::Get()->Clear();

    auto* defaults = new Session;
    const wxString defaultsPath = m_defaultsPath.ToWxString();
    if (!wxFileExists(defaultsPath)) {
        defaults->Reset(true);
    } else {
        // The current rate is saved around the load, so the defaults file cannot leave its own
        // rate behind for the adopted session.
        const uint64_t rate = Session::GetCurrentSampleRate();
        defaults->Open(m_defaultsPath, UString(), true);
        Session::SetCurrentSampleRate(rate);
    }
    Session::TrackArray& adopted = session->GetTracks();
    Session::TrackArray& layout = defaults->GetTracks();
    // With two adopted tracks and four default ones, tracks 0 and 1 take the default names without
    // trailing blanks, and tracks 2 and 3 move over whole.
    for (size_t i = 0; i < layout.size(); ++i) {
        if (i < adopted.size()) {
            wxString name = layout[i]->GetName().ToWxString();
            name.Trim(true);
            adopted[i]->SetName(UString(name));
        } else {
            adopted.push_back(layout[i]);
            // The reference moves with the pointer. Nulling the slot, and erasing the nulls before
            // the release, keeps the defaults session from releasing a track it has given away.
            layout[i] = nullptr;
        }
    }
    layout.erase(std::remove(layout.begin(), layout.end(), nullptr), layout.end());
    defaults->Release();
}

// Serves the menu and the templates, and ImportDocument calls it directly with wxID_NEW. Nothing
// is changed until the save question has been answered.
void MainFrame::OnNewSession(wxCommandEvent& event)
{
    Session* session = Session::GetCurrent();
    if (!AskSaveChanges()) {
        if (m_view)
            m_view->SetAskSampleRate(false);
        return;
    }
    m_transport.Stop();
    const int id = event.GetId();
    if (id == 5002) {
        // Id 5002 resets the clipboard in any case; other ids clear it only when the session's
        // rate differs from the default. The rate is read here, before the session is reset.
        Clipboard::Get()->Reset();
    } else if (session->GetSampleRate() != Session::GetDefaultSampleRate()) {
        if (Clipboard* clipboard = Clipboard::Get())
            clipboard->ClearAll();
    }
    WaveCache::Get()->Clear();
    session->Reset(false);
    Markers::Get()->Clear();
    ClearNowPlayingInfo();
    m_documentPath.clear();
    SetSourceDocument(wxString(), nullptr);

    wxString start = m_defaultsPath.ToWxString();
    wxString folder;
    // Ids from kFirstTemplateId upwards stand for templates, which are opened with their own
    // folder; others start from the defaults file. If the chosen file is missing, the session
    // stays as the reset left it.
    const bool fromTemplate = id >= kFirstTemplateId;
    if (fromTemplate) {
        start = SessionTemplates::Get()->GetItemPath(id).ToWxString();
        folder = wxFileName(start).GetPath(wxPATH_GET_VOLUME);
    }
    if (!start.empty() && wxFileExists(start)) {
        session->Open(UString(start), UString(folder), !fromTemplate);
        Session::SetCurrentSampleRate(uint64_t(session->GetSampleRate()));
    }
    // A new session has no file of its own yet, even when its content was read from a template.
    m_documentPath.clear();
    if (m_view)
        m_view->ResetView(false);
    Manuscript::ReloadInstance();
    if (m_audioState == 0 && m_view)
        m_view->RearmRecordTracks();
    SetTitleFromSession();
    AudioPool::Get()->Clear(true);
    m_savedUndoSerial = 0;
    m_backupNeeded = false;
    m_modified = false;
    session->LoadPlugins(false);
}

bool MainFrame::ImportDocument(const wxString& path)
{
    Session* session = Session::GetCurrent();
    const Session::TrackArray& tracks = session->GetTracks();
    // A session with a saved undo serial of zero and nothing on its first track is imported into
    // as it stands; otherwise a new one is started first, through the same handler as the menu.
    if (m_savedUndoSerial != 0 || (!tracks.empty() && tracks.front()->GetCount() > 0)) {
        wxCommandEvent event(wxEVT_MENU, wxID_NEW);
        OnNewSession(event);
    }
    // Raised only for the duration of the import call, so code running inside it can tell a
    // document import from an ordinary one.
    ImportingDocument() = true;
    Region* region = ImportWithTrackView(path);
    ImportingDocument() = false;

    if (!region) {
        // A document can bring a video without yielding an audio region; the view is still rebuilt
        // and the session marked as saved.
        if (session->HasVideo()) {
            if (m_view)
                m_view->ResetView(false);
            MarkSaved();
        }
        return true;
    }
    // With a video the source path stays empty, so the path is recorded only for a document
    // without one; the region's audio is attached in both cases.
    SetSourceDocument(session->HasVideo() ? wxString() : path, region->GetFile());
    if (AudioFile* file = region->GetFile()) {
        if (m_audioState == 0x7fff)
            session->SetSampleRate(file->GetSampleRate());
        if (N::Element* metaData = file->GetMetaData())
            N::Element::CopyProperties(session->GetMetaData(), metaData, true);
        // The bit is added to the flags already set, so the file's other chunk settings survive.
        file->SetChunkFlags(uint16_t(file->GetChunkFlags() | AudioFile::kSkipPostTimers));
    }
    if (m_view)
        m_view->ResetView(false);
    // Comes after the rate and metadata changes above, so that they count as part of the imported
    // document rather than as unsaved edits.
    MarkSaved();
    return true;
}

// Null means that there is no view or that the import gave no region; ImportDocument then looks
// for a video instead.
Region* MainFrame::ImportWithTrackView(const wxString& path)
{
    if (!m_view) {
        wxLogError(_("The file %s could not be imported."), path);
        return nullptr;
    }
    // At the start of the first track; the view reports a file it cannot read.
    std::vector<AudioFile*> files;
    return m_view->ImportFiles(UString(path), files, 0);
}

void MainFrame::OnOpenFileEvent(wxCommandEvent& event)
{
    OpenDocument(event.GetString());
}

void MainFrame::OnOpenFileEvent2(wxCommandEvent& event)
{
    OpenDocument(event.GetString());
}

// The result is not used: a URL that HandleURL turns down is dropped without a message from here.
void MainFrame::OnOpenURLEvent(wxCommandEvent& event)
{
    HandleURL(event.GetString());
}
