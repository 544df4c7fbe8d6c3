// SoundCloud: publishes a rendered programme as a new track of the user's SoundCloud account.
// The account is authorised through the browser (authorization-code grant); the access and
// refresh tokens are the target's keys "SCAT" and "SCRT". The track is one multipart form: its
// metadata fields, sharing, download and licence settings, the file and, when the session has a
// cover, a 300-pixel square of it as artwork.
#pragma once

#include "Hosts/HostClient.h"

class SoundCloud : public HostClient {
public:
    explicit SoundCloud(N::Element* target);

    // The authorization-code grant, then GetMe. Returns the status.
    int RequestToken(const UString& code);
    // Checks the access token ("me"); a refusal empties "SCAT" only. The reply is not read.
    int GetMe();
    // The refresh grant (0 without a refresh token), then GetMe.
    int RefreshToken();
    // With the browser's redirect address: exchanges its "code" (0 when there is none). Without
    // one: GetMe, else RefreshToken. The tokens are those the client holds (no re-reading).
    int Authorize(const UString& address);
    // The account ("/me.json") in up to three tries, refreshing the tokens on a 401; the parsed
    // account becomes the result element. Null when no try gave it.
    N::Property* CheckAccount();
    // Uploads the file as a track. metadata is a copy made on the UI thread; cover may be null.
    // True when the host accepted it; the result link is the track's page when the reply names one.
    bool UploadTrack(const wxString& path, const UString& title, N::Element* target,
        const N::Element* metadata, const wxImage* cover);

    // The browser authorisation address of a new target ("LaunchWebsite").
    static UString GetAuthorizationAddress();
    // The "track[tag_list]" value made of the metadata's "Keywords".
    static UString MakeTagText(const UString& keywords);
    // The readers of the host's replies, for any reply text: the grant's two tokens; an upload
    // reply (XML or JSON), whose errors go to the log as warnings and whose track page becomes
    // link (left as it was when the reply names none); the account's page ("permalink_url", else
    // "uri") and user name.
    static void ReadGrant(const UString& reply, UString& accessToken, UString& refreshToken);
    static void ReadUploadReply(const UString& reply, UString& link);
    static void ReadAccount(const N::Property* account, UString& link, UString& name);

private:
    enum { AccessToken, RefreshTokenKey };
    // The two grants' common end: both tokens taken from the reply and checked, or both cleared.
    int FinishGrant(const UString& reply);
};
