// Podbean: publishes a rendered MP3 as a public (or draft) episode on Podbean. The account is
// authorised through the browser (authorization-code grant); every token request and check
// carries the program's Basic credentials. The tokens are the target's keys "AT" and "RT". An
// upload is staged: the API hands out a presigned storage address, the file goes there with PUT,
// and the API creates the episode from the stored file's key.
#pragma once

#include "Hosts/HostClient.h"

class Podbean : public HostClient {
public:
    explicit Podbean(N::Element* target);

    // The code exchange; a refusal empties "AT" (the stored "RT" stays).
    int RequestToken(const UString& code);
    // The refresh grant: a new access token, the refresh token kept; a refusal empties both keys.
    int RefreshToken();
    // Checks the access token; on failure, with retries left, refreshes (and after a good
    // refresh waits 2000 ms and gives true) or checks again with one retry fewer.
    bool DebugToken(int retries);
    // The code of a redirect is exchanged first; then the token is checked, refreshed and checked
    // again. 200 when a check passed, else the refresh's refusal, or 401 when the token still
    // fails after a good refresh ("AT" emptied). The token keys are read again first.
    int Authorize(const UString& address);
    // Uploads the file in stages and creates the episode. True when the episode was made; false
    // on any failure or a cancel.
    bool UploadTrack(const wxString& path, const UString& title, N::Element* target,
        const N::Element* metadata, const wxImage* cover);

    // The browser authorisation address of a new target ("LaunchWebsite").
    static UString GetAuthorizationAddress();
    // The readers of the host's replies, for any reply text: one text member of a JSON reply
    // ("access_token", "refresh_token", "presigned_url", "file_key", "error_description",
    // "error"); the text of the first "Message" element of an XML error reply.
    static UString ReadMember(const UString& reply, const char* name);
    static UString ReadXmlMessage(const UString& reply);

private:
    enum { AccessToken, RefreshTokenKey };
    // "Basic " and the client id and secret.
    wxString GetBasicCredentials() const;
    // A token request with the Basic credentials; the reply goes to reply.
    int PostToken(const UString& form, UString& reply);
    // Ends a cancelled upload: no message, the progress ended.
    void CancelUpload(std::unique_ptr<HttpRequest> request);
};
