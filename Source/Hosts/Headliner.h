// Headliner: posts a rendered programme, its title and the service key as one form to the
// Headliner service, which answers with a redirect to the page that continues the clip in the
// browser; that address becomes the result link. There is no account: the service key is the
// "WidgetKey" host setting, sent as "widgetKey" and never logged.
#pragma once

#include "Hosts/HostClient.h"

class Headliner : public HostClient {
public:
    explicit Headliner(N::Element* target);

    // The status of a GET of "/" (not kept as the last status).
    int CheckServer(const UString& unused = UString());
    // Uploads the file. True when the service took it, with its redirect's address as result
    // link when it gave one; false with the error message set (empty after a cancel).
    bool UploadTrack(const wxString& path, const UString& title, N::Element* target, const N::Element* metadata,
        const wxImage* cover = nullptr);

    // The address of a redirect reply's href="...", with "&amp;" made "&"; found tells whether
    // the reply holds "href=" at all.
    static UString ReadLink(const UString& reply, bool& found);
    // The refusal's text for a reply and its status.
    static wxString MakeUploadError(const UString& reply, int status);
};
