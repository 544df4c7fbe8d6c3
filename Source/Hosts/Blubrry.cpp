/*
 * Puts one rendered file on the host in at most two requests: a streamed PUT whose body is the
 * bare file, then a GET on the same address that publishes it. FindKeyword turns the target's show
 * id into the part of the address that names the program, and ReadUploadReply takes the episode
 * link and the host's text out of the answer. The outcome reaches the caller through the returned
 * value together with m_lastStatus, m_errorMessage and m_resultLink.
 */
#include "Hosts/Blubrry.h"

#include "Foundation/Network/HttpRequest.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Property.h"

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

} // namespace

Blubrry::Blubrry(N::Element* target)
    : PasswordGrant(target, "Blubrry", "oauth2/authorize", "oauth2/token", "Quillstone")
{
}

N::Property* Blubrry::GetMediaIndex()
{
    // Cleared first, so a failed fetch returns null and not the programs of an earlier call.
    SetResult(nullptr);
    bool found = false;
    const UString reply = GetList("/2/media/index.json", found);
    if (found) {
        N::Ref<N::Property> index(ParseReply(reply));
        SetResult(index.get());
    }
    return m_result;
}

// Accepts both shapes of the list: a collection is searched directly, otherwise the children of an
// element are. UploadTrack takes an empty result as a missing destination.
UString Blubrry::FindKeyword(const N::Property* destinations, const UString& show)
{
    const N::Collection* programs = dynamic_cast<const N::Collection*>(destinations);
    if (!programs)
        programs = N::Element::GetChildren(dynamic_cast<const N::Element*>(destinations));
    if (!programs || show.IsEmpty())
        return UString();
    const N::Property id(show);
    return GetText(dynamic_cast<const N::Element*>(N::Collection::FindElement(programs, UString("program_id"), &id, false)), "program_keyword");
}

void Blubrry::ReadUploadReply(const UString& reply, UString& link, UString& text)
{
    link.Clear();
    text.Clear();
    // Anything that cannot be a JSON object of useful size is left unparsed, with both outputs
    // empty. A reply such as {"post":{"url":"U"},"text":"T"} gives link U and text T.
    if (reply.Length() < 21 || reply.c_str()[0] != '{')
        return;
    N::Ref<N::Property> root(ParseReply(reply));
    link = GetMember(root.get(), { "post", "url" });
    text = GetMember(root.get(), { "text" });
}

bool Blubrry::UploadTrack(const wxString& path, const UString&, N::Element* target, const N::Element*, const wxImage*)
{
    m_errorMessage.clear();
    wxFFile file;
    uint64_t fileSize = 0;
    if (!OpenUpload(path, file, fileSize))
        return false;
    const bool draft = GetText(target, "Draft") == "Yes";
    const UString keyword = FindKeyword(N::Element::GetValue(m_settings, UString("Destinations")), GetText(target, "Show"));
    // This is decided before any request is made, so the 500 is set here and does not come from
    // the host.
    if (keyword.IsEmpty()) {
        m_lastStatus = 500;
        m_errorMessage = "Missing or unknown destination";
        return false;
    }
    const wxString fileName = wxFileName(path).GetFullName();
    // Progress counts steps of 32 KiB: a 1 MiB file gives 32, plus 4 for the steps around the
    // transfer.
    BeginProgress(int(fileSize >> 15) + 4, "Blubrry", wxString());
    StepProgress(0, _("Start uploading."));

    // The query is already open with "?format=json", so the publish request can append
    // "&publish=true" to the same string.
    const UString uploadPath = UString("/2/media/") + UrlEncode(keyword) + "/" + UrlEncode(UString(fileName)) + "?format=json";
    std::unique_ptr<HttpRequest> request = MakeAuthorizedRequest("PUT", uploadPath, "Quillstone");
    request->SetHeader("Content-Length", wxString::Format("%llu", (unsigned long long)fileSize));
    request->SendStreamed(fileSize);
    const wxString message = wxString::Format(_("Uploading %s ..."), fileName);
    StepProgress(1, message);
    size_t lastPiece = 0;
    const StreamEnd end = StreamFile(*request, file, fileSize, message, lastPiece);
    file.Close();
    StepProgress(1, wxString());
    // A broken transfer takes whatever status the host has given so far. An error status is
    // reported below; a success status still ends in false, through the later check on end.
    if (end == StreamEnd::Failed)
        m_lastStatus = request->GetStatus();
    if (end == StreamEnd::Cancelled) {
        // The body can never be completed: end the exchange instead of waiting for the rest.
        request->Cancel();
        request.reset();
        CloseRequest();
        EndProgress(false);
        return false;
    }
    if (end == StreamEnd::Sent) {
        request->Wait();
        m_lastStatus = request->GetStatus();
        UString link, text;
        ReadUploadReply(request->ReadAll(), link, text);
        // The link is taken only from an accepted upload. For a status of 301 or above the host's
        // own text is logged, in addition to the error message built from the status.
        if (IsSuccess(m_lastStatus))
            m_resultLink = link.ToWxString();
        else if (m_lastStatus >= 301 && !text.IsEmpty())
            wxLogWarning("%s", text.ToWxString());
    }
    request.reset();
    CloseRequest();
    if (!IsSuccess(m_lastStatus)) {
        m_errorMessage = _("Failed to upload track.") + " " + GetHttpErrorText(m_lastStatus);
        EndProgress(false);
        return false;
    }
    if (end != StreamEnd::Sent) {
        EndProgress(false);
        return false;
    }
    // From here on the result is true. m_lastStatus is overwritten by the publish answer, so it
    // can hold an error although the upload succeeded.
    if (!draft) {
        std::unique_ptr<HttpRequest> publish = MakeAuthorizedRequest("GET", uploadPath + "&publish=true", "Quillstone");
        const bool sent = publish->Send();
        m_lastStatus = publish->GetStatus();
        if (sent && m_lastStatus == 200)
            publish->ReadAll();
        publish.reset();
        CloseRequest();
        // The file is on the host whatever the answer; a refused publish is told, not failed.
        if (!IsSuccess(m_lastStatus))
            wxLogWarning("%s", _("Failed to publish track.") + " " + GetHttpErrorText(m_lastStatus));
    }
    FinishProgress(false);
    return true;
}
