#include "Platform/QuitRequestWatch.h"

#include "Platform/DBusBus.h"

#include <gio/gunixfdlist.h>
#include <glib-unix.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

const int kSignals[] = { SIGTERM, SIGHUP };
int s_pipe[2] = { -1, -1 };
struct sigaction s_previous[2];
QuitRequestWatch* s_running = nullptr;

void WriteToPipe(int signal)
{
    const int saved = errno;
    const char byte = char(signal);
    // A full pipe already holds a request; nothing is lost by dropping this one.
    [[maybe_unused]] ssize_t written = write(s_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

QuitRequestWatch::QuitRequestWatch(Handler handler)
    : m_handler(std::move(handler))
{
}

QuitRequestWatch::~QuitRequestWatch()
{
    if (m_started) {
        for (size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &s_previous[i], nullptr);
        if (m_pipeSource)
            g_source_remove(m_pipeSource);
        close(s_pipe[0]);
        close(s_pipe[1]);
        s_pipe[0] = s_pipe[1] = -1;
        s_running = nullptr;
    }
    if (m_cancel) {
        g_cancellable_cancel(m_cancel);
        g_object_unref(m_cancel);
    }
    if (m_connection) {
        if (m_subscription)
            g_dbus_connection_signal_unsubscribe(m_connection, m_subscription);
        g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
        g_object_unref(m_connection);
    }
    ReleaseShutdownLock();
}

bool QuitRequestWatch::Start()
{
    if (m_started || s_running)
        return false;
    if (pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    m_started = true;
    s_running = this;
    m_pipeSource = g_unix_fd_add(s_pipe[0], G_IO_IN, &QuitRequestWatch::OnPipe, this);
    struct sigaction action = {};
    action.sa_handler = &WriteToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &action, &s_previous[i]);

    m_connection = OpenBusConnection(G_BUS_TYPE_SYSTEM);
    if (m_connection) {
        m_subscription = g_dbus_connection_signal_subscribe(m_connection, "org.freedesktop.login1",
            "org.freedesktop.login1.Manager", "PrepareForShutdown", "/org/freedesktop/login1", nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, &QuitRequestWatch::OnSignal, this, nullptr);
        RequestLock();
    }
    return true;
}

void QuitRequestWatch::RequestLock()
{
    if (!m_cancel)
        m_cancel = g_cancellable_new();
    g_dbus_connection_call_with_unix_fd_list(m_connection, "org.freedesktop.login1", "/org/freedesktop/login1",
        "org.freedesktop.login1.Manager", "Inhibit",
        g_variant_new("(ssss)", "shutdown", "Quillstone", "Keeping the session safe", "delay"),
        G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, m_cancel,
        &QuitRequestWatch::OnInhibitReply, this);
}

void QuitRequestWatch::ReleaseShutdownLock()
{
    if (m_lockFd >= 0) {
        close(m_lockFd);
        m_lockFd = -1;
    }
}

gboolean QuitRequestWatch::OnPipe(gint fd, GIOCondition, gpointer data)
{
    char bytes[16];
    bool requested = false;
    while (read(fd, bytes, sizeof bytes) > 0)
        requested = true;
    auto* self = static_cast<QuitRequestWatch*>(data);
    if (requested && self->m_handler)
        self->m_handler(kSignal);
    return G_SOURCE_CONTINUE;
}

void QuitRequestWatch::OnSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
    GVariant* parameters, gpointer data)
{
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
        return;
    gboolean starting = FALSE;
    g_variant_get(parameters, "(b)", &starting);
    auto* self = static_cast<QuitRequestWatch*>(data);
    if (!starting) {
        // The shutdown was called off: the next one is waited for again.
        if (self->m_lockFd < 0)
            self->RequestLock();
        return;
    }
    if (self->m_handler)
        self->m_handler(kShutdown);
}

void QuitRequestWatch::OnInhibitReply(GObject* source, GAsyncResult* result, gpointer data)
{
    bool cancelled = false;
    const int fd = FinishFdCall(source, result, cancelled);
    if (cancelled)
        return;
    auto* self = static_cast<QuitRequestWatch*>(data);
    if (fd < 0)
        return;
    if (self->m_lockFd < 0)
        self->m_lockFd = fd;
    else
        close(fd);
}
