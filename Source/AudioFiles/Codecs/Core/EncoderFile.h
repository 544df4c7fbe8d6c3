// EncoderFile: the export sink that drives an encoding Codec block by block (1152 frames of
// 16-bit PCM a block) and writes its packets to a file: a bare stream of MPEG frames, or, when
// the path ends in "wav" (any case), a broadcast-wave file ("MP2WAV") whose 982-byte header
// (RIFF, bext, mext, an extensible "fmt ", fact, data) is written first and patched at Finish.
// The first 480 input frames prime the encoder's filterbank and produce no output. A failed
// write stops the sink: later writes return 0, Finish returns false and leaves the header as it
// was. Used by one thread (the export worker).
#pragma once

#include "AudioFiles/Codecs/Core/Codec.h"
#include "AudioFiles/Streams/AudioSink.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "Foundation/Text/UString.h"

#include <cstdint>
#include <cstdio>
#include <memory>

class EncoderFile : public AudioSink {
public:
    static constexpr uint32_t kHeaderSize = 982;
    static constexpr uint32_t kBlockFrames = 1152;
    static constexpr uint32_t kPrimingFrames = 480;
    static constexpr uint32_t kOutputCapacity = 16384;

    EncoderFile(const UString& path, const WaveFormat& format);
    ~EncoderFile() override;

    // frames 16-bit interleaved frames, appended in call order (position is ignored). Returns
    // frames, or 0 when nothing could be encoded or written.
    uint64_t WriteNative(const void* data, uint64_t frames, int64_t position) override;
    // Flushes the held block with silence, patches the header; 0 when no frame was accepted or
    // a write failed.
    int Finish() override;

    // True when the codec was made and the file opened.
    bool IsOpen() const { return m_file != nullptr; }
    bool IsWavWrapped() const { return m_wavWrapped; }
    Codec* GetCodec() const { return m_codec.get(); }
    const UString& GetPath() const { return m_path; }
    uint32_t GetBlocksWritten() const { return m_blocksWritten; }
    uint32_t GetDataBytes() const { return m_dataBytes; }
    uint32_t GetFramesAccepted() const { return m_framesAccepted; }
    const uint8_t* GetHeader() const { return m_header.get(); }

    // Builds the 982-byte header image for the codec's packet size (data sizes still 0).
    static void BuildHeader(uint8_t* header, const WaveFormat& format, uint64_t packetSize, N::Element* metaData);

private:
    // One encoding step over frames (null: silence) with a budget of count; returns the
    // frames consumed (0 after a failed write).
    uint32_t Step(const uint8_t* frames, uint32_t count);
    bool Encode(const uint8_t* block, bool discard);
    bool WriteAll(const void* data, size_t size);

    std::unique_ptr<Codec> m_codec;
    UString m_path;
    bool m_wavWrapped = false;
    uint32_t m_frameSize;
    uint32_t m_held = 0;
    uint32_t m_priming = kPrimingFrames;
    uint32_t m_blocksWritten = 0;
    uint32_t m_dataBytes = 0;
    uint32_t m_headerSize = 0;
    uint32_t m_framesAccepted = 0;
    bool m_failed = false;
    std::unique_ptr<uint8_t[]> m_output;
    std::unique_ptr<uint8_t[]> m_block;
    std::unique_ptr<uint8_t[]> m_header;
    FILE* m_file = nullptr;
};
