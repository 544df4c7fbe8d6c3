#include "Hosts/Iono.h"

#include "Foundation/Network/HttpRequest.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Text/TextUtils.h"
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

Iono::Iono(N::Element* target)
    : HostClient(target, "Iono", "Iono error message: ", { "AT", "RT", "UID" })
{
}

UString Iono::GetAuthorizationAddress()
{
    Iono settings(nullptr);
    return UString("https://") + settings.GetHostSetting("Website")
        + "/auth?client_id=" + UrlEncode(settings.GetHostSetting("AppId"))
        + "&redirect_uri=" + UrlEncode(settings.GetHostSetting("RedirectPage"))
        + "&response_type=code&scope=publish&state=state";
}

UString Iono::ReadToken(const UString& reply, const char* name)
{
    N::Ref<N::Property> root(ParseReply(reply));
    return GetMember(root.get(), { name });
}

N::Property* Iono::ReadChannels(const UString& reply) { return ParseReply(reply); }

int Iono::RequestToken(const UString& code)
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
    PostForm(UString("v1/token"), form, &reply);
    if (!IsSuccess(m_lastStatus)) {
        ClearTokens({ AccessToken, RefreshTokenKey, UserId });
        CloseRequest();
        return m_lastStatus;
    }
    WriteToken(AccessToken, ReadToken(reply, "token"));
    WriteToken(RefreshTokenKey, UString());
    CloseRequest();
    CheckToken();
    return m_lastStatus;
}

int Iono::CheckToken()
{
    std::unique_ptr<HttpRequest> request = MakeRequest("GET", UString("v1/channels"));
    request->SetHeader("Authorization", wxString("Bearer ") + Token(AccessToken).ToWxString());
    request->Send();
    m_lastStatus = request->GetStatus();
    if (!IsSuccess(m_lastStatus)) {
        ClearTokens({ AccessToken });
        Token(UserId).Clear();
    }
    request.reset();
    CloseRequest();
    return m_lastStatus;
}

int Iono::RefreshToken()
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
    if (!IsSuccess(m_lastStatus)) {
        ClearTokens({ AccessToken, RefreshTokenKey, UserId });
        CloseRequest();
        return m_lastStatus;
    }
    WriteToken(AccessToken, ReadToken(reply, "access_token"));
    WriteToken(RefreshTokenKey, ReadToken(reply, "refresh_token"));
    CloseRequest();
    CheckToken();
    return m_lastStatus;
}

int Iono::Authorize(const UString& address)
{
    m_lastStatus = 0;
    m_errorMessage.clear();
    ReadTokens();
    if (!address.IsEmpty()) {
        const UString code = GetQueryValue(address, "code");
        return code.IsEmpty() ? m_lastStatus : RequestToken(code);
    }
    const int status = CheckToken();
    return IsSuccess(status) ? status : RefreshToken();
}

N::Property* Iono::GetChannels()
{
    m_lastStatus = 0;
    if (Token(AccessToken).IsEmpty())
        return m_result;
    std::unique_ptr<HttpRequest> request = MakeRequest("GET", UString("v1/channels"), nullptr);
    request->SetHeader("Accept", "application/json");
    request->SetHeader("User-Agent", "Quillstone");
    request->SetHeader("Authorization", wxString("Bearer ") + Token(AccessToken).ToWxString());
    const bool sent = request->Send();
    m_lastStatus = request->GetStatus();
    const UString reply = sent ? request->ReadAll() : UString();
    request.reset();
    CloseRequest();
    if (m_lastStatus == 200) {
        N::Ref<N::Property> channels(ReadChannels(reply));
        if (channels)
            SetResult(channels.get());
    }
    return m_result;
}

bool Iono::UploadTrack(
    const wxString& path, const UString& title, N::Element* target, const N::Element* metadata)
{
    (void)target;
    m_lastStatus = 0;
    m_errorMessage.clear();
    wxFFile file;
    uint64_t fileSize = 0;
    if (!OpenUpload(path, file, fileSize))
        return ReturnError(nullptr, UString(), false), false;
    const wxString fileName = wxFileName(path).GetFullName();
    UString episodeTitle = title;
    if (episodeTitle.IsEmpty())
        episodeTitle = UString(fileName.Find('.', true) == wxNOT_FOUND ? fileName : fileName.BeforeLast('.'));

    if (!IsSuccess(Authorize(UString()))) {
        const wxString message = _("Failed to upload track.") + " " + GetHttpErrorText(m_lastStatus);
        return ReturnError(nullptr, UString(message), false), false;
    }

    Multipart form = MakeMultipart("audio", fileName, "Content-Type: audio/mpeg");
    const UString boundary(kBoundary);
    AppendFormDataPart(form.fields, boundary, UString("title"), episodeTitle);
    AppendFormDataPart(form.fields, boundary, UString("channel_id"), GetText(m_settings, "Channel"));
    AppendFormDataPart(form.fields, boundary, UString("description"), GetText(metadata, "Description"));

    BeginProgress(int(fileSize >> 15), "Iono", wxString());
    StepProgress(0, _("Start uploading."));

    const uint64_t total = form.GetLength(fileSize);
    std::unique_ptr<HttpRequest> request = MakeRequest("POST", UString("v1/episodes"), nullptr);
    request->SetHeader("Authorization", wxString("Bearer ") + Token(AccessToken).ToWxString());
    request->SetHeader("User-Agent", "Quillstone");
    request->SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)total));
    request->SetHeader("Content-Type", wxString::Format("multipart/form-data; boundary=%s", kBoundary));
    bool written = request->SendStreamed(total) && WriteAll(*request, form.fields)
        && WriteAll(*request, form.fileHeader);
    if (written) {
        const wxString message = wxString::Format(_("Uploading %s ..."), fileName);
        StepProgress(0, message);
        written = StreamFile(*request, file, fileSize, message);
    }
    file.Close();
    if (written)
        written = WriteAll(*request, form.closing);
    if (!written)
        // The body can never be completed: end the exchange instead of waiting for the rest.
        request->Cancel();

    request->Wait();
    m_lastStatus = request->GetStatus();
    if (!IsSuccess(m_lastStatus)) {
        const UString reply = request->IsCancelled() ? UString() : request->ReadAll();
        return ReturnError(std::move(request), reply, true), false;
    }
    if (written)
        FinishProgress(false);
    else
        EndProgress(false);
    request.reset();
    CloseRequest();
    return written;
}
