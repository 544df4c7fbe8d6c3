// HttpSession and HttpConnection: the client state of a web service and the server it talks to.
// A connection only names the server; every HttpRequest on it makes its own exchange.
#pragma once

#include <wx/string.h>

// A context a client keeps for its connections; it holds nothing.
class HttpSession {
public:
    HttpSession() { }
    ~HttpSession() { }
};

class HttpConnection {
public:
    // The base URL is "https://" for port 443, else "http://", then the host, then ":" and the
    // port unless it is 80 or 443.
    HttpConnection(HttpSession* session, const wxString& host, int port);

    const wxString& GetBaseUrl() const { return m_baseUrl; }
    HttpSession* GetSession() const { return m_session; }

private:
    wxString m_baseUrl;
    HttpSession* m_session;
};
