// Decoders: the registry of the decoders that turn imported audio into the session's WAV files,
// and of the tag and header readers that the importer asks before it chooses a decoder. Each
// slot is filled by the codec that provides it, at start-up; an empty slot decodes nothing and
// reads nothing (the importer then goes on with the next decoder, or classifies a source by its
// leading bytes alone). The pool's importer (DecodeAudioFile) is the only caller.
#pragma once

#include "Foundation/Text/UString.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class AudioFile;
class CuePoints;
class wxInputStream;
namespace N {
class Element;
}

// What a decoder found when it was opened.
struct DecoderInfo {
    // Frames at the current sample rate; 0: this decoder cannot read the source.
    uint64_t frames = 0;
    int channels = 2;
    // The source holds 24-bit samples (FLAC): the output gets 3 bytes per sample.
    bool is24Bit = false;
    // Audio tracks of a media file; at most the first two are decoded.
    int tracks = 1;
    bool hasVideo = false;
};

// Where a decoder reads from.
struct DecoderSource {
    // The source file; with a stream it only names the source.
    UString path;
    // The source's bytes instead of the file at the path, or null. The decoder reads it while it
    // opens (and leaves it at its start when it gives up); Start may take it over.
    std::unique_ptr<wxInputStream>* stream = nullptr;
    // MPEG Layer II data inside a WAV file's data chunk; both 0 for a whole MPEG file.
    uint64_t dataOffset = 0;
    uint64_t dataSize = 0;
};

// One opened source. The importer makes it, opens it, starts it on the outputs it created and
// deletes it: Start hands everything the background fill needs to the decoder's own task.
class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;
    // Reads what the source holds; false (info.frames 0) when this decoder cannot read it.
    virtual bool Open(DecoderInfo& info) = 0;
    // Fills the outputs (second null for one output) with frames frames in the background,
    // holding its own references to them. False when nothing was started.
    virtual bool Start(AudioFile* first, AudioFile* second, uint64_t frames) = 0;
};

// An ID3v2 tag at the start of a file.
struct ID3v2Tag {
    // The whole tag's size from its header (0: no tag); may exceed the bytes given.
    uint64_t size = 0;
    // From the tag's frames and chapters, as far as the bytes given hold them: new references
    // or null.
    N::Element* metaData = nullptr;
    CuePoints* cuePoints = nullptr;
};

// The first MPEG audio frame header of a stream.
struct MpegFrameInfo {
    int sampleRate = 0;
    // 1, 2 or 3: 4 minus the header's two layer bits.
    int layer = 0;
    // From the header (a Xing or VBRI frame), else estimated from the audio's byte size; 0 when
    // unknown.
    int durationMs = 0;
};

struct DecoderRegistry {
    using Factory = AudioDecoder* (*)(const DecoderSource& source);

    // The decoders, in the order the importer tries them.
    Factory mpegLayer2 = nullptr; // Decoder: MPEG Layer II, a whole file or a WAV's data chunk
    Factory ogg = nullptr; // OggFile: Ogg Opus (no stream)
    Factory flac = nullptr; // FLACFile: FLAC, reports 24-bit sources
    Factory platform = nullptr; // CoreAudioDecoder: what the platform's services read; a path or a stream
    Factory media = nullptr; // AVFoundationFile: media files with up to two audio tracks and video
    Factory mp4 = nullptr; // MP4Import: MP4, M4A and MOV audio (no stream)

    // The header readers. bytes/size are the leading bytes of the file (or of the audio after
    // an ID3v2 tag); audioBytes is the size of the audio for a duration estimate.
    bool (*readID3v2Tag)(const uint8_t* bytes, size_t size, ID3v2Tag& tag) = nullptr;
    bool (*parseMpegFrameHeader)(const uint8_t* bytes, size_t size, uint64_t audioBytes, MpegFrameInfo& info)
        = nullptr;
    // Opus or Vorbis comments as metadata: a new reference or null.
    N::Element* (*readOggComments)(const uint8_t* bytes, size_t size) = nullptr;
    N::Element* (*readFlacComments)(const uint8_t* bytes, size_t size) = nullptr;
    // An MP4 file's tags as metadata (a new reference or null) and its duration (0 unknown).
    N::Element* (*readMP4Tags)(const UString& path, int* durationMs) = nullptr;
};

// The one registry; filled at start-up, by tests with fakes.
DecoderRegistry& GetDecoderRegistry();

// Tells the user that an import kept only part of a damaged file: one information prompt that
// names the file and how much of its length could be read (framesDeclared 0: the length the
// file should have is unknown). Callable from any thread; the prompt comes up on the UI thread
// through the dispatcher. Each import calls it at most once, when its decoding has ended.
void ReportDamagedImport(const UString& path, uint64_t framesRead, uint64_t framesDeclared, int sampleRate);
// The message of that prompt.
wxString DamagedImportMessage(
    const UString& path, uint64_t framesRead, uint64_t framesDeclared, int sampleRate);
