/*
 * Keeps one catalogue of MIDI endpoints for the process and opens devices on them by name. The
 * catalogue and the devices it opened share the backend, so a device goes on working after the
 * catalogue is deleted. Set-up notices arrive on the receive thread and become work for the UI
 * thread, where both lists are read again; a small shared record tells such late work whether the
 * catalogue still exists. Outgoing messages are unpacked to bytes for the backend, and incoming
 * ones are packed and handed to the receiver under a lock.
 */
#include "Engine/Midi/MidiDevices.h"

#include "Engine/Midi/AlsaMidiBackend.h"

#include <wx/app.h>
#include <wx/toplevel.h>

#include <cstring>

namespace MIDI {
namespace {

Devices* s_devices = nullptr;

// The SysEx requests: each message is copied into the next of 32 slots, which is reused only
// 32 messages later, so a backend that sends asynchronously may keep up to 32 in flight.
struct SysExSlots {
    uint8_t data[32][Device::kMaxSysEx];
    std::atomic<uint32_t> counter { 0 };
};
SysExSlots s_sysEx;

void FillEntries(N::Collection* entries, const std::vector<std::string>& names)
{
    entries->Clear();
    for (size_t i = 0; i < names.size(); ++i) {
        auto* entry = new N::Element(N::GetElementType());
        const N::Property name(UString(names[i].c_str()));
        // The position in the backend's list is what OpenInput and OpenOutput take, so entries
        // must stay numbered in list order.
        const N::Property id { int(i) };
        entry->SetValue(N::Names::Name(), &name);
        entry->SetValue("ID", &id);
        entries->Add(entry);
        entry->Release();
    }
}

} // namespace

void PostToUiThread(std::function<void()> work)
{
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->CallAfter(std::move(work));
}

Devices::Devices(std::unique_ptr<Backend> backend)
    : m_shared(std::make_shared<Shared>())
    , m_backend(std::move(backend))
    , m_inputs(new N::Collection)
    , m_outputs(new N::Collection)
{
    // Set before Open, because a notice may come as soon as the client exists. The callback holds
    // the record, not this, and so may outlive the catalogue.
    m_shared->devices = this;
    std::shared_ptr<Shared> shared = m_shared;
    if (m_backend && !m_backend->Open("Quillstone", [shared] { OnSetupChanged(shared); }))
        m_backend.reset();
    Refresh();
}

Devices::~Devices()
{
    // Cleared first: refreshes still queued run later on this same thread and then find null.
    m_shared->devices = nullptr;
    // The backend's receive thread ends with it, before the catalogue it reports to.
    m_backend.reset();
    m_inputs->Release();
    m_outputs->Release();
}

Devices* Devices::Get()
{
    if (!s_devices)
        s_devices = new Devices(CreateAlsaMidiBackend());
    return s_devices;
}

Devices* Devices::Install(std::unique_ptr<Backend> backend)
{
    Destroy();
    s_devices = new Devices(std::move(backend));
    return s_devices;
}

void Devices::Destroy()
{
    delete s_devices;
    s_devices = nullptr;
}

void Devices::Refresh()
{
    FillEntries(m_inputs, m_backend ? m_backend->ListEndpoints(false) : std::vector<std::string>());
    FillEntries(m_outputs, m_backend ? m_backend->ListEndpoints(true) : std::vector<std::string>());
}

void Devices::OnSetupChanged(const std::shared_ptr<Shared>& shared)
{
    // On the receive thread: the catalogue is read again on the UI thread.
    const bool first = !shared->posted.exchange(true);
    // The exchange answers true for one notice only, so later ones refresh the lists but queue no
    // event.
    PostToUiThread([shared, first] {
        Devices* devices = shared->devices.load();
        if (!devices)
            return;
        devices->Refresh();
        if (!first)
            return;
        wxApp* gui = dynamic_cast<wxApp*>(wxAppConsole::GetInstance());
        if (wxWindow* window = gui ? gui->GetTopWindow() : nullptr) {
            window->GetEventHandler()->QueueEvent(new wxCommandEvent(MidiSetupChangedEvent));
        }
    });
}

Device* Devices::Open(N::Collection* entries, const UString& name, bool output)
{
    const N::Property key(name);
    auto* entry = static_cast<N::Element*>(entries->FindByValue(N::Names::Name(), &key));
    if (!entry)
        return nullptr;
    return new Device(m_backend, N::Property::ToInt(entry->GetValue("ID")), output);
}

Device* Devices::FindInput(const UString& name)
{
    return Open(m_inputs, name, false);
}

Device* Devices::FindOutput(const UString& name)
{
    return Open(m_outputs, name, true);
}

Device::Device(std::shared_ptr<Backend> backend, int index, bool output)
    : N::Element(N::GetElementType())
    , m_backend(std::move(backend))
    , m_index(index)
    , m_output(output)
{
    if (!m_backend)
        return;
    // The input callback holds a plain this, which is why the destructor must close the handle
    // before the members go.
    if (output)
        m_handle = m_backend->OpenOutput(index);
    else
        m_handle = m_backend->OpenInput(
            index, [this](const uint8_t* bytes, size_t length, uint32_t time) { OnInput(bytes, length, time); });
}

Device::~Device()
{
    if (m_backend && m_handle >= 0)
        m_backend->Close(m_handle);
}

void Device::SetReceiver(Receiver receiver)
{
    // OnInput holds this lock while the receiver runs, so the old receiver is finished once this
    // returns. A receiver must not call SetReceiver on its own device: it would wait for itself.
    std::lock_guard<std::mutex> lock(m_receiverLock);
    m_receiver = std::move(receiver);
}

void Device::OnInput(const uint8_t* bytes, size_t length, uint32_t time)
{
    // Only single three-byte messages count; running status, SysEx and anything longer or
    // shorter are passed over.
    if (length != 3)
        return;
    std::lock_guard<std::mutex> lock(m_receiverLock);
    if (m_receiver)
        m_receiver(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16, time);
}

void Device::Send(uint32_t packed)
{
    if (!m_backend || m_handle < 0)
        return;
    const uint8_t bytes[3] = { uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16) };
    // Kinds C0 and D0 go out as two bytes: 0x05C2 unpacks to C2 05 00 and C2 05 is sent.
    const uint8_t kind = bytes[0] & 0xF0;
    m_backend->Send(m_handle, bytes, kind == 0xC0 || kind == 0xD0 ? 2 : 3);
}

void Device::SendShort(int channel, int status, int data1, int data2)
{
    // Channel 2, status 0x90 and data 60 and 100 pack to 0x643C92.
    Send(uint32_t((status | channel) & 255) | uint32_t(data1 & 127) << 8 | uint32_t(data2 & 127) << 16);
}

bool Device::SendSysEx(const uint8_t* bytes, size_t length)
{
    if (!m_backend || m_handle < 0 || !bytes || !length || length > kMaxSysEx)
        return false;
    // The atomic step gives concurrent senders different slots without a lock.
    uint8_t* slot = s_sysEx.data[s_sysEx.counter.fetch_add(1) % 32];
    memcpy(slot, bytes, length);
    return m_backend->Send(m_handle, slot, length);
}

} // namespace MIDI
