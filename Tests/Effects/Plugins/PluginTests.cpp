#include "Effects/EffectGlobals.h"
#include "Effects/Plugins/Plugin.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "SampleRateScope.h"
#include "TestEffects.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace TestEffects;
using N::Property;

namespace {

N::Ref<Plugin> MakePlugin(const EffectSpec& spec, const std::shared_ptr<EffectLog>& log, const char* name = "")
{
    return N::Ref<Plugin>(new Plugin(TestEffect::Create(spec, log), uint32_t(spec.uniqueID), UString(name)));
}

void Set(N::Element* element, const char* name, const Property& value)
{
    element->SetValue(UString(name), &value);
}

std::string Text(const N::Element* element, const char* name)
{
    return Property::ToString(element->GetValue(UString(name))).c_str();
}

// A planar stereo block: left plane, then right plane.
std::vector<float> Planar(size_t frames, float left, float right)
{
    std::vector<float> block(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        block[i] = left + float(i);
        block[frames + i] = right - float(i);
    }
    return block;
}

// Counts the property notifications of one name.
class Counter : public N::PropertyListener {
public:
    void OnPropertyChanged(N::Element*, const UString&, N::Property* value) override
    {
        values.push_back(value ? Property::ToString(value).c_str() : "null");
    }
    std::vector<std::string> values;
};

// The registry the plug-in element asks for effects: a name and an id per entry.
struct Registered {
    const char* name;
    uint32_t uid;
    EffectSpec spec;
};
std::vector<Registered> g_registry;
std::shared_ptr<EffectLog> g_registryLog;
std::vector<std::pair<std::string, uint32_t>> g_lookups;

AEffect* CreateRegistered(const UString& name, uint32_t& uid)
{
    g_lookups.emplace_back(name.c_str(), uid);
    for (const auto& entry : g_registry) {
        if ((name.IsEmpty() || name == entry.name) && (uid == 0 || uid == entry.uid)) {
            uid = entry.uid;
            return TestEffect::Create(entry.spec, g_registryLog);
        }
    }
    return nullptr;
}

class PluginTest : public testing::Test {
protected:
    void SetUp() override
    {
        Dispatcher::SetWakeUp([] { });
        Dispatcher::Get();
        g_registryLog = std::make_shared<EffectLog>();
        g_registry.clear();
        g_lookups.clear();
        GetPluginHooks().CreateEffect = &CreateRegistered;
        ReversePlayback() = false;
    }
    void TearDown() override
    {
        GetPluginHooks().CreateEffect = nullptr;
        Dispatcher::Destroy();
        ReversePlayback() = false;
    }

    std::shared_ptr<EffectLog> log = std::make_shared<EffectLog>();
};

} // namespace

TEST(PluginIds, FormatAndParse)
{
    const struct {
        uint32_t id;
        const char* text;
    } formats[] = {
        { 0x41424344, "ABCD" },
        { 0x41000142, "A#00#01B" },
        { VstFourCC('q', 's', 'n', 'r'), "qsnr" },
        { 0x7f20ff41, "#7f #ffA" },
        { 0x00414243, "#00ABC" }, // zero bytes at either end are written too
        { 0x41424300, "ABC#00" },
        { 0x41232342, "A##B" }, // four printable bytes stay as they are, '#' included
        { 0x41230001, "A#23#00#01" }, // beside an escape, '#' is escaped too
        { 0x80818283, "#80#81#82#83" },
    };
    for (const auto& c : formats)
        EXPECT_STREQ(Plugin::FormatId(c.id).c_str(), c.text) << std::hex << c.id;

    const struct {
        const char* text;
        uint32_t id;
    } parses[] = {
        { "ABCD", 0x41424344 },
        { "A##B", 0x41232342 },
        { "ABC", 0x41424300 },
        { "AB", 0 },
        { "", 0 },
        { "A#00#01C", 0x41000143 }, // an escape has two digits: the C is the fourth byte
        { "A#00#01B", 0x41000142 },
        { "A#00#01", 0x41000100 }, // a missing unit at the end counts as 0
        { "#7f #ffA", 0x7f20ff41 },
        { "#7f#ff", 0x7fff0000 },
        // Not a text FormatId writes: unknown, never another id.
        { "ABCDEF", 0 },
        { "A#a5#00#00#00", 0 },
        { "A##615zzz1C", 0 },
        { "ABC#0", 0 },
        { "A#0g#00#00", 0 },
        { "ABC#", 0x41424323 }, // four bytes are read as they are
        { "ABC#4", 0 },
        { "#G0ABC", 0 },
    };
    for (const auto& c : parses)
        EXPECT_EQ(Plugin::ParseId(UString(c.text)), c.id) << c.text;
}

TEST(PluginIds, EveryIdSurvivesItsTextForm)
{
    // Bytes of every class: zero, control, blank, '#', hex digits, letters, the last printable,
    // DEL and above; each at every position.
    const uint8_t bytes[] = { 0x00, 0x01, 0x1f, 0x20, '#', '0', '9', 'a', 'f', 'g', 'F', 'z', 0x7e, 0x7f, 0x80, 0xa5, 0xff };
    for (uint8_t a : bytes)
        for (uint8_t b : bytes)
            for (uint8_t c : bytes)
                for (uint8_t d : bytes) {
                    const uint32_t id = uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | d;
                    const UString text = Plugin::FormatId(id);
                    ASSERT_EQ(Plugin::ParseId(text), id) << text.c_str();
                    ASSERT_EQ(Plugin::FormatId(Plugin::ParseId(text)), text);
                }
}

TEST(PluginNames, DisplayNameAndParameterKeys)
{
    const struct {
        const char* name;
        const char* display;
    } names[] = {
        { "Waves: Gate Native", "Gate" },
        { "UAD Delay (s)", "Delay" },
        { "AB: X", "AB: X" },
        { "  EQ (Stereo) ", "EQ" },
        { "", "" },
    };
    for (const auto& c : names) {
        N::Ref<Plugin> plugin(new Plugin);
        Set(plugin.get(), "Name", Property(c.name));
        EXPECT_STREQ(plugin->GetDisplayName().c_str(), c.display) << c.name;
    }

    const struct {
        const char* name;
        const char* key;
    } keys[] = {
        { "Gain 1 (dB)", "Gain_1_dB_" },
        { "10 kHz", "F10_kHz" },
        { "Cutoff Hz", "CutoffHz" },
        { "", "" },
        { " Mix", "PMix" },
        { "a   b", "a__b" }, // a run of three becomes two
        { "v1.5", "v1.5" },
    };
    for (const auto& c : keys)
        EXPECT_STREQ(Plugin::MakeParameterKey(UString(c.name)).c_str(), c.key) << c.name;
}

TEST_F(PluginTest, RegisteredByNameWithItsDeclarations)
{
    N::Ref<N::Property> made(N::PropertyType::CreateByName(UString("Plugin")));
    auto* plugin = dynamic_cast<Plugin*>(made.get());
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(Text(plugin, "DefaultProperty"), "cdata");
    EXPECT_EQ(plugin->GetValue(UString("Bypass")), N::GetFalse());
    EXPECT_EQ(Text(plugin, "cdata"), "");
    EXPECT_NE(plugin->GetLocalValue(UString("cdata")), nullptr); // set, to the empty text
    EXPECT_FALSE(plugin->IsBypassed());
    EXPECT_FALSE(plugin->IsReady());
    EXPECT_EQ(plugin->GetEffect(), nullptr);
    // A text "true" from a file becomes the declared Boolean.
    Set(plugin, "Bypass", Property("true"));
    EXPECT_EQ(plugin->GetValue(UString("Bypass")), N::GetTrue());
    EXPECT_TRUE(plugin->IsBypassed());
}

TEST_F(PluginTest, ConstructionOpensAndConfiguresTheEffect)
{
    SampleRateScope rate(48000);
    EffectSpec spec;
    spec.initialDelay = 32;
    N::Ref<Plugin> plugin = MakePlugin(spec, log);

    EXPECT_EQ(Text(plugin.get(), "Name"), "Test Gain"); // from the effect, since none was given
    EXPECT_EQ(Text(plugin.get(), "UID"), "tgan");
    EXPECT_TRUE(plugin->IsReady());
    EXPECT_EQ(log->sampleRate, 48000.0f);
    EXPECT_EQ(log->blockSize, 1024);
    EXPECT_EQ(plugin->GetLatency(), 32);
    ASSERT_GE(log->calls.size(), 2u);
    EXPECT_EQ(log->calls.front(), "open");
    EXPECT_EQ(log->calls.back(), "mains 1");
    EXPECT_EQ(Plugin::FromEffect(EffectOf(plugin.get())), plugin.get());

    EXPECT_EQ(log->input.type, kSpeakerArrStereo);
    EXPECT_EQ(log->input.numChannels, 2);
    EXPECT_EQ(log->input.speakers[0].type, kSpeakerL);
    EXPECT_STREQ(log->input.speakers[0].name, "Left");
    EXPECT_EQ(log->input.speakers[1].type, kSpeakerR);
    EXPECT_STREQ(log->input.speakers[1].name, "Right");
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(log->output.speakers[i].type, kSpeakerUndefined) << i;
    EXPECT_FALSE(plugin->HasExtraChannels());

    // The effect goes with its plug-in.
    plugin.Reset();
    EXPECT_TRUE(log->deleted);
    EXPECT_EQ(log->calls.back(), "close");
}

TEST_F(PluginTest, ChannelLayouts)
{
    const struct {
        const char* name;
        int32_t inputs, outputs;
        bool accepts;
        bool extra;
        int32_t numInputs, numOutputs;
    } cases[] = {
        { "Stereo", 2, 2, true, false, 2, 2 },
        { "Declines", 2, 2, false, true, 2, 2 },
        { "FabQ", 2, 2, true, true, 2, 2 },
        { "Mono", 1, 1, true, false, 1, 1 },
        { "MonoToStereo", 1, 2, true, false, 1, 2 },
        { "MonoToSix", 1, 6, false, false, 1, 2 },
    };
    for (const auto& c : cases) {
        EffectSpec spec;
        spec.name = c.name;
        spec.inputs = c.inputs;
        spec.outputs = c.outputs;
        spec.acceptsArrangement = c.accepts;
        N::Ref<Plugin> plugin = MakePlugin(spec, log);
        EXPECT_EQ(plugin->HasExtraChannels(), c.extra) << c.name;
        EXPECT_EQ(plugin->GetInputCount(), c.numInputs) << c.name;
        EXPECT_EQ(plugin->GetOutputCount(), c.numOutputs) << c.name;

        // Every layout processes a block; a mono effect's left output is copied to the right.
        std::vector<float> in = Planar(16, 0.25f, -0.5f), out(32, 9.0f);
        ASSERT_TRUE(plugin->Process(0, in.data(), out.data(), 16)) << c.name;
        for (size_t i = 0; i < 16; ++i) {
            EXPECT_EQ(out[i], in[i]) << c.name;
            EXPECT_EQ(out[16 + i], c.outputs == 1 ? out[i] : in[16 + i]) << c.name << " " << i;
        }
    }
}

TEST_F(PluginTest, PositionJumpsResetTheEffectOnce)
{
    N::Ref<Plugin> plugin = MakePlugin(EffectSpec(), log);
    std::vector<float> in = Planar(64, 0, 0), out(128);
    auto resetsDuring = [&](uint64_t position) {
        log->calls.clear();
        EXPECT_TRUE(plugin->Process(position, in.data(), out.data(), 64));
        return log->calls;
    };
    using Calls = std::vector<std::string>;
    // The first block resets (a reset is due, and -1 never matches a position) once.
    EXPECT_EQ(resetsDuring(1000), (Calls { "mains 0", "mains 1" }));
    EXPECT_EQ(resetsDuring(1064), Calls {});
    EXPECT_EQ(resetsDuring(1128), Calls {});
    EXPECT_EQ(resetsDuring(5000), (Calls { "mains 0", "mains 1" }));
    EXPECT_TRUE(plugin->IsTransportChanged());
    // In reverse playback no block counts as a jump.
    ReversePlayback() = true;
    EXPECT_EQ(resetsDuring(4936), Calls {});
    EXPECT_EQ(resetsDuring(100), Calls {});
    ReversePlayback() = false;
    // A requested reset (the chain's Reset) comes once.
    plugin->RequestReset();
    EXPECT_EQ(resetsDuring(164), (Calls { "mains 0", "mains 1" }));
    EXPECT_EQ(resetsDuring(228), Calls {});
}

TEST_F(PluginTest, SetValuePassesBypassAndParametersOn)
{
    EffectSpec spec;
    spec.parameterNames = { "Gain", "Cutoff Hz" };
    N::Ref<Plugin> plugin = MakePlugin(spec, log);
    log->calls.clear();

    // "Name" is stored but never reported as a change.
    EXPECT_FALSE(plugin->SetValue(UString("Name"), Property("Other")));
    EXPECT_EQ(Text(plugin.get(), "Name"), "Other");

    EXPECT_TRUE(plugin->SetValue(UString("Bypass"), *N::GetTrue()));
    EXPECT_FALSE(plugin->SetValue(UString("Bypass"), *N::GetTrue())); // unchanged: nothing sent
    EXPECT_TRUE(plugin->SetValue(UString("Bypass"), *N::GetNull()));
    EXPECT_FALSE(plugin->IsBypassed());

    // The keys are known once the parameters were walked (restore without a chunk).
    EXPECT_TRUE(plugin->SetValue(UString("CutoffHz"), Property(0.25)));
    EXPECT_TRUE(plugin->SetValue(UString("CutoffHz"), Property(1.5))); // stored, never sent
    EXPECT_EQ(Property::ToDouble(plugin->GetValue(UString("CutoffHz"))), 1.5);
    EXPECT_TRUE(plugin->SetValue(UString("Unknown"), Property(0.5)));
    EXPECT_EQ(log->calls, (std::vector<std::string> { "bypass 1", "bypass 0", "param 1 0.25" }));

    // Without an instance a change is only stored.
    N::Ref<Plugin> bare(new Plugin);
    EXPECT_TRUE(bare->SetValue(UString("Bypass"), *N::GetTrue()));
    EXPECT_FALSE(bare->SetParameter(0, 0.5f));
    EXPECT_EQ(bare->GetParameter(0), 0.0f);
}

TEST_F(PluginTest, ParameterReportsBecomeProperties)
{
    N::Ref<Plugin> plugin = MakePlugin(EffectSpec(), log);
    EXPECT_FALSE(plugin->IsModified());
    // The effect's editor moves a knob: the host hears of it and the element follows.
    EffectOf(plugin.get())->Automate(1, 0.75f);
    EXPECT_EQ(Property::ToDouble(plugin->GetValue(UString("Offset"))), 0.75);
    EXPECT_TRUE(plugin->IsModified());
    EXPECT_NE(plugin->GetLastChange(), 0u);
    plugin->ClearModified();
    // The same value again is no change.
    EffectOf(plugin.get())->Automate(1, 0.75f);
    EXPECT_FALSE(plugin->IsModified());
    // Reported on another thread, the property follows on the UI thread.
    std::thread audio([&] { EffectOf(plugin.get())->Automate(1, 0.5f); });
    audio.join();
    EXPECT_EQ(Property::ToDouble(plugin->GetValue(UString("Offset"))), 0.75);
    Dispatcher::Get()->ProcessPending();
    EXPECT_EQ(Property::ToDouble(plugin->GetValue(UString("Offset"))), 0.5);
    EXPECT_TRUE(plugin->IsModified());
    // The value stored is the effect's own, not the reported one.
    plugin->SetParameter(0, 0.125f);
    plugin->OnParameterChanged(0, 0.9f);
    EXPECT_EQ(Property::ToDouble(plugin->GetValue(UString("Gain"))), 0.125);
}

TEST_F(PluginTest, LatencyChangesAreSignalledThroughBypass)
{
    N::Ref<Plugin> plugin = MakePlugin(EffectSpec(), log);
    Counter bypass;
    plugin->AddListener(UString("Bypass"), &bypass);

    plugin->SetLatency(0); // unchanged
    EXPECT_TRUE(bypass.values.empty());

    // Reported by the effect through the host.
    EffectOf(plugin.get())->ChangeDelay(256);
    EXPECT_EQ(plugin->GetLatency(), 256);
    EXPECT_EQ(bypass.values, (std::vector<std::string> { "True", "False" }));
    EXPECT_EQ(plugin->GetLocalValue(UString("Bypass")), nullptr);
    EXPECT_EQ(log->Count("bypass 1"), 0u); // the effect itself is not bypassed

    // Reported while the effect processes: the element hears of it on the UI thread.
    bypass.values.clear();
    std::thread audio([&] { EffectOf(plugin.get())->ChangeDelay(128); });
    audio.join();
    EXPECT_EQ(plugin->GetLatency(), 128);
    EXPECT_TRUE(bypass.values.empty());
    Dispatcher::Get()->ProcessPending();
    EXPECT_EQ(bypass.values, (std::vector<std::string> { "True", "False" }));

    bypass.values.clear();
    plugin->SetValue(UString("Bypass"), *N::GetTrue());
    bypass.values.clear();
    plugin->SetLatency(512);
    EXPECT_EQ(plugin->GetLatency(), 512);
    EXPECT_TRUE(bypass.values.empty());
    EXPECT_TRUE(plugin->IsBypassed());
    plugin->RemoveListener(UString("Bypass"), &bypass);
}

TEST_F(PluginTest, StateTextRoundTrip)
{
    N::Ref<Plugin> plugin(new Plugin);
    // Bytes that do not compress: the zlib stream is a little longer than the input.
    std::vector<uint8_t> bytes(400);
    uint32_t seed = 12345;
    for (auto& b : bytes) {
        seed = seed * 1103515245 + 12345;
        b = uint8_t(seed >> 16);
    }
    plugin->SetStateData(bytes.data(), bytes.size());
    const UString text = Property::ToString(plugin->GetValue(UString("cdata")));
    ASSERT_TRUE(text.StartsWith("BZ:"));
    // Lines of 256 upper-case digits, the last one shorter, no line feed at the end.
    std::vector<size_t> lines;
    size_t start = 3;
    for (size_t i = 3; i <= text.Length(); ++i) {
        if (i == text.Length() || text.GetChar(i) == '\n') {
            lines.push_back(i - start);
            start = i + 1;
        } else {
            const char c = text.GetChar(i);
            ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << c;
        }
    }
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], 256u);
    EXPECT_EQ(lines[1], 256u);
    EXPECT_EQ(lines[2], 256u);
    EXPECT_GT(lines[3], 0u);
    EXPECT_LT(lines[3], 256u);
    EXPECT_NE(text.GetChar(text.Length() - 1), '\n');

    // Storing the same bytes again leaves the text as it is (the same shared value).
    const Property* before = plugin->GetLocalValue(UString("cdata"));
    plugin->SetStateData(bytes.data(), bytes.size());
    EXPECT_EQ(plugin->GetLocalValue(UString("cdata")), before);

    // Read back from the text alone, in the forms a file may give it.
    std::string plain = text.c_str(), unwrapped, crlf;
    for (char c : plain) {
        if (c != '\n')
            unwrapped += c;
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    for (const std::string& form : { plain, unwrapped, crlf }) {
        N::Ref<Plugin> reader(new Plugin);
        Set(reader.get(), "cdata", Property(form.c_str()));
        EXPECT_EQ(reader->GetStateData(), bytes);
    }

    // Lower-case digits are not digits; short or foreign texts give no state; a damaged stream
    // keeps what came out before the damage.
    std::string lower = unwrapped;
    for (char& c : lower)
        c = char(std::tolower(c));
    lower[0] = 'B';
    lower[1] = 'Z';
    const std::vector<uint8_t> compressible(5000, 7);
    N::Ref<Plugin> source(new Plugin);
    source->SetStateData(compressible.data(), compressible.size());
    std::string cut = Text(source.get(), "cdata");
    cut.resize(cut.size() - 8); // without the checksum
    const struct {
        std::string text;
        size_t size;
    } others[] = { { lower, 0 }, { "BZ:", 0 }, { "78DA", 0 }, { "", 0 }, { cut, compressible.size() } };
    for (const auto& c : others) {
        N::Ref<Plugin> reader(new Plugin);
        Set(reader.get(), "cdata", Property(c.text.c_str()));
        EXPECT_EQ(reader->GetStateData().size(), c.size) << c.text.substr(0, 20);
    }

    // An empty state writes an empty text.
    N::Ref<Plugin> empty(new Plugin);
    empty->SetStateData(bytes.data(), 10);
    empty->SetStateData(nullptr, 0);
    EXPECT_EQ(Text(empty.get(), "cdata"), "");
    EXPECT_TRUE(empty->GetStateData().empty());
}

TEST_F(PluginTest, StoreAndRestoreState)
{
    // An effect with a chunk: the chunk is the state, parameters stay out of the element.
    EffectSpec chunky;
    chunky.chunk = { 1, 2, 3, 4, 5 };
    N::Ref<Plugin> first = MakePlugin(chunky, log);
    ASSERT_TRUE(first->StoreState(false));
    const std::string stored = Text(first.get(), "cdata");
    EXPECT_EQ(stored.substr(0, 3), "BZ:");
    EXPECT_EQ(first->GetLocalValue(UString("Gain")), nullptr);

    // A new instance restores it from the element's text; the stored parameter values are not
    // applied (the chunk holds them), but the keys are learnt, so later changes reach the effect.
    auto secondLog = std::make_shared<EffectLog>();
    N::Ref<Plugin> second(new Plugin);
    Set(second.get(), "cdata", Property(stored.c_str()));
    Set(second.get(), "Gain", Property(0.25));
    g_registry.push_back({ "Test Gain", uint32_t(chunky.uniqueID), EffectSpec() });
    g_registryLog = secondLog;
    Set(second.get(), "UID", Property("tgan"));
    ASSERT_TRUE(second->Instantiate(false));
    EXPECT_EQ(secondLog->chunkSet, chunky.chunk);
    EXPECT_EQ(secondLog->resvd1AtSetChunk, 0); // restored before the effect knows its host
    EXPECT_EQ(secondLog->Count("param 0 0.25"), 0u);
    secondLog->calls.clear();
    second->SetValue(UString("Gain"), Property(0.5));
    EXPECT_EQ(secondLog->calls, std::vector<std::string> { "param 0 0.5" });

    // The built-in noise reduction still receives its parameters after its chunk.
    auto nrLog = std::make_shared<EffectLog>();
    EffectSpec nr;
    nr.uniqueID = VstFourCC('q', 's', 'n', 'r');
    nr.parameterNames = { "Reduction" };
    g_registry = { { "Noise Reduction", uint32_t(nr.uniqueID), nr } };
    g_registryLog = nrLog;
    N::Ref<Plugin> third(new Plugin);
    Set(third.get(), "UID", Property("qsnr"));
    Set(third.get(), "cdata", Property(stored.c_str()));
    Set(third.get(), "Reduction", Property(0.75));
    ASSERT_TRUE(third->Instantiate(false));
    EXPECT_EQ(nrLog->chunkSet, chunky.chunk);
    EXPECT_EQ(nrLog->Count("param 0 0.75"), 1u);

    // Without a chunk the parameters are stored as properties.
    EffectSpec plain;
    plain.parameterNames = { "Gain", "10 kHz" };
    N::Ref<Plugin> fourth = MakePlugin(plain, log);
    fourth->SetParameter(1, 0.375f);
    ASSERT_TRUE(fourth->StoreState(false));
    EXPECT_EQ(Property::ToDouble(fourth->GetValue(UString("Gain"))), 0.5);
    EXPECT_EQ(Property::ToDouble(fourth->GetValue(UString("F10_kHz"))), 0.375);
    EXPECT_EQ(Text(fourth.get(), "cdata"), "");

    N::Ref<Plugin> bare(new Plugin);
    EXPECT_FALSE(bare->StoreState(false));
    EXPECT_FALSE(bare->StoreState(true));
}

TEST_F(PluginTest, InstantiateFindsTheEffectByIdThenByName)
{
    g_registry = { { "Test Gain", uint32_t(VstFourCC('t', 'g', 'a', 'n')), EffectSpec() } };

    // By id first, with an empty name.
    N::Ref<Plugin> byId(new Plugin);
    Set(byId.get(), "Name", Property("  Test Gain "));
    Set(byId.get(), "UID", Property("tgan"));
    ASSERT_TRUE(byId->Instantiate(false));
    ASSERT_EQ(g_lookups.size(), 1u);
    EXPECT_EQ(g_lookups[0], (std::pair<std::string, uint32_t>("", VstFourCC('t', 'g', 'a', 'n'))));
    EXPECT_EQ(Text(byId.get(), "Name"), "Test Gain"); // trimmed
    EXPECT_TRUE(byId->IsReady());
    EXPECT_NE(byId->GetEffect(), nullptr);
    EXPECT_TRUE(byId->Instantiate(false)); // already there: no second lookup
    EXPECT_EQ(g_lookups.size(), 1u);

    // By name when the id is unknown or missing; the id found is stored.
    g_lookups.clear();
    N::Ref<Plugin> byName(new Plugin);
    Set(byName.get(), "Name", Property("Test Gain"));
    ASSERT_TRUE(byName->Instantiate(false));
    EXPECT_EQ(g_lookups.size(), 1u);
    EXPECT_EQ(Text(byName.get(), "UID"), "tgan");

    // Not registered: unavailable, bypassed, and refused at once until forced.
    g_lookups.clear();
    N::Ref<Plugin> missing(new Plugin);
    Set(missing.get(), "Name", Property("Elsewhere"));
    Set(missing.get(), "UID", Property("elsw"));
    EXPECT_FALSE(missing->Instantiate(false));
    EXPECT_TRUE(missing->IsUnavailable());
    EXPECT_TRUE(missing->IsBypassed());
    EXPECT_EQ(g_lookups.size(), 2u);
    EXPECT_FALSE(missing->Instantiate(false));
    EXPECT_EQ(g_lookups.size(), 2u);
    g_registry.push_back({ "Elsewhere", uint32_t(VstFourCC('e', 'l', 's', 'w')), EffectSpec() });
    EXPECT_TRUE(missing->Instantiate(true));
    EXPECT_FALSE(missing->IsUnavailable());

    // Disabled before it was needed: nothing is looked up.
    g_lookups.clear();
    N::Ref<Plugin> disabled(new Plugin);
    Set(disabled.get(), "UID", Property("tgan"));
    disabled->SetEnabled(false);
    EXPECT_FALSE(disabled->Instantiate(false));
    EXPECT_TRUE(g_lookups.empty());
}

TEST_F(PluginTest, SetUpAskedForOnAnotherThreadRunsOnTheUIThread)
{
    EffectSpec spec;
    spec.initialDelay = 64;
    g_registry = { { "Test Gain", uint32_t(spec.uniqueID), spec } };
    N::Ref<Plugin> plugin(new Plugin);
    Set(plugin.get(), "Name", Property(" Test Gain"));
    Set(plugin.get(), "UID", Property("tgan"));
    Set(plugin.get(), "Gain", Property(0.25));

    std::vector<float> in = Planar(32, 0.5f, 0.25f), out(64, 7.0f);
    bool processed = true;
    std::thread audio([&] { processed = plugin->Process(0, in.data(), out.data(), 32); });
    audio.join();

    // Looked up on the audio thread, but neither opened nor changed there.
    EXPECT_FALSE(processed);
    EXPECT_EQ(out, std::vector<float>(64, 7.0f));
    EXPECT_NE(plugin->GetEffect(), nullptr);
    EXPECT_TRUE(plugin->IsPendingInit());
    EXPECT_FALSE(plugin->IsReady());
    EXPECT_TRUE(g_registryLog->calls.empty());
    EXPECT_EQ(Text(plugin.get(), "Name"), " Test Gain");
    EXPECT_EQ(Dispatcher::Get()->GetQueuedCount(), 1u);

    // Blocks are skipped until the UI thread has run the set-up.
    std::thread again([&] { processed = plugin->Process(32, in.data(), out.data(), 32); });
    again.join();
    EXPECT_FALSE(processed);
    EXPECT_EQ(Dispatcher::Get()->GetQueuedCount(), 1u);

    Dispatcher::Get()->ProcessPending();
    EXPECT_EQ(g_registryLog->openThread, std::this_thread::get_id());
    EXPECT_TRUE(plugin->IsReady());
    EXPECT_FALSE(plugin->IsPendingInit());
    EXPECT_EQ(Text(plugin.get(), "Name"), "Test Gain");
    EXPECT_EQ(g_registryLog->Count("param 0 0.25"), 1u);
    EXPECT_EQ(plugin->GetLatency(), 64);

    std::thread ready([&] { processed = plugin->Process(64, in.data(), out.data(), 32); });
    ready.join();
    EXPECT_TRUE(processed);
    EXPECT_FLOAT_EQ(out[0], 0.25f); // gain 0.5 from the restored parameter
}

TEST_F(PluginTest, DisabledWhileItsSetUpWasPending)
{
    g_registry = { { "Test Gain", uint32_t(VstFourCC('t', 'g', 'a', 'n')), EffectSpec() } };
    N::Ref<Plugin> plugin(new Plugin);
    Set(plugin.get(), "UID", Property("tgan"));
    std::vector<float> in(64), out(64);
    std::thread audio([&] { plugin->Process(0, in.data(), out.data(), 32); });
    audio.join();
    plugin->SetEnabled(false);
    Dispatcher::Get()->ProcessPending();
    EXPECT_FALSE(plugin->IsReady());
    EXPECT_EQ(g_registryLog->Count("open"), 0u);
    EXPECT_FALSE(plugin->Process(32, in.data(), out.data(), 32));
}

TEST_F(PluginTest, AnEntryWithoutAnyEffectKeepsItsProperties)
{
    // A chain entry naming an Audio Unit: no such effect exists on this platform.
    N::Ref<Plugin> plugin(new Plugin);
    const char* state = "BZ:789C2B48CC4BCDC9C82C2E01000DF003A0";
    Set(plugin.get(), "Name", Property("Acme: Room"));
    Set(plugin.get(), "UID", Property("rOOm"));
    Set(plugin.get(), "Vendor", Property("Acme"));
    Set(plugin.get(), "Id", Property(0));
    Set(plugin.get(), "Size", Property(0.3));
    Set(plugin.get(), "cdata", Property(state));
    auto snapshot = [](const Plugin* p) {
        std::vector<std::string> all;
        for (auto it = p->GetPropertyMap()->begin(); it != p->GetPropertyMap()->end(); ++it)
            all.push_back(std::string(it->first.c_str()) + "=" + Property::ToString(it->second).c_str());
        return all;
    };
    const auto before = snapshot(plugin.get());

    std::vector<float> in = Planar(16, 1, 2), out(32, 3.0f);
    EXPECT_FALSE(plugin->Process(0, in.data(), out.data(), 16));
    EXPECT_TRUE(plugin->IsUnavailable());
    EXPECT_TRUE(plugin->IsBypassed());
    EXPECT_FALSE(plugin->StoreState(false));
    EXPECT_FALSE(plugin->CloseEditor());
    UStringArray presets;
    UString current;
    EXPECT_EQ(plugin->GetPresets(presets, current), 0);
    EXPECT_EQ(out, std::vector<float>(32, 3.0f));
    EXPECT_EQ(snapshot(plugin.get()), before);
    EXPECT_EQ(Text(plugin.get(), "cdata"), state);
}
