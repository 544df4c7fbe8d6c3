/*
 * Runs one HTTP exchange on a worker thread while the caller's thread polls for its outcome.
 * SendAsync creates the collector and starts RunThread, which drives the exchange in short slices;
 * the events land in the collector, which stores headers and body first and then publishes them
 * through atomic counters and flags. GetStatus, Read and Wait check those values and sleep on the
 * collector's semaphore in between. Headers, body and output file must be set before sending,
 * since the collector and the worker take them over at the start. m_exchangeLock covers the
 * pointers that Cancel follows from another thread, m_parentLock the collector's way back to the
 * request.
 */
#include "HttpRequest.h"
#include "HttpBodyStream.h"
#include "HttpConnection.h"
#include "Foundation/Tasks/Threads.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

constexpr int kCollectorWaitMs = 20000;
// Passed to each Run call; between two slices the worker looks whether its request still wants the
// exchange.
constexpr int kSliceMs = 100;
constexpr int kAuthenticationFailed = -1012;
constexpr uint64_t kReadAllLimit = 1048576;
constexpr size_t kReadAllPiece = 32768;

// Lets the window stay responsive while the UI thread polls a request.
void RunIdleOnUiThread()
{
    // Does nothing off the main thread. On it, idle handlers run in the middle of GetStatus, Read
    // and the destructor, so they must not count on the request being at rest.
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (app && wxThread::IsMain())
        app->ProcessIdle();
}

bool IsPlainWord(const std::string& text)
{
    // Empty text is no plain word, so Quoted shows it as a pair of quotes instead of nothing.
    if (text.empty())
        return false;
    // Read as unsigned char because isalnum is undefined for negative values, which UTF-8 bytes
    // above 127 would be in a signed char.
    for (unsigned char c : text)
        if (!isalnum(c) && c != '_' && c != '.' && c != '$')
            return false;
    return true;
}

// A word such as gzip stays bare, while text/html gets quotes because of its slash; a quote or
// backslash inside gains a backslash, so a"b becomes "a\"b".
std::string Quoted(const std::string& text)
{
    if (IsPlainWord(text))
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

// Collects the events of one exchange on the request's thread. The caller's thread polls its
// counters and status and waits on its semaphore, which every event posts.
class URLResponse : public CurlExchange::Delegate {
public:
    URLResponse(HttpRequest* parent, FILE* file, bool reportRedirects)
        : m_pParent(parent)
        , m_pFile(file)
        , m_reportRedirects(reportRedirects)
    {
    }

    // The status is stored after the headers and the length, with release order: a reader that
    // sees a status other than 0 may rely on both.
    void OnResponse(int status, const CurlHeaders& headers, int64_t length) override
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_pHeaders = headers;
        }
        int64_t expected = length;
        if (length < 0) {
            // Some servers announce no length but put it in the entity tag, after its first "-".
            expected = 0;
            std::string etag;
            // Only a tag that starts with a digit is used: 5d8c-1f4 gives hexadecimal 1f4, that is
            // 500. A tag that starts with a quote mark leaves the length at 0.
            if (headers.Get("Etag", etag) && !etag.empty() && isdigit((unsigned char)etag[0])) {
                size_t dash = etag.find('-');
                if (dash != std::string::npos)
                    expected = int64_t(strtoull(etag.c_str() + dash + 1, nullptr, 16));
            }
        }
        m_dwLength = expected;
        // Stays false for a length taken from the tag, so Read and ReadAll do not take that number
        // as the end of the body.
        m_lengthKnown = length >= 0;
        m_dwStatus.store(status, std::memory_order_release);
        {
            std::lock_guard<std::mutex> lock(m_parentLock);
            // A code other than 0 makes Write refuse further pieces of a streamed body.
            if (m_pParent)
                m_pParent->m_code = status;
        }
        m_pDataAvail.Post();
    }

    bool OnRedirect(int status, const CurlHeaders& headers, const std::string& location) override
    {
        if (!m_reportRedirects)
            return true;
        // The made-up body replaces the server's. For the location /a it is href="/a" plus the
        // NUL, 10 bytes, and both the length and the received count become 10, so Read stops there
        // without waiting for more.
        std::string body = "href=\"" + location + "\"";
        body += '\0';
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_pHeaders = headers;
        }
        Store(body.data(), body.size());
        m_dwLength = int64_t(body.size());
        m_lengthKnown = true;
        m_dwReceived.store(body.size(), std::memory_order_release);
        m_dwStatus.store(status, std::memory_order_release);
        {
            std::lock_guard<std::mutex> lock(m_parentLock);
            if (m_pParent) {
                m_pParent->m_code = status;
                if (m_pParent->m_stream)
                    m_pParent->m_stream->PostError(status);
            }
        }
        m_ended.store(true, std::memory_order_release);
        m_pDataAvail.Post();
        return false;
    }

    bool OnData(const char* bytes, size_t count) override
    {
        if (m_cancelled.load(std::memory_order_acquire) || !Store(bytes, count))
            return false;
        // Counted only after the bytes are stored: whoever loads this counter with acquire order
        // may copy everything below it.
        m_dwReceived.fetch_add(count, std::memory_order_release);
        m_pDataAvail.Post();
        return true;
    }

    void OnFinished() override
    {
        {
            std::lock_guard<std::mutex> lock(m_parentLock);
            if (m_pParent && m_pParent->m_stream)
                m_pParent->m_stream->PostError(m_dwStatus.load());
        }
        m_ended.store(true, std::memory_order_release);
        m_pDataAvail.Post();
    }

    // The code replaces a status that came earlier, so an exchange that breaks off in the middle
    // of a 200 reply ends with the failure code. It is stored before m_ended, so a reader that
    // sees the end also sees the failure.
    void OnFailure(int code) override
    {
        if (code == kAuthenticationFailed)
            code = 401;
        {
            std::lock_guard<std::mutex> lock(m_parentLock);
            if (m_pParent) {
                m_pParent->m_code = code;
                m_pParent->m_failed = true;
                if (m_pParent->m_stream)
                    m_pParent->m_stream->Finished();
            }
        }
        m_dwStatus.store(code, std::memory_order_release);
        m_ended.store(true, std::memory_order_release);
        m_pDataAvail.Post();
    }

    // Waits up to 20 s for the next event; a time-out before any answer sets the status 2007.
    // False at once after Cancel.
    bool Wait()
    {
        if (IsCancelled())
            return false;
        // The semaphore keeps a count of posts, so a wait can return for an event whose effect was
        // seen already. Callers must check their own condition again afterwards.
        if (m_pDataAvail.WaitTimeout(kCollectorWaitMs) == wxSEMA_NO_ERROR)
            return !IsCancelled();
        int none = 0;
        // The swap happens only while the status is still 0, so an answer that arrives just after
        // the time-out is not overwritten.
        m_dwStatus.compare_exchange_strong(none, HttpRequest::StatusNoAnswer);
        return false;
    }

    // The owner gave up on the exchange: waiters return, later events are dropped.
    void Cancel()
    {
        m_cancelled.store(true, std::memory_order_release);
        m_ended.store(true, std::memory_order_release);
        m_pDataAvail.Post();
    }

    bool IsCancelled() const { return m_cancelled.load(std::memory_order_acquire); }

    // Waits for an event handler that is using the parent to release the lock. Afterwards no
    // handler can reach the request, and HasParent ends the worker's loop.
    void Detach()
    {
        std::lock_guard<std::mutex> lock(m_parentLock);
        m_pParent = nullptr;
    }

    bool HasParent()
    {
        std::lock_guard<std::mutex> lock(m_parentLock);
        return m_pParent != nullptr;
    }

    // Returns a copy, so the caller can walk through the fields without holding the lock.
    CurlHeaders GetHeaders() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_pHeaders;
    }

    // The range must lie below m_dwReceived, and there must be no output file, since m_pData stays
    // empty then. The lock matters because an append on the worker may move the string's storage.
    void CopyData(uint64_t from, size_t count, void* into) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        memcpy(into, m_pData.data() + from, count);
    }

    // 0 until the first outcome, then an HTTP status, a negative failure code or 2007.
    std::atomic<int> m_dwStatus { 0 };
    std::atomic<int64_t> m_dwLength { 0 };
    std::atomic<bool> m_lengthKnown { false };
    // Counts body bytes stored in memory or in the file alike.
    std::atomic<uint64_t> m_dwReceived { 0 };
    // Tells Read to settle for the bytes that are there.
    std::atomic<bool> m_ended { false };

private:
    std::atomic<bool> m_cancelled { false };
    // The body goes to the output file when there is one, else into memory; a download is
    // never held in memory.
    bool Store(const char* bytes, size_t count)
    {
        if (m_pFile)
            return fwrite(bytes, 1, count, m_pFile) == count;
        std::lock_guard<std::mutex> lock(m_lock);
        m_pData.append(bytes, count);
        return true;
    }

    std::mutex m_parentLock;
    HttpRequest* m_pParent;
    mutable std::mutex m_lock; // headers and body data
    CurlHeaders m_pHeaders;
    std::string m_pData;
    // Borrowed: this class neither opens nor closes it.
    FILE* m_pFile;
    const bool m_reportRedirects;
    wxSemaphore m_pDataAvail;
};

HttpRequest::HttpRequest(HttpConnection& connection, const wxString& method, const wxString& path, bool reportRedirects)
    : m_reportRedirects(reportRedirects)
{
    std::string url = CurlExchange::ResolveUrl(connection.GetBaseUrl().utf8_string(), path.utf8_string());
    // Without a URL m_platformRequest stays null, which is how the other methods recognise a bad
    // address: SetHeader and SendStreamed return false, and SendAsync records the error.
    if (url.empty())
        return;
    m_platformRequest = std::make_unique<CurlExchange::Request>();
    m_platformRequest->url = url;
    m_platformRequest->method = method.utf8_string();
}

HttpRequest::~HttpRequest()
{
    m_code = StatusDestroyed;
    {
        std::lock_guard<std::mutex> lock(m_exchangeLock);
        // Covers a worker that has not published its exchange yet: RunThread finds the flag and
        // cancels by itself.
        m_cancelled = true;
        if (m_exchange)
            m_exchange->Cancel();
    }
    RunIdleOnUiThread();
    if (m_response)
        m_response->Detach();
    // The thread ends at its next slice, which the cancellation cuts short.
    if (m_thread.joinable())
        m_thread.join();
}

void HttpRequest::Cancel()
{
    // Set before the lock is taken. Either SendAsync has already created the collector, which is
    // then cancelled below, or it takes the lock later and finds this flag.
    m_userCancelled = true;
    {
        std::lock_guard<std::mutex> lock(m_exchangeLock);
        m_cancelled = true;
        if (m_exchange)
            m_exchange->Cancel();
        if (m_response)
            m_response->Cancel();
        // A writer waiting for room in the ring is let go.
        if (m_stream)
            m_stream->PostError(CurlExchange::ErrorCancelled);
    }
}

const std::string& HttpRequest::GetUrl() const
{
    // Static, so the returned reference stays valid when there is no request to refer to.
    static const std::string none;
    return m_platformRequest ? m_platformRequest->url : none;
}

bool HttpRequest::SetHeader(const wxString& name, const wxString& value)
{
    if (!m_platformRequest)
        return false;
    const std::string key = name.utf8_string();
    const std::string text = value.utf8_string();
    for (auto& header : m_platformRequest->headers) {
        // Names match without regard to case; a replaced header keeps the spelling it was first
        // given.
        if (strcasecmp(header.first.c_str(), key.c_str()) == 0) {
            header.second = text;
            return true;
        }
    }
    m_platformRequest->headers.emplace_back(key, text);
    return true;
}

bool HttpRequest::Send(const wxString&, const void* body, size_t count)
{
    // The body is copied, so the caller may free its buffer as soon as this returns. A pointer
    // without a count, or a count without a pointer, sends no body.
    if (m_platformRequest && body && count)
        m_platformRequest->body.assign(static_cast<const char*>(body), count);
    SendAsync();
    return !m_failed;
}

bool HttpRequest::SendStreamed(uint64_t total)
{
    if (!m_platformRequest)
        return false;
    // No stream is made once the request has been sent, because the worker may already have read
    // the pointer.
    if (total != 0 && !m_response) {
        {
            std::lock_guard<std::mutex> lock(m_exchangeLock);
            m_stream = std::make_unique<BodyStream>(total);
            // A Cancel that came earlier had no stream to post to, so its error is handed over
            // here.
            if (m_cancelled)
                m_stream->PostError(CurlExchange::ErrorCancelled);
        }
        bool hasLength = false;
        for (const auto& header : m_platformRequest->headers)
            if (strcasecmp(header.first.c_str(), "Content-Length") == 0)
                hasLength = true;
        if (!hasLength)
            SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)total));
    }
    SendAsync();
    return true;
}

void HttpRequest::SendAsync()
{
    if (!m_platformRequest) {
        m_code = CurlExchange::ErrorBadUrl;
        m_failed = true;
        return;
    }
    if (m_response)
        return; // sent already
    {
        // Cancel may come from another thread at any time.
        std::lock_guard<std::mutex> lock(m_exchangeLock);
        // Must exist before the thread starts, since RunThread uses the collector without a check.
        m_response = std::make_unique<URLResponse>(this, m_file, m_reportRedirects);
        if (m_userCancelled)
            m_response->Cancel();
    }
    m_thread = std::thread(&HttpRequest::RunThread, this);
}

void HttpRequest::RunThread()
{
    SetCurrentThreadPriority(70);
    CurlExchange::Request request = *m_platformRequest;
    request.stream = m_stream.get();
    request.streamLength = m_stream ? int64_t(m_stream->GetTotal()) : 0;
    CurlExchange exchange(request, *m_response);
    {
        std::lock_guard<std::mutex> lock(m_exchangeLock);
        // Cancel or the destructor may have run before the pointer was published and found nothing
        // to cancel.
        if (m_cancelled)
            exchange.Cancel();
        m_exchange = &exchange;
    }
    while (m_response->HasParent() && exchange.Run(kSliceMs)) {
    }
    std::lock_guard<std::mutex> lock(m_exchangeLock);
    // The exchange lives on this thread's stack. Clearing the pointer under the lock keeps Cancel
    // and the destructor from calling into it after it is gone.
    m_exchange = nullptr;
}

size_t HttpRequest::Write(const void* bytes, size_t count)
{
    if (!m_stream || m_code != 0 || m_userCancelled)
        return 0;
    return m_stream->WriteBuffer(bytes, count);
}

bool HttpRequest::Wait()
{
    if (!m_response || !m_stream || m_userCancelled)
        return false;
    const int error = m_stream->GetError();
    if (error != 0 && error != -1 && !m_stream->IsComplete())
        return false; // the upload failed or was cut short by an early reply
    // A body that was sent in full before this call needs no waiting. The stream's own Wait
    // answers false at once when the end came after the read above: whether the whole body
    // went out is what counts.
    if (error == 0)
        m_stream->Wait();
    if (!m_stream->IsComplete())
        return false;
    // A status that is in already is taken without waiting, because an earlier wait may have used
    // up its post.
    return m_response->m_dwStatus.load() != 0 || m_response->Wait();
}

// The first source that has something to say wins: a cancel, a bad URL, a failed upload, then the
// reply, which gets one wait. That wait leaves 2007 if it times out with no status in. Before
// sending the result is 0.
int HttpRequest::GetStatus()
{
    int status = 0;
    if (m_userCancelled)
        return CurlExchange::ErrorCancelled;
    if (!m_platformRequest)
        status = CurlExchange::ErrorBadUrl;
    else if (m_stream && m_stream->GetError() != 0 && m_stream->GetError() != -1)
        status = m_stream->GetError();
    else if (m_response) {
        status = m_response->m_dwStatus.load(std::memory_order_acquire);
        if (status == 0) {
            m_response->Wait();
            status = m_response->m_dwStatus.load(std::memory_order_acquire);
        }
    }
    if (status == 0)
        status = m_code;
    RunIdleOnUiThread();
    // Asked again because Cancel may have come during the wait or from an idle handler.
    return m_userCancelled ? int(CurlExchange::ErrorCancelled) : status;
}

wxString HttpRequest::GetContentType() const
{
    std::string value;
    if (!m_response || !m_response->GetHeaders().Get("Content-Type", value))
        return wxString();
    return wxString::FromUTF8(value);
}

// A name that occurs several times gets one line, at its first place, with the value that Get
// returns for it. Content-Type has a hyphen and is therefore quoted: "Content-Type" = "text/html";
wxString HttpRequest::GetHeaders() const
{
    if (!m_response)
        return wxString();
    const CurlHeaders headers = m_response->GetHeaders();
    std::string text = "{\n";
    std::vector<std::string> done;
    for (const auto& field : headers.fields) {
        bool seen = false;
        for (const auto& name : done)
            seen = seen || strcasecmp(name.c_str(), field.first.c_str()) == 0;
        if (seen)
            continue;
        done.push_back(field.first);
        std::string value;
        headers.Get(field.first.c_str(), value);
        text += "    " + Quoted(field.first) + " = " + Quoted(value) + ";\n";
    }
    text += "}";
    return wxString::FromUTF8(text);
}

// Does not wait: the result is 0 until the response headers are in.
uint64_t HttpRequest::GetContentLength() const
{
    return m_response ? uint64_t(m_response->m_dwLength.load()) : 0;
}

bool HttpRequest::HasContentLength() const
{
    return m_response && m_response->m_lengthKnown.load();
}

bool HttpRequest::IsChunked() const
{
    std::string value;
    // A search rather than a comparison, since the field can list several codings, as in "gzip,
    // chunked".
    return m_response && m_response->GetHeaders().Get("Transfer-Encoding", value)
        && value.find("chunked") != std::string::npos;
}

// Works for one reader at a time: the position is taken at the start and written back at the end.
size_t HttpRequest::Read(void* buffer, size_t size)
{
    m_code = 0;
    if (!m_response || size == 0)
        return 0;
    URLResponse& response = *m_response;
    const uint64_t position = m_readPosition;
    for (;;) {
        if (response.IsCancelled())
            return 0;
        const int status = response.m_dwStatus.load(std::memory_order_acquire);
        // The cast turns negative codes into huge numbers, -1 into 4294967295, so one comparison
        // catches them together with 2007. Status 0 passes, and the loop goes on waiting.
        if (unsigned(status) > 599)
            break;
        uint64_t target = position + size;
        if (response.m_lengthKnown.load()) {
            const uint64_t length = uint64_t(response.m_dwLength.load());
            // A known length caps the target. At position 900 of 1000 a request for 512 bytes
            // waits for byte 1000, not 1412, and so need not wait for the end of the exchange.
            target = position + std::min<uint64_t>(length > position ? length - position : 0, size);
        }
        const bool ended = response.m_ended.load(std::memory_order_acquire);
        if (response.m_dwReceived.load(std::memory_order_acquire) >= target || ended)
            break;
        response.Wait();
        RunIdleOnUiThread();
    }
    // The status is loaded a second time because the loop may have ended on m_ended, set by a
    // failure that came after the first load.
    if (unsigned(response.m_dwStatus.load(std::memory_order_acquire)) > 599 || response.IsCancelled())
        return 0;
    const uint64_t received = response.m_dwReceived.load(std::memory_order_acquire);
    const size_t count = size_t(std::min<uint64_t>(received > position ? received - position : 0, size));
    // With an output file the buffer is left untouched; the count and the position still move on.
    if (!m_file && count)
        response.CopyData(position, count, buffer);
    m_readPosition = position + count;
    RunIdleOnUiThread();
    return count;
}

UString HttpRequest::ReadAll()
{
    // Neither this call nor the next one waits, so a caller that wants the announced length as the
    // limit asks for the status first.
    uint64_t limit = GetContentLength();
    if (!HasContentLength())
        limit = kReadAllLimit;
    if (limit == 0)
        return UString();
    std::string text;
    std::unique_ptr<char[]> piece(new char[kReadAllPiece]);
    uint64_t total = 0;
    while (total < limit) {
        // The last piece asks only for what is left: 70000 bytes are read as 32768, 32768 and
        // 4464.
        const size_t got = Read(piece.get(), size_t(std::min<uint64_t>(kReadAllPiece, limit - total)));
        if (got == 0)
            break;
        // Text stops at the first NUL of a piece, while the total counts the raw bytes. The
        // 10-byte redirect body for /a adds 9 characters but counts as 10.
        text.append(piece.get(), strnlen(piece.get(), got));
        total += got;
    }
    return UString(text.data(), text.size());
}
