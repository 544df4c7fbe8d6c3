/*
 * Samples are gathered into numbered pieces, encoded by helper threads in parallel and written
 * strictly in piece order. The feeding thread drives it: GetRoom takes a slot, Commit fills and
 * queues it, and Finish queues the rest, waits for the writer and patches the header. Piece n
 * lives in slot n modulo the slot count, and the counters m_written <= m_claimed <= m_queued, with
 * each slot's state, say which thread owns it. The counters and states change under m_mutex, and
 * m_changed wakes the waiting threads, while samples and coded bytes are touched outside the lock
 * by the slot's current owner.
 */
#include "AudioFiles/Codecs/Flac/PiecedFlacEncoder.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>

namespace {

constexpr unsigned kMaxHelpers = 4;

// Entry i is the CRC (polynomial 0x07) of the single byte i. Bits shifted above the low eight are
// ignored by the 0x80 test and dropped by the cast, so entry 1 ends as 0x107 cut to 0x07.
constexpr std::array<uint8_t, 256> MakeCrc8Table()
{
    std::array<uint8_t, 256> table {};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1;
        table[i] = uint8_t(crc);
    }
    return table;
}

// CRC-16 (polynomial 0x8005, MSB first) eight bytes at a time: table k gives the CRC of a byte
// followed by k zero bytes.
constexpr std::array<std::array<uint16_t, 256>, 8> MakeCrc16Tables()
{
    std::array<std::array<uint16_t, 256>, 8> tables {};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1;
        tables[0][i] = uint16_t(crc);
    }
    for (unsigned i = 0; i < 256; ++i)
        for (size_t k = 1; k < 8; ++k) {
            const uint16_t previous = tables[k - 1][i];
            // Appending one zero byte to a message is one step of the bytewise CRC, so each table
            // follows from the one before it.
            tables[k][i] = uint16_t(uint16_t(previous << 8) ^ tables[0][previous >> 8]);
        }
    return tables;
}

constexpr std::array<uint8_t, 256> kCrc8 = MakeCrc8Table();
constexpr std::array<std::array<uint16_t, 256>, 8> kCrc16 = MakeCrc16Tables();

uint8_t Crc8(const uint8_t* p, size_t n)
{
    uint8_t crc = 0;
    for (size_t i = 0; i < n; ++i)
        crc = kCrc8[crc ^ p[i]];
    return crc;
}

// The running CRC is folded into the first two bytes of each group of eight. p[0] has seven bytes
// after it and so uses table 7, down to p[7] with table 0. The remaining 0 to 7 bytes go one at a
// time with the same result.
uint16_t Crc16(const uint8_t* p, size_t n)
{
    uint16_t crc = 0;
    for (; n >= 8; n -= 8, p += 8)
        crc = uint16_t(kCrc16[7][p[0] ^ (crc >> 8)] ^ kCrc16[6][p[1] ^ (crc & 0xFF)] ^ kCrc16[5][p[2]]
            ^ kCrc16[4][p[3]] ^ kCrc16[3][p[4]] ^ kCrc16[2][p[5]] ^ kCrc16[1][p[6]] ^ kCrc16[0][p[7]]);
    for (; n > 0; --n, ++p)
        crc = uint16_t(uint16_t(crc << 8) ^ kCrc16[0][(crc >> 8) ^ *p]);
    return crc;
}

// A frame number in FLAC's UTF-8-like coding; the count of bytes (1 to 6).
size_t CodeNumber(uint32_t number, uint8_t* to)
{
    if (number < 0x80) {
        to[0] = uint8_t(number);
        return 1;
    }
    size_t length = 2;
    // A code of length n >= 2 carries 5n + 1 bits: 11 bits in two bytes, 16 in three, 31 in six.
    // 4096 needs 13 bits, so it takes three bytes: E1 80 80.
    while (length < 6 && number >= (uint32_t(1) << (5 * length + 1)))
        ++length;
    for (size_t i = length - 1; i > 0; --i) {
        to[i] = uint8_t(0x80 | (number & 0x3F));
        number >>= 6;
    }
    // The shifted mask leaves as many leading one bits in the low byte as the code has bytes: 0xC0
    // for two, 0xE0 for three. What remains of number fills the bits below.
    to[0] = uint8_t((0xFF00u >> length) | number);
    return length;
}

// Appends one coded frame of a fixed-block stream with number as its frame number: the header
// with the new number and its CRC-8, the subframes as they were, a new CRC-16. False when the
// bytes are not such a frame. The new size goes to *size.
bool AppendRenumbered(
    std::vector<uint8_t>& out, const uint8_t* frame, size_t bytes, uint32_t number, uint32_t* size)
{
    // FF F8 is the frame sync code with the blocking bit clear, which means the header carries a
    // frame number and not a sample number.
    if (bytes < 8 || frame[0] != 0xFF || frame[1] != 0xF8)
        return false;
    const uint8_t lead = frame[4];
    size_t numberBytes = 1;
    if (lead >= 0x80) {
        // Counts the leading one bits of the first number byte, which give the code's length: 0xE1
        // gives 3. A count of 1 is a continuation byte and 7 is too long for a frame number, so
        // both are refused.
        while (numberBytes < 7 && (lead & (0x80 >> numberBytes)))
            ++numberBytes;
        if (numberBytes < 2 || numberBytes > 6)
            return false;
    }
    const unsigned sizeCode = frame[2] >> 4;
    const unsigned rateCode = frame[2] & 0x0F;
    if (rateCode == 15)
        return false;
    // Block sizes and rates without a code of their own are stored after the number, in one or two
    // bytes each. A size code of 7 with a rate code of 9 gives 2 extra bytes, which puts the CRC-8
    // at 4 + 1 + 2 = 7 for a one-byte number.
    const size_t extra = (sizeCode == 6          ? 1
                                 : sizeCode == 7 ? 2
                                                 : 0)
        + (rateCode == 12        ? 1
                : rateCode >= 13 ? 2
                                 : 0);
    const size_t crcAt = 4 + numberBytes + extra; // the old header's CRC-8
    // The CRC-8 and the two bytes of CRC-16 must fit, or the subframe length computed below would
    // wrap around.
    if (crcAt + 3 > bytes)
        return false;
    uint8_t coded[6];
    const size_t codedBytes = CodeNumber(number, coded);
    // The frame can grow: local frame 5 of piece 4 becomes 4 * 32 + 5 = 133, which takes two bytes
    // where 5 took one.
    const size_t newBytes = bytes - numberBytes + codedBytes;
    const size_t start = out.size();
    out.resize(start + newBytes);
    // Taken after the resize, which may move the vector's storage.
    uint8_t* p = out.data() + start;
    std::memcpy(p, frame, 4);
    std::memcpy(p + 4, coded, codedBytes);
    std::memcpy(p + 4 + codedBytes, frame + 4 + numberBytes, extra);
    const size_t header = 4 + codedBytes + extra;
    // The CRC-8 covers the header before it, and the CRC-16 below covers the whole frame including
    // this byte, so the two must be computed in this order.
    p[header] = Crc8(p, header);
    std::memcpy(p + header + 1, frame + crcAt + 1, bytes - crcAt - 3);
    const uint16_t crc = Crc16(p, newBytes - 2);
    p[newBytes - 2] = uint8_t(crc >> 8);
    p[newBytes - 1] = uint8_t(crc);
    *size = uint32_t(newBytes);
    return true;
}

void Put24(uint8_t* to, uint32_t value)
{
    to[0] = uint8_t(value >> 16);
    to[1] = uint8_t(value >> 8);
    to[2] = uint8_t(value);
}

} // namespace

// Owns the MD5 context. The allocation can fail, so Create tests the pointer before any use.
struct PiecedFlacEncoder::Checksum {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~Checksum() { EVP_MD_CTX_free(context); }
};

// What a piece's encoder writes goes to its slot, frames renumbered from firstNumber on.
struct PiecedFlacEncoder::PieceOutput {
    Slot* slot = nullptr;
    uint32_t firstNumber = 0;
    uint32_t frames = 0;
    bool keepHeader = false;
    bool ok = true;

    // The encoder's own final STREAMINFO: its frame sizes stand for a stream without frames.
    static void OnMetadata(const FLAC__StreamEncoder*, const FLAC__StreamMetadata* metadata, void* data)
    {
        // Called while the encoder finishes, after its last frame. Without this a piece with no
        // frames would keep the UINT32_MAX minimum that EncodePiece starts from.
        auto& output = *static_cast<PieceOutput*>(data);
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO && output.frames == 0) {
            output.slot->minFrameBytes = metadata->data.stream_info.min_framesize;
            output.slot->maxFrameBytes = metadata->data.stream_info.max_framesize;
        }
    }
};

// Finishing a libFLAC encoder resets its settings, so this runs before each initialisation, also
// when an encoder is reused. The total estimate goes to the first piece alone because the other
// pieces' STREAMINFO is thrown away.
bool PiecedFlacEncoder::Configure(FLAC__StreamEncoder* encoder, const Settings& settings, bool first)
{
    return FLAC__stream_encoder_set_verify(encoder, false)
        && FLAC__stream_encoder_set_compression_level(encoder, 5)
        && FLAC__stream_encoder_set_blocksize(encoder, kBlockFrames)
        && FLAC__stream_encoder_set_channels(encoder, settings.channels)
        && FLAC__stream_encoder_set_bits_per_sample(encoder, settings.bits)
        && FLAC__stream_encoder_set_sample_rate(encoder, settings.rate)
        && FLAC__stream_encoder_set_total_samples_estimate(encoder, first ? settings.totalEstimate : 0)
        && (!first || !settings.metadata
            || FLAC__stream_encoder_set_metadata(encoder, settings.metadata, settings.metadataCount));
}

std::unique_ptr<PiecedFlacEncoder> PiecedFlacEncoder::Create(FILE* file, const Settings& settings)
{
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown; that and a single core both
    // give no helpers, and Create returns null. Eight cores give 4 helpers and, below, 9 slots.
    const unsigned helpers = std::min(kMaxHelpers, cores > 1 ? cores - 1 : 0);
    if (!file || helpers == 0 || settings.channels == 0 || (settings.bits != 16 && settings.bits != 24))
        return nullptr;
    // Settings libFLAC refuses are found here, before anything is written, by setting up the
    // encoder that stands in for a failed helper.
    FLAC__StreamEncoder* probe = FLAC__stream_encoder_new();
    // Initialising an encoder already emits the stream marker and metadata, so the probe needs a
    // callback that drops them.
    const auto discard = [](const FLAC__StreamEncoder*, const FLAC__byte[], size_t, uint32_t, uint32_t,
                             void*) { return FLAC__STREAM_ENCODER_WRITE_STATUS_OK; };
    const bool usable = probe && Configure(probe, settings, false)
        && FLAC__stream_encoder_init_stream(probe, discard, nullptr, nullptr, nullptr, nullptr)
            == FLAC__STREAM_ENCODER_INIT_STATUS_OK
        && FLAC__stream_encoder_finish(probe);
    if (probe)
        FLAC__stream_encoder_delete(probe);
    if (!usable)
        return nullptr;

    // The slot count bounds the memory: a full stereo piece holds 131072 * 2 samples of 4 bytes, 1
    // MiB, besides its coded bytes.
    std::unique_ptr<PiecedFlacEncoder> encoder(
        new PiecedFlacEncoder(file, settings, size_t(helpers) * 2 + 1));
    if (!encoder->m_checksum->context || !EVP_DigestInit_ex(encoder->m_checksum->context, EVP_md5(), nullptr))
        return nullptr;
    // The helpers and the writer are started from the feeding thread and so run at its priority.
    for (unsigned i = 0; i < helpers; ++i) {
        // Fewer helpers than planned still work, so a thread that cannot start just ends the loop.
        try {
            encoder->m_helpers.emplace_back([self = encoder.get()] { self->RunHelper(); });
        } catch (const std::system_error&) {
            break;
        }
    }
    if (encoder->m_helpers.empty())
        return nullptr;
    try {
        encoder->m_writer = std::thread([self = encoder.get()] { self->RunWriter(); });
    } catch (const std::system_error&) {
        // Destroying encoder here stops and joins the helpers already running.
        return nullptr;
    }
    return encoder;
}

PiecedFlacEncoder::PiecedFlacEncoder(FILE* file, const Settings& settings, size_t slots)
    : m_file(file)
    , m_settings(settings)
    , m_sampleBytes(settings.bits / 8)
    , m_slots(slots)
    , m_checksum(std::make_unique<Checksum>())
{
}

// The threads are joined first because the writer uses m_ownEncoder. Without a preceding Finish,
// pieces not yet encoded are dropped and the STREAMINFO is not completed.
PiecedFlacEncoder::~PiecedFlacEncoder()
{
    StopHelpers();
    if (m_ownEncoder)
        FLAC__stream_encoder_delete(m_ownEncoder);
}

// Can be called twice, as Finish and then the destructor do: the helper list is empty and the
// writer no longer joinable the second time. The flag is set under the mutex so that a thread
// about to wait cannot miss it.
void PiecedFlacEncoder::StopHelpers()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread& helper : m_helpers)
        helper.join();
    m_helpers.clear();
    if (m_writer.joinable())
        m_writer.join();
}

void PiecedFlacEncoder::RunHelper()
{
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    for (;;) {
        Slot* slot = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Pieces are claimed in queue order. A stop wins over queued work, which is why Finish
            // waits for all pieces to be written before it stops the threads.
            m_changed.wait(lock, [&] { return m_stop || m_claimed < m_queued; });
            if (m_stop)
                break;
            slot = &m_slots[m_claimed % m_slots.size()];
            ++m_claimed;
            slot->state = SlotState::Encoding;
        }
        // Runs without the lock, so helpers encode in parallel. If no encoder could be created the
        // piece is marked Failed and the writer tries it itself.
        const bool ok = encoder && EncodePiece(encoder, *slot);
        if (!ok && encoder) {
            // An encoder that failed is not trusted again.
            FLAC__stream_encoder_delete(encoder);
            encoder = FLAC__stream_encoder_new();
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            slot->state = ok ? SlotState::Encoded : SlotState::Failed;
        }
        m_changed.notify_all();
    }
    if (encoder)
        FLAC__stream_encoder_delete(encoder);
}

bool PiecedFlacEncoder::EncodePiece(FLAC__StreamEncoder* encoder, Slot& slot)
{
    const bool first = slot.piece == 0;
    PieceOutput output;
    output.slot = &slot;
    // Piece 3 starts at frame number 96. This holds because every piece but the last is full: a
    // partly filled one is queued by Finish alone.
    output.firstNumber = uint32_t(slot.piece * kBlocksPerPiece);
    output.keepHeader = first;
    // The slot may hold an earlier piece's bytes, or partial output of a failed attempt at this
    // one.
    slot.bytes.clear();
    slot.headerBytes = 0;
    slot.minFrameBytes = UINT32_MAX;
    slot.maxFrameBytes = 0;
    if (!Configure(encoder, m_settings, first)
        || FLAC__stream_encoder_init_stream(
               encoder, &PiecedFlacEncoder::OnWrite, nullptr, nullptr, &PieceOutput::OnMetadata, &output)
            != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        return false;
    bool ok = slot.frames == 0
        || FLAC__stream_encoder_process_interleaved(encoder, slot.samples.data(), slot.frames);
    // Finish is called even after a failed process call, to bring the encoder back to its
    // uninitialised state. It also emits the last block, which may be shorter than kBlockFrames.
    ok = FLAC__stream_encoder_finish(encoder) && ok;
    return ok && output.ok && (!first || slot.headerBytes > 0);
}

FLAC__StreamEncoderWriteStatus PiecedFlacEncoder::OnWrite(const FLAC__StreamEncoder*,
    const FLAC__byte buffer[], size_t bytes, uint32_t samples, uint32_t, void* data)
{
    auto& output = *static_cast<PieceOutput*>(data);
    Slot& slot = *output.slot;
    // libFLAC passes a sample count of 0 for metadata and otherwise hands over one whole frame per
    // call, which AppendRenumbered relies on.
    if (samples == 0) {
        // Metadata: the first piece's is the file's; the others' are not wanted.
        if (output.keepHeader && output.frames == 0) {
            slot.bytes.insert(slot.bytes.end(), buffer, buffer + bytes);
            slot.headerBytes = slot.bytes.size();
        }
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    }
    uint32_t size = 0;
    if (!AppendRenumbered(slot.bytes, buffer, bytes, output.firstNumber + output.frames, &size)) {
        output.ok = false;
        // Aborts the encoding, so EncodePiece fails and the piece is not written from incomplete
        // bytes.
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    ++output.frames;
    slot.minFrameBytes = std::min(slot.minFrameBytes, size);
    slot.maxFrameBytes = std::max(slot.maxFrameBytes, size);
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

void PiecedFlacEncoder::AcquireSlot()
{
    // The slot of the next piece is free once the piece that used it before has been written.
    Slot& slot = m_slots[m_queued % m_slots.size()];
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // With 9 slots, piece 9 reuses slot 0 and waits until m_written is at least 1. m_queued
        // can be read outside the lock on this thread because no other thread changes it.
        m_changed.wait(lock, [&] { return m_written + m_slots.size() > m_queued; });
        slot.state = SlotState::Filling;
    }
    slot.piece = m_queued;
    slot.frames = 0;
    slot.samples.resize(size_t(kPieceFrames) * m_settings.channels);
    m_filling = &slot;
}

void PiecedFlacEncoder::QueueSlot()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_filling->state = SlotState::Queued;
        ++m_queued;
    }
    m_filling = nullptr;
    m_changed.notify_all();
}

// May block until a slot is free. With 131000 frames in the piece, a request for 4096 is lowered
// to 72, so callers loop over GetRoom and Commit. A second call without a Commit returns the same
// place.
FLAC__int32* PiecedFlacEncoder::GetRoom(uint32_t* frames)
{
    if (!m_ok || m_finished || !frames)
        return nullptr;
    if (!m_filling)
        AcquireSlot();
    *frames = std::min(*frames, kPieceFrames - m_filling->frames);
    return m_filling->samples.data() + size_t(m_filling->frames) * m_settings.channels;
}

bool PiecedFlacEncoder::Commit(uint32_t frames)
{
    if (!m_ok || !m_filling)
        return false;
    m_filling->frames += std::min(frames, kPieceFrames - m_filling->frames);
    // A full piece is queued at once, so the slot being filled always has room left when GetRoom
    // looks at it.
    if (m_filling->frames == kPieceFrames)
        QueueSlot();
    return m_ok;
}

void PiecedFlacEncoder::RunWriter()
{
    for (;;) {
        Slot& slot = m_slots[m_written % m_slots.size()];
        // Reads shared state, so it is called with the mutex held.
        const auto done = [&] {
            return m_written < m_queued
                && (slot.state == SlotState::Encoded || slot.state == SlotState::Failed);
        };
        bool encoded = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stop || done(); });
            // Tested after a stop as well: pieces already encoded in order are still written, and
            // the loop ends at the first one that is not.
            if (!done())
                break;
            encoded = slot.state == SlotState::Encoded;
        }
        // File output happens outside the lock. The slot cannot be reused meanwhile, since
        // m_written has not moved past it.
        WritePiece(slot, encoded);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Done even when the piece failed, so that the feeding thread and Finish do not wait
            // forever.
            slot.state = SlotState::Free;
            ++m_written;
        }
        m_changed.notify_all();
    }
}

void PiecedFlacEncoder::WritePiece(Slot& slot, bool encoded)
{
    if (!encoded && m_ok) {
        // The helper's encoder failed (out of memory, say): this thread tries the piece once.
        if (!m_ownEncoder)
            m_ownEncoder = FLAC__stream_encoder_new();
        encoded = m_ownEncoder && EncodePiece(m_ownEncoder, slot);
        if (!encoded && m_ownEncoder) {
            FLAC__stream_encoder_delete(m_ownEncoder);
            m_ownEncoder = nullptr;
        }
    }
    bool ok = m_ok && encoded;
    if (ok && slot.piece == 0) {
        // "fLaC", then the STREAMINFO block (type 0, 34 bytes) whose body Finish rewrites.
        const uint8_t* b = slot.bytes.data();
        // 42 bytes are the 4-byte marker, the 4-byte block header and the 34-byte body. The 0x7F
        // mask removes the flag for the last metadata block.
        ok = slot.headerBytes >= 42 && std::memcmp(b, "fLaC", 4) == 0 && (b[4] & 0x7F) == 0 && b[5] == 0
            && b[6] == 0 && b[7] == 34;
        if (ok) {
            std::memcpy(m_streamInfo, b + 8, sizeof m_streamInfo);
            m_haveStreamInfo = true;
        }
    }
    if (ok) {
        ok = AddToChecksum(slot)
            && std::fwrite(slot.bytes.data(), 1, slot.bytes.size(), m_file) == slot.bytes.size();
        if (slot.piece == 0 || slot.frames > 0) {
            // While no frames are counted yet the piece's values are taken as they are; a minimum
            // against the initial 0 would stay 0. The total is therefore raised after this.
            m_minFrameBytes
                = m_totalFrames == 0 ? slot.minFrameBytes : std::min(m_minFrameBytes, slot.minFrameBytes);
            m_maxFrameBytes
                = m_totalFrames == 0 ? slot.maxFrameBytes : std::max(m_maxFrameBytes, slot.maxFrameBytes);
        }
        m_totalFrames += slot.frames;
    }
    if (!ok)
        m_ok = false;
}

// The digest depends on the order of its input, so it is fed from WritePiece, piece by piece. A
// 16-bit sample of -2 goes in as FE FF, a 24-bit one as FE FF FF. The buffer holds 8192 samples at
// a time: a full stereo piece takes 32 rounds.
bool PiecedFlacEncoder::AddToChecksum(const Slot& slot)
{
    // The MD5 of the samples as little-endian integers of the sample's bytes, in stream order.
    constexpr size_t kChunkSamples = 8192;
    const size_t total = size_t(slot.frames) * m_settings.channels;
    m_checksumBytes.resize(kChunkSamples * m_sampleBytes);
    for (size_t at = 0; at < total; at += kChunkSamples) {
        const size_t n = std::min(kChunkSamples, total - at);
        const FLAC__int32* in = slot.samples.data() + at;
        uint8_t* out = m_checksumBytes.data();
        if (m_sampleBytes == 2) {
            for (size_t i = 0; i < n; ++i) {
                out[2 * i] = uint8_t(in[i]);
                out[2 * i + 1] = uint8_t(in[i] >> 8);
            }
        } else {
            for (size_t i = 0; i < n; ++i) {
                out[3 * i] = uint8_t(in[i]);
                out[3 * i + 1] = uint8_t(in[i] >> 8);
                out[3 * i + 2] = uint8_t(in[i] >> 16);
            }
        }
        if (!EVP_DigestUpdate(m_checksum->context, out, n * m_sampleBytes))
            return false;
    }
    return true;
}

// Block sizes, rate, channels and sample width stay as the first piece's encoder wrote them. The
// digest is finalised here, so this can run once per stream.
bool PiecedFlacEncoder::WriteStreamInfo()
{
    if (!m_haveStreamInfo)
        return false;
    uint8_t* info = m_streamInfo;
    Put24(info + 4, m_minFrameBytes);
    Put24(info + 7, m_maxFrameBytes);
    // 36 bits of total samples: the low nibble of byte 13 and bytes 14 to 17.
    info[13] = uint8_t((info[13] & 0xF0) | ((m_totalFrames >> 32) & 0x0F));
    // A total of 5000000000 is 0x12A05F200: 1 in the nibble of byte 13, then 2A 05 F2 00. The high
    // nibble of byte 13 belongs to the sample width and is kept.
    info[14] = uint8_t(m_totalFrames >> 24);
    info[15] = uint8_t(m_totalFrames >> 16);
    info[16] = uint8_t(m_totalFrames >> 8);
    info[17] = uint8_t(m_totalFrames);
    unsigned digestBytes = 0;
    uint8_t digest[EVP_MAX_MD_SIZE];
    if (!EVP_DigestFinal_ex(m_checksum->context, digest, &digestBytes) || digestBytes != 16)
        return false;
    std::memcpy(info + 18, digest, 16);
    // The offset is absolute: 8 skips the marker and the block header, so the stream must begin at
    // the start of a seekable file. The file position is left at 42, not at the end.
    return std::fseek(m_file, 8, SEEK_SET) == 0
        && std::fwrite(info, 1, sizeof m_streamInfo, m_file) == sizeof m_streamInfo
        && std::fflush(m_file) == 0 && !std::ferror(m_file);
}

bool PiecedFlacEncoder::Finish()
{
    if (m_finished)
        return false;
    // A slot taken by GetRoom but never committed to is not queued, since it would add an empty
    // piece.
    if (m_ok && (m_filling ? m_filling->frames > 0 : false))
        QueueSlot();
    if (m_ok && m_queued == 0) {
        // An empty stream still gets its metadata, from an encoder given no samples.
        AcquireSlot();
        QueueSlot();
    }
    m_finished = true;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The writer counts failed pieces too, so this wait ends after an error as well.
        m_changed.wait(lock, [&] { return m_written == m_queued; });
    }
    // Joining the writer makes its totals and STREAMINFO copy readable from this thread.
    StopHelpers();
    m_ok = m_ok && WriteStreamInfo();
    return m_ok;
}
