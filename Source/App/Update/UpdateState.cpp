/*
 * Keeps the update values in plain fields behind one mutex, with atomic flags beside them. Getters
 * and setters copy whole values while the lock is held, so no caller gets a reference to a locked
 * field. A worker attaches the request it waits on and detaches it afterwards, and StopRequests
 * cancels it from another thread.
 */
#include "App/Update/UpdateState.h"

#include "Foundation/Network/HttpRequest.h"

UpdateState& UpdateState::Get()
{
    // Never destroyed: a worker may still read it while the process ends.
    static UpdateState* state = new UpdateState;
    return *state;
}

// Building the result from the characters gives it a buffer of its own, so it shares no
// reference-counted data with the member once the lock is released. The other text accessors do
// the same.
wxString UpdateState::GetStatusText() const
{
    wxMutexLocker lock(m_lock);
    return wxString(m_statusText.wc_str());
}

void UpdateState::SetStatusText(const wxString& text)
{
    wxMutexLocker lock(m_lock);
    m_statusText = wxString(text.wc_str());
}

wxString UpdateState::GetUpdateUri() const
{
    wxMutexLocker lock(m_lock);
    return wxString(m_updateUri.wc_str());
}

void UpdateState::SetUpdateUri(const wxString& uri)
{
    wxMutexLocker lock(m_lock);
    m_updateUri = wxString(uri.wc_str());
}

wxString UpdateState::GetPackagePath() const
{
    wxMutexLocker lock(m_lock);
    return wxString(m_packagePath.wc_str());
}

void UpdateState::SetPackagePath(const wxString& path)
{
    wxMutexLocker lock(m_lock);
    m_packagePath = wxString(path.wc_str());
}

std::string UpdateState::GetSignature() const
{
    wxMutexLocker lock(m_lock);
    return m_signature;
}

void UpdateState::SetSignature(const std::string& signature)
{
    wxMutexLocker lock(m_lock);
    m_signature = signature;
}

wxDateTime UpdateState::GetLastCheck() const
{
    wxMutexLocker lock(m_lock);
    return m_lastCheck;
}

void UpdateState::SetLastCheck(const wxDateTime& date)
{
    wxMutexLocker lock(m_lock);
    m_lastCheck = date;
}

wxDateTime UpdateState::GetLastManualCheck() const
{
    wxMutexLocker lock(m_lock);
    return m_lastManualCheck;
}

void UpdateState::SetLastManualCheck(const wxDateTime& date)
{
    wxMutexLocker lock(m_lock);
    m_lastManualCheck = date;
}

UpdateState::Settings UpdateState::GetSettings() const
{
    wxMutexLocker lock(m_lock);
    return { wxString(m_settings.server.wc_str()), wxString(m_settings.publicKey.wc_str()),
        wxString(m_settings.language.wc_str()) };
}

void UpdateState::SetSettings(const Settings& settings)
{
    wxMutexLocker lock(m_lock);
    m_settings = { wxString(settings.server.wc_str()), wxString(settings.publicKey.wc_str()),
        wxString(settings.language.wc_str()) };
}

// The manual mark is sticky: MarkDatesToStore(true) followed by MarkDatesToStore(false) still
// makes the next take report manual as true.
void UpdateState::MarkDatesToStore(bool manual)
{
    wxMutexLocker lock(m_lock);
    m_storeDates = true;
    m_storeManual = m_storeManual || manual;
}

// Reading and clearing under one lock means a mark set by a worker meanwhile is either taken now
// or kept for the next call.
bool UpdateState::TakeDatesToStore(bool& manual)
{
    wxMutexLocker lock(m_lock);
    const bool store = m_storeDates;
    manual = m_storeManual;
    m_storeDates = m_storeManual = false;
    return store;
}

// The pointer is borrowed. Cancel runs under the lock, so DetachRequest cannot return while a
// cancel is in progress; detach before destroying the request.
void UpdateState::AttachRequest(HttpRequest* request, bool user)
{
    wxMutexLocker lock(m_lock);
    m_request = request;
    m_requestIsUser = user;
    // Read after the request is in place: a stop that came first is seen here, one that comes
    // later finds the request.
    if (closing || (user && !busy))
        request->Cancel();
}

// The comparison keeps a late detach of an older request from dropping a newer one.
void UpdateState::DetachRequest(HttpRequest* request)
{
    wxMutexLocker lock(m_lock);
    if (m_request == request)
        m_request = nullptr;
}

void UpdateState::StopRequests(bool closingNow)
{
    // Set before the lock is taken: an AttachRequest that gets the lock later sees the flag, and
    // one that got it earlier has left its request to be cancelled below.
    if (closingNow)
        closing = true;
    wxMutexLocker lock(m_lock);
    if (m_request && (closingNow || m_requestIsUser))
        m_request->Cancel();
}

void UpdateState::Reset()
{
    {
        wxMutexLocker lock(m_lock);
        m_statusText.clear();
        m_updateUri.clear();
        m_packagePath.clear();
        m_signature.clear();
        m_lastCheck = wxDateTime();
        m_lastManualCheck = wxDateTime();
        m_settings = Settings();
        m_storeDates = m_storeManual = false;
    }
    automatic = true;
    updateFound = false;
    checkDue = false;
    settingsLoaded = false;
    busy = false;
    progress = 0;
    closing = false;
}
