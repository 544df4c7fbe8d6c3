// Reads arbitrary text as a plug-in's stored state ("cdata": "BZ:" and hexadecimal zlib or gzip
// data), then stores the bytes that came out and reads them back, which must give them again.
// When the text is an XML document, its "Plugins" or "Plugin" elements (with their automation
// events) are read, restored into a small effect, automated at times drawn from the input,
// stored again and written back.
#include "Effects/Plugins/AudioEffectX.h"
#include "Effects/Plugins/AutomationEvents.h"
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginCollection.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

intptr_t Host(AEffect*, int32_t, int32_t, intptr_t, void*, float) { return 0; }

// Three parameters and a chunk that holds whatever was last set.
class FuzzEffect : public AudioEffectX {
public:
    explicit FuzzEffect(uint32_t id)
        : AudioEffectX(&Host, 1, 3)
    {
        setUniqueID(int32_t(id));
        canProcessReplacing(true);
    }
    void setParameter(int32_t index, float value) override
    {
        if (index >= 0 && index < 3)
            m_values[index] = value;
    }
    float getParameter(int32_t index) override { return index >= 0 && index < 3 ? m_values[index] : 0.0f; }
    void getParameterName(int32_t index, char* text) override
    {
        static const char* const names[] = { "Gain 1 (dB)", "10 kHz", "Cutoff Hz" };
        std::strcpy(text, index >= 0 && index < 3 ? names[index] : "");
    }
    int32_t getChunk(void** data, bool) override
    {
        *data = m_chunk.data();
        return int32_t(m_chunk.size());
    }
    int32_t setChunk(void* data, int32_t length, bool) override
    {
        m_chunk.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
        return 1;
    }
    void processReplacing(float** inputs, float** outputs, int32_t frames) override
    {
        for (int c = 0; c < 2; ++c)
            for (int32_t i = 0; i < frames; ++i)
                outputs[c][i] = inputs[c][i] * m_values[0];
    }

private:
    float m_values[3] = { 0.5f, 0.5f, 0.5f };
    std::vector<uint8_t> m_chunk;
};

// Any id is found, so that the built-in ids take their own restore path.
AEffect* CreateEffect(const UString&, uint32_t& uid)
{
    return (new FuzzEffect(uid ? uid : VstFourCC('f', 'z', 'f', 'x')))->getAeffect();
}

void CheckStateText(const std::string& text)
{
    N::Ref<Plugin> reader(new Plugin);
    const N::Property value(UString(text.c_str()));
    reader->SetValue(UString("cdata"), &value);
    const std::vector<uint8_t> bytes = reader->GetStateData();

    N::Ref<Plugin> writer(new Plugin);
    writer->SetStateData(bytes.data(), bytes.size());
    N::Ref<Plugin> again(new Plugin);
    const N::Property stored(N::Property::ToString(writer->GetValue(UString("cdata"))));
    again->SetValue(UString("cdata"), &stored);
    if (again->GetStateData() != bytes)
        abort();
}

void Automate(Plugin* plugin, PluginCollection* chain, uint32_t seed)
{
    if (!plugin->Instantiate(false))
        return;
    for (int i = 0; i < 24; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int32_t time = int32_t(seed >> 12) % 200000 - 2000;
        if (chain)
            chain->ApplyAutomation(time);
        else if (auto* events = dynamic_cast<AutomationEvents*>(plugin->GetChildren(false)))
            events->Apply(time, plugin);
    }
    plugin->StoreState(false);
}

void CheckDocument(const uint8_t* data, size_t size)
{
    wxLogNull quiet;
    wxMemoryInputStream stream(data, size);
    wxXmlDocument document;
    if (!document.Load(stream) || !document.GetRoot())
        return;
    uint32_t seed = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        seed = (seed ^ data[i]) * 16777619u;

    for (bool lenient : { false, true }) {
        N::Ref<N::Property> read(N::Element::FromXmlNode(document.GetRoot(), nullptr, lenient));
        if (auto* chain = dynamic_cast<PluginCollection*>(read.get())) {
            for (size_t i = 0; i < chain->GetCount(); ++i)
                if (auto* plugin = dynamic_cast<Plugin*>(chain->Item(i)))
                    Automate(plugin, chain, seed + uint32_t(i));
        } else if (auto* plugin = dynamic_cast<Plugin*>(read.get())) {
            Automate(plugin, nullptr, seed);
        } else {
            continue;
        }
        wxXmlNode root(wxXML_ELEMENT_NODE, "Track");
        N::Element::ToXmlNode(&root, dynamic_cast<N::Element*>(read.get()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GetPluginHooks().CreateEffect = &CreateEffect;
    CheckStateText(std::string(reinterpret_cast<const char*>(data), size));
    if (size && data[0] == '<')
        CheckDocument(data, size);
    return 0;
}
