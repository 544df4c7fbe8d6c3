#include "Foundation/Audio/MeterMode.h"

#include <gtest/gtest.h>

TEST(MeterMode, EachModeSetsItsFlag)
{
    EXPECT_TRUE(GetMeterModeFlags().ballistic.load());
    const struct {
        int mode;
        bool ballistic, vu, loudness;
    } cases[] = {
        { 3, false, true, false }, { 0, true, false, false }, { 4, false, false, true }, { 1, true, false, false },
        { 2, false, false, false }, { 9, false, false, false },
    };
    for (const auto& c : cases) {
        ApplyMeterMode(c.mode);
        EXPECT_EQ(GetMeterModeFlags().ballistic.load(), c.ballistic) << c.mode;
        EXPECT_EQ(GetMeterModeFlags().vu.load(), c.vu) << c.mode;
        EXPECT_EQ(GetMeterModeFlags().loudness.load(), c.loudness) << c.mode;
        EXPECT_EQ(GetMeterMode(), c.mode);
    }
    ApplyMeterMode(0);
}
