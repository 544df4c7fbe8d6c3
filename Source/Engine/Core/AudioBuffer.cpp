/*
 * Moves audio through one ring of bytes, with a background thread on the slower side. Without a
 * writer, Open sets a source, the thread's Fill reads it ahead and ReadFloat or ReadDouble take
 * the frames out. With a writer, Write puts bytes in and Flush hands them on. The state mutex
 * keeps the thread's Service apart from Open, Seek, Stop and destruction, while the counter mutex
 * guards the count of pending bytes. ReadChunk and Write do not take the state mutex; they wake
 * the thread instead.
 */
#include "Engine/Core/AudioBuffer.h"

#include "Effects/Dsp/MeterHistory.h"
#include "Effects/Dsp/Resampler.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Tasks/Threads.h"
#include "Platform/SystemInfo.h"

#include <wx/log.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <semaphore>
#include <thread>

// Shared by the buffer and its detached thread, so the mutexes and the semaphore last until both
// have let go.
struct AudioBuffer::BufferThread {
    std::mutex stateMutex;
    std::mutex counterMutex;
    std::binary_semaphore wake{0};
    std::atomic<bool> woken{false}; // a wake is posted and not yet taken
    std::atomic<bool> quit{false};  // set under the state mutex; the buffer is gone after it
    std::atomic<bool> started{false};
    AudioBuffer* buffer = nullptr;
    AudioSource* resamplerSource = nullptr; // the source the resampler reads

    void Wake()
    {
        // A binary semaphore must not be released above one, so only the caller that turns the
        // flag to true posts; further requests merge into that wake.
        if (!woken.exchange(true))
            wake.release();
    }

    static void Run(std::shared_ptr<BufferThread> self, UString name)
    {
        SetDenormalsToZero();
        SetCurrentThreadName(name);
        for (;;) {
            self->wake.acquire();
            // Cleared before the work starts, so a request that arrives during Service posts a new
            // wake and gets another pass.
            self->woken.store(false);
            if (self->quit.load())
                break;
            std::lock_guard<std::mutex> lock(self->stateMutex);
            // The destructor may have finished while this thread waited for the mutex, and the
            // buffer pointer is dead once quit is set.
            if (self->quit.load())
                break;
            self->buffer->Service();
        }
    }
};

namespace {

constexpr uint64_t kPeekLag = 16384;

} // namespace

// A ring frame is two floats, 8 bytes, so a chunk of 32768 bytes holds 4096 frames; chunkBytes has
// to be a multiple of 8.
AudioBuffer::AudioBuffer(uint32_t chunkBytes, uint32_t chunks, const UString& name)
    : AudioSink(4)
    , m_ringSize(uint64_t(chunkBytes) * chunks)
    , m_chunkFrames(chunkBytes / 8)
    , m_chunkBytes(chunkBytes)
    , m_thread(std::make_shared<BufferThread>())
{
    SetSourceName(name);
    m_ring = std::make_unique<uint8_t[]>(m_ringSize);
    m_thread->buffer = this;
    StartThread(name, 90);
}

AudioBuffer::AudioBuffer(Writer* writer, uint32_t ringBytes, bool startThread, int width, int channels,
    const UString& name)
    : AudioSink(width)
    , m_writer(writer)
    , m_ringSize(ringBytes)
    , m_thread(std::make_shared<BufferThread>())
{
    AudioSink::m_channels = channels;
    m_bytesPerFrame = uint32_t(std::max(1, channels * width));
    m_ring = std::make_unique<uint8_t[]>(m_ringSize); // zeroed
    if (width == 4 && channels > 0)
        m_convert = std::make_unique<float[]>(kConvertFrames * size_t(channels));
    m_readPosition = -1;
    m_fillPosition = -1;
    m_endPosition = -1;
    m_skipEnd = -1;
    m_thread->buffer = this;
    if (startThread)
        StartThread(name, 80);
}

AudioBuffer::~AudioBuffer()
{
    if (!m_writer) {
        std::lock_guard<std::mutex> lock(m_thread->stateMutex);
        m_source = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(m_thread->stateMutex);
        // Set before the last Flush so that Write counts nothing more. Holding the state mutex
        // keeps the thread out of Flush meanwhile, and the writer must still exist here.
        m_stopping = true;
        if (m_writer)
            Flush();
        m_thread->quit = true;
    }
    m_thread->Wake();
}

void AudioBuffer::StartThread(const UString& name, int priority)
{
    std::shared_ptr<BufferThread> shared = m_thread;
    if (StartDetachedThread([shared, name] { BufferThread::Run(shared, name); }, priority))
        m_thread->started = true;
}

void AudioBuffer::Wake()
{
    if (m_thread->started.load())
        m_thread->Wake();
}

void AudioBuffer::Service()
{
    if (m_writer)
        Flush();
    else if (m_source.load())
        Fill();
}

void AudioBuffer::Open(AudioSource* source, int64_t position, int64_t end, int rate, int64_t skipEnd)
{
    {
        std::lock_guard<std::mutex> lock(m_thread->stateMutex);
        m_chunkCounter = 0;
        m_writeOffset = 0;
        m_readOffset = 0;
        m_readPosition = position;
        m_fillPosition = position;
        m_endPosition = end;
        m_skipEnd = skipEnd;
        m_seekPending = false;
        m_source = source;
        AudioSource::m_sampleRate = source ? source->GetSampleRate() : 0;
        if (source && rate != 0 && rate != source->GetSampleRate()) {
            if (!m_resampler || m_thread->resamplerSource != source || m_resampler->GetOutputRate() != rate) {
                m_resampler = std::make_unique<Resampler>(source, true, rate, 1024);
                m_thread->resamplerSource = source;
            }
            // The ratio turns output frames into source frames: with a ratio of 0.5, position 2000
            // starts at source frame 1000.
            m_resamplerPosition = int64_t(double(position) * m_resampler->GetRatio());
        } else {
            m_resampler.reset();
            m_thread->resamplerSource = nullptr;
        }
        m_overflowReported = 0;
        Wake();
    }
    // Give the disk thread a moment to fetch the first chunk.
    for (int i = 0; i < 15 && m_fillPosition.load() == position; ++i) {
        // Sleeping without the mutex lets the thread work, and taking it afterwards waits out a
        // running pass. When nothing can be filled, as with a null source, the sleeps add up to
        // about 60 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        std::lock_guard<std::mutex> lock(m_thread->stateMutex);
    }
}

void AudioBuffer::Fill()
{
    if (!m_scratch) {
        m_scratch = std::make_unique<double[]>(size_t(m_chunkFrames) * 2);
        m_floatScratch = std::make_unique<float[]>(size_t(m_chunkFrames) * 2);
    }
    // With 8-byte frames and four chunks of 1024 frames this is 3072: at 3072 frames ahead one
    // more chunk still fits and fills the ring exactly.
    const int64_t ahead = int64_t((m_ringSize - m_chunkBytes) / m_bytesPerFrame);
    while (AudioSource* source = m_source.load()) {
        const int64_t fill = m_fillPosition.load();
        const int64_t read = m_readPosition.load();
        if (fill >= read && fill - read > ahead)
            break;
        if (fill >= m_endPosition.load() || m_seekWaiting.load())
            break;
        // From here on the frames kept by a backward seek get overwritten, so readers must go by
        // the fill position again.
        m_seekPending = false;
        MeterHistory::Get().AdvanceWrite();

        float* chunk = m_floatScratch.get();
        uint64_t n = 0;
        if (m_resampler) {
            n = uint64_t(std::max<int64_t>(0, m_resampler->ReadBlock(chunk, m_chunkFrames, m_resamplerPosition)));
            m_resamplerPosition = m_resampler->GetInputPosition();
        } else {
            n = std::min<uint64_t>(source->ReadDouble(m_scratch.get(), m_chunkFrames, fill), m_chunkFrames);
            const double* in = m_scratch.get();
            for (uint64_t i = 0; i < n * 2; ++i)
                chunk[i] = float(in[i]);
        }
        // A short chunk is padded with silence.
        std::fill(chunk + n * 2, chunk + size_t(m_chunkFrames) * 2, 0.0f);

        // Into the ring, wrapping at its end.
        const uint64_t offset = m_writeOffset.load();
        const uint64_t first = std::min<uint64_t>(m_chunkBytes, m_ringSize - offset);
        memcpy(m_ring.get() + offset, chunk, first);
        if (first < m_chunkBytes)
            memcpy(m_ring.get(), reinterpret_cast<const uint8_t*>(chunk) + first, m_chunkBytes - first);
        m_writeOffset = (offset + m_chunkBytes) % m_ringSize;
        // Advanced after the data is in the ring, because readers trust it. Padding counts too:
        // from 0 to an end of 10000, chunks of 4096 frames take it to 12288.
        m_fillPosition = fill + m_chunkFrames;
    }
}

uint64_t AudioBuffer::ReadChunk(float* floats, double* doubles, uint64_t frames)
{
    if (!m_source.load() || frames == 0)
        return 0;
    const int64_t read = m_readPosition.load();
    const int64_t fill = m_fillPosition.load();
    // With read 12000 and fill 12288, a request for 1024 frames is cut to 288 once the end is
    // reached; before that it gets nothing.
    if (fill <= read + int64_t(frames)) {
        if (m_seekPending.load() && read + int64_t(frames) <= m_seekValidEnd.load()) {
            // A seek backwards kept these frames in the ring.
        } else if (fill >= m_endPosition.load() && fill > read && !m_seekPending.load()) {
            // Filling has reached the end: the last frames are delivered too.
            frames = uint64_t(fill - read);
        } else
            return 0; // underrun
    }
    const uint64_t offset = m_readOffset.load();
    const uint64_t n = std::min<uint64_t>(frames, (m_ringSize - offset) / 8);
    const float* from = reinterpret_cast<const float*>(m_ring.get() + offset);
    if (floats)
        memcpy(floats, from, n * 8);
    else
        for (uint64_t i = 0; i < n * 2; ++i)
            doubles[i] = from[i];
    m_readOffset = (offset + n * 8) % m_ringSize;
    m_readPosition = read + int64_t(n);

    // Counts 1024-frame steps across reads of any size: 900 left over plus 1200 read gives 2100,
    // so two steps and 52 carried on.
    uint64_t counter = m_chunkCounter.load() + n;
    if (const uint64_t chunks = counter / 1024) {
        MeterHistory::Get().AdvanceRead(int(chunks));
        counter -= chunks * 1024;
    }
    m_chunkCounter = counter;
    Wake();
    return n;
}

// Continues at the buffer's own read position and ignores the position argument, so a jump needs
// Seek. After a short count the rest of the output is untouched.
uint64_t AudioBuffer::ReadFloat(float* buffer, uint64_t frames, int64_t)
{
    uint64_t done = 0;
    while (done < frames) {
        const uint64_t n = ReadChunk(buffer + done * 2, nullptr, frames - done);
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

uint64_t AudioBuffer::ReadDouble(double* buffer, uint64_t frames, int64_t)
{
    uint64_t done = 0;
    while (done < frames) {
        const uint64_t n = ReadChunk(nullptr, buffer + done * 2, frames - done);
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

void AudioBuffer::Seek(int64_t position, int64_t end)
{
    // Raised before waiting for the mutex: Fill holds it for a whole pass, but checks this flag
    // before each chunk and gives way.
    m_seekWaiting = true;
    std::lock_guard<std::mutex> lock(m_thread->stateMutex);
    m_seekWaiting = false;
    const int64_t read = m_readPosition.load();
    const int64_t fill = m_fillPosition.load();
    const int64_t ringFrames = int64_t(m_ringSize / 8);
    const int64_t delta = position - read;
    // Adding the ring size keeps the sum positive for the modulo: in a ring of 32768 bytes, offset
    // 800 and 200 frames back give 31968.
    if (delta < 0 && -delta < ringFrames) {
        // Back by less than the ring: the offsets keep their place relative to the positions,
        // and the frames the ring still holds can be read again at once.
        const uint64_t offset = uint64_t((int64_t(m_readOffset.load()) + int64_t(m_ringSize) + delta * 8)
            % int64_t(m_ringSize));
        m_readOffset = offset;
        m_writeOffset = offset;
        // With fill 10000, a ring of 4096 frames and chunks of 1024, positions from 6928 on can
        // replay up to 10000. For earlier ones nothing counts as kept.
        m_seekValidEnd = position >= fill - ringFrames + int64_t(m_chunkFrames) ? fill : position;
    } else {
        m_readOffset = 0;
        m_writeOffset = 0;
        m_seekValidEnd = position;
    }
    // Filling restarts here even over kept frames; those only bridge the time until the thread
    // delivers its next chunk.
    m_fillPosition = position;
    m_readPosition = position;
    m_endPosition = end;
    m_seekPending = true;
    m_resamplerPosition = m_resampler ? int64_t(double(position) * m_resampler->GetRatio()) : 0;
    Wake();
}

void AudioBuffer::SetRange(int64_t end, int64_t skipEnd)
{
    std::lock_guard<std::mutex> lock(m_thread->stateMutex);
    m_endPosition = end;
    m_skipEnd = skipEnd;
    Wake();
}

void AudioBuffer::Stop()
{
    // Waits for a running pass to end, so the thread no longer reads the old source once this
    // returns.
    std::lock_guard<std::mutex> lock(m_thread->stateMutex);
    m_source = nullptr;
}

bool AudioBuffer::Write(const void* data, uint64_t bytes, bool* overflowFlag)
{
    if (m_ringSize == 0)
        return true;
    const uint8_t* from = static_cast<const uint8_t*>(data);
    uint64_t offset = m_writeOffset.load();
    uint64_t left = bytes;
    if (left > m_ringSize) {
        // Only the last ring's worth can be kept.
        offset = (offset + left - m_ringSize) % m_ringSize;
        from += left - m_ringSize;
        left = m_ringSize;
    }
    while (left > 0) {
        const uint64_t n = std::min(left, m_ringSize - offset);
        memcpy(m_ring.get() + offset, from, n);
        from += n;
        left -= n;
        offset = (offset + n) % m_ringSize;
    }
    // Moved before the bytes are counted; Flush reads the count first and this offset second, so
    // counted bytes are already in the ring.
    m_writeOffset = offset;

    int64_t pending;
    {
        std::lock_guard<std::mutex> lock(m_thread->counterMutex);
        if (!m_stopping.load())
            m_pending += int64_t(bytes);
        // The ring never holds more than its size: the oldest unflushed data are lost, which
        // is reported once per buffer.
        if (m_pending > int64_t(m_ringSize)) {
            m_pending = int64_t(m_ringSize);
            if (m_overflowReported.exchange(2) == 0) {
                if (overflowFlag)
                    *overflowFlag = true;
                else
                    wxLogWarning("Input buffer overflow! Audio will be lost! The computer is not keeping up with "
                                 "writing audio to disk");
            }
        }
        pending = m_pending;
    }
    // Small writes gather until more than 1/32 of the ring is pending, for example 32768 bytes of
    // 1 MiB, which saves wake-ups.
    if (pending > int64_t(m_ringSize / 32))
        Wake();
    return true;
}

uint64_t AudioBuffer::Write(const double* data, uint64_t frames, int64_t, int channels, int, int, void*)
{
    // Doubles become the ring's float frames in pieces that fit the conversion room.
    const int ringChannels = AudioSink::m_channels;
    // The conversion room exists only for a 4-byte ring with channels. Extra input channels are
    // dropped below, and missing ones become silence.
    if (!m_convert || channels <= 0 || ringChannels <= 0)
        return 0;
    const uint64_t piece = kConvertFrames;
    for (uint64_t done = 0; done < frames;) {
        const uint64_t n = std::min(piece, frames - done);
        for (uint64_t i = 0; i < n; ++i)
            for (int c = 0; c < ringChannels; ++c)
                m_convert[i * ringChannels + c] = c < channels ? float(data[(done + i) * channels + c]) : 0.0f;
        Write(m_convert.get(), n * uint64_t(ringChannels) * sizeof(float));
        done += n;
    }
    return frames;
}

uint64_t AudioBuffer::WriteNative(const void* data, uint64_t frames, int64_t)
{
    Write(data, frames * uint64_t(AudioSink::m_channels) * uint64_t(AudioSink::m_width));
    return frames;
}

int64_t AudioBuffer::GetPending()
{
    std::lock_guard<std::mutex> lock(m_thread->counterMutex);
    return m_pending;
}

bool AudioBuffer::Flush()
{
    if (!m_writer || m_ringSize == 0)
        return true;
    int64_t pending;
    {
        std::lock_guard<std::mutex> lock(m_thread->counterMutex);
        pending = m_pending;
    }
    const uint64_t write = m_writeOffset.load();
    uint64_t read = m_readOffset.load();
    uint64_t available;
    // Equal offsets can mean an empty or a full ring, and the count decides: in a ring of 1000
    // bytes with both at 300, a count of 1000 means everything is due.
    if (pending >= int64_t(m_ringSize)) {
        // The ring ran over: the oldest data are lost, the whole ring is the newest.
        read = write;
        available = m_ringSize;
    } else
        available = (write + m_ringSize - read) % m_ringSize;
    while (available > 0 && pending >= 1) {
        const uint64_t n = std::min(available, m_ringSize - read);
        // Called without the counter mutex, so Write can go on meanwhile. Data that wraps goes out
        // in two calls: in a ring of 1000, read 900 and write 150 give 100, then 150 bytes.
        m_writer->OnData(m_ring.get() + read, n, m_ringSize);
        read = (read + n) % m_ringSize;
        m_readOffset = read;
        available -= n;
        std::lock_guard<std::mutex> lock(m_thread->counterMutex);
        m_pending -= int64_t(n);
        if (m_pending < 0)
            m_pending = 0;
        pending = m_pending;
    }
    return true;
}

uint64_t AudioBuffer::PeekRecent(const void** out, uint64_t bytes, uint64_t& readOffset)
{
    if (m_ringSize == 0)
        return 0;
    bytes = std::min(bytes, m_ringSize);
    const uint64_t write = m_writeOffset.load();
    // The caller owns this cursor, so peeking does not disturb Flush. A cursor outside the ring,
    // or with too little new data ahead of it, is set back to the given number of bytes behind the
    // write offset, and this call returns 0 without setting the output pointer.
    if (readOffset < m_ringSize && (readOffset > write || readOffset + bytes <= write)) {
        // A cursor too far behind skips ahead: in a ring of 65536 bytes with write 40000, cursor
        // 10000 lags by 30000 and moves to 23616.
        if ((write + m_ringSize - readOffset) % m_ringSize > kPeekLag)
            readOffset = (m_ringSize + write - std::min(kPeekLag, m_ringSize)) % m_ringSize;
        const uint64_t behind = (write + m_ringSize - readOffset) % m_ringSize;
        const uint64_t n = std::min({ bytes, m_ringSize - readOffset, behind });
        *out = m_ring.get() + readOffset;
        readOffset = (readOffset + n) % m_ringSize;
        return n;
    }
    readOffset = (m_ringSize - bytes + write) % m_ringSize;
    return 0;
}

void AudioBuffer::SetStopping(bool on)
{
    m_stopping = on;
    if (!on) {
        // Leaving the stopped state discards what the ring holds. The state mutex comes first, as
        // when Service runs Flush; the opposite order could deadlock.
        std::lock_guard<std::mutex> state(m_thread->stateMutex);
        std::lock_guard<std::mutex> counter(m_thread->counterMutex);
        m_pending = 0;
        m_readOffset = m_writeOffset.load();
    }
}

// Both calls must come from the same thread, in pairs. In between, that thread must not call Open,
// Seek, SetRange or Stop, which take the same non-recursive mutex.
void AudioBuffer::LockState(bool lock)
{
    if (lock)
        m_thread->stateMutex.lock();
    else
        m_thread->stateMutex.unlock();
}
