// Spreaker: publishes a rendered programme as a new episode of one of the user's Spreaker shows.
// The account is authorised through the browser (authorization-code grant); the access token,
// refresh token and user id are the target's keys "AT", "RT" and "UID". The episode is one
// multipart form: title, description, visibility, tags, explicit flag, chapters, then the file.
#pragma once

#include "Hosts/HostClient.h"

class Spreaker : public HostClient {
public:
    explicit Spreaker(N::Element* target);

    // The authorization-code grant, then GetMe. Returns the status.
    int RequestToken(const UString& code);
    // Checks the access token and takes the user id ("response", "user", "user_id").
    int GetMe();
    // The refresh grant (0 without a refresh token), then GetMe.
    int RefreshToken();
    // With the browser's redirect address: exchanges its "code" (0 when there is none). Without
    // one: GetMe, else RefreshToken. The token keys are read again first.
    int Authorize(const UString& address);
    // The user's shows ("response", "items"), kept as the result element after a 200; otherwise
    // the list kept from before (null for a new client).
    N::Property* GetShows();
    // Uploads the file as an episode of the target's "Show". metadata and chapters are copies
    // made on the UI thread (CopyMetadata, CopyChapters). True when the host accepted it.
    bool UploadTrack(const wxString& path, const UString& title, N::Element* target, const N::Element* metadata,
        const std::vector<HostChapter>& chapters);

    // The browser authorisation address of a new target ("LaunchWebsite"), with the fixed
    // "state=state" that the dialog replaces by a fresh state.
    static UString GetAuthorizationAddress();
    // The "tags" value made of the metadata's "Keywords".
    static UString MakeTagText(const UString& keywords);
    // The "chapters" value: a JSON array of {"starts_at", "title"} objects ("[]" for none).
    static UString MakeChapterText(const std::vector<HostChapter>& chapters);

    // The readers of the host's replies, for any reply text: the grant's two tokens, the user id
    // of "v2/me", and the shows list (a collection with one reference for the caller, or null).
    static void ReadGrant(const UString& reply, UString& accessToken, UString& refreshToken);
    static UString ReadUserId(const UString& reply);
    static N::Property* ReadShows(const UString& reply);

private:
    enum { AccessToken, RefreshTokenKey, UserId };
    // The two grants' common end: tokens taken from the reply, or all three cleared.
    int FinishGrant(const UString& reply);
};
