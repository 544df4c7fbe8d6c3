/*
 * Checks how AudioDevices turns an input name such as "Multi 3-4" into a device, a kind and a
 * channel pair, and how it makes a label from such a name. The fixture fills a catalogue by hand
 * and runs CheckDevices, after which the tests ask by name. An empty name stands for the chosen
 * input, here Multi, so the results for it depend on that device and on the pair selected for it.
 */
#include "Engine/Devices/AudioDevices.h"
#include "ScriptedDialogs.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Input devices of a scan, checked once so that the chosen input and stored pairs exist.
class InputNames : public testing::Test {
protected:
    // Declared before devices, whose initializer asks it for the path of the XML file.
    TempDir dir;
    AudioDevices devices{ dir.File("AudioDevices.xml").c_str() };
    ScriptedDialogs dialogs;

    void SetUp() override
    {
        UStringArray named;
        named.Add("Left");
        named.Add("Right");
        UStringArray rode;
        // One name for each of the 14 channels that device 5 is added with below.
        for (int i = 1; i <= 14; ++i)
            rode.Add(UString::Format("Mic %d", i));
        devices.AddDevice(0, "Dev", 2, 2, 48000);
        devices.AddDevice(1, "Mono Mic", 2, 1, 48000);
        devices.AddDevice(2, "Multi", 2 | 0x20, 3, 48000);
        devices.AddDevice(3, "Big", 2, 8, 48000);
        devices.AddDevice(4, "Named", 2, 2, 48000, &named);
        devices.AddDevice(5, "RODECaster Pro II", 2, 14, 48000, &rode);
        devices.AddDevice(6, "USB Audio (hw:1,0)", 2, 2, 48000);
        devices.AddDevice(7, "Speakers", 1 | 0x10, 2, 48000);
        devices.CheckDevices();
    }
};

} // namespace

TEST(InputNameJoin, JoinsWhereNamesDiffer)
{
    const struct { const char* a; const char* b; const char* joined; } cases[] = {
        { "Mic 1", "Mic 2", "Mic 1/2" },
        { "Left", "Right", "Left/Right" },
        { "Mic 10", "Mic 11", "Mic 10/11" },
        { "Guitar", "Guitar", "Guitar" },
        { "", "B", "/B" },
        { "Input 9", "Input 10", "Input 9/10" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AudioDevices::JoinChannelNames(c.a, c.b), c.joined) << c.a << " + " << c.b;
}

TEST_F(InputNames, ParseGivesDeviceKindAndPair)
{
    // Kind is 1 for the first channel of a pair, 2 for the second and 3 for both; pairs count from
    // 0. "Big 6" is the second channel of pair (6 - 1) / 2 = 2. A name that fits no input gives a
    // null record with kind 3 and pair 0.
    const struct { const char* name; const char* device; int kind, pair; } cases[] = {
        { "Dev", "Dev", 3, 0 },
        { "Dev L", "Dev", 1, 0 },
        { "Dev R", "Dev", 2, 0 },
        { "Dev 2", "Dev", 2, 0 },
        { "Dev 3-4", nullptr, 3, 0 }, // beyond its two inputs
        { "Multi 3", "Multi", 1, 1 },
        { "Multi 3-4", "Multi", 3, 1 },
        { "Multi 5", nullptr, 3, 0 },
        { "Big 7+8", "Big", 3, 3 },
        { "Big 6", "Big", 2, 2 },
        { "Mono Mic", "Mono Mic", 1, 0 },
        { "Mono Mic R", "Mono Mic", 1, 0 },
        { "Speakers", nullptr, 3, 0 }, // no inputs
        { "Nothing", nullptr, 3, 0 },
        { "Dev 65", nullptr, 3, 0 },
        { "USB Audio (hw:1,0) 2", "USB Audio (hw:1,0)", 2, 0 },
    };
    for (const auto& c : cases) {
        // No case expects -1, so an output that the call leaves unset shows up.
        int kind = -1, pair = -1;
        AudioDevices::DeviceRecord* record = devices.ParseInputName(c.name, kind, pair);
        if (c.device) {
            ASSERT_NE(record, nullptr) << c.name;
            EXPECT_EQ(record->name, c.device) << c.name;
        } else
            EXPECT_EQ(record, nullptr) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(pair, c.pair) << c.name;
    }
}

TEST_F(InputNames, TrackInputChannel)
{
    int kind = 0, pair = 0;
    EXPECT_EQ(devices.GetInputName(), "Multi");
    // From here the empty name means device 2 with pair 1, channels 3-4 of Multi, while "Big 5"
    // brings its own pair, (5 - 1) / 2 = 2.
    devices.SetSelectedChannel(2, 2, 1);
    EXPECT_EQ(devices.GetInputChannel("", kind, pair), 2);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(pair, 1);
    EXPECT_EQ(devices.GetInputChannel("Big 5", kind, pair), 3);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(pair, 2);
    EXPECT_EQ(devices.GetInputChannel("Gone 2", kind, pair), -1);
}

TEST_F(InputNames, NamesMatch)
{
    // "Dev" matches its own side "Dev L" in either order, but not "Dev 12", which lies beyond its
    // two channels, nor "DevL", which lacks the space.
    const struct { const char* a; const char* b; bool match; } cases[] = {
        { "Dev", "Dev L", true },
        { "Dev L", "Dev", true },
        { "Dev", "Dev 12", false },
        { "Dev", "Dev", true },
        { "Dev", "DevL", false },
        { "", "Multi", true },
        { "", "Multi 3", true },
        { "Dev", "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(devices.InputNamesMatch(c.a, c.b), c.match) << c.a << " / " << c.b;
}

TEST_F(InputNames, Labels)
{
    devices.SetSelectedChannel(2, 2, 1);
    // The RODECaster labels are split into two literals because the D, E, C and a that follow are
    // hex digits, which the \x98 escape would otherwise take in.
    const struct { const char* input; const char* label; bool device; } cases[] = {
        { "", "Multi 3-4", true },
        { "Dev L", "Dev L", true },
        { "Named 1", "Named L", true },
        { "Named 2", "Named R", true },
        { "Named", "Named", true },
        { "RODECaster Pro II 3", "R\xC3\x98" "DECaster Mic 3", true },
        { "RODECaster Pro II 3-4", "R\xC3\x98" "DECaster Mic 3/4", true },
        { "USB Audio (hw:1,0) 2", "USB Audio 2", true },
        { "Gone (hw:3,0) 2", "Gone 2", false },
        { "Speakers", "Speakers", false },
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so the call has to write it.
        bool device = !c.device;
        EXPECT_EQ(devices.GetInputLabel(c.input, device), c.label) << c.input;
        EXPECT_EQ(device, c.device) << c.input;
    }
}

TEST(InputLabels, DefaultWithoutAnyInputDevice)
{
    TempDir dir;
    AudioDevices devices(dir.File("AudioDevices.xml").c_str());
    ScriptedDialogs dialogs;
    devices.AddDevice(0, "Speakers", 1 | 0x10, 2, 48000);
    devices.CheckDevices();
    bool device = true;
    EXPECT_EQ(devices.GetInputLabel("", device), "Default");
    EXPECT_FALSE(device);
    int kind = 0, pair = 0;
    EXPECT_EQ(devices.GetInputChannel("", kind, pair), -1);
}
