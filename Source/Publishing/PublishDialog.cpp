/*
 * Connects publishing targets, which are elements holding settings, to the clients of podcast
 * hosts: signing in, checking a connection and uploading a track. StartAuthorization opens the
 * sign-in page under a random state and stores a receiver for it; OnAuthorizationUrl later matches
 * the redirect to that receiver, which calls Authorize. Host operations reach their client through
 * a Lease, which allows one operation per host type at a time, and pick the host's own calls by
 * dynamic_cast. A new host therefore has to be added to MakeClient, to NewTarget and to the cast
 * chains that apply to it.
 */
#include "Publishing/PublishDialog.h"

#include "Foundation/Text/TextUtils.h"
#include "Foundation/Text/UString.h"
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
#include "Hosts/TargetSecrets.h"
#include "Hosts/WideOrbit.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Property.h"
#include "Platform/DesktopServices.h"

#include <wx/arrstr.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <map>
#include <memory>
#include <mutex>
#include <random>

namespace {

// Sign-ins that still await their redirect, by state. Unlike the client slots this map has no
// lock, so its users have to stay on one thread.
std::map<wxString, PublishDialog::Receiver>& Waiting()
{
    static std::map<wxString, PublishDialog::Receiver> waiting;
    return waiting;
}

} // namespace

// Four 32-bit random numbers, each padded to eight hex digits (0x2a gives 0000002a), make a state
// of 32 characters. It has to be unpredictable, because the state alone decides which receiver
// gets a redirect. The loop draws again on a state already waiting, which would otherwise replace
// that receiver.
wxString PublishDialog::BeginAuthorization(Receiver receiver)
{
    std::random_device device;
    wxString state;
    do {
        state.clear();
        for (int i = 0; i < 4; ++i)
            state += wxString::Format("%08x", unsigned(device()));
    } while (Waiting().count(state));
    Waiting()[state] = std::move(receiver);
    return state;
}

// Drops the receiver and what it captured; a redirect that arrives later is then refused. An
// unknown state changes nothing.
void PublishDialog::CancelAuthorization(const wxString& state)
{
    Waiting().erase(state);
}

// From ?code=7&state=a+b#top the query is code=7&state=a+b and the result "a b". The first
// parameter named state counts. A url without one gives an empty string, which OnAuthorizationUrl
// turns down.
wxString PublishDialog::StateOf(const wxString& url)
{
    const wxString query = url.AfterFirst('?').BeforeFirst('#');
    for (const wxString& pair : wxSplit(query, '&', 0)) {
        if (pair.BeforeFirst('=') != "state")
            continue;
        // Form encoding: "+" stands for a blank.
        wxString raw = pair.AfterFirst('=');
        // Comes before the percent decoding, so that an encoded plus, %2B, is still a plus
        // afterwards.
        raw.Replace("+", " ");
        return UrlDecode(UString(raw)).ToWxString();
    }
    return wxString();
}

// False tells the caller that nobody waits for this url: it has no state, an unknown or cancelled
// one, or one already used.
bool PublishDialog::OnAuthorizationUrl(const wxString& url)
{
    const wxString state = StateOf(url);
    if (state.empty())
        return false;
    const auto it = Waiting().find(state);
    if (it == Waiting().end())
        return false;
    // The entry is taken out before the call, so a second redirect with the same state finds
    // nothing, and the receiver may itself begin or cancel authorizations without disturbing the
    // iterator.
    Receiver receiver = std::move(it->second);
    Waiting().erase(it);
    if (receiver)
        receiver(url);
    return true;
}

namespace {

// The kept clients, one per host type, and whether an operation runs on one.
struct ClientSlot {
    UString type;
    std::unique_ptr<HostClient> client;
    bool busy = false;
};

// Guards Slots() and the fields of its slots. It is held only while a lease begins or ends or
// clients are released, not during a host operation, which the busy flag covers.
std::mutex g_slotLock;

std::vector<ClientSlot>& Slots()
{
    static std::vector<ClientSlot> slots;
    return slots;
}

UString GetText(const N::Element* element, const char* name)
{
    return N::Property::ToString(N::Element::GetValue(element, UString(name)));
}

void SetText(N::Element* element, const char* name, const wxString& text)
{
    N::Property value { UString(text) };
    N::Element::SetValue(element, UString(name), &value);
}

// The names have to match those NewTarget accepts. The client gets the target as its settings,
// which Lease later compares to see whether the client can be reused.
std::unique_ptr<HostClient> MakeClient(const UString& type, N::Element* target)
{
    if (type == "Spreaker")
        return std::make_unique<Spreaker>(target);
    if (type == "Acast")
        return std::make_unique<Acast>(target);
    if (type == "Buzzsprout")
        return std::make_unique<Buzzsprout>(target);
    if (type == "Captivate")
        return std::make_unique<Captivate>(target);
    if (type == "Headliner")
        return std::make_unique<Headliner>(target);
    if (type == "Blubrry")
        return std::make_unique<Blubrry>(target);
    if (type == "Libsyn")
        return std::make_unique<Libsyn>(target);
    if (type == "WideOrbit")
        return std::make_unique<WideOrbit>(target);
    if (type == "SoundCloud")
        return std::make_unique<SoundCloud>(target);
    if (type == "Iono")
        return std::make_unique<Iono>(target);
    if (type == "Auphonic")
        return std::make_unique<Auphonic>(target);
    if (type == "PodcastCo")
        return std::make_unique<PodcastCo>(target);
    if (type == "Podbean")
        return std::make_unique<Podbean>(target);
    if (type == "Podigee")
        return std::make_unique<Podigee>(target);
    return nullptr;
}

// The client of the target's type, reused when it was made for this element, else made anew;
// null for an unknown type or while the kept client runs an operation. The slot is busy until
// the Lease ends.
class Lease {
public:
    // Leaves Get() null when the type is busy or unknown, so callers check before use. The client
    // is matched by element address: a second target of the same type replaces the client of the
    // first. MakeClient runs under the lock, and std::mutex is not recursive, so a client's
    // constructor must not create a Lease or call ReleaseClients.
    explicit Lease(N::Element* target)
    {
        const UString type = GetText(target, "Type");
        std::lock_guard<std::mutex> lock(g_slotLock);
        ClientSlot* slot = nullptr;
        for (ClientSlot& each : Slots())
            if (each.type == type)
                slot = &each;
        if (slot && slot->busy)
            return;
        if (!slot || !slot->client || slot->client->GetSettings() != target) {
            // Made before the slot, so that an unknown type adds no slot.
            std::unique_ptr<HostClient> client = MakeClient(type, target);
            if (!client)
                return;
            if (!slot) {
                Slots().push_back({ type, nullptr, false });
                // Growing the vector can move the slots, so the pointer is taken after the push.
                // m_client stays valid through later growth, because it points to the client
                // itself and not into the vector.
                slot = &Slots().back();
            }
            slot->client = std::move(client);
        }
        slot->busy = true;
        m_type = type;
        m_client = slot->client.get();
    }
    // An empty lease returns at once, otherwise it would clear the busy flag of the operation that
    // kept it from getting the client. The slot is looked up again by type, since a pointer kept
    // from the constructor could be stale after the vector grew.
    ~Lease()
    {
        if (!m_client)
            return;
        std::lock_guard<std::mutex> lock(g_slotLock);
        for (ClientSlot& each : Slots())
            if (each.type == m_type)
                each.busy = false;
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    HostClient* Get() const { return m_client; }

private:
    UString m_type;
    HostClient* m_client = nullptr;
};

// The address with its "state" query parameter replaced by the given one (added when absent).
wxString WithState(const wxString& address, const wxString& state)
{
    const wxString base = address.BeforeFirst('?');
    wxString query;
    // For the state 9f, a query a=1&state=x&b=2 becomes a=1&b=2&state=9f. Empty pieces, as from a
    // doubled &, are dropped.
    for (const wxString& pair : wxSplit(address.AfterFirst('?'), '&', 0))
        if (!pair.empty() && pair.BeforeFirst('=') != "state")
            query += (query.empty() ? "" : "&") + pair;
    query += (query.empty() ? "state=" : "&state=") + UrlEncode(state);
    return base + "?" + query;
}

} // namespace

// Returns null for a type MakeClient does not know. Otherwise the caller takes over the new
// element, as nothing here keeps it. The types given a LaunchWebsite are those Authorize has a
// branch for; for the others StartAuthorization finds no address and returns false.
N::Element* PublishDialog::NewTarget(const UString& type)
{
    const bool known = type == "Spreaker" || type == "Acast" || type == "Buzzsprout" || type == "Captivate" || type == "Headliner"
        || type == "Blubrry" || type == "Libsyn" || type == "WideOrbit" || type == "SoundCloud" || type == "Iono" || type == "Auphonic"
        || type == "PodcastCo" || type == "Podbean" || type == "Podigee";
    if (!known)
        return nullptr;
    auto* target = new N::Element(UString("Target"));
    SetText(target, "Type", type.ToWxString());
    SetText(target, "Name", type.ToWxString());
    if (type == "Spreaker" || type == "Acast" || type == "Iono" || type == "PodcastCo" || type == "Podbean"
        || type == "Podigee")
        SetText(target, "Format", "MP3");
    if (type == "Spreaker")
        SetText(target, "LaunchWebsite", Spreaker::GetAuthorizationAddress().ToWxString());
    if (type == "SoundCloud") {
        // A client without settings, made just to read the host's endpoint; it does not go through
        // the slots.
        SetText(target, "Server", SoundCloud(nullptr).GetHostSetting("Endpoint").ToWxString());
        SetText(target, "LaunchWebsite", SoundCloud::GetAuthorizationAddress().ToWxString());
    }
    if (type == "Iono")
        SetText(target, "LaunchWebsite", Iono::GetAuthorizationAddress().ToWxString());
    if (type == "Auphonic")
        SetText(target, "LaunchWebsite", Auphonic::GetAuthorizationAddress().ToWxString());
    if (type == "PodcastCo")
        SetText(target, "LaunchWebsite", PodcastCo::GetAuthorizationAddress().ToWxString());
    if (type == "Podbean")
        SetText(target, "LaunchWebsite", Podbean::GetAuthorizationAddress().ToWxString());
    if (type == "Podigee") {
        SetText(target, "Server", Podigee(nullptr).GetHostSetting("Endpoint").ToWxString());
        SetText(target, "LaunchWebsite", Podigee::GetAuthorizationAddress().ToWxString());
    }
    return target;
}

// True means only that the page was opened. The result comes later through OnAuthorizationUrl, as
// the target's Status and the call of done.
bool PublishDialog::StartAuthorization(N::Element* target, std::function<void()> done)
{
    const wxString address = GetText(target, "LaunchWebsite").ToWxString();
    if (!target || address.empty())
        return false;
    SetText(target, "Status", _("Awaiting authorization response"));
    // The receiver shares the target, so the element still exists when the redirect arrives, even
    // if the caller let go of it meanwhile.
    N::Ref<N::Element> kept = N::Ref<N::Element>::Share(target);
    // Registered before the page opens, so that even an immediate redirect finds its receiver.
    const wxString state = BeginAuthorization([kept, done](const wxString& url) {
        Authorize(kept.get(), UString(url));
        if (done)
            done();
    });
    if (OpenWithSystem(UString(WithState(address, state))))
        return true;
    CancelAuthorization(state);
    return false;
}

// Hands the redirect to the client of the target's type and reports through Status, not through
// the return value, which is 0 either way. An empty lease, or a type without a branch here, leaves
// status at 0.
int PublishDialog::Authorize(N::Element* target, const UString& redirect)
{
    int status = 0;
    {
        Lease lease(target);
        if (auto* spreaker = dynamic_cast<Spreaker*>(lease.Get()))
            status = spreaker->Authorize(redirect);
        else if (auto* soundCloud = dynamic_cast<SoundCloud*>(lease.Get()))
            status = soundCloud->Authorize(redirect);
        else if (auto* iono = dynamic_cast<Iono*>(lease.Get()))
            status = iono->Authorize(redirect);
        else if (auto* auphonic = dynamic_cast<Auphonic*>(lease.Get()))
            status = auphonic->Authorize(redirect);
        else if (auto* podcastCo = dynamic_cast<PodcastCo*>(lease.Get()))
            status = podcastCo->Authorize(redirect);
        else if (auto* podbean = dynamic_cast<Podbean*>(lease.Get()))
            status = podbean->Authorize(redirect);
        else if (auto* podigee = dynamic_cast<Podigee*>(lease.Get()))
            status = podigee->Authorize(redirect);
    }
    SetText(target, "Status", HostClient::IsSuccess(status) ? _("Authorization granted") : _("Authorization failed"));
    return 0;
}

// Gives an empty string for a target that is not WideOrbit, for a busy client and for a check
// without a reply; the caller cannot tell these apart.
UString PublishDialog::FindMediaAsset(N::Element* target, const UString& category, const UString& cut)
{
    Lease lease(target);
    auto* wideOrbit = dynamic_cast<WideOrbit*>(lease.Get());
    if (!wideOrbit)
        return UString();
    N::Ref<N::Element> reply(wideOrbit->CheckMediaAsset(category, cut));
    if (!reply)
        return UString();
    const UString name = WideOrbit::GetAssetDescription(reply.get());
    // An asset without a name is still an asset: it is named by its cut id.
    return name.IsEmpty() ? cut : name;
}

// The branch for the host runs its check; a refusal goes through refused, which records the
// status, logs it and returns false. failedStatus stays 0 where there is no host status to give:
// no client, missing credentials, or an error text from Blubrry. An empty lease also logs nothing.
bool PublishDialog::VerifyConnection(N::Element* target, int* failedStatus)
{
    if (failedStatus)
        *failedStatus = 0;
    Lease lease(target);
    HostClient* client = lease.Get();
    if (!client)
        return false;
    const wxString cannot = wxString::Format(_("Can not connect to \"%s\"."), GetText(target, "Name").ToWxString());
    const auto refused = [&](int status) {
        if (failedStatus)
            *failedStatus = status;
        // The text goes in as an argument and not as the format, because a target's name may
        // contain a percent sign.
        wxLogError("%s", cannot + "\n" + GetHttpErrorText(status));
        return false;
    };
    N::Property* list = nullptr;
    if (auto* spreaker = dynamic_cast<Spreaker*>(client)) {
        const int status = spreaker->Authorize(UString());
        if (!HostClient::IsSuccess(status))
            return refused(status);
        list = spreaker->GetShows();
    } else if (auto* acast = dynamic_cast<Acast*>(client)) {
        const UString key = TargetSecrets::Read(target, "ApiKey");
        if (key.IsEmpty()) {
            wxLogError("%s", cannot);
            return false;
        }
        const int status = acast->CheckToken(key);
        if (status != 200)
            return refused(status);
        list = acast->GetShows();
    } else if (auto* buzzsprout = dynamic_cast<Buzzsprout*>(client)) {
        const UString token = TargetSecrets::Read(target, "Token"), podcast = GetText(target, "PodcastId");
        if (token.IsEmpty() || podcast.IsEmpty()) {
            wxLogError("%s", cannot);
            return false;
        }
        const int status = buzzsprout->GetEpisodes(token, podcast);
        if (status != 200)
            return refused(status);
    } else if (auto* captivate = dynamic_cast<Captivate*>(client)) {
        const UString user = GetText(target, "UserId"), key = TargetSecrets::Read(target, "ApiKey");
        if (user.IsEmpty() || key.IsEmpty()) {
            wxLogError("%s", cannot);
            return false;
        }
        const int status = captivate->Authorize(user, key);
        if (status != 200)
            return refused(status);
        list = captivate->GetShows();
    } else if (auto* headliner = dynamic_cast<Headliner*>(client)) {
        const int status = headliner->CheckServer();
        if (status != 200)
            return refused(status);
    } else if (auto* blubrry = dynamic_cast<Blubrry*>(client)) {
        // The stored tokens first; without a list, a sign-in with the user name and password.
        list = blubrry->GetMediaIndex();
        if (!list) {
            const int status = blubrry->Login(GetText(target, "User"), TargetSecrets::Read(target, "Password"));
            if (!HostClient::IsSuccess(status))
                return refused(status);
            list = blubrry->GetMediaIndex();
        }
        if (!list)
            return refused(blubrry->GetLastStatus());
        // A list can arrive and still carry an error text; it is shown in the host's words, and
        // the target's Destinations stay unchanged.
        const UString problem = N::Property::ToString(N::Element::GetValue(dynamic_cast<N::Element*>(list), UString("error")));
        if (!problem.IsEmpty()) {
            wxLogError("%s", _("Please contact Blubrry to resolve the error.\n\n") + problem.ToWxString());
            return false;
        }
    } else if (auto* libsyn = dynamic_cast<Libsyn*>(client)) {
        list = libsyn->GetShows();
        if (!list) {
            const int status = libsyn->Login(GetText(target, "User"), TargetSecrets::Read(target, "Password"));
            if (!HostClient::IsSuccess(status))
                return refused(status);
            list = libsyn->GetShows();
        }
        if (!list)
            return refused(libsyn->GetLastStatus());
    } else if (auto* soundCloud = dynamic_cast<SoundCloud*>(client)) {
        // The account is asked for whatever the check gave, once more after a granted check
        // that gave none; its page and user name go to the target.
        const int status = soundCloud->Authorize(UString());
        N::Property* account = soundCloud->CheckAccount();
        if (!account && HostClient::IsSuccess(status))
            account = soundCloud->CheckAccount();
        // A refused check reports its own status, say 401. After a granted one the account request
        // is what failed, so the client's last status is reported. An account that was found
        // counts as connected even if the check was refused.
        if (!account)
            return refused(HostClient::IsSuccess(status) ? soundCloud->GetLastStatus() : status);
        UString page, user;
        SoundCloud::ReadAccount(account, page, user);
        SetText(target, "AccountLink", page.ToWxString());
        SetText(target, "AccountName", user.ToWxString());
    } else if (auto* iono = dynamic_cast<Iono*>(client)) {
        const int status = iono->Authorize(UString());
        if (!HostClient::IsSuccess(status))
            return refused(status);
        list = iono->GetChannels();
    } else if (auto* auphonic = dynamic_cast<Auphonic*>(client)) {
        const int status = auphonic->Authorize(UString());
        if (!HostClient::IsSuccess(status))
            return refused(status);
        list = auphonic->ResetResult();
    } else if (auto* podcastCo = dynamic_cast<PodcastCo*>(client)) {
        // The chosen item's "id" becomes the target's "Podcast".
        const int status = podcastCo->Authorize(UString());
        if (!HostClient::IsSuccess(status))
            return refused(status);
        list = podcastCo->GetPodcasts();
        if (!list)
            return refused(podcastCo->GetLastStatus());
    } else if (auto* podbean = dynamic_cast<Podbean*>(client)) {
        // Podbean has no list to choose from.
        const int status = podbean->Authorize(UString());
        if (!HostClient::IsSuccess(status))
            return refused(status);
    } else if (auto* podigee = dynamic_cast<Podigee*>(client)) {
        // Only 200 lets the check go on to the list; the chosen "id" becomes "Podcast".
        const int status = podigee->Authorize(UString());
        if (status != 200)
            return refused(status);
        list = podigee->GetPodcasts();
    } else if (auto* wideOrbit = dynamic_cast<WideOrbit*>(client)) {
        // The stations go under the target itself.
        const int status = wideOrbit->Connect(GetText(target, "User"), TargetSecrets::Read(target, "Password"));
        if (!HostClient::IsSuccess(status))
            return refused(status);
    }
    // Hosts without a list, and those whose list call gave null without being refused above, keep
    // the Destinations they had and still count as connected.
    if (list)
        N::Element::SetValue(target, UString("Destinations"), list);
    return true;
}

// Holds the lease for the whole upload, so other operations on the same host type fail meanwhile
// and ReleaseClients leaves the client alone. link is written only on success and error only on
// failure. Chapters reach Spreaker, Auphonic and Podigee alone; Spreaker, Acast and Iono get no
// cover.
bool PublishDialog::UploadTrack(N::Element* target, const wxString& path, const UString& runName,
    const N::Element* metadata, const std::vector<HostChapter>& chapters, wxString& link, wxString& error, const wxImage* cover)
{
    Lease lease(target);
    HostClient* client = lease.Get();
    if (!client) {
        error = _("This publishing target can not be used now.");
        return false;
    }
    UString title = GetText(metadata, "Title");
    if (title.IsEmpty())
        title = runName;
    bool uploaded = false;
    if (auto* spreaker = dynamic_cast<Spreaker*>(client))
        uploaded = spreaker->UploadTrack(path, title, target, metadata, chapters);
    else if (auto* acast = dynamic_cast<Acast*>(client))
        uploaded = acast->UploadTrack(path, title, target, metadata);
    else if (auto* buzzsprout = dynamic_cast<Buzzsprout*>(client))
        uploaded = buzzsprout->UploadTrack(path, title, target, metadata, cover);
    else if (auto* captivate = dynamic_cast<Captivate*>(client))
        uploaded = captivate->UploadTrack(path, title, target, metadata, cover);
    else if (auto* headliner = dynamic_cast<Headliner*>(client))
        uploaded = headliner->UploadTrack(path, title, target, metadata, cover);
    else if (auto* iono = dynamic_cast<Iono*>(client))
        uploaded = iono->UploadTrack(path, title, target, metadata);
    else if (auto* auphonic = dynamic_cast<Auphonic*>(client))
        uploaded = auphonic->UploadTrack(path, title, target, metadata, cover, chapters);
    else if (auto* podcastCo = dynamic_cast<PodcastCo*>(client))
        uploaded = podcastCo->UploadTrack(path, title, target, metadata, cover);
    else if (auto* podbean = dynamic_cast<Podbean*>(client))
        uploaded = podbean->UploadTrack(path, title, target, metadata, cover);
    else if (auto* podigee = dynamic_cast<Podigee*>(client))
        uploaded = podigee->UploadTrack(path, title, target, metadata, chapters, cover);
    // These hosts title the episode with the run's name.
    else if (auto* blubrry = dynamic_cast<Blubrry*>(client))
        uploaded = blubrry->UploadTrack(path, runName, target, metadata, cover);
    else if (auto* libsyn = dynamic_cast<Libsyn*>(client))
        uploaded = libsyn->UploadTrack(path, runName, target, metadata, cover);
    else if (auto* soundCloud = dynamic_cast<SoundCloud*>(client))
        uploaded = soundCloud->UploadTrack(path, runName, target, metadata, cover);
    else {
        // A host that takes no upload of its own (WideOrbit's file goes to its import folder).
        error = _("This publishing target can not be used now.");
        return false;
    }
    if (!uploaded) {
        // Read while the lease still holds, before another operation can change the client's
        // message.
        error = client->GetErrorMessage();
        return false;
    }
    link = client->GetResultLink();
    return true;
}

// Frees the clients but keeps their slots; the next Lease of that type finds the slot without a
// client and makes a new one. Busy ones are skipped because their Lease still uses the raw
// pointer.
void PublishDialog::ReleaseClients()
{
    // A client whose operation still runs stays until its thread is done with it.
    std::lock_guard<std::mutex> lock(g_slotLock);
    for (ClientSlot& slot : Slots())
        if (!slot.busy)
            slot.client.reset();
}
