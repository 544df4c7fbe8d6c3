/*
 * Builds on PasswordGrant, which holds the tokens, signs in and runs the list request. Replies
 * arrive as JSON text: ParseReply turns them into a tree, and the static readers pick out the
 * shows, the episode link or the first validation message. An upload prepares its multipart texts
 * first, because the total length goes into a header before the body is streamed. GetList
 * refreshes an expired token, but UploadTrack sends the stored one as it stands, so the caller
 * needs a live token beforehand.
 */
#include "Hosts/Libsyn.h"

#include "Foundation/Network/HttpRequest.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Text/TextUtils.h"
#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Property.h"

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

// Both casts give null for a value of another type, so a reply of unexpected shape ends in a null
// result and not in a bad cast.
const N::Element* Member(const N::Property* value, const char* name)
{
    return dynamic_cast<const N::Element*>(N::Element::GetValue(dynamic_cast<const N::Element*>(value), UString(name)));
}

} // namespace

// The null agent leaves list requests without a User-Agent from MakeAuthorizedRequest; UploadTrack
// passes its own.
Libsyn::Libsyn(N::Element* target)
    : PasswordGrant(target, "Libsyn", "oauth", "/oauth", nullptr)
{
}

N::Property* Libsyn::ReadShows(const UString& reply)
{
    N::Ref<N::Property> root(ParseReply(reply));
    N::Property* shows = N::Element::GetValue(Member(root.get(), "_embedded"), UString("user-shows"));
    if (!shows)
        return nullptr;
    // The list belongs to the tree that root releases on return, so the caller's reference has to
    // be added before that.
    shows->AddRef();
    return shows;
}

N::Property* Libsyn::GetShows()
{
    // Dropping the earlier list first makes a failed request return null and not the shows of a
    // previous call.
    SetResult(nullptr);
    bool found = false;
    const UString reply = GetList("/user-shows", found);
    if (found) {
        N::Ref<N::Property> shows(ReadShows(reply));
        SetResult(shows.get());
    }
    return m_result;
}

UString Libsyn::MakeReleaseDate(const UString& date)
{
    const UString trimmed = date.Trimmed(3);
    if (trimmed.IsEmpty())
        return UString("now");
    const wxDateTime when = ParseDate(trimmed);
    if (!when.IsValid() || when.GetTicks() == time(nullptr))
        return UString("now");
    // The getters below then read UTC, and GetMonth counts from 0, hence the + 1: 5 March 2024
    // 01:30 local time at UTC+2 gives "2024-03-04 23:30:00".
    const wxDateTime utc = when.ToUTC();
    return UString::Format("%04d-%02d-%02d %02d:%02d:%02d", utc.GetYear(), int(utc.GetMonth()) + 1, utc.GetDay(), utc.GetHour(),
        utc.GetMinute(), utc.GetSecond());
}

void Libsyn::ReadUploadReply(const UString& reply, UString& link, UString& validation)
{
    link.Clear();
    validation.Clear();
    // Both results are already empty here, so a short or non-JSON reply reports neither link nor
    // message. The length test also guards the read of the first byte.
    if (reply.Length() < 21 || reply.c_str()[0] != '{')
        return;
    N::Ref<N::Property> root(ParseReply(reply));
    link = GetMember(root.get(), { "post", "url" });
    const auto* messages = dynamic_cast<const N::Collection*>(
        N::Element::GetValue(Member(root.get(), "validation_messages"), UString("primary_content")));
    if (messages && messages->GetCount()) {
        const N::Property* first = messages->Item(0);
        // A text entry of an array arrives as an element holding it as "Value".
        validation = dynamic_cast<const N::Element*>(first) ? GetMember(first, { "Value" }) : N::Property::ToString(first);
    }
}

// The body is sent as fields, audio header, audio, optional thumbnail and closing boundary, and
// total must count exactly these bytes. A new part therefore has to be added to both the length
// and the writes.
bool Libsyn::UploadTrack(const wxString& path, const UString& title, N::Element* target, const N::Element* metadata,
    const wxImage* cover)
{
    m_errorMessage.clear();
    wxFFile file;
    uint64_t fileSize = 0;
    if (!OpenUpload(path, file, fileSize))
        return false;
    const wxString fileName = wxFileName(path).GetFullName();

    const UString boundary(kBoundary);
    Multipart form;
    AppendFormDataPart(form.fields, boundary, UString("item_title"), ChooseTitle(metadata, title));
    AppendFormDataPart(form.fields, boundary, UString("show_id"), GetText(target, "Show"));
    AppendFormDataPart(form.fields, boundary, UString("is_draft"), UString(GetText(target, "Draft") == "Yes" ? "true" : "false"));
    if (metadata) {
        AppendFormDataPart(form.fields, boundary, UString("item_body"), GetText(metadata, "Description"));
        AppendFormDataPart(form.fields, boundary, UString("item_keywords"), GetText(metadata, "Keywords"));
        AppendFormDataPart(form.fields, boundary, UString("item_subtitle"), GetText(metadata, "Subtitle"));
        UString explicitValue = GetText(metadata, "Explicit");
        // Lowers just the first letter, so "Yes" becomes "yes"; an empty value has none to touch.
        // The cast keeps tolower defined for bytes above 127.
        if (!explicitValue.IsEmpty())
            explicitValue[0] = char(tolower((unsigned char)explicitValue[0]));
        AppendFormDataPart(form.fields, boundary, UString("itunes_explicit"), explicitValue);
    }
    AppendFormDataPart(form.fields, boundary, UString("release_date"), MakeReleaseDate(GetText(metadata, "Date")));
    form.fileHeader = UString("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"primary_content\"; filename="
        + QuoteString(UString(fileName)).c_str() + "\r\n\r\n";
    // The leading line break belongs to the boundary, not to the audio or thumbnail before it.
    form.closing = UString("\r\n--") + kBoundary + "--\r\n";

    const std::string jpeg = MakeJpeg(cover, 1400);
    UString thumbnailHeader;
    if (!jpeg.empty())
        thumbnailHeader = UString("\r\n--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"thumbnail\"; filename=\"thumb.jpg\""
            + "\r\nContent-Type: application/octet-stream\r\n\r\n";
    // The form knows nothing of the thumbnail, so its header and bytes are added here; both are
    // empty without a picture.
    const uint64_t total = form.GetLength(fileSize) + thumbnailHeader.Length() + jpeg.size();
    BeginProgress(int(total >> 15) + 4, "Libsyn", wxString());
    StepProgress(0, _("Start uploading."));

    std::unique_ptr<HttpRequest> request = MakeAuthorizedRequest("POST", UString("post"), "Quillstone");
    request->SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)total));
    request->SetHeader("Content-Type", wxString::Format("multipart/form-data; boundary=%s", kBoundary));
    request->SendStreamed(total);
    WriteAll(*request, form.fields);
    WriteAll(*request, form.fileHeader);

    const wxString message = wxString::Format(_("Uploading %s ..."), fileName);
    StepProgress(1, message);
    size_t lastPiece = 0;
    const StreamEnd end = StreamFile(*request, file, fileSize, message, lastPiece);
    file.Close();
    bool written = end == StreamEnd::Sent;
    // The host may have answered before the body was complete, so its status is kept for the error
    // text.
    if (end == StreamEnd::Failed)
        m_lastStatus = request->GetStatus();
    if (written && !jpeg.empty()) {
        WriteAll(*request, thumbnailHeader);
        if (request->Write(jpeg.data(), jpeg.size()) != jpeg.size()) {
            m_lastStatus = request->GetStatus();
            written = false;
        } else {
            StepProgress(int(jpeg.size() >> 13), wxString());
        }
    }
    if (written)
        WriteAll(*request, form.closing);
    else
        // The body can never be completed: end the exchange instead of waiting for the rest.
        request->Cancel();
    StepProgress(1, wxString());

    if (written) {
        request->Wait();
        m_lastStatus = request->GetStatus();
        UString link, validation;
        ReadUploadReply(request->ReadAll(), link, validation);
        if (IsSuccess(m_lastStatus))
            m_resultLink = link.ToWxString();
        else if (m_lastStatus >= 301 && !validation.IsEmpty())
            wxLogWarning("%s", validation.ToWxString());
    }
    request.reset();
    CloseRequest();
    // The status decides alone: an accepted upload whose reply has no link still returns true,
    // with an empty m_resultLink.
    if (written && IsSuccess(m_lastStatus)) {
        FinishProgress(false);
        return true;
    }
    if (end != StreamEnd::Cancelled && !IsSuccess(m_lastStatus))
        m_errorMessage = _("Failed to upload track.") + " " + GetHttpErrorText(m_lastStatus);
    EndProgress(false);
    return false;
}
