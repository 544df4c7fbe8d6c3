#include "Publishing/PublishDialog.h"

#include "Foundation/Text/TextUtils.h"
#include "Foundation/Text/UString.h"
#include "Hosts/Spreaker.h"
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

std::map<wxString, PublishDialog::Receiver>& Waiting()
{
    static std::map<wxString, PublishDialog::Receiver> waiting;
    return waiting;
}

} // namespace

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

void PublishDialog::CancelAuthorization(const wxString& state)
{
    Waiting().erase(state);
}

wxString PublishDialog::StateOf(const wxString& url)
{
    const wxString query = url.AfterFirst('?').BeforeFirst('#');
    for (const wxString& pair : wxSplit(query, '&', 0)) {
        if (pair.BeforeFirst('=') != "state")
            continue;
        // Form encoding: "+" stands for a blank.
        wxString raw = pair.AfterFirst('=');
        raw.Replace("+", " ");
        return UrlDecode(UString(raw)).ToWxString();
    }
    return wxString();
}

bool PublishDialog::OnAuthorizationUrl(const wxString& url)
{
    const wxString state = StateOf(url);
    if (state.empty())
        return false;
    const auto it = Waiting().find(state);
    if (it == Waiting().end())
        return false;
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

std::unique_ptr<HostClient> MakeClient(const UString& type, N::Element* target)
{
    if (type == "Spreaker")
        return std::make_unique<Spreaker>(target);
    return nullptr;
}

// The client of the target's type, reused when it was made for this element, else made anew;
// null for an unknown type or while the kept client runs an operation. The slot is busy until
// the Lease ends.
class Lease {
public:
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
            std::unique_ptr<HostClient> client = MakeClient(type, target);
            if (!client)
                return;
            if (!slot) {
                Slots().push_back({ type, nullptr, false });
                slot = &Slots().back();
            }
            slot->client = std::move(client);
        }
        slot->busy = true;
        m_type = type;
        m_client = slot->client.get();
    }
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
    for (const wxString& pair : wxSplit(address.AfterFirst('?'), '&', 0))
        if (!pair.empty() && pair.BeforeFirst('=') != "state")
            query += (query.empty() ? "" : "&") + pair;
    query += (query.empty() ? "state=" : "&state=") + UrlEncode(state);
    return base + "?" + query;
}

} // namespace

N::Element* PublishDialog::NewTarget(const UString& type)
{
    if (type != "Spreaker")
        return nullptr;
    auto* target = new N::Element(UString("Target"));
    SetText(target, "Type", "Spreaker");
    SetText(target, "Name", "Spreaker");
    SetText(target, "Format", "MP3");
    SetText(target, "LaunchWebsite", Spreaker::GetAuthorizationAddress().ToWxString());
    return target;
}

bool PublishDialog::StartAuthorization(N::Element* target)
{
    const wxString address = GetText(target, "LaunchWebsite").ToWxString();
    if (!target || address.empty())
        return false;
    SetText(target, "Status", _("Awaiting authorization response"));
    N::Ref<N::Element> kept = N::Ref<N::Element>::Share(target);
    const wxString state = BeginAuthorization([kept](const wxString& url) { Authorize(kept.get(), UString(url)); });
    if (OpenWithSystem(UString(WithState(address, state))))
        return true;
    CancelAuthorization(state);
    return false;
}

int PublishDialog::Authorize(N::Element* target, const UString& redirect)
{
    int status = 0;
    {
        Lease lease(target);
        if (auto* spreaker = dynamic_cast<Spreaker*>(lease.Get()))
            status = spreaker->Authorize(redirect);
    }
    SetText(target, "Status", HostClient::IsSuccess(status) ? _("Authorization granted") : _("Authorization failed"));
    return 0;
}

bool PublishDialog::VerifyConnection(N::Element* target)
{
    Lease lease(target);
    auto* spreaker = dynamic_cast<Spreaker*>(lease.Get());
    if (!spreaker)
        return false;
    const int status = spreaker->Authorize(UString());
    if (!HostClient::IsSuccess(status)) {
        wxLogError("%s", wxString::Format(_("Can not connect to \"%s\"."), GetText(target, "Name").ToWxString()) + "\n"
                + GetHttpErrorText(status));
        return false;
    }
    N::Property* shows = spreaker->GetShows();
    if (shows)
        N::Element::SetValue(target, UString("Destinations"), shows);
    return true;
}

bool PublishDialog::UploadTrack(N::Element* target, const wxString& path, const UString& runName,
    const N::Element* metadata, const std::vector<HostChapter>& chapters, wxString& link, wxString& error)
{
    Lease lease(target);
    auto* spreaker = dynamic_cast<Spreaker*>(lease.Get());
    if (!spreaker) {
        error = _("This publishing target can not be used now.");
        return false;
    }
    UString title = GetText(metadata, "Title");
    if (title.IsEmpty())
        title = runName;
    if (!spreaker->UploadTrack(path, title, target, metadata, chapters)) {
        error = spreaker->GetErrorMessage();
        return false;
    }
    link = spreaker->GetResultLink();
    return true;
}

void PublishDialog::ReleaseClients()
{
    // A client whose operation still runs stays until its thread is done with it.
    std::lock_guard<std::mutex> lock(g_slotLock);
    for (ClientSlot& slot : Slots())
        if (!slot.busy)
            slot.client.reset();
}
