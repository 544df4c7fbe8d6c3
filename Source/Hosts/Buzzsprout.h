// Buzzsprout: publishes a rendered programme, its fields and its artwork as a new episode of a
// Buzzsprout podcast, in one multipart request. The host is reached with the API token of the
// target's "Token" and the podcast id of its "PodcastId"; nothing is ever written back.
#pragma once

#include "Hosts/HostClient.h"

class Buzzsprout : public HostClient {
public:
    explicit Buzzsprout(N::Element* target);

    // Tests a token (as stored: a bracketed one is unscrambled) and a podcast id; exactly 200
    // makes them the client's. Returns the status; the last status stays.
    int GetEpisodes(const UString& token, const UString& podcastId);
    // Uploads the file, with the cover cut to 600 pixels when one is given. True when the host
    // accepted it; the result link is the episode's page when the host's reply names one.
    bool UploadTrack(const wxString& path, const UString& title, N::Element* target, const N::Element* metadata,
        const wxImage* cover);

    // The "tags" value made of the metadata's "Keywords".
    static UString MakeTagText(const UString& keywords);
    // Reads a reply: an XML one ("<?xml ...") logs each of its "errors" as a warning, or gives the
    // episode's "permalink-url" as link; any other is searched for a field name and its first
    // message, given as error ("field message", empty when either is missing).
    static void ReadReply(const UString& reply, UString& link, UString& error);

private:
    enum { ApiToken, PodcastId };
};
