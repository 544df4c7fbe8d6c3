#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginManager.h"
#include "Support/LogCapture.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "SampleRateScope.h"
#include "TestEffects.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <cstring>
#include <thread>
#include <string>
#include <vector>

using N::Property;

namespace {

constexpr uint32_t Id(const char (&text)[5])
{
    return uint32_t(VstFourCC(text[0], text[1], text[2], text[3]));
}

std::string Name(PluginInfo* info)
{
    return info ? info->GetName().c_str() : "(none)";
}

// The components the platform lists while a test runs.
std::vector<AudioComponentInfo> g_components;

AudioComponentInfo Component(const char* name, const char (&subtype)[5], uint32_t type = kAudioUnitType_Effect)
{
    AudioComponentInfo info;
    info.description.componentType = type;
    info.description.componentSubType = Id(subtype);
    info.description.componentManufacturer = Id("Acme");
    info.name = UString(name);
    return info;
}

class ComponentList {
public:
    explicit ComponentList(std::vector<AudioComponentInfo> components)
    {
        g_components = std::move(components);
        GetAudioComponentHooks().ListComponents = []() -> const std::vector<AudioComponentInfo>* { return &g_components; };
    }
    ~ComponentList() { GetAudioComponentHooks().ListComponents = nullptr; }
};

class PluginManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        Dispatcher::SetWakeUp([] { });
        Dispatcher::Get();
        PluginManager::InstallHooks();
    }
    void TearDown() override
    {
        GetPluginHooks() = PluginHooks();
        Dispatcher::Destroy();
    }
    PluginManager& manager = PluginManager::Get();
};

} // namespace

TEST_F(PluginManagerTest, BuiltInTableInOrder)
{
    const struct {
        const char* name;
        uint32_t uid;
        uint32_t hidden;
    } rows[] = {
        { "Equalizer", Id("qseq"), 0 },
        { "Compressor", Id("qscl"), 0 },
        { "Loudness Meter", Id("qslu"), 0 },
        { "Voice Profiler", Id("qsft"), 1 },
        { "Noise Reduction", Id("qsnr"), 0 },
        { "BBC Meter", Id("qspm"), 0 },
    };
    ASSERT_GE(manager.GetCount(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        PluginInfo* info = manager.GetInfo(i);
        EXPECT_EQ(Name(info), rows[i].name);
        EXPECT_EQ(info->GetDisplayName(), rows[i].name);
        EXPECT_EQ(info->uid, rows[i].uid) << rows[i].name;
        EXPECT_EQ(info->hidden, rows[i].hidden) << rows[i].name;
        EXPECT_EQ(info->vendor, "Quillstone Systems");
        EXPECT_EQ(info->module, "-");
        EXPECT_TRUE(info->description.IsEmpty());
        // Registered again, the same entry is refused.
        N::Ref<PluginInfo> copy(new PluginInfo(UString(rows[i].name), info->vendor, UString(), UString("-"), info->uid));
        EXPECT_FALSE(manager.Register(copy.get()));
    }
    EXPECT_GE(manager.GetVendors().Index(UString("Quillstone Systems")), 0);
    EXPECT_EQ(manager.GetModule(UString("-"))->infos.size(), std::size(rows));
    EXPECT_EQ(manager.GetModule(UString("-")), manager.GetModule(UString("-")));
}

TEST_F(PluginManagerTest, BuiltInsWithoutTheirEffectCreateNothing)
{
    LogCapture log;
    for (const BuiltinEffectRow& row : GetBuiltinEffects()) {
        if (row.factory)
            continue;
        uint32_t uid = row.uid;
        EXPECT_EQ(manager.CreateEffect(UString(), uid), nullptr) << row.name;
        PluginInfo* info = manager.FindInfo(UString(), UString(), row.uid);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(manager.CreatePlugin(info), nullptr);
    }
    // A uid that is not in the table, under the module "-", gives null without a message.
    N::Ref<PluginInfo> unknown(new PluginInfo(UString("Other"), UString("Quillstone Systems"), UString(), UString("-"), Id("qsxx")));
    EXPECT_EQ(manager.Create(manager.GetModule(UString("-")), unknown.get()), nullptr);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(manager.CreatePlugin(long(manager.GetCount())), nullptr);
    EXPECT_EQ(manager.CreatePlugin(-1L), nullptr);
}

TEST_F(PluginManagerTest, BuiltInsWithTheirEffectCreateWorkingPlugins)
{
    int created = 0;
    for (const BuiltinEffectRow& row : GetBuiltinEffects()) {
        if (!row.factory)
            continue;
        uint32_t uid = row.uid;
        AEffect* effect = manager.CreateEffect(UString(), uid);
        ASSERT_NE(effect, nullptr) << row.name;
        EXPECT_EQ(uint32_t(effect->uniqueID), row.uid) << row.name;
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        PluginInfo* info = manager.FindInfo(UString(), UString(), row.uid);
        ASSERT_NE(info, nullptr);
        N::Ref<Plugin> plugin(manager.CreatePlugin(info));
        ASSERT_TRUE(plugin) << row.name;
        EXPECT_FALSE(plugin->IsUnavailable()) << row.name;
        ++created;
    }
    // Every row of the table has its effect.
    EXPECT_EQ(created, int(GetBuiltinEffects().size()));
}

TEST_F(PluginManagerTest, RegisterRefusesEmptyNamesAndDuplicates)
{
    N::Ref<PluginInfo> empty(new PluginInfo(UString(), UString("Reg Vendor"), UString(), UString("/x.so"), 1));
    EXPECT_FALSE(manager.Register(empty.get()));

    auto* first = new PluginInfo(UString("Reg Effect"), UString("Reg Vendor"), UString(), UString("/x.so"), Id("rgA1"));
    ASSERT_TRUE(manager.Register(first));
    manager.GetModule(UString("/x.so"))->infos.push_back(first);
    N::Ref<PluginInfo> same(new PluginInfo(UString("Reg Effect"), UString("Reg Vendor"), UString(), UString("/y.so"), Id("rgA1")));
    EXPECT_FALSE(manager.Register(same.get()));
    // A different uid is another effect.
    auto* other = new PluginInfo(UString("Reg Effect"), UString("Reg Vendor"), UString(), UString("/x.so"), Id("rgA2"));
    EXPECT_TRUE(manager.Register(other));
    manager.GetModule(UString("/x.so"))->infos.push_back(other);
    EXPECT_EQ(manager.FindInfo(UString("Reg Effect"), UString(), 0), first);
    EXPECT_EQ(manager.FindInfo(UString(), UString("Reg Vendor"), Id("rgA2")), other);
    EXPECT_EQ(manager.FindInfo(UString("Reg Effect"), UString("Other"), 0), nullptr);
    // The vendor list holds each vendor once, in case-insensitive order.
    const UStringArray& vendors = manager.GetVendors();
    EXPECT_EQ(manager.GetVendors().Index(UString("Reg Vendor")), vendors.Index(UString("Reg Vendor")));
    for (size_t i = 1; i < vendors.GetCount(); ++i)
        EXPECT_LE(strcasecmp(vendors[i - 1].c_str(), vendors[i].c_str()), 0) << vendors[i].c_str();
}

TEST_F(PluginManagerTest, DisplayNamesOfAudioUnitEntries)
{
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        { "EQ Native", "EQ" },
        { "UAD Delay", "Delay" },
        { "Comp: Delay", "Delay" },
        { "Ab: Delay", "Ab: Delay" },
        { "Wide (Stereo)", "Wide" },
        { "Gate (s)", "Gate" },
    };
    for (const auto& c : cases) {
        PluginInfo info(UString(c.name), UString(), UString(), UString(), 1, false);
        EXPECT_EQ(info.GetDisplayName(), c.shown) << c.name;
    }
    // Built-in and VST 2 entries keep the name they were built with.
    PluginInfo vst(UString("EQ Native"), UString("V"), UString(), UString("/m.so"), 1);
    EXPECT_EQ(vst.GetDisplayName(), "EQ Native");
    PluginInfo unnamed(UString(), UString("V"), UString("Product"), UString("/m.so"), 1);
    EXPECT_EQ(unnamed.GetDisplayName(), "Product");
}

TEST_F(PluginManagerTest, FindSimilarByStemAndContainedName)
{
    auto* info = new PluginInfo(UString("Similar Vendor: Warm Tape Echo"), UString("Similar Vendor"), UString(),
        UString("/similar.so"), Id("smA1"));
    ASSERT_TRUE(manager.Register(info));
    manager.GetModule(UString("/similar.so"))->infos.push_back(info);

    // The name after the colon matches whatever the vendor.
    EXPECT_EQ(manager.FindSimilar(UString("Warm Tape Echo"), UString("Nobody"), 0), info);
    // Only the last word differs: the stem (up to the last blank) matches, vendor permitting.
    EXPECT_EQ(manager.FindSimilar(UString("Warm Tape Delay"), UString(), 0), info);
    EXPECT_EQ(manager.FindSimilar(UString("Warm Tape Delay"), UString("Similar Vendor"), 0), info);
    EXPECT_EQ(manager.FindSimilar(UString("Warm Tape Delay"), UString("Nobody"), 0), nullptr);
    // With the all-ones uid, a contained text matches.
    EXPECT_EQ(manager.FindSimilar(UString("Tape"), UString(), 0xFFFFFFFFu), info);
    EXPECT_EQ(manager.FindSimilar(UString("Tape"), UString(), 0), nullptr);
    EXPECT_EQ(manager.FindSimilar(UString("Cold Tape Delay"), UString(), 0), nullptr);
}

TEST_F(PluginManagerTest, AudioUnitsRegisterByTheVendorAndVariantRules)
{
    ComponentList list({
        Component("AcmeAU: AcmeAU Gate", "agt1"),
        Component("AcmeAU: Gate (m->s)", "agt2"),
        Component("AcmeAU: Gate Mono", "agt3"),
        Component("AcmeAU: Debre Mono", "agt4"),
        Component("AcmeAU: Room (5-1)", "agt5"),
        Component("AcmeAU: AcmeAU Gate", "agt1"), // the same again: refused
        Component("NoVendorVerb", "agt6"),
        Component("AcmeAU: Tone Deluxe", "agt7", kAudioUnitType_MusicEffect),
        Component("AcmeAU: Synth", "agt8", 0x61756d75), // 'aumu': not an effect
    });
    const size_t before = manager.GetCount();
    EXPECT_TRUE(manager.RegisterAudioUnits());
    std::vector<std::string> added;
    for (size_t i = before; i < manager.GetCount(); ++i)
        added.push_back(Name(manager.GetInfo(i)) + "|" + manager.GetInfo(i)->vendor.c_str() + "|"
            + Plugin::FormatId(manager.GetInfo(i)->uid).c_str());
    const std::vector<std::string> expected = { "Gate|AcmeAU|agt1", "Debre Mono|AcmeAU|agt4", "NoVendorVerb||agt6",
        "Tone Deluxe|AcmeAU|agt7" };
    EXPECT_EQ(added, expected);
    PluginInfo* gate = manager.GetInfo(before);
    EXPECT_TRUE(gate->module.IsEmpty());
    EXPECT_TRUE(gate->description.IsEmpty());
    EXPECT_EQ(gate->component.componentSubType, Id("agt1"));
    EXPECT_EQ(gate->component.componentManufacturer, Id("Acme"));
    // A second walk adds nothing.
    EXPECT_TRUE(manager.RegisterAudioUnits());
    EXPECT_EQ(manager.GetCount(), before + expected.size());

    // Stored chain entries find their component by name and vendor, by uid, or by a similar name.
    const struct {
        const char* name;
        uint32_t uid;
        const char* vendor;
        const char* subtype; // expected; "" for none
    } lookups[] = {
        { "AcmeAU: Gate", 0, "", "agt1" },
        { "AcmeAU: AcmeAU Gate", 0, "", "agt1" },
        { "Renamed", Id("agt4"), "", "agt4" },
        { "Tone Classic", 0, "AcmeAU", "agt7" },
        { "Verb", 0, "", "agt6" },
        { "Nothing Like It", 0, "", "" },
        // An effect entry names no component.
        { "Equalizer", 0, "", "" },
    };
    for (const auto& c : lookups) {
        uint32_t uid = c.uid;
        UString vendor(c.vendor);
        AudioComponent component = manager.FindAudioComponent(UString(c.name), uid, vendor);
        if (!*c.subtype) {
            EXPECT_EQ(component, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(component, nullptr) << c.name;
        EXPECT_EQ(component->description.componentSubType, Plugin::ParseId(UString(c.subtype))) << c.name;
        EXPECT_EQ(uid, Plugin::ParseId(UString(c.subtype))) << c.name;
        EXPECT_STREQ(vendor.c_str(), c.subtype == std::string("agt6") ? "" : "AcmeAU") << c.name;
    }
}

// A session entry naming an Audio Unit: found, reported as not opened, processed as bypassed, and
// saved back with its state as it was read.
TEST_F(PluginManagerTest, AudioUnitEntryStaysUnavailableAndKeepsItsState)
{
    ComponentList list({ Component("AcmeAU: Keeper", "akp1") });
    manager.RegisterAudioUnits();
    const std::string state = "BZ:789C63606060000000040001\n0A0B";
    const std::string text = "<Track><Plugin Id=\"0\" Name=\"AcmeAU: Keeper\" UID=\"akp1\" Vendor=\"AcmeAU\" Mix=\"0.25\">"
                             "<![CDATA[" + state + "]]></Plugin></Track>";
    wxXmlDocument document;
    wxMemoryInputStream in(text.data(), text.size());
    ASSERT_TRUE(document.Load(in));
    N::Ref<N::Property> read(N::Element::FromXmlNode(document.GetRoot()->GetChildren(), nullptr, false));
    auto* plugin = dynamic_cast<Plugin*>(read.get());
    ASSERT_NE(plugin, nullptr);

    testing::internal::CaptureStdout();
    EXPECT_FALSE(plugin->Instantiate(false));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Failed to open AU component. Err = "), std::string::npos) << printed;
    EXPECT_TRUE(plugin->IsUnavailable());
    EXPECT_TRUE(plugin->IsBypassed());
    EXPECT_NE(plugin->GetComponent(), nullptr);
    UStringArray names;
    UString current;
    EXPECT_EQ(plugin->GetPresets(names, current), 0);
    EXPECT_TRUE(plugin->SelectPreset(3));
    std::vector<float> block(2 * 16, 0.5f);
    std::vector<float> out(2 * 16, -1.0f);
    EXPECT_FALSE(plugin->Process(0, block.data(), out.data(), 16));
    EXPECT_EQ(out[0], -1.0f);

    wxXmlDocument saved;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Track");
    saved.SetRoot(root);
    ASSERT_TRUE(N::Element::ToXmlNode(root, plugin));
    wxMemoryOutputStream out2;
    ASSERT_TRUE(saved.Save(out2, 2));
    std::string written(size_t(out2.GetLength()), '\0');
    out2.CopyTo(written.data(), written.size());
    EXPECT_NE(written.find("<![CDATA[" + state + "]]>"), std::string::npos) << written;
    EXPECT_NE(written.find("Mix=\"0.25\""), std::string::npos) << written;
    EXPECT_NE(written.find("UID=\"akp1\""), std::string::npos) << written;
}

// First needed on an audio thread: the lookup happens there, the set-up on the UI thread.
TEST_F(PluginManagerTest, AudioUnitEntryFirstNeededOnAnAudioThread)
{
    ComponentList list({ Component("AcmeAU: Worker Unit", "awk1") });
    manager.RegisterAudioUnits();
    N::Ref<Plugin> plugin(new Plugin);
    plugin->SetValue(UString("Name"), Property("Worker Unit"));
    plugin->SetValue(UString("cdata"), Property("BZ:0011"));
    std::vector<float> in(64, 0.5f);
    std::vector<float> out(64, -1.0f);
    bool processed = true;
    std::thread audio([&] { processed = plugin->Process(0, in.data(), out.data(), 32); });
    audio.join();
    EXPECT_FALSE(processed);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_TRUE(plugin->IsPendingInit());
    EXPECT_FALSE(plugin->IsUnavailable());
    EXPECT_TRUE(Property::ToString(plugin->GetValue(UString("UID"))).IsEmpty());

    testing::internal::CaptureStdout();
    Dispatcher::Get()->ProcessPending();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to open AU component. Err = -66748\n");
    EXPECT_FALSE(plugin->IsPendingInit());
    EXPECT_TRUE(plugin->IsUnavailable());
    // The found entry's id and vendor are stored on the UI thread; the state stays as read.
    EXPECT_EQ(Property::ToString(plugin->GetValue(UString("UID"))), "awk1");
    EXPECT_EQ(plugin->GetVendor(), "AcmeAU");
    EXPECT_EQ(Property::ToString(plugin->GetValue(UString("cdata"))), "BZ:0011");
    EXPECT_FALSE(plugin->Process(32, in.data(), out.data(), 32));
}

TEST_F(PluginManagerTest, AudioUnitPluginFromTheMenuReportsTheFailure)
{
    ComponentList list({ Component("AcmeAU: Menu Unit", "amu1") });
    manager.RegisterAudioUnits();
    PluginInfo* info = manager.FindInfo(UString("Menu Unit"), UString("AcmeAU"), 0);
    ASSERT_NE(info, nullptr);
    LogCapture log;
    testing::internal::CaptureStdout();
    N::Ref<Plugin> plugin(manager.CreatePlugin(info));
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(plugin);
    EXPECT_EQ(printed, "Failed to open AU component. Err = -66748\n");
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].level, wxLOG_Error);
    EXPECT_EQ(log.entries[0].text, "Failed to open AU component. Err = -66748");
    EXPECT_TRUE(plugin->IsUnavailable());
    EXPECT_EQ(Property::ToString(plugin->GetValue(UString("Name"))), "Menu Unit");
    EXPECT_EQ(Property::ToString(plugin->GetValue(UString("Vendor"))), "AcmeAU");
    EXPECT_EQ(Property::ToString(plugin->GetValue(UString("UID"))), "amu1");
    EXPECT_STREQ(Property::ToString(plugin->GetValue(UString("cdata"))).c_str(), "");
    // The component is gone from the platform: nothing to create.
    GetAudioComponentHooks().ListComponents = nullptr;
    EXPECT_EQ(manager.CreatePlugin(info), nullptr);
}

TEST_F(PluginManagerTest, OnPluginEventInitialisesOnlyPlugins)
{
    auto log = std::make_shared<TestEffects::EffectLog>();
    TestEffects::EffectSpec spec;
    N::Ref<Plugin> plugin(new Plugin(TestEffects::TestEffect::Create(spec, log), uint32_t(spec.uniqueID), UString("P")));
    EXPECT_TRUE(manager.OnPluginEvent(plugin.get()));
    N::Ref<PluginInfo> notAPlugin(new PluginInfo);
    EXPECT_FALSE(manager.OnPluginEvent(notAPlugin.get()));
    EXPECT_FALSE(manager.OnPluginEvent(nullptr));
}

// The host callback's answers.
namespace {

std::vector<int32_t> g_dispatched;

intptr_t RecordingDispatcher(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    g_dispatched.push_back(opcode);
    return 77;
}

} // namespace

TEST_F(PluginManagerTest, HostCallbackAnswersByTheTable)
{
    const auto call = [](AEffect* effect, int32_t opcode, void* ptr = nullptr, int32_t index = 0, intptr_t value = 0) {
        return PluginManager::HostCallback(effect, opcode, index, value, ptr, 0.0f);
    };
    EXPECT_EQ(call(nullptr, audioMasterVersion), 2400);
    EXPECT_EQ(call(nullptr, audioMasterCurrentId), 0);
    EXPECT_EQ(call(nullptr, audioMasterGetNumAutomatableParameters), 1000);
    EXPECT_EQ(call(nullptr, audioMasterGetBlockSize), 1024);
    EXPECT_EQ(call(nullptr, audioMasterGetVendorVersion), 2048);
    EXPECT_EQ(call(nullptr, audioMasterIOChanged), 1);
    EXPECT_EQ(call(nullptr, audioMasterSizeWindow, nullptr, 300, 200), 0);
    EXPECT_EQ(call(nullptr, audioMasterIdle), 0);
    EXPECT_EQ(call(nullptr, audioMasterUpdateDisplay), 0);
    EXPECT_EQ(call(nullptr, audioMasterAutomate), 0);
    EXPECT_EQ(call(nullptr, audioMasterEndEdit), 0);
    for (int32_t other : std::initializer_list<int32_t> { audioMasterGetTime, audioMasterProcessEvents, audioMasterBeginEdit,
             audioMasterGetCurrentProcessLevel, audioMasterGetLanguage, audioMasterGetDirectory, 99 })
        EXPECT_EQ(call(nullptr, other), 0) << other;

    char buffer[64];
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(call(nullptr, audioMasterGetVendorString, buffer), 1);
    EXPECT_STREQ(buffer, "Quillstone Systems");
    EXPECT_EQ(call(nullptr, audioMasterGetProductString, buffer), 1);
    EXPECT_STREQ(buffer, "Quillstone");

    const struct {
        const char* text;
        intptr_t answer;
    } cando[] = { { "sizeWindow", 1 }, { "shellCategory", 1 }, { "sizeWindows", 0 }, { "SizeWindow", 0 },
        { "sendVstEvents", 0 }, { "", 0 }, { nullptr, 0 } };
    for (const auto& c : cando)
        EXPECT_EQ(call(nullptr, audioMasterCanDo, const_cast<char*>(c.text)), c.answer) << (c.text ? c.text : "null");

    {
        SampleRateScope rate(44100);
        EXPECT_EQ(call(nullptr, audioMasterGetSampleRate), 44100);
    }
    {
        SampleRateScope rate(48000);
        EXPECT_EQ(call(nullptr, audioMasterGetSampleRate), 48000);
    }

    // Idle and redraw requests send the effect effEditIdle at once.
    AEffect effect {};
    effect.magic = kEffectMagic;
    effect.dispatcher = &RecordingDispatcher;
    g_dispatched.clear();
    EXPECT_EQ(call(&effect, audioMasterIdle), 77);
    EXPECT_EQ(call(&effect, audioMasterUpdateDisplay), 77);
    EXPECT_EQ(g_dispatched, (std::vector<int32_t> { effEditIdle, effEditIdle }));
    // Not yet attached to a plug-in element: latency and size requests change nothing.
    effect.initialDelay = 99;
    EXPECT_EQ(call(&effect, audioMasterIOChanged), 1);
    EXPECT_EQ(call(&effect, audioMasterSizeWindow, nullptr, 300, 200), 0);
    EXPECT_EQ(call(&effect, audioMasterAutomate), 0);
}

TEST_F(PluginManagerTest, HostCallbackReachesThePluginElement)
{
    auto log = std::make_shared<TestEffects::EffectLog>();
    TestEffects::EffectSpec spec;
    N::Ref<Plugin> plugin(new Plugin(TestEffects::TestEffect::Create(spec, log), uint32_t(spec.uniqueID), UString("P")));
    AEffect* effect = plugin->GetEffect();
    ASSERT_EQ(reinterpret_cast<Plugin*>(effect->resvd1), plugin.get());

    effect->setParameter(effect, 0, 0.25f);
    EXPECT_EQ(PluginManager::HostCallback(effect, audioMasterAutomate, 0, 0, nullptr, 0.25f), 0);
    EXPECT_DOUBLE_EQ(Property::ToDouble(plugin->GetValue(UString("Gain"))), 0.25);
    effect->setParameter(effect, 1, 0.75f);
    EXPECT_EQ(PluginManager::HostCallback(effect, audioMasterEndEdit, 1, 0, nullptr, 0.75f), 0);
    EXPECT_DOUBLE_EQ(Property::ToDouble(plugin->GetValue(UString("Offset"))), 0.75);
    EXPECT_TRUE(plugin->IsModified());

    effect->initialDelay = 128;
    EXPECT_EQ(PluginManager::HostCallback(effect, audioMasterIOChanged, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(plugin->GetLatency(), 128);
    // The editor is closed: a size request answers 0.
    EXPECT_EQ(PluginManager::HostCallback(effect, audioMasterSizeWindow, 400, 300, nullptr, 0.0f), 0);
}
