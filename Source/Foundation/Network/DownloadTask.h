// DownloadTask: fetches one URL with HTTP GET into a file, as a background task that shows
// "Downloading: %s" with its progress, and tells an event handler when the file is complete.
// It runs on the TaskManager worker, or step by step on a caller's own thread through Do.
//
// The body goes straight to a temporary file beside the target, which is forced to disk and
// renamed to the target name only once the whole body has arrived, so a failed download leaves
// no partial file and an existing file as it was.
#pragma once

#include "Foundation/Tasks/TaskManager.h"
#include "Foundation/Text/ProductInfo.h"
#include "Foundation/Text/UString.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class HttpConnection;
class HttpRequest;
class HttpSession;
class wxEvtHandler;

// Set by the application at start-up.
struct DownloadHooks {
    // The product's name and version, sent as "User-Agent".
    UString (*GetProductVersion)() = ::GetProductVersion;
};
DownloadHooks& GetDownloadHooks();

class DownloadTask : public TaskManager::Task {
public:
    // An empty file name is taken from the URL's last path part (before any "?"), decoded and
    // cleaned into a plain file name. eventType 0 sends no event; a null handler sends it to the
    // application's top window. fromOutside marks a URL handed to the program by someone else:
    // its download never replaces an existing file but takes a free name beside it.
    DownloadTask(const UString& url, const UString& folder, const UString& fileName, wxEvtHandler* handler,
        int eventType, bool fromOutside = false);
    ~DownloadTask() override;

    // One step: below 1 while running, 1 when the file is complete, -1 on failure (the text
    // then says why).
    double Do() override;

    // The file name; after the first step the full path of the target.
    const UString& GetFileName() const { return m_fileName; }
    uint64_t GetTotal() const { return m_total; }
    uint64_t GetDone() const { return m_done; }

    // The file name a URL gives: the last path part before any "?" or "#", percent-decoded, with
    // no "/", "\\", control characters or leading dots; "download" when nothing is left.
    static UString FileNameFromUrl(const UString& url);
    // A name from outside text made safe as one plain file name.
    static UString CleanFileName(const UString& name);

private:
    double Start();
    double Finish();
    void Fail(const wxString& text);
    // Ends a download whose body is empty: no file is kept, the event tells of no path.
    double EndEmpty();
    void SendEvent(const UString& path, int value);
    void DiscardFile();

    UString m_url;
    UString m_folder;
    UString m_fileName;
    wxEvtHandler* m_handler;
    int m_eventType;
    bool m_fromOutside;
    std::unique_ptr<HttpSession> m_session;
    std::unique_ptr<HttpConnection> m_connection;
    std::unique_ptr<HttpRequest> m_request;
    FILE* m_file = nullptr;
    std::string m_temporary;
    uint64_t m_total = 0;
    uint64_t m_done = 0;
    bool m_lengthKnown = false;
    bool m_complete = false;
};
