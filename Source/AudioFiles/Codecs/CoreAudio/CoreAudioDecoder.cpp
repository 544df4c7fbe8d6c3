/*
 * Reads the audio stream of a file or wx stream through MediaReader and writes it into an
 * AudioFile as 16- or 24-bit samples. Open or OpenStream checks the source and estimates its
 * length; Decode then takes a reference to the target and queues Task, which runs Convert, passes
 * on the result and deletes the decoder. Float samples go through RunningGain, integer samples are
 * only shifted. PlatformDecoder offers all this to the decoder registry and gives up its decoder
 * once Start succeeds.
 */
#include "AudioFiles/Codecs/CoreAudio/CoreAudioDecoder.h"

#include "AudioFiles/Codecs/Decoders.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Tasks/TaskManager.h"
#include "Platform/MediaReader.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/stream.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr size_t kOutputBytes = 32768;

// The media layer's view of a wx input stream (not owned).
class StreamInput : public MediaInput {
public:
    explicit StreamInput(wxInputStream* stream)
        : m_stream(stream)
    {
    }
    int64_t Read(uint8_t* into, int64_t size) override
    {
        m_stream->Read(into, size_t(size));
        const size_t got = m_stream->LastRead();
        // Bytes that arrived before an error are still handed over; -1 is returned only when
        // nothing was read and the cause is not the end of the stream.
        if (got == 0 && m_stream->GetLastError() != wxSTREAM_NO_ERROR && m_stream->GetLastError() != wxSTREAM_EOF)
            return -1;
        return int64_t(got);
    }
    bool Seek(int64_t position) override
    {
        // Clears the end-of-file or error state an earlier read may have left, so that reading can
        // go on from the new position.
        m_stream->Reset();
        return m_stream->SeekI(wxFileOffset(position), wxFromStart) != wxInvalidOffset;
    }
    int64_t GetSize() override
    {
        const wxFileOffset length = m_stream->GetLength();
        return length == wxInvalidOffset ? -1 : int64_t(length);
    }

private:
    wxInputStream* m_stream;
};

template <int Width> inline void PutLe(uint8_t* out, int32_t value)
{
    out[0] = uint8_t(value);
    out[1] = uint8_t(value >> 8);
    if constexpr (Width == 3)
        out[2] = uint8_t(value >> 16);
}

template <int Width> void ConvertWithGain(const float* in, size_t samples, uint8_t* out, double& gain)
{
    // full is the scale and the highest sample value; top is the size of the lowest one, as two's
    // complement reaches one step further below zero.
    constexpr double full = Width == 2 ? 32767.0 : 8388607.0;
    constexpr double top = Width == 2 ? 32768.0 : 8388608.0;
    for (size_t i = 0; i < samples; ++i, out += Width) {
        // NaN and infinity become silence. An infinite sample would otherwise set the gain to 1 /
        // x = 0 and mute the rest of the file.
        const double x = std::isfinite(in[i]) ? double(in[i]) : 0.0;
        const double v = x * full * gain;
        int32_t s;
        if (v >= top) {
            // The new gain brings this very sample to full scale. In 16 bits at gain 1, x = 2.0
            // gives v = 65534, so the gain becomes 0.5 and 32767 is written; a later 1.0 comes out
            // as 16383.
            gain = 1.0 / x;
            s = int32_t(full);
        } else if (v < -top) {
            // x is negative here, so the minus sign keeps the gain positive.
            gain = -1.0 / x;
            s = -int32_t(top);
        } else {
            // The cast drops the fraction, so a v of 32767.5, still below top, fits as 32767.
            s = int32_t(v);
        }
        PutLe<Width>(out, s);
    }
}

} // namespace

void RunningGain::Convert(const float* in, size_t samples, uint8_t* out, int width)
{
    if (width == 3)
        ConvertWithGain<3>(in, samples, out, m_gain);
    else
        ConvertWithGain<2>(in, samples, out, m_gain);
}

CoreAudioDecoder::CoreAudioDecoder() = default;

CoreAudioDecoder::~CoreAudioDecoder()
{
    // Members are destroyed in reverse order, which would delete m_stream while the reader's
    // StreamInput still points to it, so the reader goes first.
    m_reader.reset();
    // Still set when Convert never ran or returned before its read loop; otherwise Convert has
    // closed and released the target itself.
    if (m_target) {
        m_target->EndWrite(UString());
        m_target->Release();
    }
}

uint64_t CoreAudioDecoder::Open(const UString& path, int* channels)
{
    m_path = path;
    m_reader = std::make_unique<MediaReader>();
    m_audioStream = -1;
    if (!m_reader->Open(path, m_format) || m_reader->CountStreams(MediaStreamKind::Video) > 0) {
        m_reader.reset();
        return 0;
    }
    m_audioStream = m_reader->FindStream(MediaStreamKind::Audio);
    if (m_audioStream < 0 || !m_reader->CanDecode(m_audioStream)) {
        m_audioStream = -1;
        m_reader.reset();
        return 0;
    }
    const MediaStreamInfo& info = m_reader->GetStreams()[size_t(m_audioStream)];
    if (channels && info.channels == 1)
        *channels = 1;
    // 2.5 seconds at 44100 Hz give 110250 frames. A source with no known duration gives 0, which
    // PlatformDecoder::Open takes as a refusal.
    const uint64_t frames = uint64_t(GetDuration() * double(GetCurrentSampleRate()));
    // The probes above rewound the reader; the conversion reads a fresh one from the start.
    m_reader = std::make_unique<MediaReader>();
    if (!m_reader->Open(path, m_format)) {
        m_reader.reset();
        return 0;
    }
    return frames;
}

uint64_t CoreAudioDecoder::OpenStream(wxInputStream* stream, void*, int* channels)
{
    m_streamLength = 0;
    m_audioStream = -1;
    if (!stream)
        return 0;
    m_reader = std::make_unique<MediaReader>();
    const bool opened = m_reader->Open(std::make_unique<StreamInput>(stream), "mp3");
    if (opened && m_reader->CountStreams(MediaStreamKind::Video) == 0)
        m_audioStream = m_reader->FindStream(MediaStreamKind::Audio);
    if (m_audioStream >= 0 && !m_reader->CanDecode(m_audioStream))
        m_audioStream = -1;
    if (m_audioStream < 0) {
        // The reader lets go of the stream before it is rewound for whoever tries it next.
        m_reader.reset();
        stream->Reset();
        stream->SeekI(0);
        return 0;
    }
    const MediaStreamInfo& info = m_reader->GetStreams()[size_t(m_audioStream)];
    if (channels && info.channels == 1)
        *channels = 1;
    m_streamLength = uint64_t(GetDuration() * double(GetCurrentSampleRate()));
    // Replacing the reader destroys its StreamInput but not the wx stream beneath, so a second
    // StreamInput can read the same stream.
    m_reader = std::make_unique<MediaReader>();
    if (!m_reader->Open(std::make_unique<StreamInput>(stream), "mp3")) {
        m_reader.reset();
        m_streamLength = 0;
        stream->Reset();
        stream->SeekI(0);
        return 0;
    }
    return m_streamLength;
}

void CoreAudioDecoder::AdoptStream(std::unique_ptr<wxInputStream> stream) { m_stream = std::move(stream); }

double CoreAudioDecoder::GetDuration()
{
    if (!m_reader || m_audioStream < 0)
        return 0;
    if (const double estimate = m_reader->GetDuration(); estimate > 0)
        return estimate;
    const MediaStreamInfo& info = m_reader->GetStreams()[size_t(m_audioStream)];
    if (info.duration > 0)
        return info.duration;
    // 1000 packets of 1152 frames at 48000 Hz give 24 seconds.
    if (info.frameCount > 0 && info.frameSize > 0 && info.sampleRate > 0)
        return double(info.frameCount) * double(info.frameSize) / double(info.sampleRate);
    return m_reader->CountDuration(m_audioStream);
}

bool CoreAudioDecoder::Decode(const UString& path, AudioFile* target, uint64_t length)
{
    if (!target)
        return false;
    if (!path.IsEmpty())
        m_path = path;
    // This reference keeps the target alive until Convert or the destructor releases it.
    target->AddRef();
    m_target = target;
    m_total = std::max<uint64_t>(length, 1);
    const wxString name = wxFileName(m_path.ToWxString()).GetFullName();
    // From here on the task owns this object and may delete it on the worker at any time, so no
    // member is touched after this call.
    TaskManager::Get()->AddCallbackTask(wxString::Format(_("Decoding: %s"), name), &CoreAudioDecoder::Task, this);
    return true;
}

double CoreAudioDecoder::Task(void* decoder)
{
    auto* self = static_cast<CoreAudioDecoder*>(decoder);
    const bool ok = self->Convert();
    if (!ok)
        ShowTaskProgress(_("Failed"), 0.0);
    // Called before the delete, since the callback is itself a member.
    if (self->m_finished)
        self->m_finished(ok);
    delete self;
    return 1.0;
}

bool CoreAudioDecoder::Convert()
{
    if (!m_target)
        return false;
    // A decoder that was given only a path is opened here, on the worker.
    if (!m_reader && !m_path.IsEmpty()) {
        int channels = 2;
        Open(m_path, &channels);
    }
    if (!m_reader || m_audioStream < 0)
        return false;
    const int rate = m_target->GetSampleRate() > 0 ? m_target->GetSampleRate() : int(GetCurrentSampleRate());
    const int channels = std::clamp(m_target->GetChannels(), 1, 2);
    const int width = m_target->GetSampleWidth() == 3 ? 3 : 2;
    m_total = m_streamLength > 0 ? m_streamLength : uint64_t(GetDuration() * double(rate));
    // At least 1, because the progress below divides by it.
    m_total = std::max<uint64_t>(m_total, 1);

    // Integer sources are read as 32-bit integers and bypass the gain; the others are read as
    // float.
    const bool exact = m_reader->GetStreams()[size_t(m_audioStream)].integerSamples;
    const int output = m_reader->AddAudioOutput(
        m_audioStream, exact ? MediaSampleType::Int32 : MediaSampleType::Float, rate, channels);
    if (output < 0)
        return false;
    // Both sample types take 4 bytes, so a block holds 32768 / 8 = 4096 stereo frames or 8192 mono
    // ones.
    const int64_t blockFrames = int64_t(kOutputBytes / (size_t(channels) * 4));
    std::vector<float> samples(exact ? 0 : size_t(blockFrames) * size_t(channels));
    std::vector<int32_t> integers(exact ? size_t(blockFrames) * size_t(channels) : 0);
    void* block = exact ? static_cast<void*>(integers.data()) : static_cast<void*>(samples.data());
    // Lives outside the loop, so that a gain lowered in one block holds for the blocks after it.
    RunningGain gain;
    double shown = 0;
    bool ok = true;
    for (;;) {
        const int64_t got = m_reader->ReadAudio(output, block, blockFrames);
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        int64_t done = 0;
        while (done < got) {
            uint8_t* out = nullptr;
            // The loop allows for a target that grants fewer frames than asked for: if 1000 of
            // 4096 stereo frames fit, the next turn goes on from sample 2000 of the block.
            const uint64_t room = m_target->GetPointer(&out, uint64_t(got - done), int64_t(m_position), false);
            if (room == 0 || !out)
                break;
            const size_t count = size_t(room) * size_t(channels);
            const size_t from = size_t(done) * size_t(channels);
            if (exact) {
                const int32_t* in = integers.data() + from;
                for (size_t i = 0; i < count; ++i, out += width) {
                    // The value sits at the top of the 32 bits, so the shift keeps its high part:
                    // 0x12345678 becomes 0x1234 in 16 bits, stored as 0x34 0x12, or 0x123456 in 24
                    // bits.
                    const int32_t s = in[i] >> (width == 2 ? 16 : 8);
                    out[0] = uint8_t(s);
                    out[1] = uint8_t(s >> 8);
                    if (width == 3)
                        out[2] = uint8_t(s >> 16);
                }
            } else {
                gain.Convert(samples.data() + from, count, out, width);
            }
            done += int64_t(room);
            m_position += room;
        }
        if (done < got)
            break; // the target is full or failed: what was written stays
        const double fraction = double(m_position) / double(m_total);
        // Reports only after a gain of more than one percent, not for every block. The total may
        // be an estimate that falls short, hence the cap at 1.
        if (fraction > shown + 0.01) {
            shown = fraction;
            ShowTaskProgress(wxString(), std::min(fraction, 1.0));
        }
    }
    m_target->EndWrite(UString());
    m_target->Release();
    // Keeps the destructor from closing and releasing the target a second time.
    m_target = nullptr;
    // A damaged file keeps what was decoded; the user learns how much that is.
    if (!ok)
        ReportDamagedImport(m_path, m_position, m_total > m_position ? m_total : 0, rate);
    return ok;
}

namespace {

// The importer's face of the decoder: it owns the decoder until Start hands it to its task.
class PlatformDecoder : public AudioDecoder {
public:
    explicit PlatformDecoder(const DecoderSource& source)
        : m_path(source.path)
        , m_stream(source.stream && *source.stream ? source.stream : nullptr)
        , m_decoder(new CoreAudioDecoder)
    {
    }
    // After a successful Start the pointer is null and this deletes nothing.
    ~PlatformDecoder() override { delete m_decoder; }

    bool Open(DecoderInfo& info) override
    {
        info.frames = m_stream ? m_decoder->OpenStream(m_stream->get(), nullptr, &info.channels)
                               : m_decoder->Open(m_path, &info.channels);
        return info.frames > 0;
    }
    bool Start(AudioFile* first, AudioFile*, uint64_t frames) override
    {
        // Checked before the stream is moved, so that a refused start leaves it with the importer.
        if (!first)
            return false;
        if (m_stream)
            m_decoder->AdoptStream(std::move(*m_stream));
        if (!m_decoder->Decode(m_path, first, frames))
            return false;
        // The queued task deletes the decoder now, so this object must forget it.
        m_decoder = nullptr;
        return true;
    }

private:
    UString m_path;
    // Points at the importer's own unique_ptr, which must outlive this use, so that Start can move
    // the stream out of it. Null when the source has no stream; the path is opened then.
    std::unique_ptr<wxInputStream>* m_stream;
    CoreAudioDecoder* m_decoder;
};

// Initialising this constant puts the factory into the registry.
const bool s_installed = [] {
    GetDecoderRegistry().platform = [](const DecoderSource& source) -> AudioDecoder* {
        return new PlatformDecoder(source);
    };
    return true;
}();

} // namespace
