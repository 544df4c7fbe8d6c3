/*
 * Signs in to Podbean with OAuth tokens and publishes an episode in three exchanges. The API first
 * grants a presigned storage address and a file key, the audio then goes to that storage host as a
 * plain PUT, and a last form post creates the episode from the key. Authorize, DebugToken and
 * RefreshToken keep the access token usable before and after the transfer, which can take long.
 * The exchanges share the client's connection, so a request is released and closed before the next
 * begins.
 */
#include "Hosts/Podbean.h"

#include "Foundation/Network/CurlExchange.h"
#include "Foundation/Network/HttpRequest.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/Property.h"
#include "ObjectModel/Xml/XmlElementParser.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <memory>

namespace {

UString GetText(const N::Element* element, const char* name)
{
    return N::Property::ToString(N::Element::GetValue(element, UString(name)));
}

UString TagOf(const N::Element* element)
{
    return N::Property::ToString(N::Element::GetValue(element, N::Names::Tag()));
}

// The first element named "Message", the root first, then depth-first.
const N::Element* FindMessage(const N::Element* element, size_t depth)
{
    // The depth limit bounds the recursion on a deeply nested reply; the root counts as depth 0.
    if (!element || depth > XmlElementParser::MaxDepth)
        return nullptr;
    if (TagOf(element) == "Message")
        return element;
    const N::Collection* items = dynamic_cast<const N::Collection*>(N::Element::GetChildren(element));
    for (size_t i = 0; items && i < items->GetCount(); ++i)
        if (const N::Element* found = FindMessage(dynamic_cast<const N::Element*>(items->Item(i)), depth + 1))
            return found;
    return nullptr;
}

} // namespace

Podbean::Podbean(N::Element* target)
    : HostClient(target, "Podbean", "Podbean error message: ", { "AT", "RT" })
{
}

UString Podbean::GetAuthorizationAddress()
{
    Podbean settings(nullptr);
    // The pluses in the scope are already encoded spaces, so that part doesn't go through
    // UrlEncode.
    return UString("https://") + settings.GetHostSetting("Endpoint")
        + "/v1/dialog/oauth?redirect_uri=" + UrlEncode(settings.GetHostSetting("RedirectPage"))
        + "&scope=podcast_read+podcast_update+episode_publish+episode_read&response_type=code&client_id="
        + UrlEncode(settings.GetHostSetting("AppId"));
}

UString Podbean::ReadMember(const UString& reply, const char* name)
{
    N::Ref<N::Property> root(ParseReply(reply));
    return GetMember(root.get(), { name });
}

UString Podbean::ReadXmlMessage(const UString& reply)
{
    XmlElementParser parser(true, true);
    if (reply.IsEmpty() || !parser.ParseBuffer("Response", reply.Length(), reply.c_str())
        || !parser.GetRoot())
        return UString();
    const N::Element* message = FindMessage(parser.GetRoot(), 0);
    return message ? TextElement::GetText(message) : UString();
}

// Joins id and secret with a colon and encodes them in Base64: "id" and "secret" would give "Basic
// aWQ6c2VjcmV0".
wxString Podbean::GetBasicCredentials() const
{
    return wxString("Basic ")
        + Base64Encode(GetHostSetting("ClientId") + ":" + GetHostSetting("ClientSecret")).ToWxString();
}

// Leaves CloseRequest to the caller, and gives an empty reply when the exchange failed, so that
// the readers then find no token.
int Podbean::PostToken(const UString& form, UString& reply)
{
    std::unique_ptr<HttpRequest> request = MakeRequest("POST", UString("v1/oauth/token"), nullptr);
    request->SetHeader("Authorization", GetBasicCredentials());
    request->SetHeader("User-Agent", "Quillstone");
    request->SetHeader("Content-Type", "application/x-www-form-urlencoded");
    request->SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)form.Length()));
    const bool sent = request->Send(wxString(), form.c_str(), form.Length());
    const int status = request->GetStatus();
    reply = sent && status > 0 ? request->ReadAll() : UString();
    return status;
}

int Podbean::RequestToken(const UString& code)
{
    UString form;
    AppendFormValue(form, "grant_type", UString("authorization_code"));
    AppendFormValue(form, "code", code);
    // The authorization-code grant requires the same redirect address as the one in
    // GetAuthorizationAddress.
    AppendFormValue(form, "redirect_uri", GetHostSetting("RedirectPage"));
    UString reply;
    const int status = PostToken(form, reply);
    if (IsSuccess(status)) {
        WriteToken(AccessToken, ReadMember(reply, "access_token"));
        WriteToken(RefreshTokenKey, ReadMember(reply, "refresh_token"));
    } else {
        ClearTokens({ AccessToken });
        Token(RefreshTokenKey).Clear();
    }
    CloseRequest();
    return status;
}

// Stores just the new access token and keeps the refresh token in use. Any status but success
// clears both, after which a new browser sign-in is needed.
int Podbean::RefreshToken()
{
    UString form;
    AppendFormValue(form, "grant_type", UString("refresh_token"));
    AppendFormValue(form, "refresh_token", Token(RefreshTokenKey));
    UString reply;
    const int status = PostToken(form, reply);
    if (IsSuccess(status))
        WriteToken(AccessToken, ReadMember(reply, "access_token"));
    else
        ClearTokens({ AccessToken, RefreshTokenKey });
    CloseRequest();
    return status;
}

// Checks the access token with the host. With retries left, a failed check is followed by a
// refresh, and a successful refresh counts as a pass without a second check. DebugToken(3) makes
// at most four checks and three refreshes; DebugToken(0) makes one check and no refresh.
bool Podbean::DebugToken(int retries)
{
    std::unique_ptr<HttpRequest> request = MakeRequest(
        "GET", UString("v1/oauth/debugToken?access_token=") + UrlEncode(Token(AccessToken)), nullptr);
    request->SetHeader("Authorization", GetBasicCredentials());
    request->SetHeader("User-Agent", "Quillstone");
    const bool sent = request->Send();
    const int status = request->GetStatus();
    request.reset();
    CloseRequest();
    if (sent && IsSuccess(status))
        return true;
    if (retries <= 0)
        return false;
    if (IsSuccess(RefreshToken())) {
        Pause(2000);
        return true;
    }
    return DebugToken(retries - 1);
}

// Tries the code from the address, then the access token at hand, then a refresh. A successful
// code exchange returns at once without a check, while a refused one falls through to the other
// two.
int Podbean::Authorize(const UString& address)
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
    // Zero retries keep the refresh out of DebugToken, so that its status can be returned below.
    if (DebugToken(0))
        return 200;
    const int status = RefreshToken();
    if (!IsSuccess(status))
        return status;
    if (DebugToken(0))
        return 200;
    // A fresh token that still fails: no sign-in.
    ClearTokens({ AccessToken });
    return 401;
}

// Takes over the request and leaves the error message empty, so a cancelled upload isn't reported
// as a failure.
void Podbean::CancelUpload(std::unique_ptr<HttpRequest> request)
{
    request.reset();
    CloseRequest();
    m_errorMessage.clear();
    EndProgress(false);
}

// The episode's title comes from the metadata or the file name, not from the title parameter.
// Failures go through ReturnError, and the comma after it discards its result and returns false.
bool Podbean::UploadTrack(const wxString& path, const UString& title, N::Element* target,
    const N::Element* metadata, const wxImage* cover)
{
    (void)title;
    (void)cover;
    m_errorMessage.clear();
    wxFFile file;
    uint64_t fileSize = 0;
    if (!OpenUpload(path, file, fileSize))
        return ReturnError(nullptr, UString(), false, false), false;
    BeginProgress(int(fileSize >> 15), wxString(), wxString());
    StepProgress(0, _("Start uploading."));
    const wxString fileName = wxFileName(path).GetFullName();
    UString episodeTitle = GetText(metadata, "Title");
    // BeforeLast gives an empty string when there is no dot, hence the test: "my.show.mp3" becomes
    // "my.show" and "episode" stays whole.
    if (episodeTitle.IsEmpty())
        episodeTitle = UString(fileName.Find('.', true) == wxNOT_FOUND ? fileName : fileName.BeforeLast('.'));
    const wxString failed = _("Failed to upload track.");

    // The empty address means no browser code, so the stored tokens are checked and refreshed if
    // need be.
    int status = Authorize(UString());
    if (!IsSuccess(status))
        return ReturnError(nullptr, UString(failed + " " + GetHttpErrorText(status)), false, false), false;

    // The presigned storage address.
    std::unique_ptr<HttpRequest> request = MakeRequest("GET",
        UString("v1/files/uploadAuthorize?access_token=") + UrlEncode(Token(AccessToken))
            + "&filename=" + UrlEncode(UString(fileName))
            + UString::Format("&filesize=%llu", (unsigned long long)fileSize) + "&content_type=audio/mpeg");
    request->SetHeader("Content-Type", "application/x-www-form-urlencoded");
    bool sent = request->Send();
    status = request->GetStatus();
    UString reply = sent && status > 0 ? request->ReadAll() : UString();
    std::string scheme, storageHost, storagePath;
    // The tests run in order, so the address is split only after a successful status. The https
    // condition keeps the audio off an unencrypted connection.
    const bool usable = sent && IsSuccess(status)
        && CurlExchange::SplitUrl(
            ReadMember(reply, "presigned_url").c_str(), scheme, storageHost, storagePath)
        && scheme == "https";
    if (!usable) {
        const UString description = ReadMember(reply, "error_description");
        if (!description.IsEmpty())
            return ReturnError(std::move(request), description, true, false), false;
        return ReturnError(
                   std::move(request), UString(failed + " " + GetHttpErrorText(status)), false, false),
               false;
    }
    // Links the stored audio to the episode: it is sent as media_key in the last request.
    const UString fileKey = ReadMember(reply, "file_key");
    request.reset();
    CloseRequest();

    // The bare file at the storage host, which gets no credentials.
    NewRequest(UString(storageHost.c_str()));
    request
        = std::make_unique<HttpRequest>(*m_connection, "PUT", wxString::FromUTF8(storagePath.c_str()), false);
    request->SetHeader("User-Agent", "Quillstone");
    request->SetHeader("Content-Type", "audio/mpeg");
    request->SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)fileSize));
    // Starting from Failed sends a refused SendStreamed down the same path as a broken transfer.
    StreamEnd end = StreamEnd::Failed;
    if (request->SendStreamed(fileSize)) {
        size_t lastPiece = 0;
        end = StreamFile(
            *request, file, fileSize, wxString::Format(_("Uploading: %s ..."), fileName), lastPiece);
    }
    file.Close();
    if (end == StreamEnd::Cancelled) {
        request->Cancel();
        CancelUpload(std::move(request));
        return false;
    }
    if (end != StreamEnd::Sent)
        // The body can never be completed: end the exchange instead of waiting for the rest.
        request->Cancel();
    request->Wait();
    status = request->GetStatus();
    // Both conditions are needed: a success status doesn't count when part of the file wasn't
    // sent.
    if (end != StreamEnd::Sent || !IsSuccess(status)) {
        wxString detail = GetHttpErrorText(status);
        // The storage host can explain a refusal in XML, unlike the JSON of the API. The reply of
        // an exchange that was cancelled above is not read.
        if (!request->IsCancelled() && request->GetContentType() == "application/xml") {
            const UString message = ReadXmlMessage(request->ReadAll());
            if (!message.IsEmpty())
                detail += " " + message.ToWxString();
        }
        return ReturnError(std::move(request), UString(failed + " " + detail), false, false), false;
    }
    request.reset();
    CloseRequest();
    Pause(4000);
    // The token may have run out during a long transfer. This has to come before the form is
    // built, which then picks up a refreshed token.
    if (!DebugToken(3))
        return ReturnError(nullptr, UString("Access token invalidated. Cannot refresh it."), false, false),
               false;
    StepProgress(0, _("Creating podcast."));

    UString form;
    AppendFormValue(form, "access_token", Token(AccessToken));
    AppendFormValue(form, "title", episodeTitle);
    AppendFormValue(form, "content", GetText(metadata, "Description"));
    // Any value other than exactly "Yes", an empty one included, asks for the episode to be
    // published.
    AppendFormValue(form, "status", UString(GetText(target, "Draft") == "Yes" ? "draft" : "publish"));
    AppendFormValue(form, "type", UString("public"));
    AppendFormValue(form, "media_key", fileKey);
    request = MakeRequest("POST", UString("v1/episodes"));
    request->SetHeader("Content-Type", "application/x-www-form-urlencoded");
    request->SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)form.Length()));
    sent = request->Send(wxString(), form.c_str(), form.Length());
    status = request->GetStatus();
    if (sent && IsSuccess(status)) {
        request.reset();
        CloseRequest();
        FinishProgress(false);
        return true;
    }
    reply = sent && status > 0 ? request->ReadAll() : UString();
    // The host's own description comes first, then the text for the daily limit, then the general
    // status text.
    const UString description = ReadMember(reply, "error_description");
    if (!description.IsEmpty())
        return ReturnError(std::move(request), description, true, false), false;
    if (ReadMember(reply, "error") == "error_limit_reached")
        return ReturnError(
                   std::move(request), UString(failed + " Exceeds Max 3 posts per day limit."), false, false),
               false;
    return ReturnError(std::move(request), UString(failed + " " + GetHttpErrorText(status)), false, false),
           false;
}
