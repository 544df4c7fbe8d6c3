/*
 * Serves byte ranges of a file from one shared mapping that moves when a request falls outside it.
 * Open must come first and fixes the access; MapOffset then reuses or replaces the window, and
 * GrowFile and Close drop it before they change the file's length. Requests are checked against
 * m_size, so it has to follow the real length. Failures leave an errno value in m_lastError.
 */
#include "AudioFiles/Streams/MappedFile.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wx/log.h>

MappedFile::~MappedFile()
{
    // Close truncates to m_size, so the final length has to be put there first. A final length of
    // 0 means that none was set, and one at or above the size cuts nothing.
    bool cut = m_finalLength > 0 && m_finalLength < m_size;
    if (cut)
        m_size = m_finalLength;
    Close(cut);
}

bool MappedFile::Open(const UString& path, bool write)
{
    if (m_descriptor >= 0)
        return false;
    m_path = path;
    m_lastError = 0;
    m_access = write ? 3 : 1;
    m_pageSize = uint32_t(sysconf(_SC_PAGESIZE));
    m_descriptor = write ? ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)
                         : ::open(path.c_str(), O_RDONLY | O_CLOEXEC, 0644);
    if (m_descriptor < 0) {
        m_lastError = errno;
        wxLogWarning("Failed to open file: \"%s\". Code: %08X", m_path.ToWxString(), unsigned(m_lastError));
        return false;
    }
    off_t end = ::lseek(m_descriptor, 0, SEEK_END);
    m_size = end < 0 ? 0 : int64_t(end);
    return true;
}

void MappedFile::Unmap()
{
    if (m_view)
        ::munmap(m_view, m_windowLength);
    m_view = nullptr;
}

uint8_t* MappedFile::MapOffset(int64_t offset, uint32_t length)
{
    if (m_view && offset >= m_windowOffset
        && offset + int64_t(length) <= m_windowOffset + int64_t(m_windowLength))
        return m_view + (offset - m_windowOffset);
    Unmap();
    // mmap takes only page-aligned offsets, so the window starts at the page that holds the
    // request. With 4096-byte pages, offset 10000 gives a window from 8192 and a result 1808 bytes
    // into it; those bytes count against the window's size.
    int64_t windowOffset = offset >= 0 ? offset - offset % m_pageSize : 0;
    int64_t windowLength = std::min<int64_t>(m_size - windowOffset, kWindowSize);
    // A request outside the file or larger than one window cannot be served by a mapping.
    if (m_descriptor < 0 || offset < 0 || offset + int64_t(length) > m_size || windowLength <= 0
        || offset + int64_t(length) > windowOffset + windowLength) {
        m_lastError = m_descriptor < 0 ? EBADF : EINVAL;
        wxLogWarning("Failed to map file. \"%s\", Code: %08X", m_path.ToWxString(), unsigned(m_lastError));
        return nullptr;
    }
    int protection = (m_access & 2) ? PROT_READ | PROT_WRITE : PROT_READ;
    void* view
        = ::mmap(nullptr, size_t(windowLength), protection, MAP_SHARED, m_descriptor, off_t(windowOffset));
    if (view == MAP_FAILED) {
        m_lastError = errno;
        wxLogWarning("Failed to map file. \"%s\", Code: %08X", m_path.ToWxString(), unsigned(m_lastError));
        return nullptr;
    }
    m_view = static_cast<uint8_t*>(view);
    m_windowOffset = windowOffset;
    m_windowLength = uint32_t(windowLength);
    return m_view + (offset - m_windowOffset);
}

bool MappedFile::GrowFile(int64_t newLength)
{
    if (m_size > newLength)
        return true;
    // The old window was sized for the old length; the next MapOffset builds one that can reach
    // the new bytes.
    Unmap();
    if (m_descriptor < 0 || ::ftruncate(m_descriptor, off_t(newLength)) != 0) {
        // The size stays what the file really holds, so no later mapping reaches past it.
        m_lastError = m_descriptor < 0 ? EBADF : errno;
        wxLogWarning("Failed to extend file. \"%s\", Code: %08X", m_path.ToWxString(), unsigned(m_lastError));
        return false;
    }
    m_size = newLength;
    return true;
}

bool MappedFile::SetFinalLength(int64_t length)
{
    m_finalLength = length;
    return length > 0 && length < m_size;
}

bool MappedFile::Close(bool truncate)
{
    if (m_descriptor < 0)
        return true;
    Unmap();
    if (truncate && IsWritable() && ::ftruncate(m_descriptor, off_t(m_size)) != 0) {
        m_lastError = errno;
        wxLogWarning(
            "Failed to truncate file. \"%s\", Code: %08X", m_path.ToWxString(), unsigned(m_lastError));
        return false;
    }
    ::close(m_descriptor);
    m_descriptor = -1;
    m_size = 0;
    return true;
}
