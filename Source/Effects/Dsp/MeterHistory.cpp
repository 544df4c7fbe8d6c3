/*
 * Keeps the channel records in a table at channel number + 1 and carries meter values from their
 * rings to the registered outputs. Register has to run first for a channel: until then Find
 * returns null and pushes and GetLevels do nothing. A push stores into the write slot; AdvanceRead
 * later moves to that slot and has Publish raise the outputs, while a push into the slot that is
 * already the read slot publishes at once. The records share one pair of indices, so their rings
 * move in step.
 */
#include "Effects/Dsp/MeterHistory.h"
#include <algorithm>

namespace {

// std::atomic_ref takes a non-const object, hence the cast; nothing is written through it.
double Load(const double* p)
{
    return std::atomic_ref<double>(*const_cast<double*>(p)).load(std::memory_order_relaxed);
}

void Store(double* p, double v)
{
    std::atomic_ref<double>(*p).store(v, std::memory_order_relaxed);
}

} // namespace

// The local static is built on the first call, so a hook can be set even while other translation
// units run their static initialisers.
MeterHistoryHooks& GetMeterHistoryHooks()
{
    static MeterHistoryHooks hooks;
    return hooks;
}

// Starts with an empty table instead of a null pointer, so Find and the walks over the table can
// dereference m_table unchecked.
MeterHistory::MeterHistory()
{
    m_tables.push_back(std::make_unique<Table>());
    m_table.store(m_tables.back().get(), std::memory_order_release);
}

MeterHistory::~MeterHistory() = default;

MeterHistory& MeterHistory::Get()
{
    static MeterHistory history;
    return history;
}

MeterHistory::Channel* MeterHistory::Find(int channel) const
{
    if (channel < -1)
        return nullptr;
    const Table* table = m_table.load(std::memory_order_acquire);
    // The master, -1, lands at entry 0 and channel 3 at entry 4.
    const size_t index = size_t(channel + 1);
    return index < table->count ? table->entries[index] : nullptr;
}

void MeterHistory::Register(int channel, double* out0, double* out1, double* out2, double* out3)
{
    // Without this check -2 would become the largest size_t as an index.
    if (channel < -1)
        return;
    std::lock_guard<std::mutex> guard(m_registerLock);
    const size_t index = size_t(channel + 1);
    Table* table = m_table.load(std::memory_order_relaxed);
    if (index >= table->count) {
        auto grown = std::make_unique<Table>();
        // At least doubles, so registering channels one by one copies seldom: a table of 4 asked
        // for index 4 grows to 8, and one asked for index 20 grows to 21.
        grown->count = std::max(index + 1, table->count * 2);
        grown->entries.reset(new Channel*[grown->count]());
        std::copy(table->entries.get(), table->entries.get() + table->count, grown->entries.get());
        table = grown.get();
        m_tables.push_back(std::move(grown));
    }
    Channel* record = table->entries[index];
    if (!record) {
        auto made = std::make_unique<Channel>();
        made->index = int32_t(index);
        // Decided by the first registration only. A later one with out2 given does not widen the
        // ring, which is why PushQuad and Publish test the width.
        made->width = out2 ? 4 : 2;
        made->ring.reset(new double[size_t(m_size * made->width)]());
        record = made.get();
        m_records.push_back(std::move(made));
        table->entries[index] = record;
    }
    record->out[0].store(out0, std::memory_order_relaxed);
    record->out[1].store(out1, std::memory_order_relaxed);
    record->out[2].store(out2, std::memory_order_relaxed);
    record->out[3].store(out3, std::memory_order_relaxed);
    // Publishes the record (and a grown table) to the audio threads.
    m_table.store(table, std::memory_order_release);
}

// The comparison protects a newer owner: if another meter has registered the same channel since, a
// late call from the old one changes nothing.
void MeterHistory::Unregister(int channel, double* out0)
{
    Channel* record = Find(channel);
    if (!record || record->out[0].load(std::memory_order_relaxed) != out0)
        return;
    // All four: a master record's third and fourth outputs belong to the same owner, which is
    // about to go away.
    for (auto& out : record->out)
        out.store(nullptr, std::memory_order_relaxed);
}

// An argument whose channel or output is missing keeps the value the caller put in it.
void MeterHistory::GetLevels(int channel, double& left, double& right) const
{
    const Channel* record = Find(channel);
    if (!record)
        return;
    if (const double* p = record->out[0].load(std::memory_order_relaxed))
        left = Load(p);
    if (const double* p = record->out[1].load(std::memory_order_relaxed))
        right = Load(p);
}

void MeterHistory::Push(int channel, double a, double b)
{
    Channel* record = Find(channel);
    if (!record)
        return;
    const int32_t slot = m_writeIndex.load(std::memory_order_relaxed);
    double* values = record->ring.get() + slot * 2;
    Store(values, a);
    Store(values + 1, b);
    // AdvanceRead has already passed over this slot when the indices are equal, so nothing else
    // would publish the value in time.
    if (m_readIndex.load(std::memory_order_relaxed) == slot)
        Publish(record);
}

void MeterHistory::PushQuad(int channel, double a, double b, double c, double d)
{
    Channel* record = Find(channel);
    // A two-value ring has no room for four values a slot.
    if (!record || record->width != 4)
        return;
    const int32_t slot = m_writeIndex.load(std::memory_order_relaxed);
    double* values = record->ring.get() + slot * 4;
    Store(values, a);
    Store(values + 1, b);
    Store(values + 2, c);
    Store(values + 3, d);
    if (m_readIndex.load(std::memory_order_relaxed) == slot)
        Publish(record);
}

void MeterHistory::SetSize(int)
{
}

void MeterHistory::AdvanceWrite()
{
    int32_t next = m_writeIndex.load(std::memory_order_relaxed) + 1;
    // The index runs through 0 to 17 and then starts again.
    m_writeIndex.store(next >= m_size ? 0 : next, std::memory_order_relaxed);
}

// A negative count moves on by one slot, and 0 publishes the current slot again. From slot 15, a
// count of 4 gives 19, which is past the end, so the index becomes 0.
void MeterHistory::AdvanceRead(int chunks)
{
    if (chunks < 0)
        chunks = 1;
    // A jump past the end restarts at slot 0 rather than wrapping the remainder.
    int64_t next = int64_t(m_readIndex.load(std::memory_order_relaxed)) + chunks;
    m_readIndex.store(next >= m_size ? 0 : int32_t(next), std::memory_order_relaxed);
    const Table* table = m_table.load(std::memory_order_acquire);
    for (size_t i = 0; i < table->count; ++i)
        if (Channel* record = table->entries[i])
            Publish(record);
}

// Clears indices and rings only; the outputs keep what was last published.
void MeterHistory::Reset()
{
    m_readIndex.store(0, std::memory_order_relaxed);
    m_writeIndex.store(0, std::memory_order_relaxed);
    const Table* table = m_table.load(std::memory_order_acquire);
    for (size_t i = 0; i < table->count; ++i)
        if (Channel* record = table->entries[i])
            for (int32_t j = 0; j < m_size * record->width; ++j)
                Store(record->ring.get() + j, 0.0);
}

void MeterHistory::Publish(Channel* record)
{
    double* const out2 = record->out[2].load(std::memory_order_relaxed);
    // Slots are read four wide only where the ring was made four wide.
    const int stride = out2 && record->width == 4 ? 4 : 2;
    double* values = record->ring.get() + m_readIndex.load(std::memory_order_relaxed) * stride;
    for (int i = 0; i < 2; ++i) {
        double* out = record->out[i].load(std::memory_order_relaxed);
        const double v = Load(values + i);
        // The slot is zeroed once its value is taken, so that publishing the same slot again
        // cannot raise an output the reader has lowered meanwhile. A value that does not exceed
        // the output stays in the slot.
        if (out && v > Load(out)) {
            Store(out, v);
            Store(values + i, 0.0);
        }
    }
    if (stride != 4)
        return;
    const MeterHistoryHooks& hooks = GetMeterHistoryHooks();
    const bool loudness = hooks.IsLoudnessMode && hooks.IsLoudnessMode();
    for (int i = 2; i < 4; ++i) {
        double* out = record->out[i].load(std::memory_order_relaxed);
        const double v = Load(values + i);
        if (!out || !(v > Load(out)))
            continue;
        if (loudness) {
            // Loudness values stay in the slot; 0 is a slot nobody wrote, not 0 LUFS.
            if (v != 0.0)
                Store(out, v);
        } else {
            Store(out, v);
            Store(values + i, 0.0);
        }
    }
}
