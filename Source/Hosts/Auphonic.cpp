/*
 * Connects to Auphonic by OAuth and uploads an audio file, with metadata, chapters and an optional
 * cover, as a new production. The user is sent to the authorization address; Authorize takes the
 * code from the address that comes back, RequestToken trades it for an access token, and
 * GetProductions tries that token out. UploadTrack sends the same token as a bearer header. The
 * form is streamed, so its length is worked out before the first byte is written.
 */
#include "Hosts/Auphonic.h"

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

Auphonic::Auphonic(N::Element* target)
    : HostClient(target, "Auphonic", "Auphonic error message: ", { "AT" })
{
}

UString Auphonic::GetAuthorizationAddress()
{
    // A temporary client without a target, made only to reach the host settings from a static
    // method.
    Auphonic settings(nullptr);
    return UString("https://") + settings.GetHostSetting("Endpoint")
        + "/oauth2/authorize/?client_id=" + UrlEncode(settings.GetHostSetting("AppId"))
        + "&redirect_uri=" + UrlEncode(settings.GetHostSetting("RedirectPage")) + "&response_type=code";
}

UString Auphonic::ReadToken(const UString& reply)
{
    N::Ref<N::Property> root(ParseReply(reply));
    return GetMember(root.get(), { "access_token" });
}

UString Auphonic::ReadEditPage(const UString& reply)
{
    N::Ref<N::Property> root(ParseReply(reply));
    return GetMember(root.get(), { "data", "edit_page" });
}

UString Auphonic::MakeChapterText(const std::vector<HostChapter>& chapters)
{
    UString text;
    for (const HostChapter& chapter : chapters) {
        const uint32_t t = chapter.timeMs;
        // Hours are not wrapped, the other units are: 3725042 ms gives 1 h, 62 % 60 = 2 min, 3725
        // % 60 = 5 s and 42 ms, so the line starts "01:02:05.042".
        text += UString::Format("%02d:%02d:%02d.%03d", int(t / 3600000), int((t / 60000) % 60),
            int((t / 1000) % 60), int(t % 1000));
        text += " ";
        text += chapter.name;
        text += "\n";
    }
    return text;
}

int Auphonic::RequestToken(const UString& code)
{
    // Without a code nothing is sent, and the stored token and last status stay as they were.
    if (code.IsEmpty())
        return 0;
    const UString boundary(kBoundary);
    UString body;
    AppendFormDataPart(body, boundary, UString("client_id"), GetHostSetting("ClientId"));
    AppendFormDataPart(body, boundary, UString("client_secret"), GetHostSetting("ClientSecret"));
    AppendFormDataPart(body, boundary, UString("redirect_uri"), GetHostSetting("RedirectPage"));
    AppendFormDataPart(body, boundary, UString("grant_type"), UString("authorization_code"));
    AppendFormDataPart(body, boundary, UString("code"), code);
    // The closing boundary carries two extra dashes and must come after the last part. The body is
    // complete here, so its byte length can serve as Content-Length.
    body += UString("--") + kBoundary + "--\r\n";
    std::unique_ptr<HttpRequest> request = MakeRequest("POST", UString("oauth2/token"));
    request->SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)body.Length()));
    request->SetHeader("Content-Type", wxString::Format("multipart/form-data; boundary=%s", kBoundary));
    const bool sent = request->Send(wxString(), body.c_str(), body.Length());
    m_lastStatus = request->GetStatus();
    if (!IsSuccess(m_lastStatus)) {
        ClearTokens({ AccessToken });
        request.reset();
        CloseRequest();
        return m_lastStatus;
    }
    WriteToken(AccessToken, ReadToken(sent ? request->ReadAll() : UString()));
    request.reset();
    CloseRequest();
    // The new token is tried at once, so the caller gets the status of the listing and not that of
    // the token request.
    return GetProductions();
}

int Auphonic::GetProductions()
{
    std::unique_ptr<HttpRequest> request = MakeRequest("GET", UString("/api/simple/productions.json"));
    request->SetHeader("Authorization", wxString("Bearer ") + Token(AccessToken).ToWxString());
    request->Send();
    m_lastStatus = request->GetStatus();
    // The listing itself is not read; only its status matters. Any status that is not a success
    // drops the token, not just a 401.
    if (!IsSuccess(m_lastStatus))
        ClearTokens({ AccessToken });
    request.reset();
    CloseRequest();
    return m_lastStatus;
}

int Auphonic::Authorize(const UString& address)
{
    m_lastStatus = 0;
    m_errorMessage.clear();
    // Tokens are read before the branch, as an empty address means testing the stored one.
    ReadTokens();
    if (address.IsEmpty())
        return GetProductions();
    const UString code = GetQueryValue(address, "code");
    // An address without a code, as when the user declines, sends no request and returns the
    // status reset above.
    return code.IsEmpty() ? m_lastStatus : RequestToken(code);
}

N::Element* Auphonic::ResetResult()
{
    m_lastStatus = 0;
    N::Ref<N::Element> empty(new N::Element(N::GetElementType()));
    SetResult(empty.get());
    // The local Ref ends with this function, so the pointer is good only as long as the client
    // holds the result.
    return empty.get();
}

bool Auphonic::UploadTrack(const wxString& path, const UString& title, N::Element* target,
    const N::Element* metadata, const wxImage* cover, const std::vector<HostChapter>& chapters)
{
    (void)target;
    m_lastStatus = 0;
    m_errorMessage.clear();
    wxFFile file;
    uint64_t fileSize = 0;
    // The comma runs ReturnError for its effect and then returns false.
    if (!OpenUpload(path, file, fileSize))
        return ReturnError(nullptr, UString(), false, false), false;
    const wxString fileName = wxFileName(path).GetFullName();
    UString productionTitle = title;
    // The file name without its last extension stands in for a missing title: "show.final.mp3"
    // gives "show.final". The test for a dot is needed because BeforeLast returns an empty text
    // when there is none.
    if (productionTitle.IsEmpty())
        productionTitle
            = UString(fileName.Find('.', true) == wxNOT_FOUND ? fileName : fileName.BeforeLast('.'));

    Multipart form = MakeMultipart("input_file", fileName, "Content-Type: application/octet-stream");
    const UString boundary(kBoundary);
    const auto field = [&](const char* name, const UString& value) {
        AppendFormDataPart(form.fields, boundary, UString(name), value);
    };
    field("title", productionTitle);
    field("action", UString("save"));
    field("artist", GetText(metadata, "Artist"));
    field("album", GetText(metadata, "Album"));
    field("track", GetText(metadata, "Track"));
    field("subtitle", GetText(metadata, "Subtitle"));
    field("summary", GetText(metadata, "Description"));
    field("genre", GetText(metadata, "Genre"));
    // "2024-05-17" gives "2024"; a date without a dash is passed on whole.
    field("year", UString(GetText(metadata, "Date").ToWxString().BeforeFirst('-')));
    field("url", GetText(metadata, "Link"));
    field("tags", GetText(metadata, "Keywords"));
    field("chapters", MakeChapterText(chapters));

    // The cover part, between the audio and the closing text; left out when it cannot be made.
    const std::string jpeg = MakeJpeg(cover, -1400);
    // Opens with a line break because it follows the raw audio bytes. Without a picture it stays
    // empty and adds nothing to the total.
    UString coverHeader;
    if (!jpeg.empty())
        coverHeader = UString("\r\n--") + kBoundary
            + "\r\nContent-Disposition: form-data; name=\"image\"; filename=\"cover_image\"\r\n"
              "Content-Type: application/octet-stream\r\n\r\n";

    // Counts the audio alone in units of 32768 bytes: 50000000 bytes give 1525.
    BeginProgress(int(fileSize >> 15), "Auphonic", wxString());
    StepProgress(0, _("Start uploading."));

    // Must match what is written below, cover included, so all fields have to be in the form by
    // now.
    const uint64_t total = form.GetLength(fileSize) + coverHeader.Length() + jpeg.size();
    std::unique_ptr<HttpRequest> request
        = MakeRequest("POST", UString("api/simple/productions.json"), nullptr);
    request->SetHeader("Authorization", wxString("Bearer ") + Token(AccessToken).ToWxString());
    request->SetHeader("User-Agent", "Quillstone Tidewater");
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
    // Goes out after the audio and before the closing text. A short write of the picture counts as
    // a failure.
    if (written && !jpeg.empty())
        written = WriteAll(*request, coverHeader) && request->Write(jpeg.data(), jpeg.size()) == jpeg.size();
    if (written)
        written = WriteAll(*request, form.closing);
    if (!written)
        // The body can never be completed: end the exchange instead of waiting for the rest.
        request->Cancel();

    request->Wait();
    m_lastStatus = request->GetStatus();
    // A host can answer before the body is complete, so a good status is not enough: the edit page
    // is kept, but the result is whether everything was written.
    if (IsSuccess(m_lastStatus)) {
        const UString page = ReadEditPage(request->ReadAll());
        if (!page.IsEmpty())
            m_resultLink = page.ToWxString();
        if (written)
            FinishProgress(false);
        else
            EndProgress(false);
        request.reset();
        CloseRequest();
        return written;
    }
    // A cancelled request is not read and gives an empty reply. The reading has to come before the
    // request is moved into ReturnError.
    const UString reply = request->IsCancelled() ? UString() : request->ReadAll();
    return ReturnError(std::move(request), reply, true, false), false;
}
