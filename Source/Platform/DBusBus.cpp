/*
 * Opens private bus connections and finishes calls that return a file descriptor. The session bus
 * is first looked for in the environment, because asking GDBus for its address could start one.
 * Failures come back as null or -1 without a message.
 */
#include "Platform/DBusBus.h"

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <sys/stat.h>
#include <cstdlib>
#include <string>

bool SessionBusKnown()
{
    const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
    // A set address counts as known without being tried; connecting may still fail.
    if (address && *address)
        return true;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return false;
    struct stat info;
    // With XDG_RUNTIME_DIR at /run/user/1000 this looks for a socket at /run/user/1000/bus.
    return stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

GDBusConnection* OpenBusConnection(GBusType bus)
{
    if (bus == G_BUS_TYPE_SESSION && !SessionBusKnown())
        return nullptr;
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(bus, nullptr, &error);
    GDBusConnection* connection = address
        ? g_dbus_connection_new_for_address_sync(address,
              GDBusConnectionFlags(
                  G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
              nullptr, nullptr, &error)
        : nullptr;
    g_free(address);
    // Failure of either step ends here; both calls accept null.
    g_clear_error(&error);
    if (connection)
        g_dbus_connection_set_exit_on_close(connection, FALSE);
    return connection;
}

int FinishFdCall(GObject* source, GAsyncResult* result, bool& cancelled)
{
    GUnixFDList* fds = nullptr;
    GError* error = nullptr;
    GVariant* reply
        = g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source), &fds, result, &error);
    // Has to be read before the error is cleared.
    cancelled = !reply && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    int fd = -1;
    if (reply) {
        gint32 index = -1;
        g_variant_get(reply, "(h)", &index);
        // The reply carries an index into the descriptor list, not a descriptor. The list hands
        // out a duplicate, which stays open when the list is released below.
        if (fds && index >= 0 && index < g_unix_fd_list_get_length(fds))
            fd = g_unix_fd_list_get(fds, index, nullptr);
        g_variant_unref(reply);
    }
    if (fds)
        g_object_unref(fds);
    if (cancelled && fd >= 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}
