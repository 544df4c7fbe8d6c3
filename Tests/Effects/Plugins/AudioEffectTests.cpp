/*
 * Drives an effect through its C record, the way a host does, and checks that each request arrives
 * at the C++ object behind it. A small effect with an editor implements the overridable calls, and
 * a host callback answers what the effect asks. All three append to one global log, so the order
 * of calls across them can be compared at the end. The single test must finish with effClose,
 * because that call deletes both the effect and the editor.
 */
#include "Effects/Plugins/AEffEditor.h"
#include "Effects/Plugins/AudioEffectX.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A global outlives the effect, so the log can still be read after effClose has run the
// destructors. The test clears it first.
std::vector<std::string> g_events;

// Answers 1 to audioMasterIOChanged and 0 to everything else, which is what lets ioChanged()
// report success in the test. The record is logged as present or absent, since its address differs
// from run to run.
intptr_t RecordingHost(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void*, float opt)
{
    // std::to_string writes a float with six decimals, so an opt of 0.25 is logged as "0.250000".
    g_events.push_back("host " + std::to_string(opcode) + " " + std::to_string(index) + " "
        + std::to_string(value) + " " + std::to_string(opt) + (effect ? " effect" : ""));
    return opcode == audioMasterIOChanged ? 1 : 0;
}

class Editor : public AEffEditor {
public:
    explicit Editor(AudioEffect* owner) : AEffEditor(owner) { }
    ~Editor() override { g_events.push_back("editor deleted"); }
    bool getRect(ERect** rect) override
    {
        *rect = &m_rect;
        return true;
    }
    bool open(void* ptr) override
    {
        g_events.push_back(ptr ? "editor open" : "editor open null");
        return true;
    }
    void close() override { g_events.push_back("editor close"); }
    void idle() override { g_events.push_back("editor idle"); }

private:
    // The fields run top, left, bottom, right, so 322 is the right edge that the test reads back.
    ERect m_rect { 0, 0, 277, 322 };
};

// The least effect: two parameters, a chunk, bypass and a name.
class Minimal : public AudioEffectX {
public:
    // One program and two parameters. The effect takes over the editor through setEditor; nothing
    // in the test deletes it.
    Minimal() : AudioEffectX(&RecordingHost, 1, 2)
    {
        setUniqueID(VstFourCC('q', 's', 'c', 'l'));
        canProcessReplacing();
        setEditor(new Editor(this));
    }
    ~Minimal() override { g_events.push_back("effect deleted"); }
    // Inverts the signal, so an output that was merely copied or never written cannot pass for a
    // processed one.
    void processReplacing(float** in, float** out, int32_t frames) override
    {
        for (int c = 0; c < 2; ++c)
            for (int32_t i = 0; i < frames; ++i)
                out[c][i] = -in[c][i];
    }
    // Index 1 exists in numParams but stores nothing and reads back as 0.
    void setParameter(int32_t index, float value) override
    {
        if (index == 0)
            m_value = value;
    }
    float getParameter(int32_t index) override { return index == 0 ? m_value : 0.0f; }
    void getParameterName(int32_t index, char* text) override { std::strcpy(text, index == 0 ? "Drive" : ""); }
    // Hands out the address of the member itself, so the pointer is good only while the effect
    // lives. A preset has three bytes; a bank has none.
    int32_t getChunk(void** data, bool isPreset) override
    {
        *data = m_chunk;
        return isPreset ? 3 : 0;
    }
    // Takes at most the three bytes that fit. A shorter chunk leaves the remaining bytes as they
    // were.
    int32_t setChunk(void* data, int32_t length, bool) override
    {
        std::memcpy(m_chunk, data, size_t(std::min(length, 3)));
        return 1;
    }
    bool setBypass(bool onOff) override
    {
        m_bypassed = onOff;
        return true;
    }
    bool getEffectName(char* name) override
    {
        std::strcpy(name, "Compressor");
        return true;
    }
    void resume() override { g_events.push_back("resume"); }
    void suspend() override { g_events.push_back("suspend"); }

    float m_value = 0;
    bool m_bypassed = false;
    uint8_t m_chunk[3] = { 1, 2, 3 };
};

intptr_t Send(AEffect* e, int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0)
{
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

} // namespace

TEST(AudioEffect, TheRecordDrivesTheEffect)
{
    g_events.clear();
    auto* effect = new Minimal;
    AEffect* e = effect->getAeffect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->uniqueID, VstFourCC('q', 's', 'c', 'l'));
    EXPECT_EQ(e->numParams, 2);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    // The mask leaves out any other flags the base class may set, so just these two are tested.
    EXPECT_EQ(e->flags & (effFlagsCanReplacing | effFlagsHasEditor), effFlagsCanReplacing | effFlagsHasEditor);
    EXPECT_EQ(AudioEffect::FromAEffect(e), effect);

    // The sample rate travels in the float argument, the block size in the integer value.
    Send(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Send(e, effSetBlockSize, 0, 512);
    EXPECT_EQ(effect->getSampleRate(), 48000.0f);
    EXPECT_EQ(effect->getBlockSize(), 512);
    // Value 0 arrives as suspend() and 1 as resume(), which gives the log its first two entries.
    Send(e, effMainsChanged, 0, 0);
    Send(e, effMainsChanged, 0, 1);

    e->setParameter(e, 0, 0.75f);
    EXPECT_EQ(e->getParameter(e, 0), 0.75f);
    char name[256] = {};
    Send(e, effGetParamName, 0, 0, name);
    EXPECT_STREQ(name, "Drive");
    // Starts as "x" so that an empty result proves the label was written, not left alone.
    char label[256] = "x";
    Send(e, effGetParamLabel, 1, 0, label);
    EXPECT_STREQ(label, "");

    void* chunk = nullptr;
    // Index 1 asks for the preset, hence a length of 3; the bank form would return 0.
    EXPECT_EQ(Send(e, effGetChunk, 1, 0, &chunk), 3);
    EXPECT_EQ(chunk, effect->m_chunk);
    uint8_t bytes[3] = { 7, 8, 9 };
    Send(e, effSetChunk, 1, 3, bytes);
    EXPECT_EQ(effect->m_chunk[2], 9);

    EXPECT_EQ(Send(e, effSetBypass, 0, 1), 1);
    EXPECT_TRUE(effect->m_bypassed);
    char effectName[128] = {};
    EXPECT_EQ(Send(e, effGetEffectName, 0, 0, effectName), 1);
    EXPECT_STREQ(effectName, "Compressor");
    EXPECT_EQ(Send(e, effGetVstVersion), 2400);
    VstSpeakerArrangement arrangement {};
    // The two arrangements travel in value and ptr. Minimal does not override this call, so the
    // base class's refusal, 0, comes back.
    EXPECT_EQ(Send(e, effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&arrangement), &arrangement), 0);
    EXPECT_EQ(Send(e, 9999), 0);

    ERect* rect = nullptr;
    EXPECT_EQ(Send(e, effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right, 322);
    // Any non-null address will do as the parent window, as the editor only logs whether it got
    // one.
    int parent = 0;
    EXPECT_EQ(Send(e, effEditOpen, 0, 0, &parent), 1);
    Send(e, effEditIdle);
    Send(e, effEditClose);

    float left[2] = { 0.5f, -0.25f }, right[2] = { 1, 2 }, outLeft[2], outRight[2];
    float* ins[2] = { left, right };
    float* outs[2] = { outLeft, outRight };
    e->processReplacing(e, ins, outs, 2);
    EXPECT_EQ(outLeft[1], 0.25f);
    EXPECT_EQ(outRight[0], -1.0f);

    // Parameter changes made by the effect reach the host with the record.
    effect->setParameterAutomated(0, 0.25f);
    // One call both stores the value and tells the host, which is the "host 0 0 0 0.250000" entry
    // in the log.
    EXPECT_EQ(effect->getParameter(0), 0.25f);
    EXPECT_TRUE(effect->ioChanged());

    // effClose deletes the effect and its editor.
    EXPECT_EQ(Send(e, effClose), 1);
    // The effect's destructor body logs before its base class lets go of the editor, so "effect
    // deleted" comes first. Neither e nor effect may be used from here on.
    EXPECT_EQ(g_events, (std::vector<std::string> { "suspend", "resume", "editor open", "editor idle",
                            "editor close", "host 0 0 0 0.250000 effect", "host 13 0 0 0.000000 effect",
                            "effect deleted", "editor deleted" }));
}
