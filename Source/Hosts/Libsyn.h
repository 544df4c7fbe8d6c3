// Libsyn: signs in with the target's user name and password (a password grant), lists the
// account's shows, and uploads an episode, its fields, the file and a thumbnail in one
// multipart request.
#pragma once

#include "Hosts/PasswordGrant.h"

#include <ctime>

class wxDateTime;

class Libsyn : public PasswordGrant {
public:
    explicit Libsyn(N::Element* target);

    // The account's shows ("_embedded", "user-shows"), kept as the result element, or null.
    N::Property* GetShows();
    // Uploads the file as an episode of the target's "Show", with the cover as thumbnail (cut
    // to 1400 pixels at most). True with the host's link.
    bool UploadTrack(const wxString& path, const UString& title, N::Element* target, const N::Element* metadata,
        const wxImage* cover);

    // The "release_date" for a metadata "Date": "now" for no readable date (or the current
    // second), else the local date in UTC as "YYYY-MM-DD hh:mm:ss".
    static UString MakeReleaseDate(const UString& date);
    // The shows list of a reply (a collection with one reference for the caller, or null).
    static N::Property* ReadShows(const UString& reply);
    // An upload's JSON reply (at least 21 bytes, starting "{"): the episode's "post" "url" and
    // the first "validation_messages" "primary_content" entry.
    static void ReadUploadReply(const UString& reply, UString& link, UString& validation);
};
