/*
 * Encodes FLAC files and decodes imported ones into an AudioFile. A FLACFile either writes
 * (constructed with a format, then WriteNative and Finish) or reads (constructed without one, then
 * Open and Decode). Open only parses the header; Decode hands the object to a background task,
 * which deletes it at the end. That task first tries to decode pieces on helper threads, and falls
 * back to a single pass when the rates differ, the file is short or a piece is not clean. A static
 * initialiser enters the decoder and the comment reader in the registry.
 */
#include "AudioFiles/Codecs/Flac/FLACFile.h"

#include "AudioFiles/Codecs/Core/RateConverter.h"
#include "AudioFiles/Codecs/Decoders.h"
#include "AudioFiles/Codecs/Flac/VorbisComments.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "Foundation/Tasks/TaskManager.h"
#include "ObjectModel/Elements/Element.h"

#include <FLAC/metadata.h>

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr uint32_t kMaxWriteFrames = 4096;
constexpr uint64_t kMinimumLength = 106;

// A sample of the given bits at the target's scale: its top bits, or shifted up when it has
// fewer.
inline int32_t Scale(int32_t sample, int fromBits, int toBits)
{
    // From 24 bits to 16 the low 8 bits are dropped: 0x123456 becomes 0x1234. From 16 to 24 the
    // sample is multiplied by 256, not shifted, since shifting a negative value left is undefined
    // in older C++.
    if (fromBits >= toBits)
        return sample >> (fromBits - toBits);
    return int32_t(int64_t(sample) * (int64_t(1) << (toBits - fromBits)));
}

inline void Put(uint8_t* to, int32_t sample, int width)
{
    // Low byte first, as WAV data holds its samples: 0x123456 in 3 bytes is stored as 56 34 12.
    to[0] = uint8_t(sample);
    to[1] = uint8_t(sample >> 8);
    if (width == 3)
        to[2] = uint8_t(sample >> 16);
}

// n decoded frames of the given bits as the target's interleaved samples (one or two channels of
// 2 or 3 bytes).
void StoreSamples(uint8_t* to, const FLAC__int32* left, const FLAC__int32* right, uint32_t n, int bits, int width,
    int channels)
{
    if (width == 2 && bits == 16 && channels == 2) {
        // The common case: 16-bit samples as they are, interleaved.
        int16_t* out = reinterpret_cast<int16_t*>(to);
        for (uint32_t i = 0; i < n; ++i) {
            out[2 * i] = int16_t(left[i]);
            out[2 * i + 1] = int16_t(right[i]);
        }
        return;
    }
    const size_t frameSize = size_t(channels) * size_t(width);
    // A target with one channel gets the left channel alone; the right one is not mixed in.
    for (uint32_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            Put(to + i * frameSize + size_t(c) * size_t(width), Scale((c == 0 ? left : right)[i], bits, width * 8),
                width);
}

// Decoding in pieces: a file of at least two pieces at the target's rate is cut into pieces of
// kPieceFrames, which helper threads decode into slots while the task's thread writes them in
// order. At most kSlotsPerHelper pieces per helper are held at a time.
constexpr uint32_t kPieceFrames = 1u << 17;
constexpr unsigned kMaxHelpers = 4;
constexpr size_t kSlotsPerHelper = 2;

// One place in a ring: piece p goes to slot p % slots.size(). A helper fills bytes without the
// lock, then sets piece, clean and ready under it; the writing thread clears ready once the bytes
// are in the target.
struct PieceSlot {
    std::vector<uint8_t> bytes;
    size_t piece = SIZE_MAX;
    bool ready = false;
    bool clean = false;
};

// What the writing thread and its helpers share. The fields above the mutex are set before the
// first helper starts and are only read afterwards; nextClaim, nextWrite, stop and the slots'
// flags change under the mutex.
struct PieceDecode {
    std::string path;
    uint64_t total = 0;
    size_t pieces = 0;
    int bits = 16;
    int fileChannels = 2;
    int width = 2;
    int channels = 2;
    size_t frameSize = 4;

    std::mutex mutex;
    std::condition_variable changed;
    size_t nextClaim = 0; // the next piece a helper takes
    size_t nextWrite = 0; // the next piece to write
    bool stop = false;
    std::vector<PieceSlot> slots;
};

// One helper's decoder while it fills a piece: frames [begin, end) go to out. Every piece but the
// last also decodes the frame after its end (the frame the next piece starts in), so that the
// bytes between any two frames are read by a decoder going straight on, as in a single pass, and
// damage there is seen.
struct PieceReader {
    PieceDecode* job = nullptr;
    uint8_t* out = nullptr;
    uint64_t begin = 0;
    uint64_t end = 0;
    // The sample number at which the next frame has to start.
    uint64_t at = 0;
    bool bad = false;
    bool seeking = false;

    static FLAC__StreamDecoderWriteStatus OnWrite(
        const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* self)
    {
        auto& r = *static_cast<PieceReader*>(self);
        const PieceDecode& job = *r.job;
        const FLAC__FrameHeader& header = frame->header;
        // Anything a single pass would take differently (a frame out of place, another depth or
        // channel count) makes the piece unclean.
        if (!r.out || header.number_type != FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER || header.number.sample_number != r.at
            || int(header.bits_per_sample) != job.bits || int(header.channels) != job.fileChannels) {
            r.bad = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        if (r.at < r.end) {
            // A frame may reach past the end of the piece, and only the part before it is stored.
            // In piece 0 with frames of 5000 samples, the 27th starts at 130000 and gives 1072 of
            // its samples.
            const uint32_t n = uint32_t(std::min<uint64_t>(header.blocksize, r.end - r.at));
            StoreSamples(r.out + size_t(r.at - r.begin) * job.frameSize, buffer[0],
                buffer[std::min(1, job.fileChannels - 1)], n, job.bits, job.width, job.channels);
        }
        // Counts the whole frame even when only part of it was stored, so at can pass end, which
        // ends the helper's loop.
        r.at += header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    static void OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self)
    {
        // A seek hunts for frames through the middle of others; where it lands is checked instead.
        auto& r = *static_cast<PieceReader*>(self);
        if (!r.seeking)
            r.bad = true;
    }
};

// Opens its own decoder on the path, then claims, decodes and publishes pieces until none is left
// or the job stops. A helper whose decoder could not be set up still claims pieces and publishes
// them as unclean, because the writing thread waits for each piece in turn and would otherwise
// wait forever.
void RunPieceHelper(PieceDecode& job)
{
    PieceReader reader;
    reader.job = &job;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    FILE* file = decoder ? fopen(job.path.c_str(), "rbe") : nullptr;
    bool ok = false;
    if (file) {
        // The MD5 covers the whole stream, so a decoder that seeks and sees only some of the
        // pieces cannot check it.
        FLAC__stream_decoder_set_md5_checking(decoder, false);
        if (FLAC__stream_decoder_init_FILE(decoder, file, &PieceReader::OnWrite, nullptr, &PieceReader::OnError, &reader)
            == FLAC__STREAM_DECODER_INIT_STATUS_OK)
            ok = FLAC__stream_decoder_process_until_end_of_metadata(decoder) && !reader.bad;
        else
            fclose(file);
    }
    for (;;) {
        PieceSlot* slot = nullptr;
        size_t piece = 0;
        {
            std::unique_lock<std::mutex> lock(job.mutex);
            // A piece can be claimed only when the piece that used its slot before has been
            // written. With 8 slots, piece 8 shares slot 0 with piece 0 and waits until nextWrite
            // is 1.
            job.changed.wait(lock, [&] {
                return job.stop || job.nextClaim >= job.pieces || job.nextClaim < job.nextWrite + job.slots.size();
            });
            if (job.stop || job.nextClaim >= job.pieces)
                break;
            piece = job.nextClaim++;
            slot = &job.slots[piece % job.slots.size()];
        }
        const uint64_t begin = uint64_t(piece) * kPieceFrames;
        const uint64_t end = std::min<uint64_t>(job.total, begin + kPieceFrames);
        const bool last = end == job.total;
        slot->bytes.resize(size_t(end - begin) * job.frameSize);
        reader.out = slot->bytes.data();
        // Set before the seek, because libFLAC passes the frame it lands in to OnWrite during the
        // seek itself, cut so that it starts at the wanted sample.
        reader.begin = reader.at = begin;
        reader.end = end;
        reader.bad = !ok;
        // Piece 0 needs no seek: it is the first one claimed, so its decoder still stands just
        // behind the metadata.
        if (!reader.bad && begin > 0) {
            reader.seeking = true;
            reader.bad = !FLAC__stream_decoder_seek_absolute(decoder, begin);
            reader.seeking = false;
        }
        // The <= makes the loop take the frame after the end too. With frames of 4096 samples,
        // piece 0 is full at 131072 after 32 frames, and the 33rd is decoded only for its checks.
        // The last piece has no frame after it and stops at its end.
        while (!reader.bad && (last ? reader.at < end : reader.at <= end)) {
            // The states from END_OF_STREAM on are the end of the stream, an abort or an error;
            // none of them can complete the piece.
            if (FLAC__stream_decoder_get_state(decoder) >= FLAC__STREAM_DECODER_END_OF_STREAM
                || !FLAC__stream_decoder_process_single(decoder))
                reader.bad = true;
        }
        // The bytes are about to pass to the writing thread. With out null, OnWrite refuses a
        // frame that arrives outside a piece.
        reader.out = nullptr;
        // A decoder that failed once is not trusted again.
        ok = ok && !reader.bad;
        std::lock_guard<std::mutex> lock(job.mutex);
        slot->piece = piece;
        slot->clean = !reader.bad;
        slot->ready = true;
        job.changed.notify_all();
    }
    if (decoder) {
        // Finishing also closes the FILE that the decoder took over.
        FLAC__stream_decoder_finish(decoder);
        FLAC__stream_decoder_delete(decoder);
    }
}

} // namespace

// Without a format the object is a reader and only opens the file. With one it is a writer: the
// encoder is set up here, and its header and metadata are written before the first frame arrives.
FLACFile::FLACFile(const UString& path, const WaveFormat* format, const N::Element* metaData, uint64_t totalFrames)
    : AudioSink(2)
    , m_path(path.ToWxString())
{
    if (!format) {
        m_workSize = 65536;
        m_work.resize(m_workSize);
        // The importer asks every decoder: a file it cannot open is no FLAC file, not an error.
        wxLogNull quiet;
        m_ok = m_file.Open(m_path, "rb");
        return;
    }
    m_channels = std::max<int>(format->channels, 1);
    m_sampleRate = int(format->samplesPerSec);
    m_bits = format->bitsPerSample == 24 ? 24 : 16;
    m_width = m_bits == 24 ? 3 : 2;
    m_workSize = 16384;
    // Room for 4096 frames of two 32-bit samples, 32768 bytes, the largest block WriteNative
    // widens at a time.
    m_work.resize(size_t(2) * kMaxWriteFrames * sizeof(FLAC__int32));
    // At most two channels are encoded. m_channels keeps the input's count, which WriteNative
    // needs to step over the others.
    m_fileChannels = std::min(m_channels, 2);
    if (!m_file.Open(m_path, "wb+"))
        return;
    m_encoder = FLAC__stream_encoder_new();
    if (!m_encoder)
        return;
    FLAC__stream_encoder_set_verify(m_encoder, true);
    FLAC__stream_encoder_set_compression_level(m_encoder, 5);
    FLAC__stream_encoder_set_channels(m_encoder, uint32_t(m_fileChannels));
    FLAC__stream_encoder_set_bits_per_sample(m_encoder, uint32_t(m_bits));
    FLAC__stream_encoder_set_sample_rate(m_encoder, uint32_t(m_sampleRate));
    FLAC__stream_encoder_set_total_samples_estimate(m_encoder, totalFrames);
    FLAC__stream_encoder_set_verify(m_encoder, false);

    FLAC__StreamMetadata* blocks[2] = { FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT),
        FLAC__metadata_object_new(FLAC__METADATA_TYPE_PADDING) };
    bool ok = blocks[0] && blocks[1];
    if (ok) {
        blocks[1]->length = 256;
        size_t count = 0;
        const VorbisComments::Name* names = VorbisComments::GetNames(&count);
        for (size_t i = 0; ok && i < count && metaData; ++i) {
            const UString value = N::Property::ToString(metaData->GetValue(UString(names[i].key)));
            if (value.IsEmpty())
                continue;
            FLAC__StreamMetadata_VorbisComment_Entry entry;
            // The final false lets the block take over the entry's memory instead of copying it,
            // so the entry is freed together with the block.
            ok = FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(
                     &entry, names[i].comment, value.c_str())
                && FLAC__metadata_object_vorbiscomment_append_comment(blocks[0], entry, false);
        }
    }
    // The encoder writes the blocks while it is initialised; it takes no copy, so they are kept
    // until it has finished.
    if (ok && FLAC__stream_encoder_set_metadata(m_encoder, blocks, 2)) {
        // The encoder closes the FILE when it finishes; Detach keeps m_file from closing it a
        // second time.
        FILE* file = m_file.fp();
        m_file.Detach();
        ok = FLAC__stream_encoder_init_FILE(m_encoder, file, nullptr, nullptr) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
        // An encoder that is still uninitialised has not taken the FILE over, so it is closed
        // here. One that failed later closes it itself when it is deleted.
        if (!ok && FLAC__stream_encoder_get_state(m_encoder) == FLAC__STREAM_ENCODER_UNINITIALIZED)
            fclose(file);
    } else {
        ok = false;
    }
    // Stored on failure too, so that the destructor frees whichever blocks were made.
    m_metadataBlocks[0] = blocks[0];
    m_metadataBlocks[1] = blocks[1];
    m_ok = ok;
}

FLACFile::~FLACFile()
{
    if (m_encoder) {
        // An encoder still running closes its file in finish; its result no longer matters.
        if (FLAC__stream_encoder_get_state(m_encoder) == FLAC__STREAM_ENCODER_OK)
            FLAC__stream_encoder_finish(m_encoder);
        FLAC__stream_encoder_delete(m_encoder);
    }
    for (FLAC__StreamMetadata* block : m_metadataBlocks)
        if (block)
            FLAC__metadata_object_delete(block);
    if (m_target)
        m_target->Release();
}

uint64_t FLACFile::WriteNative(const void* data, uint64_t frames, int64_t)
{
    if (!m_ok || !m_encoder || !data)
        return 0;
    // Interleaved 32-bit samples, which the encoder takes apart into its own buffers itself.
    FLAC__int32* wide = reinterpret_cast<FLAC__int32*>(m_work.data());
    // Input steps by the source's channel count, output by the file's: of 6 input channels the
    // first two of each frame are encoded.
    const size_t stride = size_t(m_channels);
    const size_t channels = size_t(m_fileChannels);
    uint64_t done = 0;
    while (done < frames) {
        // 10000 frames go to the encoder as 4096, 4096 and 1808.
        const uint32_t n = uint32_t(std::min<uint64_t>(frames - done, kMaxWriteFrames));
        if (m_width == 3) {
            // A 24-bit file takes its input as doubles, a 16-bit file as int16_t samples; the
            // caller's data must match.
            const double* in = static_cast<const double*>(data) + done * stride;
            for (uint32_t i = 0; i < n; ++i)
                for (size_t c = 0; c < channels; ++c) {
                    const double x = in[size_t(i) * stride + c] * 8388607.0;
                    // 1.0 becomes 8388607, 1.5 is clamped to the same value and -1.5 to -8388608.
                    // NaN is the one value that differs from itself; it becomes 0, because
                    // converting it to an integer is undefined.
                    wide[size_t(i) * channels + c] = x == x ? FLAC__int32(std::clamp(x, -8388608.0, 8388607.0)) : 0;
                }
        } else {
            const int16_t* in = static_cast<const int16_t*>(data) + done * stride;
            if (stride == channels) {
                for (size_t i = 0; i < size_t(n) * channels; ++i)
                    wide[i] = in[i];
            } else {
                for (uint32_t i = 0; i < n; ++i)
                    for (size_t c = 0; c < channels; ++c)
                        wide[size_t(i) * channels + c] = in[size_t(i) * stride + c];
            }
        }
        if (!FLAC__stream_encoder_process_interleaved(m_encoder, wide, n)) {
            // Blocks of this call that were already encoded stay in the encoder, but the call
            // counts as failed as a whole, and later calls and Finish return 0.
            m_ok = false;
            return 0;
        }
        done += n;
    }
    m_written += frames;
    return frames;
}

int FLACFile::Finish()
{
    if (!m_encoder)
        return 0;
    // A finished encoder is uninitialised again, so a second call returns 0, as does a call after
    // an encoder error.
    if (FLAC__stream_encoder_get_state(m_encoder) != FLAC__STREAM_ENCODER_OK)
        return 0;
    const bool finished = FLAC__stream_encoder_finish(m_encoder);
    return finished && m_ok ? 1 : 0;
}

// Reads the STREAMINFO block from the leading bytes without a libFLAC decoder. The result is the
// length in frames at the current sample rate. It is 0 for a file that is too short or not FLAC,
// and also when the header leaves the total at 0, so such a file counts as unreadable.
uint64_t FLACFile::Open(int* channels, bool* is24Bit)
{
    if (!m_file.IsOpened() || m_work.empty())
        return 0;
    const wxFileOffset length = m_file.Length();
    if (length < wxFileOffset(kMinimumLength))
        return 0;
    m_fileLength = uint64_t(length);
    m_file.Seek(0);
    const size_t want = size_t(std::min<uint64_t>(m_workSize, m_fileLength));
    if (m_file.Read(m_work.data(), want) != want)
        return 0;
    const uint8_t* b = m_work.data();
    // The low 7 bits of byte 4 are the block type, 0 for STREAMINFO, which FLAC requires first.
    // The top bit only marks the last metadata block and is masked out.
    if (std::memcmp(b, "fLaC", 4) != 0 || (b[4] & 0x7F) != 0)
        return 0;
    const uint32_t blockLength = uint32_t(b[5]) << 16 | uint32_t(b[6]) << 8 | b[7];
    if (blockLength < 34)
        return 0;
    m_minFrameSize = uint32_t(b[12]) << 16 | uint32_t(b[13]) << 8 | b[14];
    m_maxFrameSize = uint32_t(b[15]) << 16 | uint32_t(b[16]) << 8 | b[17];
    // The rate has 20 bits. For 44100 (0x0AC44) the bytes are 0A, C4 and a 4 in the upper half of
    // b[20]: 40960 + 3136 + 4.
    m_fileRate = int(uint32_t(b[18]) << 12 | uint32_t(b[19]) << 4 | b[20] >> 4);
    m_fileChannels = ((b[20] >> 1) & 7) + 1;
    m_bits = ((b[20] & 1) << 4 | b[21] >> 4) + 1;
    m_totalSamples = uint64_t(b[21] & 0x0F) << 32 | uint64_t(b[22]) << 24 | uint64_t(b[23]) << 16
        | uint64_t(b[24]) << 8 | b[25];
    if (m_fileRate <= 0 || m_bits < 4)
        return 0;
    m_sampleRate = m_fileRate;
    m_channels = std::min(m_fileChannels, 2);
    // Anything deeper than 16 bits, such as 20, is handled as 3 bytes per sample and reported as
    // 24-bit.
    if (m_bits > 16)
        m_width = 3;
    if (is24Bit)
        *is24Bit = m_bits > 16;
    if (channels)
        *channels = m_channels;
    const uint64_t current = GetCurrentSampleRate();
    // 441000 samples at 44100 become 480000 frames at 48000; the division rounds down.
    if (current != uint64_t(m_fileRate) && current > 0)
        return m_totalSamples * current / uint64_t(m_fileRate);
    return m_totalSamples;
}

// After true the object belongs to the task, which may already have deleted it, so the caller must
// not touch it again. After false the caller still owns it. The target's reference is taken before
// the task is added, and the destructor gives it back.
bool FLACFile::Decode(AudioFile* target)
{
    if (!target || m_totalSamples == 0 || !m_file.IsOpened())
        return false;
    target->AddRef();
    m_target = target;
    const wxString title = wxString::Format(_("Decoding: %s"), wxFileName(m_path).GetName());
    TaskManager::Get()->AddCallbackTask(title, &FLACFile::DecodeStep, this);
    return true;
}

// One call does the whole decode and deletes the object, so self must not be passed to a further
// step.
double FLACFile::DecodeStep(void* self)
{
    auto* file = static_cast<FLACFile*>(self);
    file->RunDecode();
    delete file;
    return 1.0;
}

void FLACFile::RunDecode()
{
    if (!m_target)
        return;
    m_targetChannels = std::clamp(m_target->GetChannels(), 1, 2);
    m_targetWidth = m_target->GetSampleWidth() == 3 ? 3 : 2;
    const int targetRate = m_target->GetSampleRate() > 0 ? m_target->GetSampleRate() : m_fileRate;
    m_targetFrames = targetRate == m_fileRate ? m_totalSamples
                                              : m_totalSamples * uint64_t(targetRate) / uint64_t(m_fileRate);
    bool usable = true;
    if (targetRate != m_fileRate) {
        // libFLAC delivers each channel in its own buffer, so each target channel gets its own
        // one-channel converter.
        for (int c = 0; c < m_targetChannels; ++c) {
            m_converters[c] = std::make_unique<RateConverter>(m_fileRate, targetRate, 1, m_targetWidth);
            usable = usable && m_converters[c]->IsValid();
        }
    }
    // Helpers finish pieces in any order, while a converter holds samples back from one call to
    // the next and needs them in sequence. Pieces are therefore used only at equal rates.
    if (usable && !m_converters[0] && DecodeInPieces()) {
        m_target->EndWrite(UString());
        return;
    }
    // The single pass starts again at the first sample. A failed DecodeInPieces leaves m_written
    // and m_outputPosition unchanged, so this pass writes over whatever the pieces had put into
    // the target.
    FLAC__StreamDecoder* decoder = usable ? FLAC__stream_decoder_new() : nullptr;
    if (decoder) {
        // Open has moved the file position, and libFLAC reads from wherever the FILE stands.
        m_file.Seek(0);
        FILE* file = m_file.fp();
        m_file.Detach();
        FLAC__stream_decoder_set_md5_checking(decoder, false);
        if (FLAC__stream_decoder_init_FILE(decoder, file, &FLACFile::OnWrite, nullptr, &FLACFile::OnError, this)
            == FLAC__STREAM_DECODER_INIT_STATUS_OK) {
            double shown = 0;
            for (uint64_t round = 1;
                 FLAC__stream_decoder_get_state(decoder) < FLAC__STREAM_DECODER_END_OF_STREAM; ++round) {
                // OnError only sets a flag; this check is what ends the pass after damage.
                if (m_written >= m_totalSamples || m_decodeError)
                    break;
                if (!FLAC__stream_decoder_process_single(decoder))
                    break;
                if (round % 20 == 0) {
                    const double fraction = double(m_written) / double(m_totalSamples);
                    // Progress is passed on only after more than another hundredth of the file, so
                    // a long file causes about a hundred updates at most.
                    if (fraction > shown + 0.01) {
                        shown = fraction;
                        ShowTaskProgress(wxString(), fraction);
                    }
                }
            }
        } else {
            fclose(file);
        }
        // Deleting the decoder also finishes it, which closes the FILE.
        FLAC__stream_decoder_delete(decoder);
    }
    // Has to come before EndWrite, because the converters can still hold the last samples.
    if (m_converters[0])
        ConvertFrames(nullptr, 0, true);
    m_target->EndWrite(UString());
    // A damaged file keeps what was decoded; the user learns how much that is.
    if (m_written < m_totalSamples)
        ReportDamagedImport(UString(m_path), m_written, m_totalSamples, m_fileRate);
}

// True only when each piece was clean and fully written. On false the target may already hold some
// of the audio, and the caller decodes the file again in a single pass.
bool FLACFile::DecodeInPieces()
{
    const unsigned cores = std::thread::hardware_concurrency();
    // 8 cores give 4 helpers and 2 give 1. A single core, or the 0 that stands for an unknown
    // count, gives none and so the single pass.
    const unsigned helpers = std::min(kMaxHelpers, cores > 1 ? cores - 1 : 0);
    if (helpers == 0 || m_totalSamples < 2 * uint64_t(kPieceFrames) || m_bits > 32)
        return false;
    PieceDecode job;
    job.path = std::string(m_path.fn_str());
    job.total = m_totalSamples;
    // Rounded up: 300000 frames make 3 pieces, two of 131072 and a last one of 37856.
    job.pieces = size_t((m_totalSamples + kPieceFrames - 1) / kPieceFrames);
    job.bits = m_bits;
    job.fileChannels = m_fileChannels;
    job.width = m_targetWidth;
    job.channels = m_targetChannels;
    job.frameSize = size_t(m_targetChannels) * size_t(m_targetWidth);
    job.slots.resize(size_t(helpers) * kSlotsPerHelper);

    // The helpers are started from this thread and so run at its priority.
    std::vector<std::thread> threads;
    // When a thread cannot be started, those already running share all the pieces. With none at
    // all, the loop below is skipped and the result is false.
    for (unsigned i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back([&job] { RunPieceHelper(job); });
        } catch (const std::system_error&) {
            break;
        }
    }
    bool clean = !threads.empty();
    uint64_t written = 0;
    double shown = 0;
    while (clean && job.nextWrite < job.pieces) {
        PieceSlot& slot = job.slots[job.nextWrite % job.slots.size()];
        {
            std::unique_lock<std::mutex> lock(job.mutex);
            // Helpers may finish out of order, but the pieces are written strictly in sequence.
            // nextWrite is changed by this thread alone, so it can also be read here without the
            // lock.
            job.changed.wait(lock, [&] { return slot.ready && slot.piece == job.nextWrite; });
        }
        const uint64_t frames = slot.bytes.size() / job.frameSize;
        clean = slot.clean && m_target->Write(slot.bytes.data(), frames, int64_t(written)) == frames;
        written += frames;
        std::lock_guard<std::mutex> lock(job.mutex);
        // Once nextWrite moves on, a helper may claim this slot for a later piece and overwrite
        // its bytes, so they must be in the target before this.
        slot.ready = false;
        ++job.nextWrite;
        job.changed.notify_all();
        const double fraction = double(written) / double(m_totalSamples);
        if (clean && fraction > shown + 0.01) {
            shown = fraction;
            ShowTaskProgress(wxString(), fraction);
        }
    }
    {
        // Needed after a failure too: helpers waiting for a free slot would otherwise sleep on and
        // join would never return. They use job by reference, so they have to end before it goes
        // out of scope.
        std::lock_guard<std::mutex> lock(job.mutex);
        job.stop = true;
        job.changed.notify_all();
    }
    for (std::thread& thread : threads)
        thread.join();
    if (!clean)
        return false;
    // Set only on success. Both counts are equal because the file and the target have the same
    // rate here.
    m_written = m_totalSamples;
    m_outputPosition = int64_t(m_totalSamples);
    return true;
}

FLAC__StreamDecoderWriteStatus FLACFile::OnWrite(
    const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* self)
{
    auto* file = static_cast<FLACFile*>(self);
    // A damaged file may claim more audio than its STREAMINFO: the target ends at the total.
    uint32_t frames = frame->header.blocksize;
    if (file->m_written >= file->m_totalSamples)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    frames = uint32_t(std::min<uint64_t>(frames, file->m_totalSamples - file->m_written));
    // Taken from the frame, not from STREAMINFO, since scaling and the choice of channels depend
    // on what this buffer really holds.
    file->m_bits = int(frame->header.bits_per_sample);
    file->m_fileChannels = int(frame->header.channels);
    const bool ok = file->m_converters[0] ? file->ConvertFrames(buffer, frames, false)
                                          : file->StoreFrames(buffer, frames);
    // Counted after the call, because ConvertFrames takes m_written as the position of the first
    // of these frames.
    file->m_written += frames;
    return ok ? FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE : FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
}

void FLACFile::OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self)
{
    static_cast<FLACFile*>(self)->m_decodeError = true;
}

bool FLACFile::StoreFrames(const FLAC__int32* const buffer[], uint32_t frames)
{
    // Straight into the target's write buffer, as many frames as each pointer gives room for.
    const FLAC__int32* left = buffer[0];
    // In a mono file the index is 0, so both channels of a stereo target get the same samples and
    // no missing buffer is read.
    const FLAC__int32* right = buffer[std::min(1, m_fileChannels - 1)];
    uint32_t done = 0;
    while (done < frames) {
        uint8_t* to = nullptr;
        const uint64_t room = m_target->GetPointer(&to, frames - done, m_outputPosition, false);
        // Without room the count stays short, the result is false and OnWrite aborts the decoder.
        if (room == 0 || !to)
            break;
        const uint32_t n = uint32_t(std::min<uint64_t>(room, frames - done));
        StoreSamples(to, left + done, right + done, n, m_bits, m_targetWidth, m_targetChannels);
        done += n;
        m_outputPosition += int64_t(n);
    }
    return done == frames;
}

bool FLACFile::ConvertFrames(const FLAC__int32* const buffer[], uint32_t frames, bool flush)
{
    // The converters run at the target's width, so a 24-bit target keeps its precision. The end
    // of the stream pushes silence until the converters have given out what they hold.
    const size_t width = size_t(m_targetWidth);
    const uint32_t count = flush ? kMaxWriteFrames : frames;
    // A flush pushes at most 8 rounds of 4096 silent frames, 32768 in all, so it ends even when
    // the target's full length is out of reach, as after damage. buffer is null then and is not
    // read.
    int rounds = flush ? 8 : 1;
    int64_t position = int64_t(m_written);
    while (rounds-- > 0 && uint64_t(m_outputPosition) < m_targetFrames) {
        m_convertIn.assign(size_t(count) * width, 0);
        uint64_t produced = UINT64_MAX;
        for (int c = 0; c < m_targetChannels; ++c) {
            if (!flush) {
                const FLAC__int32* channel = buffer[std::min(c, m_fileChannels - 1)];
                for (uint32_t i = 0; i < count; ++i)
                    Put(m_convertIn.data() + i * width, Scale(channel[i], m_bits, m_targetWidth * 8), m_targetWidth);
            }
            const uint64_t room = m_converters[c]->GetRoom(count);
            m_convertOut[c].resize(size_t(room) * width);
            // The smallest count of the channels is used, so that each output frame has a sample
            // for every channel.
            produced = std::min(produced,
                m_converters[c]->Convert(static_cast<const void*>(m_convertIn.data()), count,
                    static_cast<void*>(m_convertOut[c].data()), room, 1, position));
        }
        position += int64_t(count);
        // The silence of a flush can yield more than is wanted; the surplus is cut, so that the
        // output never passes m_targetFrames.
        produced = std::min<uint64_t>(produced, m_targetFrames - uint64_t(m_outputPosition));
        // A converter may take input before it gives anything out, so an empty round is no
        // failure.
        if (produced == 0)
            continue;
        const size_t frameSize = size_t(m_targetChannels) * width;
        m_frameBytes.resize(size_t(produced) * frameSize);
        for (uint64_t i = 0; i < produced; ++i)
            for (int c = 0; c < m_targetChannels; ++c)
                std::memcpy(m_frameBytes.data() + i * frameSize + size_t(c) * width, m_convertOut[c].data() + i * width,
                    width);
        const uint64_t done = m_target->Write(m_frameBytes.data(), produced, m_outputPosition);
        m_outputPosition += int64_t(done);
        if (done != produced)
            return false;
    }
    return true;
}

N::Element* ReadFlacComments(const uint8_t* bytes, size_t length)
{
    if (!bytes || length < 4 || std::memcmp(bytes, "fLaC", 4) != 0)
        return nullptr;
    N::Element* metaData = nullptr;
    // 42 is the 4-byte marker, a 4-byte block header and the 34 bytes of STREAMINFO. When length
    // is below 42 the subtraction wraps to a huge number, and at < length is what keeps the loop
    // from running.
    for (size_t at = 42; length - at >= 4 && at < length;) {
        const uint8_t header = bytes[at];
        const size_t blockLength = size_t(bytes[at + 1]) << 16 | size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        const size_t body = at + 4;
        // Type 4 is the Vorbis comment block. Its length is cut to the bytes at hand, since they
        // may be only the beginning of the file.
        if ((header & 0x7F) == 4)
            VorbisComments::ParseList(bytes + body, std::min(blockLength, length - body), &metaData);
        // The top bit marks the last block, and a block that reaches the end of the bytes leaves
        // no further header to read. Otherwise a 40-byte block at 42 puts the next header at 86.
        if ((header & 0x80) || blockLength >= length - body)
            break;
        at = body + blockLength;
    }
    return metaData;
}

namespace {

// The importer's view of a FLAC file: the probe and the background decode.
class FlacDecoder : public AudioDecoder {
public:
    explicit FlacDecoder(const DecoderSource& source)
        : m_file(new FLACFile(source.path, nullptr, nullptr, 0))
    {
    }
    // After a successful Start the pointer is null and nothing is deleted here.
    ~FlacDecoder() override { delete m_file; }
    bool Open(DecoderInfo& info) override
    {
        info.frames = m_file->Open(&info.channels, &info.is24Bit);
        return info.frames > 0;
    }
    // Only the first output is filled, and the length comes from the file's own header, not from
    // the argument.
    bool Start(AudioFile* first, AudioFile*, uint64_t) override
    {
        if (!m_file->Decode(first))
            return false;
        m_file = nullptr; // the task owns it now
        return true;
    }

private:
    FLACFile* m_file;
};

// Its initialiser runs during static initialisation and fills the two FLAC slots; the value itself
// is not needed.
const bool s_installed = [] {
    DecoderRegistry& registry = GetDecoderRegistry();
    registry.flac = [](const DecoderSource& source) -> AudioDecoder* {
        // FLACFile opens its source by path, so a source that comes as a stream is left to another
        // decoder.
        if (source.stream && *source.stream)
            return nullptr;
        return new FlacDecoder(source);
    };
    registry.readFlacComments = &ReadFlacComments;
    return true;
}();

} // namespace

// Seeks to the last sample without decoding all the audio before it, so true says nothing about
// damage in the middle. A file with an unknown total passes as soon as its metadata can be read.
bool FLACFile::ReachesItsEnd(const UString& path)
{
    FILE* file = fopen(path.c_str(), "rbe");
    if (!file)
        return false;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (!decoder) {
        fclose(file);
        return false;
    }
    bool failed = false;
    const auto write = [](const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*) {
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    const auto error = [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data) {
        *static_cast<bool*>(data) = true;
    };
    // The decoder owns the file once it is set up, and closes it when finished.
    bool ok = FLAC__stream_decoder_init_FILE(decoder, file, write, nullptr, error, &failed)
        == FLAC__STREAM_DECODER_INIT_STATUS_OK;
    if (!ok)
        fclose(file);
    ok = ok && FLAC__stream_decoder_process_until_end_of_metadata(decoder);
    const FLAC__uint64 total = ok ? FLAC__stream_decoder_get_total_samples(decoder) : 0;
    // Samples count from 0, so the last one is total - 1. An error reported during the seek counts
    // as a failure even when the seek itself succeeds.
    if (ok && total > 0)
        ok = FLAC__stream_decoder_seek_absolute(decoder, total - 1) && !failed;
    FLAC__stream_decoder_finish(decoder);
    FLAC__stream_decoder_delete(decoder);
    return ok;
}
