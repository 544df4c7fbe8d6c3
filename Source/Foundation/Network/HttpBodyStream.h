// BodyStream: a request body written by the caller in pieces while the request's thread sends
// it. The bytes pass through a 64 KiB ring, so large uploads never sit in memory whole; a writer
// that finds the ring full waits for the sender to make room.
#pragma once

#include "CurlExchange.h"

#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <mutex>

class BodyStream : public CurlExchange::BodySource {
public:
    enum Status { StatusNotOpen, StatusOpen, StatusReading, StatusAtEnd, StatusClosed, StatusError };
    static constexpr size_t kBufferSize = 65536;
    // Error code of a writer that found no room for this long.
    static constexpr int kNoRoomError = 2009;

    // spaceTimeoutMs: how long a writer waits for room before it gives up with kNoRoomError.
    explicit BodyStream(uint64_t total, int spaceTimeoutMs = 30000);
    ~BodyStream() override;
    BodyStream(const BodyStream&) = delete;
    BodyStream& operator=(const BodyStream&) = delete;

    // Caller's side: copies the bytes into the ring, waiting while it is full. Returns the count
    // written; 0 once an error is set (a response, a failure or a time-out). Bytes beyond the
    // announced total are not taken.
    size_t WriteBuffer(const void* bytes, size_t count);
    // Waits up to 60 s until the sender has read the whole body or the stream ended otherwise;
    // false at once when an error code (or the end mark -1) is already set.
    bool Wait();
    // Sets the error code and releases a waiting writer and Wait.
    void PostError(int code);
    // The end of the body: sets the error code -1 unless one is set, and releases Wait.
    void Finished();

    // 0 while all is well, -1 once finished, else the code that ended the stream.
    int GetError() const { return m_error.load(std::memory_order_acquire); }
    Status GetStatus() const;
    bool HasBytesAvailable() const;
    // Whether the sender has read the whole body.
    bool IsComplete() const { return m_read.load(std::memory_order_acquire) >= m_total; }
    uint64_t GetTotal() const { return m_total; }

    // Sender's side.
    int64_t ReadBody(char* into, size_t size) override;
    void Schedule(CurlExchange* exchange) override;

private:
    void WakeSender();

    const uint64_t m_total;
    const int m_spaceTimeoutMs;
    std::atomic<uint64_t> m_written { 0 };
    std::atomic<uint64_t> m_read { 0 };
    char* m_buffer;
    std::atomic<int> m_error { 0 };
    std::atomic<Status> m_status { StatusNotOpen };
    wxSemaphore m_spaceAvail;
    wxSemaphore m_readEnd;
    std::mutex m_scheduleLock;
    CurlExchange* m_exchange = nullptr;
};
