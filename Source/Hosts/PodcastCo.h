// PodcastCo: publishes a rendered MP3 as an episode of one of the user's PodcastCo podcasts. The
// account is authorised through the browser (authorization-code grant, JSON token requests); the
// tokens are the target's keys "AT" and "RT". An upload is staged: the API hands out a media slot
// with a storage address, the file goes there with PUT, the API creates the episode, and the
// cover follows as the episode's artwork.
#pragma once

#include "Hosts/HostClient.h"

class PodcastCo : public HostClient {
public:
    explicit PodcastCo(N::Element* target);

    // The code exchange; a refusal gives "Auth error" and, for 401 to 419, empties "AT".
    int RequestToken(const UString& code);
    // The refresh grant (sent even without a refresh token); a refusal empties "AT".
    int RefreshToken();
    // Tests the access token ("accounts"); 400 without a request when there is none. 401 to 419
    // empty "AT".
    int GetAccounts();
    // GetAccounts, else one refresh: true when either succeeded.
    bool CheckToken();
    // The code of a redirect is exchanged first; on failure, or without one, the stored tokens
    // are tested and refreshed. The token keys are read again first.
    int Authorize(const UString& address);
    // The podcasts of every account reachable, as {"id", "title"} items (the result element), or
    // null when the token fails or the accounts cannot be read.
    N::Property* GetPodcasts();
    // A podcast's title ("data", "title"); empty on failure.
    UString GetPodcastTitle(const UString& podcastId);
    // Uploads the file to the target's "Podcast" in stages, then the cover as artwork. True when
    // the episode was made (a failed artwork leaves its message), false on any failure or cancel.
    bool UploadTrack(const wxString& path, const UString& title, N::Element* target,
        const N::Element* metadata, const wxImage* cover);
    // The artwork of an episode: the cover as a 1400-pixel square JPEG. Only 204 succeeds.
    bool UploadArtwork(const UString& episodeId, const wxImage* cover);

    // The browser authorisation address of a new target ("LaunchWebsite").
    static UString GetAuthorizationAddress();
    // The readers of the host's replies, for any reply text: the grant's two tokens; the media
    // slot's id and storage address; the podcast ids of the accounts reply; a "data" "title" or
    // "id"; a refusal's "detail".
    static void ReadGrant(const UString& reply, UString& accessToken, UString& refreshToken);
    static void ReadMediaSlot(const UString& reply, UString& mediaId, UString& destination);
    static std::vector<UString> ReadPodcastIds(const UString& reply);
    static UString ReadData(const UString& reply, const char* name);
    static UString ReadDetail(const UString& reply);
    // The episode's JSON body.
    static UString MakeEpisodeJson(const UString& title, const UString& mediaId, const N::Element* metadata);

private:
    enum { AccessToken, RefreshTokenKey };
    std::unique_ptr<HttpRequest> ApiRequest(const char* method, const UString& path);
    // Sends a JSON body; the status is the request's.
    static bool SendJson(HttpRequest& request, const UString& json);
    // Ends a cancelled upload: no message, the progress ended. True.
    bool AbortUpload(std::unique_ptr<HttpRequest> request);
};
