/*
 * Checks what each meter mode sets and how a level in dB becomes a position on the meter.
 * ApplyMeterMode changes state shared by the whole process, which GetMeterScale, the mode flags
 * and DbToMeterPosition then reflect. Tests that switch modes therefore go back to mode 0 at their
 * end.
 */
#include "Foundation/Audio/MeterMode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Restores in the destructor, so a test left early by a failed assertion is covered too. The
// result is not quite the starting state: applying mode 0 turns the ballistic switch on.
struct ModeScope {
    ~ModeScope() { ApplyMeterMode(0); }
};

} // namespace

// This state exists only until the first ApplyMeterMode: the mode is already 0, but its ballistic
// switch is still off.
TEST(MeterMode, StartsAsDigitalWithEverySwitchOff)
{
    // The first test of its process (ctest runs each test alone).
    EXPECT_FALSE(GetMeterModeFlags().ballistic.load());
    EXPECT_FALSE(GetMeterModeFlags().vu.load());
    EXPECT_FALSE(GetMeterModeFlags().loudness.load());
    const MeterScale scale = GetMeterScale();
    EXPECT_EQ(scale.mode, 0);
    EXPECT_EQ(scale.range, 54);
    EXPECT_EQ(scale.yellowStart, -15);
    EXPECT_EQ(scale.redStart, -9);
    EXPECT_EQ(scale.fallStep, 0.75);
}

TEST(MeterMode, EachModeSetsItsScaleAndSwitch)
{
    ModeScope restore;
    // The order of the rows matters, because mode 5 takes over the scale before it: range 31 after
    // mode 1, but 40 after mode 3. The unknown modes 9 and -2 end up as mode 0.
    const struct {
        int apply, mode;
        bool ballistic, vu, loudness;
        int range, yellow, red, levelOffset, labelOffset;
        double fallStep;
    } cases[] = {
        { 3, 3, false, true, false, 40, -15, -10, -6, -10, 0.75 },
        { 0, 0, true, false, false, 54, -15, -9, 0, 0, 0.75 },
        { 4, 4, false, false, true, 54, -6, -3, 0, 0, 0.75 },
        { 1, 1, true, false, false, 31, -14, -10, -3, 0, 0.55 },
        { 5, 5, false, false, false, 31, -14, -10, -3, 0, 0.55 }, // keeps the previous scale
        { 2, 2, false, false, false, 54, -15, -9, 0, 0, 0.75 },
        { 9, 0, true, false, false, 54, -15, -9, 0, 0, 0.75 },
        { 3, 3, false, true, false, 40, -15, -10, -6, -10, 0.75 },
        { 5, 5, false, false, false, 40, -15, -10, -6, 0, 0.75 }, // the label offset is cleared
        { -2, 0, true, false, false, 54, -15, -9, 0, 0, 0.75 },
    };
    for (const auto& c : cases) {
        ApplyMeterMode(c.apply);
        const MeterScale scale = GetMeterScale();
        EXPECT_EQ(GetMeterMode(), c.mode) << c.apply;
        EXPECT_EQ(scale.mode, c.mode) << c.apply;
        EXPECT_EQ(GetMeterModeFlags().ballistic.load(), c.ballistic) << c.apply;
        EXPECT_EQ(GetMeterModeFlags().vu.load(), c.vu) << c.apply;
        EXPECT_EQ(GetMeterModeFlags().loudness.load(), c.loudness) << c.apply;
        EXPECT_EQ(scale.range, c.range) << c.apply;
        EXPECT_EQ(scale.yellowStart, c.yellow) << c.apply;
        EXPECT_EQ(scale.redStart, c.red) << c.apply;
        EXPECT_EQ(scale.levelOffset, c.levelOffset) << c.apply;
        EXPECT_EQ(scale.labelOffset, c.labelOffset) << c.apply;
        EXPECT_EQ(scale.fallStep, c.fallStep) << c.apply;
    }
}

TEST(MeterMode, DbToMeterPositionFollowsTheScale)
{
    ModeScope restore;
    // In mode 0, -15 dB lies halfway up the upper part: 20 + 80 / 2 = 60. -42 dB lies halfway up
    // the lower part: 20 / 2 = 10. Positions are not held inside the meter, so 3 dB gives 108 and
    // -60 dB gives -5. In mode 3, -26 dB is 20 dB below full, an amplitude of 0.1, hence 10.
    const struct {
        int mode, length;
        double level;
        int position;
    } cases[] = {
        // The upper 80 % covers -30 to 0 dB, the lower 20 % the rest of the range.
        { 0, 100, 0, 100 },
        { 0, 100, -15, 60 },
        { 0, 100, -30, 20 },
        { 0, 100, -54, 0 },
        { 0, 100, -42, 10 },
        { 0, 100, 3, 108 },
        { 0, 100, -60, -5 },
        { 2, 200, -15, 120 },
        { 4, 100, -30, 20 },
        // BBC PPM: 0 dB after its offset of -3 fills the meter, linear in dB over 31 dB.
        { 1, 100, -3, 100 },
        { 1, 62, -18.5, 31 },
        { 1, 100, -34, 0 },
        // VU: linear in amplitude after its offset of -6.
        { 3, 100, -6, 100 },
        { 3, 100, -26, 10 },
        { 3, 100, -12, 50 },
    };
    for (const auto& c : cases) {
        ApplyMeterMode(c.mode);
        EXPECT_EQ(DbToMeterPosition(c.length, c.level), c.position) << c.mode << " " << c.level;
    }
    // Silence and damaged levels still give a position.
    for (int mode : { 0, 1, 3 }) {
        // The three modes cover the three kinds of curve. Minus infinity may land anywhere at or
        // below 0, but a NaN must give exactly 0.
        ApplyMeterMode(mode);
        EXPECT_LE(DbToMeterPosition(100, -std::numeric_limits<double>::infinity()), 0) << mode;
        EXPECT_EQ(DbToMeterPosition(100, std::nan("")), 0) << mode;
    }
}
