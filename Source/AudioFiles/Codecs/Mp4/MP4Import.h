// MP4Import: reads uncompressed 16-bit PCM sound tracks ("twos", big-endian, and "sowt",
// little-endian) straight out of MP4 and QuickTime files through a MappedFile, and converts them
// into the pool's WAV file on the background task worker: copied from the mapped source straight
// into the mapped target in blocks of 4096 frames, or through the sample-rate converter when the
// file's rate is not the session's. The first sound track decides: a file whose first sound
// track holds anything else (AAC, ALAC, PCM of another sample size) is refused at once, so that
// the other decoders take it. After Decode only the task worker touches the importer, and the
// conversion ends by deleting it.
#pragma once

#include "AudioFiles/Streams/AudioSource.h"
#include "AudioFiles/Streams/MappedFile.h"
#include "Foundation/Text/UString.h"

#include <cstdint>
#include <memory>
#include <vector>

class AudioFile;
class AudioSink;

// The sample-rate converter, which the effects library installs: a converting sink from inRate
// to outRate of 16-bit frames that writes into target (its channels and format) at target's own
// rate. Null when no converter is installed; then files at another rate are refused.
struct MP4ImportHooks {
    AudioSink* (*CreateConverter)(int inRate, int outRate, AudioFile* target) = nullptr;
};
MP4ImportHooks& GetMP4ImportHooks();

class MP4Import : public AudioSource {
public:
    static constexpr uint64_t kBlockFrames = 4096;

    struct Chunk {
        uint64_t firstFrame;
        uint64_t offset; // 0: the end of the table
        uint64_t frames;
    };
    struct ChunkTable {
        uint32_t rate = 0;
        uint64_t duration = 0; // frames at the rate
        uint64_t cursor = 0;
        std::vector<Chunk> chunks; // chunk count + 1 entries
    };

    explicit MP4Import(const UString& path);
    ~MP4Import() override;

    // Frames at the current sample rate, or 0 when the file holds no usable sound track.
    uint64_t GetFormat(const UString& path, int* channels, int* tracks);
    // Takes references to the targets and queues the conversion on the task worker; the
    // importer belongs to the task from now on.
    void Decode(const UString& path, AudioFile* target, AudioFile* second, uint64_t frames);
    // Interleaved 16-bit frames of the file's channels at a frame position of the file's rate.
    uint64_t Read(int16_t* buffer, uint64_t frames, int64_t position) override;
    uint64_t Read24(uint8_t*, uint64_t, int64_t) override { return 0; }
    // The conversion; deletes the importer at its end. False when it stalled ("Failed").
    bool Run();

    uint64_t GetMoovOffset() const { return m_moovOffset; }
    const ChunkTable* GetChunkTable() const { return m_table.get(); }
    bool IsSwapped() const { return m_swapBytes; }

private:
    static double DecodeTask(void* importer);
    uint64_t FindAtom(uint64_t start, uint64_t end, const char* type, uint64_t* size);
    bool LoadChunkTable();

    UString m_path;
    int64_t m_fileSize = 0;
    MappedFile m_file;
    std::unique_ptr<AudioSink> m_converter;
    bool m_swapBytes = false;
    AudioFile* m_target = nullptr;
    AudioFile* m_second = nullptr;
    uint64_t m_totalFrames = 0;
    uint64_t m_requestedFrames = 0;
    uint64_t m_ftypSize = 0;
    uint64_t m_moovOffset = 0;
    uint64_t m_moovSize = 0;
    uint64_t m_mdatOffset = 0;
    uint64_t m_mdatSize = 0;
    std::unique_ptr<ChunkTable> m_table;
};
