/*
 * Listens for the portal's SettingChanged signal on a private session-bus connection and runs the
 * callback when the colour scheme is the setting named. The new value is not passed on, so the
 * callback has to read it itself.
 */
#include "Platform/ColorSchemeWatch.h"

#include "Platform/DBusBus.h"

#include <cstring>

ColorSchemeWatch::ColorSchemeWatch(std::function<void()> changed)
    : m_changed(std::move(changed))
{
    m_connection = OpenBusConnection(G_BUS_TYPE_SESSION);
    if (!m_connection)
        return;
    // The portal's unique name is not known in advance: any sender of the portal's interface.
    m_subscription = g_dbus_connection_signal_subscribe(m_connection, nullptr, "org.freedesktop.portal.Settings",
        "SettingChanged", "/org/freedesktop/portal/desktop", "org.freedesktop.appearance", G_DBUS_SIGNAL_FLAGS_NONE,
        &ColorSchemeWatch::OnSignal, this, nullptr);
}

ColorSchemeWatch::~ColorSchemeWatch()
{
    if (!m_connection)
        return;
    // The subscription holds a raw pointer to this object, so it ends before the object and its
    // connection go.
    if (m_subscription)
        g_dbus_connection_signal_unsubscribe(m_connection, m_subscription);
    g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
    g_object_unref(m_connection);
}

void ColorSchemeWatch::OnSignal(GDBusConnection*, const char*, const char*, const char*, const char*,
    GVariant* variant, void* data)
{
    // Reading a value of another shape with the format below would be a programming error in GLib.
    if (!g_variant_is_of_type(variant, G_VARIANT_TYPE("(ssv)")))
        return;
    const char* group = nullptr;
    const char* key = nullptr;
    GVariant* value = nullptr;
    // The two strings are borrowed from the signal's parameters, while the value is a new
    // reference that must be released.
    g_variant_get(variant, "(&s&sv)", &group, &key, &value);
    const bool scheme = group && key && std::strcmp(group, "org.freedesktop.appearance") == 0
        && std::strcmp(key, "color-scheme") == 0;
    if (value)
        g_variant_unref(value);
    auto* watch = static_cast<ColorSchemeWatch*>(data);
    if (scheme && watch->m_changed)
        watch->m_changed();
}
