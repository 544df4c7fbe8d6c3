// PluginCollection: the effect chain of a track (the master track included) or of a region. The
// items are Plugin elements; each plug-in's "Id" property is its slot, and a block passes through
// slots 0 to EffectSlotCount() - 1 in that order whatever the order of the items. The chain
// converts the engine's interleaved doubles to planar stereo float once on the way in and back
// once on the way out, alternating two work buffers between plug-ins; it reports the summed
// latency of its active plug-ins and tracks whether anything changed since it was last saved.
//
// Threads: Process, GetLatency and Reset run on audio threads, one thread per chain at a time;
// the UI thread adds and removes plug-ins and changes their properties without a lock.
#pragma once

#include "ObjectModel/Elements/Collection.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class Plugin;

class PluginCollection : public N::Collection, public N::PropertyListener {
public:
    static constexpr size_t kMaxFrames = 1024;

    PluginCollection();
    ~PluginCollection() override;

    // Appends the plug-in (the chain takes a reference); its latency now counts.
    long Add(Plugin* plugin);
    // The summed latency in frames of the plug-ins that are neither bypassed nor unavailable.
    int32_t GetLatency();
    // The chain was changed: its latency is summed again and it counts as modified.
    void Invalidate();
    // Every plug-in resets its instance before its next block.
    void Reset();
    // One block. format: the voices pass their channel count (1 or 2, interleaved stereo input),
    // the mixer its channel count times 256 (256: mono input, 512: interleaved stereo). Writes
    // out (stored when out is in, added otherwise) and the output peaks; true when a plug-in
    // processed the block. With no plug-in processing, the mixer's out is left untouched and the
    // voices' input is passed on.
    bool Process(uint64_t position, const double* in, double* out, size_t frames, uint32_t format,
        double* peakLeft, double* peakRight);
    // Applies the automation events of every plug-in that has events of its own at the play
    // position (ms); true when any plug-in took or reset something. UI thread.
    bool ApplyAutomation(int32_t time);
    // Stores the state of every plug-in whose editor is open; true when any stored.
    bool StoreStates();
    bool IsModified() const;
    void MarkSaved();
    // Looks up the instances of all plug-ins that are not bypassed. Always true.
    bool InstantiateAll();

    // A plug-in's "Bypass" changed (also its latency signal).
    void OnPropertyChanged(N::Element* element, const UString& name, N::Property* value) override;

private:
    void OnItemsChanged(N::Element* sender, N::Property* argument);
    void Listen(Plugin* plugin);
    // Stops listening to every plug-in that is no longer an item.
    void ForgetLeavers();
    void FillInput(const double* in, size_t frames, bool stereoInput, bool reverse);

    std::atomic<bool> m_changed { false };
    // The cached latency (low 32 bits, -1 = to be summed) and the count of invalidations (high
    // 32 bits), changed together so that a sum finished after an invalidation is not kept.
    std::atomic<uint64_t> m_latencyState { 0xFFFFFFFFull };
    std::unique_ptr<float[]> m_workA;
    std::unique_ptr<float[]> m_workB;
    // The plug-ins the chain listens to, held so that the listener can still be taken off one
    // that a Clear released before announcing it (UI thread only).
    std::vector<N::Ref<Plugin>> m_listened;
};

N::PropertyType* GetPluginCollectionType(); // "Plugins"
