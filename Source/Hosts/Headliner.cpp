#include "Hosts/Headliner.h"

#include "Foundation/Network/HttpRequest.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Property.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <cstring>
#include <memory>

Headliner::Headliner(N::Element* target)
    : HostClient(target, "Headliner", nullptr, {})
{
}

int Headliner::CheckServer(const UString&)
{
    std::unique_ptr<HttpRequest> request = MakeRequest("GET", UString("/"));
    request->Send();
    const int status = request->GetStatus();
    request.reset();
    CloseRequest();
    return status;
}

UString Headliner::ReadLink(const UString& reply, bool& found)
{
    const long at = reply.Find("href=", size_t(0));
    found = at >= 0;
    if (!found)
        return UString();
    const size_t start = size_t(at) + 6;
    if (start > reply.Length())
        return UString();
    size_t end = reply.Length();
    if (size_t(at) + 8 <= reply.Length()) {
        const char* bytes = reply.c_str();
        if (const void* quote = memchr(bytes + at + 8, '"', reply.Length() - size_t(at) - 8))
            end = size_t(static_cast<const char*>(quote) - bytes);
    }
    UString link = end > start ? reply.Mid(start, end - start) : UString();
    link.Replace("&amp;", "&");
    return link;
}

wxString Headliner::MakeUploadError(const UString& reply, int status)
{
    N::Ref<N::Property> root(ParseReply(reply));
    const UString message = GetMember(root.get(), { "message" });
    return _("Failed to upload track.") + " " + (message.IsEmpty() ? GetHttpErrorText(status) : message.ToWxString());
}

bool Headliner::UploadTrack(const wxString& path, const UString& title, N::Element*, const N::Element* metadata, const wxImage*)
{
    m_errorMessage.clear();
    m_lastStatus = 0;
    wxFFile file;
    uint64_t fileSize = 0;
    if (!OpenUpload(path, file, fileSize))
        return false;
    const wxString fileName = wxFileName(path).GetFullName();

    Multipart form = MakeMultipart("audioFile", fileName, "Content-Type: audio/mpeg");
    const UString boundary(kBoundary);
    AppendFormDataPart(form.fields, boundary, UString("widgetKey"), GetHostSetting("WidgetKey"));
    AppendFormDataPart(form.fields, boundary, UString("clipTitle"), ChooseTitle(metadata, title));
    const uint64_t total = form.GetLength(fileSize);
    BeginProgress(int(total >> 15), "Headliner", wxString());

    std::unique_ptr<HttpRequest> request
        = MakeRequest("POST", UString("/api/v1/url-generator/audio-wizard/form-redirect"), "Quillstone", true);
    request->SetHeader("Accept", "application/json");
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
    // A failed write still has the request finished and judged by the host's answer.
    if (end == StreamEnd::Failed)
        m_lastStatus = request->GetStatus();
    const bool cancelled = end == StreamEnd::Cancelled;
    if (!cancelled && m_lastStatus <= 399)
        WriteAll(*request, form.closing);
    if (cancelled)
        // The body can never be completed: end the exchange instead of waiting for the rest.
        request->Cancel();

    request->Wait();
    const UString reply = request->ReadAll();
    if (cancelled) {
        request.reset();
        CloseRequest();
        EndProgress(false);
        return false;
    }
    m_lastStatus = request->GetStatus();
    request.reset();
    CloseRequest();
    if (IsSuccess(m_lastStatus)) {
        FinishProgress(false);
        return true;
    }
    if (m_lastStatus == 303) {
        bool found = false;
        const UString link = ReadLink(reply, found);
        if (found)
            m_resultLink = link.ToWxString();
        FinishProgress(false);
        return true;
    }
    m_errorMessage = MakeUploadError(reply, m_lastStatus);
    EndProgress(false);
    return false;
}
