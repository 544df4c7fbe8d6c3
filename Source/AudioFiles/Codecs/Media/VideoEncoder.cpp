/*
 * Writes a movie from a copied video stream and newly encoded audio. The constructor prepares
 * reader and writer, WriteNative adds each audio block after PumpVideo has brought the picture up
 * to the block's end, and Finish copies the remaining video and closes the file. m_error is the
 * shared state: once it is set, WriteNative and Finish return 0.
 */
#include "AudioFiles/Codecs/Media/VideoEncoder.h"

#include "AudioFiles/Codecs/CoreAudio/CoreAudioFile.h"
#include "AudioFiles/LogIn.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "Platform/MediaReader.h"
#include "Platform/MediaWriter.h"

#include <wx/intl.h>

#include <algorithm>
#include <cmath>

bool VideoEncoder::IsQuickTime(const UString& path)
{
    const long dot = path.Find('.', true);
    return dot >= 0 && path.Mid(size_t(dot) + 1) == "mov";
}

VideoEncoder::VideoEncoder(const UString& path, const WaveFormat& format, const UString& videoPath)
    : AudioSink(2)
{
    m_channels = format.channels > 0 ? format.channels : 2;
    m_sampleRate = format.samplesPerSec > 0 ? int(format.samplesPerSec) : int(GetCurrentSampleRate());
    if (videoPath.IsEmpty()) {
        m_error = UString("The session has no video file");
        return;
    }
    auto reader = std::make_unique<MediaReader>();
    if (!reader->Open(videoPath)) {
        m_error = reader->GetError();
        return;
    }
    const int video = reader->FindStream(MediaStreamKind::Video);
    if (video < 0) {
        m_error = UString::Format("No video stream in \"%s\"", videoPath.c_str());
        return;
    }
    double seconds = reader->GetDuration();
    if (seconds <= 0)
        seconds = reader->GetStreams()[size_t(video)].duration;
    // Rounded down to whole milliseconds, so 12.3456 s gives 12345. The clamp keeps the conversion
    // to 32 bits in range.
    m_duration = uint32_t(std::clamp(std::floor(seconds * 1000.0), 0.0, double(UINT32_MAX)));

    auto writer = std::make_unique<MediaWriter>();
    if (!writer->Create(path, IsQuickTime(path) ? "mov" : "mp4") || !writer->AddCopiedStream(*reader, video)) {
        m_error = writer->GetError();
        return;
    }
    if (format.extraSize & kHighEfficiency)
        QS_WARNING_IN("VideoEncoder::VideoEncoder")(
            _("High-efficiency AAC is not available; \"%s\" is written as AAC-LC."), path.ToWxString());
    // Starting checks too whether the container can hold the copied codec.
    if (!StartEncodedAudio(*writer, "aac", m_sampleRate, m_channels, int64_t(format.avgBytesPerSec) * 8, m_error))
        return;
    // The members are filled only when the whole set-up has succeeded. On an earlier return the
    // locals are destroyed in reverse order, the writer before the reader it copies from.
    m_reader = std::move(reader);
    m_writer = std::move(writer);
}

VideoEncoder::~VideoEncoder()
{
    // The writer goes before the reader it copies from; an unfinished movie goes with it.
    m_writer.reset();
    m_reader.reset();
}

bool VideoEncoder::PumpVideo(int64_t until)
{
    // The starting position of -1 lets a first call with until at 0 still copy a packet. The
    // packet that reaches until has already been copied when the loop stops.
    while (!m_videoFinished && m_videoPosition < until) {
        double decodeTime = 0;
        const int copied = m_writer->CopyPacket(&decodeTime);
        if (copied < 0) {
            m_error = m_writer->GetError();
            return false;
        }
        if (copied == 0) {
            m_videoFinished = true;
            break;
        }
        // Seconds become audio frames, so both streams share one clock: 0.04 s at 48000 Hz is
        // frame 1920. Times at or before zero never move the position back; they only lift it from
        // -1 to 0.
        const int64_t frame = int64_t(decodeTime * double(m_sampleRate));
        if (frame > 0)
            m_videoPosition = frame;
        else if (m_videoPosition < 0)
            m_videoPosition = 0;
    }
    return true;
}

uint64_t VideoEncoder::WriteNative(const void* data, uint64_t frames, int64_t)
{
    if (!m_writer || !m_error.IsEmpty())
        return 0;
    // The block's end is reckoned from the frames written so far; the position argument is not
    // used.
    if (!PumpVideo(m_audioPosition + int64_t(frames)))
        return 0;
    if (!data)
        return frames;
    if (!m_writer->WriteAudio(static_cast<const int16_t*>(data), int64_t(frames))) {
        m_error = m_writer->GetError();
        return 0;
    }
    m_audioPosition += int64_t(frames);
    return frames;
}

int VideoEncoder::Finish()
{
    if (!m_writer || !m_error.IsEmpty())
        return 0;
    // The whole video is kept, also where the mix ends before it.
    if (!PumpVideo(INT64_MAX))
        return 0;
    if (!m_writer->Finish()) {
        m_error = m_writer->GetError();
        return 0;
    }
    // With the writer gone, a second Finish or a late WriteNative returns 0.
    m_writer.reset();
    m_reader.reset();
    return 1;
}
