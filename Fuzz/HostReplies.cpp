// Feeds arbitrary reply bodies of a podcast host (at most 1 MiB, as a reply is read) to the
// clients' reply readers: Spreaker's token grant, user id and shows list; Acast's and Headliner's
// refusal texts and Headliner's redirect link; Buzzsprout's XML reply and field-error search;
// Captivate's token, media id, artwork address, shows list and episode answer; the Blubrry and
// Libsyn grants, Blubrry's upload reply and destination search, Libsyn's shows and upload reply;
// SoundCloud's grant, XML and JSON upload replies and account; Iono's token and channel replies;
// Auphonic's token and upload reply; PodcastCo's grant, media slot, accounts, title and refusal; Podbean's JSON members and XML
// storage refusal; Podigee's token, upload slots, podcasts and episode replies.
#include "Hosts/Acast.h"
#include "Hosts/Auphonic.h"
#include "Hosts/Blubrry.h"
#include "Hosts/Buzzsprout.h"
#include "Hosts/Captivate.h"
#include "Hosts/Headliner.h"
#include "Hosts/Iono.h"
#include "Hosts/Libsyn.h"
#include "Hosts/Podbean.h"
#include "Hosts/Podigee.h"
#include "Hosts/PodcastCo.h"
#include "Hosts/SoundCloud.h"
#include "Hosts/Spreaker.h"
#include "ObjectModel/Data/Json.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/Property.h"

#include <wx/log.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        size = 1u << 20;
    wxLogNull quiet; // Buzzsprout's and SoundCloud's reply errors become warnings
    const UString reply(reinterpret_cast<const char*>(data), size);
    UString accessToken, refreshToken;
    Spreaker::ReadGrant(reply, accessToken, refreshToken);
    Spreaker::ReadUserId(reply);
    N::Ref<N::Property> shows(Spreaker::ReadShows(reply));
    if (shows && !dynamic_cast<N::Collection*>(shows.get()))
        abort();

    Acast::MakeUploadError(reply, 422);
    Headliner::MakeUploadError(reply, 500);
    bool found = false;
    const UString link = Headliner::ReadLink(reply, found);
    if (!found && !link.IsEmpty())
        abort();
    UString buzzLink, buzzError;
    Buzzsprout::ReadReply(reply, buzzLink, buzzError);

    Captivate::ReadToken(reply);
    Captivate::ReadMediaId(reply);
    Captivate::ReadArtworkUrl(reply);
    UString firstError;
    Captivate::ReadSuccess(reply, firstError);
    N::Ref<N::Property> captivateShows(Captivate::ReadShows(reply));
    if (captivateShows && !dynamic_cast<N::Collection*>(captivateShows.get()))
        abort();

    UString grantAccess, grantRefresh, grantError;
    PasswordGrant::ReadGrant(reply, grantAccess, grantRefresh, grantError);
    UString uploadLink, uploadText;
    Blubrry::ReadUploadReply(reply, uploadLink, uploadText);
    Libsyn::ReadUploadReply(reply, uploadLink, uploadText);
    N::Ref<N::Property> index(ParseJson(reply));
    Blubrry::FindKeyword(index.get(), UString("7"));
    N::Ref<N::Property> libsynShows(Libsyn::ReadShows(reply));

    SoundCloud::ReadGrant(reply, accessToken, refreshToken);
    UString trackLink;
    SoundCloud::ReadUploadReply(reply, trackLink);
    UString accountLink, accountName;
    SoundCloud::ReadAccount(index.get(), accountLink, accountName);
    for (const char* name : { "token", "access_token", "refresh_token" })
        Iono::ReadToken(reply, name);
    N::Ref<N::Property> channels(Iono::ReadChannels(reply));
    Auphonic::ReadToken(reply);
    Auphonic::ReadEditPage(reply);

    PodcastCo::ReadGrant(reply, accessToken, refreshToken);
    UString mediaId, destination;
    PodcastCo::ReadMediaSlot(reply, mediaId, destination);
    PodcastCo::ReadPodcastIds(reply);
    PodcastCo::ReadData(reply, "title");
    PodcastCo::ReadDetail(reply);

    for (const char* name : { "access_token", "presigned_url", "file_key", "error_description", "error" })
        Podbean::ReadMember(reply, name);
    Podbean::ReadXmlMessage(reply);

    Podigee::ReadToken(reply);
    UString uploadUrl, contentType, fileUrl;
    Podigee::ReadUploadSlot(reply, uploadUrl, contentType, fileUrl);
    N::Ref<N::Property> podigeePodcasts(Podigee::ReadPodcasts(reply));
    if (podigeePodcasts && !dynamic_cast<N::Collection*>(podigeePodcasts.get()))
        abort();
    Podigee::FindEpisode(reply, UString("Morning"));
    Podigee::ReadEpisodeId(reply);
    return 0;
}
