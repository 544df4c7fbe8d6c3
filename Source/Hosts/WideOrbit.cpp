/*
 * Exchanges small XML documents with a radio server over one kept connection. Connect and
 * CheckMediaAsset each build a request text and pass it to SendXml, which leaves status, content
 * type and body in members for the parsing step that follows. NewRequest takes the server's parts
 * from the settings at every send, so an edited "Server" takes effect at the next request. The
 * parsing functions are static and work on their arguments alone, apart from the warnings they
 * log.
 */
#include "Hosts/WideOrbit.h"

#include "Foundation/Network/HttpConnection.h"
#include "Foundation/Network/HttpRequest.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Text/ProductInfo.h"
#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/Property.h"
#include "ObjectModel/Xml/XmlElementParser.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

UString GetText(const N::Element* element, const char* name)
{
    return N::Property::ToString(N::Element::GetValue(element, UString(name)));
}

void SetText(N::Element* element, const char* name, const UString& text)
{
    N::Property value(text);
    element->SetValue(UString(name), &value);
}

UString TagOf(const N::Element* element)
{
    return N::Property::ToString(N::Element::GetValue(element, N::Names::Tag()));
}

// Looks at direct children only and returns the first match in document order, so a tag of the
// same name deeper down is not found.
const N::Element* FindChild(const N::Element* element, const char* tag)
{
    for (const N::Element* child : HostClient::ChildElements(element))
        if (TagOf(child) == tag)
            return child;
    return nullptr;
}

bool ContainsXml(const UString& contentType)
{
    // "xml" after the first byte, as in "text/xml" or "application/xml".
    const long at = contentType.Find("xml", size_t(1));
    return at > 0;
}

} // namespace

WideOrbit::WideOrbit(N::Element* target)
    : HostClient(target, "WideOrbit", nullptr, {})
{
}

// Takes the text apart from the left: scheme, then path, then port. For "host:8443/ras/" after an
// "https" scheme, the base path becomes "/ras/", the port 8443 and the host "host". The path must
// be cut off before the port is sought, or a colon within the path would be taken for the port's.
WideOrbit::Server WideOrbit::ParseServer(const UString& text)
{
    Server server;
    std::string rest = text.c_str();
    const size_t scheme = rest.find("://");
    if (scheme != std::string::npos && scheme > 0) {
        server.secure = rest.substr(0, scheme) == "https";
        rest = rest.substr(scheme + 3);
    }
    // The base path starts with "/" in every case; without a slash in the text it is "/" alone.
    const size_t slash = rest.find('/');
    server.basePath = UString("/") + (slash == std::string::npos ? "" : rest.substr(slash + 1).c_str());
    if (slash != std::string::npos)
        rest = rest.substr(0, slash);
    const size_t colon = rest.rfind(':');
    const int port = colon == std::string::npos ? 0 : atoi(rest.c_str() + colon + 1);
    if (port > 0 && port < 65536) {
        server.port = port;
        server.host = UString(rest.substr(0, colon).c_str());
    } else {
        // Without a usable port the scheme decides: 443 for "https", otherwise 80.
        server.port = server.secure ? 443 : 80;
        server.host = UString(rest.c_str());
    }
    return server;
}

// The connection stays with the client and callers must not delete it. A changed base path alone
// keeps it open, since the path matters only to the request line.
HttpConnection* WideOrbit::NewRequest()
{
    const Server server = ParseServer(GetText(m_settings, "Server"));
    m_basePath = server.basePath;
    if (!(server.host == m_host) || server.port != m_port || server.secure != m_secure) {
        CloseRequest();
        m_host = server.host;
        m_port = server.port;
        m_secure = server.secure;
    }
    if (!m_connection) {
        // The connection speaks TLS for port 443; any other port goes in the host text.
        const wxString host = m_host.ToWxString();
        // With "https" and port 8443 the host text is "host:8443" and the port argument stays 443,
        // which selects TLS. With plain http on 8080 it is "host:8080" and 80.
        if (m_secure)
            m_connection = new HttpConnection(GetConnection(), m_port == 443 ? host : host + wxString::Format(":%d", m_port), 443);
        else
            m_connection = new HttpConnection(GetConnection(), m_port == 80 ? host : host + wxString::Format(":%d", m_port), 80);
    }
    return m_connection;
}

int WideOrbit::SendXml(const UString& path, const UString& xml)
{
    // NewRequest must come first: it also sets m_basePath, which the request line below uses.
    HttpConnection* connection = NewRequest();
    const bool post = !xml.IsEmpty();
    HttpRequest request(*connection, post ? "POST" : "GET", (m_basePath + path).ToWxString(), false);
    request.SetHeader("User-Agent", GetProductVersion().ToWxString());
    request.SetHeader("Accept", "text/xml");
    if (post)
        request.SetHeader("Content-Type", "text/xml");
    const bool sent = request.Send(wxString(), post ? xml.c_str() : nullptr, xml.Length());
    // The status is taken whether or not the send succeeded, so a failure is reported through it
    // as well.
    m_lastStatus = request.GetStatus();
    m_contentType = UString(request.GetContentType());
    // Cleared before the read, so that a failed send can't leave the previous reply to be parsed
    // as the new one.
    m_replyBody.Clear();
    if (sent) {
        // The HTTP layer has taken any chunking off; the body is read whole up to the limit.
        std::vector<char> buffer(kReplyLimit);
        size_t filled = 0;
        // One read may bring only part of the body, so reading goes on until nothing more comes or
        // the buffer is full. A longer reply is cut at kReplyLimit.
        while (filled < buffer.size()) {
            const size_t count = request.Read(buffer.data() + filled, buffer.size() - filled);
            if (count == 0)
                break;
            filled += count;
        }
        m_replyBody = UString(buffer.data(), filled);
    }
    if (m_replyBody.IsEmpty())
        m_responseHeaders = request.GetHeaders();
    return m_lastStatus;
}

UString WideOrbit::GetClientId()
{
    // The call gets one byte less than the buffer has, so the last zero stays and the name is
    // terminated even when it is cut.
    char host[257] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return UString();
    if (char* dot = strchr(host, '.'))
        *dot = '\0';
    return UString(host);
}

UString WideOrbit::MakeStationsRequest(const UString& clientId)
{
    return UString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>  <getAllRadioStationsRequest version=\"1\"> <clientId>")
        + XmlEscape(clientId) + "</clientId> </getAllRadioStationsRequest>";
}

UString WideOrbit::MakeMediaAssetRequest(const UString& clientId, const UString& category, const UString& cut)
{
    return UString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<getMediaAssetRequest version=\"1\"> <clientId>") + XmlEscape(clientId)
        + "</clientId> <category>" + XmlEscape(category) + "</category><cartName>" + XmlEscape(cut) + "</cartName> </getMediaAssetRequest>";
}

UString WideOrbit::GetChildText(const N::Element* element, const char* tag)
{
    const N::Element* child = FindChild(element, tag);
    return child ? TextElement::GetText(child) : UString();
}

UString WideOrbit::GetAssetDescription(const N::Element* reply)
{
    // Depth first, in document order; replies are small and parsed with bounded nesting.
    std::vector<const N::Element*> pending { reply };
    while (!pending.empty()) {
        const N::Element* element = pending.back();
        pending.pop_back();
        if (!element)
            continue;
        // The root is passed over even when it has this tag; only elements below it count.
        if (element != reply && TagOf(element) == "desc1")
            return TextElement::GetText(element);
        const std::vector<const N::Element*> children = HostClient::ChildElements(element);
        // Children go on in reverse, so the first one is popped next: for children A and B, B is
        // pushed before A, and all of A's subtree is searched before B.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return UString();
}

N::Element* WideOrbit::ParseReply(const UString& body)
{
    XmlElementParser parser(true, true);
    if (body.IsEmpty() || !parser.ParseBuffer("Response", body.Length(), body.c_str()) || !parser.GetRoot())
        return nullptr;
    N::Element* root = parser.GetRoot();
    // The reference for the caller is taken while the parser, which holds the root, still exists.
    root->AddRef();
    return root;
}

void WideOrbit::ParseAllStationsResult(const N::Element* root, N::Element* target)
{
    const N::Element* stations = FindChild(root, "radioStations");
    const std::vector<const N::Element*> entries = HostClient::ChildElements(stations);
    if (entries.empty())
        wxLogWarning("%s", _("No stations in response"));
    // A reply without a "radioStations" element leaves the target's earlier stations alone, while
    // an empty one goes on and removes them.
    if (!stations || !target)
        return;
    N::Collection* children = target->GetChildren(true);
    // The stations of the last answer replace those of an earlier one; other children stay.
    for (size_t i = children->GetCount(); i-- > 0;) {
        auto* child = dynamic_cast<N::Element*>(children->Item(i));
        if (child && TagOf(child) == "Station")
            children->Remove(child, long(i));
    }
    for (const N::Element* entry : entries) {
        const UString name = GetChildText(entry, "stationName");
        N::Ref<N::Element> station;
        for (const N::Element* category : HostClient::ChildElements(FindChild(entry, "categories"))) {
            const UString id = GetChildText(category, "name");
            const UString description = GetChildText(category, "description");
            // A category needs both its id and its description to be of use; one without either is
            // left out.
            if (id.IsEmpty() || description.IsEmpty())
                continue;
            // The station is made with its first complete category, so a station that has none is
            // not listed at all.
            if (!station) {
                station.Reset(new N::Element(UString("Station")));
                SetText(station.get(), "Name", name);
                children->Add(station.get());
            }
            N::Ref<N::Element> item(new N::Element(UString("Category")));
            SetText(item.get(), "Id", id);
            SetText(item.get(), "Description", description);
            station->GetChildren(true)->Add(item.get());
        }
    }
}

// The checks go from the outside in: content type, root tag, then HTTP status. A page that is not
// XML keeps its HTTP error, such as 404, but gives 580 when it came with 200. XML with another
// root gives 580 whatever the HTTP status was.
int WideOrbit::ReadStationsReply(int status, const UString& contentType, const UString& body, const wxString& headers,
    N::Element* target, const UString& host, wxString& error)
{
    if (!ContainsXml(contentType)) {
        if (status != 200)
            return status;
        wxLogWarning(_("Unexpected content type: '%s'"), contentType.ToWxString());
        return 580;
    }
    N::Ref<N::Element> root(ParseReply(body));
    const UString tag = TagOf(root.get());
    if (!root || !(tag == "getAllRadioStationsReply")) {
        UString shown;
        // An "errorReply" is shown by its own text. Any other body is cut to at most 200 bytes for
        // the log, at a place that doesn't split a UTF-8 character.
        if (root && tag == "errorReply")
            shown = TextElement::GetText(root.get());
        else if (body.Length() > 200)
            shown = UString(body.c_str(), Utf8CutLength(body.c_str(), body.Length(), 200)) + "...";
        else
            shown = body;
        wxLogWarning(_("Unexpected server response: '%s'"), shown.ToWxString());
        wxLogWarning(_("Response headers: '%s'"), headers);
        return 580;
    }
    const UString replyStatus = GetChildText(root.get(), "status");
    // The error text is set only when the reply has a "status" element; otherwise the caller's
    // text stays as it was.
    if (status != 200) {
        if (FindChild(root.get(), "status"))
            error = replyStatus.ToWxString();
        return status;
    }
    // With HTTP 200 another status word is only logged; the stations are still read and 200 is
    // returned.
    if (!(replyStatus == "Success"))
        wxLogWarning(_("Unexpected server response: '%s'"), replyStatus.ToWxString());
    ParseAllStationsResult(root.get(), target);
    // Only an empty "Path" is filled, so a path the user has set survives. Host "studio" gives
    // "\\studio\Import".
    if (target && GetText(target, "Path").IsEmpty())
        SetText(target, "Path", UString("\\\\") + host + "\\Import");
    return 200;
}

int WideOrbit::Connect(const UString&, const UString& password)
{
    if (GetText(m_settings, "Server") == "-")
        return 200;
    if (password == "-")
        return m_lastStatus ? m_lastStatus : 401;
    StepProgress(0, wxString::Format(_("Verifying %s ..."), wxString()));
    // SendXml also sets m_host through NewRequest, so the host passed on below is the one that was
    // just asked.
    m_lastStatus = SendXml(UString("ras/configuration"), MakeStationsRequest(GetClientId()));
    m_errorMessage.clear();
    // The HTTP status is replaced by the judged one, so a 580 is also what later calls see as the
    // last status.
    m_lastStatus = ReadStationsReply(m_lastStatus, m_contentType, m_replyBody, m_responseHeaders, m_settings, m_host, m_errorMessage);
    return m_lastStatus;
}

// Null has two meanings that the last status tells apart: anything but 200 means the question was
// not answered, while 200 means the reply was unreadable or its status was not "Success".
N::Element* WideOrbit::CheckMediaAsset(const UString& category, const UString& cut)
{
    StepProgress(0, wxString::Format(_("Verifying %s ..."), wxString()));
    m_lastStatus = SendXml(UString("ras/inventory"), MakeMediaAssetRequest(GetClientId(), category, cut));
    if (m_lastStatus != 200)
        return nullptr;
    N::Ref<N::Element> root(ParseReply(m_replyBody));
    if (!root || !(GetChildText(root.get(), "status") == "Success"))
        return nullptr;
    return root.Detach();
}
