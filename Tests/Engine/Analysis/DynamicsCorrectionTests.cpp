/*
 * Checks that ApplyDynamicsCorrection lowers a loudness reading by the shared correction once the
 * dynamics value exceeds 0.35, and otherwise returns it unchanged.
 */
#include "Engine/Analysis/DynamicsCorrection.h"

#include "Effects/EffectGlobals.h"

#include <gtest/gtest.h>

TEST(DynamicsCorrection, DynamicMaterialReadsTheCorrectionQuieter)
{
    EXPECT_EQ(DynamicsCorrection().load(), 2.0f);
    EXPECT_EQ(LoudnessTarget().load(), -23.0f);
    const struct {
        float loudness;
        float dynamics;
        float correction;
        float reported;
    } cases[] = {
        { -18.2f, 0.5f, 2.0f, -20.2f },
        { -18.2f, 0.35f, 2.0f, -18.2f }, // at the threshold: not dynamic
        { -18.2f, 0.0f, 2.0f, -18.2f },
        { -23.0f, 1.2f, 1.0f, -24.0f }, // a profile's correction of 1 dB
    };
    for (const auto& c : cases) {
        DynamicsCorrection() = c.correction;
        EXPECT_FLOAT_EQ(ApplyDynamicsCorrection(c.loudness, c.dynamics), c.reported) << c.dynamics;
    }
    // The correction outlives this test, and the last case left it at 1.
    DynamicsCorrection() = 2.0f;
}
