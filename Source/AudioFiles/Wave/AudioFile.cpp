// AudioFile: construction, the registry, opening and the chunk walks, the mapped windows, idle
// closing, the reads and the renames. Writing is in AudioFileWrite.cpp.
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/BusErrorGuard.h"
#include "AudioFiles/LogIn.h"
#include "AudioFiles/Wave/RiffBytes.h"
#include "AudioFiles/Wave/SampleQuotient.h"
#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Elements/Element.h"
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <immintrin.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stream.h>

using namespace RiffBytes;

namespace {

// Windows mapped at this moment over all files. MapRegion compares the number with its limit, so
// each path that maps or unmaps a window has to keep it in step.
std::atomic<uint32_t> g_mappedRegions { 0 };
// Ticks once for each window that MapRegion sets out to map, in any file. It serves as a clock for
// idle closing: a file's age is the number of ticks since its own last mapping, not a time.
std::atomic<uint32_t> g_accessCounter { 0 };

// How far a request may reach beyond a mapped window, on either side, and still move that window
// instead of taking another slot.
constexpr uint32_t kReuseMargin = 2097152;

} // namespace

AudioFileHooks& GetAudioFileHooks()
{
    static AudioFileHooks hooks;
    return hooks;
}

uint64_t GetCurrentSampleRate()
{
    // Without the hook the session rate counts as 44100, and ParseFile then marks files of other
    // rates not readable unless kOpenAnyRate is given.
    auto get = GetAudioFileHooks().GetCurrentSampleRate;
    return get ? get() : 44100;
}

AudioFile::List& AudioFile::GetList()
{
    // Never destroyed: a worker thread still finishing a task at exit (an analysis cloning its
    // file) registers and unregisters files after the static destructors have run.
    static List* list = new List;
    return *list;
}

uint32_t AudioFile::GetMappedRegionCount() { return g_mappedRegions.load(std::memory_order_relaxed); }

void AudioFile::Register()
{
    List& list = GetList();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.files.push_back(this);
}

// ---------------------------------------------------------------------------------------------
// Construction

N::PropertyType* GetAudioFileType()
{
    static N::PropertyType* type = new AudioFileTypeImpl("AudioFile", GetObjectType());
    return type;
}

// Builds the type object while static objects are initialized. The function-local static behind
// the call makes the order between source files irrelevant.
static const bool s_audioFileTypeRegistered = (GetAudioFileType(), true);

UString AudioFileTypeImpl::ToString(const N::Property* value) const
{
    // The cast also gives null for a null value, so both that and a property of another class come
    // out as an empty string.
    const AudioFile* file = dynamic_cast<const AudioFile*>(value);
    return file ? UString::Format("%d", file->GetId()) : UString();
}

N::Property* AudioFileTypeImpl::CreateInstance() const { return new AudioFile(); }

const UString& GetMetaDataPropertyName()
{
    static const UString name("MetaData");
    return name;
}

const UString& GetTranscriptionPropertyName()
{
    static const UString name("Transcription");
    return name;
}

AudioFile::AudioFile()
    : Object(UString(), 0, GetAudioFileType())
{
    Register();
}

AudioFile::AudioFile(const UString& path, int lengthMs, int channels, const N::PropertyType* type)
    : Object(UString(wxFileName(path.ToWxString()).GetFullPath()), lengthMs, type ? type : GetAudioFileType())
    , m_path(path)
{
    m_channels = channels;
    Register();
    // A length of 0 stands for unknown, so the file is opened now to measure it. With a length
    // given nothing is opened here; that is left to the first read, through ReopenIfIdle.
    if (lengthMs == 0 && !path.IsEmpty() && wxFileName::FileExists(path.ToWxString()))
        Open(path, 0);
}

AudioFile::AudioFile(wxInputStream* stream, const N::PropertyType* type)
    : Object(UString(), 0, type ? type : GetAudioFileType())
    , m_input(stream)
{
    m_notReadable = true;
    m_modificationTime = wxDateTime::Now();
    Register();
    // A stream is parsed at once, because ReopenIfIdle and GetLength do not open one later.
    // kOpenAnyRate accepts a rate other than the session's.
    if (stream)
        Open(UString(), kOpenAnyRate);
}

AudioFile::~AudioFile()
{
    // Leave the registry first: idle closing walks it from other threads and must not reach a
    // file that is going.
    {
        List& list = GetList();
        std::lock_guard<std::mutex> lock(list.mutex);
        auto it = std::find(list.files.begin(), list.files.end(), this);
        if (it != list.files.end())
            list.files.erase(it);
    }
    // The descriptor and the windows go before the unlink below. The derived parts are already
    // destroyed here, so the qualified name says which Close runs.
    AudioFile::Close(true);
    if (m_temporary && !m_path.IsEmpty()) {
        ::unlink(m_path.c_str());
        m_status = kStatusMissing;
    }
    SetCuePoints(nullptr);
    SetMetaData(nullptr);
    if (m_status != 0 && GetAudioFileHooks().RemoveOfflineFile)
        GetAudioFileHooks().RemoveOfflineFile(this);
}

// The copy shares no descriptor, window or lock with this object, so another thread can read
// through it without waiting for this one. The stored length goes along: when it is not 0, the
// constructor leaves the file closed.
AudioFile* AudioFile::Clone() { return new AudioFile(GetName(), Object::GetLength(), m_channels); }

int AudioFile::Release()
{
    // Replaces the plain deletion of AudioSource::Release: this object is reference counted, so
    // the call gives up one reference.
    N::Property::Release();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Opening

bool AudioFile::Open(const UString& path, int flags)
{
    // The mutex is recursive because GetLength and the reads reach this line, partly through
    // ReopenIfIdle, with the lock already held.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return OpenFile(path, flags);
}

bool AudioFile::OpenForReading()
{
    if (m_input) {
        wxFileOffset length = m_input->GetLength();
        if (length == wxInvalidOffset || !m_input->IsSeekable())
            return false;
        m_fileSize = int64_t(length);
    } else {
        m_openMode = 1;
        m_pageSize = uint32_t(sysconf(_SC_PAGESIZE));
        m_descriptor = ::open(GetName().c_str(), O_RDONLY | O_CLOEXEC, 0644);
        // Out of descriptors, for the process (EMFILE) or the whole system (ENFILE). Files idle
        // for at least 50 mappings are closed to free some, and the open is tried once more; any
        // other error is final.
        if (m_descriptor < 0 && (errno == ENFILE || errno == EMFILE)) {
            CloseIdleExcept(50, this);
            m_descriptor = ::open(GetName().c_str(), O_RDONLY | O_CLOEXEC, 0644);
        }
        if (m_descriptor < 0) {
            m_status = errno;
            m_openMode = 0;
            QS_WARNING_IN("Open")
            ("Failed to open file: \"%s\". Code: %08X", GetName().ToWxString(), unsigned(m_status));
            return false;
        }
        // Measured at every open: the file may have been replaced since this object knew it.
        off_t end = ::lseek(m_descriptor, 0, SEEK_END);
        // A failed seek counts as an empty file, which ParseFile then rejects for its size.
        m_fileSize = end < 0 ? 0 : int64_t(end);
    }
    return true;
}

bool AudioFile::OpenFile(const UString& path, int flags)
{
    if (m_descriptor >= 0 && !m_writing)
        CloseDescriptor();
    // Stays in place when parsing fails, so m_status becomes 0 only after a parse has gone
    // through. A read error on the way can replace it, which is why the failure branch below
    // compares with it.
    m_status = kStatusOpening;
    // The name changes only for a new path: reopening touches no element value on the reading
    // thread.
    if (path != GetName())
        SetName(path);
    m_openFlags = flags;
    if (!OpenForReading())
        return false;
    // Metadata chunks are read until one parse has succeeded. A reopen after idle closing then
    // parses the format and the data position again, but leaves the metadata that the object
    // already has alone.
    bool readMeta = !m_metaRead;
    bool parsed = ParseFile(flags, readMeta);
    if (!parsed) {
        // Nothing readable here: give the descriptor back at once.
        if (m_status == kStatusOpening && m_descriptor >= 0)
            CloseDescriptor();
        return false;
    }
    if (readMeta)
        m_metaRead = true;
    m_status = 0;
    // A parsed file can still give false here: one with a foreign sample rate or three channels
    // has status 0 but is marked not readable.
    return IsReadable();
}

void AudioFile::ReadMetaChunk(uint32_t id, uint64_t offset, uint32_t size, bool readMeta)
{
    if (!readMeta || m_chunkFlags == kSkipMetaChunks)
        return;
    // What the file really holds of the body, whatever the size field claims.
    uint64_t bodyStart = offset + 8;
    uint64_t available = uint64_t(m_fileSize) > bodyStart ? uint64_t(m_fileSize) - bodyStart : 0;
    // A chunk at offset 52 of a 100-byte file that claims 1000 bytes has its body at 60, so 40
    // bytes are passed on. The result never exceeds the 32-bit size, so the cast loses nothing.
    uint32_t body = uint32_t(std::min<uint64_t>(size, available));
    if (AudioFileChunks* chunks = GetAudioFileHooks().chunks)
        chunks->ReadChunk(*this, id, offset, body);
}

// Finds the format and data chunks of a RIFF or RF64 file and sets the format, the data range and
// the length from them. A false result means that the structure could not be followed. A
// well-formed file with an unsupported coding still gives true and is marked not readable. With
// readMeta, the chunks around the two are offered to ReadMetaChunk.
bool AudioFile::ParseFile(int flags, bool readMeta)
{
    const uint64_t fileSize = uint64_t(m_fileSize);
    if (fileSize < 40)
        return false;
    uint8_t head[12];
    if (!ReadBytes(0, head, sizeof head))
        return false;
    const uint32_t magic = Le32(head);
    if (magic != kRIFF && magic != kRF64)
        return false;

    // First walk: up to the format chunk.
    uint64_t offset = 12;
    uint64_t ds64Offset = 0;
    uint64_t fmtOffset = 0;
    uint32_t fmtSize = 0;
    // Every chunk header that fits into the file is looked at, down to the smallest files.
    while (offset + 8 <= fileSize) {
        uint8_t chunk[8];
        if (!ReadBytes(int64_t(offset), chunk, 8))
            return false;
        uint32_t id = Le32(chunk);
        uint32_t size = Le32(chunk + 4);
        if (id == kFmt) {
            fmtOffset = offset;
            fmtSize = size;
            break;
        }
        if (size == 0)
            return false;
        if (id == kDs64)
            ds64Offset = offset;
        else
            ReadMetaChunk(id, offset, size, readMeta);
        // Chunk bodies are padded to an even length, and the pad byte is not part of the size
        // field: a body of 5 bytes moves the offset by 8 + 5 + 1 = 14.
        offset += 8 + uint64_t(size) + (size & 1);
        if (offset >= fileSize)
            return false;
    }
    if (fmtOffset == 0 || fmtSize < 16)
        return false;

    uint8_t fmt[40] = {};
    // The format body may be longer than the 40 bytes kept here; the rest is not needed. The
    // second walk still steps over the full fmtSize.
    const uint32_t fmtRead = std::min<uint32_t>(fmtSize, sizeof fmt);
    if (fmtOffset + 8 + fmtRead > fileSize || !ReadBytes(int64_t(fmtOffset + 8), fmt, fmtRead))
        return false;
    m_formatTag = Le16(fmt);
    const uint32_t channels = Le16(fmt + 2);
    const uint32_t rate = Le32(fmt + 4);
    const uint32_t bits = Le16(fmt + 14);
    // An extensible format names its sample coding in the first two bytes of its sub-format.
    uint32_t coding = m_formatTag;
    // The sub-format starts at byte 24, so at least 26 bytes must have been read to see its
    // coding. A shorter body is taken as integer samples.
    if (m_formatTag == 0xFFFE)
        coding = fmtRead >= 26 ? Le16(fmt + 24) : 1;
    bool readable = (m_formatTag == 1 || m_formatTag == 3 || m_formatTag == 0xFFFE)
        && (coding == 1 || (coding == 3 && bits == 32));
    if (channels == 0 || channels >= 3)
        readable = false;
    // Reads do not resample, so a file at another rate would play at the wrong speed. Callers that
    // can handle any rate pass kOpenAnyRate, and m_openFlags repeats the choice at each reopen.
    if (rate != GetCurrentSampleRate() && !(flags & kOpenAnyRate))
        readable = false;
    if (bits != 16 && bits != 24 && bits != 32)
        readable = false;
    m_sampleRate = int32_t(std::min<uint32_t>(rate, INT32_MAX));
    m_channels = int32_t(channels);
    // Another bit depth leaves m_width as it was; such a file has been marked not readable above.
    if (bits == 24)
        m_width = 3;
    else if (bits == 32)
        m_width = 4;
    else if (bits == 16)
        m_width = 2;
    m_floatSamples = bits == 32 && coding == 3;
    // Opening only ever marks a file not readable; closing with reset and the end of writing
    // clear the mark.
    if (!readable)
        SetReadable(false);

    // Second walk: up to the data chunk.
    offset = fmtOffset + 8 + uint64_t(fmtSize) + (fmtSize & 1);
    bool searching = false;
    uint64_t dataChunk = 0;
    uint32_t dataField = 0;
    for (;;) {
        // The search for a data header ends at 32 KiB or at the end of the file, whichever is
        // less, so a damaged large file is not scanned as a whole.
        if (searching && offset > std::min<uint64_t>(fileSize, 32768))
            return false;
        if (offset + 8 > fileSize)
            return false;
        uint8_t chunk[8];
        if (!ReadBytes(int64_t(offset), chunk, 8))
            return false;
        uint32_t id = Le32(chunk);
        uint32_t size = Le32(chunk + 4);
        if (id == kData) {
            dataChunk = offset;
            dataField = size;
            break;
        }
        if (searching) {
            offset += 4;
            continue;
        }
        // A zero size gives no usable way to the next chunk, so the walk turns into a search in
        // steps of 4 bytes. After such a chunk at offset 36, the offsets 40, 44, 48 and so on are
        // tried until the data id appears; other ids are no longer interpreted.
        if (size == 0) {
            searching = true;
            offset += 4;
            continue;
        }
        if (id == kDs64)
            ds64Offset = offset;
        else
            ReadMetaChunk(id, offset, size, readMeta);
        offset += 8 + uint64_t(size) + (size & 1);
        if (offset > fileSize)
            return false;
    }

    m_dataOffset = uint32_t(dataChunk + 8);
    // m_dataOffset has 32 bits, so the samples must begin below 4 GiB. The data itself may extend
    // far beyond that.
    if (dataChunk + 8 > UINT32_MAX)
        return false;
    uint64_t dataSize = dataField;
    // An all-ones size field says that the real size is in the ds64 chunk. Its body starts with
    // two 64-bit values, and the second is the data size; 8 header bytes and these 16 make the 24
    // that must lie within the file.
    if (dataField == 0xFFFFFFFF && ds64Offset) {
        uint8_t ds64[16];
        if (ds64Offset + 24 <= fileSize && ReadBytes(int64_t(ds64Offset + 8), ds64, 16))
            dataSize = Le64(ds64 + 8);
    }
    m_ds64Offset = uint32_t(ds64Offset);
    const uint64_t rest = fileSize - m_dataOffset;
    // Keeps the size as the file states it, before it is cut to what is there. An all-ones field
    // without a ds64 chunk states nothing and is kept as 0.
    m_claimedDataSize = dataSize == 0xFFFFFFFF && !ds64Offset ? 0 : dataSize;
    // A size of 0 or one that reaches past the end is replaced by the rest of the file. With the
    // data at 44 in a file of 1044 bytes, a claim of 5000 becomes 1000. The reads depend on this
    // bound to stay within the file.
    if (dataSize == 0 || dataSize > rest)
        dataSize = rest;
    m_dataSize = dataSize;

    // A length known beforehand is kept for format tags from 4 up, which includes the extensible
    // tag. Otherwise it is derived from the data: 176400 bytes of 16-bit stereo at 44100 are 44100
    // frames, or 1000 ms.
    if (!(m_formatTag >= 4 && Object::GetLength() != 0) && m_channels && m_width && m_sampleRate) {
        // Empty data gets 1 ms, because 0 means unknown to GetLength, which would open the file
        // again at later calls.
        if (m_dataSize == 0)
            SetLength(1);
        else
            SetLength(int32_t(std::min<double>(
                std::llround(double(m_dataSize) / m_width / m_channels * 1000.0 / m_sampleRate), INT32_MAX)));
    }

    if (readMeta) {
        if (m_deferredCueOffset && GetAudioFileHooks().chunks && m_chunkFlags != kSkipMetaChunks)
            GetAudioFileHooks().chunks->ReadDeferredCue(*this, m_deferredCueOffset);
        // Third walk: the chunks after the data.
        offset = dataChunk;
        uint32_t size = dataField;
        for (;;) {
            // The size field of a large data chunk is all ones, so the step past it comes from
            // m_dataSize, a 64-bit value.
            uint64_t step = size == 0xFFFFFFFF ? m_dataSize : size;
            offset += 8 + step + (step & 1);
            if (offset + 16 >= fileSize)
                break;
            uint8_t chunk[8];
            // The audio has been located by now, so trouble among the trailing chunks ends the
            // walk without failing the open.
            if (!ReadBytes(int64_t(offset), chunk, 8))
                break;
            uint32_t id = Le32(chunk);
            size = Le32(chunk + 4);
            if (size == 0 || id == 0)
                break;
            ReadMetaChunk(id, offset, size, readMeta);
        }
    }
    return true;
}

// Opens a file again that idle closing has shut. The status must be 0, so a file whose last open
// failed is not tried again at each read. True also means that there was nothing to do; the reads
// ignore the result and test the status and readability afterwards.
bool AudioFile::ReopenIfIdle()
{
    if (m_descriptor < 0 && m_status == 0 && IsReadable() && !m_input && !m_writing && !GetName().IsEmpty())
        return Open(GetName(), m_openFlags);
    return true;
}

int AudioFile::GetLength(bool current)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (current && m_dataSizeFieldOffset != 0 && IsWritable()) {
        if (m_width == 0 || m_channels == 0 || m_sampleRate == 0)
            return 0;
        // Computed from the bytes so far, since the stored length need not follow the writing. The
        // division goes down to whole frames first and cuts off fractions: 100000 bytes of 16-bit
        // stereo at 44100 are 25000 frames and give 566 ms, where ParseFile would round to 567.
        return int(m_dataSize / uint64_t(m_width) / uint64_t(m_channels) * 1000 / uint64_t(m_sampleRate));
    }
    if (Object::GetLength() != 0)
        return Object::GetLength();
    // Nothing is known yet, so opening the file measures it. If that fails, the stored length is
    // still 0 and is returned as such.
    if (m_descriptor < 0 && m_status == 0 && !m_input && !GetName().IsEmpty()) {
        Open(GetName(), m_openFlags);
        return Object::GetLength();
    }
    return 0;
}

uint64_t AudioFile::GetFrameCount() const
{
    uint64_t frame = uint64_t(m_width) * uint64_t(m_channels);
    // An incomplete frame at the end of the data is not counted. An unknown width or channel count
    // gives 0 instead of a division by zero.
    return frame ? m_dataSize / frame : 0;
}

// ---------------------------------------------------------------------------------------------
// Mapping

void AudioFile::UnmapAll()
{
    // Pointers that MapOffset gave out from these windows become invalid here. Resetting the slot
    // also clears its stamp.
    for (Region& region : m_regions) {
        if (region.address) {
            ::munmap(region.address, region.length);
            g_mappedRegions.fetch_sub(1, std::memory_order_relaxed);
        }
        region = Region();
    }
}

// Gives the address of the bytes at an offset, from the write buffer, the stream buffer or a
// mapping, depending on the file's mode. The pointer can become invalid with the next call, so it
// is to be used before that and with m_mutex held.
uint8_t* AudioFile::MapOffset(int64_t offset, uint32_t length)
{
    if (offset < 0)
        return nullptr;
    if (m_writing)
        return MapWriteBuffer(offset, length, false);
    if (offset + int64_t(length) > m_fileSize) {
        if (offset >= m_fileSize)
            return nullptr;
        // The request is shortened without telling the caller: offset 90 and length 50 in a
        // 100-byte file give 10 valid bytes. ReadBytes and the sample reads therefore limit their
        // ranges before they call.
        length = uint32_t(m_fileSize - offset);
    }
    if (m_input)
        return MapStreamBuffer(offset, length);
    return MapRegion(offset, length);
}

uint8_t* AudioFile::MapRegion(int64_t offset, uint32_t length)
{
    if (m_descriptor < 0)
        return nullptr;
    const int64_t end = offset + int64_t(length);
    Region* taken = nullptr;
    for (Region& region : m_regions) {
        if (!region.address)
            continue;
        const int64_t regionEnd = region.offset + int64_t(region.length);
        if (offset >= region.offset && end <= regionEnd)
            return region.address + (offset - region.offset);
        // The request overlaps this window or lies near it, so the window is moved to it. A reader
        // that runs forward slides one slot along this way: after a window that ends at 8 MiB, a
        // read of the next 64 KiB moves it, while a read at 20 MiB takes another slot and leaves
        // this one for a return.
        if ((offset > region.offset && end <= regionEnd + kReuseMargin)
            || (offset + int64_t(kReuseMargin) >= region.offset && end <= regionEnd)) {
            taken = &region;
            break;
        }
    }
    if (!taken) {
        ++m_useCounter;
        for (Region& region : m_regions)
            if (!region.address) {
                taken = &region;
                break;
            }
        if (!taken) {
            taken = &m_regions[0];
            // A stamp is written when a window is mapped, not when it is hit, so the slot mapped
            // longest ago is given up. Among equal stamps the first slot wins.
            for (Region& region : m_regions)
                if (region.stamp < taken->stamp)
                    taken = &region;
        }
    }

    // The mapping has to start on a page boundary; the difference is added back to the returned
    // address. With 4096-byte pages, offset 5000 maps from 4096 and returns the address plus 904.
    const int64_t regionOffset = offset - offset % m_pageSize;
    // The last window ends with the file, because touching whole pages beyond it would raise a bus
    // error.
    const int64_t regionLength = std::min<int64_t>(m_fileSize - regionOffset, kWindowSize);
    // One window must hold the whole request; the reads split theirs to fit.
    if (end > regionOffset + regionLength)
        return nullptr;

    // Atomic, since CloseIdleExcept reads the stamp before it has this file's lock. A request
    // served by a window already mapped returns earlier and does not renew it.
    m_accessStamp.store(g_accessCounter.fetch_add(1, std::memory_order_relaxed), std::memory_order_relaxed);
    taken->stamp = m_useCounter;
    // A replaced window keeps its place in the count, and an empty slot adds one. Either way the
    // slot counts as mapped from here on, so the failure branch below takes one off in both cases.
    if (taken->address)
        ::munmap(taken->address, taken->length);
    else
        g_mappedRegions.fetch_add(1, std::memory_order_relaxed);
    int protection = IsWritable() ? PROT_READ | PROT_WRITE : PROT_READ;
    void* address
        = ::mmap(nullptr, size_t(regionLength), protection, MAP_SHARED, m_descriptor, off_t(regionOffset));
    if (address == MAP_FAILED) {
        m_status = errno;
        QS_WARNING_IN("MapOffset")
        ("Failed to map file. \"%s\", Code: %08X", GetName().ToWxString(), unsigned(m_status));
        *taken = Region();
        g_mappedRegions.fetch_sub(1, std::memory_order_relaxed);
        return nullptr;
    }
    taken->address = static_cast<uint8_t*>(address);
    taken->length = uint32_t(regionLength);
    taken->offset = regionOffset;
    // Past 400 windows over all files, those of files idle for at least 100 mappings are dropped.
    // This file is excepted, because the address about to be returned points into its new window.
    if (g_mappedRegions.load(std::memory_order_relaxed) >= 401)
        CloseIdleExcept(100, this);
    return taken->address + (offset - regionOffset);
}

uint8_t* AudioFile::MapStreamBuffer(int64_t offset, uint32_t length)
{
    // The test uses the capacity, not the bytes really read. That holds because MapOffset has
    // already cut the request to the stream's length, so the zeroed rest of a short read is not
    // asked for.
    if (m_buffer && offset >= m_bufferStart
        && offset + int64_t(length) <= m_bufferStart + int64_t(m_bufferCapacity))
        return m_buffer.get() + (offset - m_bufferStart);
    if (!m_buffer || m_bufferCapacity < length) {
        // The 512 bytes more than asked for let the small reads that follow, such as the next
        // chunk header, come from the buffer without another seek.
        m_bufferCapacity = length + 512;
        m_buffer.reset(new uint8_t[m_bufferCapacity]);
    }
    std::memset(m_buffer.get(), 0, m_bufferCapacity);
    m_bufferStart = offset;
    if (m_input->SeekI(offset) == wxInvalidOffset) {
        m_buffer.reset();
        return nullptr;
    }
    m_input->Read(m_buffer.get(), m_bufferCapacity);
    if (int64_t(m_input->LastRead()) < int64_t(length)) {
        // Dropping the buffer keeps a later request from being served out of an incomplete read.
        m_buffer.reset();
        return nullptr;
    }
    return m_buffer.get();
}

namespace {
struct CopyJob {
    const uint8_t* from;
    void* into;
    uint32_t length;
};
void RunCopy(void* context)
{
    CopyJob* job = static_cast<CopyJob*>(context);
    // A lost page shows itself in this copy, so it has to run through the guard and not after it.
    std::memcpy(job->into, job->from, job->length);
}
} // namespace

// Copies the whole range or reports failure, unlike MapOffset, which shortens a request at the end
// of the file. While writing, the file size is no limit, because the newest bytes may still be in
// the write buffer. After a fault the target may hold a part of the data.
bool AudioFile::ReadBytes(int64_t offset, void* into, uint32_t length)
{
    if (offset < 0 || (!m_writing && offset + int64_t(length) > m_fileSize))
        return false;
    if (length == 0)
        return true;
    uint8_t* p = MapOffset(offset, length);
    if (!p)
        return false;
    CopyJob job { p, into, length };
    return Guarded([&] { RunCopy(&job); });
}

template <class F> bool AudioFile::Guarded(F&& f)
{
    using Function = std::remove_reference_t<F>;
    // Turns any callable into the plain function and context that RunGuarded takes. The callable
    // is passed by address and stays the caller's; it has to live just until the call returns.
    struct Thunk {
        static void Call(void* context) { (*static_cast<Function*>(context))(); }
    };
    return RunGuarded(&Thunk::Call, &f);
}

bool AudioFile::RunGuarded(void (*function)(void*), void* context)
{
    // Mapped data of the write buffer or a stream buffer cannot fault; only real mappings need
    // the guard.
    if (m_writing || m_input) {
        function(context);
        return true;
    }
    // A mapped page that lies past the file's present end, as after another program has shortened
    // it, raises a bus error on access. The guard turns that into false, and the status keeps it
    // for later reads, which test m_status first.
    if (BusErrorGuard::Run(function, context))
        return true;
    std::fputs("Got signal 0\n", stdout);
    std::fflush(stdout);
    m_status = kStatusBusError;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Idle closing

bool AudioFile::CloseIdle(uint32_t threshold) { return CloseIdleExcept(threshold, nullptr); }

bool AudioFile::CloseIdleExcept(uint32_t threshold, AudioFile* except)
{
    List& list = GetList();
    std::lock_guard<std::mutex> lock(list.mutex);
    const uint32_t counter = g_accessCounter.load(std::memory_order_relaxed);
    bool closed = false;
    for (AudioFile* file : list.files) {
        if (file == except || !file->IsReadable())
            continue;
        // With the counter at 130 and a threshold of 100, a file stamped 20 has an age of 110 and
        // goes on to be closed, while one stamped 40 has an age of 90 and stays open.
        if (counter - file->m_accessStamp.load(std::memory_order_relaxed) < threshold)
            continue;
        // A file that a read holds on another thread is in use, not idle.
        std::unique_lock<std::recursive_mutex> fileLock(file->m_mutex, std::try_to_lock);
        // MapRegion and OpenForReading come here with their own file's mutex held, so waiting for
        // another file's mutex could leave two threads waiting for each other. A busy file is
        // passed over instead.
        if (!fileLock.owns_lock())
            continue;
        // The descriptor and the writing state belong to the file's lock, so they are tested after
        // it was obtained. A file being written must keep both.
        if (file->m_descriptor < 0 || file->IsWritable() || file->m_writing)
            continue;
        // The qualified call bypasses any override in a derived class. The object stays
        // registered, and its next read opens the file again through ReopenIfIdle.
        file->AudioFile::Close(true);
        closed = true;
    }
    return closed;
}

// Returns the object to its closed state, with every window and buffer gone. The name, format,
// data range and length remain, so questions about them need no reopening.
void AudioFile::CloseDescriptor()
{
    UnmapAll();
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
    m_openMode = 0;
    m_writing = false;
    FreeBuffers();
}

void AudioFile::FreeBuffers()
{
    m_buffer.reset();
    m_bufferCapacity = 0;
    m_bufferFilled = 0;
    m_bufferStart = 0;
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// What a read delivers: stereo 16-bit samples, stereo doubles, or the stored 16-bit samples with
// their own channel count.
enum Form { kForm16, kFormDouble, kFormRaw };

inline int32_t Sample24(const uint8_t* p)
{
    // The three bytes go to the top of the word, so that the arithmetic shift back extends the
    // sign: FF FF FF becomes FFFFFF00 and then -1, and 00 00 80 becomes -8388608.
    return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
}

// Drops the low byte without rounding: the 24-bit value 511, stored as FF 01 00, gives 1.
inline int16_t Upper16Of24(const uint8_t* p) { return int16_t(uint16_t(p[1]) | uint16_t(p[2]) << 8); }

template <class T> inline T Load(const uint8_t* p)
{
    T value;
    // Samples can lie at any address, since the data offset follows the chunks before it. Copying
    // avoids a misaligned access through a typed pointer.
    std::memcpy(&value, p, sizeof value);
    return value;
}

inline int16_t FloatTo16(float s)
{
    // The added half makes the cutting cast below round a positive sample: 0.5 becomes 16383.5,
    // then 16384.
    float v = s * 32767.0f + 0.5f;
    // A NaN sample (a damaged file) reads as silence; clamping alone lets it through.
    v = v == v ? v : 0.0f;
    // Has to come before the cast, which is undefined for values outside the 16-bit range. A
    // sample of 2.0 ends as 32767.
    v = std::clamp(v, -32768.0f, 32767.0f);
    return int16_t(v);
}

// One conversion: bytes of `frames` frames of `channels` channels into stereo output.
struct Conversion {
    const uint8_t* in;
    void* out;
    uint64_t frames;
    int channels;
    int width;
    bool isFloat;
    int form;
};

template <class Out, class Get>
inline void ConvertFrames(const uint8_t* in, Out* out, uint64_t frames, int channels, int width, Get get)
{
    // The output is stereo in both branches and needs room for 2 * frames values; a mono sample
    // goes to both sides. Anything but mono is read as two channels, which ReadFrames makes sure
    // of.
    if (channels == 1) {
        for (uint64_t i = 0; i < frames; ++i) {
            Out v = get(in + i * width);
            out[2 * i] = v;
            out[2 * i + 1] = v;
        }
    } else {
        const uint64_t samples = frames * 2;
        for (uint64_t i = 0; i < samples; ++i)
            out[i] = get(in + i * width);
    }
}

// Integer samples to doubles by an exact division. The samples are first widened into a small
// block, so that the division runs as wide vector divisions wherever the processor has them.
void DivideBlock(double* out, const int32_t* in, size_t n, double divisor)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = in[i] / divisor;
}

void DivideBlockToBoth(double* out, const int32_t* in, size_t n, double divisor)
{
    for (size_t i = 0; i < n; ++i) {
        const double v = in[i] / divisor;
        out[2 * i] = v;
        out[2 * i + 1] = v;
    }
}

// The same quotients four at a time, without a division.
__attribute__((target("avx2,fma"))) void DivideBlockFma(double* out, const int32_t* in, size_t n, double divisor)
{
    const __m256d d = _mm256_set1_pd(divisor);
    const __m256d r = _mm256_set1_pd(1.0 / divisor);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d x = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
        _mm256_storeu_pd(out + i, SampleQuotient(x, d, r));
    }
    // The last one to three samples are divided one by one. They must come out exactly as the
    // vector path would give them, or a sample's value would depend on its place in a block.
    for (; i < n; ++i)
        out[i] = in[i] / divisor;
}

__attribute__((target("avx2,fma"))) void DivideBlockToBothFma(double* out, const int32_t* in, size_t n, double divisor)
{
    const __m256d d = _mm256_set1_pd(divisor);
    const __m256d r = _mm256_set1_pd(1.0 / divisor);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d x = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
        const __m256d v = SampleQuotient(x, d, r); // a b c d
        // The unpack instructions work within each 128-bit half, which leaves the pairs in the
        // order a, c and b, d. The two permutes join the halves so that the frames are stored in
        // sequence.
        const __m256d low = _mm256_unpacklo_pd(v, v); // a a c c
        const __m256d high = _mm256_unpackhi_pd(v, v); // b b d d
        _mm256_storeu_pd(out + 2 * i, _mm256_permute2f128_pd(low, high, 0x20)); // a a b b
        _mm256_storeu_pd(out + 2 * i + 4, _mm256_permute2f128_pd(low, high, 0x31)); // c c d d
    }
    for (; i < n; ++i) {
        const double v = in[i] / divisor;
        out[2 * i] = v;
        out[2 * i + 1] = v;
    }
}

// Eight packed 24-bit samples a step, each 16-byte load taking four and reading four bytes
// beyond them: the loop stops while the samples left hold those bytes. Returns the samples done.
__attribute__((target("avx2,fma"))) size_t Unpack24(const uint8_t* from, int32_t* block, size_t n)
{
    const __m256i spread = _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2,
        -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    size_t i = 0;
    // A step uses 24 bytes but its second load reads up to byte 28, so two more samples (6 bytes)
    // must follow: 8 + 2 = 10. For a block of 1024 the last step starts at 1008, 1016 is returned,
    // and the caller converts the other 8.
    for (; i + 10 <= n; i += 8, from += 24) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 12));
        const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
        // The shuffle puts each sample into the upper three bytes of its word with a zero below;
        // the arithmetic shift then extends the sign, as in Sample24.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + i), _mm256_srai_epi32(_mm256_shuffle_epi8(bytes, spread), 8));
    }
    return i;
}

// The functions compiled for AVX2 and FMA would stop the program with an illegal instruction on a
// processor without them, so this is tested before they are called.
const bool g_haveFma = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");

// 16-bit samples straight to the same quotients, four at a time, without the widening block;
// toBoth writes each (mono) sample to both channels. Returns the samples done.
__attribute__((target("avx2,fma"))) size_t Samples16ToDoublesFma(
    const uint8_t* in, double* out, size_t n, double divisor, bool toBoth)
{
    const __m256d d = _mm256_set1_pd(divisor);
    const __m256d r = _mm256_set1_pd(1.0 / divisor);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        // Loads 8 bytes, exactly the four samples of this step, so nothing beyond the input is
        // read.
        const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 2 * i));
        const __m256d v = SampleQuotient(_mm256_cvtepi32_pd(_mm_cvtepi16_epi32(words)), d, r);
        if (toBoth) {
            const __m256d low = _mm256_unpacklo_pd(v, v);
            const __m256d high = _mm256_unpackhi_pd(v, v);
            _mm256_storeu_pd(out + 2 * i, _mm256_permute2f128_pd(low, high, 0x20));
            _mm256_storeu_pd(out + 2 * i + 4, _mm256_permute2f128_pd(low, high, 0x31));
        } else {
            _mm256_storeu_pd(out + i, v);
        }
    }
    return i;
}

// Converts integer samples to stereo doubles. 16-bit samples take the direct path when the
// processor allows it; all others are widened into a block of 32-bit integers and divided from
// there. The getter reads a single sample and covers what the wider loops leave over.
template <class Get>
void IntegersToDoubles(
    const uint8_t* in, double* out, uint64_t frames, int channels, int width, double divisor, Get get)
{
    constexpr size_t kBlock = 1024;
    int32_t block[kBlock];
    const bool fma = g_haveFma;
    const uint64_t samples = frames * uint64_t(channels);
    if (width == 2 && fma) {
        const size_t done = Samples16ToDoublesFma(in, out, size_t(samples), divisor, channels == 1);
        for (size_t i = done; i < samples; ++i) {
            const double v = get(in + 2 * i) / divisor;
            if (channels == 1) {
                out[2 * i] = v;
                out[2 * i + 1] = v;
            } else {
                out[i] = v;
            }
        }
        return;
    }
    for (uint64_t start = 0; start < samples; start += kBlock) {
        const size_t n = size_t(std::min<uint64_t>(kBlock, samples - start));
        const uint8_t* from = in + start * uint64_t(width);
        // The processor's own prefetching stops at page boundaries; the next block is asked
        // for while this one is converted.
        const uint64_t next = std::min<uint64_t>(samples, start + 2 * kBlock) * uint64_t(width);
        // In the last block the start lies at or beyond the limit, so nothing is asked for past
        // the input.
        for (uint64_t line = (start + kBlock) * uint64_t(width); line < next; line += 64)
            __builtin_prefetch(in + line);
        size_t i = 0;
        if (width == 3) {
            if (fma) {
                i = Unpack24(from, block, n);
                from += 3 * i;
            }
            // Four packed samples from three aligned-or-not words, reading no byte beyond them.
            for (; i + 4 <= n; i += 4, from += 12) {
                const uint32_t w0 = Load<uint32_t>(from), w1 = Load<uint32_t>(from + 4),
                               w2 = Load<uint32_t>(from + 8);
                // Of the bytes 0 to 11, sample 0 is bytes 0 to 2 of w0. Sample 1 joins byte 3 from
                // w0 with 4 and 5 from w1, and sample 2 joins 6 and 7 from w1 with 8 from w2.
                // Sample 3 already fills the top of w2. The left shift drops the foreign byte and
                // the right shift extends the sign.
                block[i] = int32_t(w0 << 8) >> 8;
                block[i + 1] = int32_t((w0 >> 24 | w1 << 8) << 8) >> 8;
                block[i + 2] = int32_t((w1 >> 16 | w2 << 16) << 8) >> 8;
                block[i + 3] = int32_t(w2) >> 8;
            }
        }
        // The source pointer has already moved past the i samples done, so k counts from 0 again.
        // For widths 2 and 4 nothing was done before, and this loop fills the whole block.
        for (size_t k = 0; i < n; ++i, ++k)
            block[i] = get(from + k * size_t(width));
        // start counts source samples. Mono writes two doubles for each, so its output begins at
        // twice that index.
        if (channels == 1)
            (fma ? DivideBlockToBothFma : DivideBlockToBoth)(out + 2 * start, block, n, divisor);
        else
            (fma ? DivideBlockFma : DivideBlock)(out + start, block, n, divisor);
    }
}

// Asks for the bytes that follow a read of a streaming reader, as many again (up to 16 KiB), so
// that its next read finds them in the cache: the processor's own prefetching stops at page
// boundaries, and a block of a mixer's read is often a page. A prefetch never faults.
void PrefetchAfter(const uint8_t* end, uint64_t bytes)
{
    bytes = std::min<uint64_t>(bytes, 16384);
    for (uint64_t line = 0; line < bytes; line += 64)
        __builtin_prefetch(end + line, 0, 2);
}

__attribute__((noinline)) void RunConversion(void* context)
{
    const Conversion& c = *static_cast<const Conversion*>(context);
    if (c.form == kFormRaw) {
        // Two bytes a sample is enough here, because ReadFrames refuses the raw form for any other
        // width.
        std::memcpy(c.out, c.in, c.frames * uint64_t(c.channels) * 2);
        return;
    }
    if (c.form == kForm16) {
        int16_t* out = static_cast<int16_t*>(c.out);
        switch (c.width) {
        // Stored 16-bit stereo already has the output's layout and is copied as it is; mono has to
        // be doubled.
        case 2:
            if (c.channels == 2)
                std::memcpy(out, c.in, c.frames * 4);
            else
                ConvertFrames(c.in, out, c.frames, 1, 2, [](const uint8_t* p) { return Load<int16_t>(p); });
            break;
        case 3:
            ConvertFrames(c.in, out, c.frames, c.channels, 3, Upper16Of24);
            break;
        case 4:
            if (c.isFloat)
                ConvertFrames(c.in, out, c.frames, c.channels, 4,
                    [](const uint8_t* p) { return FloatTo16(Load<float>(p)); });
            else
                ConvertFrames(c.in, out, c.frames, c.channels, 4,
                    [](const uint8_t* p) { return int16_t(Load<int32_t>(p) >> 16); });
            break;
        }
        return;
    }
    double* out = static_cast<double*>(c.out);
    switch (c.width) {
    case 2:
        // Dividing by the largest positive value makes full scale exactly 1.0. The most negative
        // sample therefore lies slightly below -1: -32768 / 32767 is about -1.00003.
        IntegersToDoubles(c.in, out, c.frames, c.channels, 2, 32767.0,
            [](const uint8_t* p) { return int32_t(Load<int16_t>(p)); });
        break;
    case 3:
        IntegersToDoubles(
            c.in, out, c.frames, c.channels, 3, 8388607.0, [](const uint8_t* p) { return Sample24(p); });
        break;
    case 4:
        // Float samples pass through unscaled and unclamped, so values outside -1..1 reach the
        // caller.
        if (c.isFloat)
            ConvertFrames(
                c.in, out, c.frames, c.channels, 4, [](const uint8_t* p) { return double(Load<float>(p)); });
        else
            IntegersToDoubles(c.in, out, c.frames, c.channels, 4, 2147483647.0,
                [](const uint8_t* p) { return Load<int32_t>(p); });
        break;
    }
}

} // namespace

// Serves all three read forms: it limits the request to the data, then maps and converts it piece
// by piece. The lock is held throughout, so idle closing on another thread cannot take the window
// away between mapping and conversion.
uint64_t AudioFile::ReadFrames(void* buffer, uint64_t frames, int64_t position, int form)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ReopenIfIdle();
    if (position < 0 || m_status != 0 || !IsReadable())
        return 0;
    if (form == kFormRaw && m_width != 2)
        return 0;
    // The frame size is a divisor below and must not be 0, and the conversions handle no more than
    // two channels.
    if (m_width < 2 || m_width > 4 || m_channels < 1 || m_channels > 2)
        return 0;
    const uint64_t frameSize = uint64_t(m_width) * uint64_t(m_channels);
    const uint64_t start = uint64_t(position) * frameSize;
    if (start >= m_dataSize)
        return 0;
    // Cuts the request to the whole frames that are left. With 1002 bytes of 16-bit stereo and
    // position 240, the start is byte 960 and 42 / 4 gives 10 frames.
    frames = std::min(frames, (m_dataSize - start) / frameSize);
    // Each piece fits into one window whatever its page offset.
    const uint64_t pieceFrames = (kWindowSize - m_pageSize) / frameSize;
    // Size of a frame in the caller's buffer: 16 bytes as doubles and 4 as 16-bit samples, also
    // for a mono file, since those forms are stereo. The raw form keeps the stored frame.
    const size_t outFrameBytes = form == kFormDouble ? 2 * sizeof(double) : form == kFormRaw ? frameSize : 4;
    uint64_t done = 0;
    while (done < frames) {
        const uint64_t n = std::min(pieceFrames, frames - done);
        const uint8_t* in
            = MapOffset(int64_t(m_dataOffset + start + done * frameSize), uint32_t(n * frameSize));
        if (!in)
            break;
        Conversion c { in, static_cast<uint8_t*>(buffer) + done * outFrameBytes, n, m_channels, m_width,
            m_floatSamples, form };
        // A fault discards the count of the pieces already converted, whereas a failed mapping
        // above returns them.
        if (!Guarded([&] { RunConversion(&c); }))
            return 0;
        done += n;
        if (done == frames)
            PrefetchAfter(in + n * frameSize, n * frameSize);
    }
    return done;
}

uint64_t AudioFile::Read(int16_t* buffer, uint64_t frames, int64_t position)
{
    return ReadFrames(buffer, frames, position, kForm16);
}

uint64_t AudioFile::ReadDouble(double* buffer, uint64_t frames, int64_t position)
{
    return ReadFrames(buffer, frames, position, kFormDouble);
}

uint64_t AudioFile::ReadRaw(uint8_t* buffer, uint64_t frames, int64_t position)
{
    return ReadFrames(buffer, frames, position, kFormRaw);
}

namespace {
struct VisitJob {
    const uint8_t* in;
    uint64_t bytes;
    uint64_t frames;
    // Counted from the start of the request, not of the file.
    uint64_t first;
    int channels;
    AudioFile::Samples16Visitor visit;
    void* context;
};

void RunVisit(void* context)
{
    const VisitJob& job = *static_cast<const VisitJob*>(context);
    // One byte of every page, and the last: a page the file no longer has faults here.
    uint8_t touched = 0;
    // Touching the pages first brings a fault out before the visitor has seen any of the piece, so
    // it is not stopped halfway by a page already missing. The last byte is read separately
    // because the piece may start inside a page. volatile keeps the reads from being removed.
    for (uint64_t at = 0; at < job.bytes; at += 4096)
        touched |= static_cast<const volatile uint8_t*>(job.in)[at];
    touched |= static_cast<const volatile uint8_t*>(job.in)[job.bytes - 1];
    (void)touched;
    job.visit(job.context, job.in, job.frames, job.channels, job.first);
}

} // namespace

bool AudioFile::VisitSamples16(uint64_t frames, int64_t position, Samples16Visitor visit, void* context, uint64_t* done)
{
    // The visitor runs with this lock held and gets the stored bytes in place, so its pointer is
    // good for the duration of that call only.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    *done = 0;
    ReopenIfIdle();
    if (position < 0 || m_status != 0 || !IsReadable() || m_width != 2 || m_floatSamples || m_channels < 1
        || m_channels > 2)
        return false;
    const uint64_t frameSize = 2 * uint64_t(m_channels);
    const uint64_t start = uint64_t(position) * frameSize;
    // Unlike ReadFrames, this refuses a request that is not covered in full: with 100 frames left,
    // asking for 101 gives false and no visit.
    if (start >= m_dataSize || (m_dataSize - start) / frameSize < frames)
        return false;
    const uint64_t pieceFrames = (kWindowSize - m_pageSize) / frameSize;
    while (*done < frames) {
        const uint64_t n = std::min(pieceFrames, frames - *done);
        const uint8_t* in
            = MapOffset(int64_t(m_dataOffset + start + *done * frameSize), uint32_t(n * frameSize));
        if (!in)
            break;
        VisitJob job { in, n * frameSize, n, *done, m_channels, visit, context };
        if (!Guarded([&] { RunVisit(&job); }))
            break;
        *done += n;
        if (*done == frames)
            PrefetchAfter(in + n * frameSize, n * frameSize);
    }
    // True says that the format and range were accepted. After a failed mapping or a fault the
    // count in done is less than the frames asked for, so the caller has to compare them.
    return true;
}

// ---------------------------------------------------------------------------------------------
// Names and replacement

bool AudioFile::Rename(const wxString& newBaseName)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Gives up the descriptor and windows before the name changes; the next read opens the file
    // under its new name.
    Close(true);
    UString valid = MakeValidFileName(UString(newBaseName));
    if (valid.IsEmpty())
        return false;
    wxFileName name(m_path.ToWxString());
    if (UString(name.GetName()) == valid)
        return true;
    // Replaces the base name alone; the folder and the extension stay.
    name.SetName(valid.ToWxString());
    UString newPath(name.GetFullPath());
    // Never replace a file that is already there under the new name.
    if (::renameat2(AT_FDCWD, m_path.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) != 0) {
        // EINVAL comes from a file system without the no-replace flag and ENOSYS from a kernel
        // without the call. For these two, a test for an existing file and a plain rename take
        // over; other errors, such as a name already taken, end the attempt.
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        if (::access(newPath.c_str(), F_OK) == 0 || ::rename(m_path.c_str(), newPath.c_str()) != 0)
            return false;
    }
    // The path and the name follow once the rename has succeeded, so after a failure the object
    // still points at the existing file.
    m_path = newPath;
    UString trimmed = newPath;
    trimmed.Trim(true);
    SetName(trimmed);
    return true;
}

// Settles a temporary file at m_path that stands for the file called GetName. Without commit, the
// temporary mark is removed if both are the same file, so that the destructor does not delete it.
// With commit, an existing file under the name wins: the temporary one is deleted and m_path moves
// to the name. If there is none, the temporary file is kept.
void AudioFile::CommitReplacement(bool commit)
{
    const wxFileName name(GetName().ToWxString());
    const bool same = name.SameAs(wxFileName(m_path.ToWxString()));
    if (!commit) {
        if (same)
            m_temporary = false;
        return;
    }
    if (!m_temporary || same)
        return;
    m_temporary = false;
    if (wxFileName::FileExists(GetName().ToWxString())) {
        ::unlink(m_path.c_str());
        m_path = GetName();
    }
}

void AudioFile::SetMetaData(N::Element* metaData)
{
    // The new reference is taken before the old one is given up, so setting the same object again
    // cannot destroy it in between.
    if (metaData)
        metaData->AddRef();
    if (m_metaData)
        m_metaData->Release();
    m_metaData = metaData;
}

void AudioFile::SetCuePoints(N::Property* cuePoints)
{
    // Same order as in SetMetaData; a null argument just drops the reference held.
    if (cuePoints)
        cuePoints->AddRef();
    if (m_cuePoints)
        m_cuePoints->Release();
    m_cuePoints = cuePoints;
}

wxDateTime AudioFile::GetModificationTime()
{
    // Read from the disk at the first question and then kept, so later changes to the file do not
    // show. Without a path and a stored time the result is an invalid date.
    if (!m_modificationTime.IsValid() && !m_path.IsEmpty())
        wxFileName(m_path.ToWxString()).GetTimes(nullptr, &m_modificationTime, nullptr);
    return m_modificationTime;
}
