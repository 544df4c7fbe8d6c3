/*
 * Takes 16-bit PCM in writes of any length, cuts it into blocks of 1152 frames for the codec and
 * appends the packets to the output file. WriteNative loops over Step, which primes the codec,
 * encodes straight from the input or gathers frames in m_block; Encode writes the packets and
 * counts their bytes. Fewer than 1152 frames stay held between calls. Finish has to come last,
 * since it alone pushes out the held frames and puts the final sizes into the header.
 */
#include "AudioFiles/Codecs/Core/EncoderFile.h"

#include "AudioFiles/Wave/BextChunk.h"
#include "AudioFiles/Wave/RiffBytes.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

using namespace RiffBytes;

namespace {

constexpr uint32_t kBextSize = 858;
// These three fields depend on the whole stream; Finish patches them in the kept header image, so
// they must match the offsets BuildHeader uses.
constexpr uint32_t kRiffSizeAt = 4;
constexpr uint32_t kFactFramesAt = 970;
constexpr uint32_t kDataSizeAt = 978;
// Everything in the header after the RIFF size field.
constexpr uint32_t kRiffOverhead = EncoderFile::kHeaderSize - 8;

void PutId(uint8_t* p, const char* id)
{
    std::memcpy(p, id, 4);
}

// Compares the last three characters only, so no dot is needed before them.
bool EndsInWav(const UString& path)
{
    const std::string text = path.c_str();
    if (text.size() < 3)
        return false;
    std::string end = text.substr(text.size() - 3);
    for (char& c : end)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return end == "wav";
}

// Bytes of one input frame: the block align, but never less than the 16-bit samples of the
// format's channels, which the encoder reads from every frame of a block.
uint32_t FrameSize(const WaveFormat& format)
{
    // Stereo with a block align of 0 gives 4 bytes; zero channels count as one.
    const uint32_t samples = 2u * std::max<uint32_t>(format.channels, 1);
    return std::max<uint32_t>(format.blockAlign, samples);
}

} // namespace

void EncoderFile::BuildHeader(uint8_t* h, const WaveFormat& format, uint64_t packetSize, N::Element* metaData)
{
    // Bytes that no line below sets, such as 894 to 897, the frame count at 970 and the data size
    // at 978, rely on this clearing.
    std::memset(h, 0, kHeaderSize);
    const uint16_t packet = uint16_t(packetSize);
    const bool mono = format.channels == 1;
    PutId(h, "RIFF");
    Put32(h + 4, kRiffOverhead);
    PutId(h + 8, "WAVE");
    PutId(h + 12, "bext");
    Put32(h + 16, kBextSize);
    WaveFormat bext = format;
    // The header gets only the low 29 bits of the byte rate, here and in "fmt "; the codec is
    // created from the unmasked format.
    bext.avgBytesPerSec &= 0x1FFFFFFF;
    WriteBextChunk(h + 20, kBextSize, metaData, bext);
    // Each chunk starts where the one before ends: the bext data begins at 20 and takes 858 bytes,
    // which gives 878. A changed size moves all later offsets.
    PutId(h + 878, "mext");
    Put32(h + 882, 12);
    Put16(h + 886, 3);
    Put16(h + 888, packet);
    Put16(h + 890, mono ? 3 : 5);
    Put16(h + 892, mono ? 3 : 7);
    PutId(h + 898, "fmt ");
    Put32(h + 902, 56);
    Put16(h + 906, format.formatTag);
    Put16(h + 908, format.channels);
    Put32(h + 910, format.samplesPerSec);
    Put32(h + 914, format.avgBytesPerSec & 0x1FFFFFFF);
    Put16(h + 918, packet);
    Put16(h + 920, 0);
    Put16(h + 922, 36);
    Put16(h + 926, uint16_t(kBlockFrames));
    Put32(h + 930, 3);
    Put64(h + 938, 0x50);
    Put16(h + 948, 0x0010);
    static const uint8_t kGuidTail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    std::memcpy(h + 950, kGuidTail, 8);
    PutId(h + 962, "fact");
    Put32(h + 966, 4);
    PutId(h + 974, "data");
}

EncoderFile::EncoderFile(const UString& path, const WaveFormat& format)
    : AudioSink(2)
    , m_path(path)
    , m_wavWrapped(EndsInWav(path))
    , m_frameSize(FrameSize(format))
{
    m_channels = format.channels;
    m_sampleRate = int32_t(format.samplesPerSec);
    m_output.reset(new uint8_t[kOutputCapacity]);
    m_block.reset(new uint8_t[size_t(kBlockFrames) * m_frameSize]);
    m_codec.reset(Codec::Create(format, true, m_wavWrapped ? Codec::kBroadcastWave : 0));
    // Without a codec the path is not opened, so a file already there keeps its contents.
    if (!m_codec)
        return;
    m_file = std::fopen(m_path.c_str(), "wb+");
    if (!m_file || !m_wavWrapped)
        return;
    m_headerSize = kHeaderSize;
    m_header.reset(new uint8_t[kHeaderSize]);
    auto session = GetCodecHooks().GetSessionMetaData;
    BuildHeader(m_header.get(), format, m_codec->GetPacketSize(), session ? session() : nullptr);
    // Flushing now brings a write error to light before any audio is encoded; the file stays open,
    // but WriteNative then refuses all frames.
    if (!WriteAll(m_header.get(), kHeaderSize) || std::fflush(m_file) != 0)
        m_failed = true;
}

// Closes a file that Finish did not close; held frames are dropped and the header stays unpatched.
EncoderFile::~EncoderFile()
{
    if (m_file)
        std::fclose(m_file);
}

bool EncoderFile::WriteAll(const void* data, size_t size)
{
    return m_file && std::fwrite(data, 1, size, m_file) == size;
}

bool EncoderFile::Encode(const uint8_t* block, bool discard)
{
    // A discarded block still runs through the codec with a null output, so its state advances
    // while nothing is written.
    const uint64_t coded = m_codec->Process(block, uint64_t(m_frameSize) * kBlockFrames,
        discard ? nullptr : m_output.get(), kOutputCapacity);
    if (discard || coded == 0)
        return true;
    const uint32_t bytes = uint32_t(std::min<uint64_t>(coded, kOutputCapacity));
    if (!WriteAll(m_output.get(), bytes)) {
        m_failed = true;
        return false;
    }
    ++m_blocksWritten;
    m_dataBytes += bytes;
    return true;
}

uint32_t EncoderFile::Step(const uint8_t* frames, uint32_t count)
{
    // Primes with 672 silent frames followed by the first 480 input frames. A first write of 2000
    // frames thus goes 480 to priming, 1152 to a coded block and 368 into m_block.
    if (m_priming && frames && m_held == 0 && count >= kPrimingFrames) {
        const size_t silence = size_t(kBlockFrames - kPrimingFrames) * m_frameSize;
        std::memset(m_block.get(), 0, silence);
        std::memcpy(m_block.get() + silence, frames, size_t(kPrimingFrames) * m_frameSize);
        Encode(m_block.get(), true);
        m_priming = 0;
        return kPrimingFrames;
    }
    // A first write too short to prime starts the stream without priming.
    m_priming = 0;
    if (frames && m_held == 0) {
        if (count < kBlockFrames) {
            std::memcpy(m_block.get(), frames, size_t(count) * m_frameSize);
            m_held = count;
            return count;
        }
        // With nothing held, a full block is encoded from the caller's memory without a copy.
        return Encode(frames, false) ? kBlockFrames : 0;
    }
    const uint32_t n = std::min(kBlockFrames - m_held, count);
    uint8_t* at = m_block.get() + size_t(m_held) * m_frameSize;
    if (frames) {
        std::memcpy(at, frames, size_t(n) * m_frameSize);
        m_held += n;
        if (m_held < kBlockFrames)
            return count;
    } else {
        // Silence fills the whole rest of the block even when the budget is smaller; n only tells
        // how much of the budget is used up.
        std::memset(at, 0, size_t(kBlockFrames - m_held) * m_frameSize);
    }
    m_held = 0;
    return Encode(m_block.get(), false) ? n : 0;
}

uint64_t EncoderFile::WriteNative(const void* data, uint64_t frames, int64_t)
{
    if (!m_file || m_failed || !data || frames == 0)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    for (uint64_t done = 0; done < frames;) {
        const uint32_t budget = uint32_t(std::min<uint64_t>(frames - done, 0x7FFFFFFF));
        const uint32_t consumed = Step(in + done * m_frameSize, budget);
        if (consumed == 0)
            return 0;
        done += consumed;
    }
    // Counts input frames, including the 480 used for priming but not the silence Finish adds.
    m_framesAccepted += uint32_t(frames);
    return frames;
}

int EncoderFile::Finish()
{
    if (!m_file || m_framesAccepted == 0)
        return 0;
    bool ok = !m_failed;
    if (ok) {
        // The flush feeds 512 frames of silence. With 368 held, one padded block covers it; with
        // 1000 held, the first step uses 152 and a second, all-silent block takes the other 360.
        const uint32_t flush = 512;
        const uint32_t first = Step(nullptr, flush);
        ok = first != 0 && (first >= flush || Step(nullptr, flush - first) != 0);
    }
    // Patching follows the flush, which still adds to m_dataBytes.
    if (ok && m_wavWrapped) {
        uint8_t* h = m_header.get();
        Put32(h + kRiffSizeAt, m_dataBytes + kRiffOverhead);
        Put32(h + kFactFramesAt, m_framesAccepted);
        Put32(h + kDataSizeAt, m_dataBytes);
        ok = std::fseek(m_file, 0, SEEK_SET) == 0 && WriteAll(h, kHeaderSize);
    }
    // The calls stand before "&& ok" so that the file is flushed and closed even after a failure.
    ok = std::fflush(m_file) == 0 && ok;
    ok = std::fclose(m_file) == 0 && ok;
    // Keeps the destructor from closing the file again and makes a second Finish return 0.
    m_file = nullptr;
    if (!ok)
        m_failed = true;
    return ok ? 1 : 0;
}
