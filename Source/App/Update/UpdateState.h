// UpdateState: the update module's one set of values, shared by the dialog, the worker, the
// housekeeping poll and the main window's teardown. It is made on first use and never freed, so
// a downloaded package and a found update outlive the dialog. Texts and dates are copied in and
// out under a lock; flags and the progress value are atomic words.
#pragma once

#include <wx/datetime.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <atomic>
#include <string>

class HttpRequest;

class UpdateState {
public:
    static UpdateState& Get();

    // The message for the dialog's status field.
    wxString GetStatusText() const;
    void SetStatusText(const wxString& text);
    // The package's path on the update server from the last reply; empty when there is none.
    wxString GetUpdateUri() const;
    void SetUpdateUri(const wxString& uri);
    // The downloaded, verified package; non-empty means it is installed at quit.
    wxString GetPackagePath() const;
    void SetPackagePath(const wxString& path);
    // The package's detached signature, checked again before it is handed on.
    std::string GetSignature() const;
    void SetSignature(const std::string& signature);

    // The days of the last answered check of either kind and of the last one the user started.
    wxDateTime GetLastCheck() const;
    void SetLastCheck(const wxDateTime& date);
    wxDateTime GetLastManualCheck() const;
    void SetLastManualCheck(const wxDateTime& date);

    // What a worker needs of the settings, taken on the UI thread before it starts: the update
    // service's base URL, the signing key and the interface language.
    struct Settings {
        wxString server;
        wxString publicKey;
        wxString language;
    };
    Settings GetSettings() const;
    void SetSettings(const Settings& settings);

    // The worker answered a check: the dates are to be stored in the settings (on the UI thread);
    // manual: the user's check date too.
    void MarkDatesToStore(bool manual);
    // Takes the marks (false, false when there are none).
    bool TakeDatesToStore(bool& manual);

    // The request a worker waits on, so that Cancel and the teardown end it at once rather than
    // after the server's next byte. user: a job the user started, which StopRequests ends; the
    // background check's request ends only once the module is closing. A request attached after
    // its job was stopped (busy clear for the user's, or closing) is cancelled as it attaches.
    void AttachRequest(HttpRequest* request, bool user);
    void DetachRequest(HttpRequest* request);
    // Cancels the attached request of the user's job; the caller cleared the busy flag first.
    // With closing, also the background check's, and every request attached from then on.
    void StopRequests(bool closing);

    // Back to the start values, as at the start of a run (tests).
    void Reset();

    std::atomic<bool> automatic { true };
    std::atomic<bool> updateFound { false };
    std::atomic<bool> checkDue { false };
    std::atomic<bool> settingsLoaded { false };
    // A check, download or install the user started is running; clearing it asks the worker to
    // stop at its next look.
    std::atomic<bool> busy { false };
    std::atomic<int> progress { 0 };
    // The program is ending: no job may wait on the network any more.
    std::atomic<bool> closing { false };

private:
    UpdateState() = default;

    mutable wxMutex m_lock;
    wxString m_statusText;
    wxString m_updateUri;
    wxString m_packagePath;
    std::string m_signature;
    wxDateTime m_lastCheck;
    wxDateTime m_lastManualCheck;
    Settings m_settings;
    bool m_storeDates = false;
    bool m_storeManual = false;
    HttpRequest* m_request = nullptr;
    bool m_requestIsUser = false;
};
