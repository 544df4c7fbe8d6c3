#include "BuiltinTestSupport.h"
#include "Effects/Builtin/QuillstoneCL.h"
#include "Effects/Builtin/QuillstoneEQ.h"
#include "Effects/Builtin/QuillstonePPM.h"
#include "Effects/Plugins/Plugin.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "SampleRateScope.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

using BuiltinTest::Driven;
using N::Property;

namespace {

struct Kind {
    const char* name;
    int32_t id;
    int32_t parameters;
    AEffect* (*create)(audioMasterCallback);
    // Parameter values to set before a round trip: index, value.
    std::vector<std::pair<int32_t, float>> settings;
};

const std::vector<Kind>& Kinds()
{
    static const std::vector<Kind> kinds = {
        { "Compressor", VstFourCC('q', 's', 'c', 'l'), 1, &QuillstoneCL::CreateEffect, { { 0, 0.63f } } },
        { "Equalizer", VstFourCC('q', 's', 'e', 'q'), 13, &QuillstoneEQ::CreateEffect,
            { { 0, 0.2f }, { 1, 0.01f }, { 2, 0.7f }, { 3, 0.015f }, { 4, 0.08f }, { 5, 0.0f }, { 6, 0.3f },
                { 7, 0.1f }, { 8, 0.2f }, { 9, 0.6f }, { 10, 0.3f }, { 11, 0.05f }, { 12, 0.7f } } },
        { "BBC Meter", VstFourCC('q', 's', 'p', 'm'), 1, &QuillstonePPM::CreateEffect, { { 0, 0.5f } } },
    };
    return kinds;
}

// The host callback the effects get here: parameter reports reach the hosting plug-in.
intptr_t Host(AEffect* effect, int32_t opcode, int32_t index, intptr_t, void*, float opt)
{
    Plugin* plugin = effect ? reinterpret_cast<Plugin*>(effect->resvd1) : nullptr;
    if (opcode == audioMasterAutomate && plugin)
        plugin->OnParameterChanged(index, opt);
    return 0;
}

// The registry a stored chain is instantiated from: the built-in effects by id, else by name.
AEffect* CreateBuiltin(const UString& name, uint32_t& uid)
{
    for (const Kind& kind : Kinds()) {
        if ((uid == 0 || uid == uint32_t(kind.id)) && (name.IsEmpty() || name == kind.name)) {
            uid = uint32_t(kind.id);
            return kind.create(&Host);
        }
    }
    return nullptr;
}

// Allocations made on this thread while counting (the sanitizer runtime reports every one).
thread_local bool t_counting = false;
thread_local size_t t_allocations = 0;

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*mallocHook)(const volatile void*, size_t), void (*freeHook)(const volatile void*));

void OnMalloc(const volatile void*, size_t)
{
    if (t_counting)
        ++t_allocations;
}

void OnFree(const volatile void*) { }

bool CanCountAllocations()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
    return installed;
}
#else
bool CanCountAllocations()
{
    return false;
}
#endif

class BuiltinEffectSession : public testing::Test {
protected:
    void SetUp() override
    {
        Dispatcher::SetWakeUp([] { });
        Dispatcher::Get();
        GetPluginHooks().CreateEffect = &CreateBuiltin;
    }
    void TearDown() override
    {
        GetPluginHooks().CreateEffect = nullptr;
        Dispatcher::Destroy();
    }
};

std::string Save(const N::Element* element)
{
    wxXmlDocument document;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Plugins");
    document.SetRoot(root);
    EXPECT_TRUE(N::Element::ToXmlNode(root, element));
    wxMemoryOutputStream out;
    EXPECT_TRUE(document.Save(out, 2));
    std::string text(size_t(out.GetLength()), '\0');
    out.CopyTo(text.data(), text.size());
    return text;
}

N::Ref<Plugin> Load(const std::string& text)
{
    wxXmlDocument document;
    wxMemoryInputStream in(text.data(), text.size());
    EXPECT_TRUE(document.Load(in)) << text;
    N::Ref<N::Property> read(N::Element::FromXmlNode(document.GetRoot()->GetChildren(), nullptr, false));
    auto* plugin = dynamic_cast<Plugin*>(read.get());
    EXPECT_NE(plugin, nullptr) << text;
    return N::Ref<Plugin>::Share(plugin);
}

} // namespace

TEST(BuiltinEffect, TheSharedFrame)
{
    for (const Kind& kind : Kinds()) {
        Driven effect(kind.create(nullptr));
        AEffect* e = effect.effect;
        ASSERT_NE(e, nullptr) << kind.name;
        EXPECT_EQ(e->magic, kEffectMagic);
        EXPECT_EQ(e->uniqueID, kind.id) << kind.name;
        EXPECT_EQ(e->numPrograms, 1) << kind.name;
        EXPECT_EQ(e->numParams, kind.parameters) << kind.name;
        EXPECT_EQ(e->numInputs, 2) << kind.name;
        EXPECT_EQ(e->numOutputs, 2) << kind.name;
        EXPECT_NE(e->flags & effFlagsCanReplacing, 0) << kind.name;
        EXPECT_EQ(e->flags & effFlagsHasEditor, 0) << kind.name; // the editors come later
        EXPECT_EQ(e->flags & effFlagsProgramChunks, 0) << kind.name;
        void* chunk = nullptr;
        EXPECT_EQ(effect.Dispatch(effGetChunk, 1, 0, &chunk), 0) << kind.name;

        char name[64] = {};
        EXPECT_EQ(effect.Dispatch(effGetEffectName, 0, 0, name), 1);
        EXPECT_STREQ(name, kind.name);

        auto* builtin = static_cast<BuiltinEffect*>(AudioEffect::FromAEffect(e));
        EXPECT_FALSE(builtin->IsBypassed());
        EXPECT_EQ(effect.Dispatch(effSetBypass, 0, 1), 1) << kind.name;
        EXPECT_TRUE(builtin->IsBypassed());
        EXPECT_EQ(effect.Dispatch(effSetBypass, 0, 0), 1);
        EXPECT_FALSE(builtin->IsBypassed());

        // Indices the effect does not define are ignored and read as 0.
        for (int32_t index : { -5, -1, kind.parameters, kind.parameters + 3 }) {
            std::vector<float> before;
            for (int32_t i = 0; i < kind.parameters; ++i)
                before.push_back(effect.Get(i));
            effect.Set(index, 0.9f);
            EXPECT_EQ(effect.Get(index), 0.0f) << kind.name << " " << index;
            for (int32_t i = 0; i < kind.parameters; ++i)
                EXPECT_EQ(effect.Get(i), before[size_t(i)]) << kind.name << " " << index;
        }
    }
}

TEST(BuiltinEffect, BypassedCompressorAndEqualiserCopyTheirInputs)
{
    const std::vector<float> left = BuiltinTest::Sine(440, 44100, 1.7, 512), right = BuiltinTest::Sine(90, 44100, 0.3, 512);
    for (auto create : { &QuillstoneCL::CreateEffect, &QuillstoneEQ::CreateEffect }) {
        Driven effect(create(nullptr));
        effect.Set(0, 0.8f);
        effect.Bypass(true);
        std::vector<float> outL, outR;
        effect.ProcessAll(left, right, outL, outR, 100);
        EXPECT_EQ(outL, left);
        EXPECT_EQ(outR, right);
        effect.Bypass(false);
        effect.ProcessAll(left, right, outL, outR, 100);
        EXPECT_NE(outL, left);
    }
}

TEST(BuiltinEffect, BlocksOfAnyLengthWithoutAllocating)
{
    if (!CanCountAllocations())
        GTEST_SKIP() << "allocations are counted through the address sanitizer's hooks";
    std::vector<float> left(1024), right(1024), outL(1024), outR(1024);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = float(std::sin(double(i) * 0.05) * 1.3);
        right[i] = float(std::cos(double(i) * 0.011) * 0.6);
    }
    float* inputs[2] = { left.data(), right.data() };
    float* outputs[2] = { outL.data(), outR.data() };
    for (const Kind& kind : Kinds()) {
        Driven effect(kind.create(nullptr));
        for (const auto& [index, value] : kind.settings)
            effect.Set(index, value);
        size_t allocations = 0;
        for (int32_t frames = 0; frames <= 1024; ++frames) {
            t_allocations = 0;
            t_counting = true;
            effect.effect->processReplacing(effect.effect, inputs, outputs, frames);
            t_counting = false;
            allocations += t_allocations;
            ASSERT_TRUE(std::isfinite(outL[0]) && std::isfinite(outR[size_t(std::max(frames, 1) - 1)]));
        }
        EXPECT_EQ(allocations, 0u) << kind.name;
    }
    // The counting itself works.
    t_allocations = 0;
    t_counting = true;
    auto* probe = new std::vector<int>(100);
    t_counting = false;
    delete probe;
    EXPECT_GT(t_allocations, 0u);
}

TEST_F(BuiltinEffectSession, ParametersSurviveASessionRoundTrip)
{
    for (const Kind& kind : Kinds()) {
        N::Ref<Plugin> first(new Plugin(kind.create(&Host), uint32_t(kind.id), UString(kind.name)));
        ASSERT_TRUE(first->IsReady()) << kind.name;
        for (const auto& [index, value] : kind.settings)
            EXPECT_TRUE(first->SetParameter(index, value));
        ASSERT_TRUE(first->StoreState(false));
        EXPECT_EQ(std::string(Property::ToString(first->GetValue(UString("cdata"))).c_str()), "") << kind.name;

        // Each named parameter is a property of the element.
        std::vector<float> stored;
        for (int32_t index = 0; index < kind.parameters; ++index) {
            char name[64] = {};
            first->GetEffect()->dispatcher(first->GetEffect(), effGetParamName, index, 0, name, 0.0f);
            const Property* value = first->GetValue(Plugin::MakeParameterKey(UString(name)));
            ASSERT_NE(value, nullptr) << kind.name << " " << name;
            EXPECT_EQ(Property::ToDouble(value), double(first->GetParameter(index))) << kind.name << " " << name;
            stored.push_back(first->GetParameter(index));
        }

        const std::string text = Save(first.get());
        N::Ref<Plugin> second = Load(text);
        ASSERT_NE(second.get(), nullptr);
        ASSERT_TRUE(second->Instantiate(false)) << text;
        ASSERT_TRUE(second->IsReady());
        ASSERT_NE(second->GetEffect(), first->GetEffect());
        EXPECT_EQ(second->GetEffect()->uniqueID, kind.id);
        for (int32_t index = 0; index < kind.parameters; ++index)
            EXPECT_EQ(second->GetParameter(index), stored[size_t(index)]) << kind.name << " " << index << "\n" << text;

        // Bypass from the element reaches the effect.
        auto* builtin = static_cast<BuiltinEffect*>(AudioEffect::FromAEffect(second->GetEffect()));
        second->SetValue(UString("Bypass"), N::GetTrue());
        EXPECT_TRUE(builtin->IsBypassed());
        second->SetValue(UString("Bypass"), N::GetNull());
        EXPECT_FALSE(builtin->IsBypassed());
    }
}

TEST_F(BuiltinEffectSession, APluginProcessesTheEffectAndPassesParameterChanges)
{
    // The equaliser through a Plugin: planar blocks in, the high-pass at work, and a parameter
    // property set on the element reaching the band.
    SampleRateScope rate(48000);
    N::Ref<Plugin> plugin(new Plugin(QuillstoneEQ::CreateEffect(&Host), uint32_t(QuillstoneEQ::kUniqueId), UString()));
    ASSERT_TRUE(plugin->StoreState(false));
    auto* eq = static_cast<QuillstoneEQ*>(AudioEffect::FromAEffect(plugin->GetEffect()));
    EXPECT_STREQ(Property::ToString(plugin->GetValue(UString("Name"))).c_str(), "Equalizer");
    plugin->SetValue(UString("HPFreq"), Property(0.02));
    EXPECT_EQ(eq->bands[0].frequency, double(0.02f) * 22000.0);

    const size_t frames = 1000;
    std::vector<float> in(2 * frames), out(2 * frames);
    std::vector<float> sine = BuiltinTest::Sine(40, 48000, 0.5, 48000);
    std::vector<float> result(sine.size());
    for (size_t at = 0; at + frames <= sine.size(); at += frames) {
        std::copy(sine.begin() + long(at), sine.begin() + long(at + frames), in.begin());
        std::copy(sine.begin() + long(at), sine.begin() + long(at + frames), in.begin() + long(frames));
        ASSERT_TRUE(plugin->Process(at, in.data(), out.data(), frames));
        ASSERT_TRUE(std::equal(out.begin(), out.begin() + long(frames), out.begin() + long(frames)));
        std::copy(out.begin(), out.begin() + long(frames), result.begin() + long(at));
    }
    const double gain = BuiltinTest::Amplitude(result, 40, 48000, 24000, 24000) / 0.5;
    EXPECT_NEAR(20 * std::log10(gain), eq->bands[0].GetResponse(40), 0.01);
    EXPECT_LT(20 * std::log10(gain), -3.0);
}
