#include "Hosts/Spreaker.h"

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

#include <memory>

namespace {

UString GetText(const N::Element* element, const char* name)
{
    return N::Property::ToString(N::Element::GetValue(element, UString(name)));
}

} // namespace

Spreaker::Spreaker(N::Element* target)
    : HostClient(target, "Spreaker", "Spreaker error message: ", { "AT", "RT", "UID" })
{
}

UString Spreaker::GetAuthorizationAddress()
{
    Spreaker settings(nullptr);
    return UString("https://") + settings.GetHostSetting("Website") + "/oauth2/authorize?client_id="
        + UrlEncode(settings.GetHostSetting("AppId")) + "&redirect_uri=" + UrlEncode(settings.GetHostSetting("RedirectPage"))
        + "&response_type=code&scope=basic&state=state";
}

void Spreaker::ReadGrant(const UString& reply, UString& accessToken, UString& refreshToken)
{
    N::Ref<N::Property> root(ParseReply(reply));
    accessToken = GetMember(root.get(), { "access_token" });
    refreshToken = GetMember(root.get(), { "refresh_token" });
}

UString Spreaker::ReadUserId(const UString& reply)
{
    N::Ref<N::Property> root(ParseReply(reply));
    return GetMember(root.get(), { "response", "user", "user_id" });
}

N::Property* Spreaker::ReadShows(const UString& reply)
{
    N::Ref<N::Property> root(ParseReply(reply));
    const N::Element* response
        = dynamic_cast<const N::Element*>(N::Element::GetValue(dynamic_cast<const N::Element*>(root.get()), UString("response")));
    N::Property* items = N::Element::GetValue(response, UString("items"));
    if (!dynamic_cast<N::Collection*>(items))
        return nullptr;
    items->AddRef();
    return items;
}

int Spreaker::FinishGrant(const UString& reply)
{
    if (IsSuccess(m_lastStatus)) {
        UString accessToken, refreshToken;
        ReadGrant(reply, accessToken, refreshToken);
        WriteToken(AccessToken, accessToken);
        WriteToken(RefreshTokenKey, refreshToken);
        CloseRequest();
        return GetMe();
    }
    ClearTokens({ AccessToken, RefreshTokenKey, UserId });
    CloseRequest();
    return m_lastStatus;
}

int Spreaker::RequestToken(const UString& code)
{
    if (code.IsEmpty())
        return 0;
    UString form;
    AppendFormValue(form, "client_id", GetHostSetting("ClientId"));
    AppendFormValue(form, "client_secret", GetHostSetting("ClientSecret"));
    AppendFormValue(form, "grant_type", UString("authorization_code"));
    AppendFormValue(form, "code", code);
    AppendFormValue(form, "redirect_uri", GetHostSetting("RedirectPage"));
    UString reply;
    PostForm(UString("oauth2/token"), form, &reply);
    return FinishGrant(reply);
}

int Spreaker::RefreshToken()
{
    if (Token(RefreshTokenKey).IsEmpty())
        return 0;
    UString form;
    AppendFormValue(form, "client_id", GetHostSetting("ClientId"));
    AppendFormValue(form, "client_secret", GetHostSetting("ClientSecret"));
    AppendFormValue(form, "grant_type", UString("refresh_token"));
    AppendFormValue(form, "refresh_token", Token(RefreshTokenKey));
    UString reply;
    PostForm(UString("oauth2/token"), form, &reply);
    return FinishGrant(reply);
}

int Spreaker::GetMe()
{
    std::unique_ptr<HttpRequest> request = MakeRequest("GET", UString("v2/me"));
    request->SetHeader("Authorization", wxString("Bearer ") + Token(AccessToken).ToWxString());
    const bool sent = request->Send();
    m_lastStatus = request->GetStatus();
    if (IsSuccess(m_lastStatus)) {
        const UString id = ReadUserId(sent ? request->ReadAll() : UString());
        if (!id.IsEmpty())
            WriteToken(UserId, id);
    } else {
        ClearTokens({ AccessToken, UserId });
    }
    request.reset();
    CloseRequest();
    return m_lastStatus;
}

int Spreaker::Authorize(const UString& address)
{
    m_lastStatus = 0;
    m_errorMessage.clear();
    ReadTokens();
    if (!address.IsEmpty()) {
        const UString code = GetQueryValue(address, "code");
        return code.IsEmpty() ? m_lastStatus : RequestToken(code);
    }
    const int status = GetMe();
    return IsSuccess(status) ? status : RefreshToken();
}

N::Property* Spreaker::GetShows()
{
    m_lastStatus = 0;
    if (Token(AccessToken).IsEmpty() || Token(UserId).IsEmpty())
        return m_result;
    std::unique_ptr<HttpRequest> request = MakeRequest("GET", UString("v2/users/") + UrlEncode(Token(UserId)) + "/shows");
    request->SetHeader("Accept", "application/json");
    request->SetHeader("Authorization", wxString("Bearer ") + Token(AccessToken).ToWxString());
    const bool sent = request->Send();
    m_lastStatus = request->GetStatus();
    const UString reply = sent ? request->ReadAll() : UString();
    request.reset();
    CloseRequest();
    if (m_lastStatus == 200) {
        N::Ref<N::Property> shows(ReadShows(reply));
        if (shows)
            SetResult(shows.get());
    }
    return m_result;
}

UString Spreaker::MakeTagText(const UString& keywords)
{
    UString tags;
    const wxArrayString parts = wxSplit(keywords.ToWxString(), ',', 0);
    for (const wxString& part : parts) {
        if (part.empty())
            break;
        const UString piece = UString(part).Trimmed(3);
        if (!piece.IsEmpty())
            tags += piece + ",";
    }
    return tags;
}

UString Spreaker::MakeChapterText(const std::vector<HostChapter>& chapters)
{
    UString text("[");
    for (size_t i = 0; i < chapters.size(); ++i) {
        if (i)
            text += ", ";
        text += UString::Format("{\"starts_at\":\"%u\",\"title\":\"", chapters[i].timeMs);
        text += EscapeJsonString(chapters[i].name);
        text += "\"}";
    }
    text += "]";
    return text;
}

bool Spreaker::UploadTrack(const wxString& path, const UString& title, N::Element* target, const N::Element* metadata,
    const std::vector<HostChapter>& chapters)
{
    m_errorMessage.clear();
    m_lastStatus = 0;
    wxFFile file;
    {
        wxLogNull quiet; // a missing file fails with an empty message
        if (!file.Open(path, "rb"))
            return ReturnError(nullptr, UString(), false), false;
    }
    const wxFileOffset length = file.Length();
    if (length < 100)
        return ReturnError(nullptr, UString(), false), false;
    const uint64_t fileSize = uint64_t(length);

    const wxFileName name(path);
    const wxString fileName = name.GetFullName();
    UString episodeTitle = title;
    if (episodeTitle.IsEmpty())
        episodeTitle = UString(fileName.Find('.', true) == wxNOT_FOUND ? fileName : fileName.BeforeLast('.'));

    if (!IsSuccess(Authorize(UString()))) {
        // The status of the request that failed (a refresh that had no token to send gives 0).
        const wxString message = _("Failed to upload track.") + " " + GetHttpErrorText(m_lastStatus);
        return ReturnError(nullptr, UString(message), false), false;
    }
    const UString show = GetText(target, "Show");

    Multipart form = MakeMultipart("media_file", fileName, "Content-Type: application/octet-stream");
    const UString boundary(kBoundary);
    AppendFormDataPart(form.fields, boundary, UString("title"), episodeTitle);
    AppendFormDataPart(form.fields, boundary, UString("description"), GetText(metadata, "Description"));
    AppendFormDataPart(form.fields, boundary, UString("hidden"), UString(GetText(target, "Sharing") == "Private" ? "true" : "false"));
    AppendFormDataPart(form.fields, boundary, UString("tags"), MakeTagText(GetText(metadata, "Keywords")));
    if (GetText(metadata, "Explicit") == "Yes")
        AppendFormDataPart(form.fields, boundary, UString("explicit"), UString("true"));
    AppendFormDataPart(form.fields, boundary, UString("chapters"), MakeChapterText(chapters));

    BeginProgress(int(fileSize >> 15), "Spreaker", wxString());
    StepProgress(0, _("Start uploading."));

    const uint64_t total = form.GetLength(fileSize);
    std::unique_ptr<HttpRequest> request = MakeRequest("POST", UString("v2/shows/") + UrlEncode(show) + "/episodes");
    request->SetHeader("Authorization", wxString("Bearer ") + Token(AccessToken).ToWxString());
    request->SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)total));
    request->SetHeader("Content-Type", wxString::Format("multipart/form-data; boundary=%s", kBoundary));
    bool ok = request->SendStreamed(total) && WriteAll(*request, form.fields) && WriteAll(*request, form.fileHeader);

    if (ok) {
        StepProgress(0, wxString::Format(_("Uploading %s ..."), fileName));
        ok = StreamFile(*request, file, fileSize, wxString::Format(_("Uploading %s ..."), fileName));
    }
    file.Close();
    if (ok)
        ok = WriteAll(*request, form.closing);
    else
        // The body can never be completed: end the exchange instead of waiting for the rest.
        request->Cancel();

    request->Wait();
    m_lastStatus = request->GetStatus();
    if (IsSuccess(m_lastStatus)) {
        if (ok)
            FinishProgress(false);
        else
            EndProgress(false);
        request.reset();
        CloseRequest();
        return ok;
    }
    const UString reply = request->IsCancelled() ? UString() : request->ReadAll();
    ReturnError(std::move(request), reply, true);
    return false;
}
