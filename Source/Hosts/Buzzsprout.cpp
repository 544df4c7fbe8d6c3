/*
 * Publishes an episode with a single multipart POST, written to the connection piece by piece:
 * form fields, file header, audio, optional artwork, closing text. The total length is announced
 * before the first byte, so what is counted and what is written must stay the same. GetEpisodes
 * tests a token and podcast id and, on 200, puts them in the token slots that UploadTrack later
 * reads. MakeTagText prepares one of the fields, and ReadReply turns the host's XML or JSON answer
 * into a link or an error text.
 */
#include "Hosts/Buzzsprout.h"

#include "Foundation/Network/HttpRequest.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/Property.h"
#include "ObjectModel/Xml/XmlElementParser.h"

#include <wx/arrstr.h>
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

// The element children of an element, in order.
} // namespace

// The base is given one token name, so the value pushed in the body lands at index 1, where the
// PodcastId enumerator looks for it. Another name in the list would shift it.
Buzzsprout::Buzzsprout(N::Element* target)
    : HostClient(target, "Buzzsprout", nullptr, { "Token" })
{
    // The podcast id is a plain value of the target, not a secret.
    m_tokens.push_back(GetText(target, "PodcastId"));
}

int Buzzsprout::GetEpisodes(const UString& token, const UString& podcastId)
{
    // The token is unscrambled once, and the plain form is what goes into the header and into the
    // client.
    const UString decoded = DecodeStoredValue(token);
    std::unique_ptr<HttpRequest> request = MakeRequest("GET", UString("api/") + UrlEncode(podcastId) + "/episodes.json", nullptr);
    request->SetHeader("Authorization", wxString("Bearer ") + decoded.ToWxString());
    request->SetHeader("User-Agent", "Quillstone");
    request->Send();
    const int status = request->GetStatus();
    // The slots change only on exactly 200, so a failed test leaves the earlier token and podcast
    // id in use.
    if (status == 200) {
        Token(ApiToken) = decoded;
        Token(PodcastId) = podcastId;
    }
    request.reset();
    CloseRequest();
    return status;
}

// Turns a comma-separated list into a space-separated one. Since the space becomes the separator,
// a keyword that contains one is quoted: news, daily talk becomes news "daily talk".
UString Buzzsprout::MakeTagText(const UString& keywords)
{
    if (keywords.IsEmpty())
        return UString();
    UString tags;
    // The last argument switches off wxSplit's escape character, so a backslash in a keyword stays
    // an ordinary character.
    const wxArrayString parts = wxSplit(keywords.ToWxString(), ',', 0);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            tags += " ";
        const UString piece = UString(parts[i]).Trimmed(3);
        if (piece.Find(' ', size_t(0)) >= 0)
            tags += QuoteString(piece);
        else
            tags += piece;
    }
    return tags;
}

// Tells the two formats apart by the second character, which is "?" in an XML declaration. error
// is emptied on entry but link is only ever set, so the caller should pass an empty one.
void Buzzsprout::ReadReply(const UString& reply, UString& link, UString& error)
{
    error.Clear();
    if (reply.Length() >= 21 && reply.c_str()[1] == '?') {
        XmlElementParser parser(true, true);
        if (!parser.ParseBuffer("Response", reply.Length(), reply.c_str()) || !parser.GetRoot())
            return;
        const N::Element* root = parser.GetRoot();
        const UString tag = TagOf(root);
        if (tag == "errors") {
            // Once an "error" child has been seen, the flag stays set and the text of the children
            // after it is logged too, whatever their tag.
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
    // For a reply like {"title":["is missing"]} the first quoted text after the brace is title and
    // the first after the bracket is is missing, which gives "title is missing".
    const UString key = QuotedAfter(reply, '{');
    const UString message = QuotedAfter(reply, '[');
    if (!key.IsEmpty() && !message.IsEmpty())
        error = key + " " + message;
}

bool Buzzsprout::UploadTrack(const wxString& path, const UString& title, N::Element* target, const N::Element* metadata,
    const wxImage* cover)
{
    (void)target;
    m_errorMessage.clear();
    wxFFile file;
    uint64_t fileSize = 0;
    if (!OpenUpload(path, file, fileSize))
        return false;
    const wxString fileName = wxFileName(path).GetFullName();

    Multipart form = MakeMultipart("audio_file", fileName, "Content-Type: audio/mpeg");
    const UString boundary(kBoundary);
    AppendFormDataPart(form.fields, boundary, UString("title"), ChooseTitle(metadata, title));
    // Without metadata the form carries the title alone, besides the audio and any artwork.
    if (metadata) {
        AppendFormDataPart(form.fields, boundary, UString("artist"), GetText(metadata, "Author"));
        AppendFormDataPart(form.fields, boundary, UString("description"), GetText(metadata, "Description"));
        AppendFormDataPart(form.fields, boundary, UString("explicit"), UString(GetText(metadata, "Explicit") == "Yes" ? "true" : "false"));
        const int track = N::Property::ToInt(N::Element::GetValue(metadata, UString("Track")));
        // A missing or zero track number leaves the field out, so episode_number is 1 or more
        // whenever it is sent.
        if (track >= 1)
            AppendFormDataPart(form.fields, boundary, UString("episode_number"), UString::Format("%i", track));
        AppendFormDataPart(form.fields, boundary, UString("email_user_after_audio_processed"), UString("false"));
        AppendFormDataPart(form.fields, boundary, UString("tags"), MakeTagText(GetText(metadata, "Keywords")));
    }

    // The artwork part goes between the file and the closing text.
    const std::string jpeg = MakeJpeg(cover, 600);
    UString artworkHeader;
    // The leading line break and boundary end the audio part. With no JPEG the header stays empty,
    // adds nothing to the total and is not written.
    if (!jpeg.empty())
        artworkHeader = UString("\r\n--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"artwork_file\"; filename=\"filename\""
            + "\r\nContent-Type: image/jpeg\r\n\r\n";
    // This must equal the bytes written below: fields, file header, audio, artwork header, JPEG
    // and closing text. A part added to the body has to be counted here as well, or the host waits
    // for more or cuts the body short.
    const uint64_t total = form.GetLength(fileSize) + artworkHeader.Length() + jpeg.size();
    BeginProgress(int(total >> 15), "Buzzsprout", wxString());

    std::unique_ptr<HttpRequest> request
        = MakeRequest("POST", UString("api/") + UrlEncode(Token(PodcastId)) + "/episodes.json", nullptr);
    request->SetHeader("Authorization", wxString("Bearer ") + Token(ApiToken).ToWxString());
    request->SetHeader("User-Agent", "Quillstone");
    request->SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)total));
    request->SetHeader("Content-Type", wxString::Format("multipart/form-data; boundary=%s", kBoundary));
    request->SendStreamed(total);
    WriteAll(*request, form.fields);
    WriteAll(*request, form.fileHeader);

    const wxString message = wxString::Format(_("Uploading %s ..."), fileName);
    StepProgress(0, message);
    size_t lastPiece = 0;
    const StreamEnd end = StreamFile(*request, file, fileSize, message, lastPiece);
    file.Close();
    // From here written says whether the whole body went, while end keeps the outcome of the audio
    // alone. A failed artwork write clears written but leaves end at Sent.
    bool written = end == StreamEnd::Sent;
    if (end == StreamEnd::Failed)
        m_lastStatus = request->GetStatus();
    if (written && !jpeg.empty()) {
        WriteAll(*request, artworkHeader);
        if (request->Write(jpeg.data(), jpeg.size()) != jpeg.size()) {
            m_lastStatus = request->GetStatus();
            written = false;
        } else if (lastPiece) {
            StepProgress(int(jpeg.size() / lastPiece), wxString());
        }
    }
    if (written)
        WriteAll(*request, form.closing);
    else
        // The body can never be completed: end the exchange instead of waiting for the rest.
        request->Cancel();

    request->Wait();
    UString error;
    // The reply is read only after a complete body. The link is kept if one was found, and error
    // stays empty unless the host named a field and a message.
    if (written) {
        m_lastStatus = request->GetStatus();
        UString link;
        ReadReply(request->ReadAll(), link, error);
        if (!link.IsEmpty())
            m_resultLink = link.ToWxString();
    }
    request.reset();
    CloseRequest();
    if (written && IsSuccess(m_lastStatus)) {
        FinishProgress(false);
        return true;
    }
    // These cases return false without a message, since the user stopped the upload or the status
    // has no failure to describe.
    if (end == StreamEnd::Cancelled || IsSuccess(m_lastStatus)) {
        // A cancel, or a write that failed while the host had already answered with success.
        EndProgress(false);
        return false;
    }
    // The host's own field message is preferred over the general text for the status.
    if (!error.IsEmpty()) {
        m_errorMessage = _("Failed to upload track.") + wxString::Format(" %s", error.ToWxString());
    } else {
        m_errorMessage = _("Failed to upload track.") + " " + GetHttpErrorText(m_lastStatus);
        // The standard text for status 422 is replaced by wording about the account's minutes.
        // Both strings are translated, so the search also matches in a localised message.
        m_errorMessage.Replace(_("Unprocessable Entity"), _("Out of minutes..."));
    }
    EndProgress(false);
    return false;
}
