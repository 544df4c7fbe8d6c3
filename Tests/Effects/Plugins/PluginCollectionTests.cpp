/*
 * Runs a plug-in chain on small blocks whose results can be worked out by hand, and checks its
 * order, mixing, peaks, latency, change flag, ownership and XML form. The fixture gives a test one
 * chain and one log shared by the effects it adds, so the log shows which effects ran and in what
 * order. Effects are either put into a plug-in directly or made later through the global
 * CreateEffect hook. Playback direction, slot count, hook and dispatcher are global state, which
 * TearDown puts back so that one test cannot change the next.
 */
#include "Effects/EffectGlobals.h"
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginCollection.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "PluginXml.h"
#include "TestEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

using namespace TestEffects;
using N::Property;
using namespace PluginXml;

namespace {

void Set(N::Element* element, const char* name, const Property& value)
{
    // SetValue takes a pointer; going through this reference lets callers pass a temporary
    // Property, which lives until the call has returned.
    element->SetValue(UString(name), &value);
}

// Interleaved stereo frames: left = base + i, right = -(base + i) / 2.
std::vector<double> Stereo(size_t frames, double base = 0.25)
{
    // The scaling keeps the samples small and exact in float: with the default base, frame 3 holds
    // 3.25 / 64 = 0.05078125 on the left and -3.25 / 128 = -0.025390625 on the right.
    std::vector<double> block(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        block[2 * i] = (base + double(i)) / 64;
        block[2 * i + 1] = -(base + double(i)) / 128;
    }
    return block;
}

class PluginCollectionTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The wake-up does nothing, as these tests run no event loop that would have to be woken.
        Dispatcher::SetWakeUp([] { });
        Dispatcher::Get();
        ReversePlayback() = false;
    }
    void TearDown() override
    {
        ReversePlayback() = false;
        // Six is the slot count the tests start from; SlotsDecideTheOrder lowers it to 3.
        EffectSlotCount() = 6;
        Dispatcher::Destroy();
        // The hooks installed by the tests use static logs that are emptied at the end of the
        // test, so none may stay behind for the next one.
        GetPluginHooks().CreateEffect = nullptr;
    }

    // A gain effect (gain = 2 * parameter 0, offset = parameter 1) in a slot of the chain.
    Plugin* AddEffect(int slot, int tag, float gainParameter = 0.5f, float offset = 0.0f, EffectSpec spec = EffectSpec())
    {
        // The tag is what the effect writes to processOrder when it runs, so tests can tell the
        // effects apart. The defaults make a neutral effect: gain 2 * 0.5 = 1 and offset 0.
        spec.tag = tag;
        N::Ref<Plugin> plugin(new Plugin(TestEffect::Create(spec, log), uint32_t(spec.uniqueID), UString()));
        plugin->SetParameter(0, gainParameter);
        plugin->SetParameter(1, offset);
        // The slot is an ordinary value named "Id", the same one that is saved as the first XML
        // attribute; the chain sorts by it, not by the order of adding.
        Set(plugin.get(), "Id", Property(slot));
        chain->Add(plugin.get());
        // The local reference ends here, so the returned pointer is good only while the chain, or
        // a reference the caller takes, holds the plug-in.
        return plugin.get();
    }

    std::shared_ptr<EffectLog> log = std::make_shared<EffectLog>();
    N::Ref<PluginCollection> chain { new PluginCollection };
};

} // namespace

TEST_F(PluginCollectionTest, RegisteredByName)
{
    // "Plugins" is also the name of the chain's XML element, so a reader can make the right class
    // from the element name alone.
    N::Ref<N::Property> made(N::PropertyType::CreateByName(UString("Plugins")));
    auto* collection = dynamic_cast<PluginCollection*>(made.get());
    ASSERT_NE(collection, nullptr);
    EXPECT_FALSE(collection->IsModified());
    EXPECT_EQ(collection->GetLatency(), 0);
}

TEST_F(PluginCollectionTest, WithoutActivePluginsTheInputPassesByFormat)
{
    const size_t frames = 8;
    const std::vector<double> in = Stereo(frames);
    const struct {
        const char* what;
        uint32_t format;
        bool inPlace;
    } cases[] = {
        { "voice stereo in place", 2, true },
        { "voice mono in place", 1, true },
        { "voice stereo added", 2, false },
        { "voice mono added", 1, false },
        { "mixer in place", 512, true },
        { "mixer separate", 512, false },
        { "mixer mono separate", 256, false },
    };
    // The first pass uses an empty chain, the second one whose only effect is bypassed. Both must
    // give the same results; the effect would double the signal, so running it by mistake would
    // show.
    for (bool bypassed : { false, true }) {
        if (bypassed) {
            Plugin* plugin = AddEffect(0, 1, 1.0f);
            Set(plugin, "Bypass", *N::GetTrue());
        }
        for (const auto& c : cases) {
            // The output starts at 0.125 instead of 0 to tell adding from overwriting: a separate
            // voice output must end as input + 0.125, a buffer processed in place as the input
            // alone.
            std::vector<double> buffer = in, out(2 * frames, 0.125);
            double* target = c.inPlace ? buffer.data() : out.data();
            // The answer false tells the caller that no effect handled the block, even where
            // samples were written.
            EXPECT_FALSE(chain->Process(0, buffer.data(), target, frames, c.format, nullptr, nullptr)) << c.what;
            const std::vector<double>& result = c.inPlace ? buffer : out;
            for (size_t i = 0; i < frames; ++i) {
                // For frame 0 this is (0.00390625 - 0.001953125) * 0.5 = 0.0009765625.
                const double average = (in[2 * i] + in[2 * i + 1]) * 0.5;
                if (c.format > 255) {
                    // The mixer keeps its own input: nothing is written.
                    EXPECT_EQ(result[2 * i], c.inPlace ? in[2 * i] : 0.125) << c.what;
                } else if (c.format == 2) {
                    EXPECT_EQ(result[2 * i], in[2 * i] + (c.inPlace ? 0 : 0.125)) << c.what;
                    EXPECT_EQ(result[2 * i + 1], in[2 * i + 1] + (c.inPlace ? 0 : 0.125)) << c.what;
                } else {
                    // Mono results are packed, one value per frame at index i, although the input
                    // has two values per frame.
                    EXPECT_EQ(result[i], average + (c.inPlace ? 0 : 0.125)) << c.what << " " << i;
                }
            }
        }
    }
    // Covers the bypassed effect too: it was not called and then ignored, it was not called at
    // all.
    EXPECT_TRUE(log->processOrder.empty());
}

TEST_F(PluginCollectionTest, SlotsDecideTheOrder)
{
    // Added in the order 2, 0, 5, 7; slot 7 lies beyond the six slots.
    AddEffect(2, 2, 0.5f, 0.25f); // + 0.25
    AddEffect(0, 0, 1.0f); // x 2
    AddEffect(5, 5, 1.5f); // x 3
    AddEffect(7, 7, 0.0f); // would silence everything
    const size_t frames = 16;
    std::vector<double> in = Stereo(frames), out(2 * frames, 0.0);
    // A peak is never negative, so -1 shows whether the chain has written the values.
    double peakLeft = -1, peakRight = -1;
    ASSERT_TRUE(chain->Process(0, in.data(), out.data(), frames, 2, &peakLeft, &peakRight));
    EXPECT_EQ(log->processOrder, (std::vector<int> { 0, 2, 5 }));
    double maxLeft = 0, maxRight = 0;
    for (size_t i = 0; i < 2 * frames; ++i) {
        // The offset makes the order audible. An input of 0.00390625 gives (0.0078125 + 0.25) * 3
        // = 0.7734375 in slot order, but 1.5234375 if the effects ran in the order they were
        // added. The sum is done in float, as the effects do.
        const float expected = (float(in[i]) * 2.0f + 0.25f) * 3.0f;
        EXPECT_FLOAT_EQ(float(out[i]), expected) << i;
        (i % 2 ? maxRight : maxLeft) = std::max(i % 2 ? maxRight : maxLeft, std::fabs(out[i]));
    }
    // The output started at zero, so its largest absolute sample in a channel equals the peak of
    // what the chain added.
    EXPECT_DOUBLE_EQ(peakLeft, maxLeft);
    EXPECT_DOUBLE_EQ(peakRight, maxRight);

    // A smaller slot count leaves the later slots out.
    log->processOrder.clear();
    // Three slots means 0 to 2, so slot 5 now drops out as well. The chain follows the new count
    // at the next block without being told.
    EffectSlotCount() = 3;
    ASSERT_TRUE(chain->Process(16, in.data(), out.data(), frames, 2, nullptr, nullptr));
    EXPECT_EQ(log->processOrder, (std::vector<int> { 0, 2 }));

    // Without an output only the answer is given.
    EXPECT_TRUE(chain->Process(32, in.data(), nullptr, frames, 2, nullptr, nullptr));
}

TEST_F(PluginCollectionTest, APluginThatFailsPassesTheSignalOn)
{
    // Slot 1 is found by the registry but can only be set up by the UI thread, so on the audio
    // thread it fails its blocks.
    static std::shared_ptr<EffectLog> s_log;
    // The hook lambda captures nothing, so it reaches the log through a static.
    s_log = log;
    GetPluginHooks().CreateEffect = [](const UString&, uint32_t& uid) {
        // The hook reports the id of the effect it found through the reference, besides returning
        // the effect.
        uid = uint32_t(VstFourCC('t', 'g', 'a', 'n'));
        EffectSpec spec;
        spec.tag = 1;
        return TestEffect::Create(spec, s_log);
    };
    AddEffect(0, 0, 1.0f); // x 2
    // This plug-in starts without an effect; its UID value is what the later look-up goes by.
    N::Ref<Plugin> pending(new Plugin);
    Set(pending.get(), "UID", Property("tgan"));
    Set(pending.get(), "Id", Property(1));
    chain->Add(pending.get());
    AddEffect(2, 2, 0.5f, 0.5f); // + 0.5

    // The failing slot sits between two working ones and is tried in both directions, because the
    // reversed path must also hand the samples on unchanged and in order.
    for (bool reverse : { false, true }) {
        ReversePlayback() = reverse;
        log->processOrder.clear();
        const size_t frames = 8;
        std::vector<double> buffer = Stereo(frames);
        const std::vector<double> in = buffer;
        bool processed = false;
        // Processing runs on a second thread because on the test's own thread the pending plug-in
        // could be set up. The join comes before the buffer and the flag are read.
        std::thread audio([&] { processed = chain->Process(0, buffer.data(), buffer.data(), frames, 2, nullptr, nullptr); });
        audio.join();
        EXPECT_TRUE(processed);
        // Slot 1 leaves no entry, and the failure did not stop slot 2.
        EXPECT_EQ(log->processOrder, (std::vector<int> { 0, 2 }));
        for (size_t i = 0; i < 2 * frames; ++i)
            EXPECT_FLOAT_EQ(float(buffer[i]), float(in[i]) * 2.0f + 0.5f) << i;
    }
    // Failing on the audio thread does not use up the set-up: the plug-in still waits for it after
    // both blocks.
    EXPECT_TRUE(pending->IsPendingInit());
    // A static would otherwise keep the log alive beyond the test.
    s_log.reset();
}

TEST_F(PluginCollectionTest, PeaksAreTakenBeforeAdding)
{
    AddEffect(0, 0, 0.25f); // x 0.5
    const size_t frames = 4;
    std::vector<double> in = { 0.5, -0.25, -0.75, 0.125, 0.25, 0.5, 0.0, -1.0 };
    // With 10 in the output, a peak taken after adding would be near 10 and not below 1.
    std::vector<double> out(8, 10.0);
    double peakLeft = 0, peakRight = 0;
    ASSERT_TRUE(chain->Process(0, in.data(), out.data(), frames, 2, &peakLeft, &peakRight));
    // The left samples 0.5, -0.75, 0.25 and 0 are halved, so the peak is 0.375 and comes from a
    // negative sample. On the right the halved -1.0 gives 0.5.
    EXPECT_DOUBLE_EQ(peakLeft, 0.375);
    EXPECT_DOUBLE_EQ(peakRight, 0.5);
    EXPECT_DOUBLE_EQ(out[2], 10.0 - 0.375);

    // A mono output gets the average of the channels, computed in float; the right peak is 0.
    std::vector<double> mono(4, 1.0);
    // The leftover 7 proves that the right peak is set to 0 for mono and not merely left alone.
    peakRight = 7;
    ASSERT_TRUE(chain->Process(4, in.data(), mono.data(), frames, 1, &peakLeft, &peakRight));
    EXPECT_DOUBLE_EQ(mono[0], 1.0 + (0.25f + -0.125f) * 0.5f);
    EXPECT_DOUBLE_EQ(mono[3], 1.0 + (0.0f + -0.5f) * 0.5f);
    // The peak is that of the mix, not of a channel: the averages are 0.0625, -0.15625, 0.1875 and
    // -0.25, so frame 3 decides. The left channel alone would give 0.375.
    EXPECT_DOUBLE_EQ(peakLeft, 0.25);
    EXPECT_EQ(peakRight, 0.0);

    // The mixer's mono input feeds both channels.
    std::vector<double> mixer = { 0.5, -1.0, 0.25, 0.0 };
    // Format 256 has one value per frame, so four values are four frames. In the mixer's formats
    // the result replaces the buffer instead of being added to it.
    ASSERT_TRUE(chain->Process(8, mixer.data(), mixer.data(), frames, 256, &peakLeft, &peakRight));
    EXPECT_EQ(mixer, (std::vector<double> { 0.25, -0.5, 0.125, 0.0 }));
}

TEST_F(PluginCollectionTest, ReversePlaybackRunsForwardInTimeAndComesBackInOrder)
{
    EffectSpec delay;
    // An effect with memory is needed here: a plain gain gives the same result in either direction
    // and would hide a wrong order.
    delay.mode = Mode::DelayOne;
    AddEffect(0, 0, 0.5f, 0.0f, delay);
    const size_t frames = 6;
    std::vector<double> in(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        in[2 * i] = double(i + 1);
        in[2 * i + 1] = -double(i + 1);
    }

    // Forward: each frame takes the one before it.
    std::vector<double> out = in;
    ASSERT_TRUE(chain->Process(0, out.data(), out.data(), frames, 2, nullptr, nullptr));
    // The first frame is 0 because the effect's memory was empty; the last input, 6, stays in that
    // memory.
    EXPECT_EQ(out, (std::vector<double> { 0, 0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5 }));

    // Backwards the block holds later times first: the effect still sees time run forward, so
    // each frame takes the one after it in the block.
    ReversePlayback() = true;
    // Clears the 6 left over from the forward run, which would otherwise come out as the first
    // processed frame.
    chain->Reset();
    out = in;
    ASSERT_TRUE(chain->Process(0, out.data(), out.data(), frames, 2, nullptr, nullptr));
    // The effect is fed 6, 5, 4, 3, 2, 1 and returns 0, 6, 5, 4, 3, 2; turned back into block
    // order that is 2, 3, 4, 5, 6, 0.
    EXPECT_EQ(out, (std::vector<double> { 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 0, 0 }));

    // The same order holds for a mono output.
    chain->Reset();
    std::vector<double> mono(frames, 0.0);
    ASSERT_TRUE(chain->Process(0, in.data(), mono.data(), frames, 1, nullptr, nullptr));
    // Left and right cancel out in the average, so this only shows that nothing else is added; it
    // also leaves the output at 0 for the next call.
    EXPECT_EQ(mono, (std::vector<double>(frames, 0.0)));
    std::vector<double> shifted = { 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 1, 0 };
    chain->Reset();
    ASSERT_TRUE(chain->Process(0, shifted.data(), mono.data(), frames, 1, nullptr, nullptr));
    // With the right channel silent the order shows. The effect is fed 1, 6, 5, 4, 3, 2 and
    // returns 0, 1, 6, 5, 4, 3; turned back and halved by the average, that is 1.5, 2, 2.5, 3,
    // 0.5, 0.
    EXPECT_EQ(mono, (std::vector<double> { 1.5, 2, 2.5, 3, 0.5, 0 }));
}

TEST_F(PluginCollectionTest, LatencyOfTheActivePlugins)
{
    EffectSpec short_, long_;
    short_.initialDelay = 64;
    long_.initialDelay = 128;
    AddEffect(0, 0, 0.5f, 0.0f, short_);
    Plugin* second = AddEffect(1, 1, 0.5f, 0.0f, long_);
    // The effects run one after the other, so their delays add up: 64 + 128 = 192.
    EXPECT_EQ(chain->GetLatency(), 192);
    Set(second, "Bypass", *N::GetTrue());
    EXPECT_EQ(chain->GetLatency(), 64);
    // Setting null takes the value away, and the plug-in counts again. The chain hears of changed
    // values itself, so no Invalidate is needed here.
    second->SetValue(UString("Bypass"), *N::GetNull());
    EXPECT_EQ(chain->GetLatency(), 192);

    // A latency reported by an effect reaches the chain.
    EffectOf(second)->ChangeDelay(1000);
    EXPECT_EQ(chain->GetLatency(), 1064);
    // A disabled plug-in no longer counts once the chain is told.
    second->SetEnabled(false);
    // SetEnabled, unlike a changed value, relies on this call: the chain keeps its sum until it is
    // invalidated.
    chain->Invalidate();
    EXPECT_EQ(chain->GetLatency(), 64);

    // An invalidation while a sum is being made is not lost.
    second->SetEnabled(true);
    std::atomic<bool> stop { false };
    // The second thread keeps asking for the sum, so that an Invalidate from the main loop can
    // fall in the middle of one being made.
    std::thread audio([&] {
        while (!stop)
            chain->GetLatency();
    });
    for (int i = 0; i < 2000; ++i) {
        second->SetEnabled(i % 2);
        chain->Invalidate();
        // An odd i enables the second effect and expects 1064, an even i expects 64. If a sum
        // begun before the change were kept as valid, the old number would come back here.
        ASSERT_EQ(chain->GetLatency(), 64 + (i % 2 ? 1000 : 0)) << i;
    }
    // Must come before the join, as the thread loops until it sees the flag.
    stop = true;
    audio.join();
}

TEST_F(PluginCollectionTest, ChangeTracking)
{
    EXPECT_FALSE(chain->IsModified());
    Plugin* plugin = AddEffect(0, 0);
    // Adding a plug-in is itself a change to be saved.
    EXPECT_TRUE(chain->IsModified());
    chain->MarkSaved();
    EXPECT_FALSE(chain->IsModified());

    plugin->SetValue(UString("Bypass"), *N::GetTrue());
    EXPECT_TRUE(chain->IsModified());
    chain->MarkSaved();

    // Here the effect changes its own parameter, as it does when a user turns a knob in its
    // editor. The change has to travel from the effect to the plug-in and on to the chain.
    EffectOf(plugin)->Automate(1, 0.25f);
    EXPECT_TRUE(plugin->IsModified());
    EXPECT_TRUE(chain->IsModified());
    chain->MarkSaved();
    // MarkSaved on the chain also clears the flags of its plug-ins.
    EXPECT_FALSE(plugin->IsModified());
    EXPECT_FALSE(chain->IsModified());

    // No editor is open, so there is nothing to store.
    EXPECT_FALSE(chain->StoreStates());
}

TEST_F(PluginCollectionTest, PluginsAddedByAReaderAreListenedTo)
{
    // Readers add through the plain collection interface.
    EffectSpec spec;
    spec.initialDelay = 10;
    N::Ref<Plugin> plugin(new Plugin(TestEffect::Create(spec, log), uint32_t(spec.uniqueID), UString()));
    // The slot is given as text, the form in which an attribute is read from XML, and must still
    // count as slot 0.
    Set(plugin.get(), "Id", Property("0"));
    // The cast makes the call go through the base class, so the chain has to start listening on
    // that path too and not just in an Add of its own.
    static_cast<N::Collection*>(chain.get())->Add(plugin.get());
    EXPECT_EQ(chain->GetLatency(), 10);
    chain->MarkSaved();
    plugin->SetValue(UString("Bypass"), *N::GetTrue());
    EXPECT_TRUE(chain->IsModified());
    // The sum of 10 was already made, so 0 shows that the chain heard of the change and dropped
    // it.
    EXPECT_EQ(chain->GetLatency(), 0);
}

TEST_F(PluginCollectionTest, PluginsOutliveTheirChain)
{
    // Share takes a further reference beside the chain's, so both plug-ins live on when the chain
    // lets them go.
    N::Ref<Plugin> removed = N::Ref<Plugin>::Share(AddEffect(0, 0));
    N::Ref<Plugin> kept = N::Ref<Plugin>::Share(AddEffect(1, 1));
    // Disabled before removal, because a plug-in that is not active has to be detached all the
    // same.
    removed->SetEnabled(false);
    chain->Remove(removed.get());
    chain->MarkSaved();
    removed->SetValue(UString("Bypass"), *N::GetTrue());
    EXPECT_FALSE(chain->IsModified());

    // With a dot, this Reset belongs to the reference and lets the chain go; chain->Reset()
    // elsewhere in these tests resets the effects.
    chain.Reset();
    // Neither plug-in still tells the chain that is gone.
    kept->SetValue(UString("Bypass"), *N::GetTrue());
    // A listener left behind would call into the destroyed chain here, so getting past these calls
    // is the check.
    removed->SetValue(UString("Bypass"), *N::GetNull());
    EXPECT_TRUE(kept->IsBypassed());

    // A chain emptied at once (Clear) stops listening to the plug-ins that others still hold.
    chain.Reset(new PluginCollection);
    N::Ref<Plugin> cleared = N::Ref<Plugin>::Share(AddEffect(0, 2));
    // Clear drops the items without a Remove for each, so it needs its own detaching.
    chain->Clear();
    chain->MarkSaved();
    cleared->SetValue(UString("Bypass"), *N::GetTrue());
    EXPECT_FALSE(chain->IsModified());
    chain.Reset();
    cleared->SetValue(UString("Bypass"), *N::GetNull());
    EXPECT_FALSE(cleared->IsBypassed());

    // An entry held twice that is removed once is still an item and still heard.
    chain.Reset(new PluginCollection);
    chain->Add(cleared.get());
    chain->Add(cleared.get());
    // Listening may end only with the last entry of a plug-in. If the first Remove ended it, the
    // change below would go unheard.
    chain->Remove(cleared.get());
    chain->MarkSaved();
    cleared->SetValue(UString("Bypass"), *N::GetTrue());
    EXPECT_TRUE(chain->IsModified());
}

TEST_F(PluginCollectionTest, ResetAndInstantiateAll)
{
    AddEffect(0, 0);
    std::vector<double> in = Stereo(4);
    chain->Process(0, in.data(), in.data(), 4, 2, nullptr, nullptr);
    chain->Process(4, in.data(), in.data(), 4, 2, nullptr, nullptr);
    // Forgets the start-up calls of the first two blocks, so that only what Reset brings about is
    // compared.
    log->calls.clear();
    chain->Reset();
    chain->Process(8, in.data(), in.data(), 4, 2, nullptr, nullptr);
    // The running effect is switched off and on again exactly once, which is how it is made to
    // drop its inner state.
    EXPECT_EQ(log->calls, (std::vector<std::string> { "mains 0", "mains 1" }));

    static int s_lookups;
    // A static keeps its value if the test is run again in the same process, so it is set here
    // each time.
    s_lookups = 0;
    GetPluginHooks().CreateEffect = [](const UString&, uint32_t&) -> AEffect* {
        ++s_lookups;
        return nullptr;
    };
    N::Ref<Plugin> active(new Plugin), bypassed(new Plugin);
    Set(active.get(), "Name", Property("A"));
    Set(bypassed.get(), "Name", Property("B"));
    Set(bypassed.get(), "Bypass", *N::GetTrue());
    chain->Add(active.get());
    chain->Add(bypassed.get());
    // The answer is true although the look-up of "A" finds nothing.
    EXPECT_TRUE(chain->InstantiateAll());
    // Only "A" is looked up: the plug-in in slot 0 already has its effect, and the bypassed one is
    // skipped.
    EXPECT_EQ(s_lookups, 1);
    EXPECT_TRUE(active->IsUnavailable());
    // Never having been looked up, the bypassed plug-in is not marked as missing and can still be
    // tried later.
    EXPECT_FALSE(bypassed->IsUnavailable());
}

TEST_F(PluginCollectionTest, ChainsRoundTripThroughXml)
{
    EffectSpec spec;
    // The bytes vary and wrap at 256 (i = 40 gives 280 + 8 = 288, stored as 32), so a lost, moved
    // or cut-off byte would show in the comparison.
    spec.chunk = std::vector<uint8_t>(600, 0);
    for (size_t i = 0; i < spec.chunk.size(); ++i)
        spec.chunk[i] = uint8_t(i * 7 + i / 5);
    Plugin* first = AddEffect(1, 0, 0.5f, 0.0f, spec);
    // The state goes into the plug-in's own values first; saving writes those values and the tests
    // have no open editor that would store them.
    first->StoreState(false);
    EffectSpec plain;
    plain.name = "Plain";
    // The last two characters, 0 and 1, cannot be printed, so the id tests the escaped form
    // "pl#00#01" expected below.
    plain.uniqueID = VstFourCC('p', 'l', 0, 1);
    // Added second but placed in slot 0: the file keeps the order of adding, so this plug-in is
    // the second node although it runs first.
    Plugin* second = AddEffect(0, 1, 0.3f, 0.0f, plain);
    second->StoreState(false);
    second->SetValue(UString("Bypass"), *N::GetTrue());
    Set(second, "EvtLabel", Property("Intro"));

    const std::string saved = Save(chain.get());
    // The first attributes of a plug-in are its slot, name and id; its state is a CDATA section.
    {
        wxXmlDocument document;
        wxMemoryInputStream in(saved.data(), saved.size());
        ASSERT_TRUE(document.Load(in));
        const wxXmlNode* plugins = document.GetRoot()->GetChildren();
        ASSERT_EQ(plugins->GetName(), "Plugins");
        const wxXmlNode* node = plugins->GetChildren();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetName(), "Plugin");
        std::vector<std::string> attributes = Attributes(node);
        ASSERT_GE(attributes.size(), 3u);
        EXPECT_EQ(attributes[0], "Id=1");
        EXPECT_EQ(attributes[1], "Name=Test Gain");
        EXPECT_EQ(attributes[2], "UID=tgan");
        ASSERT_NE(node->GetChildren(), nullptr);
        EXPECT_EQ(node->GetChildren()->GetType(), wxXML_CDATA_SECTION_NODE);
        EXPECT_TRUE(node->GetChildren()->GetContent().StartsWith("BZ:"));
        const wxXmlNode* next = node->GetNext();
        ASSERT_NE(next, nullptr);
        attributes = Attributes(next);
        EXPECT_EQ(attributes[0], "Id=0");
        EXPECT_EQ(attributes[2], "UID=pl#00#01");
        EXPECT_NE(std::find(attributes.begin(), attributes.end(), "Bypass=True"), attributes.end());
        // The parameter is a float, yet it is written in its short form and not as 0.300000012.
        EXPECT_NE(std::find(attributes.begin(), attributes.end(), "Gain=0.3"), attributes.end());
        EXPECT_EQ(next->GetChildren(), nullptr); // no chunk, so no state text
    }

    // Both ways of reading must lead to the same chain.
    for (bool lenient : { false, true }) {
        N::Ref<PluginCollection> loaded = Load(saved, lenient);
        ASSERT_TRUE(loaded);
        ASSERT_EQ(loaded->GetCount(), 2u);
        auto* read = dynamic_cast<Plugin*>(loaded->Item(0));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(Canonical(Save(loaded.get())), Canonical(saved)) << lenient;
        EXPECT_TRUE(dynamic_cast<Plugin*>(loaded->Item(1))->IsBypassed());

        // Instantiated from what was read, the effect gets its chunk back.
        static std::shared_ptr<EffectLog> s_log;
        // A new log for each pass, so that a chunk seen below was set in this pass.
        s_log = std::make_shared<EffectLog>();
        GetPluginHooks().CreateEffect = [](const UString&, uint32_t& uid) -> AEffect* {
            if (uid != uint32_t(VstFourCC('t', 'g', 'a', 'n')))
                return nullptr;
            return TestEffect::Create(EffectSpec(), s_log);
        };
        EXPECT_TRUE(loaded->InstantiateAll());
        // The 600 bytes have gone through the "BZ:" text and the XML and come back unchanged to a
        // new effect.
        EXPECT_EQ(s_log->chunkSet, spec.chunk);
        // Creating the effect and giving it its state must not alter what is saved.
        EXPECT_EQ(Canonical(Save(loaded.get())), Canonical(saved)) << lenient;
        loaded.Reset();
        s_log.reset();
    }
}

TEST_F(PluginCollectionTest, AnAudioUnitEntrySurvivesLoadAndSave)
{
    // A chain written by a system that had Audio Units: a unit's class info as state, its own
    // parameter values, and a VST 2 effect after it.
    const std::string stored = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<Track>\n"
                               "  <Plugins>\n"
                               "    <Plugin Id=\"0\" Name=\"Acme: Spring Reverb\" UID=\"sprg\" Vendor=\"Acme\" "
                               "Decay=\"2.75\" NormDecay=\"0.1375\">"
                               "<![CDATA[BZ:789C4BCA29C82C2E31303034D0B5B35202001F5C0477\n0A0B]]></Plugin>\n"
                               "    <Plugin Id=\"1\" Name=\"Test Gain\" UID=\"tgan\"/>\n"
                               "  </Plugins>\n"
                               "</Track>\n";
    static std::shared_ptr<EffectLog> s_log;
    s_log = log;
    GetPluginHooks().CreateEffect = [](const UString& name, uint32_t& uid) -> AEffect* {
        // Refuses only when neither the id nor the name fits. The Audio Unit entry fails on both
        // counts, so it stays without an effect.
        if (uid != uint32_t(VstFourCC('t', 'g', 'a', 'n')) && name != "Test Gain")
            return nullptr;
        return TestEffect::Create(EffectSpec(), s_log);
    };

    N::Ref<PluginCollection> loaded = Load(stored, false);
    ASSERT_TRUE(loaded);
    // The text above has a layout of its own, so the first save serves as the reference for the
    // exact comparison after processing.
    const std::string canonical = Save(loaded.get());
    EXPECT_EQ(Canonical(canonical), Canonical(stored));

    // Processed: the unit's slot passes the signal, the effect after it processes.
    const std::vector<double> in = Stereo(8);
    std::vector<double> out = in;
    // The answer is true because one of the two entries did process the block.
    EXPECT_TRUE(loaded->Process(0, out.data(), out.data(), 8, 2, nullptr, nullptr));
    EXPECT_EQ(out, in); // the test effect's default gain is 1
    EXPECT_EQ(log->processOrder.size(), 1u);
    auto* unit = dynamic_cast<Plugin*>(loaded->Item(0));
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(unit->IsUnavailable());
    // The entry counts as bypassed without having a "Bypass" value; the attribute list below shows
    // that none is written to the file.
    EXPECT_TRUE(unit->IsBypassed());
    EXPECT_EQ(loaded->GetLatency(), 0);
    // With no effect to ask, storing must leave the state text that was read as it is.
    loaded->StoreStates();

    // Written back, the unit's entry is what was read, attribute for attribute and byte for byte.
    EXPECT_EQ(Save(loaded.get()), canonical);
    wxXmlDocument document;
    wxMemoryInputStream in2(canonical.data(), canonical.size());
    ASSERT_TRUE(document.Load(in2));
    const wxXmlNode* node = document.GetRoot()->GetChildren()->GetChildren();
    std::vector<std::string> attributes = Attributes(node);
    // Sorted, so that only the names and values count and not their order.
    std::sort(attributes.begin(), attributes.end());
    EXPECT_EQ(attributes, (std::vector<std::string> { "Decay=2.75", "Id=0", "Name=Acme: Spring Reverb",
                              "NormDecay=0.1375", "UID=sprg", "Vendor=Acme" }));
    ASSERT_NE(node->GetChildren(), nullptr);
    // The line break inside the state text is part of it and has to survive as well.
    EXPECT_EQ(std::string(node->GetChildren()->GetContent().utf8_str()),
        "BZ:789C4BCA29C82C2E31303034D0B5B35202001F5C0477\n0A0B");
    s_log.reset();
}

TEST_F(PluginCollectionTest, ChildElementsOfAPluginStayItsChildren)
{
    // Automation events are children of a plug-in next to its state text.
    const std::string stored = "<Track><Plugins><Plugin Id=\"0\" Name=\"X\" UID=\"xxxx\">"
                               "<Element EvtTime=\"1000\" Gain=\"0.2\"/><![CDATA[BZ:0011]]>"
                               "</Plugin></Plugins></Track>";
    for (bool lenient : { false, true }) {
        N::Ref<PluginCollection> loaded = Load(stored, lenient);
        ASSERT_TRUE(loaded);
        auto* plugin = dynamic_cast<Plugin*>(loaded->Item(0));
        ASSERT_NE(plugin, nullptr);
        N::Collection* children = plugin->GetChildren(false);
        ASSERT_NE(children, nullptr) << lenient;
        // Only the event counts as a child; the CDATA text beside it becomes the value "cdata".
        ASSERT_EQ(children->GetCount(), 1u);
        EXPECT_EQ(N::Property::ToString(dynamic_cast<N::Element*>(children->Item(0))->GetValue(UString("EvtTime"))),
            "1000");
        EXPECT_STREQ(N::Property::ToString(plugin->GetValue(UString("cdata"))).c_str(), "BZ:0011");
        const std::string saved = Save(loaded.get());
        EXPECT_EQ(Canonical(saved), Canonical(stored));
        // Looks for the element as literal text, so the event must keep its attribute order and
        // its 0.2 without rounding.
        EXPECT_NE(saved.find("<Element EvtTime=\"1000\" Gain=\"0.2\"/>"), std::string::npos) << saved;
    }
}
