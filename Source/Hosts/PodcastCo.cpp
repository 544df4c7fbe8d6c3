#include "Hosts/PodcastCo.h"

#include "Foundation/Network/CurlExchange.h"
#include "Foundation/Network/HttpRequest.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Data/Json.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Property.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <cstdlib>
#include <memory>

namespace {

UString GetText(const N::Element* element, const char* name)
{
    return N::Property::ToString(N::Element::GetValue(element, UString(name)));
}

void SetMember(N::Element& element, const char* name, const UString& text)
{
    N::Property value(text);
    element.SetValue(UString(name), &value);
}

bool IsTokenRefusal(int status) { return status >= 401 && status <= 419; }

} // namespace

PodcastCo::PodcastCo(N::Element* target)
    : HostClient(target, "PodcastCo", "PodcastCo error message: ", { "AT", "RT" })
{
}

UString PodcastCo::GetAuthorizationAddress()
{
    PodcastCo settings(nullptr);
    return UString("https://") + settings.GetHostSetting("Website")
        + "/authorize?response_type=code&client_id=" + UrlEncode(settings.GetHostSetting("AppId"))
        + "&redirect_uri=" + UrlEncode(settings.GetHostSetting("RedirectPage"));
}

void PodcastCo::ReadGrant(const UString& reply, UString& accessToken, UString& refreshToken)
{
    N::Ref<N::Property> root(ParseReply(reply));
    accessToken = GetMember(root.get(), { "access_token" });
    refreshToken = GetMember(root.get(), { "refresh_token" });
}

void PodcastCo::ReadMediaSlot(const UString& reply, UString& mediaId, UString& destination)
{
    N::Ref<N::Property> root(ParseReply(reply));
    mediaId = GetMember(root.get(), { "data", "id" });
    destination = GetMember(root.get(), { "data", "destination_url" });
}

std::vector<UString> PodcastCo::ReadPodcastIds(const UString& reply)
{
    std::vector<UString> ids;
    N::Ref<N::Property> root(ParseReply(reply));
    auto* accounts = dynamic_cast<const N::Collection*>(
        N::Element::GetValue(dynamic_cast<const N::Element*>(root.get()), UString("data")));
    for (size_t i = 0; accounts && i < accounts->GetCount(); ++i) {
        auto* podcasts = dynamic_cast<const N::Collection*>(
            N::Element::GetValue(dynamic_cast<const N::Element*>(accounts->Item(i)), UString("podcasts")));
        for (size_t j = 0; podcasts && j < podcasts->GetCount(); ++j) {
            const UString id = GetMember(podcasts->Item(j), { "podcast" });
            if (!id.IsEmpty())
                ids.push_back(id);
        }
    }
    return ids;
}

UString PodcastCo::ReadData(const UString& reply, const char* name)
{
    N::Ref<N::Property> root(ParseReply(reply));
    return GetMember(root.get(), { "data", name });
}

UString PodcastCo::ReadDetail(const UString& reply)
{
    N::Ref<N::Property> root(ParseReply(reply));
    return GetMember(root.get(), { "detail" });
}

std::unique_ptr<HttpRequest> PodcastCo::ApiRequest(const char* method, const UString& path)
{
    std::unique_ptr<HttpRequest> request = MakeRequest(method, path);
    request->SetHeader("Content-Type", "application/json");
    request->SetHeader("Authorization", wxString("Bearer ") + Token(AccessToken).ToWxString());
    return request;
}

bool PodcastCo::SendJson(HttpRequest& request, const UString& json)
{
    request.SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)json.Length()));
    return request.Send(wxString(), json.c_str(), json.Length());
}

int PodcastCo::RequestToken(const UString& code)
{
    N::Element body(N::GetElementType());
    SetMember(body, "grant_type", UString("authorization_code"));
    SetMember(body, "code", code);
    SetMember(body, "client_id", GetHostSetting("ClientId"));
    SetMember(body, "client_secret", GetHostSetting("ClientSecret"));
    SetMember(body, "redirect_uri", GetHostSetting("RedirectPage"));
    std::unique_ptr<HttpRequest> request = MakeRequest("POST", UString("oauth/v2/token"));
    request->SetHeader("Content-Type", "application/json");
    const bool sent = SendJson(*request, WriteJson(&body));
    const int status = request->GetStatus();
    const UString reply = sent && status > 0 ? request->ReadAll() : UString();
    request.reset();
    if (IsSuccess(status)) {
        UString accessToken, refreshToken;
        ReadGrant(reply, accessToken, refreshToken);
        WriteToken(AccessToken, accessToken);
        WriteToken(RefreshTokenKey, refreshToken);
    } else {
        m_errorMessage = "Auth error";
        if (IsTokenRefusal(status))
            ClearTokens({ AccessToken });
    }
    CloseRequest();
    return status;
}

int PodcastCo::RefreshToken()
{
    N::Element body(N::GetElementType());
    SetMember(body, "grant_type", UString("refresh_token"));
    SetMember(body, "refresh_token", Token(RefreshTokenKey));
    SetMember(body, "client_id", GetHostSetting("ClientId"));
    SetMember(body, "client_secret", GetHostSetting("ClientSecret"));
    std::unique_ptr<HttpRequest> request = MakeRequest("POST", UString("oauth/v2/token"));
    request->SetHeader("Content-Type", "application/json");
    const bool sent = SendJson(*request, WriteJson(&body));
    const int status = request->GetStatus();
    const UString reply = sent && status > 0 ? request->ReadAll() : UString();
    request.reset();
    if (IsSuccess(status)) {
        UString accessToken, refreshToken;
        ReadGrant(reply, accessToken, refreshToken);
        WriteToken(AccessToken, accessToken);
        WriteToken(RefreshTokenKey, refreshToken);
    } else {
        ClearTokens({ AccessToken });
    }
    CloseRequest();
    return status;
}

int PodcastCo::GetAccounts()
{
    if (Token(AccessToken).IsEmpty())
        return 400;
    std::unique_ptr<HttpRequest> request = ApiRequest("GET", UString("accounts"));
    request->Send();
    const int status = request->GetStatus();
    if (IsTokenRefusal(status))
        ClearTokens({ AccessToken });
    request.reset();
    CloseRequest();
    return status;
}

bool PodcastCo::CheckToken() { return IsSuccess(GetAccounts()) || IsSuccess(RefreshToken()); }

int PodcastCo::Authorize(const UString& address)
{
    ReadTokens();
    if (!address.IsEmpty()) {
        const UString code = GetQueryValue(address, "code");
        if (!code.IsEmpty()) {
            const int status = RequestToken(code);
            if (IsSuccess(status))
                return status;
        }
    }
    int status = GetAccounts();
    if (IsSuccess(status))
        return status;
    status = RefreshToken();
    if (!IsSuccess(status))
        return status;
    return GetAccounts();
}

UString PodcastCo::GetPodcastTitle(const UString& podcastId)
{
    std::unique_ptr<HttpRequest> request = ApiRequest("GET", UString("podcasts/") + UrlEncode(podcastId));
    const bool sent = request->Send();
    const int status = request->GetStatus();
    const UString title = sent && IsSuccess(status) ? ReadData(request->ReadAll(), "title") : UString();
    request.reset();
    CloseRequest();
    return title;
}

N::Property* PodcastCo::GetPodcasts()
{
    if (!CheckToken())
        return nullptr;
    std::unique_ptr<HttpRequest> request = ApiRequest("GET", UString("accounts"));
    const bool sent = request->Send();
    const int status = request->GetStatus();
    if (!sent || !IsSuccess(status)) {
        request.reset();
        CloseRequest();
        return nullptr;
    }
    const UString reply = request->ReadAll();
    request.reset();
    CloseRequest();
    N::Ref<N::Collection> podcasts(new N::Collection());
    SetResult(podcasts.get());
    for (const UString& id : ReadPodcastIds(reply)) {
        const UString title = GetPodcastTitle(id);
        if (title.IsEmpty())
            continue;
        N::Ref<N::Element> item(new N::Element(N::GetElementType()));
        SetMember(*item, "id", id);
        SetMember(*item, "title", title);
        podcasts->Add(item.get());
    }
    return m_result;
}

UString PodcastCo::MakeEpisodeJson(const UString& title, const UString& mediaId, const N::Element* metadata)
{
    N::Element body(N::GetElementType());
    SetMember(body, "title", title);
    SetMember(body, "media", mediaId);
    SetMember(body, "description", GetText(metadata, "Description"));
    SetMember(body, "author", GetText(metadata, "Author"));
    SetMember(body, "content_rating", UString(GetText(metadata, "Explicit") == "Yes" ? "explicit" : "clean"));
    const long number = strtol(GetText(metadata, "Track").c_str(), nullptr, 10);
    if (number >= 1 && number <= 0x7fffffff) {
        N::Property value { int(number) };
        body.SetValue(UString("number"), &value);
    }
    return WriteJson(&body);
}

bool PodcastCo::AbortUpload(std::unique_ptr<HttpRequest> request)
{
    request.reset();
    CloseRequest();
    m_errorMessage.clear();
    EndProgress(false);
    return true;
}

bool PodcastCo::UploadTrack(const wxString& path, const UString& title, N::Element* target,
    const N::Element* metadata, const wxImage* cover)
{
    (void)target;
    if (!CheckToken())
        return false;
    m_errorMessage.clear();
    wxFFile file;
    uint64_t fileSize = 0;
    if (!OpenUpload(path, file, fileSize))
        return ReturnError(nullptr, UString(), false, false), false;
    const wxString fileName = wxFileName(path).GetFullName();
    UString mediaName = GetText(metadata, "Title");
    if (mediaName.IsEmpty())
        mediaName = UString(fileName.Find('.', true) == wxNOT_FOUND ? fileName : fileName.BeforeLast('.'));
    const UString podcast = GetText(m_settings, "Podcast");

    // The media slot, with the storage address of the audio.
    N::Element slot(N::GetElementType());
    SetMember(slot, "name", mediaName);
    SetMember(slot, "content_type", UString("audio/mp3"));
    std::unique_ptr<HttpRequest> request
        = ApiRequest("POST", UString("podcasts/") + UrlEncode(podcast) + "/media");
    const bool slotSent = SendJson(*request, WriteJson(&slot));
    if (!slotSent || !IsSuccess(request->GetStatus())) {
        request.reset();
        CloseRequest();
        return false;
    }
    UString mediaId, destination;
    ReadMediaSlot(request->ReadAll(), mediaId, destination);
    request.reset();
    CloseRequest();
    // Only an https address is used; the storage host gets no Authorization.
    std::string scheme, storageHost, storagePath;
    if (!CurlExchange::SplitUrl(destination.c_str(), scheme, storageHost, storagePath) || scheme != "https")
        return false;
    Pause(4000);

    BeginProgress(int(fileSize >> 15), wxString(), wxString());
    StepProgress(0, _("Start uploading."));

    NewRequest(UString(storageHost.c_str()));
    request
        = std::make_unique<HttpRequest>(*m_connection, "PUT", wxString::FromUTF8(storagePath.c_str()), false);
    request->SetHeader("User-Agent", "Quillstone");
    request->SetHeader("Content-Type", "audio/mpeg");
    request->SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)fileSize));
    bool written = request->SendStreamed(fileSize);
    StreamEnd end = StreamEnd::Failed;
    if (written) {
        size_t lastPiece = 0;
        end = StreamFile(
            *request, file, fileSize, wxString::Format(_("Uploading: %s ..."), fileName), lastPiece);
    }
    file.Close();
    if (end == StreamEnd::Cancelled) {
        request->Cancel();
        AbortUpload(std::move(request));
        // A cancelled upload made no episode.
        return false;
    }
    if (end != StreamEnd::Sent)
        // The body can never be completed: end the exchange instead of waiting for the rest.
        request->Cancel();
    request->Wait();
    const int stored = request->GetStatus();
    if (end != StreamEnd::Sent || !IsSuccess(stored)) {
        const wxString message = _("Failed to upload track.") + " " + GetHttpErrorText(stored);
        return ReturnError(std::move(request), UString(message), false, false), false;
    }
    request.reset();
    CloseRequest();
    Pause(4000);
    StepProgress(0, _("Creating podcast."));

    request = ApiRequest("POST", UString("podcasts/") + UrlEncode(podcast) + "/episodes");
    const bool sent = SendJson(*request, MakeEpisodeJson(title, mediaId, metadata));
    const int status = request->GetStatus();
    const UString reply = sent && status > 0 ? request->ReadAll() : UString();
    if (sent && IsSuccess(status)) {
        const UString episodeId = ReadData(reply, "id");
        request.reset();
        CloseRequest();
        UploadArtwork(episodeId, cover);
        FinishProgress(false);
        return true;
    }
    const UString detail = ReadDetail(reply);
    if (!detail.IsEmpty())
        return ReturnError(std::move(request), detail, true, false), false;
    const wxString message = _("Failed to upload track.") + " " + GetHttpErrorText(status);
    return ReturnError(std::move(request), UString(message), false, false), false;
}

bool PodcastCo::UploadArtwork(const UString& episodeId, const wxImage* cover)
{
    if (!cover)
        return false;
    const std::string jpeg = MakeJpeg(cover, -1400);
    if (jpeg.empty())
        return false;
    std::unique_ptr<HttpRequest> request
        = MakeRequest("PUT", UString("/episodes/") + UrlEncode(episodeId) + "/artwork");
    request->SetHeader("Authorization", wxString("Bearer ") + Token(AccessToken).ToWxString());
    request->SetHeader("Content-Type", "image/jpeg");
    request->SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)jpeg.size()));
    bool written = request->SendStreamed(jpeg.size());
    for (size_t at = 0; written && at < jpeg.size(); at += 32768) {
        const size_t count = std::min<size_t>(32768, jpeg.size() - at);
        written = request->Write(jpeg.data() + at, count) == count;
    }
    if (written)
        request->Wait();
    else
        request->Cancel();
    m_lastStatus = request->GetStatus();
    const bool done = written && m_lastStatus == 204;
    if (!done && written)
        m_errorMessage = _("Failed to upload track.") + " " + GetHttpErrorText(m_lastStatus);
    request.reset();
    CloseRequest();
    return done;
}
