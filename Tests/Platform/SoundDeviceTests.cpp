/*
 * Checks how sound cards are recognised, in device names and in udev events, plus the failure
 * paths of the capture volume and repeated starting and stopping of the monitor; no sound card is
 * needed.
 */
#include "Platform/AlsaCaptureVolume.h"
#include "Platform/SoundCardMonitor.h"

#include <gtest/gtest.h>

TEST(AlsaCard, NumberFromTheDeviceName)
{
    // The number is taken from "(hw:N,M)" or "(hw:N)", so "(hw:12,3)" gives 12. Names without it,
    // an unclosed bracket, a negative number or one as large as 999 give -1.
    const struct { const char* name; int card; } cases[] = {
        { "USB Audio CODEC: Audio (hw:1,0)", 1 },
        { "HDA Intel PCH: ALC3246 Analog (hw:0,0)", 0 },
        { "Card (hw:12,3)", 12 },
        { "(hw:2)", 2 },
        { "default", -1 },
        { "Odd (hw:x,0)", -1 },
        { "Odd (hw:-1,0)", -1 },
        { "Odd (hw:999,0)", -1 },
        { "Odd (hw:3", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetAlsaCardFromName(c.name), c.card) << c.name;
}

TEST(AlsaCard, MissingCardHasNoCaptureVolume)
{
    double volume = 0.5;
    EXPECT_FALSE(GetAlsaCaptureVolume(200, volume));
    // A failed read leaves the caller's value untouched.
    EXPECT_DOUBLE_EQ(volume, 0.5);
    EXPECT_FALSE(SetAlsaCaptureVolume(200, 0.5));
    EXPECT_FALSE(GetAlsaCaptureVolume(-1, volume));
}

TEST(SoundCardMonitor, OnlyCardsComingAndGoingCount)
{
    // Only "add" and "remove" count, and only for "card" followed by nothing but digits. The PCM
    // and control devices of a card are therefore ignored, and null strings are accepted as no
    // event.
    const struct { const char* action; const char* sysname; bool card; } cases[] = {
        { "add", "card0", true },
        { "remove", "card12", true },
        { "change", "card0", false },
        { "add", "pcmC0D0p", false },
        { "add", "controlC0", false },
        { "add", "card", false },
        { "add", "card1x", false },
        { nullptr, "card0", false },
        { "add", nullptr, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoundCardMonitor::IsCardEvent(c.action, c.sysname), c.card)
            << (c.action ? c.action : "null") << " " << (c.sysname ? c.sysname : "null");
}

TEST(SoundCardMonitor, StartsAndStops)
{
    SoundCardMonitor monitor([](int) {});
    if (!monitor.Start())
        GTEST_SKIP() << "udev cannot be reached here";
    EXPECT_TRUE(monitor.IsRunning());
    // Starting a running monitor succeeds, and stopping a stopped one does no harm.
    EXPECT_TRUE(monitor.Start());
    monitor.Stop();
    EXPECT_FALSE(monitor.IsRunning());
    monitor.Stop();
}
