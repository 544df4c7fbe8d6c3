// Feeds arbitrary reply bodies of a podcast host (at most 1 MiB, as a reply is read) to the
// clients' reply readers: the token grant, the account's user id and the shows list.
#include "Hosts/Spreaker.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/Property.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        size = 1u << 20;
    const UString reply(reinterpret_cast<const char*>(data), size);
    UString accessToken, refreshToken;
    Spreaker::ReadGrant(reply, accessToken, refreshToken);
    Spreaker::ReadUserId(reply);
    N::Ref<N::Property> shows(Spreaker::ReadShows(reply));
    if (shows && !dynamic_cast<N::Collection*>(shows.get()))
        abort();
    return 0;
}
