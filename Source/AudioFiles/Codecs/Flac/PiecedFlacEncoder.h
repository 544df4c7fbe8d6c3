// PiecedFlacEncoder: a long FLAC stream encoded on several cores. The incoming samples are
// gathered into pieces of whole encoder blocks; helper threads encode each piece with a libFLAC
// encoder of their own into memory, each frame renumbered to its place in the whole stream (its
// header and frame checksums recomputed), and a writer thread writes the pieces to the file in
// order and takes the MD5 of their samples. The first piece's encoder writes the metadata
// blocks; Finish fills in the STREAMINFO (frame sizes, total samples, the MD5). At most a few
// pieces are held at a time: the feeding thread waits for the oldest to be written.
#pragma once

#include <FLAC/format.h>
#include <FLAC/stream_encoder.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class PiecedFlacEncoder {
public:
    static constexpr uint32_t kBlockFrames = 4096;
    static constexpr uint32_t kBlocksPerPiece = 32;
    static constexpr uint32_t kPieceFrames = kBlockFrames * kBlocksPerPiece;

    struct Settings {
        uint32_t channels = 2;
        uint32_t bits = 16;
        uint32_t rate = 44100;
        uint64_t totalEstimate = 0;
        // Written by the first piece's encoder after the STREAMINFO; kept by the caller until
        // this object is gone.
        FLAC__StreamMetadata** metadata = nullptr;
        uint32_t metadataCount = 0;
    };

    // Writes to file, which stays the caller's, from its current position (the start). Null when
    // no helper could be started or the settings are refused; nothing has been written then.
    static std::unique_ptr<PiecedFlacEncoder> Create(FILE* file, const Settings& settings);
    ~PiecedFlacEncoder();
    PiecedFlacEncoder(const PiecedFlacEncoder&) = delete;
    PiecedFlacEncoder& operator=(const PiecedFlacEncoder&) = delete;

    // Room for up to *frames interleaved frames at the end of the stream (*frames is lowered to
    // what fits); null once anything has failed.
    FLAC__int32* GetRoom(uint32_t* frames);
    // The frames just stored at GetRoom's pointer belong to the stream. False once anything has
    // failed (an encoder, a write).
    bool Commit(uint32_t frames);
    // Encodes and writes what is left, then the final STREAMINFO. False when anything failed.
    bool Finish();
    bool IsOK() const { return m_ok; }

private:
    enum class SlotState { Free, Filling, Queued, Encoding, Encoded, Failed };
    struct Slot {
        std::vector<FLAC__int32> samples;
        uint32_t frames = 0;
        uint64_t piece = 0;
        SlotState state = SlotState::Free;
        std::vector<uint8_t> bytes; // the metadata (first piece only), then the renumbered frames
        size_t headerBytes = 0;
        uint32_t minFrameBytes = 0;
        uint32_t maxFrameBytes = 0;
    };
    struct PieceOutput;

    PiecedFlacEncoder(FILE* file, const Settings& settings, size_t slots);
    // A piece's encoder: compression level 5 with its blocks of kBlockFrames;
    // the metadata blocks for the first piece only.
    static bool Configure(FLAC__StreamEncoder* encoder, const Settings& settings, bool first);
    void RunHelper();
    // Encodes a slot's samples with a fresh set-up of encoder; false on any encoder failure.
    bool EncodePiece(FLAC__StreamEncoder* encoder, Slot& slot);
    static FLAC__StreamEncoderWriteStatus OnWrite(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
        size_t bytes, uint32_t samples, uint32_t currentFrame, void* output);
    void AcquireSlot();
    void QueueSlot();
    // The writer thread: each piece in order once it is encoded (or has failed), then its slot
    // is free again.
    void RunWriter();
    void WritePiece(Slot& slot, bool encoded);
    bool AddToChecksum(const Slot& slot);
    bool WriteStreamInfo();
    void StopHelpers();

    FILE* m_file;
    Settings m_settings;
    uint32_t m_sampleBytes;
    std::vector<Slot> m_slots;
    std::vector<std::thread> m_helpers;
    std::thread m_writer;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_queued = 0; // pieces handed to the helpers
    uint64_t m_claimed = 0; // pieces a helper has taken
    uint64_t m_written = 0; // pieces written to the file
    bool m_stop = false;
    std::atomic<bool> m_ok { true };

    // The feeding thread's own state.
    Slot* m_filling = nullptr;
    bool m_finished = false;

    // The writer's own state, read by Finish once the writer has stopped.
    uint64_t m_totalFrames = 0;
    uint32_t m_minFrameBytes = 0;
    uint32_t m_maxFrameBytes = 0;
    uint8_t m_streamInfo[34] = {};
    bool m_haveStreamInfo = false;
    FLAC__StreamEncoder* m_ownEncoder = nullptr; // redoes a piece a helper could not encode
    struct Checksum;
    std::unique_ptr<Checksum> m_checksum;
    std::vector<uint8_t> m_checksumBytes;
};
