// AudioFile: creating and writing files. Every byte of a new file passes through one 8 MiB
// write-behind buffer that is written out at sequential offsets; the file is extended 8 MiB
// ahead of the data; the header's sizes are kept up to date as the buffer moves on, and the end
// of writing cuts the file to its length and switches it to RF64 beyond 4 GiB.
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/LogIn.h"
#include "AudioFiles/Wave/RiffBytes.h"
#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/PropertyType.h"
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filefn.h>
#include <wx/filename.h>

using namespace RiffBytes;

// Creates the file on disk at once. The result of Create is not passed on, so the caller must test
// IsOK afterwards. Being called from a constructor, Create is the version of this class even when
// a derived object is being built.
AudioFile::AudioFile(const UString& path, uint64_t frames, bool temporary, uint32_t channels,
    uint64_t sampleRate, uint32_t width, uint16_t chunkFlags, uint32_t reservedHeader,
    const N::PropertyType* type)
    : Object(UString(wxFileName(path.ToWxString()).GetFullPath()), 0, type ? type : GetAudioFileType())
    , m_path(path)
    , m_temporary(temporary)
    , m_chunkFlags(chunkFlags)
    , m_reservedHeader(reservedHeader)
{
    const uint64_t rate = sampleRate ? sampleRate : GetCurrentSampleRate();
    m_channels = int32_t(channels);
    m_width = int32_t(width);
    m_sampleRate = int32_t(std::min<uint64_t>(rate, INT32_MAX));
    // 441000 frames at 44100 give 10000 ms. An unknown length (0 frames) gives 0 here, and
    // EndWrite works out the real one from the data.
    SetLength(rate ? int32_t(std::min<uint64_t>(frames * 1000 / rate, INT32_MAX)) : 0);
    // Stays set while the file is written; EndWrite lifts it as its last step, and so does Close
    // with reset.
    m_notReadable = true;
    m_modificationTime = wxDateTime::Now();
    if (GetMappedRegionCount() > 300)
        CloseIdle(100);
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        Create(frames);
    }
    Register();
}

// Opens the file, extends it to its expected size and lays out the header. A width outside 2 to 4
// bytes or more than two channels is refused before the disk is touched. On success the data is
// still empty: m_dataSize is 0 and grows in GetPointer.
bool AudioFile::Create(uint64_t frames)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_width < 2 || m_width > 4 || m_channels < 1 || m_channels > 2) {
        m_status = EINVAL;
        return false;
    }
    m_openMode = 3;
    m_pageSize = uint32_t(sysconf(_SC_PAGESIZE));
    // The exclusive open succeeds only when nothing stood at the path, and that is how m_created
    // is known. An existing file is then opened without truncation, and m_created stays false, so
    // the failure path below does not delete it.
    m_descriptor = ::open(GetName().c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    m_created = m_descriptor >= 0;
    if (m_descriptor < 0 && errno == EEXIST)
        m_descriptor = ::open(GetName().c_str(), O_RDWR | O_CLOEXEC, 0644);
    if (m_descriptor < 0) {
        m_status = errno;
        m_openMode = 0;
        // Whatever stands at the path is not ours: a temporary file that was never made must
        // not remove it when it goes.
        m_temporary = false;
        QS_WARNING_IN("Create")
        ("Failed to open file: \"%s\". Code: %08X", GetName().ToWxString(), unsigned(m_status));
        return false;
    }
    struct stat st { };
    ::fstat(m_descriptor, &st);
    m_fileSize = int64_t(st.st_size);
    m_writing = true;

    const uint64_t dataBytes = frames * uint64_t(m_channels) * uint64_t(m_width);
    // 48 covers the 44 bytes of a plain header: 12 for RIFF and WAVE, 24 for the format chunk, 8
    // for the head of the data chunk. One second of 16-bit stereo at 44100 asks for 176400 + 48 =
    // 176448 bytes; Close cuts the surplus.
    int64_t size = m_reservedHeader ? int64_t(std::max<uint64_t>(dataBytes + m_reservedHeader, m_pageSize))
                                    : int64_t(std::max<uint64_t>(dataBytes + 48, m_pageSize));
    if (m_chunkFlags & kBextChunk)
        size += kBextBodySize;
    if (m_chunkFlags & kCartChunk)
        size += kCartBodySize;
    if (m_chunkFlags & kScotChunk)
        size += kScotBodySize;
    if (frames == 0)
        size += kWindowSize;
    // The broadcast chunks are filled from the file's metadata at the end of writing.
    if ((m_chunkFlags & (kBextChunk | kCartChunk | kScotChunk)) && !m_metaData) {
        N::Property* created = N::PropertyType::CreateByName(UString("MetaData"));
        N::Element* metaData = dynamic_cast<N::Element*>(created);
        if (!metaData) {
            if (created)
                created->Release();
            metaData = new N::Element(UString("MetaData"));
        }
        // SetMetaData takes its own reference, so the one held here from creation is dropped right
        // after.
        SetMetaData(metaData);
        metaData->Release();
    }
    // A recording reserves its first blocks, so that a full disk shows now rather than later.
    if (!ExtendFile(size, frames == 0 ? int64_t(0) : int64_t(-1), "Create")) {
        CloseDescriptor();
        if (m_created)
            ::unlink(GetName().c_str());
        m_temporary = false;
        return false;
    }

    // The largest header fits into 4096 bytes: 12 + 36 + 24 + 8 for the fixed parts, 866 for bext,
    // 2056 for cart and 440 for scot make 3442. A new chunk here has to stay within that limit.
    uint8_t* header = MapOffset(0, 4096);
    if (!header)
        return false;
    // With a reserved header nothing is laid out and the data offsets are not set. While
    // m_dataSizeFieldOffset is 0, GetPointer does not extend the data, so whoever builds the
    // header must set both offsets before frames can be written.
    if (m_reservedHeader)
        return true;

    const uint64_t riffSize = uint64_t(m_fileSize) - 8;
    const bool rf64 = riffSize > 0xFFFFFFFF;
    std::memset(header, 0, 4096);
    Put32(header, rf64 ? kRF64 : kRIFF);
    Put32(header + 4, rf64 ? 0xFFFFFFFF : uint32_t(riffSize));
    Put32(header + 8, kWAVE);
    uint32_t offset = 12;
    m_ds64Offset = 0;
    // The placeholder has the exact size of a ds64 chunk (8 bytes of head, 28 of body), so a
    // recording that outgrows 32-bit sizes can be switched to RF64 in place without moving its
    // data. A file of known, smaller length goes without it: its data starts at 44, that of a
    // plain recording at 80.
    if (frames == 0 || rf64) {
        Put32(header + offset, kJunk);
        Put32(header + offset + 4, 28);
        if (rf64)
            Put64(header + 20, riffSize);
        m_ds64Offset = offset;
        offset += 36;
    }
    m_bextOffset = m_cartOffset = m_scotOffset = 0;
    if (m_chunkFlags & kBextChunk) {
        Put32(header + offset, kBext);
        Put32(header + offset + 4, kBextBodySize);
        // The offset kept is that of the body, past the 8 bytes of id and size; the cart and scot
        // offsets follow the same rule.
        m_bextOffset = offset + 8;
        offset += 8 + kBextBodySize;
    }
    const uint32_t blockAlign = uint32_t(m_width * m_channels);
    Put32(header + offset, kFmt);
    Put32(header + offset + 4, 16);
    // Format tag 3 is IEEE float, which a width of 4 always means here; widths 2 and 3 are integer
    // PCM with tag 1.
    Put16(header + offset + 8, m_width == 4 ? 3 : 1);
    Put16(header + offset + 10, uint16_t(m_channels));
    Put32(header + offset + 12, uint32_t(m_sampleRate));
    Put32(header + offset + 16, uint32_t(uint16_t(blockAlign)) * uint32_t(m_sampleRate));
    Put16(header + offset + 20, uint16_t(blockAlign));
    Put16(header + offset + 22, uint16_t(m_width * 8));
    offset += 24;
    if (m_chunkFlags & kCartChunk) {
        Put32(header + offset, kCart);
        Put32(header + offset + 4, kCartBodySize);
        m_cartOffset = offset + 8;
        offset += 8 + kCartBodySize;
    }
    if (m_chunkFlags & kScotChunk) {
        Put32(header + offset, kScot);
        Put32(header + offset + 4, kScotBodySize);
        m_scotOffset = offset + 8;
        offset += 8 + kScotBodySize;
    }
    Put32(header + offset, kData);
    // Starts at 0 and is brought up to date by UpdateDataSize, which finds the field through
    // m_dataSizeFieldOffset.
    Put32(header + offset + 4, 0);
    m_dataSizeFieldOffset = offset + 4;
    m_dataOffset = offset + 8;
    m_formatTag = m_width == 4 ? 3 : 1;
    m_floatSamples = m_width == 4;
    m_dataSize = 0;
    m_savedHeader.assign(header, header + m_dataOffset);
    return true;
}

// 0 can stand for "none" because the start of the file belongs to the RIFF header, so no chunk
// body lies there. An id other than these three gives 0 too.
uint32_t AudioFile::GetReservedChunkOffset(uint32_t id) const
{
    switch (id) {
    case kBext:
        return m_bextOffset;
    case kCart:
        return m_cartOffset;
    case kScot:
        return m_scotOffset;
    }
    return 0;
}

// ftruncate only sets the length and leaves a hole that takes no blocks; fallocate claims the
// blocks, so that a full disk is noticed here. The length can also go down: an existing file
// longer than the requested size is shortened. m_fileSize changes only on success, which is why
// the rollback can use it as the old length.
bool AudioFile::ExtendFile(int64_t size, int64_t reserveFrom, const char* function)
{
    int error = 0;
    if (::ftruncate(m_descriptor, off_t(size)) != 0) {
        error = errno;
    } else if (reserveFrom >= 0 && size > reserveFrom) {
        // A file system that cannot allocate ahead is accepted: the file stays sparse, and a lack
        // of space then shows when the buffer is written out.
        if (::fallocate(m_descriptor, 0, off_t(reserveFrom), off_t(size - reserveFrom)) != 0
            && errno != EOPNOTSUPP && errno != ENOSYS) {
            error = errno;
            // Back to what the file was, so that nothing claims space the disk does not have.
            if (::ftruncate(m_descriptor, off_t(m_fileSize)) != 0)
                error = error ? error : errno;
        }
    }
    if (error) {
        m_status = error;
        QS_WARNING_IN(function)
        ("Failed to extend file. \"%s\", Code: %08X", GetName().ToWxString(), unsigned(error));
        if (error == ENOSPC)
            QS_ERROR_IN(function)("Not enough space space left on device. %s needed", FormatByteSize(size));
        return false;
    }
    m_fileSize = size;
    return true;
}

// Makes room for data ending at dataEnd, counted from the start of the data and not of the file.
// The extra window beyond it means that sequential writing comes back here for a real extension
// only about once in 8 MiB.
bool AudioFile::GrowFile(uint64_t dataEnd)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (int64_t(m_dataOffset + dataEnd) < m_fileSize)
        return true;
    if (m_descriptor < 0)
        return false;
    UnmapAll();
    const int64_t size = int64_t(dataEnd + m_dataOffset + kWindowSize);
    // Sequential writing allocates from the old end of the file. After a far jump only the last
    // window before the data end and the slack behind it are claimed: with a file of 10 MiB and
    // data now ending at 100 MiB, the size becomes 108 MiB, blocks are allocated from 92 MiB on,
    // and the gap from 10 to 92 stays a hole that reads as zeros.
    const int64_t reserveFrom
        = std::max<int64_t>(m_fileSize, int64_t(m_dataOffset + dataEnd) - int64_t(kWindowSize));
    return ExtendFile(size, reserveFrom, "GrowFile");
}

// ---------------------------------------------------------------------------------------------
// The write-behind buffer

bool AudioFile::PreadFull(uint8_t* into, uint64_t length, int64_t offset)
{
    // pread may deliver less than asked or be interrupted by a signal, so it is repeated until the
    // length is used up. Reaching the end of the file is no failure: 20 bytes asked of a file with
    // 8 left give those 8 and 12 zeros.
    while (length > 0) {
        ssize_t n = ::pread(m_descriptor, into, length, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            std::memset(into, 0, length); // beyond the end of the file
            return true;
        }
        into += n;
        length -= uint64_t(n);
        offset += n;
    }
    return true;
}

bool AudioFile::PwriteFull(const uint8_t* bytes, uint64_t length, int64_t offset)
{
    while (length > 0) {
        ssize_t n = ::pwrite(m_descriptor, bytes, length, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that moves nothing leaves errno unset. The callers copy errno into m_status,
            // where a leftover 0 would read as success, hence an explicit code.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        bytes += n;
        length -= uint64_t(n);
        offset += n;
    }
    return true;
}

// Fills the part of the buffer that mirrors the file range from..to. The range must lie within the
// buffer's window, since the target is computed from m_bufferStart without a check; an empty range
// succeeds.
bool AudioFile::LoadIntoBuffer(int64_t from, int64_t to)
{
    if (to <= from)
        return true;
    if (!PreadFull(m_buffer.get() + (from - m_bufferStart), uint64_t(to - from), from)) {
        m_status = errno;
        QS_WARNING_IN("MapOffset")
        ("Failed to map file. \"%s\", Code: %08X", GetName().ToWxString(), unsigned(m_status));
        return false;
    }
    return true;
}

// Hands out a pointer into the single buffer, which stands for the file from m_bufferStart on,
// with m_bufferFilled bytes of it valid. A request that does not fit into the current window
// flushes the buffer and starts a new one exactly at the requested offset, so an earlier pointer
// must not be used after the next call.
uint8_t* AudioFile::MapWriteBuffer(int64_t offset, uint32_t length, bool forReading)
{
    if (length > kWindowSize)
        return nullptr;
    if (!m_buffer) {
        m_buffer.reset(new uint8_t[kWindowSize]());
        m_bufferCapacity = kWindowSize;
        m_bufferStart = offset;
        m_bufferFilled = 0;
    }
    const bool outside
        = offset < m_bufferStart || offset + int64_t(length) > m_bufferStart + int64_t(m_bufferCapacity);
    if (outside || m_bufferFilled == 0) {
        if (m_bufferFilled > 0) {
            if (!FlushBuffer())
                return nullptr;
            // m_headerDirty is set when the data has grown; writing the size only when the buffer
            // moves spares a header write for each small piece.
            if (m_headerDirty)
                UpdateDataSize();
        }
        m_bufferStart = offset;
        m_bufferFilled = 0;
    }
    // The buffer mirrors the file: bytes it has not been given yet (a gap before the request, or
    // the request itself when it is read) come from the file.
    const uint64_t relative = uint64_t(offset - m_bufferStart);
    // With the buffer starting at 0 and 44 bytes filled, a write of 10 bytes at 100 needs 100
    // valid bytes, so 44 to 99 are loaded from the file; a read needs 110, so 44 to 109 are
    // loaded. Either way 110 bytes count as filled afterwards.
    const uint64_t needed = forReading ? relative + length : relative;
    if (needed > m_bufferFilled
        && !LoadIntoBuffer(m_bufferStart + int64_t(m_bufferFilled), m_bufferStart + int64_t(needed)))
        return nullptr;
    // Counted as filled before the caller has stored anything. For a write the range was not
    // loaded, so the caller must fill it completely, or stale buffer bytes go to the file.
    m_bufferFilled = std::max<uint64_t>(m_bufferFilled, relative + length);
    return m_buffer.get() + relative;
}

// Writes out the valid part of the buffer and marks it empty; the next request then chooses a new
// start. After a failure the bytes are given up as well, and the status it leaves makes GetPointer
// refuse further work.
bool AudioFile::FlushBuffer()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_writing || !m_buffer || m_bufferFilled == 0) {
        m_bufferFilled = 0;
        return true;
    }
    bool written = PwriteFull(m_buffer.get(), m_bufferFilled, m_bufferStart);
    if (!written) {
        m_status = errno;
        QS_WARNING_IN("FlushBuffer")
        ("Failed to write file: \"%s\". Code: %08X", GetName().ToWxString(), unsigned(m_status));
    } else {
        // The file grows past its extended length when the buffer reached beyond it; otherwise the
        // larger old size stands.
        m_fileSize = std::max<int64_t>(m_fileSize, m_bufferStart + int64_t(m_bufferFilled));
    }
    m_bufferFilled = 0;
    return written;
}

// Takes any file range, not just header fields: WriteBytes sends chunk bodies through here.
// Neither the position of the buffer nor m_fileSize changes.
bool AudioFile::WriteHeaderField(int64_t offset, const void* bytes, uint32_t length)
{
    // Straight to the file; a buffer that holds the same bytes gets them too, or its next
    // flush would put the old values back.
    if (m_buffer && m_writing && offset >= m_bufferStart
        && offset + int64_t(length) <= m_bufferStart + int64_t(m_bufferFilled))
        std::memcpy(m_buffer.get() + (offset - m_bufferStart), bytes, length);
    if (!PwriteFull(static_cast<const uint8_t*>(bytes), length, offset)) {
        m_status = errno;
        QS_WARNING_IN("FlushBuffer")
        ("Failed to write file: \"%s\". Code: %08X", GetName().ToWxString(), unsigned(m_status));
        return false;
    }
    return true;
}

// Puts the current data size into the header. Up to 0xFFFFFFFF the 32-bit field of the data chunk
// holds it. Beyond that the placeholder becomes ds64, the size goes 16 bytes into that chunk,
// after its head and the 8-byte RIFF size, and the 32-bit field gets the marker 0xFFFFFFFF. The
// file's first id and its RIFF size are left to Close.
void AudioFile::UpdateDataSize()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_descriptor < 0)
        return;
    m_headerDirty = false;
    uint32_t value = uint32_t(m_dataSize);
    if (m_dataSize > 0xFFFFFFFF) {
        if (m_writing && m_ds64Offset) {
            uint8_t id[4], size[8];
            Put32(id, kDs64);
            Put64(size, m_dataSize);
            WriteHeaderField(m_ds64Offset, id, 4);
            WriteHeaderField(m_ds64Offset + 16, size, 8);
            value = 0xFFFFFFFF;
        }
    }
    if (m_dataSizeFieldOffset) {
        uint8_t field[4];
        Put32(field, value);
        WriteHeaderField(m_dataSizeFieldOffset, field, 4);
    }
}

// ---------------------------------------------------------------------------------------------
// Pointers and writes

uint64_t AudioFile::GetPointer(uint8_t** out, uint64_t frames, int64_t position, bool forReading)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Any earlier error stops reading and writing here, so the write loops end with a short count
    // instead of going on after a lost buffer.
    if (m_status != 0 || position < 0)
        return 0;
    const uint64_t frameSize = uint64_t(m_width) * uint64_t(m_channels);
    // Bounds position times frame size to 2 to the power of 60, so that neither the product nor
    // its later use as a signed file offset overflows.
    if (frameSize == 0 || uint64_t(position) > (uint64_t(1) << 60) / frameSize)
        return 0;
    const uint64_t start = uint64_t(position) * frameSize;
    // Only a file that is not being written is read through mapped windows. During writing, reads
    // go through the buffer as well, because it may hold samples that have not reached the file.
    if (forReading && !m_writing) {
        if (start >= m_dataSize)
            return 0;
        frames = std::min(frames, (m_dataSize - start) / frameSize);
        // A mapping has to begin on a page boundary, so part of a page may precede the first
        // frame; the page held back leaves room for it. With 4096-byte pages and 16-bit stereo at
        // most 2096128 frames come back.
        frames = std::min<uint64_t>(frames, (kWindowSize - m_pageSize) / frameSize);
        if (frames == 0)
            return 0;
        uint8_t* p = MapOffset(int64_t(m_dataOffset + start), uint32_t(frames * frameSize));
        if (!p)
            return 0;
        *out = p;
        return frames;
    }
    if (!IsWritable() || !m_writing)
        return 0;
    frames = std::min<uint64_t>(frames, kWindowSize / frameSize);
    if (frames == 0)
        return 0;
    const uint64_t end = start + frames * frameSize;
    if (end >= m_dataSize) {
        // A write at or past the end extends the data, growing the file first so that a full disk
        // leaves m_dataSize alone. A read, or a write once EndWrite has cleared the field offset,
        // is cut to what exists: with 400 bytes of data and 4-byte frames, 50 frames at position
        // 80 become 20.
        if (m_dataSizeFieldOffset != 0 && !forReading) {
            if (!GrowFile(end))
                return 0;
            m_dataSize = end;
            m_headerDirty = true;
        } else {
            if (start >= m_dataSize)
                return 0;
            frames = (m_dataSize - start) / frameSize;
            if (frames == 0)
                return 0;
        }
    }
    uint8_t* p = MapWriteBuffer(int64_t(m_dataOffset + start), uint32_t(frames * frameSize), forReading);
    if (!p)
        return 0;
    *out = p;
    return frames;
}

// The bytes must already have the file's width, channels and byte order. One pointer covers at
// most a buffer's worth, so longer blocks take several rounds; a result below frames means that a
// round failed.
uint64_t AudioFile::Write(const void* bytes, uint64_t frames, int64_t position)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const uint64_t frameSize = uint64_t(m_width) * uint64_t(m_channels);
    const uint8_t* from = static_cast<const uint8_t*>(bytes);
    uint64_t done = 0;
    while (done < frames) {
        uint8_t* to = nullptr;
        uint64_t n = GetPointer(&to, frames - done, position + int64_t(done), false);
        if (n == 0 || !to)
            break;
        std::memcpy(to, from + done * frameSize, n * frameSize);
        done += n;
    }
    return done;
}

// Sets an upper limit that EndWrite applies to the data. It never lengthens the file, and 0 means
// no limit.
void AudioFile::SetDataLength(uint64_t frames)
{
    m_declaredDataSize = uint64_t(m_width) * uint64_t(m_channels) * frames;
}

namespace {

// Scales by 32767 and cuts towards zero: 0.5 gives 16383 and -1.0 gives -32767, so -32768 appears
// only for input below -1.0.
inline int16_t To16(float x)
{
    double v = double(x) * 32767.0;
    // Only NaN differs from itself. It becomes silence, since converting it to an integer is
    // undefined.
    if (v != v)
        return 0;
    return int16_t(std::clamp(v, -32768.0, 32767.0));
}

inline int32_t To24(float x)
{
    double v = std::trunc(double(x) * 8388607.0);
    if (v != v)
        return 0;
    if (v < -8388607.0)
        return -8388608;
    if (v >= 8388607.0)
        return 8388607;
    return int32_t(v);
}

// Halves the sum and not the single channels, so an overload in one channel can be balanced by the
// other. Two samples of 0.5 give 16383 + 16383.5, cut to 32766, and 16383 after halving. The floor
// rounds negative halves down: a sum of -3 gives -2.
inline int16_t Mix16(float l, float r)
{
    double t = std::trunc(double(r) * 32767.0 + std::trunc(double(l) * 32767.0));
    if (t != t)
        return 0;
    if (t >= 65536.0)
        return 32767;
    double v = std::floor(t / 2.0);
    return v < -32767.0 ? int16_t(-32768) : int16_t(v);
}

inline int32_t Mix24(float l, float r)
{
    double t = std::trunc(double(r) * 8388607.0 + std::trunc(double(l) * 8388607.0));
    if (t != t)
        return 0;
    if (t >= 16777216.0)
        return 8388607;
    double v = std::floor(t / 2.0);
    return v < -8388607.0 ? -8388608 : int32_t(v);
}

inline void Store16(uint8_t* p, int16_t v, bool swap)
{
    uint16_t u = uint16_t(v);
    if (swap)
        u = uint16_t(u << 8 | u >> 8);
    std::memcpy(p, &u, 2);
}

// Low byte first whatever the byte order of the machine; -2 is stored as FE FF FF.
inline void Store24(uint8_t* p, int32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}

inline void StoreFloat(uint8_t* p, float v) { std::memcpy(p, &v, 4); }

// Writes one output sample of width w from a source sample.
inline void StoreSample(uint8_t* p, int w, float x, bool swap)
{
    // Any width other than 2 or 3 is taken as float and stored unclipped, so values beyond 1.0
    // survive. Only 16-bit samples heed swap.
    if (w == 2)
        Store16(p, To16(x), swap);
    else if (w == 3)
        Store24(p, To24(x));
    else
        StoreFloat(p, x);
}

inline void StoreMix(uint8_t* p, int w, float l, float r)
{
    if (w == 2)
        Store16(p, Mix16(l, r), false);
    else if (w == 3)
        Store24(p, Mix24(l, r));
    else
        StoreFloat(p, (l + r) * 0.5f);
}

} // namespace

uint64_t AudioFile::WriteFloatPiece(
    const float* x, uint64_t frames, int64_t position, int c, int pair, int selection, void* cookie)
{
    const int f = m_channels;
    const int w = m_width;
    const bool swap = (m_chunkFlags & kSwapBytes) != 0;
    // Which source channels feed the file's channels; the source must hold them.
    int first = 0;
    enum { kSame, kMix, kPick } mode = kSame;
    // Equal channel counts copy straight through, ignoring pair and selection. A stereo source for
    // a mono file is mixed with selection 3, else its right (2) or left channel is taken.
    // Otherwise pair counts in steps of two: from six channels into a stereo file, pair 1 takes
    // channels 2 and 3 counted from 0, and with selection 2 channels 3 and 4.
    if (c == f && (c <= 2 || w == 4)) {
        mode = kSame;
    } else if (c == 2 && f == 1) {
        mode = selection == 3 ? kMix : kPick;
        first = selection == 2 ? 1 : 0;
    } else {
        mode = kPick;
        first = 2 * pair + (selection == 2 ? 1 : 0);
    }
    // Checked before GetPointer, so a refused selection does not lengthen the file. Pair 2 with
    // selection 2 of six channels would need channel 6 (5 + 2 > 6); a mono source for a stereo
    // file is refused likewise.
    if (mode == kPick && (pair < 0 || first + f > c))
        return 0;

    uint8_t* out = nullptr;
    const uint64_t n = GetPointer(&out, frames, position, false);
    if (n == 0 || !out)
        return 0;
    const uint64_t frameBytes = uint64_t(w) * uint64_t(f);
    if (mode == kSame) {
        const uint64_t samples = n * uint64_t(c);
        if (w == 4)
            std::memcpy(out, x, samples * 4);
        else
            for (uint64_t i = 0; i < samples; ++i)
                StoreSample(out + i * uint64_t(w), w, x[i], swap);
    } else if (mode == kMix) {
        for (uint64_t i = 0; i < n; ++i)
            StoreMix(out + i * frameBytes, w, x[2 * i], x[2 * i + 1]);
    } else {
        for (uint64_t i = 0; i < n; ++i)
            for (int k = 0; k < f; ++k)
                StoreSample(out + i * frameBytes + uint64_t(k * w), w,
                    x[i * uint64_t(c) + uint64_t(first + k)], false);
    }
    // The hook sees the converted samples, with the file's channel count, while they still lie in
    // the buffer; it must come before the next mapping, which may move the buffer.
    if (cookie && GetAudioFileHooks().AddWrittenData)
        GetAudioFileHooks().AddWrittenData(out, n, f, position, this, cookie, w == 2 ? 16 : w);
    return n;
}

uint64_t AudioFile::WriteFloat(const float* samples, uint64_t frames, int64_t position, int sourceChannels,
    int pair, int selection, void* cookie)
{
    // Held across all pieces, so no other thread can move the buffer between getting a pointer and
    // filling it. The mutex is recursive because GetPointer locks it again.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (sourceChannels < 1 || position < 0)
        return 0;
    uint64_t done = 0;
    while (done < frames) {
        uint64_t n = WriteFloatPiece(samples + done * uint64_t(sourceChannels), frames - done,
            position + int64_t(done), sourceChannels, pair, selection, cookie);
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

uint64_t AudioFile::WriteDouble(const double* samples, uint64_t frames, int64_t position, int sourceChannels,
    int pair, int selection, void* cookie)
{
    constexpr uint64_t kSamples = 2048;
    // More channels than the array has places would make the chunk 0 frames long, and the loop
    // below would never advance.
    if (sourceChannels < 1 || uint64_t(sourceChannels) > kSamples)
        return 0;
    // The single-precision copy lives on this call's stack: several threads write files at once.
    float converted[kSamples];
    // Whole frames only: 1024 for stereo, 341 for six channels, which leaves two places unused.
    const uint64_t chunk = kSamples / uint64_t(sourceChannels);
    uint64_t done = 0;
    while (done < frames) {
        const uint64_t n = std::min(chunk, frames - done);
        const double* from = samples + done * uint64_t(sourceChannels);
        for (uint64_t i = 0; i < n * uint64_t(sourceChannels); ++i)
            converted[i] = float(from[i]);
        uint64_t written
            = WriteFloat(converted, n, position + int64_t(done), sourceChannels, pair, selection, cookie);
        done += written;
        if (written < n)
            break;
    }
    return done;
}

// ---------------------------------------------------------------------------------------------
// The end of writing

bool AudioFile::FinishWrittenFile()
{
    // A file closed before EndWrite keeps what it was given: the buffer goes out and the header
    // names the data that reached the disk.
    if (!m_writing)
        return true;
    // The samples go out before the size that counts them. After EndWrite the field offset is 0
    // and the header is not touched again.
    bool ok = FlushBuffer();
    if (m_dataSizeFieldOffset != 0)
        UpdateDataSize();
    return ok;
}

// Finishes the data, sets the final sizes, cuts the slack and gives up the descriptor, in that
// order, since the header fields are written through the descriptor. Closing a file that is not
// open succeeds at once.
bool AudioFile::Close(bool reset)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_descriptor < 0)
        return true;
    FinishWrittenFile();
    int64_t length = -1;
    // A file this object created is cut to its data even when none came, so that the slack
    // reserved ahead of the data never reads as audio.
    if ((m_dataSize != 0 || m_writing) && IsWritable()) {
        const int64_t end = int64_t(m_dataOffset + m_dataSize + m_trailerLength);
        if (m_fileSize > end) {
            length = end;
            m_fileSize = end;
            // The RIFF size leaves out the first 8 bytes, its own id and size field. One second of
            // 16-bit stereo at 44100 recorded behind an 80-byte header ends at 176480 and gives
            // 176472.
            const uint64_t riff = uint64_t(end) - 8;
            if (m_reservedHeader == 0) {
                uint8_t field[8];
                uint32_t riff32 = uint32_t(riff);
                if (riff > 0xFFFFFFFF && m_ds64Offset) {
                    // RF64: the sizes live in ds64, the 32-bit fields say so.
                    const uint64_t blockAlign = uint64_t(m_width) * uint64_t(m_channels);
                    uint8_t ds64[24];
                    Put32(ds64, kDs64);
                    Put32(ds64 + 4, 28);
                    Put64(ds64 + 8, riff);
                    Put64(ds64 + 16, m_dataSize);
                    WriteHeaderField(m_ds64Offset, ds64, sizeof ds64);
                    // The third ds64 value is the number of frames, following the RIFF size at 8
                    // and the data size at 16.
                    Put64(field, blockAlign ? m_dataSize / blockAlign : 0);
                    WriteHeaderField(m_ds64Offset + 24, field, 8);
                    Put32(field, kRF64);
                    WriteHeaderField(0, field, 4);
                    riff32 = 0xFFFFFFFF;
                } else if (riff <= 0xFFFFFFFF) {
                    // Created as RF64 for a length it did not reach: a plain RIFF file again.
                    Put32(field, kRIFF);
                    WriteHeaderField(0, field, 4);
                    if (m_ds64Offset) {
                        Put32(field, kJunk);
                        WriteHeaderField(m_ds64Offset, field, 4);
                    }
                }
                Put32(field, riff32);
                WriteHeaderField(4, field, 4);
            }
        }
    }
    // Windows go before the file is cut, because touching a mapped page beyond the new end would
    // raise a bus error.
    UnmapAll();
    if (length >= 0 && ::ftruncate(m_descriptor, off_t(length)) != 0) {
        int error = errno;
        QS_WARNING_IN("Close")
        ("Failed to truncate file. \"%s\", Code: %08X", GetName().ToWxString(), unsigned(error));
        return false;
    }
    ::close(m_descriptor);
    m_descriptor = -1;
    m_openMode = 0;
    m_writing = false;
    FreeBuffers();
    if (reset) {
        SetReadable(true);
        m_fileSize = 0;
    }
    return true;
}

// Turns a written file into a readable one: limit the data, write the metadata chunks, flush,
// close, rename, and perhaps replace the file by its pending copy. A second call finds no
// descriptor and returns.
void AudioFile::EndWrite(const UString& newBaseName)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_descriptor < 0)
        return;
    // The object holds the metadata and cue points it has just written into the file: the
    // reopen for reading must not add them a second time. A file replaced by its pending copy
    // is another file, whose chunks are read.
    bool ownChunks = m_writing;
    if (m_dataSizeFieldOffset != 0 && IsWritable()) {
        // Applied before the chunk writer runs, because the chunks after the data are placed by
        // its size; the trailer length set there then tells Close where the file ends.
        if (m_declaredDataSize && m_declaredDataSize < m_dataSize)
            m_dataSize = m_declaredDataSize;
        if (AudioFileChunks* chunks = GetAudioFileHooks().chunks)
            chunks->WriteMetaChunks(*this);
        FlushBuffer();
        UpdateDataSize();
        m_savedHeader.clear();
        m_savedHeader.shrink_to_fit();
        // From here on GetPointer no longer extends the data, and Close leaves the data size field
        // as it is.
        m_dataSizeFieldOffset = 0;
    }
    // Whole frames are counted before the scaling: 176400 bytes of 16-bit stereo are 44100 frames,
    // at 44100 exactly 1000 ms.
    if (m_channels && m_sampleRate && m_width)
        SetLength(int32_t(std::min<uint64_t>(
            m_dataSize / uint64_t(m_width) / uint64_t(m_channels) * 1000 / uint64_t(m_sampleRate),
            INT32_MAX)));
    Close(false);
    if (!newBaseName.IsEmpty())
        Rename(newBaseName.ToWxString());
    if ((m_chunkFlags & kBextChunk) && !m_pendingCopy.IsEmpty()) {
        // Copied beside the target first, so that a failed copy leaves the target as it was.
        const wxString target = GetName().ToWxString();
        // A name beside the target keeps both on the same file system, where a rename replaces the
        // target in one step.
        const wxString temporary = wxFileName::CreateTempFileName(target + ".");
        bool copied = !temporary.empty() && wxCopyFile(m_pendingCopy.ToWxString(), temporary, true)
            && wxRenameFile(temporary, target, true);
        if (copied) {
            ::unlink(m_pendingCopy.c_str());
            ownChunks = false;
        } else {
            if (!temporary.empty())
                wxRemoveFile(temporary);
            QS_ERROR_IN("EndWrite")("Failed to write \"%s\".", target);
        }
        // Cleared after a failure as well, so the copy is not tried again.
        m_pendingCopy.Clear();
    }
    if (ownChunks)
        m_metaRead = true;
    // Comes last, so that readers are let in only when the file has its final name and content.
    SetReadable(true);
}
