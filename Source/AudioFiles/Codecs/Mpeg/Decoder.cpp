/*
 * Decodes MPEG-1 Layer II audio from a byte range of a file into a 16-bit pool file. The registry
 * creates an MpegDecoder, whose Open checks the first frame header, prepares the codec and
 * estimates the length; it has to succeed before Start. Start queues Decoder::Task, which runs
 * DecodeFrames on the task worker and passes each frame through StoreFrame, either straight to the
 * target or through the sample-rate converter. From then on the task owns the Decoder and deletes
 * it.
 */
#include "AudioFiles/Codecs/Mpeg/Decoder.h"

#include "AudioFiles/Codecs/Core/Codec.h"
#include "AudioFiles/Codecs/Decoders.h"
#include "AudioFiles/Codecs/Mp4/MP4Import.h"
#include "AudioFiles/Codecs/Mpeg/MP2Decoder.h"
#include "AudioFiles/Streams/AudioSink.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "Foundation/Tasks/TaskManager.h"

#include <wx/filename.h>
#include <wx/intl.h>

#include <algorithm>

namespace {

constexpr int kHeaderBytes = 4;

} // namespace

Decoder::Decoder(const UString& path, uint64_t dataOffset, uint64_t dataLength)
    : m_path(path)
    , m_dataOffset(dataOffset)
    , m_dataLength(dataLength)
    , m_readOffset(int64_t(std::min<uint64_t>(dataOffset, uint64_t(INT64_MAX))))
{
    m_file.Open(path, false);
}

Decoder::~Decoder()
{
    // The converter writes into the target, so it has to go before the reference taken in Decode
    // is released.
    m_resampler.reset();
    if (m_target) {
        m_target->EndWrite(UString());
        m_target->Release();
    }
}

// A length of 0 means up to the end of the file. In a file of 1000 bytes with offset 100, length
// 200 ends at 300 and length 0 at 1000. An offset at or past the end gives an empty range.
// Subtracting rather than adding keeps a huge length from overflowing.
int64_t Decoder::GetDataEnd() const
{
    const int64_t size = m_file.GetSize();
    if (m_dataOffset >= uint64_t(size))
        return int64_t(m_dataOffset >= uint64_t(INT64_MAX) ? INT64_MAX : m_dataOffset);
    if (m_dataLength == 0 || m_dataLength >= uint64_t(size) - m_dataOffset)
        return size;
    return int64_t(m_dataOffset + m_dataLength);
}

uint64_t Decoder::Open(int* channels)
{
    if (!m_file.IsOpen())
        return 0;
    const int64_t end = GetDataEnd();
    if (int64_t(m_dataOffset) + kHeaderBytes > end)
        return 0;
    const uint8_t* header = m_file.MapOffset(int64_t(m_dataOffset), kHeaderBytes);
    // A valid MPEG-1 Layer II header: no free format or bit-rate index 15, no reserved rate.
    const int length = header ? MP2Decoder::ParseHeader(header, kHeaderBytes) : 0;
    if (length == 0)
        return 0;
    static const int kRates[3] = { 44100, 48000, 32000 };
    // Rate index 3 would read past the table; ParseHeader has already refused it as reserved.
    m_sampleRate = kRates[(header[2] >> 2) & 3];
    m_channels = (header[3] >> 6) == 3 ? 1 : 2;
    m_bytesPerFrame = m_channels * 2;
    const uint64_t rate = GetCurrentSampleRate();
    if (rate != uint64_t(m_sampleRate) && !GetMP4ImportHooks().CreateConverter)
        return 0;
    WaveFormat format;
    format.SetFormatTag(0x50);
    format.channels = uint16_t(m_channels);
    format.samplesPerSec = uint32_t(m_sampleRate);
    m_codec.reset(Codec::Create(format, false));
    if (!m_codec)
        return 0;
    m_frameLength = length;
    // An estimate that takes all frames to be as long as the first. With 576-byte frames of 1152
    // samples at 48000 Hz, 57600 bytes make 100 frames, which is 105840 frames in a 44100 Hz
    // session. Multiplying before dividing keeps the precision.
    m_frameCount = uint64_t(end - int64_t(m_dataOffset)) / uint64_t(length);
    if (channels)
        *channels = m_channels;
    return m_frameCount * rate * kFrameSamples / uint64_t(m_sampleRate);
}

// False leaves the decoder with the caller. After true it belongs to the task, which may already
// have deleted it, so nothing here touches a member once the task is queued.
bool Decoder::Decode(AudioFile* target, uint64_t)
{
    if (!target || !m_codec)
        return false;
    target->AddRef();
    m_target = target;
    if (uint64_t(m_sampleRate) != GetCurrentSampleRate()) {
        if (auto create = GetMP4ImportHooks().CreateConverter)
            m_resampler.reset(create(m_sampleRate, int(GetCurrentSampleRate()), target));
        // Without a converter the task ends the target's writing and shows the failure.
        m_failed = !m_resampler;
    }
    const wxString name = wxFileName(m_path.ToWxString()).GetFullName();
    TaskManager::Get()->AddCallbackTask(wxString::Format(_("Decoding: %s"), name), &Decoder::Task, this);
    return true;
}

double Decoder::Task(void* decoder)
{
    auto* self = static_cast<Decoder*>(decoder);
    if (self->m_failed)
        ShowTaskProgress(_("Failed"), 0.0);
    else
        self->DecodeFrames();
    if (self->m_resampler) {
        // Finishing the converter writes what it holds and ends the target's writing.
        self->m_resampler->Finish();
        self->m_resampler.reset();
    }
    delete self;
    return 1.0;
}

// Length of the frame at offset, or 0 when there is no valid header or the frame would run past
// the end of the range. A cut-off last frame is therefore not decoded.
int Decoder::FrameAt(int64_t offset)
{
    const int64_t end = GetDataEnd();
    if (offset + kHeaderBytes > end)
        return 0;
    const uint8_t* header = m_file.MapOffset(offset, kHeaderBytes);
    const int length = header ? MP2Decoder::ParseHeader(header, kHeaderBytes) : 0;
    return length > 0 && offset + length <= end ? length : 0;
}

bool Decoder::StoreFrame(const uint8_t* frame, int length, int64_t position)
{
    const size_t samples = size_t(kFrameSamples) * size_t(m_channels);
    // Without a converter the codec writes directly into the target's memory, provided a whole
    // frame fits there. With less room the frame goes through m_buffer and Write instead.
    if (!m_resampler && m_target) {
        uint8_t* out = nullptr;
        const uint64_t room = m_target->GetPointer(&out, kFrameSamples, position, false);
        if (room == uint64_t(kFrameSamples) && out)
            return m_codec->Process(frame, uint64_t(length), out, samples) > 0;
    }
    m_buffer.resize(samples);
    if (m_codec->Process(frame, uint64_t(length), m_buffer.data(), samples) == 0)
        return false;
    if (m_resampler)
        return m_resampler->WriteNative(m_buffer.data(), kFrameSamples, position) > 0;
    if (m_target)
        return m_target->Write(m_buffer.data(), kFrameSamples, position) == uint64_t(kFrameSamples);
    return true;
}

// Each pass either moves m_readOffset forward or leaves the loop, so damaged data cannot hold it
// up. position counts frames at the file's own rate and does not advance over skipped bytes, so
// the output has no gaps there.
uint64_t Decoder::DecodeFrames()
{
    if (!m_codec || !m_file.IsOpen())
        return 0;
    const int64_t end = GetDataEnd();
    const double size = double(std::max<int64_t>(m_file.GetSize(), 1));
    int64_t position = 0;
    uint64_t decoded = 0;
    while (m_readOffset < end) {
        const int length = FrameAt(m_readOffset);
        if (length == 0) {
            // No frame here: try the next byte.
            ++m_readOffset;
            continue;
        }
        const uint8_t* frame = m_file.MapOffset(m_readOffset, uint32_t(length));
        if (!frame)
            break;
        // The target refused the frame (full or failed): what was written stays.
        if (!StoreFrame(frame, length, position))
            break;
        m_readOffset += length;
        position += kFrameSamples;
        if (++decoded % 16 == 0)
            ShowTaskProgress(wxString(), double(m_readOffset) / size);
    }
    return decoded;
}

namespace {

// The importer's face of the decoder: it owns the decoder until Start hands it to its task.
class MpegDecoder : public AudioDecoder {
public:
    explicit MpegDecoder(const DecoderSource& source)
        : m_decoder(new Decoder(source.path, source.dataOffset, source.dataSize))
    {
    }
    // Deletes the decoder if Start was not called or failed; after a successful Start the pointer
    // is null and the delete does nothing.
    ~MpegDecoder() override { delete m_decoder; }
    bool Open(DecoderInfo& info) override
    {
        info.frames = m_decoder->Open(&info.channels);
        return info.frames > 0;
    }
    bool Start(AudioFile* first, AudioFile*, uint64_t frames) override
    {
        if (!m_decoder->Decode(first, frames))
            return false;
        m_decoder = nullptr;
        return true;
    }

private:
    Decoder* m_decoder;
};

const bool s_installed = [] {
    GetDecoderRegistry().mpegLayer2 = [](const DecoderSource& source) -> AudioDecoder* {
        // A source that comes with a stream is declined, because Decoder opens and maps the file
        // by its path.
        if (source.stream && *source.stream)
            return nullptr;
        return new MpegDecoder(source);
    };
    return true;
}();

} // namespace
