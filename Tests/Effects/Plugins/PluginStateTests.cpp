/*
 * Checks how a plug-in's state travels between the bytes of an effect, the "cdata" text and a
 * stored session. Instantiating a Plugin reaches CreateById through a hook, which builds a test
 * effect from g_specs and records its calls in g_logs. The tests therefore fill g_specs first,
 * instantiate, and then read the log for the same id. They cover the text format, the size limit,
 * a full load and save, and a unit that cannot be opened.
 */
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginCollection.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "PluginXml.h"
#include "TestEffects.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <string>
#include <vector>

using namespace TestEffects;
using namespace PluginXml;
using N::Property;

namespace {

void Set(N::Element* element, const char* name, const Property& value)
{
    element->SetValue(UString(name), &value);
}

std::string Text(const N::Element* element, const char* name)
{
    return Property::ToString(element->GetValue(UString(name))).c_str();
}

// Repeatable pseudo-random bytes: the same length and seed give the same result. The 32-bit seed
// wraps on overflow, and each byte is taken from bits 16 to 23. Seed 99 first becomes 1873839200,
// which gives the byte 176.
std::vector<uint8_t> Noise(size_t length, uint32_t seed)
{
    std::vector<uint8_t> bytes(length);
    for (auto& b : bytes) {
        seed = seed * 1103515245 + 12345;
        b = uint8_t(seed >> 16);
    }
    return bytes;
}

// The "cdata" text the program writes for the bytes.
std::string StateText(const std::vector<uint8_t>& bytes)
{
    N::Ref<Plugin> writer(new Plugin);
    writer->SetStateData(bytes.data(), bytes.size());
    return Text(writer.get(), "cdata");
}

std::vector<uint8_t> Decoded(const std::string& text)
{
    // Goes through the element's own reading of "cdata". Rejected text gives an empty vector, just
    // as an empty state does.
    N::Ref<Plugin> reader(new Plugin);
    Set(reader.get(), "cdata", Property(text.c_str()));
    return reader->GetStateData();
}

// "BZ:" and upper-case digits of a stream made by zlib with the given window bits (31: gzip).
std::string Framed(const std::vector<uint8_t>& bytes, int windowBits)
{
    z_stream stream {};
    EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the largest possible size, so one deflate call with Z_FINISH can complete
    // the stream; the vector is cut to the real length afterwards.
    std::vector<uint8_t> packed(deflateBound(&stream, uLong(bytes.size())));
    stream.next_in = const_cast<uint8_t*>(bytes.data());
    stream.avail_in = uInt(bytes.size());
    stream.next_out = packed.data();
    stream.avail_out = uInt(packed.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    std::string text = "BZ:";
    for (uint8_t b : packed) {
        // Two digits and the terminating zero that snprintf writes.
        char digits[3];
        snprintf(digits, sizeof(digits), "%02X", b);
        text += digits;
    }
    return text;
}

// Effects by id, each writing into its own log.
std::map<uint32_t, EffectSpec> g_specs;
// Each log is shared with its effect, so a test can read it from outside. An entry belongs to the
// latest effect created with that id.
std::map<uint32_t, std::shared_ptr<EffectLog>> g_logs;

// Stands in for the creation of real effects. An id without a spec gives null, and each creation
// starts a fresh log, so earlier calls do not mix with new ones.
AEffect* CreateById(const UString&, uint32_t& uid)
{
    auto spec = g_specs.find(uid);
    if (spec == g_specs.end())
        return nullptr;
    auto& log = g_logs[uid];
    log = std::make_shared<EffectLog>();
    return TestEffect::Create(spec->second, log);
}

class PluginStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        Dispatcher::SetWakeUp([] { });
        Dispatcher::Get();
        // Specs and logs are globals and outlive a test, so each test has to start from empty
        // maps.
        g_specs.clear();
        g_logs.clear();
        GetPluginHooks().CreateEffect = &CreateById;
    }
    void TearDown() override
    {
        GetPluginHooks().CreateEffect = nullptr;
        // Set by the audio unit test alone, but reset here for all, so it is cleared even when
        // that test ends early.
        GetPluginHooks().FindAudioComponent = nullptr;
        g_logs.clear();
        Dispatcher::Destroy();
    }

    static EffectSpec Spec(const char* name, uint32_t id, bool chunk)
    {
        EffectSpec spec;
        spec.name = name;
        spec.uniqueID = int32_t(id);
        if (chunk)
            spec.chunk = { 0xEE }; // replaced by the restored chunk
        return spec;
    }
};

} // namespace

TEST_F(PluginStateTest, StateTextLayoutAndReading)
{
    // Bytes that do not compress, sized so that the stream is 300 bytes long.
    std::vector<uint8_t> bytes;
    std::string text;
    // The length of the compressed stream cannot be chosen directly, so input lengths from 250 to
    // 319 are tried until one yields 600 digits, not counting line breaks and the three characters
    // of the prefix.
    for (size_t length = 250; length < 320 && text.empty(); ++length) {
        bytes = Noise(length, 99);
        const std::string candidate = StateText(bytes);
        size_t digits = 0;
        for (char c : candidate)
            digits += c != '\n';
        if (digits - 3 == 600)
            text = candidate;
    }
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.substr(0, 3), "BZ:");
    // A line holds 256 digits, and the prefix does not count towards the first. The breaks fall at
    // 3 + 256 = 259 and 3 + 257 + 256 = 516, leaving 600 - 512 = 88 digits without a final break.
    EXPECT_EQ(text.find('\n'), 3u + 256);
    EXPECT_EQ(text.find('\n', 3 + 257), 3u + 257 + 256);
    EXPECT_EQ(text.size() - (3 + 257 + 257), 88u);
    EXPECT_EQ(text.back() == '\n', false);
    EXPECT_EQ(Decoded(text), bytes);

    std::string unwrapped, crlf, lower;
    for (char c : text) {
        if (c != '\n')
            unwrapped += c;
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    lower = "BZ:";
    // Starts behind the prefix, which stays in upper case, so the lower-case digits are the sole
    // reason for this text to be refused.
    for (size_t i = 3; i < unwrapped.size(); ++i)
        lower += char(std::tolower(static_cast<unsigned char>(unwrapped[i])));
    const std::vector<uint8_t> small { 1, 2, 3, 250, 0, 7 };
    const struct {
        std::string text;
        std::vector<uint8_t> bytes;
    } reads[] = {
        { unwrapped, bytes },
        { crlf, bytes },
        { " " + text, {} }, // the prefix must come first
        { lower, {} },
        { Framed(small, 15), small }, // zlib
        { Framed(small, 31), small }, // gzip
        { Framed(small, 31) + "A", small }, // an odd digit at the end is dropped
        { "BZ:78 9C-", {} },
        { "BZ:", {} },
        { "", {} },
    };
    for (const auto& c : reads)
        EXPECT_EQ(Decoded(c.text), c.bytes) << c.text.substr(0, 40);
}

TEST_F(PluginStateTest, InflatingStopsAtTheStateLimit)
{
    // 64 MiB, or 67108864 bytes. This size must still be read in full, and a single byte more must
    // be refused.
    const size_t limit = size_t(64) << 20;
    // Zeros compress about a thousandfold: some 65 kB of text for 64 MiB of state.
    const std::string atLimit = StateText(std::vector<uint8_t>(limit, 0));
    const std::string pastLimit = StateText(std::vector<uint8_t>(limit + 1, 0));
    EXPECT_LT(pastLimit.size(), size_t(300000));
    EXPECT_EQ(Decoded(atLimit).size(), limit);
    // Past the limit the result is empty rather than cut to the first 64 MiB, so an effect is not
    // handed part of a state.
    EXPECT_TRUE(Decoded(pastLimit).empty());

    // A state past the limit is no state: the parameter properties apply instead.
    g_specs[VstFourCC('t', 'g', 'a', 'n')] = Spec("Test Gain", VstFourCC('t', 'g', 'a', 'n'), true);
    N::Ref<Plugin> plugin(new Plugin);
    Set(plugin.get(), "UID", Property("tgan"));
    Set(plugin.get(), "cdata", Property(pastLimit.c_str()));
    Set(plugin.get(), "Gain", Property(0.25));
    ASSERT_TRUE(plugin->Instantiate(false));
    const auto& log = g_logs[VstFourCC('t', 'g', 'a', 'n')];
    // The effect takes chunks, yet it got none, and the Gain value was sent to parameter 0 in its
    // place.
    EXPECT_TRUE(log->chunkSet.empty());
    EXPECT_EQ(log->Count("param 0 0.25"), 1u);
}

// Loads a chain of four plug-ins, instantiates them, checks what each effect received, then stores
// and saves the chain and compares it with the text it came from.
TEST_F(PluginStateTest, ASessionPluginRestoredAndStoredIsTheSameElement)
{
    const uint32_t plain = VstFourCC('t', 'g', 'a', 'n'), chunky = VstFourCC('t', 'c', 'h', 'k'),
                   profiler = VstFourCC('q', 's', 'f', 't'), reduction = VstFourCC('q', 's', 'n', 'r');
    g_specs[plain] = Spec("Test Gain", plain, false);
    g_specs[chunky] = Spec("Chunky", chunky, true);
    g_specs[profiler] = Spec("Voice Profiler", profiler, true);
    g_specs[reduction] = Spec("Noise Reduction", reduction, true);
    const std::vector<uint8_t> chunk = Noise(700, 5);
    const std::string state = StateText(chunk);

    const std::string stored = "<Track><Plugins>"
                               "<Plugin Id=\"0\" Name=\"Test Gain\" UID=\"tgan\" Gain=\"0.25\" Offset=\"0.125\"/>"
                               "<Plugin Id=\"1\" Name=\"Chunky\" UID=\"tchk\" Gain=\"0.75\"><![CDATA["
        + state
        + "]]></Plugin>"
          "<Plugin Id=\"2\" Name=\"Voice Profiler\" UID=\"qsft\" Gain=\"0.75\"><![CDATA["
        + state
        + "]]></Plugin>"
          "<Plugin Id=\"3\" Name=\"Noise Reduction\" UID=\"qsnr\" Offset=\"0.375\" Gain=\"1.5\"><![CDATA["
        + state + "]]></Plugin></Plugins></Track>";
    N::Ref<PluginCollection> chain = Load(stored, true);
    ASSERT_TRUE(chain);
    ASSERT_EQ(chain->GetCount(), 4u);
    // Keeps the addresses of the text values, not copies. Comparing them after storing shows
    // whether an unchanged state kept its value object or was replaced by an equal one.
    std::vector<const Property*> texts;
    for (size_t i = 0; i < chain->GetCount(); ++i) {
        auto* plugin = dynamic_cast<Plugin*>(chain->Item(i));
        ASSERT_TRUE(plugin && plugin->Instantiate(false)) << i;
        EXPECT_NE(plugin->GetLastChange(), 0u);
        texts.push_back(plugin->GetLocalValue(UString("cdata")));
    }

    // What each effect was given: the chunk, and the parameter values where the chunk does not
    // cover them (no chunk, or the built-in profiler and noise reduction). 1.5 is never sent.
    using Calls = std::vector<std::string>;
    const struct {
        uint32_t id;
        bool chunk;
        Calls params;
    } restored[] = {
        { plain, false, { "param 0 0.25", "param 1 0.125" } },
        { chunky, true, {} },
        { profiler, true, { "param 0 0.75" } },
        { reduction, true, { "param 1 0.375" } },
    };
    for (const auto& c : restored) {
        const auto& log = g_logs[c.id];
        ASSERT_TRUE(log) << Plugin::FormatId(c.id).c_str();
        // All three chunk effects share the same bytes; the effect without chunks must have
        // received none.
        EXPECT_EQ(log->chunkSet, c.chunk ? chunk : std::vector<uint8_t>()) << Plugin::FormatId(c.id).c_str();
        Calls params;
        // The log may hold other calls too, so only those beginning with "param" are compared, in
        // the order in which they were made.
        for (const auto& call : log->calls)
            if (call.rfind("param", 0) == 0)
                params.push_back(call);
        EXPECT_EQ(params, c.params) << Plugin::FormatId(c.id).c_str();
    }

    // Every plug-in knows its parameter keys, the chunk effect's included.
    auto* second = dynamic_cast<Plugin*>(chain->Item(1));
    // Drops the calls made while restoring, so that exactly one call is expected from the change
    // below.
    g_logs[chunky]->calls.clear();
    // The stored element has no Offset, but the key still has to lead to parameter 1.
    EXPECT_TRUE(second->SetValue(UString("Offset"), Property(0.5)));
    EXPECT_EQ(g_logs[chunky]->calls, Calls { "param 1 0.5" });
    // Takes the value away again; an Offset left on the element would make the saved text differ
    // from the stored one.
    Set(second, "Offset", *N::GetNull());

    // Stored again: the same element, and the state texts are the very values read.
    for (size_t i = 0; i < chain->GetCount(); ++i)
        EXPECT_TRUE(dynamic_cast<Plugin*>(chain->Item(i))->StoreState(false));
    for (size_t i = 0; i < chain->GetCount(); ++i)
        EXPECT_EQ(dynamic_cast<Plugin*>(chain->Item(i))->GetLocalValue(UString("cdata")), texts[i]) << i;
    // The Gain of 1.5 was not sent to the effect but has to be in the saved element all the same.
    EXPECT_EQ(Canonical(Save(chain.get())), Canonical(stored));

    // A changed chunk is stored as a new text that reads back as the new bytes.
    const std::vector<uint8_t> changed = Noise(300, 6);
    // Alters the bytes inside the effect, not in the element. StoreState has to fetch them and
    // notice that they differ from the stored text.
    EffectOf(second)->SetChunkBytes(changed);
    EXPECT_TRUE(second->StoreState(false));
    EXPECT_EQ(Decoded(Text(second, "cdata")), changed);
}

TEST_F(PluginStateTest, AnAudioUnitEntryKeepsItsStateAndValues)
{
    // The platform lists the unit but cannot open it.
    static AudioComponentInfo s_unit;
    s_unit.name = UString("Acme: Spring Reverb");
    // The lambda captures nothing; it can return the unit's address because the unit is static,
    // which also keeps the pointer valid after the test.
    GetPluginHooks().FindAudioComponent = [](const UString&, uint32_t&, UString&) -> AudioComponent { return &s_unit; };
    const std::string stored = "<Track><Plugins><Plugin Id=\"0\" Name=\"Acme: Spring Reverb\" UID=\"sprg\" "
                               "Vendor=\"FabFilter\" Decay=\"2.75\" NormDecay=\"0.1375\"><![CDATA["
        + StateText(Noise(40, 3)) + "]]></Plugin></Plugins></Track>";
    N::Ref<PluginCollection> chain = Load(stored, false);
    ASSERT_TRUE(chain);
    auto* unit = dynamic_cast<Plugin*>(chain->Item(0));
    ASSERT_NE(unit, nullptr);
    // Captures what the failing call may print to standard output, and the text is discarded.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(unit->Instantiate(false));
    testing::internal::GetCapturedStdout();
    // The component is found and kept although no effect could be made from it.
    EXPECT_EQ(unit->GetComponent(), &s_unit);
    EXPECT_TRUE(unit->IsUnavailable());
    // Without an effect there is no state to fetch, so both forms report false.
    EXPECT_FALSE(unit->StoreState(false));
    EXPECT_FALSE(unit->StoreState(true));
    chain->StoreStates();
    // Neither the failed instantiation nor the attempts to store may cost the element its state
    // text, vendor or parameter values.
    EXPECT_EQ(Canonical(Save(chain.get())), Canonical(stored));
}
