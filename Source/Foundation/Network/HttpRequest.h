// HttpRequest: one HTTP(S) request to a path on an HttpConnection. It is sent at once and runs on
// a thread of its own; the caller then asks for the status, the headers and the body, each of
// which waits for what it needs. A body is given whole or streamed through a 64 KiB ring
// (SendStreamed, Write, Wait); the received body is kept in memory or, with an output file,
// written straight to that file.
//
// Besides HTTP statuses, GetStatus gives negative failure codes of the exchange
// (CurlExchange::ErrorCode; a rejected authentication reads as 401), 2007 when nothing came
// within 20 s, 2009 when a streamed upload found no room for 30 s, 999 while being destroyed, and
// CurlExchange::ErrorCancelled once Cancel was called.
#pragma once

#include "CurlExchange.h"
#include "Foundation/Text/UString.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

class BodyStream;
class HttpConnection;
class URLResponse;

class HttpRequest {
public:
    enum {
        StatusDestroyed = 999,
        StatusNoAnswer = 2007,
        StatusNoRoom = 2009,
    };

    // reportRedirects: a redirect ends this request with the redirect's status and headers and
    // the body href="<Location>" (with a closing NUL byte) instead of being followed.
    HttpRequest(HttpConnection& connection, const wxString& method, const wxString& path, bool reportRedirects);
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Sets one request header, replacing an earlier value of that name; false when the URL
    // could not be parsed.
    bool SetHeader(const wxString& name, const wxString& value);
    // Received body bytes go to this open file instead of memory; Read then only counts them.
    // The file must stay open until the request is destroyed.
    void SetOutputFile(FILE* file) { m_file = file; }

    // Sends, with the body when both body and count are given. True when no failure is
    // recorded yet; it does not wait.
    bool Send(const wxString& unused = wxString(), const void* body = nullptr, size_t count = 0);
    // Sends with a body of the given length that the caller then supplies through Write; with
    // length 0 it sends without a body. False when the URL could not be parsed.
    bool SendStreamed(uint64_t total);
    // Hands a piece of the streamed body over, waiting while the ring is full. Returns the count
    // taken; 0 once a response or a failure has been recorded.
    size_t Write(const void* bytes, size_t count);
    // Waits (up to 60 s) until the streamed body has been sent, then (up to 20 s) for the reply.
    // True when both happened; false at once when nothing was streamed or the stream failed.
    bool Wait();

    int GetStatus();
    wxString GetContentType() const;
    // All response headers in one text, one "Name = value;" line each between braces.
    wxString GetHeaders() const;
    // The announced body length; without one, a length derived from a numeric "Etag", else 0.
    uint64_t GetContentLength() const;
    // Whether the response announced its body length ("Content-Length").
    bool HasContentLength() const;
    bool IsChunked() const;
    // Copies up to size body bytes, waiting until that many have arrived or the body has ended.
    // Returns the count; 0 at the end of the body or after a failure.
    size_t Read(void* buffer, size_t size);
    // The body as text, read to its announced length, or to its end (at most 1 MiB) when no
    // length was announced. Meant for text bodies (JSON, XML, HTML).
    UString ReadAll();

    // From any thread: ends the exchange (its connection closed at the exchange's next slice) and
    // makes a waiting or later GetStatus, Read or Wait return at once: the status becomes
    // CurlExchange::ErrorCancelled and Read gives 0. No piece after the one being stored reaches
    // an output file.
    void Cancel();
    bool IsCancelled() const { return m_userCancelled.load(); }

    // The request's URL; empty when the path could not be resolved.
    const std::string& GetUrl() const;

private:
    friend class URLResponse;
    void SendAsync();
    void RunThread();

    std::unique_ptr<CurlExchange::Request> m_platformRequest;
    const bool m_reportRedirects;
    FILE* m_file = nullptr;
    std::unique_ptr<URLResponse> m_response;
    std::unique_ptr<BodyStream> m_stream;
    std::thread m_thread;
    std::mutex m_exchangeLock;
    CurlExchange* m_exchange = nullptr;
    bool m_cancelled = false;
    std::atomic<int> m_code { 0 };
    // Set when the exchange failed (no response, or a bad URL): a response status that the
    // worker records before Send returns is not a failure.
    std::atomic<bool> m_failed { false };
    std::atomic<bool> m_userCancelled { false };
    uint64_t m_readPosition = 0;
};
