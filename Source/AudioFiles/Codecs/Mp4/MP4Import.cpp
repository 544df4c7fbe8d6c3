/*
 * Finds the first sound track of 16-bit PCM in an MP4/QuickTime file and copies its frames into an
 * AudioFile. Control runs from the registry's factory to Open, whose GetFormat builds the chunk
 * table, and then to Start, which queues a task. That task pulls frames through Read, straight
 * into the target's memory or through a converter when the current sample rate differs from the
 * file's. The table must exist before the task runs, so Open has to succeed before Start. Once
 * Decode has queued the task, the importer belongs to it and deletes itself at the end of Run.
 */
#include "AudioFiles/Codecs/Mp4/MP4Import.h"

#include "AudioFiles/Codecs/Decoders.h"
#include "AudioFiles/Codecs/Mp4/MP4File.h"
#include "AudioFiles/Streams/AudioSink.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Tasks/TaskManager.h"

#include <wx/filename.h>
#include <wx/intl.h>

#include <algorithm>
#include <cstring>

using namespace MP4Bytes;

// Built on first use, so other static initializers may call it. CreateConverter may be empty;
// GetFormat and Run both test it before relying on it.
MP4ImportHooks& GetMP4ImportHooks()
{
    static MP4ImportHooks hooks;
    return hooks;
}

namespace {

// At most this much of one chunk is mapped at a time.
constexpr uint64_t kCopyBytes = 1 << 20;

} // namespace

MP4Import::MP4Import(const UString& path)
    : m_path(path)
{
    SetSourceName(path);
    if (!m_file.Open(path, false))
        return;
    m_fileSize = m_file.GetSize();
    if (m_fileSize < 100)
        return;
    // Requiring ftyp at offset 0 means that no other box can start there, which lets FindAtom use
    // 0 for "not found".
    const uint8_t* first = m_file.MapOffset(0, 8);
    if (!first || !IsType(first + 4, "ftyp"))
        return;
    m_ftypSize = Get32(first);
    // The walk steps over 64-bit sizes whole, so a moov box behind a large mdat box is found.
    m_mdatOffset = FindAtom(0, uint64_t(m_fileSize), "mdat", &m_mdatSize);
    m_moovOffset = FindAtom(0, uint64_t(m_fileSize), "moov", &m_moovSize);
}

MP4Import::~MP4Import() = default;

// Returns the offset of the first matching box in [start, end), or 0, in which case *size is left
// untouched. With an ftyp of 32 bytes and an mdat of 1000, the search for moov looks at 0, 32 and
// 1032.
uint64_t MP4Import::FindAtom(uint64_t start, uint64_t end, const char* type, uint64_t* size)
{
    for (uint64_t offset = start; offset + 8 <= end;) {
        const uint8_t* header = m_file.MapOffset(int64_t(offset), 8);
        if (!header)
            return 0;
        uint64_t boxSize = Get32(header);
        const bool match = IsType(header + 4, type);
        // A size field of 1 means the real size follows the type as 64 bits, so the header needs
        // 16 bytes.
        if (boxSize == 1) {
            if (offset + 16 > end)
                return 0;
            const uint8_t* large = m_file.MapOffset(int64_t(offset), 16);
            if (!large)
                return 0;
            boxSize = Get64(large + 8);
        }
        // Also ends the walk at size 0, which would otherwise loop on the same offset for ever.
        if (boxSize < 8)
            return 0;
        // Tested before the bounds check below, so a matched box may claim more bytes than the
        // range holds; LoadChunkTable checks moov itself.
        if (match) {
            *size = boxSize;
            return offset;
        }
        // Compared with the remainder instead of adding first, so a huge 64-bit size cannot wrap
        // the offset.
        if (boxSize > end - offset)
            return 0;
        offset += boxSize;
    }
    return 0;
}

// Builds the list of chunks with their first frame, file offset and frame count. Sound tracks
// lacking a needed box are passed over; the first complete one either gives the table or, with an
// unsupported format, ends the search.
bool MP4Import::LoadChunkTable()
{
    m_table.reset();
    if (!m_moovOffset || m_moovSize < 8 || m_moovSize > MappedFile::kWindowSize
        || m_moovOffset + m_moovSize > uint64_t(m_fileSize))
        return false;
    const uint8_t* moov = m_file.MapOffset(int64_t(m_moovOffset), uint32_t(m_moovSize));
    // The 32-bit size field must equal the size found, so a moov box in the 64-bit form is refused
    // here.
    if (!moov || Get32(moov) != m_moovSize)
        return false;
    const size_t limit = size_t(m_moovSize);
    // Passes null through, so lookups can be nested and tested once at the end. The limit shrinks
    // to the bytes between the box and the end of moov.
    auto child = [&](const uint8_t* box, const char* type) -> const uint8_t* {
        return box ? FindChildAtom(box, limit - size_t(box - moov), type) : nullptr;
    };
    for (const uint8_t* trak = child(moov, "trak"); trak; trak = FindChildAtom(moov, limit, "trak", trak)) {
        const uint8_t* mdia = child(trak, "mdia");
        const uint8_t* hdlr = child(mdia, "hdlr");
        if (!child(trak, "tkhd") || !hdlr || Get32(hdlr) < 20 || !IsType(hdlr + 16, "soun"))
            continue;
        const uint8_t* mdhd = child(mdia, "mdhd");
        const uint8_t* stbl = child(child(mdia, "minf"), "stbl");
        const uint8_t* stsd = child(stbl, "stsd");
        const uint8_t* stsc = child(stbl, "stsc");
        const uint8_t* co64 = child(stbl, "co64");
        const uint8_t* stco = co64 ? co64 : child(stbl, "stco");
        if (!mdhd || !stsd || !stsc || !stco || Get32(mdhd) < 32 || Get32(stsd) < 24)
            continue;
        // The first sound track decides.
        const bool twos = IsType(stsd + 20, "twos");
        if (!twos && !IsType(stsd + 20, "sowt"))
            return false;
        // Channels and bits sit at these fixed places in sample descriptions of version 0 and 1;
        // higher versions are refused.
        if (Get32(stsd) < 44 || Get32(stsd + 16) < 28 || Get16(stsd + 32) > 1)
            return false;
        const int channels = Get16(stsd + 40);
        const int bits = Get16(stsd + 42);
        // Other sample sizes are left to the other decoders.
        if (bits != 16 || channels < 1 || channels > 2)
            return false;
        uint64_t rate, duration;
        // Version 1 of mdhd has 64-bit times, which moves the timescale from 20 to 28 and the
        // duration from 24 to 32. The timescale is used as the sample rate.
        if (mdhd[8] == 1) {
            if (Get32(mdhd) < 44)
                continue;
            rate = Get32(mdhd + 28);
            duration = Get64(mdhd + 32);
        } else {
            rate = Get32(mdhd + 20);
            duration = Get32(mdhd + 24);
        }
        const bool wide = co64 != nullptr;
        const uint64_t entrySize = wide ? 8 : 4;
        const uint64_t chunkCount = std::min<uint64_t>(Get32(stco + 12), (Get32(stco) - 16) / entrySize);
        // The stored count is capped by what the box can hold: a 40-byte stsc has room for (40 -
        // 16) / 12 = 2 runs, whatever its count says.
        const uint64_t runs = Get32(stsc) >= 16 ? std::min<uint64_t>(Get32(stsc + 12), (Get32(stsc) - 16) / 12) : 0;
        if (chunkCount == 0 || runs == 0 || rate == 0)
            continue;
        auto table = std::make_unique<ChunkTable>();
        table->rate = uint32_t(rate);
        table->chunks.reserve(size_t(chunkCount + 1));
        const uint64_t frameSize = uint64_t(channels) * 2;
        uint64_t run = 0;
        // Runs name their first chunk counting from 1, while k counts from 0. With runs (1, 10
        // frames) and (3, 4 frames), chunks 0 and 1 hold 10 frames and chunk 2 holds 4, so their
        // first frames are 0, 10 and 20.
        uint64_t perChunk = Get32(stsc + 16 + 4);
        uint64_t first = 0;
        for (uint64_t k = 0; k < chunkCount; ++k) {
            // From the chunk that the next run names on, its samples per chunk apply.
            while (run + 1 < runs && k + 1 == Get32(stsc + 16 + 12 * (run + 1))) {
                ++run;
                perChunk = Get32(stsc + 16 + 12 * run + 4);
            }
            const uint64_t offset = wide ? Get64(stco + 16 + 8 * k) : Get32(stco + 16 + 4 * k);
            // A chunk that does not lie in the file ends the table.
            if (offset == 0 || offset >= uint64_t(m_fileSize) || perChunk > (uint64_t(m_fileSize) - offset) / frameSize)
                break;
            table->chunks.push_back({ first, offset, perChunk });
            first += perChunk;
        }
        if (table->chunks.empty() || first == 0)
            continue;
        // End marker: real chunks never have offset 0, so Read stops here without knowing the
        // count.
        table->chunks.push_back({ 0, 0, 0 });
        // The duration never promises more frames than the chunks hold.
        table->duration = std::min(duration, first);
        // "twos" samples are big-endian and "sowt" little-endian, so only the former need their
        // bytes swapped.
        m_swapBytes = twos;
        SetChannels(channels);
        SetSampleWidth(bits / 8);
        SetSampleRate(int(rate));
        m_table = std::move(table);
        return true;
    }
    return false;
}

// Gives the length in frames at the current rate, or 0 when the file cannot be taken. 441000
// frames at 44100 Hz become 480000 at 48000 Hz; differing rates need a converter.
uint64_t MP4Import::GetFormat(const UString&, int* channels, int* tracks)
{
    if (!LoadChunkTable() || m_table->rate == 0)
        return 0;
    if (channels)
        *channels = GetChannels();
    if (tracks)
        *tracks = 1;
    const uint64_t rate = GetCurrentSampleRate();
    if (rate != m_table->rate && !GetMP4ImportHooks().CreateConverter)
        return 0;
    return m_table->duration * rate / m_table->rate;
}

// Copies up to frames frames from position and returns how many it got; fewer at the end of the
// table or when mapping fails. The cursor stays in the table between calls, so sequential reads
// need no search. With chunks of 10 and 4 frames, 8 frames from position 6 come as 4 from each.
uint64_t MP4Import::Read(int16_t* buffer, uint64_t frames, int64_t position)
{
    if (!m_table || position < 0)
        return 0;
    const uint64_t frameSize = uint64_t(GetChannels()) * 2;
    auto* out = reinterpret_cast<uint8_t*>(buffer);
    uint64_t pos = uint64_t(position);
    uint64_t done = 0;
    std::vector<Chunk>& chunks = m_table->chunks;
    uint64_t& cursor = m_table->cursor;
    while (done < frames) {
        const Chunk& chunk = chunks[size_t(cursor)];
        if (chunk.offset == 0)
            break;
        if (cursor == 0 || pos >= chunk.firstFrame) {
            if (chunk.firstFrame + chunk.frames > pos && pos >= chunk.firstFrame) {
                uint64_t n = std::min(frames - done, chunk.firstFrame + chunk.frames - pos);
                // A stereo frame has 4 bytes, so one round copies at most 262144 frames; a longer
                // chunk takes several rounds at the same cursor.
                n = std::min(n, std::max<uint64_t>(kCopyBytes / frameSize, 1));
                const uint8_t* bytes = m_file.MapOffset(
                    int64_t(chunk.offset + (pos - chunk.firstFrame) * frameSize), uint32_t(n * frameSize));
                if (!bytes)
                    break;
                std::memcpy(out + done * frameSize, bytes, size_t(n * frameSize));
                done += n;
                pos += n;
            } else if (chunk.firstFrame + chunk.frames <= pos) {
                ++cursor;
            } else {
                break;
            }
        } else {
            --cursor;
        }
    }
    if (m_swapBytes) {
        uint8_t* p = out;
        for (uint64_t i = 0, n = done * uint64_t(GetChannels()); i < n; ++i, p += 2)
            std::swap(p[0], p[1]);
    }
    return done;
}

// Takes a reference on both files for the task, which Run releases. The fields are set before the
// task is queued, and the caller must not touch the importer afterwards.
void MP4Import::Decode(const UString& path, AudioFile* target, AudioFile* second, uint64_t frames)
{
    if (target)
        target->AddRef();
    if (second)
        second->AddRef();
    m_target = target;
    m_second = second;
    m_requestedFrames = frames;
    const wxString name = wxFileName(path.ToWxString()).GetName();
    TaskManager::Get()->AddCallbackTask(wxString::Format(_("Decoding: %s"), name), &MP4Import::DecodeTask, this);
}

double MP4Import::DecodeTask(void* importer)
{
    // Run deletes the importer, so nothing may be read from it after this call.
    static_cast<MP4Import*>(importer)->Run();
    return 1.0;
}

bool MP4Import::Run()
{
    bool ok = m_table && m_target;
    const uint64_t rate = GetCurrentSampleRate();
    if (ok && rate != m_table->rate) {
        const MP4ImportHooks& hooks = GetMP4ImportHooks();
        m_converter.reset(hooks.CreateConverter ? hooks.CreateConverter(int(m_table->rate), int(rate), m_target) : nullptr);
        ok = m_converter != nullptr;
        // Positions count the file's own frames when converting, and target frames otherwise; the
        // requested length is in target frames.
        m_totalFrames = m_table->duration;
    } else {
        m_totalFrames = m_requestedFrames;
    }
    std::unique_ptr<int16_t[]> buffer;
    if (m_converter)
        buffer.reset(new int16_t[size_t(GetChannels()) * kBlockFrames]);
    uint64_t position = 0;
    uint64_t decoded = 0;
    // Tells a failure during the copy, which is reported as damage, from one before the first
    // block.
    const bool started = ok;
    while (ok && position < m_totalFrames) {
        const uint64_t want = std::min(kBlockFrames, m_totalFrames - position);
        if (m_converter) {
            const uint64_t read = Read(buffer.get(), want, int64_t(position));
            ok = read > 0 && m_converter->WriteNative(buffer.get(), read, int64_t(position)) > 0;
            position += read;
        } else {
            uint8_t* pointer = nullptr;
            const uint64_t available = m_target->GetPointer(&pointer, want, int64_t(position), false);
            ok = available > 0 && pointer
                && Read(reinterpret_cast<int16_t*>(pointer), available, int64_t(position)) > 0;
            position += available;
        }
        if (ok) {
            decoded = position;
            ShowTaskProgress(wxString(), double(position) / double(m_totalFrames));
        }
    }
    if (!ok)
        ShowTaskProgress(_("Failed"), 0.0);
    // A damaged file keeps what was read; the user learns how much that is.
    if (started && !ok)
        ReportDamagedImport(m_path, decoded, m_totalFrames, int(m_converter ? m_table->rate : rate));
    if (m_converter) {
        // The converter's last frames run past the length the pool asked for; finishing it
        // ends the writing of the target.
        if (m_requestedFrames)
            m_target->SetDataLength(m_requestedFrames);
        m_converter->Finish();
    }
    // Destroyed while the reference to the target it was created with is still held.
    m_converter.reset();
    // Reached on failure too, so both files get their EndWrite and lose the reference taken in
    // Decode.
    for (AudioFile* target : { m_target, m_second }) {
        if (!target)
            continue;
        target->EndWrite(UString());
        target->Release();
    }
    m_target = m_second = nullptr;
    // Requires an importer made with new; from here only the local ok may be used.
    delete this;
    return ok;
}

namespace {

// The registry's face of the importer: it owns the importer until Start hands it to its task.
class MP4ImportDecoder : public AudioDecoder {
public:
    explicit MP4ImportDecoder(const UString& path)
        : m_path(path)
        , m_import(new MP4Import(path))
    {
    }
    ~MP4ImportDecoder() override { delete m_import; }

    bool Open(DecoderInfo& info) override
    {
        info.frames = m_import ? m_import->GetFormat(m_path, &info.channels, &info.tracks) : 0;
        return info.frames > 0;
    }
    // On false the decoder still owns the importer. After a hand-over the pointer is cleared, so
    // the destructor does not delete what the task will.
    bool Start(AudioFile* first, AudioFile* second, uint64_t frames) override
    {
        if (!m_import || !first)
            return false;
        m_import->Decode(m_path, first, second, frames);
        m_import = nullptr;
        return true;
    }

private:
    UString m_path;
    MP4Import* m_import;
};

AudioDecoder* MakeMP4Import(const DecoderSource& source)
{
    // The importer opens its file by path, so sources that bring a stream are declined.
    if (source.stream && *source.stream)
        return nullptr;
    return new MP4ImportDecoder(source.path);
}

// Initializing this constant enters the factory in the registry; its value is not otherwise used
// here.
const bool s_installed = [] {
    GetDecoderRegistry().mp4 = &MakeMP4Import;
    return true;
}();

} // namespace
