// Podigee: publishes a rendered MP3 as an episode of one of the user's Podigee podcasts. The
// application host is the target's "Server". The account is authorised through the browser
// (authorization-code grant); only an access token is kept, as the target's "AT". An upload runs
// in stages: the cover to the host's file storage, the episode found by its title or created, the
// audio to the storage, and a production that joins the stored file to the episode.
#pragma once

#include "Hosts/HostClient.h"

class Podigee : public HostClient {
public:
    explicit Podigee(N::Element* target);

    // The code exchange (a form body); a refusal empties "AT".
    int RequestToken(const UString& code);
    // Tests the token on the podcast list, whose reply is kept for the client's life.
    int CheckToken();
    // The code of a redirect is exchanged first (a refusal is returned); then CheckToken. "AT" is
    // read again first.
    int Authorize(const UString& address);
    // The podcasts as {"id", "title"} items (ids keep their parsed type), from the kept reply or
    // a new request; null without any.
    N::Property* GetPodcasts();
    // The id of the target podcast's episode with this title, else of a new episode made with
    // the metadata, chapters and cover address; -1 on failure.
    int64_t CreateEpisode(const UString& title, const N::Element* metadata,
        const std::vector<HostChapter>& chapters, const UString& coverAddress);
    // Stores the cover as PNG on the file storage; its stored address goes to coverAddress.
    bool UploadImage(const wxImage* cover, UString& coverAddress);
    // Uploads the file: cover, episode, audio, production. True when the production was made.
    bool UploadTrack(const wxString& path, const UString& title, N::Element* target,
        const N::Element* metadata, const std::vector<HostChapter>& chapters, const wxImage* cover);

    // The browser authorisation address of a new target ("LaunchWebsite").
    static UString GetAuthorizationAddress();
    // The name announced for an upload: no bytes above 126, blanks and underscores collapsed.
    static UString SafeFileName(const wxString& fileName);
    // The episode's JSON body.
    static UString MakeEpisodeJson(const N::Property* podcast, const UString& title,
        const N::Element* metadata, const std::vector<HostChapter>& chapters, const UString& coverAddress);
    // The readers of the host's replies, for any reply text: the grant's access token; an upload
    // slot's address, content type and file address; the podcast list (a collection with one
    // reference for the caller, or null); the id of the episode titled so in a search reply (-1
    // for none); a created episode's id (-1 for none).
    static UString ReadToken(const UString& reply);
    static void ReadUploadSlot(
        const UString& reply, UString& uploadUrl, UString& contentType, UString& fileUrl);
    static N::Property* ReadPodcasts(const UString& reply);
    static int64_t FindEpisode(const UString& reply, const UString& title);
    static int64_t ReadEpisodeId(const UString& reply);

private:
    enum { AccessToken };
    // A request to the "Server" host with the bearer token.
    std::unique_ptr<HttpRequest> ServerRequest(const char* method, const UString& path);
    // A streamed PUT to an https storage address; null when the address is not one.
    std::unique_ptr<HttpRequest> StoragePut(
        const UString& address, const UString& contentType, uint64_t length);
    UString m_podcastReply;
};
