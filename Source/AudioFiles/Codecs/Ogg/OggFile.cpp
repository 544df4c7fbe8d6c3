/*
 * Writes and reads Ogg Opus streams. For writing, the constructor emits the two header packets,
 * WriteNative gathers frames into blocks, EncodeBlock adds their packets to the current page, and
 * Finish pads, flushes and closes; m_granule, the page buffer and the lasting m_failed flag tie
 * these steps together. For reading, GetInfo must come first, because it creates the decoder and
 * finds the last page, on which StartDecode and Decode depend. StartDecode hands the object to a
 * background task that fills the target and then deletes the object.
 */
#include "AudioFiles/Codecs/Ogg/OggFile.h"

#include "AudioFiles/Codecs/Core/RateConverter.h"
#include "AudioFiles/Codecs/Decoders.h"
#include "AudioFiles/Codecs/Flac/VorbisComments.h"
#include "AudioFiles/Codecs/Ogg/OPUSCodec.h"
#include "AudioFiles/Codecs/Ogg/OggPage.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "Foundation/Tasks/TaskManager.h"
#include "Foundation/Text/ProductInfo.h"
#include "ObjectModel/Elements/Element.h"

#include <opus.h>

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stream.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t kOpusRate = 48000;
// The space offered to the encoder for one packet. 8191 bytes take 33 lacing values (32 of 255 and
// one of 31), which is what EncodeBlock keeps free on a page.
constexpr uint32_t kMaxPacket = 8191;
// 120 ms at 48 kHz, the longest duration an Opus packet may have; Decode sizes its output buffer
// by it.
constexpr int kMaxPacketFrames = 5760;
constexpr uint64_t kMinimumLength = 91;

void Put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void PutText(std::vector<uint8_t>& b, const char* text, size_t length)
{
    Put32(b, uint32_t(length));
    b.insert(b.end(), text, text + length);
}

} // namespace

// Without a format the object is a reader and the constructor only opens the file; GetInfo does
// the checking. With a format it is a writer, and both header packets are out before the
// constructor returns, so audio pages can follow at once.
OggFile::OggFile(const UString& path, const WaveFormat* format, const N::Element* metaData, wxOutputStream* stream)
    : AudioSink(2)
    , m_path(path.ToWxString())
    , m_page(65536)
    , m_stream(stream)
{
    if (!format) {
        // Silences wxWidgets' own error message; a file that did not open shows up later as a 0
        // from GetInfo.
        wxLogNull quiet;
        m_file.Open(m_path, "rb");
        return;
    }
    m_writing = true;
    // The stream has the format's channels; an encoder that libopus refuses (three or more
    // channels) makes a writer that writes nothing, not even the file, and fails every call.
    m_channels = format->channels;
    m_sampleRate = int(format->samplesPerSec);
    // At 48 kHz the encoder is fed 16-bit samples, at other rates floats. Write and EncodeBlock
    // both branch on this width.
    m_width = GetCurrentSampleRate() == kOpusRate ? 2 : 4;
    m_bytesPerFrame = uint32_t(m_channels) * uint32_t(m_width);
    m_encoder = std::make_unique<OPUSEncoder>(*format);
    m_preSkip = m_encoder->GetLookahead();
    m_failed = !m_encoder->IsValid();
    if (m_failed)
        return;
    // Sized for the wider sample type: 960 frames of four-byte floats are 3840 bytes a channel.
    m_block.resize(size_t(m_channels) * 3840);
    if (!m_stream && !m_file.Open(m_path, "wb+"))
        m_failed = true;

    // The identification packet sits alone on the first page. It is always 19 bytes: 8 for the
    // signature, then version, channels, pre-skip (2), rate (4), gain (2) and mapping family, the
    // last two being 0.
    StartPage();
    m_header[5] = OggPage::kFirst;
    std::vector<uint8_t> head;
    head.insert(head.end(), { 'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, uint8_t(m_channels) });
    Put16(head, uint16_t(std::min<uint32_t>(m_preSkip, 65535)));
    Put32(head, uint32_t(GetCurrentSampleRate()));
    Put16(head, 0);
    head.push_back(0);
    std::memcpy(m_page.data(), head.data(), head.size());
    AddPacket(uint32_t(head.size()));
    WritePage(0, false);

    std::vector<uint8_t> tags { 'O', 'p', 'u', 's', 'T', 'a', 'g', 's' };
    const UString vendor = GetProductVersion();
    PutText(tags, vendor.c_str(), vendor.Length());
    std::vector<uint8_t> comments;
    uint32_t count = 0;
    size_t names = 0;
    const VorbisComments::Name* table = VorbisComments::GetNames(&names);
    for (size_t i = 0; i < names && metaData; ++i) {
        const UString value = N::Property::ToString(metaData->GetValue(UString(table[i].key)));
        if (value.IsEmpty())
            continue;
        const UString comment = UString(table[i].comment) + UString("=") + value;
        PutText(comments, comment.c_str(), comment.Length());
        ++count;
    }
    // The count goes before the comments but is known only after the loop has dropped the empty
    // values, so the comments are collected in a buffer of their own.
    Put32(tags, count);
    tags.insert(tags.end(), comments.begin(), comments.end());
    WriteHeaderPacket(tags.data(), tags.size());
    // Leaves an empty page open, so the first audio packet does not share a page with the tags.
    StartPage();
}

// Splits one packet into lacing values and writes as many pages as it needs. A page holds at most
// 255 * 255 = 65025 bytes, so a packet of 70000 bytes puts 65025 on the first page and 4975 on the
// second.
void OggFile::WriteHeaderPacket(const uint8_t* packet, size_t length)
{
    // A packet longer than a page goes on over continued pages; the pages on which it does not
    // end carry no granule position (-1), the one where it ends granule 0.
    size_t at = 0;
    bool continued = false;
    for (bool ends = false; !ends;) {
        StartPage();
        if (continued)
            m_header[5] = OggPage::kContinued;
        const size_t remaining = length - at;
        size_t bytes = 0;
        while (m_lacingCount < 255) {
            // A value of 255 means that the packet goes on, so a length that is a multiple of 255
            // needs a closing 0: 510 bytes become 255, 255, 0. If the 255 entries run out exactly
            // at the end of the packet, one more page carries just that 0.
            if (remaining - bytes >= 255) {
                m_header[OggPage::kHeaderSize + m_lacingCount++] = 255;
                bytes += 255;
            } else {
                m_header[OggPage::kHeaderSize + m_lacingCount++] = uint8_t(remaining - bytes);
                bytes = remaining;
                ends = true;
                break;
            }
        }
        std::memcpy(m_page.data(), packet + at, bytes);
        m_dataLength = uint32_t(bytes);
        WritePage(ends ? 0 : ~uint64_t(0), false);
        at += bytes;
        continued = true;
    }
}

// Drops the reference taken in StartDecode. Decode puts the earlier m_target back before it
// returns, so this releases the same object.
OggFile::~OggFile()
{
    if (m_target)
        m_target->Release();
}

// Clears the whole header, flags and lacing table included, so flags for a page must be set after
// this call. The sequence number is left alone, as it runs through the whole stream.
void OggFile::StartPage()
{
    std::memset(m_header, 0, sizeof m_header);
    std::memcpy(m_header, "OggS", 4);
    m_lacingCount = 0;
    m_dataLength = 0;
}

// Only does the bookkeeping: the packet's bytes must already lie in m_page at m_dataLength. A
// length of 600 adds the lacing values 255, 255 and 90. The caller makes sure that enough lacing
// entries are free, since a packet is not carried over to another page here.
void OggFile::AddPacket(uint32_t length)
{
    uint32_t rest = length;
    while (rest >= 255 && m_lacingCount < 255) {
        m_header[OggPage::kHeaderSize + m_lacingCount++] = 255;
        rest -= 255;
    }
    if (m_lacingCount < 255)
        m_header[OggPage::kHeaderSize + m_lacingCount++] = uint8_t(rest);
    m_dataLength += length;
}

bool OggFile::WriteBytes(const void* bytes, size_t size)
{
    if (m_stream) {
        m_stream->Write(bytes, size);
        return m_stream->LastWrite() == size && m_stream->IsOk();
    }
    return m_file.IsOpened() && m_file.Write(bytes, size) == size;
}

// Completes the header and writes the page; granule is the position at the end of the last packet
// that finishes on it. A page without lacing values is not written and uses up no sequence number.
// The caller starts the next page.
void OggFile::WritePage(uint64_t granule, bool last)
{
    if (m_lacingCount == 0)
        return;
    if (last)
        m_header[5] |= OggPage::kLast;
    OggPage::PutLe64(m_header + 6, granule);
    OggPage::PutLe32(m_header + 14, OggPage::kSerial);
    OggPage::PutLe32(m_header + 18, m_sequence++);
    // The checksum is defined over the page with its own field set to zero, so the field is
    // cleared first and filled in after both parts have been summed.
    OggPage::PutLe32(m_header + 22, 0);
    m_header[26] = uint8_t(m_lacingCount);
    const size_t headerSize = OggPage::kHeaderSize + m_lacingCount;
    uint32_t crc = OggPage::Crc(m_header, headerSize);
    crc = OggPage::Crc(m_page.data(), m_dataLength, crc);
    OggPage::PutLe32(m_header + 22, crc);
    // Once a write has failed nothing more goes out, but the counters keep moving; callers learn
    // of it through m_failed.
    if (!m_failed && !(WriteBytes(m_header, headerSize) && WriteBytes(m_page.data(), m_dataLength)))
        m_failed = true;
    m_lastPageGranule = granule;
}

// Encodes one full block straight into the page buffer behind the packets already there. The page
// is flushed before encoding, so a packet always has kMaxPacket bytes free. m_granule then still
// stands at the end of the previous block, which is the right position for the page being closed.
void OggFile::EncodeBlock(const uint8_t* frames, int64_t position)
{
    // About a second of audio a page, and never a page beyond 255 lacing values or its buffer.
    if (position == 0 || m_granule >= m_lastPageGranule + kOpusRate || m_pageCapacity - m_dataLength < kMaxPacket
        || m_lacingCount + kMaxPacket / 255 + 1 > 255) {
        WritePage(m_granule, false);
        StartPage();
    }
    uint8_t* out = m_page.data() + m_dataLength;
    int length = 0;
    // The narrowing to 16 bits loses nothing, as a packet is at most 8191 bytes.
    if (m_width == 2)
        length = int16_t(m_encoder->Process(frames, uint64_t(m_blockLength) * m_bytesPerFrame, out, kMaxPacket));
    else
        length = m_encoder->EncodeFloat(reinterpret_cast<const float*>(frames), int(m_blockLength), out, int(kMaxPacket));
    if (length > 0)
        AddPacket(uint32_t(length));
    m_granule += m_blockLength;
}

// Takes frames already in the encoder's sample type and in any amount. With blocks of 960 frames,
// a call with 1000 encodes 960 directly from the caller's memory and holds 40; the next 920 frames
// complete the held block.
uint64_t OggFile::WriteNative(const void* data, uint64_t frames, int64_t position)
{
    if (!m_writing || m_failed || m_finished || !data)
        return 0;
    const auto* in = static_cast<const uint8_t*>(data);
    m_framesWritten += frames;
    uint64_t taken = 0;
    while (taken < frames) {
        // The direct path is open only while no frames are held, as otherwise the blocks would
        // leave in the wrong order.
        if (m_framesHeld == 0 && frames - taken >= m_blockLength) {
            EncodeBlock(in + taken * m_bytesPerFrame, position + int64_t(taken));
            taken += m_blockLength;
            continue;
        }
        // The position of a held block is that of its first frame, so it is noted only when the
        // block is begun.
        if (m_framesHeld == 0)
            m_blockPosition = position + int64_t(taken);
        const uint64_t n = std::min<uint64_t>(m_blockLength - m_framesHeld, frames - taken);
        std::memcpy(m_block.data() + size_t(m_framesHeld) * m_bytesPerFrame, in + taken * m_bytesPerFrame,
            size_t(n) * m_bytesPerFrame);
        m_framesHeld += uint32_t(n);
        taken += n;
        if (m_framesHeld == m_blockLength) {
            EncodeBlock(m_block.data(), m_blockPosition);
            m_framesHeld = 0;
        }
    }
    return m_failed ? 0 : frames;
}

uint64_t OggFile::Write(
    const double* data, uint64_t frames, int64_t position, int channels, int pair, int selection, void* cookie)
{
    // Only the float width is handled here; 16-bit output goes through the base class. The float
    // path accepts exactly the stream's own channel count and returns 0 for another.
    if (m_width != 4)
        return AudioSink::Write(data, frames, position, channels, pair, selection, cookie);
    if (!data || channels != m_channels)
        return 0;
    const size_t samples = size_t(frames) * size_t(m_channels);
    if (m_floats.size() < samples)
        m_floats.resize(samples);
    for (size_t i = 0; i < samples; ++i)
        m_floats[i] = float(data[i]);
    return WriteNative(m_floats.data(), frames, position);
}

// Ends the stream once: a second call, or a call on a reader, returns 0, as does a failure. The
// stream or file is still flushed after an earlier write error.
int OggFile::Finish()
{
    if (!m_writing || m_finished)
        return 0;
    m_finished = true;
    if (!m_failed) {
        // The held frames are padded with silence to a block; then silent blocks follow until
        // the packets hold the pre-skip and every frame written, so that the encoder's
        // look-ahead is flushed. The last page's granule position is the pre-skip plus the
        // frames written: decoders trim the stream's end to exactly that length.
        const uint64_t end = uint64_t(m_preSkip) + m_framesWritten;
        if (m_framesHeld > 0 || m_lacingCount == 0 || m_granule < end) {
            std::memset(m_block.data() + size_t(m_framesHeld) * m_bytesPerFrame, 0,
                size_t(m_blockLength - m_framesHeld) * m_bytesPerFrame);
            EncodeBlock(m_block.data(), int64_t(m_lastPageGranule));
            m_framesHeld = 0;
            std::memset(m_block.data(), 0, m_block.size());
            while (m_granule < end)
                EncodeBlock(m_block.data(), int64_t(m_lastPageGranule));
        }
        WritePage(end, true);
    }
    if (m_stream) {
        m_stream->Sync();
        if (!m_stream->IsOk())
            m_failed = true;
    } else if (m_file.IsOpened()) {
        if (!m_file.Flush())
            m_failed = true;
        if (!m_file.Close())
            m_failed = true;
    }
    return m_failed ? 0 : 1;
}

// Finds the comment packet in a block of bytes from the start of a file, without needing an
// OggFile object. Null input, a missing second page or a packet that is not OpusTags gives null.
N::Element* OggFile::ReadTags(const uint8_t* bytes, size_t size)
{
    if (!bytes)
        return nullptr;
    size_t at = 0;
    size_t headerSize = 0;
    size_t bodySize = 0;
    while (at < size && OggPage::Measure(bytes + at, size - at, &headerSize, &bodySize)) {
        const uint8_t* page = bytes + at;
        at += headerSize + bodySize;
        // Page numbers start at 0, so the comment packet begins on page 1.
        if (OggPage::Le32(page + 18) != 1 || bodySize < 33)
            continue;
        // The first packet of the page: lacing values up to the first below 255, going on over
        // the continued pages that follow while it has not ended (as far as the bytes reach).
        std::vector<uint8_t> packet;
        bool open = true;
        for (size_t i = OggPage::kHeaderSize, offset = headerSize; i < headerSize && open; ++i) {
            packet.insert(packet.end(), page + offset, page + offset + page[i]);
            offset += page[i];
            open = page[i] == 255;
        }
        while (open && at < size && OggPage::Measure(bytes + at, size - at, &headerSize, &bodySize)) {
            const uint8_t* next = bytes + at;
            at += headerSize + bodySize;
            if (!(next[5] & OggPage::kContinued))
                break;
            for (size_t i = OggPage::kHeaderSize, offset = headerSize; i < headerSize && open; ++i) {
                packet.insert(packet.end(), next + offset, next + offset + next[i]);
                offset += next[i];
                open = next[i] == 255;
            }
        }
        // The smallest packet is the 8-byte signature and two 32-bit fields, the vendor length and
        // the comment count. The signature is cut off before the list is parsed.
        if (packet.size() < 16 || std::memcmp(packet.data(), "OpusTags", 8) != 0)
            return nullptr;
        N::Element* metaData = nullptr;
        return VorbisComments::ParseList(packet.data() + 8, packet.size() - 8, &metaData);
    }
    return nullptr;
}

// Probes the file and returns its length in frames, 0 if it cannot be used. The first page gives
// the channels and the pre-skip, the last one the length. It also creates the decoder and sets
// m_pageCount, without which StartDecode refuses.
uint64_t OggFile::GetInfo(int* channels)
{
    if (m_writing || !m_file.IsOpened())
        return 0;
    const wxFileOffset length = m_file.Length();
    if (length < wxFileOffset(kMinimumLength))
        return 0;
    m_fileLength = uint64_t(length);
    m_file.Seek(0);
    size_t n = size_t(std::min<uint64_t>(m_page.size(), m_fileLength));
    if (m_file.Read(m_page.data(), n) != n)
        return 0;
    const uint8_t* b = m_page.data();
    size_t headerSize = 0;
    size_t bodySize = 0;
    // The identification header must be on page 0 and complete; the reads up to head[11] rely on
    // the 19 bytes checked here.
    if (!OggPage::Measure(b, n, &headerSize, &bodySize) || OggPage::Le32(b + 18) != 0 || b[26] == 0
        || bodySize < 19)
        return 0;
    const uint8_t* head = b + headerSize;
    if (std::memcmp(head, "OpusHead", 8) != 0 || head[8] == 0 || head[9] < 1 || head[9] > 2)
        return 0;
    m_channels = head[9];
    // Opus is decoded at 48 kHz whatever input rate the header names, so that field is not read.
    m_sampleRate = int(kOpusRate);
    m_preSkip = uint32_t(head[10]) | uint32_t(head[11]) << 8;
    WaveFormat format;
    format.formatTag = 0x704F;
    format.channels = uint16_t(m_channels);
    format.samplesPerSec = uint32_t(kOpusRate);
    m_decoder = std::make_unique<OPUSDecoder>(format);

    // The last page: the last "OggS" from the end whose page is whole and carries a good CRC.
    const uint64_t tail = std::min<uint64_t>(m_page.size(), m_fileLength);
    m_file.Seek(wxFileOffset(m_fileLength - tail));
    n = size_t(tail);
    if (m_file.Read(m_page.data(), n) != n)
        return 0;
    bool found = false;
    // Walks backwards from the last place where a page header still fits. The minimum length
    // checked above keeps the subtraction from wrapping. The cheap test for 'O' comes first, so
    // the checksum is computed only for likely pages; it rules out an "OggS" that occurs inside
    // audio data.
    for (size_t at = n - OggPage::kHeaderSize + 1; at-- > 0;) {
        if (b[at] != 'O' || !OggPage::Measure(b + at, n - at, &headerSize, &bodySize)
            || !OggPage::HasValidCrc(b + at, headerSize, bodySize))
            continue;
        m_pageCount = OggPage::Le32(b + at + 18) + 1;
        m_lastPageGranule = OggPage::Le64(b + at + 6);
        // A stream that does not end on its last page, or bytes after it that are no whole
        // page: the file was cut, and its real length is not known.
        m_truncated = !(b[at + 5] & OggPage::kLast) || at + headerSize + bodySize < n;
        found = true;
        break;
    }
    m_file.Seek(0);
    // A granule below the pre-skip, -1 included, would make the unsigned subtraction below wrap to
    // a huge length. Resetting m_pageCount keeps a later decode from starting.
    if (!found || m_pageCount == 0 || int64_t(m_lastPageGranule) < int64_t(m_preSkip)) {
        m_pageCount = 0;
        return 0;
    }
    if (channels)
        *channels = m_channels;
    // The granule counts the pre-skip too: 48312 with a pre-skip of 312 is 48000 samples, one
    // second at 48 kHz.
    return (m_lastPageGranule - m_preSkip) * GetCurrentSampleRate() / kOpusRate;
}

// On true the object belongs to the task, which deletes it after decoding, so the caller must not
// touch it again. On false nothing was started and the caller still owns it. The extra reference
// keeps the target alive until the destructor runs.
bool OggFile::StartDecode(AudioFile* target)
{
    if (m_pageCount == 0 || !target || !m_decoder)
        return false;
    target->AddRef();
    m_target = target;
    auto step = [](void* self) -> double {
        auto* file = static_cast<OggFile*>(self);
        file->Decode(file->m_target);
        delete file;
        return 1.0;
    };
    TaskManager::Get()->AddCallbackTask(
        wxString::Format(_("Decoding: %s"), wxFileName(m_path).GetName()), step, this);
    return true;
}

// Moves the unread bytes from keepFrom on to the front of m_page and reads more behind them. True
// means that new bytes arrived; at the end of the file or on an error it is false. Offsets into
// the buffer held by the caller are invalid afterwards.
bool OggFile::Fill(size_t keepFrom)
{
    const size_t keep = m_bufferLength - keepFrom;
    std::memmove(m_page.data(), m_page.data() + keepFrom, keep);
    m_bufferLength = keep;
    const size_t n = m_file.Read(m_page.data() + keep, m_page.size() - keep);
    if (n == size_t(wxInvalidOffset))
        return false;
    m_bufferLength += n;
    return n > 0;
}

// Interleaves 16-bit samples into the target's layout and writes them at m_outputPosition. The
// stride is the distance between two samples of one channel: the channel count for interleaved
// input, 1 for converter output.
bool OggFile::WriteTarget(const int16_t* const* channels, size_t stride, uint64_t count)
{
    // Cuts off whatever lies beyond the expected length, such as the padding of the last packet or
    // the silence used for draining. The inner minimum keeps the subtraction from going below
    // zero. Having nothing left to write counts as success.
    count = std::min<uint64_t>(count, m_targetFrames - std::min<uint64_t>(m_targetFrames, uint64_t(m_outputPosition)));
    if (count == 0)
        return true;
    const size_t frameSize = size_t(m_targetChannels) * size_t(m_targetWidth);
    m_frameBytes.resize(size_t(count) * frameSize);
    for (uint64_t i = 0; i < count; ++i)
        for (int c = 0; c < m_targetChannels; ++c) {
            const int32_t s = channels[c][i * stride];
            uint8_t* to = m_frameBytes.data() + i * frameSize + size_t(c) * size_t(m_targetWidth);
            // A 16-bit sample becomes the upper two bytes of a 24-bit one: 0x1234 is stored as 00
            // 34 12.
            if (m_targetWidth == 3) {
                to[0] = 0;
                to[1] = uint8_t(s);
                to[2] = uint8_t(s >> 8);
            } else {
                to[0] = uint8_t(s);
                to[1] = uint8_t(s >> 8);
            }
        }
    const uint64_t done = m_target->Write(m_frameBytes.data(), count, m_outputPosition);
    m_outputPosition += int64_t(done);
    return done == count;
}

// Maps the stream's channels to the target's and converts the rate where needed. A mono stream
// fills both channels of a stereo target; a mono target gets the first channel of a stereo stream,
// with no mixing.
bool OggFile::WriteDecoded(const int16_t* frames, uint64_t count, int channels, int64_t position48k)
{
    const int16_t* sources[2];
    if (!m_converters[0]) {
        for (int c = 0; c < m_targetChannels; ++c)
            sources[c] = frames + std::min(c, channels - 1);
        return WriteTarget(sources, size_t(channels), count);
    }
    // The smallest amount over the channels is used, so that WriteTarget never reads past what a
    // converter has produced.
    uint64_t produced = UINT64_MAX;
    for (int c = 0; c < m_targetChannels; ++c) {
        const uint64_t room = m_converters[c]->GetRoom(count);
        m_convertOut[c].resize(size_t(room));
        produced = std::min(produced,
            m_converters[c]->Convert(
                frames + std::min(c, channels - 1), count, m_convertOut[c].data(), room, 1, position48k));
        sources[c] = m_convertOut[c].data();
    }
    return WriteTarget(sources, 1, produced);
}

// Walks the pages from the start, joins lacing segments into packets, decodes them and writes the
// result until the last granule position is reached. GetInfo must have succeeded before. The
// target is closed with EndWrite even when the decoding stopped early.
void OggFile::Decode(AudioFile* target)
{
    if (!target || !m_decoder || m_pageCount == 0)
        return;
    m_targetChannels = std::clamp(target->GetChannels(), 1, 2);
    m_targetWidth = target->GetSampleWidth() == 3 ? 3 : 2;
    const uint64_t rate = target->GetSampleRate() > 0 ? uint64_t(target->GetSampleRate()) : kOpusRate;
    AudioFile* saved = m_target;
    m_target = target;
    // Expected length at the target's rate: 96000 samples at 48 kHz become 88200 at 44.1 kHz.
    // WriteTarget stops there.
    m_targetFrames = (m_lastPageGranule - m_preSkip) * rate / kOpusRate;
    m_outputPosition = 0;
    bool usable = true;
    if (rate != kOpusRate)
        for (int c = 0; c < m_targetChannels; ++c) {
            m_converters[c] = std::make_unique<RateConverter>(int(kOpusRate), int(rate), m_channels);
            usable = usable && m_converters[c]->IsValid();
        }
    m_decoded.resize(size_t(kMaxPacketFrames) * size_t(m_channels));
    m_packet.reserve(65536);
    m_file.Seek(0);
    m_bufferLength = 0;
    Fill(0);
    size_t at = 0;
    uint32_t pageIndex = 2;
    bool inHeaders = true;
    uint32_t preSkip = m_preSkip;
    // Counts decoded 48 kHz samples including the pre-skip, so that it can be compared with
    // granule positions.
    int64_t position48k = 0;
    bool ok = usable;
    bool packetOpen = false;
    while (ok && pageIndex < m_pageCount && uint64_t(position48k) < m_lastPageGranule) {
        size_t headerSize = 0;
        size_t bodySize = 0;
        if (!OggPage::Measure(m_page.data() + at, m_bufferLength - at, &headerSize, &bodySize)) {
            // Refill when the page may run past the bytes read; otherwise the walk ends here.
            if (at == 0 || !Fill(at))
                break;
            at = 0;
            continue;
        }
        const uint8_t* page = m_page.data() + at;
        const uint32_t sequence = OggPage::Le32(page + 18);
        const int64_t granule = int64_t(OggPage::Le64(page + 6));
        at += headerSize + bodySize;
        if (inHeaders) {
            // The header pages: OpusHead, then the OpusTags packet, which may span pages. The
            // audio starts on the page after the one where it ends.
            if (sequence > 0 && page[headerSize - 1] != 255) {
                inHeaders = false;
                pageIndex = sequence + 1;
            }
            continue;
        }
        if (sequence < pageIndex) {
            // A page out of order: nothing is decoded, the position follows its granule.
            if (granule >= 0)
                position48k = granule;
            m_packet.clear();
            packetOpen = false;
            continue;
        }
        // The bytes of an unfinished packet are kept only if this page continues it; otherwise
        // they are dropped, so they are not joined to a different packet.
        if (!(page[5] & OggPage::kContinued) || !packetOpen)
            m_packet.clear();
        const uint8_t* data = page + headerSize;
        bool skipRest = false;
        for (size_t i = OggPage::kHeaderSize; i < headerSize && !skipRest; ++i) {
            const uint8_t lace = page[i];
            if (m_packet.size() + lace <= 65536 * 4)
                m_packet.insert(m_packet.end(), data, data + lace);
            data += lace;
            // 255 means that more of the packet follows, possibly on the next page, which is why
            // packetOpen outlives this loop.
            packetOpen = lace == 255;
            if (packetOpen)
                continue;
            const uint8_t* packet = m_packet.data();
            const int size = int(m_packet.size());
            if (size == 0)
                continue;
            const int count = opus_packet_get_nb_frames(packet, size);
            const int perFrame = opus_packet_get_samples_per_frame(packet, int(kOpusRate));
            // Checked before decoding because m_decoded holds 5760 frames a channel. Three frames
            // of 960 samples make 2880 and pass; an unreadable or longer packet makes the rest of
            // the page be skipped.
            if (count <= 0 || perFrame <= 0 || count * perFrame > kMaxPacketFrames) {
                skipRest = true;
                break;
            }
            uint64_t frames = m_decoder->Process(packet, uint64_t(size), m_decoded.data(), m_decoded.size() * 2);
            m_packet.clear();
            if (frames == 0)
                continue;
            uint64_t skip = 0;
            // The pre-skip can span several packets. With 312 left and 960 decoded, 648 frames are
            // written; a packet that lies wholly inside it writes nothing but still advances the
            // position.
            if (preSkip > 0) {
                skip = std::min<uint64_t>(preSkip, frames);
                preSkip -= uint32_t(skip);
            }
            if (skip < frames)
                ok = WriteDecoded(m_decoded.data() + skip * uint64_t(m_channels), frames - skip, m_channels, position48k);
            position48k += int64_t(frames);
            if (!ok)
                break;
        }
        if (skipRest) {
            m_packet.clear();
            packetOpen = false;
        }
        // A negative granule marks a page on which no packet ends, so it does not count as
        // progress.
        if (granule < 0)
            continue;
        ShowTaskProgress(wxString(), double(pageIndex + 1) / double(m_pageCount));
        ++pageIndex;
    }
    // What the converters still hold comes out with a little silence after it.
    if (ok && m_converters[0]) {
        std::fill(m_decoded.begin(), m_decoded.end(), 0);
        // Each round feeds 120 ms of silence. The rounds end once the expected length is reached,
        // and their limit of 8 stops the loop if the converters or the target yield nothing more.
        for (int round = 0; round < 8 && uint64_t(m_outputPosition) < m_targetFrames; ++round) {
            WriteDecoded(m_decoded.data(), kMaxPacketFrames, m_channels, position48k);
            position48k += kMaxPacketFrames;
        }
    }
    for (auto& converter : m_converters)
        converter.reset();
    target->EndWrite(UString());
    m_target = saved;
    // A damaged file keeps what was decoded; the user learns how much that is.
    if (m_truncated || uint64_t(m_outputPosition) < m_targetFrames)
        ReportDamagedImport(
            UString(m_path), uint64_t(m_outputPosition), m_truncated ? 0 : m_targetFrames, int(rate));
}

namespace {

// The importer's view of an Ogg Opus file: the probe and the background decode.
class OggDecoder : public AudioDecoder {
public:
    explicit OggDecoder(const DecoderSource& source)
        : m_file(new OggFile(source.path, nullptr, nullptr))
    {
    }
    ~OggDecoder() override { delete m_file; }
    // Opening only probes the file; a length of 0 frames means that it cannot be imported.
    bool Open(DecoderInfo& info) override
    {
        info.frames = m_file->GetInfo(&info.channels);
        return info.frames > 0;
    }
    // Only the first target is used, as the decoder writes a single mono or stereo file. If the
    // start fails, m_file stays here and the destructor deletes it.
    bool Start(AudioFile* first, AudioFile*, uint64_t) override
    {
        if (!m_file->StartDecode(first))
            return false;
        m_file = nullptr; // the task owns it now
        return true;
    }

private:
    OggFile* m_file;
};

// Registers the decoder factory and the comment reader during static initialisation. A source that
// comes with a stream is declined, because OggFile reads only by path.
const bool s_installed = [] {
    DecoderRegistry& registry = GetDecoderRegistry();
    registry.ogg = [](const DecoderSource& source) -> AudioDecoder* {
        if (source.stream && *source.stream)
            return nullptr;
        return new OggDecoder(source);
    };
    registry.readOggComments = &OggFile::ReadTags;
    return true;
}();

} // namespace
