/*
 * Checks how a light or dark look is worked out from the configuration, GTK theme names, the GTK
 * theme variable and the desktop portal. The first three are tables run through plain calls; the
 * portal needs a real bus, so FakePortal starts a daemon, serves one object from its own thread
 * and lets the test change the answer between reads. Start has to succeed before Serve, which
 * connects to the address Start read. A look is 1 for light, 2 for dark and 0 where there is none.
 */
#include "Platform/Appearance.h"
#include "Support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <future>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A desktop portal of our own on a private session bus: a dbus-daemon started for the test and
// an object on its own thread that answers Settings.Read as told.
class FakePortal {
public:
    // The shape of the reply: Nested puts the number in a variant inside the reply's variant,
    // Single puts it there directly, Text sends a string instead of a number, and NotFound sends a
    // D-Bus error.
    enum Answer { Nested, Single, Text, NotFound };

    ~FakePortal() { Stop(); }

    // False when no bus daemon could be started here.
    bool Start()
    {
        const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
        int out = -1;
        // DO_NOT_REAP_CHILD leaves the daemon for the waitpid in Stop; without it GLib would
        // detach the child and there would be nothing to wait for.
        if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr,
                GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr, &m_daemon,
                nullptr, &out, nullptr, nullptr))
            return false;
        char c;
        // Reads byte by byte and stops at the newline: the daemon keeps running with its output
        // open, so reading on to the end of the stream would block. If it exits early, the address
        // stays empty and Start returns false.
        while (read(out, &c, 1) == 1 && c != '\n')
            m_address += c;
        close(out);
        return !m_address.empty();
    }

    // Puts the portal object on the bus.
    void Serve()
    {
        std::promise<void> ready;
        m_thread = std::thread([this, &ready] { Run(ready); });
        // Waits until Run has asked for the bus name and made its loop, so a read after Serve
        // finds the portal, and Stop sees m_context and m_loop set.
        ready.get_future().wait();
    }

    // The order matters: the loop ends and its thread is joined first, so Run closes its
    // connection while the daemon is still there; only then is the daemon ended.
    void Stop()
    {
        if (m_loop) {
            // Quits through the context, so that the call runs on the thread that is running the
            // loop and wakes it if it is waiting.
            g_main_context_invoke(m_context, [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            }, m_loop);
        }
        if (m_thread.joinable())
            m_thread.join();
        // The pid is 0 when nothing was spawned; kill with pid 0 would signal the test's own
        // process group.
        if (m_daemon > 0) {
            kill(m_daemon, SIGTERM);
            waitpid(m_daemon, nullptr, 0);
            g_spawn_close_pid(m_daemon);
            m_daemon = 0;
        }
    }

    const std::string& Address() const { return m_address; }

    // Set by the test's thread and read by the portal's thread while it serves, hence the atomics.
    std::atomic<int> answer { Nested };
    std::atomic<guint32> scheme { 0 };
    std::atomic<int> calls { 0 };

private:
    static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
    {
        FakePortal& portal = *static_cast<FakePortal*>(self);
        // Counted before the request is checked, so refused calls count too.
        ++portal.calls;
        const gchar *space = nullptr, *key = nullptr;
        // The & in the format borrows the strings from the parameters; they are not to be freed.
        g_variant_get(parameters, "(&s&s)", &space, &key);
        if (g_strcmp0(method, "Read") != 0 || g_strcmp0(space, "org.freedesktop.appearance") != 0
            || g_strcmp0(key, "color-scheme") != 0 || portal.answer == NotFound) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                "Requested setting not found");
            return;
        }
        GVariant* value = portal.answer == Text ? g_variant_new_string("prefer-dark")
                                                : g_variant_new_uint32(portal.scheme);
        // The "(v)" below adds one variant in any case, so this one makes the reply a variant
        // within a variant.
        if (portal.answer == Nested)
            value = g_variant_new_variant(value);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    }

    void Run(std::promise<void>& ready)
    {
        m_context = g_main_context_new();
        // GDBus delivers an object's calls to the context that was the thread's default at
        // registration, so this has to come before the object is registered.
        g_main_context_push_thread_default(m_context);
        GDBusConnection* connection = g_dbus_connection_new_for_address_sync(m_address.c_str(),
            GDBusConnectionFlags(
                G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.freedesktop.portal.Settings'>"
            "<method name='Read'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
            "<arg type='v' direction='out'/></method></interface></node>",
            nullptr);
        static const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
        // Registered before the name is requested, so whoever finds the name also finds the
        // object.
        g_dbus_connection_register_object(connection, "/org/freedesktop/portal/desktop", node->interfaces[0],
            &vtable, this, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u),
            nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply)
            g_variant_unref(reply);
        m_loop = g_main_loop_new(m_context, FALSE);
        ready.set_value();
        g_main_loop_run(m_loop);
        g_main_loop_unref(m_loop);
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
        g_dbus_node_info_unref(node);
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    }

    GPid m_daemon = 0;
    std::string m_address;
    std::thread m_thread;
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
};

// Points the session bus at the address (none when null) while it lives, with no runtime folder
// where a bus of the user could be found.
struct ScopedBusAddress {
    explicit ScopedBusAddress(const char* address) : bus("DBUS_SESSION_BUS_ADDRESS", address) { }

    ScopedEnv runtime { "XDG_RUNTIME_DIR", nullptr };
    ScopedEnv bus;
};

} // namespace

// In each row, following after a choice was applied gives the look of the first step. In the first
// row that look is 2, so the last step still expects 2 and "Dark" although the system now says 1.
TEST(Appearance, ChoosesWhatToApplyFromTheConfigurationAndTheSystem)
{
    // Steps of one process: configured appearance and the system's look at each call, then the
    // appearance to set (0 none) and the theme.
    const struct {
        const char* name;
        struct {
            int configured, system, choice;
            const char* theme;
        } steps[4];
    } cases[] = {
        {"dark system followed, then light, then following the system again",
            {{0, 2, 0, "Dark"}, {1, 2, 1, "Default"}, {0, 2, 2, "Dark"}, {0, 1, 2, "Dark"}}},
        {"light system followed until dark is chosen",
            {{0, 1, 0, "Default"}, {0, 1, 0, "Default"}, {2, 1, 2, "Dark"}, {0, 1, 1, "Default"}}},
        {"the look is read again while nothing was applied",
            {{0, 1, 0, "Default"}, {0, 2, 0, "Dark"}, {1, 2, 1, "Default"}, {0, 2, 1, "Default"}}},
        {"no system appearance: dark theme, nothing set while following",
            {{0, 0, 0, "Dark"}, {1, 0, 1, "Default"}, {0, 0, 0, "Dark"}, {2, 0, 2, "Dark"}}},
    };
    for (const auto& c : cases) {
        // A fresh state for each row, as the decisions depend on the steps before them.
        AppearanceState state;
        for (const auto& step : c.steps) {
            AppearanceState::Decision decision = state.Decide(step.configured, step.system);
            EXPECT_EQ(decision.choice, step.choice) << c.name << ", configured " << step.configured;
            EXPECT_STREQ(decision.theme, step.theme) << c.name << ", configured " << step.configured;
        }
    }
}

TEST(Appearance, GtkThemesThatAreDark)
{
    // "dark" counts in any case and also in the middle of a name, and preferDark is enough by
    // itself. An empty or null name is light here, not unknown.
    const struct {
        const char* theme;
        bool preferDark;
        int look;
    } cases[] = {
        {"Adwaita", false, 1}, {"Adwaita", true, 2}, {"Adwaita-dark", false, 2}, {"Yaru-Dark", false, 2},
        {"Materia-dark-compact", false, 2}, {"Breeze", false, 1}, {"", false, 1}, {nullptr, false, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppearanceFromGtkTheme(c.theme, c.preferDark), c.look) << (c.theme ? c.theme : "null");
}

TEST(Appearance, TheGtkThemeVariableGivesItsVariant)
{
    // A dark name wins over a ":light" variant. Unlike a theme name, an empty or null value gives
    // 0, as it says nothing about the look.
    const struct {
        const char* value;
        int look;
    } cases[] = {
        { "Adwaita:dark", 2 },
        { "Adwaita:DARK", 2 },
        { "Adwaita-dark", 2 },
        { "Adwaita-dark:light", 2 },
        { "Adwaita", 1 },
        { "Adwaita:light", 1 },
        { "Breeze:", 1 },
        { "", 0 },
        { nullptr, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppearanceFromGtkThemeVariable(c.value), c.look) << (c.value ? c.value : "null");
}

TEST(Appearance, PortalColorSchemeWhereThePortalAnswers)
{
    {
        ScopedBusAddress none(nullptr);
        EXPECT_EQ(ReadPortalColorScheme(), -1); // no bus known: none is started either
    }
    FakePortal portal;
    if (!portal.Start())
        GTEST_SKIP() << "dbus-daemon is not available";
    // Declared after the portal, so it is destroyed first: the environment no longer names the bus
    // when the daemon is stopped.
    ScopedBusAddress bus(portal.Address().c_str());
    EXPECT_EQ(ReadPortalColorScheme(), -1); // a bus without a portal
    portal.Serve();
    // Both depths of variant are accepted; a number outside 0 to 2, a string and an error each
    // give -1.
    const struct {
        FakePortal::Answer answer;
        guint32 scheme;
        int expected;
    } cases[] = {
        {FakePortal::Nested, 0, 0}, {FakePortal::Nested, 1, 1}, {FakePortal::Nested, 2, 2},
        {FakePortal::Single, 1, 1}, {FakePortal::Nested, 7, -1}, {FakePortal::Text, 0, -1},
        {FakePortal::NotFound, 0, -1},
    };
    for (const auto& c : cases) {
        portal.answer = c.answer;
        portal.scheme = c.scheme;
        EXPECT_EQ(ReadPortalColorScheme(), c.expected) << c.answer << " " << c.scheme;
    }
    // One call for each row, the refused one included: the value is asked for anew at each read,
    // and a failed read is not repeated.
    EXPECT_EQ(portal.calls, 7);

    // The portal's choice decides the system's look; "no preference" leaves it to GTK.
    portal.answer = FakePortal::Nested;
    // The two scales run opposite ways: the portal's 1 is the look 2 (dark), and its 2 is the look
    // 1 (light).
    portal.scheme = 1;
    EXPECT_EQ(ReadSystemAppearance(), 2);
    portal.scheme = 2;
    EXPECT_EQ(ReadSystemAppearance(), 1);
}
