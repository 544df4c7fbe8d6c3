#include "Hosts/HostClient.h"

#include "AudioFiles/Markers/Marker.h"
#include "AudioFiles/Markers/Markers.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Network/HttpConnection.h"
#include "Foundation/Network/HttpRequest.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Text/TextUtils.h"
#include "Foundation/Text/TimeText.h"
#include "Hosts/TargetSecrets.h"
#include "ObjectModel/Data/Config.h"
#include "ObjectModel/Data/Json.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Property.h"

#include <wx/arrstr.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

HostHooks& GetHostHooks()
{
    static HostHooks hooks;
    return hooks;
}

void HostClient::Pause(int milliseconds)
{
    if (GetHostHooks().Pause)
        GetHostHooks().Pause(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

HostClient::HostClient(N::Element* target, const char* type, const char* errorPrefix, std::initializer_list<const char*> tokenKeys)
    : m_settings(target)
    , m_type(type)
    , m_errorPrefix(errorPrefix ? errorPrefix : "")
{
    if (m_settings)
        m_settings->AddRef();
    for (const char* key : tokenKeys)
        m_tokenKeys.push_back(key);
    m_tokens.resize(m_tokenKeys.size());

    N::Config* config = N::Config::Get(true);
    N::Element* group = config ? config->FindElement(UString("Hosts")) : nullptr;
    N::Element* host = config ? config->FindElement(UString("Hosts"), UString(type)) : nullptr;
    for (const char* name : { "Endpoint", "Website", "RedirectPage", "AppId", "ClientId", "ClientSecret", "WidgetKey" }) {
        UString value = N::Property::ToString(N::Element::GetValue(host, UString(name)));
        if (value.IsEmpty())
            value = N::Property::ToString(N::Element::GetValue(group, UString(name)));
        if (strcmp(name, "ClientSecret") == 0)
            value = DecodeStoredValue(value);
        m_hostSettings.emplace_back(name, value);
    }
    ReadTokens();
}

HostClient::~HostClient()
{
    CloseRequest();
    delete m_session;
    if (m_result)
        m_result->Release();
    if (m_settings)
        m_settings->Release();
}

void HostClient::CloseRequest()
{
    delete m_connection;
    m_connection = nullptr;
}

HttpSession* HostClient::GetConnection()
{
    if (!m_session)
        m_session = new HttpSession();
    return m_session;
}

HttpConnection* HostClient::NewRequest(const UString& host)
{
    if (!m_connection)
        m_connection = new HttpConnection(GetConnection(), host.ToWxString(), 443);
    return m_connection;
}

UString HostClient::GetHostSetting(const char* name) const
{
    for (const auto& [key, value] : m_hostSettings)
        if (key == name)
            return value;
    return UString();
}

UString HostClient::GetQueryValue(const UString& address, const char* name)
{
    const wxString query = address.ToWxString().AfterFirst('?').BeforeFirst('#');
    for (const wxString& pair : wxSplit(query, '&', 0)) {
        if (pair.BeforeFirst('=') != name)
            continue;
        wxString raw = pair.AfterFirst('=');
        raw.Replace("+", " ");
        return UrlDecode(UString(raw));
    }
    return UString();
}

N::Element* HostClient::CopyMetadata(const N::Element* metadata)
{
    return metadata ? N::Element::Clone(metadata) : nullptr;
}

std::vector<HostChapter> HostClient::CopyChapters(const Markers* markers)
{
    std::vector<HostChapter> chapters;
    if (!markers)
        return chapters;
    for (const Marker* marker : markers->GetList())
        if (marker && marker->IsChapter())
            chapters.push_back({ uint32_t(marker->GetTime()), marker->GetName() });
    return chapters;
}

std::unique_ptr<HttpRequest> HostClient::MakeRequest(const char* method, const UString& path, const char* userAgent, bool reportRedirects)
{
    auto request = std::make_unique<HttpRequest>(*NewRequest(GetHostSetting("Endpoint")), method, path.ToWxString(), reportRedirects);
    if (userAgent)
        request->SetHeader("User-Agent", userAgent);
    return request;
}

bool HostClient::OpenUpload(const wxString& path, wxFFile& file, uint64_t& size)
{
    {
        wxLogNull quiet; // a missing file fails with an empty message
        if (!file.Open(path, "rb"))
            return false;
    }
    const wxFileOffset length = file.Length();
    if (length < 100) {
        file.Close();
        return false;
    }
    size = uint64_t(length);
    return true;
}

UString HostClient::ChooseTitle(const N::Element* metadata, const UString& title)
{
    UString chosen = N::Property::ToString(N::Element::GetValue(metadata, UString("Title")));
    if (chosen.IsEmpty())
        chosen = title;
    if (chosen.IsEmpty())
        chosen = UString(_("Untitled"));
    return chosen;
}

std::string HostClient::MakeJpeg(const wxImage* image, int box)
{
    wxImage picture;
    if (!image || !image->IsOk() || !ScaleImageToFitEx(*image, picture, box) || !picture.IsOk())
        return std::string();
    EnsureImageHandlers();
    wxMemoryOutputStream out;
    {
        wxLogNull quiet;
        if (!picture.SaveFile(out, wxBITMAP_TYPE_JPEG))
            return std::string();
    }
    std::string bytes(size_t(out.GetLength()), '\0');
    if (!bytes.empty())
        out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

UString HostClient::QuotedAfter(const UString& text, char open)
{
    const char* bytes = text.c_str();
    const size_t length = text.Length();
    const char* at = static_cast<const char*>(memchr(bytes, open, length));
    if (!at)
        return UString();
    const char* start = static_cast<const char*>(memchr(at, '"', length - size_t(at - bytes)));
    if (!start)
        return UString();
    ++start;
    const char* end = static_cast<const char*>(memchr(start, '"', length - size_t(start - bytes)));
    if (!end)
        return UString();
    return UString(start, size_t(end - start));
}

int HostClient::PostForm(const UString& path, const UString& form, UString* reply)
{
    std::unique_ptr<HttpRequest> request = MakeRequest("POST", path);
    request->SetHeader("Content-Type", "application/x-www-form-urlencoded");
    request->SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)form.Length()));
    const bool sent = request->Send(wxString(), form.c_str(), form.Length());
    m_lastStatus = request->GetStatus();
    if (reply)
        *reply = sent && m_lastStatus > 0 ? request->ReadAll() : UString();
    return m_lastStatus;
}

void HostClient::ReadTokens()
{
    for (size_t i = 0; i < m_tokenKeys.size(); ++i)
        m_tokens[i] = TargetSecrets::Read(m_settings, m_tokenKeys[i].c_str());
}

void HostClient::WriteToken(size_t index, const UString& value)
{
    m_tokens[index] = value;
    if (!TargetSecrets::Write(m_settings, m_tokenKeys[index].c_str(), value))
        wxLogWarning(_("The sign-in of \"%s\" could not be saved: no keyring or secrets file is available."), m_type);
}

void HostClient::ClearTokens(std::initializer_list<size_t> indexes)
{
    for (size_t index : indexes)
        WriteToken(index, UString());
}

std::vector<const N::Element*> HostClient::ChildElements(const N::Element* element)
{
    std::vector<const N::Element*> children;
    const N::Collection* items = N::Element::GetChildren(element);
    for (size_t i = 0; items && i < items->GetCount(); ++i)
        if (auto* child = dynamic_cast<const N::Element*>(items->Item(i)))
            children.push_back(child);
    return children;
}

UString HostClient::GetMember(const N::Property* root, std::initializer_list<const char*> path)
{
    const N::Property* value = root;
    for (const char* name : path) {
        const N::Element* element = dynamic_cast<const N::Element*>(value);
        if (!element)
            return UString();
        value = N::Element::GetValue(element, UString(name));
    }
    return N::Property::ToString(value);
}

N::Property* HostClient::ParseReply(const UString& reply)
{
    return ParseJson(reply);
}

void HostClient::SetResult(N::Property* result)
{
    if (result)
        result->AddRef();
    if (m_result)
        m_result->Release();
    m_result = result;
}

void HostClient::AppendFormValue(UString& form, const char* name, const UString& value)
{
    if (!form.IsEmpty())
        form += "&";
    form += name;
    form += "=";
    form += UrlEncode(value).c_str();
}

HostClient::Multipart HostClient::MakeMultipart(const char* fileField, const wxString& fileName, const char* contentType)
{
    Multipart form;
    form.fileHeader = UString("--") + kBoundary + "\r\nContent-Disposition: form-data; name=" + QuoteString(UString(fileField)).c_str()
        + "; filename=" + QuoteString(UString(fileName)).c_str() + "\r\n" + contentType + "\r\n\r\n";
    form.closing = UString("\r\n--") + kBoundary + "--\r\n";
    return form;
}

bool HostClient::WriteAll(HttpRequest& request, const UString& text)
{
    return text.IsEmpty() || request.Write(text.c_str(), text.Length()) == text.Length();
}

bool HostClient::StreamFile(HttpRequest& request, wxFFile& file, uint64_t fileSize, const wxString& baseMessage)
{
    size_t lastPiece = 0;
    return StreamFile(request, file, fileSize, baseMessage, lastPiece) == StreamEnd::Sent;
}

HostClient::StreamEnd HostClient::StreamFile(
    HttpRequest& request, wxFFile& file, uint64_t fileSize, const wxString& baseMessage, size_t& lastPiece)
{
    constexpr size_t kChunk = 32768;
    lastPiece = 0;
    const uint32_t start = GetTimeMs();
    std::vector<char> buffer(kChunk);
    uint64_t sent = 0;
    for (int chunk = 0;; ++chunk) {
        const size_t count = file.Read(buffer.data(), kChunk);
        if (count == 0)
            return file.Error() ? StreamEnd::Failed : StreamEnd::Sent;
        lastPiece = count;
        if (request.Write(buffer.data(), count) != count)
            return StreamEnd::Failed;
        wxString message;
        if (chunk >= 26 && chunk % 5 == 0) {
            const uint64_t counted = sent > kChunk ? sent - kChunk : 0;
            const uint32_t elapsed = std::max<uint32_t>(1, GetTimeMs() - start);
            message = baseMessage + " " + wxString::Format("(%d kb/s)", int(double(counted) / double(elapsed)));
        }
        if (!StepProgress(1, message))
            return StreamEnd::Cancelled;
        sent += count;
        if (sent >= fileSize)
            return StreamEnd::Sent;
    }
}

int HostClient::ReturnError(std::unique_ptr<HttpRequest> request, const UString& message, bool addPrefix, bool log)
{
    request.reset();
    CloseRequest();
    EndProgress(false);
    m_errorMessage.clear();
    if (message.IsEmpty())
        return 0;
    if (addPrefix)
        m_errorMessage = wxGetTranslation(wxString::FromUTF8(m_errorPrefix.c_str()));
    m_errorMessage += message.ToWxString();
    if (log)
        wxLogError("%s", m_errorMessage);
    return 0;
}
