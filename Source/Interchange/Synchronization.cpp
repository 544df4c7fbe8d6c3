#include "Interchange/Synchronization.h"

#include "Session/Tracks/Region.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>

Synchronization* Synchronization::Get()
{
    // Made on first use and kept for the process, so that a late caller never meets a freed one.
    static Synchronization* instance = new Synchronization;
    return instance;
}

UString Synchronization::FindRecorderPeer() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (const Peer& peer : m_peers)
        if (peer.recorder)
            return peer.name;
    return UString();
}

bool Synchronization::SendToPeer(const UString& peer, Region* clip)
{
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        known = !peer.IsEmpty()
            && std::any_of(m_peers.begin(), m_peers.end(), [&](const Peer& p) { return p.name == peer; });
    }
    if (!known) {
        wxLogWarning(_("Could not locate %s"), peer.ToWxString());
        return false;
    }
    if (!clip)
        return false;
    m_queue.emplace_back(peer, N::Ref<Region>::Share(clip));
    return true;
}

void Synchronization::AddPeer(const UString& name, bool recorder)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (Peer& peer : m_peers)
        if (peer.name == name) {
            peer.recorder = recorder;
            return;
        }
    m_peers.push_back({ name, recorder });
}

void Synchronization::RemovePeer(const UString& name)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_peers.erase(std::remove_if(m_peers.begin(), m_peers.end(), [&](const Peer& p) { return p.name == name; }),
        m_peers.end());
}

std::vector<Synchronization::Peer> Synchronization::GetPeers() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_peers;
}
