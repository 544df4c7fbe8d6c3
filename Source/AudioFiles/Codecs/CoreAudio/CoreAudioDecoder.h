// CoreAudioDecoder: imports any audio file the media layer opens (MP3, AAC, Ogg Vorbis, CAF,
// FLAC, AIFF and the like) into a session WAV file, as 16- or 24-bit samples at the target's
// rate, on the background task worker. Sources with a video stream are left to the media
// decoder (AVFoundationFile). Coded sources are decoded to float and written with a running gain
// that only falls, so that samples above full scale are not clipped past the first one;
// integer sources (PCM, FLAC, ALAC) are copied exactly. A source with three or more channels
// gives its first two. After Decode the decoder belongs to its task, which deletes it.
#pragma once

#include "Foundation/Text/UString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class AudioFile;
class MediaReader;
class wxInputStream;

// Float samples to 16- or 24-bit little-endian samples with a gain that starts at 1 and drops
// at the first sample that would pass full scale, so that sample is written at full scale and
// the rest of the file keeps the lowered gain.
class RunningGain {
public:
    // width 2 or 3 bytes a sample.
    void Convert(const float* in, size_t samples, uint8_t* out, int width);
    double GetGain() const { return m_gain; }

private:
    double m_gain = 1.0;
};

class CoreAudioDecoder {
public:
    static bool IsAvailable() { return true; }

    CoreAudioDecoder();
    ~CoreAudioDecoder();
    CoreAudioDecoder(const CoreAudioDecoder&) = delete;
    CoreAudioDecoder& operator=(const CoreAudioDecoder&) = delete;

    bool IsOK() const { return true; }
    // Frames at the current sample rate, or 0 when the file cannot be opened, holds no audio
    // that decodes, or holds video. Sets *channels to 1 for a mono source and leaves it otherwise.
    uint64_t Open(const UString& path, int* channels);
    // The same for a stream (not owned; read only while opening, left at its start when the
    // source is refused), with MP3 as the format tried when probing finds none. The length is
    // remembered for the conversion.
    uint64_t OpenStream(wxInputStream* stream, void* reserved, int* channels);
    // Takes over the stream given to OpenStream, for the conversion task to read.
    void AdoptStream(std::unique_ptr<wxInputStream> stream);
    // Takes a reference to the target and queues the "Decoding: %s" task; the task deletes the
    // decoder when it ends. False (nothing queued, the caller keeps the decoder) without a
    // target.
    bool Decode(const UString& path, AudioFile* target, uint64_t length);

    // Reads the file as this FFmpeg demuxer's format, never probing it (a download from outside).
    void ForceFormat(const char* format) { m_format = format; }
    // Runs on the task worker once the conversion ended, with its result.
    void SetFinished(std::function<void(bool ok)> finished) { m_finished = std::move(finished); }

    // The source's duration in seconds: the container's estimate, else the stream's own
    // duration, else its packet count × frames per packet / rate, else the sum of its packets'
    // durations, else 0.
    double GetDuration();
    // The conversion (the task's one run); deletes nothing.
    bool Convert();

private:
    static double Task(void* decoder);

    UString m_path;
    std::unique_ptr<MediaReader> m_reader;
    std::unique_ptr<wxInputStream> m_stream;
    int m_audioStream = -1;
    AudioFile* m_target = nullptr;
    uint64_t m_position = 0;
    uint64_t m_total = 1;
    uint64_t m_streamLength = 0;
    const char* m_format = nullptr;
    std::function<void(bool)> m_finished;
};
