// ExtEncoderFile: the export sink for MP3 (format tag 0x55). It encodes 16-bit frames through
// LAME, which is not linked but loaded at run time by its soname ("libmp3lame.so.0") from the
// system's library path and bound by name; without it MP3 is unavailable. The file holds an
// ID3v2 tag (metadata, cover, chapters), constant-bit-rate MPEG-1/2 Layer III frames with CRCs
// and a 128-byte ID3v1 record. Used by one thread (the export worker) once constructed; the tag
// data is the export's copy, made on the UI thread.
#pragma once

#include "AudioFiles/Metadata/ID3Tag.h"
#include "AudioFiles/Streams/AudioSink.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "Foundation/Text/UString.h"

#include <cstdint>
#include <cstdio>
#include <memory>

class wxOutputStream;

class ExtEncoderFile : public AudioSink {
public:
    static constexpr uint32_t kOutputCapacity = 16384;
    static constexpr const char* kLibraryName = "libmp3lame.so.0";
    // The format's flag (its last field) that asks for joint stereo.
    static constexpr uint16_t kJointStereo = 0x2000;

    // True once LAME is bound; a failed attempt is tried again on the next call.
    static bool IsAvailable();
    // Loads a library by a bare soname (never a path) and binds the seventeen names; true when
    // all were found. Exposed so that the binding rule can be checked with other libraries.
    static bool BindLibrary(const char* soname);

    // tags null: no tags at all (an exported item that asks for none). The export's start and
    // length in frames give the chapter range. Without a stream the file at the path is made.
    ExtEncoderFile(const UString& path, const WaveFormat& format, const ID3ExportData* tags, wxOutputStream* stream,
        uint64_t startFrame, uint64_t lengthFrames);
    ~ExtEncoderFile() override;

    // The writer is usable: the encoder is set up and the file opened or the stream given.
    bool HasOutput() const { return m_encoder && (m_file || m_stream); }
    // 16-bit interleaved frames (position ignored). Returns frames, or 0 when the output could
    // not be written.
    uint64_t WriteNative(const void* data, uint64_t frames, int64_t position) override;
    // Flushes the encoder; 0 when a write failed.
    int Finish() override;

    // What the set-up chose: the bit rate in kbit/s and LAME's mode (0 stereo, 1 joint, 3 mono).
    int GetBitRate() const { return m_kbps; }
    int GetMode() const { return m_mode; }
    const uint8_t* GetID3v1() const { return m_v1; }

private:
    bool WriteOut(const void* data, size_t size);

    UString m_path;
    uint32_t m_blockAlign = 0;
    std::unique_ptr<uint8_t[]> m_output;
    FILE* m_file = nullptr;
    wxOutputStream* m_stream = nullptr;
    uint8_t m_v1[128] = {};
    bool m_writeV1 = true;
    bool m_writeV2 = true;
    bool m_chapters = true;
    bool m_failed = false;
    void* m_encoder = nullptr;
    int m_kbps = 0;
    int m_mode = 3;
};
