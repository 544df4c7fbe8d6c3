#include "Appearance.h"
#include "Platform/DBusBus.h"

#include "Foundation/Drawing/DrawingHelpers.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>

namespace {

int s_appearanceMode = 0;
AppearanceState s_state;

// GTK's settings as the user's desktop gave them, taken before the first change of ours, so
// that the system's look can still be read after we switched the program's look.
struct GtkOriginals {
    bool taken = false;
    bool preferDark = false;
    std::string themeName; // the dark theme whose "-dark" we dropped for the light look
    bool themeChanged = false;
};
GtkOriginals s_gtk;

std::string GetThemeName(GtkSettings* settings)
{
    gchar* name = nullptr;
    g_object_get(settings, "gtk-theme-name", &name, nullptr);
    std::string result = name ? name : "";
    g_free(name);
    return result;
}

bool GetPreferDark(GtkSettings* settings)
{
    gboolean dark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark;
}

void TakeGtkOriginals(GtkSettings* settings)
{
    if (s_gtk.taken)
        return;
    s_gtk.taken = true;
    s_gtk.preferDark = GetPreferDark(settings);
}

// Position of "-dark" in a theme name, any case; npos when absent.
size_t FindDarkSuffix(const std::string& name)
{
    for (size_t i = 0; i + 5 <= name.size(); ++i)
        if (strncasecmp(name.c_str() + i, "-dark", 5) == 0)
            return i;
    return std::string::npos;
}

// Tells the program's readers of GTK colours that the look changed: wx drops its cached
// system colours and sends its windows a colour-change event on this notice.
void NotifyThemeChanged(GtkSettings* settings)
{
    g_object_notify(G_OBJECT(settings), "gtk-theme-name");
}

// Sets GTK's look to dark or light. Light also drops a "-dark" from a theme name that is
// dark by itself; dark gives such a theme its name back. The notice goes out only when
// something changed: the program answers it by applying the appearance again, which must
// come to rest.
void SetGtkDark(bool dark)
{
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings)
        return;
    TakeGtkOriginals(settings);
    bool changed = false;
    if (dark) {
        if (s_gtk.themeChanged) {
            g_object_set(settings, "gtk-theme-name", s_gtk.themeName.c_str(), nullptr);
            s_gtk.themeChanged = false;
            changed = true;
        }
        if (!GetPreferDark(settings)) {
            g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
            changed = true;
        }
    } else {
        if (GetPreferDark(settings)) {
            g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
            changed = true;
        }
        std::string theme = GetThemeName(settings);
        size_t suffix = FindDarkSuffix(theme);
        if (suffix != std::string::npos) {
            s_gtk.themeName = theme;
            theme.erase(suffix, 5);
            g_object_set(settings, "gtk-theme-name", theme.c_str(), nullptr);
            s_gtk.themeChanged = true;
            changed = true;
        }
    }
    if (changed)
        NotifyThemeChanged(settings);
}

// Gives GTK back the look the desktop set, after we followed a dark system that is light now.
void RestoreGtkOriginals()
{
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings || !s_gtk.taken)
        return;
    bool changed = false;
    if (s_gtk.themeChanged) {
        g_object_set(settings, "gtk-theme-name", s_gtk.themeName.c_str(), nullptr);
        s_gtk.themeChanged = false;
        changed = true;
    }
    if (GetPreferDark(settings) != s_gtk.preferDark) {
        g_object_set(settings, "gtk-application-prefer-dark-theme", gboolean(s_gtk.preferDark), nullptr);
        changed = true;
    }
    if (changed)
        NotifyThemeChanged(settings);
}

double ReadScreenScale()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return 1.0;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
    return scale > 0 ? double(scale) : 1.0;
}

} // namespace

int GetAppearanceMode()
{
    return s_appearanceMode;
}

void SetAppearanceMode(int mode)
{
    s_appearanceMode = mode >= 0 && mode <= 2 ? mode : 0;
}

AppearanceHooks& GetAppearanceHooks()
{
    static AppearanceHooks hooks;
    return hooks;
}

int AppearanceFromGtkTheme(const char* themeName, bool preferDark)
{
    if (preferDark || (themeName && strcasestr(themeName, "dark")))
        return 2;
    return 1;
}

int ReadPortalColorScheme()
{
    if (!SessionBusKnown())
        return -1;
    // A connection of our own rather than the shared one, which would end the process when
    // the bus goes away.
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    GDBusConnection* bus = address ? g_dbus_connection_new_for_address_sync(address,
                                         GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                             | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                         nullptr, nullptr, &error)
                                   : nullptr;
    g_free(address);
    if (!bus) {
        g_clear_error(&error);
        return -1;
    }
    // A portal that is installed but not running yet may take a moment to start; a desktop
    // without one answers at once that the name is unknown.
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.portal.Desktop",
        "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "Read",
        g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, 1500, nullptr, &error);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply) {
        g_clear_error(&error);
        return -1;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    // Read wraps the setting in one more variant than the newer ReadOne; accept either.
    while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    int scheme = -1;
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
        guint32 number = g_variant_get_uint32(value);
        scheme = number <= 2 ? int(number) : -1;
    }
    if (value)
        g_variant_unref(value);
    return scheme;
}

int AppearanceFromGtkThemeVariable(const char* value)
{
    if (!value || !*value)
        return 0;
    // "Name" or "Name:variant"; GTK takes the variable over its settings and the portal.
    const char* colon = std::strchr(value, ':');
    if (colon && strcasecmp(colon + 1, "dark") == 0)
        return 2;
    const std::string name = colon ? std::string(value, colon) : std::string(value);
    return AppearanceFromGtkTheme(name.c_str(), false);
}

int ReadSystemAppearance()
{
    if (const int fromVariable = AppearanceFromGtkThemeVariable(std::getenv("GTK_THEME")))
        return fromVariable;
    int scheme = ReadPortalColorScheme();
    if (scheme == 1)
        return 2;
    if (scheme == 2)
        return 1;
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings)
        return scheme == 0 ? 1 : 0;
    bool preferDark = s_gtk.taken ? s_gtk.preferDark : GetPreferDark(settings);
    return AppearanceFromGtkTheme(GetThemeName(settings).c_str(), preferDark);
}

AppearanceState::Decision AppearanceState::Decide(int configured, int system)
{
    Decision decision { 0, "Dark" };
    if (system != 0) {
        if (m_recordedSystem == 0)
            m_recordedSystem = system;
        int effective = m_applied != 0 ? m_applied : system;
        if (effective != 2)
            decision.theme = "Default";
    }
    int choice = configured != 0 || m_applied == 0 ? configured : m_recordedSystem;
    if (choice != 0) {
        m_applied = choice;
        decision.choice = choice;
        decision.theme = choice == 2 ? "Dark" : "Default";
    }
    return decision;
}

void ApplyAppearance()
{
    AppearanceHooks& hooks = GetAppearanceHooks();
    int system = hooks.ReadSystemAppearance ? hooks.ReadSystemAppearance() : ReadSystemAppearance();
    AppearanceState::Decision decision = s_state.Decide(s_appearanceMode, system);
    if (decision.choice != 0)
        SetGtkDark(decision.choice == 2);
    else if (s_state.GetApplied() == 0) {
        // GTK 3 does not follow the portal's scheme by itself; following a dark system means
        // asking GTK for the dark variant of the user's theme.
        if (system == 2)
            SetGtkDark(true);
        else
            RestoreGtkOriginals();
    }
    if (hooks.SetTheme)
        hooks.SetTheme(UString(decision.theme));
    SetDisplayScale(ReadScreenScale());
    LoadBackgroundTile();
}
