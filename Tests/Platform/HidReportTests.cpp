/*
 * Sending without a device fails, whether or not there are report bytes.
 */
#include "Platform/HidReport.h"

#include <gtest/gtest.h>

TEST(HidReport, FailsWithoutADevice)
{
    const uint8_t report[64] = { 0x42 };
    EXPECT_FALSE(SendHidOutputReport(nullptr, report, sizeof report));
    EXPECT_FALSE(SendHidOutputReport(nullptr, nullptr, 0));
}
