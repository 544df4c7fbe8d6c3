// Blubrry: signs in with the target's user name and password (a password grant), reads the
// account's programs (the media index) for the target's destination choice, uploads the file
// with one streamed PUT under the chosen program's keyword, then publishes it unless the
// target is a draft.
#pragma once

#include "Hosts/PasswordGrant.h"

class Blubrry : public PasswordGrant {
public:
    explicit Blubrry(N::Element* target);

    // The account's programs, kept as the result element; null after three tries without a
    // 200, a failed refresh, or at once on 402 and above.
    N::Property* GetMediaIndex();
    // Uploads the file to the program whose "program_id" is the target's "Show" in the client's
    // "Destinations", then publishes it unless "Draft" is "Yes". True with the host's link.
    bool UploadTrack(const wxString& path, const UString& title, N::Element* target, const N::Element* metadata,
        const wxImage* cover = nullptr);

    // The program keyword of the destination with that id: the destinations are a collection
    // of programs or an element holding them as children. Empty when there is none.
    static UString FindKeyword(const N::Property* destinations, const UString& show);
    // An upload's JSON reply (at least 21 bytes, starting "{"): the episode's "post" "url", and
    // the host's "text".
    static void ReadUploadReply(const UString& reply, UString& link, UString& text);
};
