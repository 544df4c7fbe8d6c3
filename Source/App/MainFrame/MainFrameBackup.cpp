// The crash-recovery backup: one copy of the session in the user data folder, written in the
// background whenever the session changed since the last save or backup, with the session path
// it stands for recorded in the preference "Backup", so that the next start after a crash can
// restore it (MainFrameStart.cpp). The backup counts as written only once the save thread
// reports that the file is there whole; a failed write is tried again at the call after the one
// that learnt of the failure.
#include "App/MainFrame/MainFrame.h"
#include "App/Startup/SingleInstance.h"

#include "Session/Document/Session.h"
#include "TrackView/State/TrackView.h"

#include <wx/app.h>
#include <wx/convauto.h>
#include <wx/filefn.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/translation.h>

void MainFrame::Autosave()
{
    // The crash backup belongs to the first running instance.
    if (!m_view || !IsFirstInstance())
        return;
    if (m_backupWriting && !Session::IsSaving()) {
        m_backupWriting = false;
        if (Session::TakeBackgroundSaveResult() == Session::BackgroundSave::kWritten) {
            m_savedUndoSerial = m_writingSerial;
            m_backupFailed = false;
        } else {
            // Written again at the next call, not at once: a folder that refuses the file now
            // is not asked again at every tick of the backup check.
            m_backupNeeded = true;
            if (!m_backupFailed)
                wxLogWarning(_("The crash backup could not be written to \"%s\"."), m_backupPath.ToWxString());
            m_backupFailed = true;
            return;
        }
    }
    const uint64_t serial = m_view->GetUndoSerial();
    if (!m_backupNeeded && serial == m_savedUndoSerial)
        return;
    // A save still running: the next call tries again, the flags stay as they are.
    if (Session::IsSaving())
        return;
    m_backupNeeded = false;
    m_writingSerial = serial;
    const UString owner(m_documentPath);
    if (m_backupOwner != owner) {
        m_backupOwner = owner;
        // Written at once: a crash right after the backup must find the name it stands for.
        wxFileConfig preferences("Quillstone", "Quillstone Systems", wxString(), wxString(),
            wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE, wxConvAuto());
        preferences.Write("Backup", owner.ToWxString());
        preferences.Flush();
    }
    if (Session::GetCurrent()->Save(m_backupPath, false, true, false))
        m_backupWriting = true;
    else
        m_backupNeeded = true;
}

void MainFrame::RemoveTempCopy()
{
    // A backup still being written would arrive after the delete: it is stopped first.
    if (m_backupWriting) {
        Session::AbortSave();
        Session::TakeBackgroundSaveResult();
        m_backupWriting = false;
    }
    if (m_backupOwner != UString("-") && wxFileExists(m_backupPath.ToWxString()))
        wxRemoveFile(m_backupPath.ToWxString());
    m_backupOwner = UString("-");
}

void MainFrame::SetBackupNeeded()
{
    if (auto* frame = wxTheApp ? dynamic_cast<MainFrame*>(wxTheApp->GetTopWindow()) : nullptr)
        frame->m_backupNeeded = true;
}
