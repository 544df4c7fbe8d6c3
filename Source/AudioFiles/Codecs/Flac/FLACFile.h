// FLACFile: FLAC files through libFLAC. Writing: an AudioSink for the export that hands blocks
// of 16- or 24-bit frames to the stream encoder and writes the metadata as Vorbis comments
// followed by 256 bytes of padding. Reading: probes the STREAMINFO block and decodes the whole
// file as a background task into a session WAV file, through the sample-rate converter when the
// rates differ. A long file at the session's rate is decoded in pieces by helper threads of the
// task (at its priority) and written in order; a piece that is not clean sends the whole file
// through the single pass instead, so a damaged file imports as much as before. ReadFlacComments reads the Vorbis comments from a file's first bytes.
#pragma once

#include "AudioFiles/Streams/AudioSink.h"
#include "Foundation/Text/UString.h"

#include <wx/ffile.h>
#include <wx/string.h>

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class AudioFile;
class RateConverter;
struct WaveFormat;
namespace N {
class Element;
}

class FLACFile : public AudioSink {
public:
    // With a format the file at path is created for writing (channels, rate and 16 or 24 bits
    // from the format; 24 bits take doubles through WriteNative); without one it is opened for
    // reading and metaData and totalFrames are not used. The metadata is read here only.
    FLACFile(const UString& path, const WaveFormat* format, const N::Element* metaData, uint64_t totalFrames);
    ~FLACFile() override;

    // Reading: the total frames at the current sample rate (0 for a file shorter than 106 bytes
    // or without "fLaC"); channels and whether the samples need a 24-bit target. Sources of more
    // than 16 bits are reported as 24-bit so that they keep their precision.
    uint64_t Open(int* channels, bool* is24Bit);
    // Queues the "Decoding: %s" task that fills the target (holding a reference to it); the
    // task deletes this object when it is done. False when nothing was queued (the caller keeps
    // the object).
    bool Decode(AudioFile* target);

    // 16-bit samples, or doubles for a 24-bit file; any frame count, encoded in pieces of at
    // most 4096 frames. 0 on an encoder failure or when the file could not be set up.
    uint64_t WriteNative(const void* data, uint64_t frames, int64_t position) override;
    // Finishes the stream (the final STREAMINFO) and closes the file; 0 when anything failed.
    int Finish() override;

    // Whether the file's last sample can be reached: a file cut short still reads its header
    // but cannot seek to the end that header gives. True for a stream of undeclared length.
    static bool ReachesItsEnd(const UString& path);

    bool IsOK() const { return m_ok; }
    int GetFileRate() const { return m_fileRate; }
    int GetBitsPerSample() const { return m_bits; }
    uint64_t GetTotalSamples() const { return m_totalSamples; }

private:
    // The task's one step: the whole decode.
    void RunDecode();
    // A long file at the target's rate: pieces decoded on helper threads, each by a decoder of
    // its own, and written in order here. False when any piece was not decoded cleanly (or could
    // not be written); only whole clean pieces from the start have been written then, and the
    // decode in one pass redoes the file.
    bool DecodeInPieces();
    static double DecodeStep(void* self);
    static FLAC__StreamDecoderWriteStatus OnWrite(
        const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* self);
    static void OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self);
    bool StoreFrames(const FLAC__int32* const buffer[], uint32_t frames);
    bool ConvertFrames(const FLAC__int32* const buffer[], uint32_t frames, bool flush);

    wxString m_path;
    uint64_t m_fileLength = 0;
    uint32_t m_workSize = 0;
    std::vector<uint8_t> m_work;
    wxFFile m_file;
    AudioFile* m_target = nullptr;
    uint64_t m_totalSamples = 0;
    uint64_t m_written = 0;
    uint32_t m_minFrameSize = 0;
    uint32_t m_maxFrameSize = 0;
    int m_fileRate = 0;
    int m_fileChannels = 0;
    int m_bits = 16;
    FLAC__StreamEncoder* m_encoder = nullptr;
    FLAC__StreamMetadata* m_metadataBlocks[2] = {};
    bool m_ok = false;
    bool m_decodeError = false;
    // Rate conversion while decoding: one converter per output channel at the target's width
    // (the codecs' converter takes one sample of each interleaved frame) and its buffers.
    std::unique_ptr<RateConverter> m_converters[2];
    std::vector<uint8_t> m_convertIn; // samples of the target's width
    std::vector<uint8_t> m_convertOut[2];
    std::vector<uint8_t> m_frameBytes;
    int m_targetChannels = 2;
    int m_targetWidth = 2;
    uint64_t m_targetFrames = 0;
    int64_t m_outputPosition = 0;
};

// The Vorbis comments of a FLAC file from its first bytes: a new metadata element, or null.
N::Element* ReadFlacComments(const uint8_t* bytes, size_t length);
