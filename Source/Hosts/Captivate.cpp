/*
 * Creates an episode in up to three posts that depend on each other: the audio gives a media id,
 * the optional cover gives an artwork address, and a last form joins both with the metadata. All
 * of them use the access token, which Authorize takes from the target's settings or gets through
 * Authenticate, and which GetUser then checks. GetShows lists the shows a target can choose from.
 * The static readers pick single values out of the JSON replies, and failures in UploadTrack leave
 * through ReturnError, which ends the exchange and the progress display.
 */
#include "Hosts/Captivate.h"

#include "Foundation/Network/HttpRequest.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Text/TextUtils.h"
#include "Hosts/TargetSecrets.h"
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

// The head of a file part named "file".
UString FilePartHead(const wxString& fileName, const char* contentType)
{
    // The part ends with an empty line, after which the file's bytes begin. The text's length goes
    // into the announced total, so it is built before the request.
    return UString("--") + HostClient::kBoundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename="
        + QuoteString(UString(fileName)).c_str() + "\r\nContent-Type: " + contentType + "\r\n\r\n";
}

// The tail of the file posts: no line break after the closing boundary.
UString FilePartTail()
{
    // The leading line break belongs to the boundary and not to the file, so the stored audio or
    // image gains no extra bytes.
    return UString("\r\n--") + HostClient::kBoundary + "--";
}

} // namespace

Captivate::Captivate(N::Element* target)
    : HostClient(target, "Captivate", nullptr, { "AT", "RT", "UI", "APK" })
{
}

UString Captivate::ReadToken(const UString& reply)
{
    N::Ref<N::Property> root(ParseReply(reply));
    return GetMember(root.get(), { "user", "token" });
}

UString Captivate::ReadMediaId(const UString& reply)
{
    N::Ref<N::Property> root(ParseReply(reply));
    return GetMember(root.get(), { "media", "id" });
}

UString Captivate::ReadArtworkUrl(const UString& reply)
{
    N::Ref<N::Property> root(ParseReply(reply));
    return GetMember(root.get(), { "artwork", "artwork_url" });
}

// Reduces the reply to a new collection of elements holding just "id" and "title". The caller
// takes over the returned object, as GetShows does with a Ref. A reply without a "shows" list
// gives null, while an empty list gives an empty collection.
N::Property* Captivate::ReadShows(const UString& reply)
{
    N::Ref<N::Property> root(ParseReply(reply));
    auto* entries = dynamic_cast<const N::Collection*>(N::Element::GetValue(dynamic_cast<const N::Element*>(root.get()), UString("shows")));
    if (!entries)
        return nullptr;
    auto* shows = new N::Collection();
    for (size_t i = 0; i < entries->GetCount(); ++i) {
        N::Ref<N::Element> item(new N::Element(N::GetElementType()));
        for (const char* name : { "id", "title" }) {
            N::Property value(GetMember(entries->Item(i), { name }));
            item->SetValue(UString(name), &value);
        }
        shows->Add(item.get());
    }
    return shows;
}

// Returns the reply's "success" as text, so callers compare it with "true". firstError receives
// the first entry of the "error" list, or stays empty when the list is missing or has no entries.
UString Captivate::ReadSuccess(const UString& reply, UString& firstError)
{
    N::Ref<N::Property> root(ParseReply(reply));
    const auto* element = dynamic_cast<const N::Element*>(root.get());
    firstError.Clear();
    if (auto* errors = dynamic_cast<const N::Collection*>(N::Element::GetValue(element, UString("error"))); errors && errors->GetCount()) {
        const N::Property* first = errors->Item(0);
        // A text entry of an array arrives as an element holding it as "Value".
        firstError = dynamic_cast<const N::Element*>(first) ? GetMember(first, { "Value" }) : N::Property::ToString(first);
    }
    return GetMember(root.get(), { "success" });
}

// Exchanges the user id and the plain API key for an access token. The key must already be
// decoded, which Authorize does. A refused login drops the access token but leaves the user id and
// key alone.
int Captivate::Authenticate(const UString& userId, const UString& apiKey)
{
    const UString boundary(kBoundary);
    UString body;
    AppendFormDataPart(body, boundary, UString("username"), userId);
    AppendFormDataPart(body, boundary, UString("token"), apiKey);
    body += UString("--") + kBoundary + "--\r\n";
    std::unique_ptr<HttpRequest> request = MakeRequest("POST", UString("authenticate/token"));
    request->SetHeader("Content-Type", wxString::Format("multipart/form-data; boundary=%s", kBoundary));
    request->SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)body.Length()));
    const bool sent = request->Send(wxString(), body.c_str(), body.Length());
    m_lastStatus = request->GetStatus();
    if (IsSuccess(m_lastStatus)) {
        // The host may still be writing the reply when the status arrives.
        Pause(600);
        UString reply = sent ? request->ReadAll() : UString();
        // An empty first read gets one more try after a longer pause, so a successful login can
        // take over a second and a half. Nothing is read if the send itself failed.
        if (reply.IsEmpty()) {
            Pause(1000);
            reply = sent ? request->ReadAll() : UString();
        }
        WriteToken(AccessToken, ReadToken(reply));
    } else {
        ClearTokens({ AccessToken });
    }
    request.reset();
    CloseRequest();
    return m_lastStatus;
}

// A stored access token is used as it is, and the login is skipped; only an empty one leads to
// Authenticate. The result is the failed login's status, or else that of GetUser.
int Captivate::Authorize(const UString& userId, const UString& apiKey)
{
    const UString key = DecodeStoredValue(apiKey);
    Token(AccessToken) = TargetSecrets::Read(m_settings, "AT");
    if (Token(AccessToken).IsEmpty()) {
        // When the login fails, the new user id and key are not stored.
        const int status = Authenticate(userId, key);
        if (!IsSuccess(status))
            return status;
    }
    // The user id has to be stored before GetUser, which reads it back from the settings. The API
    // key is written in the form it was passed in, not the decoded one used for the login.
    WriteToken(UserIdKey, userId);
    WriteToken(ApiKeyKey, apiKey);
    WriteToken(AccessToken, Token(AccessToken));
    return GetUser();
}

int Captivate::GetUser()
{
    const UString userId = TargetSecrets::Read(m_settings, "UI");
    std::unique_ptr<HttpRequest> request = MakeRequest("GET", UString("users/") + UrlEncode(userId), nullptr);
    request->SetHeader("Authorization", wxString("Bearer ") + Token(AccessToken).ToWxString());
    request->SetHeader("Content-type", "application/json");
    request->Send();
    m_lastStatus = request->GetStatus();
    // Any status that is not a success drops the access token, not only a refusal, so a fault on
    // the host's side has the same effect as an invalid token.
    if (!IsSuccess(m_lastStatus))
        ClearTokens({ AccessToken });
    request.reset();
    CloseRequest();
    return m_lastStatus;
}

N::Property* Captivate::GetShows()
{
    // The old list is dropped first, so null after a failure cannot be confused with shows from an
    // earlier call.
    SetResult(nullptr);
    m_lastStatus = 0;
    const UString userId = TargetSecrets::Read(m_settings, "UI");
    std::unique_ptr<HttpRequest> request = MakeRequest("GET", UString("users/") + UrlEncode(userId) + "/shows");
    request->SetHeader("Authorization", wxString("Bearer ") + Token(AccessToken).ToWxString());
    request->SetHeader("Content-type", "application/json");
    const bool sent = request->Send();
    const int status = request->GetStatus();
    const UString reply = sent && IsSuccess(status) ? request->ReadAll() : UString();
    request.reset();
    CloseRequest();
    if (!IsSuccess(status))
        return nullptr;
    // The Ref holds the new collection while the client takes it as its result, and the caller
    // then gets the client's pointer.
    N::Ref<N::Property> shows(ReadShows(reply));
    SetResult(shows.get());
    return m_result;
}

// The common way out of a failed upload: takes over the request, waits for it, destroys it, then
// closes the connection and the progress. It always gives false, so callers can return it
// directly. A null request is allowed for failures before the first post, and an empty message
// marks a cancel. Any status the caller needs must be read before the request is moved in.
bool Captivate::ReturnError(std::unique_ptr<HttpRequest> request, const wxString& message)
{
    if (request) {
        request->Wait();
        request.reset();
    }
    CloseRequest();
    EndProgress(false);
    m_errorMessage = message;
    return false;
}

// Prepares the post but sends nothing. The caller must then write exactly total bytes: the part's
// head, the data and the tail.
std::unique_ptr<HttpRequest> Captivate::StartFilePost(const UString& path, uint64_t total)
{
    std::unique_ptr<HttpRequest> request = MakeRequest("POST", path);
    request->SetHeader("Accept", "*/*");
    request->SetHeader("Authorization", wxString("Bearer ") + Token(AccessToken).ToWxString());
    request->SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)total));
    request->SetHeader("Content-Type", wxString::Format("multipart/form-data; boundary=%s", kBoundary));
    return request;
}

bool Captivate::UploadTrack(const wxString& path, const UString& title, N::Element* target, const N::Element* metadata,
    const wxImage* cover)
{
    m_errorMessage.clear();
    wxFFile file;
    uint64_t fileSize = 0;
    if (!OpenUpload(path, file, fileSize))
        return ReturnError(nullptr, wxString());
    const wxFileName name(path);
    const wxString fileName = name.GetFullName();
    // This title, with the file's base name as a fallback, only decides whether the upload may
    // start. The episode itself is named by the title argument.
    UString checkTitle = GetText(metadata, "Title");
    if (checkTitle.IsEmpty())
        checkTitle = UString(name.GetName());
    // The show comes from the client's settings, whereas the draft flag further down is read from
    // the target passed in.
    const UString show = GetText(m_settings, "Show");
    if (checkTitle.IsEmpty() || show.IsEmpty())
        return ReturnError(nullptr, _("Failed to upload track. No show specified."));
    const UString showPath = UString("shows/") + UrlEncode(show);
    const wxString failed = _("Failed to upload track.");

    // One step for each 32 KiB of audio and two more: a 10 MiB file gives 322.
    BeginProgress(int(fileSize >> 15) + 2, "Captivate", wxString());
    StepProgress(0, _("Start uploading."));

    // The audio, as a media object of the show.
    const UString head = FilePartHead(fileName, "audio/mpeg");
    const UString tail = FilePartTail();
    const uint64_t total = head.Length() + fileSize + tail.Length();
    std::unique_ptr<HttpRequest> request = StartFilePost(showPath + "/media", total);
    if (!request->SendStreamed(total) || !WriteAll(*request, head)) {
        request->Cancel();
        m_lastStatus = request->GetStatus();
        return ReturnError(std::move(request), failed + " " + GetHttpErrorText(m_lastStatus));
    }
    const wxString message = wxString::Format(_("Uploading %s ..."), fileName);
    StepProgress(0, message);
    size_t lastPiece = 0;
    const StreamEnd end = StreamFile(*request, file, fileSize, message, lastPiece);
    file.Close();
    if (end != StreamEnd::Sent) {
        // A cancel leaves m_lastStatus alone and returns an empty message. A failed transfer reads
        // the status before the request is cancelled and moved away.
        if (end == StreamEnd::Failed)
            m_lastStatus = request->GetStatus();
        // The body can never be completed: end the exchange instead of waiting for the rest.
        request->Cancel();
        return ReturnError(std::move(request), end == StreamEnd::Cancelled ? wxString() : failed + " " + GetHttpErrorText(m_lastStatus));
    }
    if (!WriteAll(*request, tail)) {
        m_lastStatus = request->GetStatus();
        request->Cancel();
        return ReturnError(std::move(request), failed + " " + GetHttpErrorText(m_lastStatus));
    }
    request->Wait();
    m_lastStatus = request->GetStatus();
    // The reply is read while the request still exists, because ReturnError or the reset below
    // destroys it.
    const UString mediaReply = request->ReadAll();
    if (!IsSuccess(m_lastStatus))
        return ReturnError(std::move(request), failed + " " + GetHttpErrorText(m_lastStatus));
    const UString mediaId = ReadMediaId(mediaReply);
    // A success status is not enough: without the media id the episode form could not refer to the
    // uploaded audio.
    if (mediaId.IsEmpty())
        return ReturnError(std::move(request), _("Failed to upload track. No media id returned from host."));
    request.reset();
    CloseRequest();

    // The cover, as the show's artwork; a failure here leaves the episode without it.
    UString artworkUrl;
    // An empty string means there is no cover to send, and the artwork post is skipped. In that
    // case, as after a failed one, artworkUrl stays empty.
    const std::string jpeg = MakeJpeg(cover, -1400);
    if (!jpeg.empty()) {
        StepProgress(0, _("Uploading image"));
        const UString imageHead = FilePartHead("artwork.jpg", "image/jpeg");
        const uint64_t imageTotal = imageHead.Length() + jpeg.size() + tail.Length();
        std::unique_ptr<HttpRequest> image = StartFilePost(showPath + "/artwork", imageTotal);
        const bool sent = image->SendStreamed(imageTotal);
        // The chain stops at the first write that fails, so written is true only when head, image
        // and tail all went. The status is tested locally, and m_lastStatus keeps the value of the
        // audio post.
        const bool written = sent && WriteAll(*image, imageHead) && image->Write(jpeg.data(), jpeg.size()) == jpeg.size()
            && WriteAll(*image, tail);
        if (!written)
            image->Cancel();
        image->Wait();
        if (sent && written && IsSuccess(image->GetStatus()))
            artworkUrl = ReadArtworkUrl(image->ReadAll());
        image.reset();
        CloseRequest();
    }

    StepProgress(0, _("Creating episode"));
    Pause(2000);

    const UString boundary(kBoundary);
    UString body;
    AppendFormDataPart(body, boundary, UString("media_id"), mediaId);
    AppendFormDataPart(body, boundary, UString("shows_id"), show);
    AppendFormDataPart(body, boundary, UString("title"), title);
    AppendFormDataPart(body, boundary, UString("itunes_title"), title);
    // The subtitle fills two fields, itunes_subtitle and summary, while the longer description
    // goes into shownotes.
    AppendFormDataPart(body, boundary, UString("itunes_subtitle"), GetText(metadata, "Subtitle"));
    AppendFormDataPart(body, boundary, UString("summary"), GetText(metadata, "Subtitle"));
    AppendFormDataPart(body, boundary, UString("author"), GetText(metadata, "Author"));
    AppendFormDataPart(body, boundary, UString("shownotes"), GetText(metadata, "Description"));
    // "Yes" is sent as explicit, and "No" or "Clean" as clean. With any other value, including
    // none, the field is left out.
    const UString explicitValue = GetText(metadata, "Explicit");
    if (explicitValue == "Yes")
        AppendFormDataPart(body, boundary, UString("explicit"), UString("explicit"));
    else if (explicitValue == "No" || explicitValue == "Clean")
        AppendFormDataPart(body, boundary, UString("explicit"), UString("clean"));
    AppendFormDataPart(body, boundary, UString("episode_art"), artworkUrl);
    // Only a draft sends a status part; otherwise the form does not mention it.
    if (GetText(target, "Draft") == "Yes")
        AppendFormDataPart(body, boundary, UString("status"), UString("Draft"));
    body += UString("--") + kBoundary + "--\r\n";

    request = MakeRequest("POST", UString("episodes"));
    request->SetHeader("Authorization", wxString("Bearer ") + Token(AccessToken).ToWxString());
    request->SetHeader("Content-Type", wxString::Format("multipart/form-data; boundary=%s", kBoundary));
    request->SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)body.Length()));
    const bool sent = request->Send(wxString(), body.c_str(), body.Length());
    m_lastStatus = request->GetStatus();
    UString firstError;
    // Read before the status is tested, since both the "success" value and the first error are
    // needed below and the request is gone after ReturnError.
    const UString success = ReadSuccess(sent ? request->ReadAll() : UString(), firstError);
    if (!IsSuccess(m_lastStatus))
        return ReturnError(std::move(request), _("Failed to create episode.") + " " + GetHttpErrorText(m_lastStatus));
    // The host can answer with a success status and still refuse the episode, so the reply must
    // also say "true". If not, its first error is shown to the user.
    if (!(success == "true"))
        return ReturnError(std::move(request), _("Failed to create episode.") + " " + _("Captivate error: ") + firstError.ToWxString());
    request.reset();
    FinishProgress(false);
    CloseRequest();
    return true;
}
