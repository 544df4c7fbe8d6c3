/*
 * Sends and receives MIDI through the ALSA sequencer, using one client with one input and one
 * output port that all connections share. Open creates them and starts a thread that waits for
 * events, turns them back into MIDI bytes and calls the inputs registered for the sender's
 * address. An input is a subscription of the shared port, while an output is only a remembered
 * address that Send delivers to directly. Endpoints are chosen by their index in a list that is
 * built anew for each call. The destructor stops the thread before it frees what the thread uses.
 */
#include "Engine/Midi/AlsaMidiBackend.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace MIDI {
namespace {

struct Endpoint {
    std::string name;
    int client = 0;
    int port = 0;
};

class AlsaMidiBackend : public Backend {
public:
    ~AlsaMidiBackend() override
    {
        // Joinable only after a successful Open. Eight bytes written to the eventfd make it
        // readable, which wakes the poll in Receive and ends its loop. The descriptors and the
        // sequencer are closed after the join, as the thread polls them.
        if (m_thread.joinable()) {
            const uint64_t one = 1;
            if (write(m_stopFd, &one, sizeof one) < 0) { }
            m_thread.join();
        }
        if (m_stopFd >= 0)
            close(m_stopFd);
        if (m_encoder)
            snd_midi_event_free(m_encoder);
        if (m_seq)
            snd_seq_close(m_seq);
    }

    bool Open(const char* clientName, std::function<void()> setupChanged) override
    {
        // A second Open changes nothing: the first name and callback stay.
        if (m_seq)
            return true;
        // Non-blocking, so that Receive can read until the queue is empty and then return to poll,
        // where it also sees the stop signal.
        if (snd_seq_open(&m_seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
            m_seq = nullptr;
            return false;
        }
        snd_seq_set_client_name(m_seq, clientName);
        m_client = snd_seq_client_id(m_seq);
        const unsigned type = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION;
        // Capabilities are seen from the other clients: they write to the input port and read from
        // the output port.
        m_inPort = snd_seq_create_simple_port(
            m_seq, "Input", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, type);
        m_outPort
            = snd_seq_create_simple_port(m_seq, "Output", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, type);
        m_stopFd = eventfd(0, EFD_CLOEXEC);
        if (m_inPort < 0 || m_outPort < 0 || m_stopFd < 0 || snd_midi_event_new(256, &m_encoder) < 0) {
            snd_seq_close(m_seq);
            // Null marks the backend as not open: the endpoint lists are empty and Open can be
            // tried again.
            m_seq = nullptr;
            return false;
        }
        // Stored before the thread starts, because Receive reads it without a lock.
        m_setupChanged = std::move(setupChanged);
        // The system's announce port reports clients and ports that come, go or change.
        snd_seq_connect_from(m_seq, m_inPort, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        m_thread = std::thread([this] { Receive(); });
        return true;
    }

    std::vector<std::string> ListEndpoints(bool destinations) override
    {
        std::vector<std::string> names;
        for (const Endpoint& endpoint : Enumerate(destinations))
            names.push_back(endpoint.name);
        return names;
    }

    int OpenInput(int index, InputCallback callback) override
    {
        Endpoint endpoint;
        if (!Find(false, index, endpoint)
            || snd_seq_connect_from(m_seq, m_inPort, endpoint.client, endpoint.port) < 0)
            return -1;
        // The subscription comes first; events that arrive before the entry is in the table match
        // no input and are dropped.
        std::lock_guard<std::mutex> lock(m_inputLock);
        const int handle = m_nextHandle++;
        m_inputs[handle] = { Address(endpoint.client, endpoint.port), std::move(callback) };
        return handle;
    }

    int OpenOutput(int index) override
    {
        Endpoint endpoint;
        if (!Find(true, index, endpoint))
            return -1;
        std::lock_guard<std::mutex> lock(m_sendLock);
        const int handle = m_nextHandle++;
        m_outputs[handle] = Address(endpoint.client, endpoint.port);
        return handle;
    }

    // Both tables draw handles from one counter, so a handle is in one of them at most. The send
    // lock is released before the input lock is taken, so the two are never held together.
    void Close(int handle) override
    {
        {
            std::lock_guard<std::mutex> lock(m_sendLock);
            if (m_outputs.erase(handle))
                return;
        }
        std::lock_guard<std::mutex> lock(m_inputLock);
        auto found = m_inputs.find(handle);
        if (found == m_inputs.end())
            return;
        const int address = found->second.source;
        m_inputs.erase(found);
        // Another input on the same source still needs the subscription.
        for (const auto& input : m_inputs)
            if (input.second.source == address)
                return;
        snd_seq_disconnect_from(m_seq, m_inPort, address >> 8, address & 255);
    }

    // Sends one message per call: bytes after the first complete message are ignored, and an
    // incomplete one returns false. 90 3C 64 is complete at its third byte, 90 3C alone is not.
    bool Send(int handle, const uint8_t* bytes, size_t length) override
    {
        if (!length)
            return false;
        std::lock_guard<std::mutex> lock(m_sendLock);
        auto found = m_outputs.find(handle);
        if (found == m_outputs.end())
            return false;
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        if (bytes[0] == 0xF0) {
            // The event only points to the caller's bytes, which is enough because it is sent
            // before Send returns.
            snd_seq_ev_set_sysex(&event, unsigned(length), const_cast<uint8_t*>(bytes));
        } else {
            // Clears what an earlier incomplete message left behind, as well as its running
            // status.
            snd_midi_event_reset_encode(m_encoder);
            bool complete = false;
            for (size_t i = 0; i < length && !complete; ++i)
                complete = snd_midi_event_encode_byte(m_encoder, bytes[i], &event) == 1;
            if (!complete)
                return false;
        }
        snd_seq_ev_set_source(&event, m_outPort);
        snd_seq_ev_set_dest(&event, found->second >> 8, found->second & 255);
        // Bypasses the sequencer's queues, and the direct output below needs no draining.
        snd_seq_ev_set_direct(&event);
        return snd_seq_event_output_direct(m_seq, &event) >= 0;
    }

private:
    struct Input {
        int source = 0;
        InputCallback callback;
    };

    // Packs both numbers into one key: client 20, port 1 gives 5121, from which >> 8 yields 20 and
    // & 255 yields 1. The port has to fit in 8 bits.
    static int Address(int client, int port) { return (client << 8) | port; }

    std::vector<Endpoint> Enumerate(bool destinations)
    {
        std::vector<Endpoint> endpoints;
        if (!m_seq)
            return endpoints;
        const unsigned need = destinations ? SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE
                                           : SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
        snd_seq_client_info_t* client;
        snd_seq_port_info_t* port;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_alloca(&port);
        // ALSA's queries return the next entry after the given one, so -1 starts at the first. The
        // same goes for the ports of each client.
        snd_seq_client_info_set_client(client, -1);
        while (snd_seq_query_next_client(m_seq, client) >= 0) {
            const int id = snd_seq_client_info_get_client(client);
            if (id == SND_SEQ_CLIENT_SYSTEM || id == m_client)
                continue;
            snd_seq_port_info_set_client(port, id);
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(m_seq, port) >= 0) {
                const unsigned caps = snd_seq_port_info_get_capability(port);
                // Both capabilities are needed: a port that can be written to but not subscribed
                // to is left out.
                if ((caps & SND_SEQ_PORT_CAP_NO_EXPORT) || (caps & need) != need)
                    continue;
                endpoints.push_back({ snd_seq_port_info_get_name(port), id, snd_seq_port_info_get_port(port) });
            }
        }
        return endpoints;
    }

    // The index counts in the list as it is now, so one taken from an earlier list is valid only
    // while the setup stays the same.
    bool Find(bool destinations, int index, Endpoint& endpoint)
    {
        std::vector<Endpoint> endpoints = Enumerate(destinations);
        if (index < 0 || size_t(index) >= endpoints.size())
            return false;
        endpoint = endpoints[size_t(index)];
        return true;
    }

    static bool IsSetupChange(const snd_seq_event_t& event)
    {
        switch (event.type) {
        case SND_SEQ_EVENT_CLIENT_START:
        case SND_SEQ_EVENT_CLIENT_EXIT:
        case SND_SEQ_EVENT_CLIENT_CHANGE:
        case SND_SEQ_EVENT_PORT_START:
        case SND_SEQ_EVENT_PORT_EXIT:
        case SND_SEQ_EVENT_PORT_CHANGE:
            return true;
        default:
            return false;
        }
    }

    void Receive()
    {
        snd_midi_event_t* decoder = nullptr;
        if (snd_midi_event_new(256, &decoder) < 0)
            return;
        // Every message whole, with its status byte: running status would shorten repeated ones.
        snd_midi_event_no_status(decoder, 1);
        const int count = snd_seq_poll_descriptors_count(m_seq, POLLIN);
        // One more than ALSA needs: the last slot is for the stop descriptor.
        std::vector<pollfd> fds(size_t(count) + 1);
        snd_seq_poll_descriptors(m_seq, fds.data(), unsigned(count), POLLIN);
        fds[size_t(count)] = { m_stopFd, POLLIN, 0 };
        for (;;) {
            if (poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (fds[size_t(count)].revents)
                break;
            snd_seq_event_t* event = nullptr;
            int result;
            // Reads until the queue is empty. ENOSPC reports that events were lost to an overrun,
            // so reading goes on; there may be no event then, hence the null test.
            while ((result = snd_seq_event_input(m_seq, &event)) >= 0 || result == -ENOSPC) {
                if (!event)
                    continue;
                if (event->source.client == SND_SEQ_CLIENT_SYSTEM) {
                    // Changes to this client's own ports are not passed on. The callback runs on
                    // the receive thread.
                    if (IsSetupChange(*event) && event->data.addr.client != m_client && m_setupChanged)
                        m_setupChanged();
                    continue;
                }
                uint8_t bytes[256];
                snd_midi_event_reset_decode(decoder);
                const long length = snd_midi_event_decode(decoder, bytes, sizeof bytes, event);
                if (length <= 0)
                    continue;
                timespec now;
                clock_gettime(CLOCK_MONOTONIC, &now);
                // Only the low 32 bits of the nanoseconds are kept, so the time wraps about every
                // 4.29 seconds.
                const uint32_t time = uint32_t(uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec));
                const int source = Address(event->source.client, event->source.port);
                // Held during the callbacks, so that once Close has removed an input its callback
                // is no longer running. A callback must not open or close an input itself, as that
                // takes the same non-recursive lock.
                std::lock_guard<std::mutex> lock(m_inputLock);
                for (const auto& input : m_inputs)
                    if (input.second.source == source && input.second.callback)
                        input.second.callback(bytes, size_t(length), time);
            }
        }
        snd_midi_event_free(decoder);
    }

    snd_seq_t* m_seq = nullptr;
    int m_client = -1;
    int m_inPort = -1;
    int m_outPort = -1;
    int m_stopFd = -1;
    std::function<void()> m_setupChanged;
    std::thread m_thread;
    // The encoder and the outputs belong to senders, the inputs to the receive thread; each
    // table has its lock.
    std::mutex m_sendLock;
    snd_midi_event_t* m_encoder = nullptr;
    std::map<int, int> m_outputs;
    std::mutex m_inputLock;
    std::map<int, Input> m_inputs;
    // Atomic because inputs and outputs take handles under different locks.
    std::atomic<int> m_nextHandle { 0 };
};

} // namespace

std::unique_ptr<Backend> CreateAlsaMidiBackend()
{
    return std::make_unique<AlsaMidiBackend>();
}

} // namespace MIDI
