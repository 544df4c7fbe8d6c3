// Synchronization: the peer synchronisation with the companion recorder apps on the local
// network, reached through Synchronization::Get. So far the list of known peers and the queue of
// clips handed to a peer; nothing finds peers or uploads the queued clips yet, so the list stays
// empty unless something puts a peer into it.
//
// The peer list is guarded by a lock (finding peers will run on threads of its own); the queue
// holds session objects and belongs to the UI thread.
#pragma once

#include "Foundation/Text/UString.h"
#include "Session/Tracks/Region.h"

#include <mutex>
#include <utility>
#include <vector>

class Synchronization {
public:
    // One peer known on the network: its name and whether it is a companion recorder app.
    struct Peer {
        UString name;
        bool recorder = false;
    };

    static Synchronization* Get();

    // The name of the first known peer that is a companion recorder app; empty when none is.
    UString FindRecorderPeer() const;
    // Queues the clip for upload to the named peer; false, after logging "Could not locate %s",
    // when no peer of that name is known (or there is no clip).
    bool SendToPeer(const UString& peer, Region* clip);

    // The known peers: a peer found (again) replaces the entry of its name; a vanished one goes.
    void AddPeer(const UString& name, bool recorder);
    void RemovePeer(const UString& name);
    std::vector<Peer> GetPeers() const;

    // The clips waiting for their upload, oldest first: the peer's name and the clip.
    const std::vector<std::pair<UString, N::Ref<Region>>>& GetQueue() const { return m_queue; }
    void ClearQueue() { m_queue.clear(); }

private:
    mutable std::mutex m_lock;
    std::vector<Peer> m_peers;
    std::vector<std::pair<UString, N::Ref<Region>>> m_queue;
};
