// MeterHistory: meter values of rendered chunks, published when the device plays the chunk.
// The engine renders several chunks ahead of the device. Renderers store the meter values of a
// chunk in the ring slot of that chunk (Push, PushQuad at the write index); when the device has
// consumed chunks, AdvanceRead moves the read index on and publishes the slot's values into the
// variables the meters read. Outputs are maximum-hold: publishing only raises them, the reader
// lowers them after reading.
//
// No lock on the audio paths: pushes come from the buffer and mixer threads, AdvanceWrite from
// the buffer thread, AdvanceRead from the device thread, Register/Unregister/GetLevels from the
// UI thread. Values and pointers are single words read and written whole (relaxed atomics).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Set by the application: whether the level meters run in the EBU R128 mode, where the third and
// fourth master values are loudness figures (0 = no value) rather than peaks.
struct MeterHistoryHooks {
    bool (*IsLoudnessMode)() = nullptr;
};
MeterHistoryHooks& GetMeterHistoryHooks();

class MeterHistory {
public:
    // One registered channel number: its outputs and its ring of slots.
    struct Channel {
        int32_t index = 0;               // channel number + 1
        std::atomic<double*> out[4] = {}; // the variables the meters read; any may be null
        int32_t width = 2;               // values per slot, fixed at creation: 2 or 4
        std::unique_ptr<double[]> ring;  // size * width values
    };

    MeterHistory();
    ~MeterHistory();
    MeterHistory(const MeterHistory&) = delete;
    MeterHistory& operator=(const MeterHistory&) = delete;

    // The process's instance.
    static MeterHistory& Get();

    // Binds outputs to a channel number (-1 = master), creating its record on first use: four
    // values per slot when out2 is given then, else two. Always replaces all four outputs.
    void Register(int channel, double* out0, double* out1, double* out2 = nullptr, double* out3 = nullptr);
    // Clears every output of the channel when output 0 is the given pointer.
    void Unregister(int channel, double* out0);
    // Copies the current values of outputs 0 and 1, where they exist.
    void GetLevels(int channel, double& left, double& right) const;
    void Push(int channel, double a, double b);
    void PushQuad(int channel, double a, double b, double c, double d);
    // Kept for the engine's call; the ring always has 18 slots.
    void SetSize(int slots);
    void AdvanceWrite();
    void AdvanceRead(int chunks);
    void Reset();

    int GetReadIndex() const { return m_readIndex.load(std::memory_order_relaxed); }
    int GetWriteIndex() const { return m_writeIndex.load(std::memory_order_relaxed); }
    int GetSize() const { return m_size; }

private:
    // The table of records by channel number + 1. Grown tables replace the current one whole;
    // replaced tables stay allocated until destruction, so a publishing walk on the device
    // thread never reads a freed table.
    struct Table {
        size_t count = 0;
        std::unique_ptr<Channel*[]> entries;
    };

    Channel* Find(int channel) const;
    void Publish(Channel* record);

    std::atomic<int32_t> m_readIndex{0};
    std::atomic<int32_t> m_writeIndex{0};
    const int32_t m_size = 18;
    std::atomic<Table*> m_table{nullptr};
    std::vector<std::unique_ptr<Table>> m_tables; // every table made, the current one last
    std::vector<std::unique_ptr<Channel>> m_records;
    std::mutex m_registerLock; // between registering threads only; never taken by audio paths
};
