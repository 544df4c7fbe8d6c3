/*
 * Decodes the first one or two audio tracks of a media file into AudioFile targets on the task
 * worker. Open probes the file and finds the tracks, Decode takes the targets and queues Task, and
 * Task runs Convert and then deletes the object, whose destructor closes the targets. MediaDecoder
 * wraps this for the importer and is installed in the decoder registry during static
 * initialisation. The reader opened by the probe is kept, so Convert normally goes on with it.
 */
#include "AudioFiles/Codecs/Media/AVFoundationFile.h"

#include "AudioFiles/Codecs/Decoders.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Tasks/TaskManager.h"
#include "Platform/MediaReader.h"

#include <wx/filename.h>
#include <wx/intl.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int64_t kBlockFrames = 4096;

} // namespace

AVFoundationFile::AVFoundationFile(const UString& path)
    : m_path(path)
{
}

AVFoundationFile::~AVFoundationFile()
{
    // The targets are closed here rather than in Convert, so each of its early returns still ends
    // the write and gives back the reference taken in Decode.
    for (AudioFile*& target : m_targets) {
        if (!target)
            continue;
        target->EndWrite(UString());
        target->Release();
        target = nullptr;
    }
}

uint64_t AVFoundationFile::Open(const UString& path, int* channels, int* tracks)
{
    m_path = path;
    m_reader = std::make_unique<MediaReader>();
    m_tracks[0] = m_tracks[1] = -1;
    if (channels)
        *channels = 2;
    if (tracks)
        *tracks = 0;
    if (!m_reader->Open(path)) {
        // Without a reader HasVideo answers false, and a later Convert tries Open again.
        m_reader.reset();
        return 0;
    }
    const int count = m_reader->CountStreams(MediaStreamKind::Audio);
    if (tracks)
        *tracks = count;
    // The reader stays open here, so HasVideo can still answer for a movie without sound.
    if (count == 0)
        return 0;
    m_tracks[0] = m_reader->FindStream(MediaStreamKind::Audio, 0);
    m_tracks[1] = m_reader->FindStream(MediaStreamKind::Audio, 1);
    const MediaStreamInfo& first = m_reader->GetStreams()[size_t(m_tracks[0])];
    if (channels && first.channels > 0)
        *channels = first.channels;
    double seconds = m_reader->GetDuration();
    if (seconds <= 0)
        seconds = first.duration;
    m_length = uint64_t(std::max(0.0f, float(seconds) * float(GetCurrentSampleRate())));
    return m_length;
}

bool AVFoundationFile::HasVideo() const
{
    return m_reader && m_reader->CountStreams(MediaStreamKind::Video) > 0;
}

bool AVFoundationFile::Decode(const UString& path, AudioFile* first, AudioFile* second, uint64_t length)
{
    if (!first)
        return false;
    if (!path.IsEmpty())
        m_path = path;
    // The references must be taken before the task is queued, since the worker may run and release
    // them before Decode returns.
    first->AddRef();
    if (second)
        second->AddRef();
    m_targets[0] = first;
    m_targets[1] = second;
    if (length > 0)
        m_length = length;
    const wxString name = wxFileName(m_path.ToWxString()).GetFullName();
    // Nothing may touch the members after this call: the task can already have deleted the object.
    TaskManager::Get()->AddCallbackTask(wxString::Format("Decoding: %s", name), &AVFoundationFile::Task, this);
    return true;
}

double AVFoundationFile::Task(void* file)
{
    auto* self = static_cast<AVFoundationFile*>(file);
    if (!self->Convert())
        ShowTaskProgress(_("Failed"), 0.0);
    delete self;
    return 1.0;
}

bool AVFoundationFile::Convert()
{
    if (!m_targets[0])
        return false;
    if (!m_reader) {
        int channels = 2, tracks = 0;
        Open(m_path, &channels, &tracks);
    }
    if (!m_reader || m_tracks[0] < 0)
        return false;
    const int rate = int(GetCurrentSampleRate());
    int outputs[2] = { -1, -1 };
    int channels[2] = { 0, 0 };
    const int used = m_targets[1] && m_tracks[1] >= 0 ? 2 : 1;
    for (int t = 0; t < used; ++t) {
        // The reader is asked for the target's own layout, mono or stereo, so a block can be
        // written without remixing. The block buffer has room for the larger case.
        channels[t] = std::clamp(m_targets[t]->GetChannels(), 1, 2);
        outputs[t] = m_reader->AddAudioOutput(m_tracks[t], MediaSampleType::Int16, rate, channels[t]);
        if (outputs[t] < 0)
            return false;
    }
    std::vector<int16_t> block(size_t(kBlockFrames) * 2);
    int64_t positions[2] = { 0, 0 };
    // With one track in use the second counts as ended from the start, so the outer loop waits
    // only for the first.
    bool ended[2] = { false, used < 2 };
    // At least 1, so an unknown length causes no division by zero in the progress below.
    const double total = double(std::max<uint64_t>(m_length, 1));
    while (!ended[0] || !ended[1]) {
        for (int t = 0; t < used; ++t) {
            if (ended[t])
                continue;
            const int64_t got = m_reader->ReadAudio(outputs[t], block.data(), kBlockFrames);
            if (got < 0) {
                // A damaged file keeps what was decoded; the user learns how much that is.
                ReportDamagedImport(m_path, uint64_t(positions[t]), m_length, rate);
                return false;
            }
            // The end of the track, or a target that takes no more: what was written stays.
            if (got == 0 || m_targets[t]->Write(block.data(), uint64_t(got), positions[t]) != uint64_t(got)) {
                // Only this track stops; the other goes on to its own end.
                ended[t] = true;
                continue;
            }
            positions[t] += got;
        }
        // Progress follows the first track alone and is capped, because the length is an estimate
        // and the track may run past it.
        ShowTaskProgress(wxString(), std::min(double(positions[0]) / total, 1.0));
    }
    return true;
}

namespace {

// The importer's face of the media decoder: it owns the object until Start hands it to its task.
class MediaDecoder : public AudioDecoder {
public:
    explicit MediaDecoder(const UString& path)
        : m_path(path)
        , m_file(new AVFoundationFile(path))
    {
    }
    ~MediaDecoder() override { delete m_file; }
    bool Open(DecoderInfo& info) override
    {
        info.frames = m_file->Open(m_path, &info.channels, &info.tracks);
        info.hasVideo = m_file->HasVideo();
        return info.frames > 0;
    }
    bool Start(AudioFile* first, AudioFile* second, uint64_t frames) override
    {
        if (!m_file->Decode(m_path, first, second, frames))
            return false;
        // From here the task owns the object, and the null pointer keeps the destructor from
        // deleting it twice. Open must not be called after a successful Start. When Decode
        // refuses, ownership stays here.
        m_file = nullptr;
        return true;
    }

private:
    UString m_path;
    AVFoundationFile* m_file;
};

const bool s_installed = [] {
    GetDecoderRegistry().media = [](const DecoderSource& source) -> AudioDecoder* {
        // A source that already has an open stream is declined, because this decoder works from
        // the path alone.
        if (source.stream && *source.stream)
            return nullptr;
        return new MediaDecoder(source.path);
    };
    return true;
}();

} // namespace
