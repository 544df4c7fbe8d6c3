// The insert-effect menu of the plug-in registry, and the host callback's editor resizing.
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginManager.h"
#include "TestEffects.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <string>
#include <vector>

namespace {

// The component hook set below captures nothing and hands out this list's address, so the list has
// to live outside the test body.
std::vector<AudioComponentInfo> g_components;

AudioComponentInfo Component(const char* name, uint32_t subtype)
{
    AudioComponentInfo info;
    info.description.componentType = kAudioUnitType_Effect;
    info.description.componentSubType = subtype;
    info.name = UString(name);
    return info;
}

std::string Label(const wxMenuItem* item)
{
    return item->GetItemLabelText().utf8_string();
}

} // namespace

TEST(EffectMenu, BuiltInsFirstThenOneSubmenuPerVendor)
{
    // The names drive the grouping: the text before the colon becomes the submenu, a vendor
    // repeated after it is dropped ("Zeta Audio: Zeta Audio Beta" shows as "Beta"), and a name
    // without a vendor goes under "-".
    g_components = {
        Component("Zeta Audio: Zeta Audio Beta", 0x7a620001),
        Component("Zeta Audio: Alpha", 0x7a620002),
        Component("Zeta Audio: Alpha Mono", 0x7a620003), // a variant: not offered
        Component("NoVendorVerb", 0x7a620004),
        Component("beta works: Chorus", 0x7a620005),
    };
    GetAudioComponentHooks().ListComponents = []() -> const std::vector<AudioComponentInfo>* { return &g_components; };
    PluginManager& manager = PluginManager::Get();
    manager.RegisterAudioUnits();
    // Here the part before "::" names the submenu, so "Acme::Effects" is listed under "Acme".
    auto* grouped = new PluginInfo(UString("Grouped"), UString("Acme::Effects"), UString(), UString("/acme.so"), 9);
    ASSERT_TRUE(manager.Register(grouped));
    manager.GetModule(grouped->module)->infos.push_back(grouped);

    wxMenu menu;
    menu.Append(1, "Already there");
    ASSERT_TRUE(manager.AppendEffectMenu(&menu, PluginManager::kFirstMenuId));

    // The five offered built-ins at the top in table order (the Voice Profiler is hidden), then
    // what was there, one separator and the vendors' submenus in case-insensitive order.
    const std::vector<std::string> builtins = { "Equalizer", "Compressor", "Loudness Meter", "Noise Reduction",
        "BBC Meter" };
    // Index 3 belongs to the hidden built-in, so ids do not follow menu positions: "BBC Meter"
    // stands at position 4 but has the id kFirstMenuId + 5.
    const std::vector<int> builtinIndexes = { 0, 1, 2, 4, 5 };
    // Stops unless there are at least 5 + 2 = 7 items, because positions 0 to 6 are dereferenced
    // below.
    ASSERT_GE(menu.GetMenuItemCount(), builtins.size() + 2);
    for (size_t i = 0; i < builtins.size(); ++i) {
        const wxMenuItem* item = menu.FindItemByPosition(i);
        EXPECT_EQ(Label(item), builtins[i]);
        EXPECT_EQ(item->GetId(), PluginManager::kFirstMenuId + builtinIndexes[i]);
        EXPECT_FALSE(item->IsSubMenu());
        EXPECT_TRUE(item->GetHelp().empty());
    }
    EXPECT_EQ(Label(menu.FindItemByPosition(5)), "Already there");
    EXPECT_TRUE(menu.FindItemByPosition(6)->IsSeparator());

    std::vector<std::string> submenus;
    for (size_t i = 7; i < menu.GetMenuItemCount(); ++i) {
        const wxMenuItem* item = menu.FindItemByPosition(i);
        ASSERT_TRUE(item->IsSubMenu()) << Label(item);
        submenus.push_back(Label(item));
    }
    // These are positions 7 to 10. Ordered by character code, "beta works" would come after "Zeta
    // Audio", since lower-case letters follow the capitals.
    EXPECT_EQ(submenus, (std::vector<std::string> { "-", "Acme", "beta works", "Zeta Audio" }));

    // Inside a submenu the entries are sorted by name; ids are the first id plus the index.
    const wxMenu* zeta = menu.FindItemByPosition(10)->GetSubMenu();
    ASSERT_EQ(zeta->GetMenuItemCount(), 2u);
    EXPECT_EQ(Label(zeta->FindItemByPosition(0)), "Alpha");
    EXPECT_EQ(Label(zeta->FindItemByPosition(1)), "Beta");
    for (size_t i = 0; i < 2; ++i) {
        const wxMenuItem* item = zeta->FindItemByPosition(i);
        // Subtracting the first id from a menu id gives the registry index, which is how a chosen
        // item leads back to its plug-in.
        PluginInfo* info = manager.GetInfo(size_t(item->GetId() - PluginManager::kFirstMenuId));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(Label(item), info->GetDisplayName().c_str());
        EXPECT_EQ(N::Property::ToInt(info->GetValue(UString("id"))), item->GetId() - PluginManager::kFirstMenuId);
    }
    EXPECT_EQ(Label(menu.FindItemByPosition(7)->GetSubMenu()->FindItemByPosition(0)), "NoVendorVerb");
    EXPECT_EQ(Label(menu.FindItemByPosition(8)->GetSubMenu()->FindItemByPosition(0)), "Grouped");
    // The hooks are shared by the whole process, so the made-up list is taken out again before
    // other tests run.
    GetAudioComponentHooks().ListComponents = nullptr;
}

TEST(EffectMenu, SizeRequestsResizeTheOpenEditor)
{
    auto log = std::make_shared<TestEffects::EffectLog>();
    TestEffects::EffectSpec spec;
    N::Ref<Plugin> plugin(new Plugin(TestEffects::TestEffect::Create(spec, log), uint32_t(spec.uniqueID), UString("P")));
    AEffect* effect = plugin->GetEffect();
    // With no editor set there is nothing to resize, and the effect is told so by the answer 0.
    EXPECT_EQ(PluginManager::HostCallback(effect, audioMasterSizeWindow, 320, 240, nullptr, 0.0f), 0);

    auto* editor = new wxFrame(nullptr, wxID_ANY, "Editor");
    plugin->SetEditor(editor);
    EXPECT_EQ(PluginManager::HostCallback(effect, audioMasterSizeWindow, 320, 240, nullptr, 0.0f), 1);
    // The requested size is that of the client area; the frame's borders and title come on top.
    EXPECT_EQ(editor->GetClientSize(), wxSize(320, 240));
    // The plug-in lets go of the window first, so its pointer does not outlast the frame.
    plugin->SetEditor(nullptr);
    editor->Destroy();
}
