// VideoDecoder: the pictures of a media file's first video stream (libavcodec), as packed RGB
// at a requested size (libswscale), each with its time in ms from the stream's start. Opens
// through MediaReader (local files only, or read callbacks). Seeking goes to the keyframe at or
// before a time and decodes forward; reading on from the current place needs no seek. One
// thread uses a decoder at a time.
#pragma once

#include "Platform/MediaReader.h"

#include <cstdint>
#include <memory>
#include <vector>

struct VideoFrame {
    int timeMs = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // width * height * 3 bytes, rows top to bottom
};

class VideoDecoder {
public:
    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens a file; false (with an error text) when it cannot be read or has no video stream
    // that decodes.
    bool Open(const UString& path);
    bool Open(std::unique_ptr<MediaInput> input, const char* formatHint);
    const UString& GetError() const { return m_error; }

    // The length in ms, rounded toward zero (the stream's, else the container's), 0 when unknown.
    int GetDurationMs() const { return m_durationMs; }
    // Frames per second of the stream, 0 when unknown.
    double GetFrameRate() const { return m_frameRate; }
    // The coded picture size (display aspect applied to the width).
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // Moves so that the next ReadFrame gives the first frame at or after fromMs. Reads on
    // without a seek when that frame lies a little ahead of the last one read.
    bool SeekTo(int fromMs);
    // The next frame scaled to width x height; false at the end of the stream or on an error
    // (GetError then says which; an empty error is the end).
    bool ReadFrame(VideoFrame& into, int width, int height);
    // The frame shown at timeMs: the last one that starts at or before timeMs + toleranceMs,
    // else the first after. A frame read past it is kept for the next ReadFrame.
    bool FrameAt(int timeMs, int toleranceMs, VideoFrame& into, int width, int height);

private:
    struct State;

    bool FinishOpen();
    bool Fail(const char* what, int error);
    // Decodes the next picture into the state's frame, whatever its time; false at the end or
    // on an error.
    bool DecodeNext();
    int FrameTimeMs() const;
    bool Convert(const AVFrame* frame, VideoFrame& into, int width, int height);

    MediaReader m_reader;
    std::unique_ptr<State> m_state;
    UString m_error;
    int m_durationMs = 0;
    double m_frameRate = 0;
    int m_width = 0;
    int m_height = 0;
};
