/*
 * Reads AIFF and AIFC files as stereo frames of 16-bit integers or doubles, and writes 16-bit
 * AIFF. Open has ParseForm walk the chunks; ReadFormChunk takes format, markers and ID3 data from
 * them, and the resulting offset, size, width and byte order steer every later ReadSamples. For
 * writing, the constructor puts down a header for the expected frame count, and EndWrite appends
 * the cue points, corrects the sizes and makes the object readable. The methods that touch the
 * descriptor take the object's recursive mutex, since they call one another.
 */
#include "AudioFiles/Aiff/AiffFile.h"

#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Wave/RiffBytes.h"
#include "AudioFiles/Metadata/WavMetadata.h"
#include "ObjectModel/Elements/Element.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>
#include <wx/filename.h>
#include <wx/stream.h>

using RiffBytes::FourCC;

namespace {

// Chunk ids are compared with values read through Le32, while the numbers in the file are read
// with Be32. Mixing the two readers up makes every comparison fail.
constexpr uint32_t kForm = FourCC("FORM");
constexpr uint32_t kAiff = FourCC("AIFF");
constexpr uint32_t kComm = FourCC("COMM");
constexpr uint32_t kSsnd = FourCC("SSND");
constexpr uint32_t kMark = FourCC("MARK");
constexpr uint32_t kId3 = FourCC("ID3 ");
constexpr uint32_t kFver = FourCC("FVER");
constexpr uint32_t kCopyright = FourCC("(c) ");

// The most of an ID3 or MARK chunk that is read into memory.
constexpr uint32_t kBodyLimit = 64u << 20;

// Looks at the first two bytes only, so on a wider big-endian sample it yields the top 16 bits.
inline uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline uint64_t Be64(const uint8_t* p) { return uint64_t(Be32(p)) << 32 | Be32(p + 4); }
inline void PutBe16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void PutBe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}
inline void PutId(uint8_t* p, const char* id) { std::memcpy(p, id, 4); }

// ---------------------------------------------------------------------------------------------
// Sample conversions

template <class T> inline T Load(const uint8_t* p)
{
    // Copied with memcpy because a sample may start at an odd address. The result has the host's
    // byte order, so this serves little-endian samples on a little-endian host.
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

inline float FloatOf(const uint8_t* p, bool bigEndian)
{
    // The bits are put together as an integer first, so only the file's byte order matters here.
    uint32_t bits = bigEndian ? Be32(p) : RiffBytes::Le32(p);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

inline int16_t FloatTo16(float s)
{
    // Scales, adds a half and lets the cast truncate: 0.5 gives 16383.5 + 0.5 = 16384. Full scale
    // 1.0 gives 32767.5, which the clamp brings to 32767; without the clamp, the cast of an
    // out-of-range float would be undefined.
    const float v = s * 32767.0f + 0.5f;
    if (v != v) // a NaN sample is silence, not an undefined conversion
        return 0;
    return int16_t(std::clamp(v, -32768.0f, 32767.0f));
}

// Output is two interleaved values per frame whatever the input. Mono is doubled: with width 2,
// frame 3 is read at byte 6 and stored in out[6] and out[7]. The other branch assumes exactly two
// channels, which ReadSamples checks beforehand.
template <class Out, class Get>
inline void ConvertFrames(const uint8_t* in, Out* out, uint64_t frames, int channels, int width, Get get)
{
    if (channels == 1) {
        for (uint64_t i = 0; i < frames; ++i) {
            const Out v = get(in + i * uint64_t(width));
            out[2 * i] = v;
            out[2 * i + 1] = v;
        }
    } else {
        for (uint64_t i = 0; i < frames * 2; ++i)
            out[i] = get(in + i * uint64_t(width));
    }
}

// Bundles the arguments of one conversion, because RunGuarded passes its callback a single untyped
// pointer. The out buffer holds doubles when the doubles flag is set and int16_t otherwise, with
// room for two values per frame.
struct Conversion {
    const uint8_t* in;
    void* out;
    uint64_t frames;
    int channels;
    int width;
    bool bigEndian;
    bool isFloat;
    bool doubles;
};

// Integers wider than 16 bits keep their top two bytes and drop the rest without rounding: the
// big-endian bytes 12 34 56 (hex) become 0x1234. In little-endian data those top bytes come last,
// hence the indices 2 and 1 or 3 and 2.
void Convert16(const Conversion& c)
{
    int16_t* out = static_cast<int16_t*>(c.out);
    const bool be = c.bigEndian;
    switch (c.width) {
    case 1:
        // AIFF's 8-bit samples are signed, so no offset is subtracted: 127 becomes 32512 and -128
        // becomes -32768.
        ConvertFrames(c.in, out, c.frames, c.channels, 1, [](const uint8_t* p) { return int16_t(int8_t(p[0]) * 256); });
        break;
    case 2:
        if (be)
            ConvertFrames(c.in, out, c.frames, c.channels, 2, [](const uint8_t* p) { return int16_t(Be16(p)); });
        else
            ConvertFrames(c.in, out, c.frames, c.channels, 2, [](const uint8_t* p) { return Load<int16_t>(p); });
        break;
    case 3:
        if (be)
            ConvertFrames(c.in, out, c.frames, c.channels, 3, [](const uint8_t* p) { return int16_t(Be16(p)); });
        else
            ConvertFrames(c.in, out, c.frames, c.channels, 3,
                [](const uint8_t* p) { return int16_t(uint16_t(p[2] << 8 | p[1])); });
        break;
    case 4:
        if (c.isFloat)
            ConvertFrames(c.in, out, c.frames, c.channels, 4,
                [be](const uint8_t* p) { return FloatTo16(FloatOf(p, be)); });
        else if (be)
            ConvertFrames(c.in, out, c.frames, c.channels, 4, [](const uint8_t* p) { return int16_t(Be16(p)); });
        else
            ConvertFrames(c.in, out, c.frames, c.channels, 4,
                [](const uint8_t* p) { return int16_t(uint16_t(p[3] << 8 | p[2])); });
        break;
    }
}

void ConvertDouble(const Conversion& c)
{
    double* out = static_cast<double*>(c.out);
    const bool be = c.bigEndian;
    switch (c.width) {
    case 1:
        // The factor is 1/128, so -128 gives exactly -1.0 and 127 gives 0.9921875.
        ConvertFrames(c.in, out, c.frames, c.channels, 1, [](const uint8_t* p) { return int8_t(p[0]) * 0.0078125; });
        break;
    case 2:
        // Dividing by 32767 maps the highest sample to exactly 1.0; the lowest, -32768, lands
        // slightly below -1.0.
        if (be)
            ConvertFrames(
                c.in, out, c.frames, c.channels, 2, [](const uint8_t* p) { return int16_t(Be16(p)) / 32767.0; });
        else
            ConvertFrames(
                c.in, out, c.frames, c.channels, 2, [](const uint8_t* p) { return Load<int16_t>(p) / 32767.0; });
        break;
    case 3:
        if (be)
            ConvertFrames(c.in, out, c.frames, c.channels, 3, [](const uint8_t* p) {
                // The three bytes fill the top of a 32-bit word, so the sample's sign bit becomes
                // the word's sign bit and no separate sign extension is needed. The largest
                // sample, 0x7FFFFF, becomes 0x7FFFFF00 and gives just under 1.0.
                return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8) / 2147483647.0;
            });
        else
            ConvertFrames(c.in, out, c.frames, c.channels, 3, [](const uint8_t* p) {
                return int32_t(uint32_t(p[2]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 8) / 2147483647.0;
            });
        break;
    case 4:
        // Floats are passed on unscaled and unclamped, so values beyond 1.0 and NaN reach the
        // caller, unlike in the 16-bit path.
        if (c.isFloat)
            ConvertFrames(
                c.in, out, c.frames, c.channels, 4, [be](const uint8_t* p) { return double(FloatOf(p, be)); });
        else if (be)
            ConvertFrames(
                c.in, out, c.frames, c.channels, 4, [](const uint8_t* p) { return int16_t(Be16(p)) / 32767.0; });
        else
            ConvertFrames(c.in, out, c.frames, c.channels, 4,
                [](const uint8_t* p) { return int16_t(uint16_t(p[3] << 8 | p[2])) / 32767.0; });
        break;
    }
}

void RunConversion(void* context)
{
    const Conversion& c = *static_cast<const Conversion*>(context);
    if (c.doubles)
        ConvertDouble(c);
    else
        Convert16(c);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rates and the type

uint32_t ReadExtendedRate(const uint8_t* p)
{
    // The rate is an 80-bit extended float: a sign bit and 15-bit exponent biased by 16383, then a
    // 64-bit mantissa whose top bit is the integer part. For 44100 the exponent is 16398, so power
    // is 15, and shifting the mantissa right by 48 leaves 44100.
    const uint16_t exponent = Be16(p);
    const uint64_t mantissa = Be64(p + 2);
    if (exponent & 0x8000)
        return 0;
    const int power = int(exponent) - 16383;
    // Powers above 30 are refused, so the result stays below 2^31 and fits the signed sample rate.
    // Rates below 1, infinity and NaN also end here as 0.
    if (power < 0 || power > 30)
        return 0;
    return uint32_t(mantissa >> (63 - power));
}

void WriteExtendedRate(uint8_t* p, uint32_t rate)
{
    std::memset(p, 0, 10);
    // Must come before __builtin_clz, whose result is undefined for 0. Ten zero bytes stand for
    // rate 0, and ReadExtendedRate gives 0 for them.
    if (rate == 0)
        return;
    // The position of the highest set bit: 48000 lies between 2^15 and 2^16, so power is 15. The
    // shift below then moves that bit to bit 63, as the format's explicit integer bit requires.
    const int power = 31 - __builtin_clz(rate);
    PutBe16(p, uint16_t(16383 + power));
    const uint64_t mantissa = uint64_t(rate) << (63 - power);
    PutBe32(p + 2, uint32_t(mantissa >> 32));
    PutBe32(p + 6, uint32_t(mantissa));
}

N::Property* AudioFileAIFFTypeImpl::CreateInstance() const { return new AudioFileAIFF(); }

N::PropertyType* GetAudioFileAIFFType()
{
    // Made on the first call and never freed, so the pointer stays valid during static destruction
    // too.
    static N::PropertyType* type = new AudioFileAIFFTypeImpl("AudioFileAIFF", GetAudioFileType());
    return type;
}

// The comma expression calls the getter during static initialisation, so the type exists without
// an AIFF object having been made first.
static const bool s_audioFileAIFFTypeRegistered = (GetAudioFileAIFFType(), true);

// ---------------------------------------------------------------------------------------------
// Construction

// The base opens files of length 0 as WAV at once; this class opens its own, so the base is
// given a length it does not open for.
AudioFileAIFF::AudioFileAIFF(const UString& path, int lengthMs, int channels)
    : AudioFile(path, lengthMs == 0 ? -1 : lengthMs, channels, GetAudioFileAIFFType())
{
    // Restores the length the caller gave, since the base may have been handed -1. It has to
    // precede Open, which sets the length found in the file.
    SetLength(lengthMs);
    if (lengthMs == 0 && !path.IsEmpty() && wxFileName::FileExists(path.ToWxString()))
        Open(path, 0);
}

AudioFileAIFF::AudioFileAIFF(wxInputStream* stream)
    : AudioFile(static_cast<wxInputStream*>(nullptr), GetAudioFileAIFFType())
{
    // The base was given a null stream, so the stream is stored here, before Open needs it. The
    // empty path passed to Open leaves the name unchanged.
    m_input.reset(stream);
    if (stream)
        Open(UString(), 0);
}

AudioFileAIFF::AudioFileAIFF(
    const UString& path, uint64_t frames, bool temporary, uint32_t channels, uint64_t sampleRate)
    : AudioFile(path, frames, temporary, channels, sampleRate, 2, 0, kHeaderSize, GetAudioFileAIFFType())
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    WriteHeader(frames);
    m_chunkFlags |= kSwapBytes;
}

AudioFileAIFF::AudioFileAIFF()
    : AudioFile(UString(), 0, 2, GetAudioFileAIFFType())
{
}

// Passes on name, length and channel count, but no cue points, metadata or descriptor. With length
// 0 the constructor opens the file for the clone; with any other length the clone starts unopened.
AudioFile* AudioFileAIFF::Clone() { return new AudioFileAIFF(GetName(), Object::GetLength(), m_channels); }

// ---------------------------------------------------------------------------------------------
// Opening

bool AudioFileAIFF::Open(const UString& path, int flags)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Opening for reading would close the descriptor that is still being written; EndWrite has to
    // finish first.
    if (m_writing)
        return false;
    if (m_descriptor >= 0)
        CloseDescriptor();
    if (!path.IsEmpty() && path != GetName())
        SetName(path);
    m_openFlags = flags;
    m_status = kStatusOpening;
    if (!OpenForReading())
        return false;
    // Markers and ID3 data are taken on the first successful open only. Reading them on each
    // reopen would add the same cue points again. A failed parse leaves m_metaRead unset, so the
    // next attempt still reads them.
    const bool readMeta = !m_metaRead;
    if (!ParseForm(readMeta)) {
        // Nothing readable here: give the descriptor back at once.
        if (m_descriptor >= 0)
            CloseDescriptor();
        return false;
    }
    if (readMeta)
        m_metaRead = true;
    // ReadSamples requires status 0, so it delivers nothing until the parse has succeeded.
    m_status = 0;
    return true;
}

bool AudioFileAIFF::ParseForm(bool readMeta)
{
    // The minimum size also guarantees that the first 20 bytes, read next, lie within the file.
    const uint64_t fileSize = uint64_t(m_fileSize);
    if (fileSize < kHeaderSize)
        return false;
    uint8_t head[20];
    if (!ReadBytes(0, head, sizeof head)) {
        m_status = -1;
        return false;
    }
    if (RiffBytes::Le32(head) != kForm)
        return false;
    // Any form type other than AIFF is handled as AIFC. The fields below are cleared so that a
    // reopen does not keep the format of an earlier parse.
    m_aifc = RiffBytes::Le32(head + 8) != kAiff;
    m_needsDecoding = false;
    m_bigEndian = true;
    m_float = false;
    m_compressed = false;
    m_commDataSize = 0;
    m_dataOffset = 0;
    m_dataSize = 0;
    m_formatTag = 1;
    // Without a COMM chunk there is no sample format to read.
    m_width = 0;

    uint64_t offset = 12;
    if (RiffBytes::Le32(head + 12) == kCopyright && Be32(head + 16) == 0)
        offset = 20;
    uint64_t dataOffset = 0;
    uint64_t dataSize = 0;
    while (offset + 8 <= fileSize) {
        uint8_t chunk[8];
        if (!ReadBytes(int64_t(offset), chunk, 8))
            break;
        const uint32_t id = RiffBytes::Le32(chunk);
        const uint32_t size = Be32(chunk + 4);
        // A size of 0 ends the walk without an error; the chunks found so far still count.
        if (size == 0)
            break;
        // Cannot wrap below zero, as the loop condition has just ensured that 8 bytes follow
        // offset.
        const uint64_t available = fileSize - offset - 8;
        if (id == kSsnd) {
            // The samples start after the offset field's bytes of alignment.
            uint8_t fields[8] = {};
            const uint32_t skip = size >= 8 && available >= 8 && ReadBytes(int64_t(offset + 8), fields, 8) ? Be32(fields) : 0;
            if (size >= 8 && uint64_t(skip) <= size - 8) {
                // 16 is the chunk's 8-byte header plus its offset and block size fields. An SSND
                // chunk at 38 with no alignment bytes puts the samples at 54.
                dataOffset = offset + 16 + skip;
                dataSize = size - 8 - skip;
            }
        } else {
            ReadFormChunk(id, offset, uint32_t(std::min<uint64_t>(size, available)), readMeta);
        }
        // Chunks are padded to an even length, and the pad byte is not in the size: size 5
        // advances by 8 + 5 + 1 = 14. The sum is 64-bit, so a size near 4 GiB cannot wrap and send
        // the walk backwards.
        offset += 8 + uint64_t(size) + (size & 1);
    }

    // Done after the walk because SSND may come before COMM, and the frame count is needed to
    // bound it. The data size is also cut at the end of the file, so a truncated file plays as far
    // as it goes.
    if (dataOffset && dataOffset <= UINT32_MAX && dataOffset <= fileSize) {
        m_dataOffset = uint32_t(dataOffset);
        m_dataSize = std::min(dataSize, fileSize - dataOffset);
        // COMM's frame count bounds what plain samples there are.
        if (!m_compressed && m_commDataSize && m_commDataSize < m_dataSize)
            m_dataSize = m_commDataSize;
    }
    // Compressed bytes do not correspond to sample widths, so the length then comes from COMM's
    // frame count. For plain data, 1764000 bytes of 16-bit stereo are 441000 frames, or 10000 ms
    // at 44100 Hz.
    const uint64_t bytes = m_compressed && m_commDataSize ? m_commDataSize : m_dataSize;
    if (m_sampleRate > 0 && m_width > 0 && m_channels > 0 && bytes) {
        const uint64_t ms = bytes / uint64_t(m_width) / uint64_t(m_channels) * 1000 / uint64_t(m_sampleRate);
        SetLength(int(std::min<uint64_t>(ms, INT32_MAX)));
    }
    // A form without usable format or samples still opens. Its width or data size is 0, and
    // ReadSamples returns 0 for it.
    return true;
}

// The offset is that of the chunk's header, so the body starts 8 bytes on. The size has already
// been cut to what the file holds.
void AudioFileAIFF::ReadFormChunk(uint32_t id, uint64_t offset, uint32_t size, bool readMeta)
{
    if (id == kFver) {
        // This flag alone does not stop ReadSamples, which tests m_compressed; AIFC files with
        // plain samples remain readable.
        m_needsDecoding = true;
        return;
    }
    if (id != kComm && id != kMark && id != kId3)
        return;
    // COMM passes this test on every open, because ParseForm has just cleared the format fields.
    if (id != kComm && (!readMeta || m_chunkFlags == kSkipMetaChunks))
        return;
    // The cap keeps a damaged size field from asking for up to 4 GiB. A longer chunk is read cut
    // short, so the parsers below check against body.size() and not the stated size.
    std::vector<uint8_t> body(std::min(size, id == kComm ? 64u : kBodyLimit));
    if (body.empty() || !ReadBytes(int64_t(offset + 8), body.data(), uint32_t(body.size())))
        return;
    const uint8_t* b = body.data();

    if (id == kComm) {
        // Channels, frame count, bits and the 10-byte rate take 2 + 4 + 2 + 10 = 18 bytes. AIFC
        // adds the compression type in bytes 18 to 21, hence the 22 further down.
        if (body.size() < 18)
            return;
        const int channels = int16_t(Be16(b));
        const int bits = int16_t(Be16(b + 6));
        m_channels = std::max(channels, 0);
        // Rounds up to whole bytes: 12 bits take 2, 20 bits take 3.
        m_width = bits > 0 ? (bits + 7) / 8 : 0;
        // The factors are widened to 64 bits first. Even the largest field values stay below 2^59,
        // so the product cannot overflow.
        m_commDataSize = uint64_t(Be32(b + 2)) * uint64_t(m_channels) * uint64_t(m_width);
        m_sampleRate = int32_t(ReadExtendedRate(b + 8));
        // The compression type of AIFC; short COMM chunks without a name are common.
        if (m_aifc && body.size() >= 22) {
            // "sowt" is plain data in little-endian order. A type not listed here marks the
            // samples as compressed, and ReadSamples then refuses them.
            const uint32_t type = RiffBytes::Le32(b + 18);
            if (type == FourCC("fl32") || type == FourCC("FL32"))
                m_float = true;
            else if (type == FourCC("sowt"))
                m_bigEndian = false;
            else if (type != FourCC("NONE"))
                m_needsDecoding = m_compressed = true;
        }
        return;
    }

    if (id == kMark) {
        // Positions are in frames, so a rate is needed even when MARK comes before COMM; 0 would
        // also divide by zero below. A later COMM replaces this stand-by rate.
        if (m_sampleRate == 0)
            m_sampleRate = 48000;
        if (body.size() < 2)
            return;
        const uint32_t count = Be16(b);
        size_t at = 2;
        // Each marker has 7 fixed bytes: id, 32-bit position and name length. The count from the
        // file is not relied on alone; the loop also ends when the body does.
        for (uint32_t i = 0; i < count && at + 7 <= body.size(); ++i) {
            const uint32_t position = Be32(b + at + 2);
            const size_t length = b[at + 6];
            if (at + 7 + length > body.size())
                break;
            const UString name = ChunkFieldText(b + at + 7, length);
            // The length byte and the name together are padded to an even size. A name of 3 bytes
            // takes 4, so the marker is 10 bytes long; a name of 4 takes 6, making 12.
            at += 6 + ((1 + length + 1) & ~size_t(1));
            const uint64_t ms = uint64_t(position) * 1000 / uint64_t(m_sampleRate);
            // Markers that fall in the first millisecond are dropped, as are times beyond the int
            // range that Add is given.
            if (ms == 0 || ms > uint64_t(INT32_MAX))
                continue;
            // The list is made when the first usable marker turns up, so a file without one does
            // not replace what the object holds.
            if (!dynamic_cast<CuePoints*>(GetCuePoints())) {
                N::Ref<CuePoints> cues(new CuePoints());
                SetCuePoints(cues.get());
            }
            static_cast<CuePoints*>(GetCuePoints())->Add(name, int(ms));
        }
        return;
    }

    // Without an installed hook the ID3 chunk is ignored, and a null result leaves the present
    // metadata in place.
    if (auto read = GetWavMetadataHooks().ReadID3MetaData) {
        N::Ref<N::Element> metaData(read(b, body.size()));
        if (metaData)
            SetMetaData(metaData.get());
    }
}

// ---------------------------------------------------------------------------------------------
// Reading

uint64_t AudioFileAIFF::ReadSamples(void* buffer, uint64_t frames, int64_t position, bool doubles)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ReopenIfIdle();
    if (position < 0 || m_status != 0 || !IsReadable() || m_compressed)
        return 0;
    // These are the widths and channel counts the converters handle. The check also keeps
    // frameSize above 0 for the divisions below.
    if (m_width < 1 || m_width > 4 || m_channels < 1 || m_channels > 2)
        return 0;
    const uint64_t frameSize = uint64_t(m_width) * uint64_t(m_channels);
    // Keeps the product below from overflowing: start cannot exceed 2^60.
    if (uint64_t(position) > (uint64_t(1) << 60) / frameSize)
        return 0;
    const uint64_t start = uint64_t(position) * frameSize;
    if (start >= m_dataSize)
        return 0;
    // The division drops an incomplete frame at the end of the data. The subtraction is valid
    // because start lies before m_dataSize.
    frames = std::min(frames, (m_dataSize - start) / frameSize);
    // A piece is one page smaller than the window, which leaves room for a start inside a page.
    const uint64_t pieceFrames = (kWindowSize - m_pageSize) / frameSize;
    // The output is stereo even for mono files, so the caller's buffer needs 4 bytes per frame, or
    // 16 for doubles.
    const size_t outFrameBytes = doubles ? 2 * sizeof(double) : 2 * sizeof(int16_t);
    uint64_t done = 0;
    while (done < frames) {
        const uint64_t n = std::min(pieceFrames, frames - done);
        const uint8_t* in = MapOffset(int64_t(m_dataOffset + start + done * frameSize), uint32_t(n * frameSize));
        // A failed mapping returns the frames converted so far, whereas a failed conversion below
        // makes the whole call return 0.
        if (!in)
            break;
        Conversion c { in, static_cast<uint8_t*>(buffer) + done * outFrameBytes, n, m_channels, m_width, m_bigEndian,
            m_float, doubles };
        if (!RunGuarded(&RunConversion, &c))
            return 0;
        done += n;
    }
    return done;
}

uint64_t AudioFileAIFF::Read(int16_t* buffer, uint64_t frames, int64_t position)
{
    return ReadSamples(buffer, frames, position, false);
}

uint64_t AudioFileAIFF::ReadDouble(double* buffer, uint64_t frames, int64_t position)
{
    return ReadSamples(buffer, frames, position, true);
}

// ---------------------------------------------------------------------------------------------
// Writing

bool AudioFileAIFF::WriteHeader(uint64_t frames)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const uint64_t dataSize = uint64_t(m_channels) * uint64_t(m_width) * frames;
    // The form size and the SSND size are 32-bit fields.
    if (dataSize > UINT32_MAX - kHeaderSize) {
        m_status = EFBIG;
        return false;
    }
    uint8_t* h = MapOffset(0, kHeaderSize);
    if (!h)
        return false;
    // The zeros also serve as SSND's offset and block size fields at 46 to 53, which are not set
    // separately.
    std::memset(h, 0, kHeaderSize);
    PutId(h, "FORM");
    // The form size leaves out its own id and size field. Ten stereo frames are 40 bytes, so with
    // the 54-byte header this is 86, and the SSND size is 40 + 8 = 48.
    PutBe32(h + 4, uint32_t(dataSize + kHeaderSize - 8));
    PutId(h + 8, "AIFF");
    PutId(h + 12, "COMM");
    PutBe32(h + 16, 18);
    PutBe16(h + 20, uint16_t(m_channels));
    PutBe32(h + 22, uint32_t(frames));
    PutBe16(h + 26, 16);
    WriteExtendedRate(h + 28, uint32_t(std::max(m_sampleRate, 0)));
    PutId(h + 38, "SSND");
    PutBe32(h + 42, uint32_t(dataSize + 8));
    m_dataSize = dataSize;
    m_dataOffset = kHeaderSize;
    m_formatTag = 1;
    m_savedHeader.assign(h, h + kHeaderSize);
    return true;
}

namespace {

// The MARK chunk of the cue points, sized before it is written. Ids are 16-bit, so at most
// 65535 markers; names are cut to 255 bytes.
std::vector<uint8_t> MakeMarkChunk(const CuePoints& cues, uint64_t rate)
{
    const Marker::List& points = cues.GetList();
    const size_t count = std::min<size_t>(points.size(), UINT16_MAX);
    // The shortened names are kept, so the second pass writes exactly the lengths that the first
    // one counted.
    std::vector<UString> names(count);
    uint64_t size = 2;
    for (size_t i = 0; i < count; ++i) {
        names[i] = points[i]->GetName();
        size_t n = std::min<size_t>(names[i].Length(), 255);
        const auto* p = reinterpret_cast<const uint8_t*>(names[i].c_str());
        // Steps back while the first byte cut off is a UTF-8 continuation byte, so no character is
        // split. With 254 ASCII bytes and then a two-byte character, n goes from 255 to 254.
        while (n < names[i].Length() && n > 0 && (p[n] & 0xC0) == 0x80)
            --n;
        names[i] = names[i].Left(n);
        size += 6 + ((1 + n + 1) & ~size_t(1));
    }
    // Zero-filled, so the pad bytes after names need no writing. The size is even by construction,
    // so the chunk itself needs no pad.
    std::vector<uint8_t> chunk(8 + size, 0);
    uint8_t* b = chunk.data();
    PutId(b, "MARK");
    PutBe32(b + 4, uint32_t(size));
    PutBe16(b + 8, uint16_t(count));
    size_t at = 10;
    for (size_t i = 0; i < count; ++i) {
        const int time = std::max(points[i]->GetTime(), 0);
        PutBe16(b + at, uint16_t(i + 1));
        // The reverse of the conversion in ReadFormChunk: 500 ms at 44100 Hz is frame 22050.
        // Negative times have become 0 above.
        PutBe32(b + at + 2, uint32_t(std::min<uint64_t>(uint64_t(time) * rate / 1000, UINT32_MAX)));
        const size_t n = names[i].Length();
        b[at + 6] = uint8_t(n);
        std::memcpy(b + at + 7, names[i].c_str(), n);
        at += 6 + ((1 + n + 1) & ~size_t(1));
    }
    return chunk;
}

} // namespace

void AudioFileAIFF::EndWrite(const UString& newBaseName)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // With no open descriptor there is nothing to finish, so a call after the file is closed
    // changes nothing.
    if (m_descriptor < 0)
        return;
    // The object holds the cue points it writes as markers: the reopen for reading must not
    // add them a second time.
    const bool ownChunks = m_writing;
    if (m_dataOffset && m_writing && IsWritable()) {
        m_trailerLength = 0;
        const auto* cues = dynamic_cast<const CuePoints*>(GetCuePoints());
        if (m_dataSize && cues && cues->GetCount()) {
            const std::vector<uint8_t> mark = MakeMarkChunk(*cues, uint64_t(std::max(m_sampleRate, 0)));
            // The markers follow the last sample directly, and buffered samples are flushed before
            // the file is extended.
            const int64_t at = int64_t(m_dataOffset + m_dataSize);
            bool written = FlushBuffer() && GrowFile(m_dataSize + mark.size());
            for (size_t done = 0; written && done < mark.size();) {
                const uint32_t piece = uint32_t(std::min<size_t>(1u << 20, mark.size() - done));
                written = WriteHeaderField(at + int64_t(done), mark.data() + done, piece);
                done += piece;
            }
            // The trailer counts only when every piece was written. Otherwise the form size below
            // leaves it out, and the form ends with the samples.
            if (written)
                m_trailerLength = uint32_t(mark.size());
        }
        FlushBuffer();
        uint8_t field[4];
        const uint64_t formSize = uint64_t(m_dataOffset) + m_dataSize + m_trailerLength - 8;
        PutBe32(field, uint32_t(std::min<uint64_t>(formSize, UINT32_MAX)));
        WriteHeaderField(4, field, 4);
        PutBe32(field, uint32_t(m_dataSize + 8));
        // The SSND size field sits 12 bytes before the samples: 54 - 12 = 42, where WriteHeader
        // put it. Together with the form size and the frame count at 22, it is recomputed from
        // m_dataSize to replace the figures from the constructor's frame count.
        WriteHeaderField(int64_t(m_dataOffset) - 12, field, 4);
        const uint64_t frameSize = uint64_t(m_width) * uint64_t(m_channels);
        PutBe32(field, uint32_t(frameSize ? m_dataSize / frameSize : 0));
        WriteHeaderField(22, field, 4);
        // The corrected fields have to be flushed before CloseReset closes the file.
        FlushBuffer();
        m_savedHeader.clear();
        m_savedHeader.shrink_to_fit();
    }
    CloseReset();
    if (m_channels > 0 && m_sampleRate > 0 && m_width > 0)
        SetLength(int(std::min<uint64_t>(
            m_dataSize / uint64_t(m_width) / uint64_t(m_channels) * 1000 / uint64_t(m_sampleRate), INT32_MAX)));
    // Renaming comes after CloseReset, so the file is no longer being written when its name
    // changes.
    if (!newBaseName.IsEmpty())
        Rename(newBaseName.ToWxString());
    if (ownChunks)
        m_metaRead = true;
    SetReadable(true);
}
