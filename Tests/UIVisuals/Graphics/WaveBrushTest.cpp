/*
 * Pins the numbers behind drawing a wave: the decibel range for a height, the y of a level and the
 * gain conversions.
 */
#include "UI/Visuals/Graphics/WaveBrush.h"

#include <gtest/gtest.h>

namespace {

TEST(WaveBrushTest, RangeAndLevelToY)
{
    // The range grows by 1 for every 20 of height from 46, so 110 gives 51.5, and stops at 90,
    // reached at 880.
    const std::pair<double, float> ranges[] = { { 100, 51 }, { 1000, 90 }, { 880, 90 }, { 0, 46 }, { 110, 51.5f } };
    for (const auto& [height, range] : ranges)
        EXPECT_EQ(WaveBrush::RangeOf(height), range) << height;

    struct Case {
        float level;
        double y;
    };
    // Height per decibel: -25.5 lands at 50, while levels below -51 stop at 101, just past the
    // bottom.
    const float k = float(100 / 51.0);
    const Case cases[] = {
        { 0.0f, 0 }, { 3.0f, 0 }, { -120.0f, 101 }, { -144.0f, 101 }, { -60.0f, 101 }, { -51.0f, 100 },
        { -25.5f, 50 },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(WaveBrush::LevelToY(c.level, k, 100), c.y, 1e-4) << c.level;
}

TEST(WaveBrushTest, GainRulesAreExactAtSilenceAndMinusSix)
{
    EXPECT_EQ(WaveBrush::DbToAmplitude(-100), 0);
    EXPECT_EQ(WaveBrush::DbToAmplitude(-6), 0.5);
    EXPECT_EQ(WaveBrush::AmplitudeToDb(0), -100);
    EXPECT_EQ(WaveBrush::AmplitudeToDb(0.5), -6);
    // The directions are not exact inverses: -19.92 gives 0.1, which converts back to -20.
    EXPECT_NEAR(WaveBrush::DbToAmplitude(-19.92), 0.1, 1e-12);
    EXPECT_NEAR(WaveBrush::AmplitudeToDb(0.1), -20, 1e-12);
}

} // namespace
