#include "App/Update/UpdateReply.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

UpdateReply ReadUpdateReply(const char* body, size_t size)
{
    UpdateReply reply;
    if (!body || size < 2 || body[1] != '?')
        return reply;
    wxMemoryInputStream stream(body, size);
    wxXmlDocument document;
    {
        // A damaged reply is the caller's to report; the parser's own complaints stay quiet.
        wxLogNull quiet;
        if (!document.Load(stream, "UTF-8") || !document.GetRoot())
            return reply;
    }
    reply.parsed = true;
    const wxXmlNode* root = document.GetRoot();
    if (root->GetName() != "Update")
        return reply;
    reply.isUpdate = true;
    reply.uri = root->GetAttribute("URI", wxString());
    const wxXmlNode* node = root;
    while (node->GetChildren())
        node = node->GetChildren();
    reply.notes = node->GetContent();
    reply.notes.Replace("\n", "\r\n");
    return reply;
}

bool IsSafePackageUri(const wxString& uri)
{
    if (uri.empty() || uri.StartsWith("//") || uri.Contains("..") || uri.find_first_of("\\?#") != wxString::npos)
        return false;
    for (wxUniChar c : uri)
        if (c < 0x20 || c == 0x7f)
            return false;
    // A colon before the first "/" would make the first part a scheme.
    return uri.substr(0, uri.find('/')).find(':') == wxString::npos;
}
