#include "Platform/SoundCardMonitor.h"

#include <wx/app.h>
#include <wx/toplevel.h>
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <cctype>
#include <cstring>
#include <thread>

void NotifyAudioDeviceChange(int value)
{
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (!app)
        return;
    // CallAfter queues safely from any thread; the window is looked up on the UI thread.
    app->CallAfter([value] {
        wxApp* gui = dynamic_cast<wxApp*>(wxAppConsole::GetInstance());
        if (wxWindow* window = gui ? gui->GetTopWindow() : nullptr) {
            auto* event = new wxCommandEvent(AudioDeviceChangedEvent);
            event->SetInt(value);
            window->GetEventHandler()->QueueEvent(event);
        }
    });
}

struct SoundCardMonitor::State {
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    int stopFd = -1;
    std::thread thread;

    ~State()
    {
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
        if (stopFd >= 0)
            close(stopFd);
    }
};

SoundCardMonitor::SoundCardMonitor(std::function<void(int)> notify)
    : m_notify(std::move(notify))
{
}

SoundCardMonitor::~SoundCardMonitor()
{
    Stop();
}

bool SoundCardMonitor::IsCardEvent(const char* action, const char* sysname)
{
    if (!action || !sysname || (strcmp(action, "add") != 0 && strcmp(action, "remove") != 0))
        return false;
    if (strncmp(sysname, "card", 4) != 0 || !sysname[4])
        return false;
    for (const char* p = sysname + 4; *p; ++p)
        if (!isdigit(uint8_t(*p)))
            return false;
    return true;
}

bool SoundCardMonitor::Start()
{
    if (m_state)
        return true;
    auto state = std::make_shared<State>();
    state->context = udev_new();
    if (!state->context)
        return false;
    state->monitor = udev_monitor_new_from_netlink(state->context, "udev");
    if (!state->monitor || udev_monitor_filter_add_match_subsystem_devtype(state->monitor, "sound", nullptr) < 0
        || udev_monitor_enable_receiving(state->monitor) < 0)
        return false;
    state->stopFd = eventfd(0, EFD_CLOEXEC);
    if (state->stopFd < 0)
        return false;
    State* raw = state.get();
    std::function<void(int)> notify = m_notify;
    state->thread = std::thread([raw, notify] {
        pollfd fds[2] = { { udev_monitor_get_fd(raw->monitor), POLLIN, 0 }, { raw->stopFd, POLLIN, 0 } };
        for (;;) {
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (fds[1].revents)
                break;
            if (!(fds[0].revents & POLLIN))
                continue;
            if (udev_device* device = udev_monitor_receive_device(raw->monitor)) {
                if (IsCardEvent(udev_device_get_action(device), udev_device_get_sysname(device)) && notify)
                    notify(1);
                udev_device_unref(device);
            }
        }
    });
    m_state = std::move(state);
    return true;
}

void SoundCardMonitor::Stop()
{
    if (!m_state)
        return;
    const uint64_t one = 1;
    if (write(m_state->stopFd, &one, sizeof(one)) < 0) {
        // The eventfd cannot be full with one write; nothing else to do.
    }
    if (m_state->thread.joinable())
        m_state->thread.join();
    m_state.reset();
}
