// CoreAudioFile: the export sink for AAC and Apple Lossless in an M4A file, and for 16-bit PCM in
// a WAVE file, written through the media layer (FFmpeg's "aac", "alac" and "pcm_s16le" encoders
// and its "ipod" and "wav" muxers). High-efficiency AAC has no encoder here: such a format is
// written as AAC-LC with a logged warning. Finish (or else the destructor) completes the file and
// then adds the MP4 tags and chapters (WriteMP4Tags) from the export's copy of the session's tag
// data. Used by one thread (the export worker) once constructed.
#pragma once

#include "AudioFiles/Streams/AudioSink.h"
#include "Foundation/Text/UString.h"
#include "ObjectModel/Values/Property.h"

#include <cstdint>
#include <memory>

class MediaWriter;
struct MP4TagSource;
struct WaveFormat;
namespace N {
class Element;
}

// Adds the encoded audio stream to a created writer and starts it. False, with the error text,
// when the encoder refuses the rate or bit rate or the writer fails.
bool StartEncodedAudio(MediaWriter& writer, const char* encoder, int rate, int channels, int64_t bitRate,
    UString& error);

class CoreAudioFile : public AudioSink {
public:
    static constexpr uint16_t kTagALAC = 0x6C61;
    static constexpr uint16_t kTagAAC = 0xAAC0;
    // The format's flag (its last field) that asks for high-efficiency AAC.
    static constexpr uint16_t kHighEfficiency = 0x800;

    // Channels and rate come from the format (rate 0: the current sample rate); the bit rate of
    // AAC is its average bytes per second × 8. item is the export's own metadata element (may
    // be null); tags is the export's copy of the session's tag data (null: no tags are written).
    CoreAudioFile(const UString& path, const WaveFormat& format, const N::Element* item,
        std::shared_ptr<const MP4TagSource> tags = nullptr);
    ~CoreAudioFile() override;

    // Interleaved 16-bit frames (position ignored); count, or 0 when the write failed.
    uint64_t WriteNative(const void* data, uint64_t frames, int64_t position) override;
    // Completes the file and tags it; 1, or 0 when a write failed or the file could not be
    // completed (the file is then left as it is). Once; later calls give the same result.
    int Finish() override;

    // The file was created and configured; the export rejects a writer without output or with
    // an error text.
    bool HasOutput() const { return m_writer != nullptr; }
    bool IsOK() const { return m_writer && m_error.IsEmpty(); }
    const UString& GetError() const { return m_error; }
    const UString& GetPath() const { return m_path; }
    // The M4A formats get tags; WAVE does not.
    bool HasMetaData() const { return m_metaData; }
    // The encoder the format chose ("aac", "alac", "pcm_s16le"), empty for an unknown tag.
    const char* GetEncoderName() const { return m_encoder; }

private:
    UString m_path;
    UString m_error;
    std::unique_ptr<MediaWriter> m_writer;
    bool m_metaData = false;
    bool m_chapters = true;
    bool m_failed = false;
    int m_finished = -1; // Finish's result, -1 before it ran
    const char* m_encoder = "";
    N::Ref<N::Element> m_item;
    std::shared_ptr<const MP4TagSource> m_tags;
};
