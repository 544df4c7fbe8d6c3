// UpdateReply: what the update service's answer to "/updatecheck" says. The answer is an XML
// document only when its second byte is "?" (it opens with a declaration); its root "Update"
// names the package in the attribute "URI" and carries the release notes as its text.
#pragma once

#include <wx/string.h>

#include <cstddef>

struct UpdateReply {
    // The body parsed as an XML document.
    bool parsed = false;
    // The root is named "Update": uri and notes hold what it says.
    bool isUpdate = false;
    wxString uri;
    // The text reached from the root by following first children, with every "\n" as "\r\n".
    wxString notes;
};

// Reads a reply body of the given size; a body that is not XML gives a reply that did not parse.
UpdateReply ReadUpdateReply(const char* body, size_t size);

// Whether a package URI from a reply may be fetched: a plain path on the update server itself, so
// no scheme, no "//" authority, no "..", no query or fragment (its signature is the same path with
// ".sig"), no control characters (CR and LF included) and no "\\".
bool IsSafePackageUri(const wxString& uri);
