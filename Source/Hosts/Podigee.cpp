#include "Hosts/Podigee.h"

#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Network/CurlExchange.h"
#include "Foundation/Network/HttpRequest.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Text/TextUtils.h"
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

#include <cstdlib>
#include <memory>

namespace {

UString GetText(const N::Element* element, const char* name)
{
    return N::Property::ToString(N::Element::GetValue(element, UString(name)));
}

UString JsonText(const UString& text) { return UString("\"") + EscapeJsonString(text) + "\""; }

} // namespace

Podigee::Podigee(N::Element* target)
    : HostClient(target, "Podigee", nullptr, { "AT" })
{
}

UString Podigee::GetAuthorizationAddress()
{
    Podigee settings(nullptr);
    return UString("https://") + settings.GetHostSetting("Endpoint")
        + "/oauth/authorize?client_id=" + UrlEncode(settings.GetHostSetting("AppId"))
        + "&redirect_uri=" + UrlEncode(settings.GetHostSetting("RedirectPage")) + "&response_type=code";
}

UString Podigee::ReadToken(const UString& reply)
{
    N::Ref<N::Property> root(ParseReply(reply));
    return GetMember(root.get(), { "access_token" });
}

void Podigee::ReadUploadSlot(const UString& reply, UString& uploadUrl, UString& contentType, UString& fileUrl)
{
    N::Ref<N::Property> root(ParseReply(reply));
    uploadUrl = GetMember(root.get(), { "upload_url" });
    contentType = GetMember(root.get(), { "content_type" });
    fileUrl = GetMember(root.get(), { "file_url" });
}

N::Property* Podigee::ReadPodcasts(const UString& reply)
{
    N::Ref<N::Property> root(ParseReply(reply));
    auto* entries = dynamic_cast<const N::Collection*>(root.get());
    if (!entries || entries->GetCount() == 0)
        return nullptr;
    auto* podcasts = new N::Collection();
    for (size_t i = 0; i < entries->GetCount(); ++i) {
        N::Ref<N::Element> item(new N::Element(N::GetElementType()));
        for (const char* name : { "id", "title" })
            item->SetValue(UString(name),
                N::Element::GetValue(dynamic_cast<const N::Element*>(entries->Item(i)), UString(name)));
        podcasts->Add(item.get());
    }
    return podcasts;
}

int64_t Podigee::FindEpisode(const UString& reply, const UString& title)
{
    N::Ref<N::Property> root(ParseReply(reply));
    auto* episodes = dynamic_cast<const N::Collection*>(root.get());
    const N::Property wanted(title);
    for (size_t i = 0; episodes && i < episodes->GetCount(); ++i) {
        const auto* episode = dynamic_cast<const N::Element*>(episodes->Item(i));
        if (N::Property::Equals(N::Element::GetValue(episode, UString("title")), &wanted))
            return N::Property::ToInt(N::Element::GetValue(episode, UString("id")));
    }
    return -1;
}

int64_t Podigee::ReadEpisodeId(const UString& reply)
{
    N::Ref<N::Property> root(ParseReply(reply));
    const UString id = GetMember(root.get(), { "id" });
    if (id.IsEmpty())
        return -1;
    return strtoll(id.c_str(), nullptr, 10);
}

UString Podigee::SafeFileName(const wxString& fileName)
{
    std::string name;
    for (wxUniChar c : fileName)
        name += c.GetValue() >= 127 ? '_' : char(c.GetValue());
    for (size_t at; (at = name.find(" _")) != std::string::npos;)
        name.replace(at, 2, "_");
    for (size_t at; (at = name.find("__")) != std::string::npos;)
        name.replace(at, 2, "_");
    if (!name.empty() && name.back() == '_')
        name.pop_back();
    return UString(name.c_str());
}

std::unique_ptr<HttpRequest> Podigee::ServerRequest(const char* method, const UString& path)
{
    NewRequest(GetText(m_settings, "Server"));
    auto request = std::make_unique<HttpRequest>(*m_connection, method, path.ToWxString(), false);
    request->SetHeader("Authorization", wxString("Bearer ") + Token(AccessToken).ToWxString());
    return request;
}

std::unique_ptr<HttpRequest> Podigee::StoragePut(
    const UString& address, const UString& contentType, uint64_t length)
{
    // Only an https address is used; the storage host gets no Authorization.
    std::string scheme, host, path;
    if (!CurlExchange::SplitUrl(address.c_str(), scheme, host, path) || scheme != "https")
        return nullptr;
    CloseRequest();
    NewRequest(UString(host.c_str()));
    auto request
        = std::make_unique<HttpRequest>(*m_connection, "PUT", wxString::FromUTF8(path.c_str()), false);
    request->SetHeader("Content-Type", contentType.ToWxString());
    request->SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)length));
    return request;
}

int Podigee::RequestToken(const UString& code)
{
    UString form;
    AppendFormValue(form, "client_id", GetHostSetting("ClientId"));
    AppendFormValue(form, "client_secret", GetHostSetting("ClientSecret"));
    AppendFormValue(form, "code", code);
    AppendFormValue(form, "grant_type", UString("authorization_code"));
    AppendFormValue(form, "redirect_uri", GetHostSetting("RedirectPage"));
    NewRequest(GetText(m_settings, "Server"));
    auto request = std::make_unique<HttpRequest>(*m_connection, "POST", "/oauth/token", false);
    request->SetHeader("Content-Type", "application/x-www-form-urlencoded");
    request->SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)form.Length()));
    const bool sent = request->Send(wxString(), form.c_str(), form.Length());
    const int status = request->GetStatus();
    if (IsSuccess(status))
        WriteToken(AccessToken, ReadToken(sent ? request->ReadAll() : UString()));
    else
        ClearTokens({ AccessToken });
    return status;
}

int Podigee::CheckToken()
{
    std::unique_ptr<HttpRequest> request = ServerRequest("GET", UString("/api/v1/podcasts"));
    request->SetHeader("Content-Type", "application/json");
    const bool sent = request->Send();
    const int status = request->GetStatus();
    if (sent && IsSuccess(status))
        m_podcastReply = request->ReadAll();
    request.reset();
    CloseRequest();
    return status;
}

int Podigee::Authorize(const UString& address)
{
    ReadTokens();
    if (!address.IsEmpty()) {
        const UString code = GetQueryValue(address, "code");
        if (!code.IsEmpty()) {
            const int status = RequestToken(code);
            if (!IsSuccess(status))
                return status;
        }
    }
    return CheckToken();
}

N::Property* Podigee::GetPodcasts()
{
    SetResult(nullptr);
    m_lastStatus = 0;
    if (m_podcastReply.IsEmpty()) {
        CloseRequest();
        std::unique_ptr<HttpRequest> request = ServerRequest("GET", UString("/api/v1/podcasts"));
        const bool sent = request->Send();
        const int status = request->GetStatus();
        const UString reply = sent && IsSuccess(status) ? request->ReadAll() : UString();
        request.reset();
        CloseRequest();
        if (!IsSuccess(status))
            return nullptr;
        m_podcastReply = reply;
    }
    N::Ref<N::Property> podcasts(ReadPodcasts(m_podcastReply));
    SetResult(podcasts.get());
    return m_result;
}

UString Podigee::MakeEpisodeJson(const N::Property* podcast, const UString& title, const N::Element* metadata,
    const std::vector<HostChapter>& chapters, const UString& coverAddress)
{
    UString json("{\"podcast_id\":");
    json += podcast ? WriteJson(podcast) : UString("null");
    json += UString(",\"title\":") + JsonText(title);
    json += UString(",\"subtitle\":") + JsonText(GetText(metadata, "Subtitle"));
    json += UString(",\"description\":") + JsonText(GetText(metadata, "Description"));
    json += ",\"keywords\":[";
    bool first = true;
    for (const wxString& piece : wxSplit(GetText(metadata, "Keywords").ToWxString(), ',', 0)) {
        if (piece.empty())
            break;
        const UString keyword = UString(piece).Trimmed(3);
        if (keyword.IsEmpty())
            continue;
        json += UString(first ? "" : ",") + JsonText(keyword);
        first = false;
    }
    json += "],\"chapter_marks\":[";
    for (size_t i = 0; i < chapters.size(); ++i) {
        const uint32_t t = chapters[i].timeMs;
        const int hours = t >= 360000000u ? 99 : int(t / 3600000);
        json += UString(i ? "," : "") + "{\"start_time\":"
            + JsonText(UString::Format("%02d:%02d:%02d", hours, int((t / 60000) % 60), int((t / 1000) % 60)))
            + ",\"title\":" + JsonText(chapters[i].name) + "}";
    }
    json += UString("],\"authors\":") + JsonText(GetText(metadata, "Author"));
    if (!coverAddress.IsEmpty())
        json += UString(",\"cover_image\":") + JsonText(coverAddress);
    json += "}";
    return json;
}

int64_t Podigee::CreateEpisode(const UString& title, const N::Element* metadata,
    const std::vector<HostChapter>& chapters, const UString& coverAddress)
{
    const N::Property* podcast = N::Element::GetValue(m_settings, UString("Podcast"));
    const UString search
        = UString("{\"podcast_id\":") + (podcast ? WriteJson(podcast) : UString("null")) + "}";
    std::unique_ptr<HttpRequest> request = ServerRequest("GET", UString("/api/v1/episodes"));
    request->SetHeader("Content-Type", "application/json");
    request->SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)search.Length()));
    bool sent = request->Send(wxString(), search.c_str(), search.Length());
    if (!sent || request->GetStatus() != 200)
        return -1;
    const int64_t found = FindEpisode(request->ReadAll(), title);
    if (found >= 0)
        return found;
    request.reset();

    const UString body = MakeEpisodeJson(podcast, title, metadata, chapters, coverAddress);
    request = ServerRequest("POST", UString("/api/v1/episodes"));
    request->SetHeader("Content-Type", "application/json");
    request->SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)body.Length()));
    sent = request->Send(wxString(), body.c_str(), body.Length());
    if (!sent || request->GetStatus() != 200)
        return -1;
    return ReadEpisodeId(request->ReadAll());
}

bool Podigee::UploadImage(const wxImage* cover, UString& coverAddress)
{
    coverAddress.Clear();
    if (!cover || !cover->IsOk())
        return false;
    EnsureImageHandlers();
    wxMemoryOutputStream out;
    {
        wxLogNull quiet;
        if (!cover->SaveFile(out, wxBITMAP_TYPE_PNG))
            return false;
    }
    std::string png(size_t(out.GetLength()), '\0');
    if (!png.empty())
        out.CopyTo(png.data(), png.size());
    if (png.empty())
        return false;
    const wxString failed = _("Failed to upload track.");

    std::unique_ptr<HttpRequest> request
        = ServerRequest("POST", UString("api/v1/uploads?filename=image.png"));
    const bool sent = request->Send();
    UString uploadUrl, contentType, fileUrl;
    if (sent)
        m_lastStatus = request->GetStatus();
    if (!sent || !IsSuccess(m_lastStatus)) {
        if (!IsSuccess(m_lastStatus))
            m_errorMessage = failed + " " + GetHttpErrorText(m_lastStatus);
        request.reset();
        CloseRequest();
        return false;
    }
    ReadUploadSlot(request->ReadAll(), uploadUrl, contentType, fileUrl);
    request.reset();
    CloseRequest();
    if (uploadUrl.IsEmpty() || contentType.IsEmpty() || fileUrl.IsEmpty())
        return false;

    request = StoragePut(uploadUrl, contentType, png.size());
    if (!request)
        return false;
    bool written = request->SendStreamed(png.size());
    for (size_t at = 0; written && at < png.size(); at += 32768) {
        const size_t count = std::min<size_t>(32768, png.size() - at);
        written = request->Write(png.data() + at, count) == count;
    }
    if (written)
        request->Wait();
    else
        request->Cancel();
    m_lastStatus = request->GetStatus();
    request.reset();
    CloseRequest();
    if (!written || !IsSuccess(m_lastStatus)) {
        m_errorMessage = failed + " " + GetHttpErrorText(m_lastStatus);
        return false;
    }
    coverAddress = fileUrl;
    return true;
}

bool Podigee::UploadTrack(const wxString& path, const UString& title, N::Element* target,
    const N::Element* metadata, const std::vector<HostChapter>& chapters, const wxImage* cover)
{
    (void)title;
    (void)target;
    m_errorMessage.clear();
    wxFFile file;
    uint64_t fileSize = 0;
    if (!OpenUpload(path, file, fileSize))
        return false;
    const wxFileName name(path);
    const wxString fileName = name.GetFullName();
    UString episodeTitle = GetText(metadata, "Title");
    if (episodeTitle.IsEmpty())
        episodeTitle = UString(name.GetName());
    const wxString failed = _("Failed to upload track.");

    UString coverAddress;
    if (cover)
        UploadImage(cover, coverAddress);
    const int64_t episodeId = CreateEpisode(episodeTitle, metadata, chapters, coverAddress);
    CloseRequest();
    if (episodeId < 0)
        return false;

    BeginProgress(int(fileSize >> 15), "PodigeePublishEngine", wxString());
    StepProgress(0, _("Start uploading."));
    std::unique_ptr<HttpRequest> request
        = ServerRequest("POST", UString("api/v1/uploads?filename=") + UrlEncode(SafeFileName(fileName)));
    const bool slotSent = request->Send();
    const wxString message = wxString::Format(_("Uploading %s ..."), fileName);
    StepProgress(0, message);
    m_lastStatus = request->GetStatus();
    UString uploadUrl, contentType, fileUrl;
    if (slotSent && IsSuccess(m_lastStatus))
        ReadUploadSlot(request->ReadAll(), uploadUrl, contentType, fileUrl);
    else
        m_errorMessage = failed + " " + GetHttpErrorText(m_lastStatus);
    request.reset();
    CloseRequest();
    if (uploadUrl.IsEmpty() || contentType.IsEmpty() || fileUrl.IsEmpty()) {
        EndProgress(false);
        return false;
    }
    request = StoragePut(uploadUrl, contentType, fileSize);
    if (!request) {
        EndProgress(false);
        return false;
    }
    StepProgress(0, message);
    StreamEnd end = StreamEnd::Failed;
    if (request->SendStreamed(fileSize)) {
        size_t lastPiece = 0;
        end = StreamFile(*request, file, fileSize, message, lastPiece);
    }
    file.Close();
    bool done = false;
    if (end == StreamEnd::Cancelled) {
        request->Cancel();
        m_errorMessage.clear();
    } else if (end == StreamEnd::Failed) {
        m_lastStatus = request->GetStatus();
        request->Cancel();
        m_errorMessage = failed + " " + GetHttpErrorText(m_lastStatus);
    } else {
        request->Wait();
        m_lastStatus = request->GetStatus();
        done = IsSuccess(m_lastStatus);
        if (!done)
            m_errorMessage = failed + " " + GetHttpErrorText(m_lastStatus);
    }
    request.reset();
    CloseRequest();
    if (!done) {
        EndProgress(false);
        return false;
    }

    const UString body = UString::Format("{\"episode_id\":%lld,\"files\":[{\"url\":", (long long)episodeId)
        + JsonText(fileUrl) + "}]}";
    request = ServerRequest("POST", UString("api/v1/productions"));
    request->SetHeader("Content-Type", "application/json");
    request->SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)body.Length()));
    if (!request->Send(wxString(), body.c_str(), body.Length())) {
        request.reset();
        CloseRequest();
        EndProgress(false);
        return false;
    }
    m_lastStatus = request->GetStatus();
    request.reset();
    CloseRequest();
    if (!IsSuccess(m_lastStatus)) {
        m_errorMessage = failed + " " + GetHttpErrorText(m_lastStatus);
        EndProgress(false);
        return false;
    }
    FinishProgress(false);
    return true;
}
