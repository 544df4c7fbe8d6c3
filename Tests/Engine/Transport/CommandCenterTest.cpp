/*
 * Checks the transport hub with no audio engine open: before a hub is built and after it is
 * destroyed the session's functions answer position 0, and while one lives on the stack they read
 * and reset that hub's own position, state and varispeed.
 */
#include "Engine/Transport/CommandCenter.h"

#include "Session/EngineHooks.h"

#include <gtest/gtest.h>

#include <cstddef>

TEST(CommandCenter, ExistsWhileHeldAndAnswersTheSessionsCalls)
{
    EXPECT_EQ(CommandCenter::Get(), nullptr);
    EXPECT_EQ(GetTransportPosition(), 0) << "no transport: position 0";
    ResetTransport(false); // no transport: nothing to reset
    EXPECT_FALSE(LockAudioEngine(true)) << "no engine: not locked";
    {
        CommandCenter hub;
        EXPECT_EQ(CommandCenter::Get(), &hub);
        // The session reads the position as the hub's first field.
        EXPECT_EQ(static_cast<const void*>(&hub), static_cast<const void*>(reinterpret_cast<const char*>(&hub)));
        hub.SetPosition(61500, false);
        EXPECT_EQ(*reinterpret_cast<const int32_t*>(&hub), 61500);
        EXPECT_EQ(GetTransportPosition(), 61500);

        // Position and varispeed are set again in each round, since every reset ends varispeed;
        // with keep the position stays at 61500, without it the position drops to 0.
        for (bool keep : { true, false }) {
            hub.SetPosition(61500, false);
            hub.SetVariSpeed(true, 1.5);
            ResetTransport(keep);
            EXPECT_EQ(hub.GetPosition(), keep ? 61500 : 0) << keep;
            EXPECT_EQ(hub.GetState(), CommandCenter::kStopped) << keep;
            EXPECT_FALSE(hub.IsVariSpeed());
        }
    }
    EXPECT_EQ(CommandCenter::Get(), nullptr);
    EXPECT_EQ(GetTransportPosition(), 0);
}
