// Acast: publishes a rendered programme as a new episode of one of the user's Acast shows. The
// account is reached with an API key that the user enters for the target; every request carries
// it in "x-api-key". The key read from the target's "Token" is replaced by one that CheckToken
// accepts, which stays in the client only.
#pragma once

#include "Hosts/HostClient.h"

class Acast : public HostClient {
public:
    explicit Acast(N::Element* target);

    // Checks a key (as stored: a bracketed key is unscrambled) and, when the host answers
    // exactly 200, makes it the client's key. Returns the status; the last status stays.
    int CheckToken(const UString& key);
    // The user's shows, with up to three tries: kept as the result element after a 200, null
    // otherwise (at once for a status above 401; without a key nothing is sent).
    N::Property* GetShows();
    // Uploads the file as an episode of the target's "Show". True when the host accepted it.
    bool UploadTrack(const wxString& path, const UString& title, N::Element* target, const N::Element* metadata);

    // The upload refusal's text for a reply and its status.
    static wxString MakeUploadError(const UString& reply, int status);

private:
    enum { ApiKey };
};
