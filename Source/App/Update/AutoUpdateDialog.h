// AutoUpdateDialog: the "Automatic Updates" dialog and the update module's jobs. The user checks
// for a newer release, downloads its package and has it installed when the program quits; the
// housekeeping timer's poll (IsCheckDue with -1) also checks by itself, at most once per run and
// only when the last check is four or more days old (in manual mode such a check only records
// its date).
//
// The update service is reached over HTTPS with the certificate checked (plain http only to the
// loopback address). A package is saved in a private folder of the cache and is offered only when
// its detached Ed25519 signature verifies against the "PublicKey" setting; it is checked again
// just before it goes to the desktop's software installer (xdg-open), which asks the user and
// authenticates by itself. The program never runs a downloaded file.
//
// The dialog exists only while it is shown modally; the module's values (UpdateState) outlive it.
// It is the program's progress handler while it exists, so no background run or dialog starts
// over it.
#pragma once

#include "Foundation/Prompts/Progress.h"

#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/timer.h>

class TextEdit;
class wxGauge;
class wxRadioBox;

// Set by tests.
struct UpdateHooks {
    // The current time of the due rule and of the stored dates; wxDateTime::Now when null.
    wxDateTime (*Now)() = nullptr;
};
UpdateHooks& GetUpdateHooks();

class AutoUpdateDialog : public wxDialog, public ProgressHandler {
public:
    static constexpr int kStatusId = 5105;
    static constexpr int kModeId = 6399;
    static constexpr int kTimerId = 6400;

    explicit AutoUpdateDialog(wxWindow* parent);
    // Clears the busy flag and cancels the user's transfer, stops the timer and uninstalls the
    // progress handler.
    ~AutoUpdateDialog() override;

    // Mode 0 or above: starts a worker in that mode; true. Mode -1, the background poll: with an
    // update found in automatic mode it queues the update command to the top window (true),
    // but only once no modal dialog and no progress run is active (true meanwhile, the finding
    // kept); else it starts the one background check when it is due (true); else false.
    static bool IsCheckDue(int mode);
    // Reads the "Update" settings, once per process: the mode and the dates, and whether a
    // background check is due (the last check, or a later manual one, four or more whole days
    // ago, in the future, or unknown).
    static void LoadSettings();
    // The worker's jobs. CheckForUpdate asks "/updatecheck" (-1 background, 0 by the user);
    // DownloadUpdate saves and verifies the package; InstallUpdate hands it to the installer.
    static void CheckForUpdate(int mode);
    static void DownloadUpdate();
    static void InstallUpdate();
    // At the main window's teardown: stops a running worker (its transfer cancelled) and waits
    // for it a short while at most, stores the dates of an answered check, then installs a
    // downloaded package on the calling thread.
    static void InstallOnQuit();
    // The downloaded package that is installed at quit; empty when there is none.
    static wxString GetPackagePath();
    // Writes the dates of answered checks into the settings (the UI thread's part of a check);
    // the pollers, the dialog's timer and the teardown call it.
    static void StoreCheckDates();
    // Takes what the worker needs of the settings ("Server", "PublicKey", "Language"); UI thread.
    static void CaptureSettings();
    // The built-in defaults of "Update"/"Server" and "Update"/"PublicKey".
    static const char* GetDefaultServer();
    static const char* GetDefaultPublicKey();
    // Whether the worker may talk to that base URL: https, or http to 127.0.0.1 or [::1].
    static bool IsAllowedServer(const wxString& url);

    void UpdateButtons(bool enable);
    // The window's own repaint stays callable beside the progress display's Update.
    using wxDialog::Update;
    // Shows the text (when not empty) and the value; returns the busy flag.
    bool Update(int value, const wxString& text) override;
    void Finish() override;

    // The dialog's close by force for the modal marker: cancels the work and ends the dialog.
    static void CloseByForce(void* dialog);

private:
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnModeChanged(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);

    wxGauge* m_gauge = nullptr;
    TextEdit* m_status = nullptr;
    wxRadioBox* m_mode = nullptr;
    wxTimer m_timer;

    wxDECLARE_EVENT_TABLE();
};
