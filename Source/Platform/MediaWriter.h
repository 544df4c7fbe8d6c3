// MediaWriter: writes a media file through FFmpeg: one audio stream encoded from interleaved
// 16-bit frames (the "aac" or "alac" encoder, PCM for WAVE), optionally next to a stream copied
// packet by packet from a MediaReader without re-encoding. The container is an FFmpeg muxer by
// name ("ipod" for M4A, "mp4", "mov", "wav"). The file is written under a temporary name beside
// the path and takes the path only when Finish succeeds, so a failed or abandoned write leaves
// a file already at the path as it was. Every FFmpeg result is checked; a failure leaves an
// error text made with av_strerror. One thread uses a writer at a time.
#pragma once

#include "Foundation/Text/UString.h"

#include <cstdint>
#include <memory>

class MediaReader;

class MediaWriter {
public:
    // What AddAudioStream gives.
    enum class Result { Ok, Refused, Failed };

    MediaWriter();
    // Removes the temporary file of a write that was not finished.
    ~MediaWriter();
    MediaWriter(const MediaWriter&) = delete;
    MediaWriter& operator=(const MediaWriter&) = delete;

    bool Create(const UString& path, const char* muxer);
    // The audio stream: Refused when the encoder does not take the rate, the channel count or
    // the bit rate (0: the encoder's default; ignored by lossless encoders).
    Result AddAudioStream(const char* encoder, int rate, int channels, int64_t bitRate);
    // A stream of the reader (an index into its GetStreams) copied as it is; the reader must
    // outlive the writer.
    bool AddCopiedStream(MediaReader& reader, int stream);
    // Writes the header; after this the streams are fixed.
    bool Start();

    // Encodes frames of interleaved 16-bit samples of the audio stream's channels. An encoder of
    // frames of any length (PCM) gets each call as one frame of exactly its frames; the file's
    // length is always the frames written, without the padding of a last frame.
    bool WriteAudio(const int16_t* frames, int64_t count);
    // Copies the next packet of the copied stream; 1 when one was written (its decode time in
    // seconds in *decodeTime), 0 at the end of that stream, -1 on a failure.
    int CopyPacket(double* decodeTime);
    // Encodes what is left, writes the trailer, closes the file and gives it the path.
    bool Finish();

    const UString& GetError() const { return m_error; }
    // Seconds of audio handed to the encoder so far.
    double GetAudioTime() const;
    const UString& GetPath() const { return m_path; }

private:
    struct State;

    bool Fail(const char* what, int error);
    bool Encode(bool flush);
    bool DrainPackets();
    bool WritePacket(void* packet, int stream);

    std::unique_ptr<State> m_state;
    UString m_path;
    UString m_temporaryPath;
    UString m_error;
};
