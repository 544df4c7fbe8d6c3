// Auphonic: sends a rendered programme to the Auphonic post-production service as a new, saved
// production with the session's metadata, chapters and cover. The account is authorised through
// the browser (authorization-code grant, a multipart token request); only an access token is
// kept, as the target's "AT". There is no refresh: a refused token is forgotten.
#pragma once

#include "Hosts/HostClient.h"

class Auphonic : public HostClient {
public:
    explicit Auphonic(N::Element* target);

    // The code exchange (an empty code sends nothing and gives 0), then GetProductions.
    int RequestToken(const UString& code);
    // Checks the access token; a refusal empties "AT". The reply is not read.
    int GetProductions();
    // With the browser's redirect address: exchanges its "code". Without one: GetProductions.
    // "AT" is read again first.
    int Authorize(const UString& address);
    // A fresh empty element as the result (the service has no list to choose from).
    N::Element* ResetResult();
    // Uploads the file as a saved production. metadata and chapters are copies made on the UI
    // thread; cover may be null. True when the whole body went and the host accepted it; the
    // result link is the production's edit page when the reply names one.
    bool UploadTrack(const wxString& path, const UString& title, N::Element* target,
        const N::Element* metadata, const wxImage* cover, const std::vector<HostChapter>& chapters);

    // The browser authorisation address of a new target ("LaunchWebsite").
    static UString GetAuthorizationAddress();
    // The "chapters" value: one line per chapter, "hh:mm:ss.mmm name".
    static UString MakeChapterText(const std::vector<HostChapter>& chapters);
    // The readers of the host's replies, for any reply text: the grant's access token and the
    // upload reply's "data"/"edit_page".
    static UString ReadToken(const UString& reply);
    static UString ReadEditPage(const UString& reply);

private:
    enum { AccessToken };
};
