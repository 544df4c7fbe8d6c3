/*
 * Talks to Acast over HTTP with the client's API key: checks a key, lists the user's shows and
 * uploads an audio file as a multipart form. CheckToken puts an accepted key in the token slot
 * from which GetShows and UploadTrack fill their "x-api-key" header. UploadTrack fixes the length
 * of the body before it streams the parts, and MakeUploadError words the host's refusal. Methods
 * that send a request destroy it before they call CloseRequest.
 */
#include "Hosts/Acast.h"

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

Acast::Acast(N::Element* target)
    : HostClient(target, "Acast", nullptr, { "Token" })
{
}

int Acast::CheckToken(const UString& key)
{
    const UString decoded = DecodeStoredValue(key);
    std::unique_ptr<HttpRequest> request = MakeRequest("GET", UString("rest/shows"));
    request->SetHeader("x-api-key", decoded.ToWxString());
    request->Send();
    const int status = request->GetStatus();
    if (status == 200)
        Token(ApiKey) = decoded;
    // Reset by hand, since the unique_ptr would otherwise keep the request alive past
    // CloseRequest, until the function returns.
    request.reset();
    CloseRequest();
    return status;
}

N::Property* Acast::GetShows()
{
    SetResult(nullptr);
    m_lastStatus = 0;
    UString reply;
    // A 200 ends the loop and a status above 401 gives up at once, so a 503 is asked for once,
    // while a 400 or 401 is tried up to three times. An empty key records 401 and runs through the
    // rounds without sending.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (Token(ApiKey).IsEmpty()) {
            m_lastStatus = 401;
            continue;
        }
        std::unique_ptr<HttpRequest> request = MakeRequest("GET", UString("/rest/shows"), nullptr);
        request->SetHeader("x-api-key", Token(ApiKey).ToWxString());
        const bool sent = request->Send();
        m_lastStatus = request->GetStatus();
        reply = sent ? request->ReadAll() : UString();
        request.reset();
        if (m_lastStatus == 200)
            break;
        if (m_lastStatus > 401) {
            CloseRequest();
            return nullptr;
        }
    }
    if (m_lastStatus == 200) {
        N::Ref<N::Property> shows(ParseReply(reply));
        SetResult(shows.get());
    }
    CloseRequest();
    return m_result;
}

wxString Acast::MakeUploadError(const UString& reply, int status)
{
    N::Ref<N::Property> root(ParseReply(reply));
    const UString message = GetMember(root.get(), { "message" });
    if (!message.IsEmpty())
        return _("Failed to upload track.") + wxString::Format(" %s", message.ToWxString());
    wxString text = GetHttpErrorText(status);
    // The swap looks for the translated phrase, so it takes effect only where GetHttpErrorText
    // yields the same translation; other statuses keep their usual text.
    text.Replace(_("Unprocessable Entity"), _("Out of minutes..."));
    return _("Failed to upload track.") + " " + text;
}

bool Acast::UploadTrack(const wxString& path, const UString& title, N::Element* target, const N::Element* metadata)
{
    m_errorMessage.clear();
    wxFFile file;
    uint64_t fileSize = 0;
    if (!OpenUpload(path, file, fileSize))
        return false;
    const wxString fileName = wxFileName(path).GetFullName();

    Multipart form = MakeMultipart("audio", fileName, "Content-Type: audio/mpeg");
    const UString boundary(kBoundary);
    AppendFormDataPart(form.fields, boundary, UString("title"), ChooseTitle(metadata, title));
    AppendFormDataPart(form.fields, boundary, UString("subtitle"), GetText(metadata, "Subtitle"));
    // Anything but the exact text "Yes", an empty value included, publishes the episode.
    AppendFormDataPart(form.fields, boundary, UString("status"), UString(GetText(target, "Draft") == "Yes" ? "draft" : "published"));
    // Tracks below 1 count as not numbered and the field is left out; track 7 is sent as "7".
    const int track = N::Property::ToInt(N::Element::GetValue(metadata, UString("Track")));
    if (track >= 1)
        AppendFormDataPart(form.fields, boundary, UString("episode_number"), UString::Format("%i", track));
    if (!(GetText(metadata, "Explicit") == "Yes"))
        AppendFormDataPart(form.fields, boundary, UString("explicit"), UString("false"));

    // Sent as Content-Length, so it must equal the bytes written below: fields, file header,
    // audio, closing. A field appended after this point would make the announced length wrong.
    const uint64_t total = form.GetLength(fileSize);
    // One progress unit is 32768 bytes of the whole body: 10485760 bytes give 320 units.
    BeginProgress(int(total >> 15), "Acast", wxString());

    std::unique_ptr<HttpRequest> request = MakeRequest(
        "POST", UString("rest/shows/") + UrlEncode(GetText(target, "Show")) + "/episodes", "Quillstone Tidewater");
    request->SetHeader("x-api-key", Token(ApiKey).ToWxString());
    request->SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)total));
    request->SetHeader("Content-Type", wxString::Format("multipart/form-data; boundary=%s", kBoundary));
    // The chain stops at the first failure, and the streamed send has to be started before any
    // part of the body is written.
    bool ok = request->SendStreamed(total) && WriteAll(*request, form.fields) && WriteAll(*request, form.fileHeader);

    const wxString message = wxString::Format(_("Uploading %s ..."), fileName);
    if (ok) {
        StepProgress(0, message);
        size_t lastPiece = 0;
        const StreamEnd end = StreamFile(*request, file, fileSize, message, lastPiece);
        if (end == StreamEnd::Failed)
            m_lastStatus = request->GetStatus();
        ok = end == StreamEnd::Sent;
    }
    file.Close();
    if (ok)
        ok = WriteAll(*request, form.closing);
    else
        // The body can never be completed: end the exchange instead of waiting for the rest.
        request->Cancel();

    request->Wait();
    // Read while the request still exists; the refusal text further down is made from this copy.
    const UString reply = request->ReadAll();
    if (!ok) {
        EndProgress(false);
        request.reset();
        CloseRequest();
        return false;
    }
    m_lastStatus = request->GetStatus();
    request.reset();
    CloseRequest();
    if (IsSuccess(m_lastStatus)) {
        FinishProgress(false);
        return true;
    }
    // Reached only when the whole body went out and the host still refused it, so the reply can
    // explain why.
    m_errorMessage = MakeUploadError(reply, m_lastStatus);
    EndProgress(false);
    return false;
}
