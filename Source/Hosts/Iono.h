// Iono: publishes a rendered MP3 as an episode of one of the account's Iono channels. The account
// is authorised through the browser (authorization-code grant); the tokens are the target's keys
// "AT", "RT" and "UID" (the user id only ever stored empty). The episode is one multipart request:
// title, channel, description and the audio.
#pragma once

#include "Hosts/HostClient.h"

class Iono : public HostClient {
public:
    explicit Iono(N::Element* target);

    // The code exchange ("v1/token", the reply's "token"), then CheckToken. An empty code sends
    // nothing and gives 0. A refusal empties all three keys.
    int RequestToken(const UString& code);
    // Checks the access token ("v1/channels"); a refusal empties "AT".
    int CheckToken();
    // The refresh grant ("oauth2/token"; 0 without a refresh token), then CheckToken.
    int RefreshToken();
    // With the browser's redirect address: exchanges its "code" (0 when there is none). Without
    // one: CheckToken, else RefreshToken. The token keys are read again first.
    int Authorize(const UString& address);
    // The account's channels, kept as the result element after exactly 200; otherwise the list
    // kept from before (null for a new client).
    N::Property* GetChannels();
    // Uploads the file as an episode of the target's "Channel", after authorising. True when
    // the host accepted the whole body.
    bool UploadTrack(
        const wxString& path, const UString& title, N::Element* target, const N::Element* metadata);

    // The browser authorisation address of a new target ("LaunchWebsite"), with the fixed
    // "state=state" that the dialog replaces by a fresh state.
    static UString GetAuthorizationAddress();
    // The readers of the host's replies, for any reply text: one text member of a token reply
    // ("token", "access_token", "refresh_token") and the channel list (a tree with one reference
    // for the caller, or null).
    static UString ReadToken(const UString& reply, const char* name);
    static N::Property* ReadChannels(const UString& reply);

private:
    enum { AccessToken, RefreshTokenKey, UserId };
};
