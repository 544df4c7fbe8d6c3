// The busy flag of a transcription run holds the login manager's sleep lock (a mock logind on
// a private system bus).
#include "Transcription/Service/TranscriptionService.h"

#include "Engine/Transport/NowPlaying.h"

#include "Support/DBusTestBus.h"
#include "Support/ScopedEnv.h"
#include "Support/TestMain.h"

#include <gtest/gtest.h>

namespace {

// Asks through gdbus, as a separate client of the bus, so the answer shows what logind has on
// record and not what this process believes. The result is gdbus's printed text of the reply.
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

TEST(ServiceBusy, TheSleepLockIsHeldWhileATranscriptionRuns)
{
    DBusTest::PrivateBus bus;
    ASSERT_TRUE(bus.IsRunning());
    // Set before logind and the sleep watch start, because a system bus connection takes its
    // address from this variable.
    ScopedEnv env("DBUS_SYSTEM_BUS_ADDRESS", bus.GetAddress().c_str());
    DBusTest::Service logind({ "/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind" });
    ASSERT_TRUE(logind.IsRunning());
    // A running process may not have claimed its name on the bus yet, and a call before that would
    // find no login manager.
    ASSERT_TRUE(DBusTest::PumpUntil([] { return NameHasOwner("org.freedesktop.login1"); }, 10000));

    StartSleepWatch();
    TranscriptionService& service = TranscriptionService::Get();
    service.SetBusy(true);
    EXPECT_TRUE(service.IsBusy());
    // Checked at once, while the lock on the bus is polled for below, as it is taken by messages
    // to another process.
    EXPECT_FALSE(CanSystemSleep());
    EXPECT_TRUE(DBusTest::PumpUntil([] { return ListInhibitors().find("'Quillstone'") != std::string::npos; }))
        << ListInhibitors();
    service.SetBusy(false);
    EXPECT_TRUE(CanSystemSleep());
    // This is how gdbus prints an empty array. The exact match means that nobody holds a lock,
    // which can be asked for since the bus is private.
    EXPECT_TRUE(DBusTest::PumpUntil([] { return ListInhibitors() == "(@a(ssssuu) [],)"; })) << ListInhibitors();
}
