/*
 * Passes a request body from a writing thread to a sending thread through a fixed ring.
 * WriteBuffer fills it and wakes the exchange; ReadBody empties it, posts m_spaceAvail for a
 * waiting writer, and answers Pause when it finds nothing to send. Both sides share two counters
 * that grow over the whole body and are never wrapped, so their difference is the fill level. The
 * design relies on one writer and one reader at a time. PostError and Finished end the stream and
 * release Wait.
 */
#include "HttpBodyStream.h"

#include <wx/utils.h>

#include <algorithm>
#include <cstring>

BodyStream::BodyStream(uint64_t total, int spaceTimeoutMs)
    : m_total(total)
    , m_spaceTimeoutMs(spaceTimeoutMs)
    , m_buffer(new char[kBufferSize])
{
}

BodyStream::~BodyStream()
{
    delete[] m_buffer;
}

void BodyStream::WakeSender()
{
    // The lock keeps Schedule from replacing or clearing the exchange while it is being woken.
    std::lock_guard<std::mutex> lock(m_scheduleLock);
    if (m_exchange)
        m_exchange->Wake();
}

size_t BodyStream::WriteBuffer(const void* bytes, size_t count)
{
    if (GetError() != 0 || count == 0)
        return 0;
    uint64_t written = m_written.load(std::memory_order_relaxed);
    count = size_t(std::min<uint64_t>(count, m_total - written));
    const char* in = static_cast<const char*>(bytes);
    size_t done = 0;
    while (done < count) {
        if (GetError() != 0)
            return done;
        const uint64_t used = written - m_read.load(std::memory_order_acquire);
        if (used == kBufferSize) {
            bool scheduled;
            {
                std::lock_guard<std::mutex> lock(m_scheduleLock);
                scheduled = m_exchange != nullptr;
                if (m_exchange)
                    m_exchange->Wake();
            }
            if (!scheduled)
                wxMilliSleep(20);
            // The semaphore can still hold posts from earlier reads, so returning from the wait
            // does not prove there is room; the loop measures again.
            if (m_spaceAvail.WaitTimeout(m_spaceTimeoutMs) == wxSEMA_TIMEOUT) {
                int none = 0;
                // The exchange succeeds only from 0, so an error posted in the meantime is kept.
                m_error.compare_exchange_strong(none, kNoRoomError);
                WakeSender(); // the sender sees the error and abandons the request
                return 0;
            }
            if (GetError() != 0)
                return 0;
            continue;
        }
        const size_t at = size_t(written % kBufferSize);
        // With 70000 written and 10000 read, the ring holds 60000 bytes. Writing resumes at 4464,
        // and at most 5536 bytes fit before unread data would be overwritten.
        const size_t piece = std::min({ size_t(kBufferSize - used), kBufferSize - at, count - done });
        memcpy(m_buffer + at, in + done, piece);
        written += piece;
        // Published after the copy with release order, so a reader that sees the new count also
        // sees the bytes.
        m_written.store(written, std::memory_order_release);
        done += piece;
    }
    // A sender that was told to pause resumes only when woken.
    if (written > m_read.load(std::memory_order_acquire))
        WakeSender();
    return done;
}

int64_t BodyStream::ReadBody(char* into, size_t size)
{
    const Status status = m_status.load();
    if (status == StatusAtEnd)
        return 0;
    if (status != StatusOpen && status != StatusReading)
        return Abort;
    const int error = GetError();
    if (error != 0 && error != -1)
        return Abort;
    m_status = StatusReading;

    uint64_t read = m_read.load(std::memory_order_relaxed);
    size_t done = 0;
    while (done < size && read < m_total) {
        const uint64_t unread = m_written.load(std::memory_order_acquire) - read;
        if (unread == 0)
            break;
        const size_t at = size_t(read % kBufferSize);
        const size_t piece
            = size_t(std::min<uint64_t>({ uint64_t(size - done), uint64_t(kBufferSize - at), unread, m_total - read }));
        memcpy(into + done, m_buffer + at, piece);
        read += piece;
        // Room is given back only after the copy, or the writer could overwrite bytes still being
        // read.
        m_read.store(read, std::memory_order_release);
        done += piece;
        m_spaceAvail.Post();
    }
    // A body of length 0 ends here on the first call, returning 0.
    if (read >= m_total) {
        m_status = StatusAtEnd;
        Finished();
    }
    if (done == 0)
        return read >= m_total ? 0 : Pause;
    return int64_t(done);
}

void BodyStream::Schedule(CurlExchange* exchange)
{
    std::lock_guard<std::mutex> lock(m_scheduleLock);
    m_exchange = exchange;
    Status notOpen = StatusNotOpen;
    // Only the first scheduling opens the stream; later calls leave the status alone.
    if (exchange)
        m_status.compare_exchange_strong(notOpen, StatusOpen);
}

bool BodyStream::Wait()
{
    if (GetError() != 0)
        return false;
    return m_readEnd.WaitTimeout(60000) == wxSEMA_NO_ERROR;
}

void BodyStream::PostError(int code)
{
    m_error.store(code, std::memory_order_release);
    m_spaceAvail.Post();
    // A reply that ends the exchange before the whole body was sent also ends Wait.
    m_readEnd.Post();
}

void BodyStream::Finished()
{
    int none = 0;
    m_error.compare_exchange_strong(none, -1);
    m_readEnd.Post();
}

BodyStream::Status BodyStream::GetStatus() const
{
    const Status status = m_status.load();
    if (status == StatusClosed)
        return status;
    const int error = GetError();
    // The end mark -1 is not a failure, so the stored status is reported for it.
    return error != 0 && error != -1 ? StatusError : status;
}

bool BodyStream::HasBytesAvailable() const
{
    return GetError() == 0 && m_written.load(std::memory_order_acquire) > m_read.load(std::memory_order_acquire);
}
