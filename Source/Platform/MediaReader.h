// MediaReader: any media file FFmpeg opens (libavformat, libavcodec, libswresample), by path or
// through read, seek and size callbacks. It lists the audio and video streams, decodes audio
// streams into interleaved samples at a chosen rate and channel count, and hands out the coded
// packets of a stream for copying (MediaWriter). Every FFmpeg result is checked; a failure
// leaves an error text made with av_strerror. One thread uses a reader at a time.
#pragma once

#include "Foundation/Text/UString.h"

#include <cstdint>
#include <memory>
#include <vector>

struct AVFrame;

enum class MediaStreamKind { Audio, Video, Other };
enum class MediaSampleType { Float, Int16, Int32 };

struct MediaStreamInfo {
    int index = 0; // the container's stream index
    MediaStreamKind kind = MediaStreamKind::Other;
    UString codec; // FFmpeg's codec name ("aac", "h264"), empty when unknown
    int channels = 0;
    int sampleRate = 0;
    // Seconds from the stream's own header, 0 when unknown.
    double duration = 0;
    // Frames (video) or packets (audio) the header declares, 0 when unknown.
    int64_t frameCount = 0;
    // Samples per coded audio packet when fixed, else 0.
    int frameSize = 0;
    // The decoder delivers integer samples (PCM, FLAC, ALAC): converting them to 16 or 24 bits
    // is exact.
    bool integerSamples = false;
};

// The bytes of a source that is not a file of its own (a wx input stream).
class MediaInput {
public:
    virtual ~MediaInput() = default;
    // Up to size bytes at the current position; the bytes read, 0 at the end, -1 on an error.
    virtual int64_t Read(uint8_t* into, int64_t size) = 0;
    // Moves to a byte position from the start; false when that is not possible.
    virtual bool Seek(int64_t position) = 0;
    // The whole size in bytes, -1 when unknown.
    virtual int64_t GetSize() = 0;
};

class MediaReader {
public:
    MediaReader();
    ~MediaReader();
    MediaReader(const MediaReader&) = delete;
    MediaReader& operator=(const MediaReader&) = delete;

    // Opens a local file (only the file protocol: playlists naming other places are refused).
    // With a format (an FFmpeg demuxer name) the file is read as that format and never probed;
    // false when no such demuxer exists.
    bool Open(const UString& path, const char* format = nullptr);
    // Opens through callbacks; formatHint (an FFmpeg demuxer name or null) is tried when
    // probing the content finds nothing.
    bool Open(std::unique_ptr<MediaInput> input, const char* formatHint);

    const UString& GetError() const { return m_error; }
    const std::vector<MediaStreamInfo>& GetStreams() const { return m_streams; }
    // The nth stream of a kind (an index into GetStreams), or -1.
    int FindStream(MediaStreamKind kind, int nth = 0) const;
    int CountStreams(MediaStreamKind kind) const;
    // The container's estimate of the whole duration in seconds, 0 when it has none.
    double GetDuration() const;
    // Seconds of a stream counted from its packets' durations (reads the whole file from its
    // start, then rewinds to the start again); 0 when the packets carry none.
    double CountDuration(int stream);

    // Decodes a stream (an index into GetStreams) to interleaved samples of type at rate with
    // channels channels: a mono source fills every channel, a source with more channels gives
    // its first ones. Returns an output number for ReadAudio, or -1.
    int AddAudioOutput(int stream, MediaSampleType type, int rate, int channels);
    // Up to frames frames of an output; fewer only at the end of the stream (0 then), -1 when
    // reading or decoding failed. Packets of the reader's other outputs are decoded into their
    // own buffers on the way, so outputs of one file can be read in step.
    int64_t ReadAudio(int output, void* buffer, int64_t frames);

    // Returns to the start of the file (outputs and their buffers are reset).
    bool Rewind();
    // Whether an audio stream decodes: true once a frame came out of its first packets. The
    // reader is rewound afterwards, with the outputs it had before. A rewind by seeking loses
    // what some containers say about the first frames (the coder's delay), so a reader that is
    // to decode from the start is best opened anew after CanDecode or CountDuration.
    bool CanDecode(int stream);

private:
    friend class MediaWriter;
    friend class VideoDecoder;
    struct State;
    struct Output;

    bool FinishOpen();
    bool Fail(const char* what, int error);
    // Reads the next packet into the state's packet; 0 at the end, -1 on an error.
    int ReadPacket();
    // Sends the state's packet (or, with flush, the end of the stream) to an output's decoder
    // and converts what comes out.
    bool DecodePacket(Output& output, bool flush);
    // Sets the converter up for a decoded frame's format; the previous set-up is drained first.
    bool PrepareConverter(Output& output, const AVFrame* frame);
    // Converts a decoded frame (null: what the converter still holds) into the output's buffer.
    bool PushConverted(Output& output, const AVFrame* frame);

    std::unique_ptr<State> m_state;
    std::vector<std::unique_ptr<Output>> m_outputs;
    std::vector<MediaStreamInfo> m_streams;
    UString m_error;
    bool m_ended = false;
};

// FFmpeg's text for an error code, prefixed with what failed: "<what>: <text>".
UString MediaErrorText(const char* what, int error);
