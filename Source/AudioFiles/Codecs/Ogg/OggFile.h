// OggFile: Ogg Opus files. Writing: an AudioSink for the export that encodes 20 ms blocks with
// OPUSEncoder into pages of about one second (an OpusHead page, an OpusTags page, then audio),
// written by our own page layer. Reading: the tags of the import probe, the channel count and
// length from the first and last pages, and the decoding of the whole file into a session WAV
// file as a background task, through the sample-rate converter when the target is not 48 kHz.
#pragma once

#include "AudioFiles/Streams/AudioSink.h"
#include "Foundation/Text/UString.h"

#include <wx/ffile.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class AudioFile;
class OPUSDecoder;
class OPUSEncoder;
class RateConverter;
class wxOutputStream;
struct WaveFormat;
namespace N {
class Element;
}

class OggFile : public AudioSink {
public:
    // With a format: write mode. The file is created (pages go to the stream instead when one
    // is given; the caller keeps it) and the two header pages are written at once; frames are
    // 16-bit at a 48 kHz session rate, else 32-bit floats from the converter in front. The
    // metadata is read here only. Without a format: read mode on the file at path.
    OggFile(const UString& path, const WaveFormat* format, const N::Element* metaData, wxOutputStream* stream = nullptr);
    ~OggFile() override;

    // Takes all frames (0 when a page or file write has failed or there is no encoder).
    uint64_t WriteNative(const void* data, uint64_t frames, int64_t position) override;
    // Double frames: at a 48 kHz session as the base converts them, else made floats here (the
    // float form of WriteNative at other rates).
    uint64_t Write(const double* data, uint64_t frames, int64_t position, int channels, int pair = 0,
        int selection = 0, void* cookie = nullptr) override;
    // Encodes the held frames and the encoder's look-ahead (padded with silence to whole
    // blocks) and writes the last page, whose granule position is the pre-skip plus the frames
    // written; 0 on failure.
    int Finish() override;

    // The OpusTags comments of a file's first bytes: a new metadata element, or null.
    static N::Element* ReadTags(const uint8_t* bytes, size_t size);
    // Read mode: the length in frames at the current sample rate and the channel count; 0 when
    // the file cannot be used.
    uint64_t GetInfo(int* channels);
    // Queues the "Decoding: %s" task that fills the target (holding a reference to it) and
    // deletes this object at its end. False (nothing queued) when GetInfo found no pages.
    bool StartDecode(AudioFile* target);
    // The task's work, on the calling thread: decodes every audio page into the target and
    // ends its writing.
    void Decode(AudioFile* target);

    uint32_t GetPreSkip() const { return m_preSkip; }
    uint64_t GetGranulePosition() const { return m_granule; }

private:
    void StartPage();
    void AddPacket(uint32_t length);
    void WritePage(uint64_t granule, bool last);
    // Writes a header packet on pages of its own, continued over as many as it needs.
    void WriteHeaderPacket(const uint8_t* packet, size_t length);
    bool WriteBytes(const void* bytes, size_t size);
    void EncodeBlock(const uint8_t* frames, int64_t position);
    bool Fill(size_t keepFrom);
    bool WriteDecoded(const int16_t* frames, uint64_t count, int channels, int64_t position48k);
    bool WriteTarget(const int16_t* const* channels, size_t stride, uint64_t count);

    wxString m_path;
    uint32_t m_bytesPerFrame = 0;
    uint32_t m_pageCapacity = 65536;
    uint32_t m_dataLength = 0;
    uint32_t m_blockLength = 960;
    uint32_t m_framesHeld = 0;
    uint32_t m_sequence = 0;
    uint32_t m_pageCount = 0;
    std::vector<uint8_t> m_page;
    std::vector<uint8_t> m_block;
    wxFFile m_file;
    AudioFile* m_target = nullptr;
    wxOutputStream* m_stream = nullptr;
    uint8_t m_header[282] = {};
    uint32_t m_lacingCount = 0;
    std::unique_ptr<OPUSDecoder> m_decoder;
    std::unique_ptr<OPUSEncoder> m_encoder;
    uint64_t m_granule = 0;
    uint64_t m_lastPageGranule = 0;
    uint32_t m_preSkip = 0;
    uint64_t m_framesWritten = 0;
    int64_t m_blockPosition = 0;
    bool m_writing = false;
    bool m_failed = false;
    bool m_finished = false;
    bool m_truncated = false;
    // Reading: the bytes in the page buffer, the file offset they came from, the converters
    // and buffers of the decode.
    size_t m_bufferLength = 0;
    uint64_t m_fileLength = 0;
    uint64_t m_targetFrames = 0;
    int64_t m_outputPosition = 0;
    int m_targetChannels = 2;
    int m_targetWidth = 2;
    std::unique_ptr<RateConverter> m_converters[2];
    std::vector<int16_t> m_decoded;
    std::vector<int16_t> m_convertOut[2];
    std::vector<uint8_t> m_packet;
    std::vector<uint8_t> m_frameBytes;
    std::vector<float> m_floats;
};
