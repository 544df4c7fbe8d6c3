// Small VST 2 effects for the plug-in tests, built on the program's own AudioEffectX. Each effect
// writes what happens to it into an EffectLog that the test keeps (the effect deletes itself on
// effClose, when its plug-in goes).
#pragma once

#include "Effects/Plugins/AudioEffectX.h"
#include "Effects/Plugins/Plugin.h"

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace TestEffects {

// A test passes an EffectSpec and a shared EffectLog to TestEffect::Create; the effect's callbacks
// then record into the log, while processReplacing computes samples that can be predicted from the
// spec and the parameters. TestHost carries requests the other way, from the effect to the Plugin
// whose address sits in resvd1. The log is held by shared_ptr, so a test can still read it after
// the effect has deleted itself.
struct EffectLog {
    std::vector<std::string> calls; // "open", "close", "mains 0", "bypass 1", "param 0 0.5", ...
    std::vector<int> processOrder; // the tag of every effect that processed, in order
    std::thread::id openThread;
    float sampleRate = 0;
    int32_t blockSize = 0;
    VstSpeakerArrangement input {};
    VstSpeakerArrangement output {};
    // Stays -1 until setChunk runs, then shows whether the hosting plug-in's address was already
    // in place when the state was loaded.
    intptr_t resvd1AtSetChunk = -1;
    std::vector<uint8_t> chunkSet;
    bool deleted = false;

    // Compares whole strings, so "param 0" does not count an entry "param 0 0.5".
    size_t Count(const std::string& call) const
    {
        size_t n = 0;
        for (const auto& c : calls)
            n += c == call;
        return n;
    }
};

// What an effect does with a block.
enum class Mode {
    Gain, // out = in * gain + offset, per channel
    DelayOne, // out[i] = in[i - 1], the last sample of the previous block first
};

struct EffectSpec {
    std::string name = "Test Gain";
    int32_t uniqueID = VstFourCC('t', 'g', 'a', 'n');
    int32_t inputs = 2;
    int32_t outputs = 2;
    int32_t initialDelay = 0;
    bool acceptsArrangement = true;
    std::vector<std::string> parameterNames { "Gain", "Offset" };
    std::vector<uint8_t> chunk; // empty: no chunk
    Mode mode = Mode::Gain;
    // Goes into processOrder once per block, which tells effects sharing one log apart.
    int tag = 0;
};

// Answers the few host requests the effects make; parameter reports reach the hosting plug-in.
inline intptr_t TestHost(AEffect* effect, int32_t opcode, int32_t index, intptr_t, void*, float opt)
{
    Plugin* plugin = effect ? reinterpret_cast<Plugin*>(effect->resvd1) : nullptr;
    if (opcode == audioMasterAutomate && plugin)
        plugin->OnParameterChanged(index, opt);
    if (opcode == audioMasterIOChanged) {
        // The delay is read from the effect itself, so it must be set before ioChanged is called,
        // as ChangeDelay does.
        if (plugin)
            plugin->SetLatency(effect->initialDelay);
        return 1;
    }
    return 0;
}

class TestEffect : public AudioEffectX {
public:
    // The parameter count follows the list of names; with an empty list the effect runs at gain 1
    // and offset 0.
    TestEffect(const EffectSpec& spec, std::shared_ptr<EffectLog> log)
        : AudioEffectX(&TestHost, 1, int32_t(spec.parameterNames.size()))
        , m_spec(spec)
        , m_log(std::move(log))
        , m_values(spec.parameterNames.size(), 0.0f)
        , m_chunk(spec.chunk)
    {
        setNumInputs(spec.inputs);
        setNumOutputs(spec.outputs);
        setUniqueID(spec.uniqueID);
        setInitialDelay(spec.initialDelay);
        canProcessReplacing(true);
        if (!m_values.empty())
            m_values[0] = 0.5f; // gain 1.0
    }
    ~TestEffect() override { m_log->deleted = true; }

    static AEffect* Create(const EffectSpec& spec, std::shared_ptr<EffectLog> log)
    {
        // The caller gets only the C structure; EffectOf leads back from it to the object.
        return (new TestEffect(spec, std::move(log)))->getAeffect();
    }

    void open() override
    {
        m_log->calls.push_back("open");
        m_log->openThread = std::this_thread::get_id();
    }
    void close() override { m_log->calls.push_back("close"); }
    void suspend() override { m_log->calls.push_back("mains 0"); }
    void resume() override
    {
        m_log->calls.push_back("mains 1");
        // Without this, the first delayed sample after a restart would be one left over from
        // before the suspension.
        m_last[0] = m_last[1] = 0;
    }
    void setSampleRate(float rate) override
    {
        AudioEffectX::setSampleRate(rate);
        m_log->sampleRate = rate;
    }
    void setBlockSize(int32_t frames) override
    {
        AudioEffectX::setBlockSize(frames);
        m_log->blockSize = frames;
    }
    bool setBypass(bool onOff) override
    {
        m_log->calls.push_back(onOff ? "bypass 1" : "bypass 0");
        return true;
    }
    bool getEffectName(char* name) override
    {
        std::strcpy(name, m_spec.name.c_str());
        return true;
    }
    bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) override
    {
        // Logged before the answer, so a refused arrangement can be checked too.
        m_log->input = *input;
        m_log->output = *output;
        return m_spec.acceptsArrangement;
    }
    void setParameter(int32_t index, float value) override
    {
        // An index out of range changes nothing and leaves no log entry.
        if (index < 0 || size_t(index) >= m_values.size())
            return;
        m_values[size_t(index)] = value;
        char text[64];
        // %g drops trailing zeros: index 1 and value 0.250 give "param 1 0.25".
        snprintf(text, sizeof(text), "param %d %g", index, double(value));
        m_log->calls.push_back(text);
    }
    float getParameter(int32_t index) override
    {
        return index >= 0 && size_t(index) < m_values.size() ? m_values[size_t(index)] : 0.0f;
    }
    void getParameterName(int32_t index, char* text) override
    {
        if (index >= 0 && size_t(index) < m_spec.parameterNames.size())
            std::strcpy(text, m_spec.parameterNames[size_t(index)].c_str());
        else
            *text = 0;
    }
    // Hands out a pointer into m_chunk, not a copy, so it holds only until setChunk or
    // SetChunkBytes changes the vector. An empty chunk gives length 0.
    int32_t getChunk(void** data, bool) override
    {
        *data = m_chunk.data();
        return int32_t(m_chunk.size());
    }
    int32_t setChunk(void* data, int32_t length, bool) override
    {
        m_log->resvd1AtSetChunk = cEffect.resvd1;
        m_chunk.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
        m_log->chunkSet = m_chunk;
        return 1;
    }

    void processReplacing(float** inputs, float** outputs, int32_t frames) override
    {
        m_log->processOrder.push_back(m_spec.tag);
        // At most two channels are processed, which matches the size of m_last.
        const int channels = m_spec.outputs < 2 ? 1 : 2;
        for (int c = 0; c < channels; ++c) {
            if (m_spec.mode == Mode::Gain) {
                // Parameter values 0 to 1 cover gains 0 to 2, so 0.25 halves the signal.
                const float gain = m_values.empty() ? 1.0f : m_values[0] * 2.0f;
                const float offset = m_values.size() > 1 ? m_values[1] : 0.0f;
                for (int32_t i = 0; i < frames; ++i)
                    outputs[c][i] = inputs[c][i] * gain + offset;
            } else {
                for (int32_t i = 0; i < frames; ++i) {
                    // Read before the output is written, so input and output may be the same
                    // buffer. After a resume, the block 1, 2, 3 gives 0, 1, 2, and the 3 opens the
                    // next block.
                    const float sample = inputs[c][i];
                    outputs[c][i] = m_last[c];
                    m_last[c] = sample;
                }
            }
        }
    }

    // Lets a test change the latency as an effect would, then tell the host.
    void ChangeDelay(int32_t frames)
    {
        setInitialDelay(frames);
        ioChanged();
    }
    void Automate(int32_t index, float value) { setParameterAutomated(index, value); }
    // Changes what getChunk returns next without an entry in chunkSet, unlike setChunk.
    void SetChunkBytes(std::vector<uint8_t> bytes) { m_chunk = std::move(bytes); }

private:
    EffectSpec m_spec;
    std::shared_ptr<EffectLog> m_log;
    std::vector<float> m_values;
    std::vector<uint8_t> m_chunk;
    float m_last[2] = { 0, 0 };
};

// The cast is unchecked, so the plug-in must host an effect made by TestEffect::Create; the
// pointer is valid only until that effect closes.
inline TestEffect* EffectOf(Plugin* plugin)
{
    return static_cast<TestEffect*>(AudioEffect::FromAEffect(plugin->GetEffect()));
}

} // namespace TestEffects
