#include "Hosts/Headliner.h"

#include <gtest/gtest.h>

#include <string>

// The service key that Headliner sends is a setting of the installed settings layer, not code.
TEST(HostSettings, HeadlinersServiceKeyComesFromTheInstalledSettings)
{
    Headliner client(nullptr);
    EXPECT_EQ(std::string(client.GetHostSetting("WidgetKey").c_str()), "Lm8RtxPq2WkeVd5NbHcsGz7Uo");
    EXPECT_EQ(std::string(client.GetHostSetting("Endpoint").c_str()), "www.headliner.app");
}
