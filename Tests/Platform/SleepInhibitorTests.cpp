/*
 * Runs SleepInhibitor against a mock login manager on a private system bus. The request is checked
 * in the mock's call log, the lock itself through HoldsLock() and the list of inhibitors. Since
 * the lock is granted asynchronously, the tests pump the main context between asking and checking.
 * The second test has no bus and expects the wish to be kept, without a lock and without a log
 * entry.
 */
#include "Platform/DBusBus.h"
#include "Platform/SleepInhibitor.h"

#include "Support/DBusTestBus.h"
#include "Support/LogCapture.h"
#include "Support/ScopedEnv.h"
#include "Support/TestMain.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// A file that cannot be opened gives an empty string, which then fails the search for the expected
// call.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The inhibitors the mock login manager holds, as gdbus prints them.
std::string ListInhibitors()
{
    return DBusTest::RunTool({ "gdbus", "call", "--system", "--dest", "org.freedesktop.login1", "--object-path",
                                 "/org/freedesktop/login1", "--method",
                                 "org.freedesktop.login1.Manager.ListInhibitors" })
        .output;
}

bool NameHasOwner(const char* name)
{
    return DBusTest::RunTool({ "gdbus", "call", "--system", "--dest", "org.freedesktop.DBus", "--object-path",
                                 "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", name })
               .output
        == "(true,)";
}

} // namespace

TEST(SleepInhibitor, HoldsTheLoginManagersLockWhileInhibited)
{
    DBusTest::PrivateBus bus;
    ASSERT_TRUE(bus.IsRunning());
    ScopedEnv env("DBUS_SYSTEM_BUS_ADDRESS", bus.GetAddress().c_str());
    const std::string log = TestSupport::GetTestHome() + "/logind-calls.log";
    // With -l the mock writes the calls it receives to the file, which shows the exact arguments
    // and how often the lock was asked for.
    DBusTest::Service logind({ "/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind", "-l", log });
    ASSERT_TRUE(logind.IsRunning());
    ASSERT_TRUE(DBusTest::PumpUntil([] { return NameHasOwner("org.freedesktop.login1"); }, 10000));

    SleepInhibitor inhibitor;
    inhibitor.SetInhibited(true);
    inhibitor.SetInhibited(true); // asked once
    ASSERT_TRUE(DBusTest::PumpUntil([&] { return inhibitor.HoldsLock(); }));
    const std::string calls = ReadFile(log);
    EXPECT_NE(calls.find("Inhibit \"sleep:idle\" \"Quillstone\" \"Playing or recording\" \"block\""),
        std::string::npos)
        << calls;
    // First and last occurrence are at the same place only if there is just one, so the repeated
    // SetInhibited(true) sent no second request.
    EXPECT_EQ(calls.find("Inhibit"), calls.rfind("Inhibit")) << calls;
    EXPECT_NE(ListInhibitors().find("'Quillstone'"), std::string::npos);

    inhibitor.SetInhibited(false);
    EXPECT_FALSE(inhibitor.HoldsLock());
    EXPECT_TRUE(DBusTest::PumpUntil([] { return ListInhibitors() == "(@a(ssssuu) [],)"; }));

    // Lifted before the answer came: the lock granted late is let go at once.
    inhibitor.SetInhibited(true);
    inhibitor.SetInhibited(false);
    // HoldsLock() is false already, so polling for it would end at once. The fixed wait gives the
    // late answer time to arrive and be dropped.
    DBusTest::Pump(300);
    EXPECT_FALSE(inhibitor.HoldsLock());
    EXPECT_TRUE(DBusTest::PumpUntil([] { return ListInhibitors() == "(@a(ssssuu) [],)"; }));
}

TEST(SleepInhibitor, WithoutASystemBusNothingHappens)
{
    ScopedEnv env("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quillstone-system-bus");
    LogCapture log;
    SleepInhibitor inhibitor;
    inhibitor.SetInhibited(true);
    DBusTest::Pump(50);
    EXPECT_FALSE(inhibitor.HoldsLock());
    // IsInhibited() tells what was asked for, HoldsLock() what was granted; without a bus the two
    // differ.
    EXPECT_TRUE(inhibitor.IsInhibited());
    inhibitor.SetInhibited(false);
    EXPECT_TRUE(log.entries.empty());
}
