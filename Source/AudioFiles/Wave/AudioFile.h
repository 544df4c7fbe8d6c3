// AudioFile: the session's own audio file, a WAV, broadcast-wave or RF64 file on disk that the
// audio pool, the recorder, the export path and the peak cache share. Reading maps at most three
// windows of 8 MiB of the file and converts straight out of them, always delivering stereo;
// writing goes through one 8 MiB write-behind buffer, grows the file in 8 MiB steps and switches
// to RF64 beyond 4 GiB. Files open lazily and idle ones are closed when too many windows are
// mapped; every live file is in AudioFile::GetList().
#pragma once

#include "AudioFiles/Streams/AudioSource.h"
#include "Foundation/Text/ProductInfo.h"
#include "Foundation/Text/UString.h"
#include "ObjectModel/Elements/Object.h"
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>
#include <wx/datetime.h>

class AudioFile;
class wxInputStream;
namespace N {
class Element;
class PropertyType;
}

// Reads and writes the metadata chunks of WAV files (cue points, labels, INFO, cart, scot and
// the others). The audio file interprets "fmt ", "ds64", "data" and "bext" itself and hands
// every other chunk to the reader installed in the hooks.
class AudioFileChunks {
public:
    virtual ~AudioFileChunks() = default;
    // A chunk met while opening. Size is what the file really holds of the body at offset + 8
    // (never beyond the end of the file); map the body with AudioFile::MapOffset.
    virtual void ReadChunk(AudioFile& file, uint32_t id, uint64_t offset, uint32_t size) = 0;
    // A cue chunk that was met before the sample rate was known (see SetDeferredCueOffset).
    virtual void ReadDeferredCue(AudioFile& file, uint64_t offset) = 0;
    // At the end of writing: the chunks after the data and the bodies of the reserved ones.
    virtual void WriteMetaChunks(AudioFile& file) = 0;
};

// What the audio files need of higher subsystems; filled once at start-up, by tests with fakes.
struct AudioFileHooks {
    // The process-wide current sample rate; 44100 while not set.
    uint64_t (*GetCurrentSampleRate)() = nullptr;
    // The product's name, the originator of broadcast-wave files.
    UString (*GetCreatorName)() = ::GetCreatorName;
    // Takes a file off the offline-file list when it goes with a status other than 0.
    void (*RemoveOfflineFile)(AudioFile* file) = nullptr;
    // Peaks of data just written: frames of `channels` samples at position, format 16 (16-bit),
    // 3 (24-bit) or 4 (float); called on the writing thread.
    void (*AddWrittenData)(const void* data, uint64_t frames, int channels, int64_t position, AudioFile* file,
        void* cookie, int format)
        = nullptr;
    // The metadata chunk reader and writer; without one those chunks are passed over.
    AudioFileChunks* chunks = nullptr;
};
AudioFileHooks& GetAudioFileHooks();
uint64_t GetCurrentSampleRate();

// The type object "AudioFile" (base "Object"): an audio file's text form is its id, and an
// instance made by type is an empty file.
class AudioFileTypeImpl : public ObjectTypeImpl {
public:
    AudioFileTypeImpl(const UString& name, const N::PropertyType* base)
        : ObjectTypeImpl(name, base)
    {
    }
    UString ToString(const N::Property* value) const override;
    N::Property* CreateInstance() const override;
};
N::PropertyType* GetAudioFileType();
// The property names under which the file keeps its metadata and the pool its transcript.
const UString& GetMetaDataPropertyName(); // "MetaData"
const UString& GetTranscriptionPropertyName(); // "Transcription"

// An Object (id, name = the path it opens, length in ms) and an AudioSource. It is counted like
// every Object: AudioSource::Release drops one reference too, so a source released by one
// owner never pulls the file from under another.
class AudioFile : public Object, public AudioSource {
public:
    // Open flag: accept a sample rate other than the current one.
    static constexpr int kOpenAnyRate = 0x10000;

    // Chunk flags.
    static constexpr uint16_t kSkipMetaChunks = 0x00FF; // exactly this value
    static constexpr uint16_t kSkipPostTimers = 0x0080;
    static constexpr uint16_t kReadTitle = 0x0100;
    static constexpr uint16_t kReadArtist = 0x0200;
    static constexpr uint16_t kCartChunk = 0x0400; // reading: ICRD or ICMT read
    static constexpr uint16_t kScotChunk = 0x0800;
    static constexpr uint16_t kBextChunk = 0x1000;
    static constexpr uint16_t kSwapBytes = 0x2000;

    // Status values other than 0 (fine) and system error numbers.
    static constexpr int kStatusOpening = -2; // also: not a readable RIFF file
    static constexpr int kStatusMissing = 2;
    static constexpr int kStatusBusError = 3;

    static constexpr uint32_t kWindowSize = 8388608;
    static constexpr uint32_t kRegions = 3;
    static constexpr uint32_t kBextBodySize = 858;
    static constexpr uint32_t kCartBodySize = 2048;
    static constexpr uint32_t kScotBodySize = 432;

    // Reading: opens at once when the length is 0 and the file exists, else at the first read.
    AudioFile(const UString& path, int lengthMs, int channels, const N::PropertyType* type = nullptr);
    // A WAV held in a seekable stream (a dropped or pasted file); the file owns the stream. Its
    // samples are reached through GetPointer.
    explicit AudioFile(wxInputStream* stream, const N::PropertyType* type = nullptr);
    // Writing: creates the file with its header. Frames 0 = length unknown (a recording);
    // sample rate 0 = the current rate; width 2, 3 or 4 bytes; a reserved header length leaves
    // the header to the caller.
    AudioFile(const UString& path, uint64_t frames, bool temporary, uint32_t channels, uint64_t sampleRate,
        uint32_t width, uint16_t chunkFlags = 0, uint32_t reservedHeader = 0,
        const N::PropertyType* type = nullptr);
    // An empty file: no name, nothing open.
    AudioFile();
    ~AudioFile() override;

    // An independent reader of the same file.
    virtual AudioFile* Clone();
    virtual bool Open(const UString& path, int flags);
    virtual bool Create(uint64_t frames);
    virtual bool Close(bool reset);
    virtual void EndWrite(const UString& newBaseName);
    bool IsOK() override { return m_status == 0; }
    // Milliseconds; with current, what a file being written holds so far.
    virtual int GetLength(bool current = false);
    // Stereo frames; mono files give each sample to both channels.
    uint64_t Read(int16_t* buffer, uint64_t frames, int64_t position) override;
    uint64_t ReadDouble(double* buffer, uint64_t frames, int64_t position) override;
    // Frames available at *out in the file's own sample format (at most what one window or the
    // write buffer holds). For writing it grows the data as needed.
    virtual uint64_t GetPointer(uint8_t** out, uint64_t frames, int64_t position, bool forReading);

    // Length bytes of the file at the offset, or null. For reading, the request is cut to the
    // end of the file and must fit into one window. The pointer stays valid while the caller
    // holds GetMutex(), or until the next mapping of the file on this thread.
    uint8_t* MapOffset(int64_t offset, uint32_t length);
    void UnmapAll();
    // Copies length bytes of the file at the offset; false when they are not all there or the
    // mapped data failed (a bus error sets status 3).
    bool ReadBytes(int64_t offset, void* into, uint32_t length);
    // Closes read-only files whose latest mapping is at least threshold mappings old; true when
    // it closed one. Files in use on another thread are skipped.
    static bool CloseIdle(uint32_t threshold);
    // The file's own 16-bit stereo samples, unconverted; only for width 2.
    uint64_t ReadRaw(uint8_t* buffer, uint64_t frames, int64_t position);
    // A reader of the file's own 16-bit samples as they lie (little-endian, `channels` a frame):
    // each mapped piece of a request, with the frames of the request before it.
    using Samples16Visitor = void (*)(void* context, const uint8_t* samples, uint64_t frames, int channels, uint64_t first);
    // Runs visit over the frames frames at position, piece by piece, each piece's pages touched
    // first, so that a bus error comes before the visitor sees it. Only for a file of 16-bit
    // integer samples that holds all the frames; false otherwise, without a call. *done: the
    // frames visited (fewer after a failed mapping, or a bus error, which sets status 3).
    virtual bool VisitSamples16(uint64_t frames, int64_t position, Samples16Visitor visit, void* context, uint64_t* done);
    bool IsWritable() const { return (m_openMode & 2) != 0; }
    bool Rename(const wxString& newBaseName);
    void CommitReplacement(bool commit);
    // Takes a reference to the new element (may be null) and drops the old one.
    void SetMetaData(N::Element* metaData);
    N::Element* GetMetaData() const { return m_metaData; }
    // The file's cue points (a counted list that the session's marker code makes), or null;
    // takes a reference to the new list and drops the old one.
    void SetCuePoints(N::Property* cuePoints);
    N::Property* GetCuePoints() const { return m_cuePoints; }
    wxDateTime GetModificationTime();

    // Writing.
    uint64_t Write(const void* bytes, uint64_t frames, int64_t position);
    // Converts into the file's width. c source channels; pair k and selection m pick the
    // channels: m = 3 mixes a stereo source into a mono file, m = 2 takes the right channel (or
    // the pair starting one channel later). Returns the frames really written.
    uint64_t WriteFloat(const float* samples, uint64_t frames, int64_t position, int sourceChannels,
        int pair = 0, int selection = 0, void* cookie = nullptr);
    uint64_t WriteDouble(const double* samples, uint64_t frames, int64_t position, int sourceChannels,
        int pair = 0, int selection = 0, void* cookie = nullptr);
    void SetDataLength(uint64_t frames);
    bool GrowFile(uint64_t dataEnd);
    bool FlushBuffer();
    void UpdateDataSize();
    // Writes bytes straight to a file being written (reserved chunk bodies, chunks after the
    // data); a write-behind buffer that holds the same bytes gets them too. Flush the buffer
    // first when it may hold bytes beyond the range.
    bool WriteBytes(int64_t offset, const void* bytes, uint32_t length)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_descriptor >= 0 && IsWritable() && WriteHeaderField(offset, bytes, length);
    }

    // Drops one reference (the file goes with the last one); returns 0.
    int Release() override;

    // State.
    const UString& GetPath() const { return m_path; }
    int GetStatus() const { return m_status; }
    void SetStatus(int status) { m_status = status; }
    bool IsReadable() const { return !m_notReadable.load(std::memory_order_acquire); }
    void SetReadable(bool readable) { m_notReadable.store(!readable, std::memory_order_release); }
    bool IsTemporary() const { return m_temporary; }
    // The program made the file (it did not exist before this object created it).
    bool IsCreated() const { return m_created; }
    void SetTemporary(bool temporary) { m_temporary = temporary; }
    bool IsOpen() const { return m_descriptor >= 0; }
    uint16_t GetChunkFlags() const { return m_chunkFlags; }
    void SetChunkFlags(uint16_t flags) { m_chunkFlags = flags; }
    uint32_t GetFormatTag() const { return m_formatTag; }
    uint64_t GetDataSize() const { return m_dataSize; }
    // The data size the file's header claims when it was opened (0: none, or a placeholder such
    // as 0xFFFFFFFF of a file still being written); above GetDataSize when the file was cut.
    uint64_t GetClaimedDataSize() const { return m_claimedDataSize; }
    uint32_t GetDataOffset() const { return m_dataOffset; }
    int64_t GetFileSize() const { return m_fileSize; }
    uint64_t GetFrameCount() const;
    // Bytes of chunks written after the data; set by the chunk writer.
    uint32_t GetTrailerLength() const { return m_trailerLength; }
    void SetTrailerLength(uint32_t length) { m_trailerLength = length; }
    uint64_t GetDeferredCueOffset() const { return m_deferredCueOffset; }
    void SetDeferredCueOffset(uint64_t offset) { m_deferredCueOffset = offset; }
    // The file offset of the reserved bext, cart and scot bodies of a file being written (0 =
    // none); the header copy that Create built, until EndWrite.
    uint32_t GetReservedChunkOffset(uint32_t id) const;
    const std::vector<uint8_t>& GetSavedHeader() const { return m_savedHeader; }
    // Set by the pool for a file whose outside source still has to be copied over it.
    void SetPendingCopy(const UString& sourcePath) { m_pendingCopy = sourcePath; }
    const UString& GetPendingCopy() const { return m_pendingCopy; }
    // The length field (ms, 0 = unknown) is Object's; a fact chunk may set it for coded formats.
    int GetLengthField() const { return Object::GetLength(); }
    float GetLoudness() const { return m_loudness; }
    void SetLoudness(float value) { m_loudness = value; }
    float GetDynamics() const { return m_dynamics; }
    void SetDynamics(float value) { m_dynamics = value; }
    // The file's mutex: held by every read from its mapping to the end of its conversion;
    // idle closing skips a file while it is held.
    std::recursive_mutex& GetMutex() { return m_mutex; }

    // Every live file under one process-wide mutex.
    struct List {
        std::mutex mutex;
        std::vector<AudioFile*> files;
    };
    static List& GetList();
    static uint32_t GetMappedRegionCount();

protected:
    // Measures the input stream, or opens the file read-only (closing idle files once when the
    // process is out of descriptors) and measures it. False when that fails; a failed open is
    // logged and leaves errno in the status.
    bool OpenForReading();
    // Runs function(context) with bus errors on mapped data turned into a failure (status 3).
    bool RunGuarded(void (*function)(void*), void* context);

private:
    // The AIFF file replaces the header parsing, the reads and the end of writing, on the same
    // descriptor, mapping and write-behind buffer.
    friend class AudioFileAIFF;

    struct Region {
        uint8_t* address = nullptr;
        uint32_t length = 0;
        int64_t offset = 0;
        uint32_t stamp = 0;
    };

    void Register();
    bool OpenFile(const UString& path, int flags);
    bool ParseFile(int flags, bool readMeta);
    void ReadMetaChunk(uint32_t id, uint64_t offset, uint32_t size, bool readMeta);
    bool ReopenIfIdle();
    uint8_t* MapRegion(int64_t offset, uint32_t length);
    uint8_t* MapStreamBuffer(int64_t offset, uint32_t length);
    uint8_t* MapWriteBuffer(int64_t offset, uint32_t length, bool forReading);
    bool LoadIntoBuffer(int64_t from, int64_t to);
    void FreeBuffers();
    bool PreadFull(uint8_t* into, uint64_t length, int64_t offset);
    bool PwriteFull(const uint8_t* bytes, uint64_t length, int64_t offset);
    // Runs f with bus errors on mapped data turned into a failure (status 3).
    template <class F> bool Guarded(F&& f);
    uint64_t ReadFrames(void* buffer, uint64_t frames, int64_t position, int form);
    uint64_t WriteFloatPiece(const float* samples, uint64_t frames, int64_t position, int c, int pair,
        int selection, void* cookie);
    bool WriteHeaderField(int64_t offset, const void* bytes, uint32_t length);
    // Sets the file length; from reserveFrom on (unless -1) the blocks are allocated too.
    bool ExtendFile(int64_t size, int64_t reserveFrom, const char* function);
    void CloseDescriptor();
    bool FinishWrittenFile();
    static bool CloseIdleExcept(uint32_t threshold, AudioFile* except);

    UString m_path;
    std::atomic<bool> m_notReadable { false };
    bool m_temporary = false;
    bool m_headerDirty = false;
    bool m_metaRead = false;
    uint16_t m_chunkFlags = 0;
    float m_loudness = 0;
    float m_dynamics = 0;
    int32_t m_status = 0;
    int32_t m_openFlags = 0;
    uint32_t m_formatTag = 0;
    bool m_floatSamples = false;
    uint32_t m_reservedHeader = 0;
    int32_t m_descriptor = -1;
    int32_t m_openMode = 0;
    int64_t m_fileSize = 0;
    uint64_t m_dataSize = 0;
    uint64_t m_declaredDataSize = 0;
    uint64_t m_claimedDataSize = 0;
    uint32_t m_dataOffset = 0;
    uint32_t m_dataSizeFieldOffset = 0;
    uint32_t m_ds64Offset = 0;
    uint32_t m_trailerLength = 0;
    uint32_t m_pageSize = 4096;
    uint32_t m_bextOffset = 0;
    uint32_t m_cartOffset = 0;
    uint32_t m_scotOffset = 0;
    UString m_pendingCopy;

    uint32_t m_useCounter = 0;
    std::atomic<uint32_t> m_accessStamp { 0 };
    Region m_regions[kRegions];
    std::recursive_mutex m_mutex;

    N::Element* m_metaData = nullptr;
    N::Property* m_cuePoints = nullptr;
    uint64_t m_deferredCueOffset = 0;
    wxDateTime m_modificationTime;

    // Stream constructor: the stream and its read buffer.
    std::unique_ptr<wxInputStream> m_input;
    // Reading from a stream, or the write-behind buffer while writing.
    std::unique_ptr<uint8_t[]> m_buffer;
    uint32_t m_bufferCapacity = 0;
    uint64_t m_bufferFilled = 0;
    int64_t m_bufferStart = 0;
    bool m_writing = false; // the write-behind buffer is in use (Create to Close)
    bool m_created = false; // Create made the file (removed again when Create fails)
    std::vector<uint8_t> m_savedHeader;
};
