// AudioFileAIFF: AIFF and AIFC files as audio files. It keeps everything of AudioFile (the
// registry, mapping, idle closing, lazy reopening and the write-behind buffer) and replaces the
// header parsing (FORM with COMM, SSND, MARK and ID3 chunks), the two reads (8 to 32 bits,
// big- or little-endian, integer or float) and the end of writing. Written files are 16-bit
// AIFF with a 54-byte header and their cue points in a MARK chunk after the samples. The
// importer looks at the format flags to decide whether a file is taken as it is or decoded.
#pragma once

#include "AudioFiles/Wave/AudioFile.h"

class AudioFileAIFF : public AudioFile {
public:
    static constexpr uint32_t kHeaderSize = 54;

    // Reading: opens at once when the length is 0.
    AudioFileAIFF(const UString& path, int lengthMs, int channels);
    // An AIFF held in a seekable stream; the file owns the stream.
    explicit AudioFileAIFF(wxInputStream* stream);
    // Writing 16-bit samples: the header is written for the frames given, and the data never
    // grows beyond them. Sample rate 0 = the current rate.
    AudioFileAIFF(const UString& path, uint64_t frames, bool temporary, uint32_t channels, uint64_t sampleRate);
    // An empty file: no name, nothing open.
    AudioFileAIFF();

    AudioFile* Clone() override;
    bool Open(const UString& path, int flags) override;
    void EndWrite(const UString& newBaseName) override;
    uint64_t Read(int16_t* buffer, uint64_t frames, int64_t position) override;
    uint64_t ReadDouble(double* buffer, uint64_t frames, int64_t position) override;
    // Never: the samples are read through the file's own conversions.
    bool VisitSamples16(uint64_t, int64_t, Samples16Visitor, void*, uint64_t* done) override
    {
        *done = 0;
        return false;
    }
    // The 54-byte header for the frames; false when it cannot be mapped.
    virtual bool WriteHeader(uint64_t frames);
    bool CloseReset() { return Close(true); }

    // The form type is not "AIFF".
    bool IsAIFC() const { return m_aifc; }
    // An "FVER" chunk was seen or the compression is not one of NONE, sowt, fl32, FL32. The
    // reads still convert the samples of those four; other compressions deliver nothing.
    bool NeedsDecoding() const { return m_needsDecoding; }
    bool IsBigEndian() const { return m_bigEndian; }
    bool IsFloat() const { return m_float; }

private:
    bool ParseForm(bool readMeta);
    void ReadFormChunk(uint32_t id, uint64_t offset, uint32_t size, bool readMeta);
    uint64_t ReadSamples(void* buffer, uint64_t frames, int64_t position, bool doubles);

    bool m_aifc = false;
    bool m_needsDecoding = false;
    bool m_bigEndian = true;
    bool m_float = false;
    bool m_compressed = false; // a compression the reads cannot convert
    // The byte count COMM gives (frames x channels x width), 0 until it is read.
    uint64_t m_commDataSize = 0;
};

// The type object "AudioFileAIFF" (base "AudioFile"); an instance made by type is an empty file.
class AudioFileAIFFTypeImpl : public AudioFileTypeImpl {
public:
    using AudioFileTypeImpl::AudioFileTypeImpl;
    N::Property* CreateInstance() const override;
};
N::PropertyType* GetAudioFileAIFFType();

// An 80-bit IEEE extended sample rate; 0 for values that are no positive rate below 2^31.
uint32_t ReadExtendedRate(const uint8_t* p);
void WriteExtendedRate(uint8_t* p, uint32_t rate);
