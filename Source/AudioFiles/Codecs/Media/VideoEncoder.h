// VideoEncoder: the export sink of the "Video" format. It writes a movie whose picture is the
// session's video file, its video stream copied packet by packet without re-encoding, and whose
// sound is the exported mix encoded as AAC from 16-bit blocks. The container is a QuickTime
// movie for an output whose extension is exactly "mov", MPEG-4 otherwise; the packets of both
// streams are interleaved by time. Every step of the set-up is checked: a session without video,
// a video without a video stream or a container that refuses a codec leaves an error text, so
// the export falls back to audio only. Used by one thread (the export worker); it never runs an
// event loop.
#pragma once

#include "AudioFiles/Streams/AudioSink.h"
#include "Foundation/Text/UString.h"

#include <cstdint>
#include <memory>

class MediaReader;
class MediaWriter;
struct WaveFormat;

class VideoEncoder : public AudioSink {
public:
    // The format's flag (its last field) that asks for high-efficiency AAC.
    static constexpr uint16_t kHighEfficiency = 0x800;

    // Channels, rate (0: the current one) and the bit rate (average bytes per second × 8) come
    // from the format; videoPath is the session's video file (empty: none).
    VideoEncoder(const UString& path, const WaveFormat& format, const UString& videoPath);
    // Removes the output when the movie was not finished.
    ~VideoEncoder() override;

    bool IsOK() const { return m_error.IsEmpty(); }
    const UString& GetError() const { return m_error; }
    // The source video's duration in milliseconds (0 when unknown): the export runs that long.
    uint32_t GetDuration() const { return m_duration; }
    // True for an extension of exactly "mov" (QuickTime), false for MPEG-4.
    static bool IsQuickTime(const UString& path);

    // 16-bit interleaved frames, or null to move only the video. The video is copied up to the
    // end of the block first. count, or 0 when writing failed.
    uint64_t WriteNative(const void* data, uint64_t frames, int64_t position) override;
    // Copies the rest of the video, completes the audio and closes the movie; 1, or 0 when
    // that failed (the error text says why).
    int Finish() override;

    bool IsVideoFinished() const { return m_videoFinished; }
    int64_t GetAudioPosition() const { return m_audioPosition; }
    int64_t GetVideoPosition() const { return m_videoPosition; }

private:
    // Copies video packets whose decode time is before the audio frame until; false on a failure.
    bool PumpVideo(int64_t until);

    UString m_error;
    uint32_t m_duration = 0;
    bool m_videoFinished = false;
    int64_t m_audioPosition = 0;
    int64_t m_videoPosition = -1;
    std::unique_ptr<MediaReader> m_reader;
    std::unique_ptr<MediaWriter> m_writer;
};
