#include "CurlExchange.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace {

// Platform defaults of the URL loading we stand in for: a minute to connect, and a minute
// without a single byte moving ends a transfer.
constexpr long kConnectTimeoutSeconds = 60;
constexpr long kIdleTimeoutSeconds = 60;
constexpr int kMaxRedirects = 16;

std::mutex s_caFileLock;
std::string s_caFile;

std::string GetCAFile()
{
    std::lock_guard<std::mutex> lock(s_caFileLock);
    return s_caFile;
}

void InitCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Trim(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

// Header text must not carry line breaks of its own: they would start new header lines.
std::string OneLine(const std::string& text)
{
    std::string line = text;
    for (char& c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    return line;
}

bool IsCredentialHeader(const std::string& name)
{
    return strcasecmp(name.c_str(), "Authorization") == 0 || strcasecmp(name.c_str(), "Proxy-Authorization") == 0
        || strcasecmp(name.c_str(), "Cookie") == 0;
}

bool IsRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

int MapError(CURLcode code)
{
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return CurlExchange::ErrorUnsupportedUrl;
    case CURLE_URL_MALFORMAT:
        return CurlExchange::ErrorBadUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return CurlExchange::ErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return CurlExchange::ErrorCannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
        return CurlExchange::ErrorTimedOut;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
        return CurlExchange::ErrorConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
        return CurlExchange::ErrorBadServerResponse;
    case CURLE_TOO_MANY_REDIRECTS:
        return CurlExchange::ErrorTooManyRedirects;
    case CURLE_PEER_FAILED_VERIFICATION:
        return CurlExchange::ErrorServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
        return CurlExchange::ErrorSecureConnectionFailed;
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_READ_ERROR:
    case CURLE_SEND_FAIL_REWIND:
        return CurlExchange::ErrorBodyStreamExhausted;
    case CURLE_WRITE_ERROR:
        return CurlExchange::ErrorCannotWriteToFile;
    default:
        return CurlExchange::ErrorUnknown;
    }
}

// URL text holds only the characters a URL may carry unencoded.
bool IsUrlText(const std::string& text)
{
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7f || strchr("\"<>\\^`{|}", c))
            return false;
    return true;
}

struct UrlHandle {
    CURLU* url = curl_url();
    ~UrlHandle() { curl_url_cleanup(url); }
    std::string Get(CURLUPart part, unsigned flags = 0) const
    {
        char* text = nullptr;
        if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text)
            return std::string();
        std::string result(text);
        curl_free(text);
        return result;
    }
};

} // namespace

bool CurlHeaders::Get(const char* name, std::string& value) const
{
    bool found = false;
    for (const auto& field : fields) {
        if (strcasecmp(field.first.c_str(), name) != 0)
            continue;
        if (found)
            value += ", " + field.second;
        else
            value = field.second;
        found = true;
    }
    return found;
}

bool CurlHeaders::Has(const char* name) const
{
    for (const auto& field : fields)
        if (strcasecmp(field.first.c_str(), name) == 0)
            return true;
    return false;
}

std::string CurlExchange::ResolveUrl(const std::string& base, const std::string& reference)
{
    InitCurl();
    if (!IsUrlText(base) || !IsUrlText(reference))
        return std::string();
    UrlHandle handle;
    if (curl_url_set(handle.url, CURLUPART_URL, base.c_str(), 0) != CURLUE_OK)
        return std::string();
    // With a URL in the handle, a relative reference is resolved against it.
    if (curl_url_set(handle.url, CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK)
        return std::string();
    return handle.Get(CURLUPART_URL);
}

bool CurlExchange::SplitUrl(const std::string& url, std::string& scheme, std::string& host, std::string& pathAndQuery)
{
    InitCurl();
    if (!IsUrlText(url))
        return false;
    UrlHandle handle;
    if (curl_url_set(handle.url, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return false;
    scheme = handle.Get(CURLUPART_SCHEME);
    for (char& c : scheme)
        c = char(tolower((unsigned char)c));
    host = handle.Get(CURLUPART_HOST);
    const std::string port = handle.Get(CURLUPART_PORT);
    if (!port.empty())
        host += ":" + port;
    pathAndQuery = handle.Get(CURLUPART_PATH);
    const std::string query = handle.Get(CURLUPART_QUERY);
    if (!query.empty())
        pathAndQuery += "?" + query;
    return !host.empty();
}

void CurlExchange::SetCAFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_caFileLock);
    s_caFile = path;
}

std::string CurlExchange::GetOrigin(const std::string& url)
{
    UrlHandle handle;
    if (curl_url_set(handle.url, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return std::string();
    std::string scheme = handle.Get(CURLUPART_SCHEME);
    std::string host = handle.Get(CURLUPART_HOST);
    std::string port = handle.Get(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    for (char& c : host)
        c = char(tolower((unsigned char)c));
    return scheme + "://" + host + ":" + port;
}

CurlExchange::CurlExchange(const Request& request, Delegate& delegate)
    : m_request(request)
    , m_delegate(delegate)
{
    InitCurl();
    m_multi = curl_multi_init();
    m_origin = GetOrigin(m_request.url);
    m_method = m_request.method.empty() ? std::string("GET") : m_request.method;
    if (m_request.stream)
        m_request.stream->Schedule(this);
    if (!m_multi)
        EndWith(ErrorUnknown);
    else
        StartHop(m_request.url);
}

CurlExchange::~CurlExchange()
{
    if (m_request.stream)
        m_request.stream->Schedule(nullptr);
    if (m_attached)
        curl_multi_remove_handle(m_multi, m_easy);
    if (m_easy)
        curl_easy_cleanup(m_easy);
    if (m_multi)
        curl_multi_cleanup(m_multi);
    curl_slist_free_all(static_cast<curl_slist*>(m_headerList));
}

bool CurlExchange::StartHop(const std::string& url)
{
    m_url = url;
    m_status = 0;
    m_headers.fields.clear();
    m_discardBody = false;
    m_redirectTo.clear();
    m_bodyOffset = 0;
    m_paused = false;

    const std::string origin = GetOrigin(url);
    if (origin.empty()) {
        EndWith(ErrorBadUrl);
        return false;
    }
    if (origin.rfind("http://", 0) != 0 && origin.rfind("https://", 0) != 0) {
        EndWith(ErrorUnsupportedUrl);
        return false;
    }

    if (m_attached) {
        curl_multi_remove_handle(m_multi, m_easy);
        m_attached = false;
    }
    if (m_easy)
        curl_easy_reset(m_easy);
    else
        m_easy = curl_easy_init();
    if (!m_easy) {
        EndWith(ErrorUnknown);
        return false;
    }
    CURL* easy = m_easy;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const std::string caFile = GetCAFile(); !caFile.empty()) {
        // The easy handle copies the text.
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(easy, CURLOPT_CAPATH, static_cast<char*>(nullptr));
    }
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kIdleTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlExchange::HeaderCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlExchange::WriteCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);

    const bool hasBody = m_sendBody && (m_request.stream || !m_request.body.empty());
    if (m_method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (hasBody) {
        const curl_off_t length = m_request.stream ? m_request.streamLength : curl_off_t(m_request.body.size());
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, length);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &CurlExchange::ReadCallback);
        curl_easy_setopt(easy, CURLOPT_READDATA, this);
        curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &CurlExchange::SeekCallback);
        curl_easy_setopt(easy, CURLOPT_SEEKDATA, this);
        if (m_method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, m_method.c_str());
    } else if (m_method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (m_method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, m_method.c_str());
    }

    curl_slist_free_all(static_cast<curl_slist*>(m_headerList));
    curl_slist* list = nullptr;
    const bool foreign = origin != m_origin;
    bool hasExpect = false, hasContentType = false;
    for (const auto& header : m_request.headers) {
        const std::string name = OneLine(header.first);
        if (name.empty() || (foreign && IsCredentialHeader(name)))
            continue;
        if (strcasecmp(name.c_str(), "Expect") == 0)
            hasExpect = true;
        if (strcasecmp(name.c_str(), "Content-Type") == 0)
            hasContentType = true;
        const std::string value = OneLine(header.second);
        // libcurl's form for a header sent with an empty value is "Name;".
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        list = curl_slist_append(list, line.c_str());
    }
    // Bodies are sent at once, without waiting for an interim "100 Continue".
    if (!hasExpect)
        list = curl_slist_append(list, "Expect:");
    // libcurl labels every body it sends as a form; a body of another method that the caller
    // gave no type goes without one.
    if (hasBody && m_method != "POST" && !hasContentType)
        list = curl_slist_append(list, "Content-Type:");
    m_headerList = list;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    if (curl_multi_add_handle(m_multi, easy) != CURLM_OK) {
        EndWith(ErrorUnknown);
        return false;
    }
    m_attached = true;
    return true;
}

void CurlExchange::EndWith(int failure)
{
    m_ended = true;
    if (m_attached) {
        curl_multi_remove_handle(m_multi, m_easy);
        m_attached = false;
    }
    m_delegate.OnFailure(failure);
}

void CurlExchange::OnDone(int result)
{
    if (m_refused) {
        m_ended = true;
        return;
    }
    if (m_storeFailed) {
        EndWith(ErrorCannotWriteToFile);
        return;
    }
    if (result != CURLE_OK) {
        EndWith(MapError(CURLcode(result)));
        return;
    }
    if (!m_discardBody) {
        m_ended = true;
        if (m_attached) {
            curl_multi_remove_handle(m_multi, m_easy);
            m_attached = false;
        }
        m_delegate.OnFinished();
        return;
    }
    // The redirect the delegate chose to follow.
    if (++m_redirects > kMaxRedirects) {
        EndWith(ErrorTooManyRedirects);
        return;
    }
    if (m_redirectTo.empty()) {
        EndWith(ErrorBadServerResponse);
        return;
    }
    const bool toGet = (m_redirectStatus == 303 && m_method != "HEAD")
        || ((m_redirectStatus == 301 || m_redirectStatus == 302) && m_method == "POST");
    if (toGet) {
        m_method = "GET";
        m_sendBody = false;
    } else if (m_sendBody && m_request.stream) {
        // A streamed body has been read once and cannot be sent again.
        EndWith(ErrorBodyStreamExhausted);
        return;
    }
    const std::string target = m_redirectTo;
    StartHop(target);
}

bool CurlExchange::Step()
{
    int running = 0;
    curl_multi_perform(m_multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy) {
            OnDone(message->data.result);
            break; // a new hop replaces the handle's messages
        }
    }
    return !m_ended;
}

void CurlExchange::Resume()
{
    if (m_paused && m_wake.exchange(false)) {
        m_paused = false;
        curl_easy_pause(m_easy, CURLPAUSE_CONT);
    }
}

bool CurlExchange::Run(int milliseconds)
{
    if (m_ended)
        return false;
    if (m_cancel) {
        m_ended = true;
        return false;
    }
    Resume();
    if (!Step())
        return false;
    curl_multi_poll(m_multi, nullptr, 0, milliseconds, nullptr);
    if (m_cancel) {
        m_ended = true;
        return false;
    }
    Resume();
    return Step();
}

void CurlExchange::Wake()
{
    m_wake = true;
    if (m_multi)
        curl_multi_wakeup(m_multi);
}

void CurlExchange::Cancel()
{
    m_cancel = true;
    if (m_multi)
        curl_multi_wakeup(m_multi);
}

size_t CurlExchange::HeaderCallback(char* data, size_t size, size_t count, void* self)
{
    return static_cast<CurlExchange*>(self)->OnHeaderLine(data, size * count);
}

size_t CurlExchange::OnHeaderLine(const char* data, size_t length)
{
    std::string line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        m_headers.fields.clear();
        m_discardBody = false;
        size_t blank = line.find(' ');
        m_status = blank == std::string::npos ? 0 : atoi(line.c_str() + blank + 1);
        return length;
    }
    if (line.empty()) {
        OnHeaderEnd();
        return m_refused ? 0 : length; // a short count ends the transfer
    }
    if (line[0] == ' ' || line[0] == '\t') {
        if (!m_headers.fields.empty())
            m_headers.fields.back().second += " " + Trim(line);
        return length;
    }
    size_t colon = line.find(':');
    if (colon != std::string::npos)
        m_headers.fields.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    return length;
}

void CurlExchange::OnHeaderEnd()
{
    if (m_status < 200)
        return; // an interim response; the final one follows
    std::string location;
    if (IsRedirectStatus(m_status) && m_headers.Get("Location", location)) {
        m_redirectStatus = m_status;
        if (!m_delegate.OnRedirect(m_status, m_headers, location)) {
            m_refused = true;
            return;
        }
        m_discardBody = true;
        m_redirectTo = ResolveUrl(m_url, location);
        return;
    }
    int64_t length = -1;
    std::string value;
    const bool chunked = m_headers.Get("Transfer-Encoding", value) && value.find("chunked") != std::string::npos;
    if (!chunked && m_headers.Get("Content-Length", value)) {
        char* end = nullptr;
        long long parsed = strtoll(value.c_str(), &end, 10);
        if (end != value.c_str() && parsed >= 0)
            length = parsed;
    }
    m_delegate.OnResponse(m_status, m_headers, length);
}

size_t CurlExchange::WriteCallback(char* data, size_t size, size_t count, void* self)
{
    auto* exchange = static_cast<CurlExchange*>(self);
    const size_t length = size * count;
    if (exchange->m_discardBody || exchange->m_refused)
        return length;
    if (!exchange->m_delegate.OnData(data, length)) {
        exchange->m_storeFailed = true;
        return 0;
    }
    return length;
}

size_t CurlExchange::ReadCallback(char* into, size_t size, size_t count, void* self)
{
    auto* exchange = static_cast<CurlExchange*>(self);
    const size_t wanted = size * count;
    if (!exchange->m_sendBody)
        return 0;
    if (BodySource* stream = exchange->m_request.stream) {
        int64_t got = stream->ReadBody(into, wanted);
        if (got == BodySource::Pause) {
            exchange->m_paused = true;
            return CURL_READFUNC_PAUSE;
        }
        if (got < 0)
            return CURL_READFUNC_ABORT;
        return size_t(got);
    }
    const std::string& body = exchange->m_request.body;
    const size_t offset = size_t(exchange->m_bodyOffset);
    const size_t piece = std::min(wanted, body.size() - std::min(offset, body.size()));
    memcpy(into, body.data() + offset, piece);
    exchange->m_bodyOffset += int64_t(piece);
    return piece;
}

int CurlExchange::SeekCallback(void* self, int64_t offset, int origin)
{
    auto* exchange = static_cast<CurlExchange*>(self);
    if (exchange->m_request.stream || origin != SEEK_SET || offset < 0
        || uint64_t(offset) > exchange->m_request.body.size())
        return CURL_SEEKFUNC_CANTSEEK;
    exchange->m_bodyOffset = offset;
    return CURL_SEEKFUNC_OK;
}
