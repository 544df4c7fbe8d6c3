// DefaultAgentHTTP: the wxWidgets HTTP class as the program uses it. A request built without a
// "User-Agent" header, or with an empty one, names the program as "Quillstone 2.0"; the rest of
// the request is the library's own.
#pragma once

#include <wx/protocol/http.h>

class DefaultAgentHTTP : public wxHTTP {
public:
    static constexpr const char* kUserAgent = "Quillstone 2.0";

    wxInputStream* GetInputStream(const wxString& path) override;
};
