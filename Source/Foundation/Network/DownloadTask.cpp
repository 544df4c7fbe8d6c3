/*
 * Downloads one URL to a file in repeated calls to Do, which returns the progress: a fraction
 * below 1 while running, 1 when the file is in place, -1 after a failure or an empty body. The
 * first call opens a temporary file in the target folder and sends the request; later calls each
 * account for at most one more piece. Once the byte count is complete, the temporary file is
 * flushed, closed and moved to its final name. The request must be destroyed before its output
 * file is closed, and DiscardFile and Finish both keep that order.
 */
#include "DownloadTask.h"
#include "HttpConnection.h"
#include "HttpRequest.h"
#include "Foundation/Text/TextUtils.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t kReadPiece = 32768;

// Decodes "%" only when two hex digits follow, so std::stoi cannot throw here: "a%20b" becomes "a
// b", while "100%" and "%zz" pass through unchanged.
std::string PercentDecode(const std::string& text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isxdigit((unsigned char)text[i + 1])
            && isxdigit((unsigned char)text[i + 2])) {
            decoded += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::string DateHeader()
{
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char text[64];
    strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S %z", &local);
    return text;
}

// Moves the finished file to its name. Without replacing, an existing file keeps its name and the
// download takes the first free "name (n).ext" beside it. Returns the path used, empty on failure.
std::string MoveIntoPlace(const std::string& temporary, const std::string& target, bool replace)
{
    // Plain rename replaces an existing target in one step, so other processes never see a
    // half-written file under that name.
    if (replace)
        return rename(temporary.c_str(), target.c_str()) == 0 ? target : std::string();
    const size_t slash = target.rfind('/');
    const size_t dot = target.rfind('.');
    // The dot must lie beyond the first character of the last path part, so a dot in a folder name
    // or at the start of the file name is no extension. Without any slash, npos + 1 wraps to 0 and
    // the test still holds.
    const bool hasExtension = dot != std::string::npos && dot > slash + 1;
    const std::string stem = hasExtension ? target.substr(0, dot) : target;
    const std::string extension = hasExtension ? target.substr(dot) : std::string();
    // If "/d/report.txt" is taken, the next candidates are "/d/report (2).txt", "/d/report
    // (3).txt" and so on up to 999. Letting the rename itself detect the clash leaves no gap
    // between a check and the move.
    for (int n = 1; n < 1000; ++n) {
        const std::string candidate = n == 1 ? target : stem + " (" + std::to_string(n) + ")" + extension;
        if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0)
            return candidate;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return std::string();
        // A file system without the no-replace rename: a new hard link never replaces either.
        if (link(temporary.c_str(), candidate.c_str()) == 0) {
            unlink(temporary.c_str());
            return candidate;
        }
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
}

} // namespace

DownloadHooks& GetDownloadHooks()
{
    // Created on first use and shared by every task; the reference is mutable, so callers set the
    // hooks through it.
    static DownloadHooks hooks;
    return hooks;
}

UString DownloadTask::CleanFileName(const UString& name)
{
    UString clean = MakeValidFileName(name);
    // Leading dots and spaces are dropped, so the result can be neither "." nor ".." nor a hidden
    // file. If nothing is left, the name becomes "download".
    size_t start = 0;
    while (start < clean.Length() && (clean.GetChar(start) == '.' || clean.GetChar(start) == ' '))
        ++start;
    clean = clean.Mid(start);
    return clean.IsEmpty() ? UString("download") : clean;
}

UString DownloadTask::FileNameFromUrl(const UString& url)
{
    std::string text(url.c_str(), url.Length());
    // The query and fragment are cut before decoding, so an encoded "%3F" stays part of the name.
    // The last slash is also found first; a decoded "%2F" is left to CleanFileName.
    text = text.substr(0, text.find_first_of("?#"));
    const size_t slash = text.rfind('/');
    if (slash != std::string::npos)
        text = text.substr(slash + 1);
    const std::string decoded = PercentDecode(text);
    return CleanFileName(UString(decoded.data(), decoded.size()));
}

DownloadTask::DownloadTask(const UString& url, const UString& folder, const UString& fileName,
    wxEvtHandler* handler, int eventType, bool fromOutside)
    : m_url(url)
    , m_folder(folder)
    , m_handler(handler)
    , m_eventType(eventType)
    , m_fromOutside(fromOutside)
{
    m_fileName = fileName.IsEmpty() ? FileNameFromUrl(url) : CleanFileName(fileName);
    const long dot = m_fileName.Find('.', true);
    const UString shown = dot > 0 ? m_fileName.Left(size_t(dot)) : m_fileName;
    m_text = wxString::Format(_("Downloading: %s"), shown.ToWxString());
}

DownloadTask::~DownloadTask()
{
    // Removes only an unfinished download, because Finish clears m_temporary after the move. The
    // request goes first, then the connection it was built on, then the session.
    DiscardFile();
    m_connection.reset();
    m_session.reset();
}

void DownloadTask::DiscardFile()
{
    // The request's thread writes into the file: it ends before the file is closed.
    m_request.reset();
    if (m_file) {
        fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temporary.empty()) {
        unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

// Ends the task for good: the negative m_progress makes each later Do return -1. It sends no
// event, unlike EndEmpty; the text is what reports the failure.
void DownloadTask::Fail(const wxString& text)
{
    m_text = text;
    DiscardFile();
    m_progress = -1;
}

double DownloadTask::EndEmpty()
{
    DiscardFile();
    if (m_eventType)
        SendEvent(UString(), -1);
    m_progress = -1;
    return -1;
}

void DownloadTask::SendEvent(const UString& path, int value)
{
    // The value is 0 with the final path on success, and -1 with an empty path for an empty body.
    // wxQueueEvent takes ownership of the clone, so the handler must still exist when the event is
    // delivered.
    wxCommandEvent event(m_eventType, 0);
    event.SetString(path.ToWxString());
    event.SetInt(value);
    if (m_handler) {
        wxQueueEvent(m_handler, event.Clone());
        return;
    }
    // The top window is looked up on the UI thread, where windows live.
    if (wxApp* app = dynamic_cast<wxApp*>(wxAppConsole::GetInstance())) {
        app->CallAfter([event]() mutable {
            if (wxWindow* top = wxTheApp->GetTopWindow())
                top->GetEventHandler()->AddPendingEvent(event);
        });
    }
}

double DownloadTask::Do()
{
    if (m_complete)
        return 1;
    if (m_progress < 0)
        return -1;
    if (!m_request)
        return Start();
    return Finish();
}

double DownloadTask::Start()
{
    if (!m_file) {
        std::string folder(m_folder.c_str(), m_folder.Length());
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        const std::string target = folder + std::string(m_fileName.c_str(), m_fileName.Length());
        // The process id and the atomic counter keep tasks on different threads from choosing the
        // same name. O_EXCL refuses an existing file, and only that clash leads to another
        // attempt. Using the target folder keeps the later rename or link within one file system.
        static std::atomic<unsigned> counter { 0 };
        int fd = -1;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            m_temporary = folder + ".download-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
            fd = open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        m_file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
        if (!m_file) {
            if (fd >= 0)
                close(fd);
            m_temporary.clear();
            m_progress = -1;
            return -1;
        }
        // From here on m_fileName holds the full path, which Finish uses as the move target.
        m_fileName = UString(target.data(), target.size());
    }
    if (!m_session)
        m_session = std::make_unique<HttpSession>();

    // scheme://host/path: the host runs from the second "/" to the third, the path follows it.
    const std::string url(m_url.c_str(), m_url.Length());
    const std::string scheme = url.substr(0, url.find(':'));
    const size_t first = url.find('/');
    const size_t second = first == std::string::npos ? std::string::npos : url.find('/', first + 1);
    const size_t third = second == std::string::npos ? std::string::npos : url.find('/', second + 1);
    const std::string host = second == std::string::npos
        ? std::string()
        : url.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
    const std::string path = third == std::string::npos ? std::string() : url.substr(third + 1);
    m_connection = std::make_unique<HttpConnection>(m_session.get(), wxString::FromUTF8(host), scheme == "https" ? 443 : 80);
    m_request = std::make_unique<HttpRequest>(*m_connection, "GET", wxString::FromUTF8(path), false);
    m_request->SetOutputFile(m_file);
    if (auto version = GetDownloadHooks().GetProductVersion)
        m_request->SetHeader("User-Agent", version().ToWxString());
    m_request->SetHeader("Accept", "*/*");
    m_request->SetHeader("Date", DateHeader());
    m_request->Send();

    const int status = m_request->GetStatus();
    if (status != 200) {
        Fail(wxString::Format(_("Download failed (Code: %d"), status));
        return -1;
    }
    m_total = m_request->GetContentLength();
    m_lengthKnown = m_request->HasContentLength();
    if (m_lengthKnown && m_total == 0)
        return EndEmpty();
    wxMilliSleep(10);
    return Finish();
}

double DownloadTask::Finish()
{
    if (m_lengthKnown && m_total == 0)
        return -1;
    if (!m_lengthKnown || m_done < m_total) {
        // With the output file set the bytes are already in the file; the read only counts them.
        char buffer[kReadPiece];
        const size_t got = m_request->Read(buffer, sizeof buffer);
        // Zero bytes before an announced length is reached means a broken transfer. Without an
        // announced length it marks the normal end, provided the status is still 200, and the
        // count so far becomes the total.
        if (got == 0) {
            if (m_lengthKnown || m_request->GetStatus() != 200) {
                Fail("Connection failed");
                return -1;
            }
            if (m_done == 0) // an empty body without an announced length counts as a length of 0
                return EndEmpty();
            m_total = m_done;
            m_lengthKnown = true;
        }
        m_done += got;
    }
    if (!m_lengthKnown || m_done < m_total) {
        const uint64_t hint = m_lengthKnown ? m_total : m_request->GetContentLength();
        // Capped at 0.99 so that 1 is returned only once the file has its final name: 300 of 1200
        // bytes give 0.25. Without a usable length the progress stays 0.
        m_progress = hint ? std::min(0.99, double(m_done) / double(hint)) : 0;
        return m_progress;
    }

    // Complete: the request's thread has written its last byte once the request is gone.
    m_request.reset();
    FILE* file = m_file;
    // Cleared first so that DiscardFile, reached through Fail, cannot close the file a second
    // time.
    m_file = nullptr;
    // The data is forced to disk before the rename, so a crash should not leave the final name on
    // incomplete contents. The fclose below runs even if this fails, and its own error counts too.
    bool written = fflush(file) == 0 && fsync(fileno(file)) == 0;
    written = fclose(file) == 0 && written;
    const std::string target(m_fileName.c_str(), m_fileName.Length());
    const std::string placed = written ? MoveIntoPlace(m_temporary, target, !m_fromOutside) : std::string();
    if (placed.empty()) {
        if (written)
            wxLogError("Could not rename file: \"%s\", Code: %X", wxString::FromUTF8(target), unsigned(errno));
        Fail(wxString::Format(_("Download failed (Code: %d"), int(CurlExchange::ErrorCannotWriteToFile)));
        return -1;
    }
    m_temporary.clear();
    m_fileName = UString(placed.data(), placed.size());
    m_complete = true;
    if (m_eventType)
        SendEvent(m_fileName, 0);
    m_progress = 1;
    return 1;
}
