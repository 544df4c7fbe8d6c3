// Decoder: imports an MPEG-1 Layer II stream (a whole file, or the audio inside a WAV file's data
// chunk) into a session WAV file on the background task worker, frame by frame through the
// Layer II codec, straight from the memory-mapped source into the mapped target, or through the
// sample-rate converter when the stream's rate is not the current one. Bytes that hold no frame
// are skipped one at a time until the next valid header. After Decode the decoder belongs to its
// task, which deletes it.
#pragma once

#include "AudioFiles/Streams/MappedFile.h"
#include "Foundation/Text/UString.h"

#include <cstdint>
#include <memory>
#include <vector>

class AudioFile;
class AudioSink;
class Codec;

class Decoder {
public:
    static constexpr int kFrameSamples = 1152;

    // dataLength 0: to the end of the file. Maps the source read-only.
    Decoder(const UString& path, uint64_t dataOffset, uint64_t dataLength);
    virtual ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Frames at the current sample rate, or 0 when the data does not start with a valid
    // MPEG-1 Layer II header, no codec can be made, or the stream's rate differs from the
    // current one and no converter is installed. Sets *channels to 1 or 2.
    uint64_t Open(int* channels);
    // Takes a reference to the target and queues the "Decoding: %s" task; the task deletes the
    // decoder. False (nothing queued) without a target or before a successful Open.
    bool Decode(AudioFile* target, uint64_t length);
    // The frame walk of the task: decodes every frame from the read offset on into the target
    // (without one, into a scratch buffer) and returns the coded frames decoded.
    uint64_t DecodeFrames();

    int GetSampleRate() const { return m_sampleRate; }
    int GetChannels() const { return m_channels; }
    uint64_t GetFrameCount() const { return m_frameCount; }
    int GetFrameLength() const { return m_frameLength; }

private:
    static double Task(void* decoder);
    // The end of the stream's bytes in the file.
    int64_t GetDataEnd() const;
    // The length of the frame at offset from its header; 0 when no valid header is there or
    // the frame does not end inside the data.
    int FrameAt(int64_t offset);
    bool StoreFrame(const uint8_t* frame, int length, int64_t position);

    std::unique_ptr<Codec> m_codec;
    UString m_path;
    int m_sampleRate = 0;
    uint64_t m_dataOffset;
    uint64_t m_dataLength;
    int m_bytesPerFrame = 4;
    int m_channels = 2;
    uint64_t m_frameCount = 0;
    int m_frameLength = 0;
    int64_t m_readOffset;
    std::vector<int16_t> m_buffer;
    MappedFile m_file;
    AudioFile* m_target = nullptr;
    std::unique_ptr<AudioSink> m_resampler;
    bool m_failed = false;
};
