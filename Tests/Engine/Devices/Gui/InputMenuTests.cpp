/*
 * Checks the input menu that AudioDevices builds from its device list. The test registers devices,
 * has the menu built from a first item id and the name of the current input, and flattens the
 * result into strings. An item's id minus the first id is the index under which GetInputName finds
 * its input.
 */
#include "Engine/Devices/AudioDevices.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/menu.h>

namespace {

// "label=input name" of every item with an id, in menu order, with a "*" for checked items.
void Collect(wxMenu* menu, const AudioDevices& devices, int firstId, std::vector<std::string>& out)
{
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->GetSubMenu()) {
            out.push_back("[" + item->GetItemLabelText().utf8_string() + "]");
            // Submenus share the same first id, since the numbering runs on through nested menus.
            Collect(item->GetSubMenu(), devices, firstId, out);
            continue;
        }
        out.push_back((item->IsChecked() ? "*" : "") + item->GetItemLabelText().utf8_string() + "="
            + devices.GetInputName(item->GetId() - firstId).c_str());
    }
}

} // namespace

TEST(InputMenu, ListsDevicesChannelsAndPairs)
{
    TempDir dir;
    AudioDevices devices(dir.File("AudioDevices.xml").c_str());
    UStringArray names;
    names.Add("Mic 1");
    names.Add("Mic 2");
    devices.AddDevice(0, "Mono", 2, 1, 48000);
    devices.AddDevice(1, "Plain", 2, 2, 48000);
    devices.AddDevice(2, "Named", 2, 2, 48000, &names);
    devices.AddDevice(3, "Three", 2, 3, 48000);
    devices.AddDevice(4, "Zoom Teams Audio", 2, 2, 48000);
    // The third argument is 1 for an output, so this device must be missing from the menu.
    devices.AddDevice(5, "Speakers", 1, 2, 48000);

    wxMenu menu;
    devices.BuildInputMenu(&menu, 100, "Three 3");
    std::vector<std::string> items;
    Collect(&menu, devices, 100, items);
    const std::vector<std::string> expected = {
        "Default=",
        "Mono=Mono",
        "[Plain]", "Stereo=Plain", "Left=Plain L", "Right=Plain R",
        "[Named]", "Mic 1/2=Named", "Mic 1=Named 1", "Mic 2=Named 2",
        "[Three]", "[Mono]", "1=Three 1", "2=Three 2", "*3=Three 3", "[Stereo]", "1-2=Three 1-2", "3-4=Three 3-4",
    };
    EXPECT_EQ(items, expected);
    EXPECT_TRUE(devices.GetInputName(99).IsEmpty());

    wxMenu again;
    devices.BuildInputMenu(&again, 1, "");
    // An empty name selects the default entry, which has the first id.
    EXPECT_TRUE(again.FindItem(1)->IsChecked());
}
