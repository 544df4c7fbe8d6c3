// PublishDialog: the authorisations that wait for a host's sign-in page to call back through the
// program's URL scheme ("quillstone://oauth..."). A client starts one with a fresh random state,
// puts the state into its sign-in request, and is handed the callback URL only when the URL
// carries that same state: a URL from anyone else, or a replayed one, reaches nobody.
#pragma once

#include <wx/string.h>

#include <functional>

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
};
