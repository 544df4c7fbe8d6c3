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
    bool cancelled = false;
    const int fd = FinishFdCall(source, result, cancelled);
    // A cancelled call belongs to an inhibitor that is gone.
    if (cancelled)
        return;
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
