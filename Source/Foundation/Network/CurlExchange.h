// CurlExchange: one HTTP(S) request and its response over libcurl, driven in time slices by the
// thread that owns it. This is the program's own URL loading layer under HttpRequest: it hands
// the owner the response, the body pieces, redirects, completion and failures as events, and
// reads a streamed request body that may not have been written yet.
//
// Safety rules that no caller can switch off: TLS peers and host names are always verified;
// requests and redirects go only to http and https; redirects are followed here, not by libcurl,
// so that credentials ("Authorization", "Proxy-Authorization", "Cookie") are sent only to the
// scheme, host and port they were set for.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Response header fields in the order received. Lookups ignore case; a name that occurs more
// than once reads as its values joined by ", ".
struct CurlHeaders {
    std::vector<std::pair<std::string, std::string>> fields;

    bool Get(const char* name, std::string& value) const;
    bool Has(const char* name) const;
};

class CurlExchange {
public:
    // Failure codes given to Delegate::OnFailure: negative, with the meanings of the usual
    // URL-loading error codes, so callers can tell them from HTTP statuses.
    enum ErrorCode {
        ErrorUnknown = -1,
        ErrorCancelled = -999,
        ErrorBadUrl = -1000,
        ErrorTimedOut = -1001,
        ErrorUnsupportedUrl = -1002,
        ErrorCannotFindHost = -1003,
        ErrorCannotConnect = -1004,
        ErrorConnectionLost = -1005,
        ErrorTooManyRedirects = -1007,
        ErrorBadServerResponse = -1011,
        ErrorBodyStreamExhausted = -1021,
        ErrorSecureConnectionFailed = -1200,
        ErrorServerCertificateUntrusted = -1202,
        ErrorCannotWriteToFile = -3003,
    };

    // Receives the events of an exchange, on the exchange's thread.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        // The final response's header is complete. length is the announced body length, -1 when
        // the response announces none.
        virtual void OnResponse(int status, const CurlHeaders& headers, int64_t length) = 0;
        // A redirect response (301, 302, 303, 307, 308 with a "Location") arrived. Return true to
        // follow it; false refuses it and ends the exchange without further events.
        virtual bool OnRedirect(int status, const CurlHeaders& headers, const std::string& location) = 0;
        // A piece of the final response's body. Return false when it could not be stored; the
        // exchange then fails with ErrorCannotWriteToFile.
        virtual bool OnData(const char* bytes, size_t count) = 0;
        virtual void OnFinished() = 0;
        virtual void OnFailure(int code) = 0;
    };

    // A streamed request body, written by another thread while the exchange reads it.
    class BodySource {
    public:
        enum { Pause = -1, Abort = -2 };
        virtual ~BodySource() = default;
        // Copies up to size bytes: returns the count, 0 at the end of the body, Pause when no
        // bytes are there yet (the source then calls CurlExchange::Wake when some are), Abort
        // when the body failed.
        virtual int64_t ReadBody(char* into, size_t size) = 0;
        // Tells the source which exchange reads it (null when the exchange ends).
        virtual void Schedule(CurlExchange* exchange) = 0;
    };

    struct Request {
        std::string url;
        std::string method = "GET";
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body; // a whole body, when stream is null
        BodySource* stream = nullptr;
        int64_t streamLength = 0;
    };

    // Starts the exchange; events arrive from Run.
    CurlExchange(const Request& request, Delegate& delegate);
    ~CurlExchange();
    CurlExchange(const CurlExchange&) = delete;
    CurlExchange& operator=(const CurlExchange&) = delete;

    // Drives the exchange for up to the given time. Returns false once it has ended (finished,
    // failed, cancelled or a redirect refused).
    bool Run(int milliseconds);
    // From any thread: makes a running slice return early and resumes reading a paused body.
    void Wake();
    // From any thread: ends the exchange at its next slice, without further events.
    void Cancel();

    // The reference resolved against the base URL; empty when either cannot be parsed.
    static std::string ResolveUrl(const std::string& base, const std::string& reference);
    // An absolute URL parsed into its scheme (lower case), its host with ":port" when one is
    // given, and its path with the query (no fragment). False when it cannot be parsed.
    static bool SplitUrl(const std::string& url, std::string& scheme, std::string& host, std::string& pathAndQuery);

    // For tests of TLS against servers of their own: the certificate authorities of this PEM
    // file are the only ones trusted, in place of the system's (empty: the system's again).
    // Verification itself stays on.
    static void SetCAFile(const std::string& path);

private:
    bool StartHop(const std::string& url);
    bool Step();
    void Resume();
    void EndWith(int failure);
    void OnDone(int result);
    // The scheme, host and port of a URL in one text; empty when unparsable.
    static std::string GetOrigin(const std::string& url);

    static size_t HeaderCallback(char* data, size_t size, size_t count, void* self);
    static size_t WriteCallback(char* data, size_t size, size_t count, void* self);
    static size_t ReadCallback(char* into, size_t size, size_t count, void* self);
    static int SeekCallback(void* self, int64_t offset, int origin);
    size_t OnHeaderLine(const char* data, size_t length);
    void OnHeaderEnd();

    Request m_request;
    Delegate& m_delegate;
    std::string m_origin; // where the request's credentials may go
    std::string m_url; // of the current hop
    std::string m_method; // of the current hop
    bool m_sendBody = true; // the current hop carries the request body
    int64_t m_bodyOffset = 0; // read position in a whole body

    void* m_multi = nullptr;
    void* m_easy = nullptr;
    void* m_headerList = nullptr;
    bool m_attached = false;
    bool m_ended = false;
    bool m_paused = false;
    std::atomic<bool> m_wake { false };
    std::atomic<bool> m_cancel { false };

    // Per response of the current hop.
    int m_status = 0;
    CurlHeaders m_headers;
    bool m_discardBody = false; // the body of a redirect that is being followed
    bool m_refused = false; // the delegate refused a redirect
    bool m_storeFailed = false;
    std::string m_redirectTo; // resolved target of a redirect being followed
    int m_redirectStatus = 0;
    int m_redirects = 0;
};
