// AudioBuffer: the disk ring buffer between the device thread and slow sources and sinks.
//
// Playback: an AudioSource whose own disk thread pulls audio ahead from a source (the mixer, or a
// clip for preview) into a ring of stereo float32 frames, 1024 frames a chunk, which the device
// thread reads without waiting. Record: an AudioSink into which the device thread writes input
// frames and whose disk thread hands them on, in contiguous pieces, to an AudioBuffer::Writer.
//
// Positions and offsets are atomics, each written by one side; the record's pending count is the
// one value both sides change, under the counter mutex. The disk thread fills or flushes holding
// the state mutex. The device side never allocates and never waits for I/O.
#pragma once

#include "AudioFiles/Streams/AudioSink.h"
#include "AudioFiles/Streams/AudioSource.h"
#include "Foundation/Text/UString.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class Resampler;

class AudioBuffer : public AudioSource, public AudioSink {
public:
    class Writer {
    public:
        // Contiguous ring bytes in write order, called by the disk thread (or a final flush).
        virtual void OnData(const void* data, uint64_t bytes, uint64_t ringSize) = 0;

    protected:
        ~Writer() = default;
    };

    // The disk thread's state and the buffer's two mutexes, shared by the buffer and its thread,
    // so that a thread ending after the buffer never touches freed memory.
    struct BufferThread;

    // Playback: chunks of chunkBytes (8192: 1024 stereo float frames) and a ring of that many
    // chunks. The disk thread, named after the buffer, starts at once with priority 90.
    AudioBuffer(uint32_t chunkBytes, uint32_t chunks, const UString& name);
    // Record: a zeroed ring of ringBytes into which frames of channels x width bytes are
    // written; the disk thread (priority 80) is made only when startThread is set.
    AudioBuffer(Writer* writer, uint32_t ringBytes, bool startThread, int width, int channels,
        const UString& name = "Record");
    ~AudioBuffer() override;

    // Playback, UI thread. Starts reading the source from position up to end; with a rate that
    // differs from the source's, a resampler converts. Waits up to about 60 ms for the first
    // chunk.
    void Open(AudioSource* source, int64_t position, int64_t end, int rate, int64_t skipEnd);
    // Empties the ring and refills it from position (device thread: loop jumps and skips).
    void Seek(int64_t position, int64_t end);
    void SetRange(int64_t end, int64_t skipEnd);
    // The buffer goes inactive: reads give nothing, the thread idles.
    void Stop();
    bool IsActive() const { return m_source.load() != nullptr; }

    // Playback, device thread: up to frames stereo frames from the read position (the position
    // argument is not used). Returns the frames delivered; fewer (0) on an underrun.
    uint64_t ReadFloat(float* buffer, uint64_t frames, int64_t position);
    uint64_t ReadDouble(double* buffer, uint64_t frames, int64_t position) override;
    uint64_t Read(int16_t*, uint64_t, int64_t) override { return 0; }

    // Record, device thread: copies the bytes into the ring. An overflow is reported once: into
    // the flag when one is given, else as a warning in the log.
    bool Write(const void* data, uint64_t bytes, bool* overflowFlag = nullptr);
    // Float frames of the sink's channel count.
    uint64_t WriteNative(const void* data, uint64_t frames, int64_t position) override;
    // Double frames of the given channel count, stored as the ring's float frames (a float ring
    // only); positions are not used. Returns the frames taken.
    uint64_t Write(const double* data, uint64_t frames, int64_t position, int channels, int pair = 0,
        int selection = 0, void* cookie = nullptr) override;
    // Hands the pending bytes to the writer (disk thread, or the UI thread when stopping).
    bool Flush();
    int Finish() override { return Flush() ? 1 : 0; }
    // Up to bytes of the most recent record data from readOffset on, never more than 16384 bytes
    // behind the writer (input monitoring). Returns the bytes at *out.
    uint64_t PeekRecent(const void** out, uint64_t bytes, uint64_t& readOffset);
    // While stopping, writes are not counted; turning it off discards what was written meanwhile.
    void SetStopping(bool on);
    void LockState(bool lock);

    int64_t GetReadPosition() const { return m_readPosition.load(); }
    int64_t GetFillPosition() const { return m_fillPosition.load(); }
    int64_t GetEndPosition() const { return m_endPosition.load(); }
    uint64_t GetRingSize() const { return m_ringSize; }
    uint64_t GetWriteOffset() const { return m_writeOffset.load(); }
    uint64_t GetReadOffset() const { return m_readOffset.load(); }
    int64_t GetPending();
    bool HasResampler() const { return m_resampler != nullptr; }

    // The disk thread's work: one fill (playback) or flush (record) pass under the state mutex.
    void Service();

private:
    void Fill();
    uint64_t ReadChunk(float* floats, double* doubles, uint64_t frames);
    void Wake();
    void StartThread(const UString& name, int priority);

    std::atomic<AudioSource*> m_source{nullptr};
    Writer* m_writer = nullptr;
    uint64_t m_ringSize = 0;
    uint32_t m_chunkFrames = 0;
    uint32_t m_chunkBytes = 0;
    std::atomic<int64_t> m_readPosition{0};
    std::atomic<int64_t> m_fillPosition{0};
    std::atomic<int64_t> m_endPosition{0};
    std::atomic<int64_t> m_skipEnd{0};
    std::atomic<uint64_t> m_writeOffset{0};
    std::atomic<uint64_t> m_readOffset{0};
    int64_t m_pending = 0; // under the counter mutex
    uint32_t m_bytesPerFrame = 8;
    std::atomic<uint64_t> m_chunkCounter{0};
    std::atomic<int32_t> m_overflowReported{0};
    std::atomic<bool> m_seekPending{false};
    // While a seek is pending, reads may take the ring's data up to here: a short seek
    // backwards keeps what the ring already holds for those frames.
    std::atomic<int64_t> m_seekValidEnd{0};
    std::atomic<bool> m_stopping{false};
    // A seek waits for the state mutex; the fill loop gives it up after the chunk in hand.
    std::atomic<bool> m_seekWaiting{false};
    std::unique_ptr<Resampler> m_resampler;
    int64_t m_resamplerPosition = 0;
    std::unique_ptr<uint8_t[]> m_ring;
    std::unique_ptr<double[]> m_scratch;
    std::unique_ptr<float[]> m_floatScratch;
    static constexpr size_t kConvertFrames = 256;
    std::unique_ptr<float[]> m_convert; // record: double frames on their way into the ring
    std::shared_ptr<BufferThread> m_thread; // always made; its thread runs only when started
};
