#include "Hosts/SoundCloud.h"

#include "Foundation/Network/HttpRequest.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Text/TextUtils.h"
#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/Property.h"
#include "ObjectModel/Xml/XmlElementParser.h"

#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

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

wxString OAuth(const UString& token) { return wxString("OAuth ") + token.ToWxString(); }

} // namespace

SoundCloud::SoundCloud(N::Element* target)
    : HostClient(target, "SoundCloud", nullptr, { "SCAT", "SCRT" })
{
}

UString SoundCloud::GetAuthorizationAddress()
{
    SoundCloud settings(nullptr);
    return UString("https://") + settings.GetHostSetting("Endpoint")
        + "/connect?client_id=" + UrlEncode(settings.GetHostSetting("AppId"))
        + "&redirect_uri=" + UrlEncode(settings.GetHostSetting("RedirectPage")) + "&response_type=code";
}

void SoundCloud::ReadGrant(const UString& reply, UString& accessToken, UString& refreshToken)
{
    N::Ref<N::Property> root(ParseReply(reply));
    accessToken = GetMember(root.get(), { "access_token" });
    refreshToken = GetMember(root.get(), { "refresh_token" });
}

void SoundCloud::ReadAccount(const N::Property* account, UString& link, UString& name)
{
    link = GetMember(account, { "permalink_url" });
    if (link.IsEmpty())
        link = GetMember(account, { "uri" });
    name = GetMember(account, { "username" });
}

int SoundCloud::FinishGrant(const UString& reply)
{
    if (IsSuccess(m_lastStatus)) {
        UString accessToken, refreshToken;
        ReadGrant(reply, accessToken, refreshToken);
        WriteToken(AccessToken, accessToken);
        WriteToken(RefreshTokenKey, refreshToken);
        CloseRequest();
        return GetMe();
    }
    ClearTokens({ AccessToken, RefreshTokenKey });
    CloseRequest();
    return m_lastStatus;
}

int SoundCloud::RequestToken(const UString& code)
{
    UString form;
    AppendFormValue(form, "grant_type", UString("authorization_code"));
    AppendFormValue(form, "client_id", GetHostSetting("ClientId"));
    AppendFormValue(form, "client_secret", GetHostSetting("ClientSecret"));
    AppendFormValue(form, "redirect_uri", GetHostSetting("RedirectPage"));
    AppendFormValue(form, "code", code);
    UString reply;
    PostForm(UString("oauth2/token"), form, &reply);
    return FinishGrant(reply);
}

int SoundCloud::RefreshToken()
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

int SoundCloud::GetMe()
{
    std::unique_ptr<HttpRequest> request = MakeRequest("GET", UString("me"));
    request->SetHeader("Authorization", OAuth(Token(AccessToken)));
    request->SetHeader("Accept", "application/json; charset=utf-8");
    request->Send();
    m_lastStatus = request->GetStatus();
    if (!IsSuccess(m_lastStatus))
        ClearTokens({ AccessToken });
    request.reset();
    CloseRequest();
    return m_lastStatus;
}

int SoundCloud::Authorize(const UString& address)
{
    m_lastStatus = 0;
    m_errorMessage.clear();
    if (!address.IsEmpty()) {
        const UString code = GetQueryValue(address, "code");
        return code.IsEmpty() ? 0 : RequestToken(code);
    }
    const int status = GetMe();
    return IsSuccess(status) ? status : RefreshToken();
}

N::Property* SoundCloud::CheckAccount()
{
    SetResult(nullptr);
    m_lastStatus = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int status = 401;
        UString reply;
        if (!Token(AccessToken).IsEmpty()) {
            std::unique_ptr<HttpRequest> request = MakeRequest("GET", UString("/me.json"), nullptr);
            request->SetHeader("Authorization", OAuth(Token(AccessToken)));
            if (request->Send()) {
                status = request->GetStatus();
                reply = request->ReadAll();
            }
            status = request->GetStatus();
        }
        m_lastStatus = status;
        if (status == 0)
            continue;
        if (status == 401) {
            if (RefreshToken() != 200)
                break;
            continue;
        }
        if (status == 200) {
            N::Ref<N::Property> account(ParseReply(reply));
            SetResult(account.get());
            break;
        }
        if (status >= 402)
            break;
    }
    CloseRequest();
    return m_result;
}

UString SoundCloud::MakeTagText(const UString& keywords)
{
    UString tags;
    bool first = true;
    for (const wxString& part : wxSplit(keywords.ToWxString(), ',', 0)) {
        if (part.empty())
            continue;
        if (!first)
            tags += " ";
        first = false;
        const UString piece = UString(part).Trimmed(3);
        if (piece.Length() > 1 && strchr(piece.c_str() + 1, ' '))
            tags += QuoteString(piece);
        else
            tags += piece;
    }
    return tags;
}

void SoundCloud::ReadUploadReply(const UString& reply, UString& link)
{
    const char* bytes = reply.c_str();
    if (reply.Length() >= 21 && bytes[1] == '?') {
        XmlElementParser parser(true, true);
        if (!parser.ParseBuffer("Response", reply.Length(), bytes) || !parser.GetRoot())
            return;
        const N::Element* root = parser.GetRoot();
        const UString tag = TagOf(root);
        if (tag == "errors") {
            bool first = false;
            for (const N::Element* child : HostClient::ChildElements(root)) {
                first = first || TagOf(child) == "error";
                const UString text = first ? TextElement::GetText(child) : UString();
                if (!text.IsEmpty())
                    wxLogWarning("%s", text.ToWxString());
            }
        } else if (tag == "track") {
            for (const N::Element* child : HostClient::ChildElements(root))
                if (TagOf(child) == "permalink-url") {
                    link = TextElement::GetText(child);
                    break;
                }
        }
        return;
    }
    if (reply.Length() == 0 || bytes[0] != '{')
        return;
    N::Ref<N::Property> root(ParseReply(reply));
    const auto* element = dynamic_cast<const N::Element*>(root.get());
    const N::Property* errorsValue = N::Element::GetValue(element, UString("errors"));
    const auto* errors = dynamic_cast<const N::Collection*>(errorsValue);
    const bool noErrors
        = !errorsValue || (errors ? errors->GetCount() == 0 : N::Property::ToString(errorsValue).IsEmpty());
    if (noErrors) {
        link = GetMember(element, { "permalink_url" });
        return;
    }
    if (errors) {
        const UString message = GetMember(errors->Item(0), { "error_message" });
        if (!message.IsEmpty())
            wxLogWarning("%s", message.ToWxString());
    }
}

bool SoundCloud::UploadTrack(const wxString& path, const UString& title, N::Element* target,
    const N::Element* metadata, const wxImage* cover)
{
    m_errorMessage.clear();
    wxFFile file;
    uint64_t fileSize = 0;
    if (!OpenUpload(path, file, fileSize))
        return false;
    const wxString fileName = wxFileName(path).GetFullName();

    Multipart form = MakeMultipart("track[asset_data]", fileName, "Content-Type: application/octet-stream");
    const UString boundary(kBoundary);
    const auto field = [&](const char* name, const UString& value) {
        AppendFormDataPart(form.fields, boundary, UString(name), value);
    };
    field("track[title]", ChooseTitle(metadata, title));
    if (metadata) {
        field("track[description]", GetText(metadata, "Description"));
        field("track[genre]", GetText(metadata, "Genre"));
        field("track[release]", GetText(metadata, "RefrerenceID"));
        field("track[isrc]", FormatISRC(GetText(metadata, "Identifier")));
        field("track[track_type]", GetText(metadata, "TrackType"));
        field("track[tag_list]", MakeTagText(GetText(metadata, "Keywords")));
        const UString date = GetText(metadata, "Date").Trimmed(3);
        if (!date.IsEmpty()) {
            const wxDateTime when = ParseDate(date);
            if (when.IsValid()) {
                const wxDateTime::Tm parts = when.GetTm(wxDateTime::Local);
                if (parts.year >= 0)
                    field("track[release_year]", UString::Format("%d", parts.year));
                if (date.Length() >= 5) {
                    field("track[release_month]", UString::Format("%d", int(parts.mon) + 1));
                    field("track[release_day]", UString::Format("%d", int(parts.mday)));
                }
            }
        }
    }
    field("track[sharing]", UString(GetText(target, "Sharing") == "Public" ? "public" : "private"));
    field("track[downloadable]", UString(GetText(target, "Downloadable") == "Yes" ? "true" : "false"));
    field("track[license]", GetText(target, "License"));

    // The artwork part follows the audio bytes.
    const std::string jpeg = MakeJpeg(cover, 300);
    UString artworkHeader;
    if (!jpeg.empty())
        artworkHeader = UString("\r\n--") + kBoundary
            + "\r\nContent-Disposition: form-data; name=\"track[artwork_data]\"; filename=\"track.jpg\"\r\n"
              "Content-Type: application/octet-stream\r\n\r\n";
    const uint64_t total = form.GetLength(fileSize) + artworkHeader.Length() + jpeg.size();

    BeginProgress(int(total >> 15) + 2, "SoundCloud", wxString());
    StepProgress(0, _("Start uploading."));

    std::unique_ptr<HttpRequest> request = MakeRequest(
        "POST", UString("/tracks?consumer_key=") + UrlEncode(GetHostSetting("ClientId")), nullptr);
    request->SetHeader("Authorization", OAuth(Token(AccessToken)));
    request->SetHeader("User-Agent", "Quillstone");
    request->SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)total));
    request->SetHeader("Content-Type", wxString::Format("multipart/form-data; boundary=%s", kBoundary));
    bool failed = !request->SendStreamed(total) || !WriteAll(*request, form.fields)
        || !WriteAll(*request, form.fileHeader);
    bool cancelled = false;
    if (failed) {
        m_lastStatus = request->GetStatus();
    } else {
        const wxString message = wxString::Format(_("Uploading %s ..."), fileName);
        StepProgress(1, message);
        size_t lastPiece = 0;
        const StreamEnd end = StreamFile(*request, file, fileSize, message, lastPiece);
        cancelled = end == StreamEnd::Cancelled;
        if (end == StreamEnd::Failed) {
            failed = true;
            m_lastStatus = request->GetStatus();
        }
    }
    file.Close();
    if (!failed && !cancelled) {
        if (!jpeg.empty()) {
            if (!WriteAll(*request, artworkHeader)
                || request->Write(jpeg.data(), jpeg.size()) != jpeg.size()) {
                failed = true;
                m_lastStatus = request->GetStatus();
            }
            StepProgress(int(jpeg.size() / 8192), wxString());
        }
        if (!failed && !WriteAll(*request, form.closing)) {
            failed = true;
            m_lastStatus = request->GetStatus();
        }
    }
    StepProgress(0, wxString());

    if (!failed && !cancelled) {
        request->Wait();
        m_lastStatus = request->GetStatus();
        UString link;
        ReadUploadReply(request->ReadAll(), link);
        if (!link.IsEmpty())
            m_resultLink = link.ToWxString();
    } else {
        // The body can never be completed: end the exchange instead of waiting for the rest.
        request->Cancel();
    }
    request.reset();
    CloseRequest();
    if (cancelled) {
        EndProgress(false);
        return false;
    }
    if (IsSuccess(m_lastStatus)) {
        if (failed) {
            EndProgress(false);
            return false;
        }
        FinishProgress(false);
        return true;
    }
    m_errorMessage = _("Failed to upload track.") + " " + GetHttpErrorText(m_lastStatus);
    m_errorMessage.Replace(_("Unprocessable Entity"), _("Out of minutes...") + "?");
    EndProgress(false);
    return false;
}
