// MappedFile: random access to a file through one sliding memory-mapped window of at most 8 MiB,
// so that large media files are parsed and edited in place without reading them whole. An
// object belongs to one thread at a time.
#pragma once

#include "Foundation/Text/UString.h"
#include <cstdint>

class MappedFile {
public:
    static constexpr uint32_t kWindowSize = 8388608;

    MappedFile() = default;
    // Cuts the file to its final length when one was set below the size, then closes it.
    virtual ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Opens the file read-only, or read-write and created when missing. False at once (and
    // silently) when the object is already open.
    bool Open(const UString& path, bool write);
    // Length bytes at the offset, valid until the next MapOffset, GrowFile or destruction; null
    // on failure. The request must lie within the file and fit into one window.
    uint8_t* MapOffset(int64_t offset, uint32_t length);
    // Makes the file at least newLength bytes long; never shrinks it.
    bool GrowFile(int64_t newLength);
    // The length the file is cut to when the object goes; true when that will cut the file.
    bool SetFinalLength(int64_t length);
    // Unmaps and closes; with truncate, a writable file is first cut to the size.
    bool Close(bool truncate);

    const UString& GetPath() const { return m_path; }
    int64_t GetSize() const { return m_size; }
    int GetLastError() const { return m_lastError; }
    bool IsOpen() const { return m_descriptor >= 0; }
    bool IsWritable() const { return (m_access & 2) != 0; }

private:
    void Unmap();

    UString m_path;
    uint8_t* m_view = nullptr;
    int32_t m_lastError = 0;
    int64_t m_size = 0;
    uint32_t m_pageSize = 4096;
    uint32_t m_windowLength = 0;
    int64_t m_windowOffset = 0;
    int64_t m_finalLength = 0;
    int32_t m_descriptor = -1;
    int32_t m_access = 1;
};
