#include "Platform/SleepInhibitor.h"

#include "Platform/DBusBus.h"

#include <gio/gunixfdlist.h>
#include <unistd.h>

SleepInhibitor::~SleepInhibitor()
{
    if (m_cancel) {
        g_cancellable_cancel(m_cancel);
        g_object_unref(m_cancel);
    }
    CloseLock();
    if (m_connection) {
        g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
        g_object_unref(m_connection);
    }
}

void SleepInhibitor::SetInhibited(bool on)
{
    if (on == m_wanted)
        return;
    m_wanted = on;
    if (!on) {
        CloseLock();
        return;
    }
    if (m_fd >= 0 || m_pending)
        return;
    if (m_connection && g_dbus_connection_is_closed(m_connection))
        g_clear_object(&m_connection);
    if (!m_connection)
        m_connection = OpenBusConnection(G_BUS_TYPE_SYSTEM);
    if (!m_connection)
        return;
    if (!m_cancel)
        m_cancel = g_cancellable_new();
    m_pending = true;
    g_dbus_connection_call_with_unix_fd_list(m_connection, "org.freedesktop.login1", "/org/freedesktop/login1",
        "org.freedesktop.login1.Manager", "Inhibit",
        g_variant_new("(ssss)", "sleep:idle", "Quillstone", "Playing or recording", "block"),
        G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, m_cancel, &SleepInhibitor::OnReply,
        this);
}

void SleepInhibitor::OnReply(GObject* source, GAsyncResult* result, gpointer data)
{
    GUnixFDList* fds = nullptr;
    GError* error = nullptr;
    GVariant* reply
        = g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source), &fds, result, &error);
    const bool cancelled = !reply && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    int fd = -1;
    if (reply) {
        gint32 index = -1;
        g_variant_get(reply, "(h)", &index);
        if (fds && index >= 0 && index < g_unix_fd_list_get_length(fds))
            fd = g_unix_fd_list_get(fds, index, nullptr);
        g_variant_unref(reply);
    }
    if (fds)
        g_object_unref(fds);
    // A cancelled call belongs to an inhibitor that is gone.
    if (cancelled) {
        if (fd >= 0)
            close(fd);
        return;
    }
    auto* self = static_cast<SleepInhibitor*>(data);
    self->m_pending = false;
    if (fd < 0)
        return;
    if (self->m_wanted && self->m_fd < 0)
        self->m_fd = fd;
    else
        close(fd);
}

void SleepInhibitor::CloseLock()
{
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}
