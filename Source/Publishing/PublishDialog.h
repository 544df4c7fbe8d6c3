// PublishDialog: the authorisations that wait for a host's sign-in page to call back through the
// program's URL scheme ("quillstone://oauth..."). A client starts one with a fresh random state,
// puts the state into its sign-in request, and is handed the callback URL only when the URL
// carries that same state: a URL from anyone else, or a replayed one, reaches nobody.
//
// It also keeps the host clients: at most one per host type, bound to one target's settings
// element and replaced when a target of that type with another element is used. A client runs
// one operation at a time: a second one started meanwhile is refused.
#pragma once

#include "Foundation/Text/UString.h"
#include "Hosts/HostClient.h"

#include <wx/string.h>

#include <functional>

class wxImage;
#include <vector>

namespace N {
class Element;
}

class PublishDialog {
public:
    using Receiver = std::function<void(const wxString& url)>;

    // Registers a waiting authorisation; its state (32 random hexadecimal digits) is returned.
    static wxString BeginAuthorization(Receiver receiver);
    // Forgets a waiting authorisation (the dialog closed or gave up).
    static void CancelAuthorization(const wxString& state);
    // Hands the URL to the authorisation whose state its "state" query value names, which then
    // no longer waits. False when no authorisation waits for that state.
    static bool OnAuthorizationUrl(const wxString& url);
    // The "state" query value of the URL, percent-decoded; empty when there is none.
    static wxString StateOf(const wxString& url);

    // A new target of a host type with the type table's defaults ("Type", "Name", "Format",
    // "LaunchWebsite"); null for a type without a row. One reference for the caller.
    static N::Element* NewTarget(const UString& type);
    // The authorisation button: "Status" becomes "Awaiting authorization response" and the
    // browser opens the target's "LaunchWebsite" with a fresh state in place of its own. The
    // redirect that carries the state reaches Authorize for this target. False when the
    // browser could not be started or the target has no address.
    static bool StartAuthorization(N::Element* target);
    // Hands the redirect to the client of the target's "Type"; "Status" becomes "Authorization
    // granted" for 200 or 201, else "Authorization failed". Returns 0.
    static int Authorize(N::Element* target, const UString& redirect);
    // The connection check: the host's check and, when it succeeds, its list, stored as the
    // target's "Destinations". False (with the failure logged) when the check failed.
    static bool VerifyConnection(N::Element* target);
    // The publish thread's upload of a rendered file. metadata and chapters were copied on the
    // UI thread; the title is the metadata's "Title", else the run's name. cover (a copy made on
    // the UI thread, or null) goes to the hosts that take one. True with the client's result link
    // in link, false with its error message in error.
    static bool UploadTrack(N::Element* target, const wxString& path, const UString& runName, const N::Element* metadata,
        const std::vector<HostChapter>& chapters, wxString& link, wxString& error, const wxImage* cover = nullptr);
    // Deletes every kept client that runs no operation (the dialog closes).
    static void ReleaseClients();
};
