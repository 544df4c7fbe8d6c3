/*
 * Runs a chain of plug-ins over blocks of audio and keeps the chain's total latency, modified flag
 * and stored states. Process takes interleaved double samples, converts them to planar float,
 * passes them from plug-in to plug-in through two work buffers and writes or mixes the result out.
 * Collection events decide which plug-ins are listened to; a "Bypass" change on one of them ends
 * in Invalidate, which drops the cached latency and marks the chain changed. The latency cache is
 * a single atomic word, so it can be read and invalidated from different threads without a lock.
 */
#include "Effects/Plugins/PluginCollection.h"

#include "Effects/EffectGlobals.h"
#include "Effects/Plugins/AutomationEvents.h"
#include "Effects/Plugins/Plugin.h"

#include <algorithm>
#include <cmath>

using N::Property;

namespace {

class PluginCollectionTypeImpl : public N::CollectionTypeImpl {
public:
    PluginCollectionTypeImpl()
        : CollectionTypeImpl(UString("Plugins"), N::GetCollectionType())
    {
    }
    Property* CreateInstance() const override { return new PluginCollection; }
    UString GetClassName() const override { return UString("Plugins"); }
};

const UString& BypassName()
{
    static const UString name("Bypass");
    return name;
}

// Null for an item that is not a Plugin, which is why the loops below test every item before using
// it.
Plugin* AsPlugin(Property* item)
{
    return dynamic_cast<Plugin*>(item);
}

// The low half of the latency state holds the sum, or all ones (-1 as int32_t) when it is unknown;
// the high half counts invalidations.
constexpr uint64_t kLatencyMask = 0xFFFFFFFFull;

} // namespace

N::PropertyType* GetPluginCollectionType()
{
    static N::PropertyType* type = new PluginCollectionTypeImpl;
    return type;
}

namespace {
// The initialiser runs during static initialisation, so the type exists even if nothing has asked
// for it yet.
const bool s_pluginCollectionTypeRegistered = (GetPluginCollectionType(), true);
}

PluginCollection::PluginCollection()
    : Collection(GetPluginCollectionType())
{
    // Every plug-in that joins the chain, whoever adds it (a reader, a copy, the track view), is
    // listened to; one that leaves is no longer, so a chain never stays registered on a plug-in
    // that outlives it.
    CollectionChanged.Add(N::EventHandler(this, &PluginCollection::OnItemsChanged));
}

// The references in m_listened keep the plug-ins alive until this object has been removed from
// their listeners; only then are they released.
PluginCollection::~PluginCollection()
{
    for (size_t i = 0; i < GetCount(); ++i)
        if (Plugin* plugin = AsPlugin(Item(i)))
            plugin->CloseEditor();
    for (const N::Ref<Plugin>& plugin : m_listened)
        plugin->RemoveListener(BypassName(), this);
    m_listened.clear();
}

// Registers at most once per plug-in, so one that is in the chain twice needs only one
// RemoveListener later.
void PluginCollection::Listen(Plugin* plugin)
{
    for (const N::Ref<Plugin>& listened : m_listened)
        if (listened.get() == plugin)
            return;
    plugin->AddListener(BypassName(), this);
    m_listened.push_back(N::Ref<Plugin>::Share(plugin));
}

void PluginCollection::ForgetLeavers()
{
    // Walks backwards because erasing an entry moves only those behind it, which have already been
    // checked.
    for (size_t i = m_listened.size(); i-- > 0;) {
        Plugin* plugin = m_listened[i].get();
        if (Contains(plugin))
            continue;
        // Must come before the erase, which may release the last reference to the plug-in.
        plugin->RemoveListener(BypassName(), this);
        m_listened.erase(m_listened.begin() + long(i));
    }
}

void PluginCollection::OnItemsChanged(N::Element*, Property* argument)
{
    auto* change = dynamic_cast<N::NotifyCollectionChangedEventArgs*>(argument);
    if (!change)
        return;
    switch (change->GetAction()) {
    case N::NotifyCollectionChangedEventArgs::kAdd:
        if (N::Collection* added = change->GetNewItems())
            for (size_t i = 0; i < added->GetCount(); ++i)
                if (Plugin* plugin = AsPlugin(added->Item(i)))
                    Listen(plugin);
        break;
    case N::NotifyCollectionChangedEventArgs::kRemove:
    case N::NotifyCollectionChangedEventArgs::kReset:
        // A plug-in that is still an item (added twice) is still listened to; a Clear names no
        // items, so every held plug-in is checked.
        ForgetLeavers();
        break;
    default:
        break;
    }
}

long PluginCollection::Add(Plugin* plugin)
{
    const long index = N::Collection::Add(plugin);
    Invalidate();
    return index;
}

// Bypassed plug-ins add nothing to the sum. An empty chain gives 0, which is cached like any other
// sum.
int32_t PluginCollection::GetLatency()
{
    uint64_t state = m_latencyState.load(std::memory_order_acquire);
    const int32_t cached = int32_t(uint32_t(state & kLatencyMask));
    if (cached >= 0)
        return cached;
    int32_t sum = 0;
    for (size_t i = 0; i < GetCount(); ++i)
        if (Plugin* plugin = AsPlugin(Item(i)))
            if (!plugin->IsBypassed())
                sum += plugin->GetLatency();
    // Kept only when no invalidation came in meanwhile.
    const uint64_t summed = (state & ~kLatencyMask) | uint32_t(sum);
    // With state 0x00000005FFFFFFFF and a sum of 512, this stores 0x0000000500000200. If
    // Invalidate ran during the loop, the count is already 6, the exchange fails and the next call
    // sums again; this caller still gets its own sum.
    m_latencyState.compare_exchange_strong(state, summed, std::memory_order_acq_rel);
    return sum;
}

void PluginCollection::Invalidate()
{
    uint64_t state = m_latencyState.load(std::memory_order_relaxed);
    uint64_t next;
    do {
        // The count must change even when the sum is already unknown: otherwise a GetLatency still
        // adding up old values could store them after this call.
        next = (((state >> 32) + 1) << 32) | kLatencyMask;
    } while (!m_latencyState.compare_exchange_weak(state, next, std::memory_order_acq_rel));
    m_changed.store(true, std::memory_order_relaxed);
}

void PluginCollection::Reset()
{
    for (size_t i = 0; i < GetCount(); ++i)
        if (Plugin* plugin = AsPlugin(Item(i)))
            plugin->RequestReset();
}

// Fills work buffer A with the left plane at 0 and the right plane directly behind it at frames,
// not at kMaxFrames. Mono input goes to both planes. In reverse, four frames 0 1 2 3 are handed
// over as 3 2 1 0.
void PluginCollection::FillInput(const double* in, size_t frames, bool stereoInput, bool reverse)
{
    float* left = m_workA.get();
    float* right = left + frames;
    if (stereoInput) {
        for (size_t i = 0; i < frames; ++i) {
            const size_t from = reverse ? frames - 1 - i : i;
            left[i] = float(in[2 * from]);
            right[i] = float(in[2 * from + 1]);
        }
    } else {
        for (size_t i = 0; i < frames; ++i) {
            const float sample = float(in[reverse ? frames - 1 - i : i]);
            left[i] = sample;
            right[i] = sample;
        }
    }
}

// Returns true when at least one plug-in processed the block. The peaks are written only in that
// case and when out is given; they measure the chain's own output, not what out held before.
bool PluginCollection::Process(uint64_t position, const double* in, double* out, size_t frames,
    uint32_t format, double* peakLeft, double* peakRight)
{
    frames = std::min(frames, kMaxFrames);
    // Below 256 the format is the output channel count and 1 or 2 take stereo input; from 256 on
    // the count is format / 256. So 1 is stereo in and mono out, 256 is mono both ways and 512
    // stereo both ways.
    const uint32_t outputChannels = format < 256 ? format : format / 256;
    const bool stereoInput = format < 3 || format == 512;
    const bool reverse = ReversePlayback().load(std::memory_order_relaxed);
    const size_t count = GetCount();
    const int slots = EffectSlotCount().load(std::memory_order_relaxed);

    int processed = 0;
    size_t found = 0;
    // Plug-ins run in the order of their "Id", not of their position in the collection. The search
    // stops early once as many were found as there are items.
    for (int slot = 0; slot < slots && found < count; ++slot) {
        const Property id(slot);
        Plugin* plugin = AsPlugin(FindByValue(N::Names::Id(), &id));
        if (!plugin)
            continue;
        ++found;
        if (plugin->IsBypassed())
            continue;
        // Held while it processes: the UI thread may take it out of the chain meanwhile.
        const N::Ref<Plugin> hold = N::Ref<Plugin>::Share(plugin);
        if (!m_workA) {
            m_workA.reset(new float[2 * kMaxFrames]);
            m_workB.reset(new float[2 * kMaxFrames]());
        }
        if (processed == 0)
            FillInput(in, frames, stereoInput, reverse);
        // The buffers swap roles after each plug-in that processed: the first reads A and writes
        // B, the second reads B and writes A. One that returns false leaves its output untouched
        // and is not counted, so the next reads the same input.
        float* buffers[2] = { m_workA.get(), m_workB.get() };
        if (plugin->Process(position, buffers[processed % 2], buffers[(processed + 1) % 2], frames))
            ++processed;
    }

    if (!out)
        return processed > 0;

    const bool inPlace = out == in;
    if (processed > 0) {
        // An odd count ended in B, an even one in A.
        const float* left = (processed % 2 ? m_workB : m_workA).get();
        const float* right = left + frames;
        double maxLeft = 0, maxRight = 0;
        // Written back in the input's frame order: reversed again in reverse playback.
        if (outputChannels == 2) {
            for (size_t i = 0; i < frames; ++i) {
                const size_t from = reverse ? frames - 1 - i : i;
                const double l = left[from], r = right[from];
                maxLeft = std::max(maxLeft, std::fabs(l));
                maxRight = std::max(maxRight, std::fabs(r));
                if (inPlace) {
                    out[2 * i] = l;
                    out[2 * i + 1] = r;
                } else {
                    out[2 * i] += l;
                    out[2 * i + 1] += r;
                }
            }
        } else {
            for (size_t i = 0; i < frames; ++i) {
                const size_t from = reverse ? frames - 1 - i : i;
                const double mono = (left[from] + right[from]) * 0.5f;
                // Mono output reports its peak on the left only; the right peak stays 0.
                maxLeft = std::max(maxLeft, std::fabs(mono));
                if (inPlace)
                    out[i] = mono;
                else
                    out[i] += mono;
            }
        }
        if (peakLeft)
            *peakLeft = maxLeft;
        if (peakRight)
            *peakRight = maxRight;
        return true;
    }

    // Nothing processed. The mixer keeps its own input; a voice's interleaved stereo input is
    // passed on in the output's layout.
    if (format > 255 || !stereoInput)
        return false;
    // In place, stereo output already holds the input. The mono fold can run forwards because
    // frame i is written at i while later frames are read from 2 * i + 2 upwards.
    if (inPlace) {
        if (outputChannels != 2)
            for (size_t i = 0; i < frames; ++i)
                out[i] = (in[2 * i] + in[2 * i + 1]) * 0.5;
    } else if (outputChannels == 2) {
        for (size_t i = 0; i < 2 * frames; ++i)
            out[i] += in[i];
    } else {
        for (size_t i = 0; i < frames; ++i)
            out[i] += (in[2 * i] + in[2 * i + 1]) * 0.5;
    }
    return false;
}

bool PluginCollection::ApplyAutomation(int32_t time)
{
    bool applied = false;
    for (size_t i = 0; i < GetCount(); ++i) {
        Plugin* plugin = AsPlugin(Item(i));
        if (!plugin)
            continue;
        auto* events = dynamic_cast<AutomationEvents*>(plugin->GetChildren(false));
        if (!events)
            continue;
        // Held while its values are set: a listener of the plug-in may change the chain.
        const N::Ref<Plugin> held = N::Ref<Plugin>::Share(plugin);
        const N::Ref<AutomationEvents> heldEvents = N::Ref<AutomationEvents>::Share(events);
        if (events->Apply(time, plugin))
            applied = true;
    }
    return applied;
}

// Copies state from instance to element only for plug-ins with an editor window; true when at
// least one was stored.
bool PluginCollection::StoreStates()
{
    bool stored = false;
    for (size_t i = 0; i < GetCount(); ++i)
        if (Plugin* plugin = AsPlugin(Item(i)))
            if (plugin->GetEditor() && plugin->StoreState(false))
                stored = true;
    return stored;
}

// Invalidate sets m_changed too, so a bypass change counts as a modification, as does a latency
// signalled through "Bypass".
bool PluginCollection::IsModified() const
{
    if (m_changed.load(std::memory_order_relaxed))
        return true;
    for (size_t i = 0; i < GetCount(); ++i)
        if (Plugin* plugin = AsPlugin(Item(i)))
            if (plugin->IsModified())
                return true;
    return false;
}

void PluginCollection::MarkSaved()
{
    m_changed.store(false, std::memory_order_relaxed);
    for (size_t i = 0; i < GetCount(); ++i)
        if (Plugin* plugin = AsPlugin(Item(i)))
            plugin->ClearModified();
}

// Bypassed plug-ins are left without an instance. A failed Instantiate is not reported: the result
// is true regardless.
bool PluginCollection::InstantiateAll()
{
    for (size_t i = 0; i < GetCount(); ++i)
        if (Plugin* plugin = AsPlugin(Item(i)))
            if (!plugin->IsBypassed())
                plugin->Instantiate(false);
    return true;
}

void PluginCollection::OnPropertyChanged(N::Element*, const UString&, Property*)
{
    Invalidate();
}
