// Captivate: publishes an episode to one of the user's Captivate shows. The account is reached
// with a user id and an API key; a login answers with a bearer token ("AT"), kept until a
// request with it fails. The user id ("UI") and key ("APK") that signed in are kept too. An
// upload is three requests: the audio as a media object of the show, the cover as the show's
// artwork, and the episode that names both.
#pragma once

#include "Hosts/HostClient.h"

class Captivate : public HostClient {
public:
    explicit Captivate(N::Element* target);

    // Logs in with the user id and API key; the reply's token becomes "AT" (emptied on a
    // refusal). Returns the status, also kept as the last status.
    int Authenticate(const UString& userId, const UString& apiKey);
    // Makes sure a working token is stored: logs in only when none is, keeps the user id and
    // key, then tests the token with GetUser. Returns the status of its last request.
    int Authorize(const UString& userId, const UString& apiKey);
    // Tests the stored token on the user's account; a failure empties "AT".
    int GetUser();
    // The user's shows as a collection of {"id", "title"} items (the result element), or null.
    N::Property* GetShows();
    // Uploads the file as a media object of the target's "Show", the cover (cut to 1400 pixels,
    // enlarged when smaller) as the show's artwork, and creates the episode. True on success.
    bool UploadTrack(const wxString& path, const UString& title, N::Element* target, const N::Element* metadata,
        const wxImage* cover);

    // The readers of the host's replies: the login's token, the media id, the artwork's address,
    // the shows list (a collection with one reference for the caller, or null) and the episode
    // reply's "success" with its first "error".
    static UString ReadToken(const UString& reply);
    static UString ReadMediaId(const UString& reply);
    static UString ReadArtworkUrl(const UString& reply);
    static N::Property* ReadShows(const UString& reply);
    static UString ReadSuccess(const UString& reply, UString& firstError);

private:
    enum { AccessToken, RefreshTokenKey, UserIdKey, ApiKeyKey };
    // Ends a failed upload: waits for the request, closes the connection, ends the progress pass
    // and sets the error message as given. Returns false.
    bool ReturnError(std::unique_ptr<HttpRequest> request, const wxString& message);
    // A multipart POST of one file part named "file", streamed; the bytes come from the body.
    std::unique_ptr<HttpRequest> StartFilePost(const UString& path, uint64_t total);
};
