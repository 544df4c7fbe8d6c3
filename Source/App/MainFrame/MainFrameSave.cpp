// Saving from the main window: the Save command, Save As by file type, the save-changes question
// that every command replacing the session asks first, the saved state, and the remembered
// session, export and import folders. A step that fails leaves the flags as they were, so the
// session still counts as changed and nothing that asked goes on.
#include "App/MainFrame/MainFrame.h"

#include "Dialogs/RecentDocuments.h"
#include "Foundation/Prompts/FileDialog.h"
#include "Foundation/Prompts/Question.h"
#include "Foundation/Text/TextUtils.h"
#include "Interchange/AdlWriter.h"
#include "AudioFiles/Markers/Markers.h"
#include "Session/Library/Clipboard.h"
#include "Session/Library/Favorites.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "Platform/SystemFiles.h"
#include "Session/Document/Session.h"
#include "Session/Document/SessionTemplates.h"
#include "TrackView/State/TrackView.h"

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>
#include <wx/utils.h>

namespace {

wxString FolderOfPath(const wxString& path)
{
    return wxFileName(path).GetPath();
}

wxString NameOfPath(const wxString& path)
{
    wxString name;
    wxFileName::SplitPath(path, nullptr, &name, nullptr);
    return name;
}

// The folders under which removable disks are mounted: a remembered folder that climbs up to
// one of them lay on a disk that is gone.
bool IsMountRoot(const wxString& folder)
{
    const wxString user = wxGetUserId();
    return folder == "/media" || folder == "/mnt" || folder == "/media/" + user || folder == "/run/media/" + user;
}

bool IsWavPath(const wxString& path)
{
    return path.AfterLast('.').Lower() == "wav" && path.Contains(".");
}

MainFrame* TopFrame()
{
    return wxTheApp ? dynamic_cast<MainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

} // namespace

void MainFrame::InstallModifiedHooks()
{
    // Marker, clip-library and pool changes are unsaved changes the undo history does not show.
    GetMarkersHooks().SetUnsavedChanges = [] {
        if (MainFrame* frame = TopFrame())
            frame->SetModifiedFlag();
    };
    GetMarkersHooks().SetWindowModified = [] {
        if (MainFrame* frame = TopFrame())
            frame->OSXSetModified(true);
    };
    GetClipboardHooks().MarkDocumentModified = [](bool showEdited) {
        if (MainFrame* frame = TopFrame()) {
            frame->SetModifiedFlag();
            if (showEdited)
                frame->OSXSetModified(true);
        }
    };
}

bool MainFrame::CanSaveInPlace(const wxString& path)
{
    return !path.empty() && wxIsAbsolutePath(path) && path.AfterLast('.') == "qstx" && path.Contains(".")
        && !IsLockedOrStationery(path);
}

void MainFrame::OnFileSave(wxCommandEvent&)
{
    SaveSession();
}

void MainFrame::OnSaveAs(wxCommandEvent& event)
{
    SaveAs(event.GetId() == 6004);
}

bool MainFrame::SaveSession()
{
    if (!CanSaveInPlace(m_documentPath)) {
        // A session that stands for an audio document is saved as that document: a WAV gets its
        // mix rendered back into it, any other format goes through the Export dialog.
        if (IsWavPath(m_sourceDocumentPath))
            return SaveDocumentAudio();
        if (!m_sourceDocumentPath.empty()) {
            wxCommandEvent exportCommand(wxEVT_MENU, 6005);
            OnFileExportAs(exportCommand);
            return false;
        }
        return SaveAs(false);
    }
    bool saved = false;
    {
        wxBusyCursor busy;
        Favorites::SaveIfModified();
        saved = Session::GetCurrent()->Save(UString(m_documentPath), !wxFileExists(m_documentPath), false, false);
    }
    if (saved) {
        MarkSaved();
        RemoveTempCopy();
    } else {
        wxLogError(_("Failed to write \"%s\"."), m_documentPath);
    }
    SetTitleFromSession();
    return saved;
}

bool MainFrame::AskSaveChanges(bool* discardLater)
{
    if (discardLater)
        *discardLater = false;
    if (!m_view)
        return true;
    if (m_newSession) {
        m_modified = true;
        m_newSession = false;
    }
    Session* session = Session::GetCurrent();
    if (!m_recovered && !m_modified && !m_view->IsModified() && !session->IsModified())
        return true;
    const wxString name = m_documentPath.empty() ? _("Untitled") : NameOfPath(m_documentPath);
    m_askingSaveChanges = true;
    const int answer = AskQuestion(wxString::Format(_("Do you want to save changes to the '%s' session?"), name),
        "Quillstone", wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    m_askingSaveChanges = false;
    // Documents handed over meanwhile come after whatever the caller goes on with.
    ScheduleQueuedDocuments();
    if (answer == wxYES)
        return CanSaveInPlace(m_documentPath) ? SaveSession() : SaveAs(false);
    if (answer != wxNO)
        return false;
    if (discardLater)
        *discardLater = true;
    else
        DiscardChanges();
    return true;
}

void MainFrame::DiscardChanges()
{
    Session* session = Session::GetCurrent();
    m_recovered = false;
    m_backupNeeded = false;
    m_modified = false;
    if (m_view)
        m_view->ClearCommands();
    m_savedUndoSerial = 0;
    session->SetModified(false);
    RemoveTempCopy();
}

wxString MainFrame::GetDefaultSaveName() const
{
    const wxString name = NameOfPath(m_documentPath);
    if (!name.empty() && name != "ncc" && name != "container")
        return name;
    MetaData* metadata = Session::GetCurrent()->GetExistingMetaData();
    const UString title = metadata ? N::Property::ToString(metadata->GetValue(UString("Title"))) : UString();
    return MakeValidFileName(title).ToWxString();
}

bool MainFrame::SaveAs(bool asTemplate)
{
    const wxString defaultName = GetDefaultSaveName();
    wxString folder = FolderOfPath(m_documentPath);
    if (asTemplate)
        folder = SessionTemplates::Get()->GetPath(true).ToWxString();
    if (folder.empty())
        folder = GetSessionPath();
    wxString filter = asTemplate ? _("Quillstone Templates (*.qttx)|*.qttx") : _("Quillstone Files (*.qstx)|*.qstx");
    if (!asTemplate)
        filter += _("|AES31 Files (*.adl)|*.adl");
    // AAF is offered while a writer of it is installed.
    const bool aaf = GetAafExportHooks().Write || GetAafExportHooks().StartExport;
    if (!asTemplate && aaf)
        filter += _("|AAF Files (*.aaf)|*.aaf");
    FileDialog dialog(this, _("Save Session As"), folder, defaultName, filter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
        wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return false;
    wxString path = dialog.GetPath();
    path.Trim(true).Trim(false);
    if (path.empty())
        return false;

    wxString extension;
    wxFileName::SplitPath(path, nullptr, nullptr, &extension);
    extension.MakeLower();
    if (extension.empty()) {
        extension = asTemplate ? "qttx" : "qstx";
        path += "." + extension;
        // The chooser confirmed the name as typed; the file the extension leads to is asked for.
        if (wxFileExists(path)
            && AskQuestion(wxString::Format(_("A file named \"%s\" already exists. Do you want to replace it?"),
                               wxFileName(path).GetFullName()),
                   "Quillstone", wxYES_NO | wxICON_QUESTION, this)
                != wxYES)
            return false;
    }
    // The exports leave the session's file, its changed state and its backup alone.
    if (extension == "adl") {
        if (AdlWriter(Session::GetCurrent()).Write(UString(path)))
            return true;
        wxLogError(_("Failed to write \"%s\"."), path);
        return false;
    }
    if (extension == "aaf" && aaf) {
        // An export: the session keeps its file and its changed state.
        return Session::GetCurrent()->StartAAFExport(UString(path));
    }
    if (extension != "qstx" && extension != "qttx") {
        wxLogError("Unknown file type");
        return false;
    }
    if (!asTemplate)
        GetSessionPath() = FolderOfPath(path);
    wxBusyCursor busy;
    Favorites::SaveIfModified();
    const bool isTemplate = (wxFileExists(path) && IsLockedOrStationery(path)) || path.AfterLast('.') == "qttx";
    const wxString previousPath = m_documentPath;
    if (!isTemplate && !m_sourceDocumentPath.empty()
        && path.BeforeLast('.') == m_sourceDocumentPath.BeforeLast('.') && IsWavPath(m_sourceDocumentPath)) {
        // The session saved beside the WAV it stands for: the WAV receives the session's mix
        // first. The session is written once the render ended, so that it cannot change under
        // the render.
        m_documentPath.clear();
        if (SaveDocumentAudio())
            WaitForDocumentSave();
    }
    Session* session = Session::GetCurrent();
    if (!session->Save(UString(path), true, false, isTemplate)) {
        m_documentPath = previousPath;
        return false;
    }
    m_backupNeeded = false;
    m_modified = false;
    m_recovered = false;
    m_documentPath = path;
    if (isTemplate) {
        SessionTemplates::Get()->Scan();
        BuildNewMenu();
    } else {
        SetTitleFromSession();
        m_fileHistory.AddFileToHistory(path);
        m_historyChanged = true;
        AddToRecentDocuments(path);
        wxString name = NameOfPath(path);
        name.Trim(true);
        session->SetName(UString(name));
    }
    RemoveTempCopy();
    MarkSaved();
    return true;
}

void MainFrame::MarkSaved()
{
    if (!m_view)
        return;
    m_view->MarkAsSaved();
    m_savedUndoSerial = m_view->GetUndoSerial();
    // A backup still being written stands for the saved state too.
    m_writingSerial = m_savedUndoSerial;
    m_backupNeeded = false;
    m_newSession = false;
    m_modified = false;
    m_recovered = false;
    OSXSetModified(false);
}

void MainFrame::ValidateFolder(wxString& folder)
{
    if (!folder.empty() && !wxDirExists(folder)) {
        wxFileName climb(folder + "/");
        while (climb.GetDirCount() > 0 && !wxDirExists(climb.GetPath()))
            climb.RemoveLastDir();
        if (climb.GetDirCount() > 0 || wxDirExists(climb.GetPath()))
            folder = climb.GetPath();
    }
    if (folder.length() <= 1 || IsMountRoot(folder))
        folder = wxStandardPaths::Get().GetDocumentsDir();
}

wxString& MainFrame::GetSessionPath()
{
    static wxString folder;
    ValidateFolder(folder);
    return folder;
}

wxString& MainFrame::GetExportPath()
{
    static wxString folder;
    ValidateFolder(folder);
    return folder;
}

wxString& MainFrame::GetImportPath()
{
    static wxString folder;
    ValidateFolder(folder);
    return folder;
}
