/*
 * Encodes interleaved 16-bit audio into an M4A or WAVE file through a MediaWriter. The constructor
 * maps the format tag to a muxer and an encoder, and keeps the writer only once its stream has
 * started. WriteNative then feeds it frames, and Finish completes the file and adds the tags. An
 * error in the constructor leaves no writer, so that later writes return 0; a failed write is
 * remembered and makes Finish return 0 as well.
 */
#include "AudioFiles/Codecs/CoreAudio/CoreAudioFile.h"

#include "AudioFiles/Codecs/Mp4/MP4Tags.h"
#include "AudioFiles/LogIn.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "ObjectModel/Elements/Element.h"
#include "Platform/MediaWriter.h"

#include <wx/intl.h>

CoreAudioFile::CoreAudioFile(
    const UString& path, const WaveFormat& format, const N::Element* item, std::shared_ptr<const MP4TagSource> tags)
    : AudioSink(2)
    , m_path(path)
    , m_item(N::Ref<N::Element>::Share(const_cast<N::Element*>(item)))
    , m_tags(std::move(tags))
{
    m_channels = format.channels > 0 ? format.channels : 2;
    m_sampleRate = format.samplesPerSec > 0 ? int(format.samplesPerSec) : int(GetCurrentSampleRate());
    const uint16_t flags = format.extraSize;
    const char* muxer = nullptr;
    int64_t bitRate = 0;
    switch (format.formatTag) {
    case 1:
        muxer = "wav";
        m_encoder = "pcm_s16le";
        break;
    case kTagALAC:
        muxer = "ipod";
        m_encoder = "alac";
        m_metaData = true;
        break;
    case kTagAAC:
        muxer = "ipod";
        m_encoder = "aac";
        m_metaData = true;
        // The format counts bytes and the encoder wants bits: 16000 bytes per second ask for
        // 128000 bits per second. The other formats leave the rate at 0.
        bitRate = int64_t(format.avgBytesPerSec) * 8;
        if (flags & kHighEfficiency)
            QS_WARNING_IN("CoreAudioFile::CoreAudioFile")(
                _("High-efficiency AAC is not available; \"%s\" is written as AAC-LC."), m_path.ToWxString());
        break;
    default:
        m_error = UString::Format("Unknown format tag: %x", unsigned(format.formatTag));
        return;
    }

    // Held in a local until the stream runs, so that m_writer is set only for a sink that can take
    // audio.
    auto writer = std::make_unique<MediaWriter>();
    if (!writer->Create(m_path, muxer)) {
        m_error = writer->GetError();
        return;
    }
    if (!StartEncodedAudio(*writer, m_encoder, m_sampleRate, m_channels, bitRate, m_error))
        return;
    m_writer = std::move(writer);
}

bool StartEncodedAudio(MediaWriter& writer, const char* encoder, int rate, int channels, int64_t bitRate,
    UString& error)
{
    switch (writer.AddAudioStream(encoder, rate, channels, bitRate)) {
    case MediaWriter::Result::Ok:
        break;
    case MediaWriter::Result::Refused:
        error = UString("Unsupported sample rate / bit rate combination");
        return false;
    case MediaWriter::Result::Failed:
        error = writer.GetError();
        return false;
    }
    if (!writer.Start()) {
        error = writer.GetError();
        return false;
    }
    return true;
}

CoreAudioFile::~CoreAudioFile()
{
    if (m_finished < 0)
        Finish();
}

int CoreAudioFile::Finish()
{
    if (m_finished >= 0)
        return m_finished;
    // Set before the work, so that each early return below leaves 0 as the lasting result and the
    // destructor does not try again.
    m_finished = 0;
    if (!m_writer)
        return 0;
    // A file whose writing failed is dropped, and whatever was at the path before stays.
    if (m_failed)
        return 0;
    if (!m_writer->Finish()) {
        QS_ERROR_IN("CoreAudioFile::~CoreAudioFile")(
            _("Could not write \"%s\": %s"), m_path.ToWxString(), m_writer->GetError().ToWxString());
        return 0;
    }
    // The writer is released before WriteMP4Tags works on the same path; HasOutput is false from
    // here on.
    m_writer.reset();
    if (m_metaData && m_tags)
        WriteMP4Tags(m_path, *m_tags, m_item.get(), m_chapters);
    m_finished = 1;
    return 1;
}

uint64_t CoreAudioFile::WriteNative(const void* data, uint64_t frames, int64_t)
{
    if (!m_writer || m_failed || !data)
        return 0;
    if (frames == 0)
        return 0;
    if (!m_writer->WriteAudio(static_cast<const int16_t*>(data), int64_t(frames))) {
        m_failed = true;
        return 0;
    }
    return frames;
}
