/*
 * Covers the two ways a request to quit reaches QuitRequestWatch: termination signals sent to the
 * test process itself, and the shutdown announcement of a mock login manager on a private bus.
 * Both end in the same handler, which appends its reason to a vector while the main context is
 * pumped. The delay lock is checked from both sides, through the watch and through the inhibitor
 * list that gdbus prints.
 */
#include "Platform/QuitRequestWatch.h"

#include "Support/DBusTestBus.h"
#include "Support/ScopedEnv.h"
#include "Support/TestMain.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

std::string ListInhibitors()
{
    return DBusTest::RunTool({ "gdbus", "call", "--system", "--dest", "org.freedesktop.login1", "--object-path",
                                 "/org/freedesktop/login1", "--method",
                                 "org.freedesktop.login1.Manager.ListInhibitors" })
        .output;
}

// Compares the printed reply, so a call that fails counts as "no owner" and the function can be
// polled while the service starts.
bool NameHasOwner(const char* name)
{
    return DBusTest::RunTool({ "gdbus", "call", "--system", "--dest", "org.freedesktop.DBus", "--object-path",
                                 "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", name })
               .output
        == "(true,)";
}

// The mock login manager announces a shutdown (or its cancellation) as logind would.
void EmitPrepareForShutdown(bool starting)
{
    // The mock takes the signal's signature, "b", and its arguments as an array of variants, hence
    // "[<true>]" instead of a plain true.
    DBusTest::RunTool({ "gdbus", "call", "--system", "--dest", "org.freedesktop.login1", "--object-path",
        "/org/freedesktop/login1", "--method", "org.freedesktop.DBus.Mock.EmitSignal",
        "org.freedesktop.login1.Manager", "PrepareForShutdown", "b", starting ? "[<true>]" : "[<false>]" });
}

} // namespace

TEST(QuitRequestWatch, TerminationSignalsReachTheHandlerInTheMainContext)
{
    ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quillstone-system-bus");
    struct sigaction before = {};
    // Read before any watch exists, to have something to compare with once the watches are gone.
    sigaction(SIGTERM, nullptr, &before);
    {
        std::vector<QuitRequestWatch::Reason> reasons;
        QuitRequestWatch watch([&](QuitRequestWatch::Reason reason) { reasons.push_back(reason); });
        ASSERT_TRUE(watch.Start());
        QuitRequestWatch second([](QuitRequestWatch::Reason) { });
        EXPECT_FALSE(second.Start()) << "one watch at a time";

        // Without the started watch the default action of SIGTERM would end the test program,
        // which is why Start() is asserted above.
        ASSERT_EQ(kill(getpid(), SIGTERM), 0);
        EXPECT_TRUE(reasons.empty()) << "the handler runs from the main context, not the signal handler";
        ASSERT_TRUE(DBusTest::PumpUntil([&] { return reasons.size() == 1; }));
        ASSERT_EQ(kill(getpid(), SIGHUP), 0);
        ASSERT_TRUE(DBusTest::PumpUntil([&] { return reasons.size() == 2; }));
        EXPECT_EQ(reasons[0], QuitRequestWatch::kSignal);
        EXPECT_EQ(reasons[1], QuitRequestWatch::kSignal);
        EXPECT_FALSE(watch.HoldsShutdownLock()) << "no system bus";
    }
    struct sigaction after = {};
    // Both watches went out of scope with the block, so this reads what their destruction left
    // behind.
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "the disposition is put back";
}

TEST(QuitRequestWatch, HoldsTheShutdownDelayLockAndReportsTheShutdown)
{
    DBusTest::PrivateBus bus;
    ASSERT_TRUE(bus.IsRunning());
    ScopedEnv env("DBUS_SYSTEM_BUS_ADDRESS", bus.GetAddress().c_str());
    DBusTest::Service logind({ "/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind" });
    ASSERT_TRUE(logind.IsRunning());
    // A running process need not own its name yet. Python may take a while to load, hence the
    // limit of 10 seconds.
    ASSERT_TRUE(DBusTest::PumpUntil([] { return NameHasOwner("org.freedesktop.login1"); }, 10000));

    std::vector<QuitRequestWatch::Reason> reasons;
    QuitRequestWatch watch([&](QuitRequestWatch::Reason reason) { reasons.push_back(reason); });
    ASSERT_TRUE(watch.Start());
    ASSERT_TRUE(DBusTest::PumpUntil([&] { return watch.HoldsShutdownLock(); }));
    const std::string held = ListInhibitors();
    // An entry begins with what is inhibited and by whom, so this one piece of text ties the
    // shutdown lock to the program.
    EXPECT_NE(held.find("'shutdown', 'Quillstone'"), std::string::npos) << held;
    EXPECT_NE(held.find("'delay'"), std::string::npos) << held;

    // A shutdown called off is no request.
    EmitPrepareForShutdown(false);
    DBusTest::Pump(200);
    EXPECT_TRUE(reasons.empty());

    EmitPrepareForShutdown(true);
    ASSERT_TRUE(DBusTest::PumpUntil([&] { return !reasons.empty(); }));
    EXPECT_EQ(reasons[0], QuitRequestWatch::kShutdown);
    EXPECT_TRUE(watch.HoldsShutdownLock()) << "held until the program has closed";
    watch.ReleaseShutdownLock();
    EXPECT_FALSE(watch.HoldsShutdownLock());
    // An empty array is printed with its type. The mock runs in another process and notices the
    // release in its own time, so the list is polled.
    EXPECT_TRUE(DBusTest::PumpUntil([] { return ListInhibitors() == "(@a(ssssuu) [],)"; }));
}
