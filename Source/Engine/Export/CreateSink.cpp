// The writer of one exported file, chosen by the export format's tag: Ogg Opus, AIFF, FLAC,
// WAV, MPEG Layer II, MP3, then video, then the platform coder for everything left (AAC, ALAC).
#include "Engine/Core/AudioEngine.h"

#include "AudioFiles/Aiff/AiffFile.h"
#include "AudioFiles/Codecs/Core/Codec.h"
#include "AudioFiles/Codecs/Core/EncoderFile.h"
#include "AudioFiles/Codecs/CoreAudio/CoreAudioFile.h"
#include "AudioFiles/Codecs/Media/VideoEncoder.h"
#include "AudioFiles/Codecs/Mp4/MP4Tags.h"
#include "AudioFiles/Codecs/Flac/FLACFile.h"
#include "AudioFiles/Codecs/Mp3/ExtEncoderFile.h"
#include "AudioFiles/Codecs/Ogg/OggFile.h"
#include "AudioFiles/Export/ExportFormats.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/AudioFileSink.h"
#include "Effects/Dsp/Resampler.h"
#include "Engine/Export/ExportRequest.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <memory>

#define QS_SINK_ERROR wxLogger(wxLOG_Error, __FILE__, __LINE__, "CreateSink", wxLOG_COMPONENT).Log
#define QS_SINK_WARNING wxLogger(wxLOG_Warning, __FILE__, __LINE__, "CreateSink", wxLOG_COMPONENT).Log

namespace {

// The session's metadata as the writers take it: the export's copy (through the codecs' hook).
N::Element* SessionMetaData()
{
    auto hook = GetCodecHooks().GetSessionMetaData;
    return hook ? hook() : nullptr;
}

// A WAV or AIFF file at the session rate as a plain file sink; at another rate a resampler in
// front that writes into the file's mapping (byte-swapped for AIFF).
AudioSink* FileSink(AudioFile* file, uint64_t sessionRate, bool swapBytes)
{
    if (uint64_t(file->GetSampleRate()) != sessionRate) {
        auto* resampler = new Resampler(int(sessionRate), file->GetSampleRate(), 64, true, true, 1.0);
        resampler->SetSource(file, 0, swapBytes, 0);
        file->Release();
        return resampler;
    }
    return new AudioFileSink(file);
}

} // namespace

AudioSink* AudioEngine::CreateSink(const wxString& path, uint64_t startFrame, uint64_t& frames,
    WaveFormat* options, N::Element* item, const ExportSinkCopies* copies)
{
    if (!options)
        return nullptr;
    const uint64_t R = GetCurrentSampleRate();
    const uint16_t tag = options->formatTag;
    const uint64_t rate = options->samplesPerSec ? options->samplesPerSec : R;
    const uint32_t channels = options->channels == 1 ? 1 : 2;
    // The file holds the frames at its own rate.
    const uint64_t fileFrames = R ? frames * rate / R : frames;
    const uint16_t flags = GetExportFlags(*options);

    if (tag > 0x704E) {
        if (tag == ExportFormats::kOpus)
            return new OggFile(UString(path), options, item ? item : SessionMetaData(), nullptr);
        if (tag == ExportFormats::kAiff) {
            auto* file = new AudioFileAIFF(UString(path), fileFrames, false, channels, rate);
            file->SetDataLength(fileFrames);
            return FileSink(file, R, true);
        }
        if (tag == ExportFormats::kFlac) {
            const uint64_t total = options->samplesPerSec && R ? options->samplesPerSec * frames / R : 0;
            return new FLACFile(UString(path), options, item ? item : SessionMetaData(), total);
        }
    } else {
        if (tag == ExportFormats::kWav) {
            uint16_t chunks = flags & (ExportFlags::kBroadcastWave | ExportFlags::kCart);
            if (chunks & ExportFlags::kBroadcastWave)
                chunks |= ExportFlags::kCart;
            chunks |= flags & ExportFlags::kScot;
            const uint32_t width = options->bitsPerSample == 24 ? 3 : 2;
            auto* file = new AudioFile(UString(path), fileFrames, false, channels, rate, width, chunks);
            file->SetDataLength(fileFrames);
            if (N::Element* metaData = item ? item : chunks ? SessionMetaData() : nullptr)
                file->SetMetaData(metaData);
            return FileSink(file, R, false);
        }
        if (tag == ExportFormats::kMpeg)
            return new EncoderFile(UString(path), *options);
        if (tag == ExportFormats::kMp3) {
            if (!ExtEncoderFile::IsAvailable())
                return nullptr;
            auto* writer = new ExtEncoderFile(
                UString(path), *options, copies ? copies->id3 : nullptr, nullptr, startFrame, frames);
            if (!writer->HasOutput()) {
                QS_SINK_ERROR(_("Could not locate a suitable audio encoder."));
                delete writer;
                return nullptr;
            }
            return writer;
        }
    }

    if (flags & ExportFlags::kVideo) {
        auto* video = new VideoEncoder(UString(path), *options, copies ? copies->videoPath : UString());
        if (video->IsOK()) {
            // The export runs for the length of the video; frames count at the session rate
            // (a resampler in front of the writer makes the file's rate).
            const uint64_t videoFrames = uint64_t(video->GetDuration()) * R;
            if (videoFrames >= 1000)
                frames = videoFrames / 1000;
            return video;
        }
        QS_SINK_WARNING("%s", video->GetError().ToWxString());
        QS_SINK_ERROR(_("Could not locate a suitable video encoder."));
        delete video;
    }

    // The platform coder: AAC, ALAC and anything else, tagged from the UI thread's copy (without
    // one, the texts of the export's metadata copy that the codecs' hook gives).
    std::shared_ptr<const MP4TagSource> mp4Tags = copies ? copies->mp4 : nullptr;
    if (!mp4Tags) {
        const int32_t lengthMs = int32_t(std::min<uint64_t>(R ? frames * 1000 / R : 0, INT32_MAX));
        mp4Tags = MP4TagSource::Collect(SessionMetaData(), nullptr, nullptr, lengthMs, nullptr);
    }
    auto* writer = new CoreAudioFile(UString(path), *options, item, std::move(mp4Tags));
    if (writer->HasOutput() && writer->GetError().IsEmpty())
        return writer;
    if (!writer->GetError().IsEmpty())
        QS_SINK_WARNING("%s", writer->GetError().ToWxString());
    QS_SINK_ERROR(_("Could not locate a suitable audio encoder."));
    delete writer;
    return nullptr;
}
