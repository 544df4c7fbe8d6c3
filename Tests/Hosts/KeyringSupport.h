// A private session bus with an unlocked keyring daemon of a test suite's own, for tests that
// prove secrets are Secret Service items (read back with secret-tool). The process keeps its first
// session bus connection, so a suite starts it once (SetUpTestSuite) and its tests share it.
#pragma once

#include "Support/DBusTestBus.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace HostTest {

inline bool SecretsServiceRuns()
{
    const DBusTest::ToolResult result = DBusTest::RunTool({ "gdbus", "call", "--session", "--dest",
        "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
        "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.secrets" });
    return result.status == 0 && result.output.find("true") != std::string::npos;
}

// A private session bus with an unlocked keyring daemon of the suite's own, started once: the
// process keeps its first session bus connection, so every test of the suite shares one bus.
struct KeyringSetup {
    KeyringSetup()
    {
        if (!bus.IsRunning()) {
            why = "no dbus-daemon";
            return;
        }
        address = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", bus.GetAddress().c_str());
        runtimeDir = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", runtime.Path().c_str());
        const std::string password = runtime.File("password");
        std::ofstream(password) << "test-password";
        keyring = std::make_unique<DBusTest::Service>(std::vector<std::string> { "sh", "-c",
            "exec gnome-keyring-daemon --foreground --unlock --components=secrets <\"$0\"", password });
        running = keyring->IsRunning() && DBusTest::PumpUntil(SecretsServiceRuns, 15000);
        if (!running)
            why = "gnome-keyring-daemon did not start";
    }
    DBusTest::PrivateBus bus;
    TempDir runtime;
    std::unique_ptr<ScopedEnv> address, runtimeDir;
    std::unique_ptr<DBusTest::Service> keyring;
    bool running = false;
    std::string why;
};

inline std::unique_ptr<KeyringSetup>& KeyringHolder()
{
    static std::unique_ptr<KeyringSetup> setup;
    return setup;
}

inline KeyringSetup& Keyring() { return *KeyringHolder(); }

} // namespace HostTest
