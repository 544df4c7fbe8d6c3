// WideOrbit: talks to a WideOrbit radio server named by the target's "Server" ("[scheme://]host
// [:port][/path]"): Connect verifies it and keeps its stations and their categories under the
// target; CheckMediaAsset asks whether an asset of a category and cut id exists. Requests and
// replies are small XML documents; "https" means TLS on any port, plain http is used only for
// "http" or a bare host. Unlike the podcast hosts it keeps its connection from one operation to
// the next while the host and port stay.
#pragma once

#include "Hosts/HostClient.h"

class WideOrbit : public HostClient {
public:
    // The largest reply read.
    static constexpr size_t kReplyLimit = 262144;

    explicit WideOrbit(N::Element* target);

    const wxString& GetResponseHeaders() const { return m_responseHeaders; }
    const UString& GetReplyBody() const { return m_replyBody; }
    const UString& GetContentType() const { return m_contentType; }

    // The connection for the current "Server"; its base path is taken again each time.
    HttpConnection* NewRequest();
    // POSTs the XML (GETs without one) to the base path and path; keeps the reply's body (at most
    // kReplyLimit bytes), content type and, when no body came, the response headers.
    int SendXml(const UString& path, const UString& xml);
    // Verifies the server and replaces the target's stations. 200 ("Server" "-" sends nothing),
    // the HTTP status, 580 for a reply that is no readable station list, or, for a password of
    // "-", the last status (401 when none).
    int Connect(const UString& user, const UString& password);
    // The parsed reply (one reference for the caller) when the asset exists, else null.
    N::Element* CheckMediaAsset(const UString& category, const UString& cut);

    // The parts of a "Server" text: whether it asks for TLS, the host, the port and the base path.
    struct Server {
        bool secure = false;
        UString host;
        int port = 80;
        UString basePath;
    };
    static Server ParseServer(const UString& text);
    // The request texts, with the client id, category and cut escaped for XML.
    static UString MakeStationsRequest(const UString& clientId);
    static UString MakeMediaAssetRequest(const UString& clientId, const UString& category, const UString& cut);
    // The host name cut before its first ".".
    static UString GetClientId();
    // The text of the element's first direct child of that tag; empty when there is none.
    static UString GetChildText(const N::Element* element, const char* tag);
    // The name of an existing asset in a CheckMediaAsset reply: the text of the first element
    // tagged "desc1" at any depth; empty when there is none.
    static UString GetAssetDescription(const N::Element* reply);
    // The reply of the stations request read into the target: the status Connect returns and the
    // error message it sets, with the warnings logged. host names the import share.
    static int ReadStationsReply(int status, const UString& contentType, const UString& body, const wxString& headers,
        N::Element* target, const UString& host, wxString& error);
    // Replaces the target's "Station" children with those of the reply's root.
    static void ParseAllStationsResult(const N::Element* root, N::Element* target);
    // A reply's root element (one reference for the caller), or null when it is not well-formed.
    static N::Element* ParseReply(const UString& body);

private:
    wxString m_responseHeaders;
    UString m_host;
    UString m_basePath;
    UString m_replyBody;
    UString m_contentType;
    int m_port = 0;
    bool m_secure = false;
};
